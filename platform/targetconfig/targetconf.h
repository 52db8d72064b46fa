/* Target-configuration probe: measures the data model of the compile target and writes it as
   targetconfig.xml. Built by annotool with the user's compiler and run on the build host. */
#ifndef GOALCOV_PLATFORM_TARGETCONFIG_TARGETCONF_H
#define GOALCOV_PLATFORM_TARGETCONFIG_TARGETCONF_H

#include <stdio.h>
#include <limits.h>
#include <targetconf_measure.h>

TARGETCONF_ALIGNMENT_STRUCT(short, short);
TARGETCONF_ALIGNMENT_STRUCT(int, int);
TARGETCONF_ALIGNMENT_STRUCT(long, long);
TARGETCONF_ALIGNMENT_STRUCT(float, float);
TARGETCONF_ALIGNMENT_STRUCT(double, double);
TARGETCONF_ALIGNMENT_STRUCT(long_double, long double);
TARGETCONF_ALIGNMENT_STRUCT(pointer, void*);

/* One row of the type table. */
typedef struct targetconf_type_info
{
    const char* name;
    unsigned long size;
    unsigned long alignment;
} targetconf_type_info;

/* Writes the target configuration to the file at path. Returns 0 on success and 1 when the file
   cannot be written; a failed write leaves no half-written file behind. */
static int targetconf_write(const char* path, const char* language)
{
    const targetconf_type_info types[] = {
        {"char", (unsigned long)sizeof(char), 1UL},
        {"short", (unsigned long)sizeof(short), (unsigned long)TARGETCONF_ALIGNMENT_OF(short)},
        {"int", (unsigned long)sizeof(int), (unsigned long)TARGETCONF_ALIGNMENT_OF(int)},
        {"long", (unsigned long)sizeof(long), (unsigned long)TARGETCONF_ALIGNMENT_OF(long)},
        {"float", (unsigned long)sizeof(float), (unsigned long)TARGETCONF_ALIGNMENT_OF(float)},
        {"double", (unsigned long)sizeof(double), (unsigned long)TARGETCONF_ALIGNMENT_OF(double)},
        {"long double", (unsigned long)sizeof(long double),
         (unsigned long)TARGETCONF_ALIGNMENT_OF(long_double)},
        {"pointer", (unsigned long)sizeof(void*), (unsigned long)TARGETCONF_ALIGNMENT_OF(pointer)}};
    const unsigned int endianProbe = 1U;
    const int littleEndian = *(const unsigned char*)&endianProbe == 1U;
    const int charIsSigned = (char)-1 < 0;
    const unsigned long pointerBits = (unsigned long)sizeof(void*) * CHAR_BIT;
    size_t i;
    int failed;
    FILE* out = fopen(path, "w");
    if (out == NULL) {
        fprintf(stderr, "Cannot write target configuration file %s\n", path);
        return 1;
    }
    fprintf(out, "<?xml version=\"1.0\"?>\n");
    fprintf(out, "<TargetConfiguration language=\"%s\">\n", language);
    fprintf(out, "  <Characters bits=\"%d\" signed=\"%s\"/>\n", CHAR_BIT,
            charIsSigned ? "true" : "false");
    fprintf(out, "  <ByteOrder value=\"%s\"/>\n", littleEndian ? "little" : "big");
    fprintf(out, "  <Types>\n");
    for (i = 0; i < sizeof(types) / sizeof(types[0]); ++i) {
        fprintf(out, "    <Type name=\"%s\" size=\"%lu\" alignment=\"%lu\"/>\n", types[i].name,
                types[i].size, types[i].alignment);
    }
    fprintf(out, "  </Types>\n");
    fprintf(out, "  <ExtendedInfo is_64bit_target=\"%s\" pointer_bits=\"%lu\"/>\n",
            pointerBits == 64UL ? "true" : "false", pointerBits);
    fprintf(out, "</TargetConfiguration>\n");
    failed = ferror(out);
    if (fclose(out) != 0 || failed) {
        fprintf(stderr, "Failed to write target configuration file %s\n", path);
        remove(path);
        return 1;
    }
    return 0;
}

/* The probe's entry: exactly one argument, the path of the file to write. */
static int targetconf_main(int argc, char** argv, const char* language)
{
    if (argc != 2) {
        fprintf(stderr, "Usage: targetconf <target configuration file>\n");
        return 2;
    }
    return targetconf_write(argv[1], language);
}

#endif
