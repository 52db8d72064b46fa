/* Commands carried by the frames: the first payload byte selects the command. */
#ifndef FRAMES_COMMAND_H
#define FRAMES_COMMAND_H

#include "frame.h"

#define CMD_PING 0x01
#define CMD_SET 0x02
#define CMD_GET 0x03
#define COMMAND_REGISTERS 4

/* Answers: the value read, or one of these codes. */
#define ANSWER_OK 0
#define ANSWER_PONG 0x55
#define ANSWER_BAD_REGISTER -1
#define ANSWER_UNKNOWN -2

void command_reset(void);
int command_execute(const struct frame* frame);

#endif
