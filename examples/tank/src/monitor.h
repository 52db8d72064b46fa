/* Plausibility monitor of the filtered level: a jump larger than MONITOR_MAX_JUMP between two
   cycles is suspect; MONITOR_FAULT_LIMIT suspect cycles without enough quiet ones in between trip it. */
#ifndef TANK_MONITOR_H
#define TANK_MONITOR_H

#define MONITOR_MAX_JUMP 250
#define MONITOR_FAULT_LIMIT 3

enum monitor_status { MONITOR_OK, MONITOR_SUSPECT, MONITOR_TRIPPED };

void monitor_reset(void);
int monitor_check(int level);

#endif
