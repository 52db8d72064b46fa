/* Level sensor filter: clamps raw samples to the sensor range and averages the last few. */
#ifndef TANK_FILTER_H
#define TANK_FILTER_H

#define FILTER_WINDOW 4
#define FILTER_MIN 0
#define FILTER_MAX 1000

void filter_reset(void);
int filter_step(int sample);

#endif
