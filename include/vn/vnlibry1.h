/* VNLIBRY1: the Vorn windows helper library and report writer. */
#ifndef VN_VNLIBRY1_H
#define VN_VNLIBRY1_H

#include <stdint.h>

#include <win/wintypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VNLIBRY1_API __attribute__((visibility("default")))

/* The numbered text into result as a length-prefixed text (one length byte,
 * then up to 255 characters; the buffer holds 256 bytes). An unknown number
 * gives the empty text. */
VNLIBRY1_API void GETLIB1STRING(uint8_t* result, int16_t number);

#ifdef __cplusplus
}
#endif

#endif
