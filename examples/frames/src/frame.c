/*
 * Decodes a framed byte stream one byte per call with a state machine kept in file-scope
 * variables, which frame_reset puts back to waiting for the start byte; frame_feed reports each
 * step's outcome and copies a frame out only when its check byte matches.
 */
#include "frame.h"

#include "crc8.h"

enum state { WAIT_START, LENGTH, PAYLOAD, CHECKSUM };

static enum state state;
static unsigned char received;
static unsigned char crc;
static struct frame current;

void frame_reset(void)
{
    state = WAIT_START;
    received = 0;
    crc = 0;
}

/* Takes the next byte of the link; a complete frame is copied to out. */
enum frame_result frame_feed(unsigned char byte, struct frame* out)
{
    enum frame_result result = FRAME_PENDING;
    switch (state) {
    case WAIT_START:
        if (byte == FRAME_START) {
            state = LENGTH;
        }
        break;
    case LENGTH:
        /* A longer length would overrun current.payload, so the frame is dropped and the decoder
           hunts for the next start byte. */
        if (byte > FRAME_MAX_PAYLOAD) {
            state = WAIT_START;
            result = FRAME_BAD_LENGTH;
            break;
        }
        current.length = byte;
        received = 0;
        /* The check covers the length byte too, so a frame whose length was corrupted fails the
           checksum. */
        crc = crc8_update(0, byte);
        state = byte == 0 ? CHECKSUM : PAYLOAD;
        break;
    case PAYLOAD:
        current.payload[received++] = byte;
        crc = crc8_update(crc, byte);
        if (received == current.length) {
            state = CHECKSUM;
        }
        break;
    case CHECKSUM:
        /* Matched or not, the next byte is treated as a possible start byte. */
        state = WAIT_START;
        if (byte != crc) {
            result = FRAME_BAD_CHECKSUM;
            break;
        }
        *out = current;
        result = FRAME_COMPLETE;
        break;
    }
    return result;
}
