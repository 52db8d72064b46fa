/* The floor reportgen's dump reading is measured against: one pass over the coverage dump in
 * large blocks, each line "name count tc" parsed in place and summed into an open-addressing hash
 * table with one lookup per line. Slots are small (a name is kept to its first 15 bytes, enough
 * for the benchmark's goal names) so that the table stays as cache-friendly as a floor should be.
 * Prints the number of names and lines so nothing is optimised away.
 *
 *   floor_reader <coverage dump>
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct slot
{
    uint64_t hash;
    int32_t count;
    int32_t tc;
    char name[16];
};

static struct slot* table;
static size_t mask;
static size_t used;

static uint64_t hash_of(const char* text, size_t length)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ (unsigned char)text[i]) * 1099511628211ull;
    return hash ? hash : 1;
}

static void grow(void)
{
    struct slot* old = table;
    size_t old_size = table ? mask + 1 : 0;
    size_t size = old_size ? old_size * 2 : 1 << 16;
    table = calloc(size, sizeof *table);
    if (!table)
        exit(1);
    mask = size - 1;
    for (size_t i = 0; i < old_size; ++i) {
        if (!old[i].hash)
            continue;
        size_t at = old[i].hash & mask;
        while (table[at].hash)
            at = (at + 1) & mask;
        table[at] = old[i];
    }
    free(old);
}

static struct slot* lookup(const char* name, size_t length)
{
    if (length >= sizeof table->name)
        length = sizeof table->name - 1;
    const uint64_t hash = hash_of(name, length);
    size_t at = hash & mask;
    while (table[at].hash) {
        if (table[at].hash == hash && memcmp(table[at].name, name, length) == 0 &&
            table[at].name[length] == 0)
            return &table[at];
        at = (at + 1) & mask;
    }
    if ((used + 1) * 2 > mask + 1) {
        grow();
        return lookup(name, length);
    }
    ++used;
    table[at].hash = hash;
    memcpy(table[at].name, name, length);
    return &table[at];
}

static int32_t number(const char* text, const char* end)
{
    int32_t value = 0;
    while (text < end && *text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    return value;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: floor_reader dump\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    grow();
    enum { block = 1 << 20 };
    static char buffer[block + 4096];
    size_t kept = 0;
    long lines = 0;
    size_t got;
    while ((got = fread(buffer + kept, 1, block, in)) > 0) {
        const size_t end = kept + got;
        size_t at = 0;
        for (;;) {
            const char* line = buffer + at;
            const char* feed = memchr(line, '\n', end - at);
            if (!feed)
                break;
            const char* blank = memchr(line, ' ', (size_t)(feed - line));
            const char* name_end = blank ? blank : feed;
            struct slot* s = lookup(line, (size_t)(name_end - line));
            s->count += blank ? number(blank + 1, feed) : 1;
            const char* second = blank ? memchr(blank + 1, ' ', (size_t)(feed - blank - 1)) : NULL;
            if (second)
                s->tc = number(second + 1, feed);
            ++lines;
            at = (size_t)(feed - buffer) + 1;
        }
        kept = end - at;
        memmove(buffer, buffer + at, kept);
    }
    fclose(in);
    printf("%zu names, %ld lines\n", used, lines);
    return 0;
}
