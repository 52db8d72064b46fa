#include "control.h"
#include "monitor.h"

static int state;

void control_reset(void)
{
    state = CONTROL_IDLE;
}

int control_state(void)
{
    return state;
}

/* One control cycle; returns 1 while the inlet valve is to be open. */
int control_step(int level, int demand, int monitor)
{
    int valve = 0;
    if (monitor == MONITOR_TRIPPED) {
        state = CONTROL_FAULT;
    }
    switch (state) {
    case CONTROL_IDLE:
        if (demand && level < LEVEL_HIGH) {
            state = CONTROL_FILLING;
            valve = 1;
        }
        break;
    case CONTROL_FILLING:
        if (level >= LEVEL_HIGH) {
            state = CONTROL_IDLE;
        } else {
            valve = 1;
        }
        break;
    case CONTROL_FAULT:
        valve = 0;
        break;
    default:
        /* an unknown state is treated as a fault */
        state = CONTROL_FAULT;
        break;
    }
    return valve;
}
