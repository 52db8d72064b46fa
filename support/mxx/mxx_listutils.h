/* Single values out of listlib lists. None of these change the list. */
#ifndef GOALCOV_SUPPORT_MXX_MXX_LISTUTILS_H
#define GOALCOV_SUPPORT_MXX_MXX_LISTUTILS_H

#include "listlib.h"

/* The first element, or null for a null or empty list. */
void *mxx_list_first_value(list_header *list);
/* The last element, or null for a null or empty list. */
void *mxx_list_last_value(list_header *list);
/* The element at index (from 0), or null for a null list or an index not below the length. */
void *mxx_list_nth_value(list_header *list, unsigned int index);

#endif
