/*
 * Runs the one-byte commands a decoded frame carries against COMMAND_REGISTERS byte registers held
 * in file scope, so a value set by one frame is read back by later frames until command_reset
 * clears them.
 */
#include "command.h"

static unsigned char registers[COMMAND_REGISTERS];

void command_reset(void)
{
    int i;
    for (i = 0; i < COMMAND_REGISTERS; i++) {
        registers[i] = 0;
    }
}

static int valid_register(const struct frame* frame, int needed)
{
    /* The length test comes first, so payload[1] is read only when the frame holds the register
       byte. */
    return frame->length >= needed && frame->payload[1] < COMMAND_REGISTERS;
}

int command_execute(const struct frame* frame)
{
    if (frame->length == 0) {
        return ANSWER_UNKNOWN;
    }
    switch (frame->payload[0]) {
    case CMD_PING:
        return ANSWER_PONG;
    case CMD_SET:
        if (!valid_register(frame, 3)) {
            return ANSWER_BAD_REGISTER;
        }
        registers[frame->payload[1]] = frame->payload[2];
        return ANSWER_OK;
    case CMD_GET:
        if (!valid_register(frame, 2)) {
            return ANSWER_BAD_REGISTER;
        }
        /* The stored byte (0 to 255) is returned as is; it can equal ANSWER_OK or ANSWER_PONG. */
        return registers[frame->payload[1]];
    default:
        return ANSWER_UNKNOWN;
    }
}

#ifdef COMMAND_TRACE
/* Only in trace builds: the example's build leaves it out, yet it has goals in the report. */
void command_trace(const struct frame* frame)
{
    registers[0] = frame->length;
}
#endif
