/* Byte-wise decoder of the frames of a serial link:
   0x7E, length (0 to FRAME_MAX_PAYLOAD), payload bytes, CRC-8 of length and payload. */
#ifndef FRAMES_FRAME_H
#define FRAMES_FRAME_H

#define FRAME_START 0x7E
#define FRAME_MAX_PAYLOAD 8

enum frame_result { FRAME_PENDING, FRAME_COMPLETE, FRAME_BAD_LENGTH, FRAME_BAD_CHECKSUM };

struct frame {
    unsigned char length;
    unsigned char payload[FRAME_MAX_PAYLOAD];
};

void frame_reset(void);
enum frame_result frame_feed(unsigned char byte, struct frame* out);

#endif
