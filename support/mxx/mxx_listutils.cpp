/*
 * Reads one element out of a listlib list through an iterator placed at either end, freed before
 * the value is returned.
 */
#include "mxx_listutils.h"

#include <stddef.h>

#include "mxx_messenger.h"

void *mxx_list_first_value(list_header *list)
{
  if (!list)
    return NULL;
  list_iterator *it = list_first(list);
  if (!it)
    return NULL;
  void *value = it_value_NC(it);
  it_free(it);
  return value;
}

void *mxx_list_last_value(list_header *list)
{
  if (!list)
    return NULL;
  list_iterator *it = list_last(list);
  if (!it)
    return NULL;
  void *value = it_value_NC(it);
  it_free(it);
  return value;
}

void *mxx_list_nth_value(list_header *list, unsigned int index)
{
  if (!list || index >= (unsigned int)list_length(list))
    return NULL;
  list_iterator *it = list_first(list);
  for (unsigned int i = 0; i < index && it; i++)
    it = it_next_FI(it);
  // Reached only if the list held fewer elements than its length; mxx_assert_func throws once the
  // messenger is initialised, else null returns.
  if (it == NULL) {
    mxx_assert_func("it != NULL", "mxx_listutils", __LINE__);
    return NULL;
  }
  void *value = it_value_NC(it);
  it_free(it);
  return value;
}
