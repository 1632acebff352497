/* VNDEVLIB: the Vorn developer support library (message dialogs, the wait
 * indicator and the message catalog). */
#ifndef VN_VNDEVLIB_H
#define VN_VNDEVLIB_H

#include <stdint.h>

#include <win/wintypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VNDEVLIB_API __attribute__((visibility("default")))

/* The longest message a caller should pass to the warning exports. */
VNDEVLIB_API int16_t MAXIMUMTEXT(void);

#ifdef __cplusplus
}
#endif

#endif
