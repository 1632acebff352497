/*
 * Exports a function that takes nothing and returns 995.
 */
#include <vn/vndevlib.h>

extern "C" VNDEVLIB_API int16_t MAXIMUMTEXT(void) { return 995; }
