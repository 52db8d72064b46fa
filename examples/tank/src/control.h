/* Inlet valve control of the tank: fills on demand up to LEVEL_HIGH, stays shut once the
   level monitor has tripped. */
#ifndef TANK_CONTROL_H
#define TANK_CONTROL_H

#define LEVEL_HIGH 800

enum control_state { CONTROL_IDLE, CONTROL_FILLING, CONTROL_FAULT };

void control_reset(void);
int control_state(void);
int control_step(int level, int demand, int monitor);

#endif
