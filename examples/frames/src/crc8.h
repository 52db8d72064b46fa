/* CRC-8 over a byte string (polynomial 0x07, start value 0). */
#ifndef FRAMES_CRC8_H
#define FRAMES_CRC8_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

unsigned char crc8_update(unsigned char crc, unsigned char byte);
unsigned char crc8(const unsigned char* data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
