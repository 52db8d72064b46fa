/* Test-case pooling: each subsystem's own item elements become references to one pool of
 * items per databank, holding each uid text once. */
#include <string.h>

#include "errorlib.h"
#include "goal_definition.h"
#include "goal_definition_internal.h"
#include "mxx_hashtable.h"
#include "mxx_xml.h"
#include "util.h"

namespace {

const int min_pool_buckets = 1007;

xmlNodePtr first_ad_child(xmlNodePtr node, xmlNsPtr ad, const char *local)
{
  for (xmlNodePtr child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && child->ns == ad &&
        strcmp((const char *)child->name, local) == 0)
      return child;
  return NULL;
}

} // namespace

void gd_pool_test_cases(xmlDocPtr document)
{
  xmlNodePtr data = mxx_xml_doc_query_first(document, "/ad:AnalysisDatabank/ad:Data");
  if (!data)
    return;
  xmlNodePtr pool = mxx_xml_new_child(data, NULL, "ad:TestCases", NULL);
  xmlNsPtr ad = pool->ns;
  mxx_xml_node_list *subsystem_items =
      mxx_xml_doc_query(document, "/ad:AnalysisDatabank/ad:Data/ad:Subsystem/ad:TestCases");
  /* Buckets in proportion to the items keep the uid lookups short on big units. */
  long items = 0;
  for (list_iterator *it = list_first(subsystem_items); it; it = it_next_FI(it))
    items += (long)xmlChildElementCount((xmlNodePtr)it_value_NC(it));
  int buckets = items / 2 > min_pool_buckets ? (int)(items / 2) | 1 : min_pool_buckets;
  /* The keys are the uid texts of the pooled items, which stay in the document; a uid that is
   * no plain text is copied, and the copy kept until the end. */
  mxx_hashtable_t *pooled = mxx_hashtable_create(buckets, mxx_hashtable_string_hash,
                                                 mxx_hashtable_string_compare, NULL);
  list_header *copies = list_create(LIST_NORMAL);

  for (list_iterator *it = list_first(subsystem_items); it; it = it_next_FI(it)) {
    xmlNodePtr test_cases = (xmlNodePtr)it_value_NC(it);
    xmlNodePtr refs = mxx_xml_new_sibling_before(test_cases, ad, "TestCaseRefs", NULL);
    /* The builder puts every item, with its one ad:Info, straight below ad:TestCases. */
    xmlNodePtr item = test_cases->children;
    while (item) {
      xmlNodePtr next = item->next;
      xmlNodePtr info = item->type == XML_ELEMENT_NODE ? first_ad_child(item, ad, "Info") : NULL;
      if (info) {
        const char *uid = gd_attr_text_NC(info, "uid");
        if (!uid) {
          char *copy = mxx_xml_get_attr(info, "uid");
          if (copy)
            list_append_FA(copies, copy);
          uid = copy;
        }
        xmlNodePtr ref = mxx_xml_new_child(refs, ad, "TestCaseRef", NULL);
        if (uid) {
          gd_add_attr(ref, "uid", uid);
          if (!mxx_hashtable_lookup(pooled, uid)) {
            /* The first occurrence moves into the pool as it is; the rest leave with
             * ad:TestCases. */
            xmlUnlinkNode(item);
            xmlAddChild(pool, item);
            mxx_hashtable_insert(pooled, (void *)uid, item);
          }
        }
      }
      item = next;
    }
    mxx_xml_remove_node(test_cases);
  }
  list_free(subsystem_items);
  mxx_hashtable_free(pooled);
  for (list_iterator *it = list_first(copies); it; it = it_next_FI(it))
    util_free(it_value_NC(it));
  list_free(copies);
}
