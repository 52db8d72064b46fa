// The prefixes of the ids the programs give: a coverage item's uid is "TC" and its number, a
// subsystem's id "ss" and its number. Every program takes them from here, so that the numbers one
// program reads back are the ones another wrote.
#ifndef GOALCOV_COMMON_GOALCOV_ITEM_IDS_H
#define GOALCOV_COMMON_GOALCOV_ITEM_IDS_H

#define GOALCOV_ITEM_UID_PREFIX "TC"
#define GOALCOV_SUBSYSTEM_ID_PREFIX "ss"

#endif
