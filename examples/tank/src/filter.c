#include "filter.h"

static int history[FILTER_WINDOW];
static int count;
static int next;

void filter_reset(void)
{
    int i = 0;
    while (i < FILTER_WINDOW) {
        history[i] = 0;
        i++;
    }
    count = 0;
    next = 0;
}

/* Returns the mean of the last FILTER_WINDOW clamped samples (fewer right after a reset). */
int filter_step(int sample)
{
    int sum = 0;
    int i;
    if (sample > FILTER_MAX) {
        sample = FILTER_MAX;
    } else if (sample < FILTER_MIN) {
        sample = FILTER_MIN;
    }
    history[next] = sample;
    next = (next + 1) % FILTER_WINDOW;
    if (count < FILTER_WINDOW) {
        count++;
    }
    for (i = 0; i < count; i++) {
        sum += history[i];
    }
    return sum / count;
}
