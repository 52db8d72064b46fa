/*
 * Computes a CRC-8 one bit at a time, most significant bit first; crc8 chains crc8_update over a
 * buffer from 0, so an empty buffer gives 0.
 */
#include "crc8.h"

#define CRC8_POLY 0x07

unsigned char crc8_update(unsigned char crc, unsigned char byte)
{
    int bit;
    crc ^= byte;
    for (bit = 0; bit < 8; bit++) {
        if (crc & 0x80) {
            crc = (unsigned char)((crc << 1) ^ CRC8_POLY);
        } else {
            crc = (unsigned char)(crc << 1);
        }
    }
    return crc;
}

unsigned char crc8(const unsigned char* data, size_t length)
{
    unsigned char crc = 0;
    size_t i;
    for (i = 0; i < length; i++) {
        crc = crc8_update(crc, data[i]);
    }
    return crc;
}
