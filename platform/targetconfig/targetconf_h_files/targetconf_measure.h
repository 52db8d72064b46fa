/* Size and alignment measurement for the target-configuration probe. Only standard C is used,
   so that every target compiler can build the probe. */
#ifndef GOALCOV_PLATFORM_TARGETCONFIG_TARGETCONF_H_FILES_TARGETCONF_MEASURE_H
#define GOALCOV_PLATFORM_TARGETCONFIG_TARGETCONF_H_FILES_TARGETCONF_MEASURE_H

#include <stddef.h>

/* The alignment of a type is the offset of a member of that type behind a single char. */
#define TARGETCONF_ALIGNMENT_STRUCT(name, type)                                                    \
    struct targetconf_align_##name                                                                 \
    {                                                                                              \
        char lead;                                                                                 \
        type member;                                                                               \
    }
#define TARGETCONF_ALIGNMENT_OF(name) offsetof(struct targetconf_align_##name, member)

#endif
