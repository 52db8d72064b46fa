/*
 * Flags implausible jumps between consecutive levels; a negative previous marks that no level has
 * been seen since monitor_reset.
 */
#include "monitor.h"

static int previous;
static int faults;

void monitor_reset(void)
{
    previous = -1;
    faults = 0;
}

int monitor_check(int level)
{
    int delta;
    int result = MONITOR_OK;
    if (previous < 0) {
        previous = level;
        return MONITOR_OK;
    }
    delta = level - previous;
    if (delta < 0) {
        delta = -delta;
    }
    if (delta > MONITOR_MAX_JUMP) {
        faults++;
        result = MONITOR_SUSPECT;
        /* For example jump, jump, quiet, jump, jump leaves faults at 1, 2, 1, 2, 3, so the fifth
           cycle trips. */
        if (faults >= MONITOR_FAULT_LIMIT) {
            result = MONITOR_TRIPPED;
        }
    } else if (faults > 0) {
        /* a quiet cycle forgives one suspect one */
        faults--;
    }
    previous = level;
    return result;
}
