// The display hosts: what the host sources share. Internal to the platform
// library.
#ifndef PLATFORM_HOST_HOST_INTERNAL_H
#define PLATFORM_HOST_HOST_INTERNAL_H

#include "user/window_manager.h"

#include <cairo.h>

namespace host {

// Draws a mouse cursor (by its predefined resource id: arrow, hourglass,
// I-beam, sizing arrows) with its hot spot at (x, y).
void DrawCursorShape(cairo_t* cr, int resourceId, double x, double y);
// A copy of part of the screen after every pending paint, with the cursor
// when pictures show it; nullptr when the area is off the screen.
cairo_surface_t* ScreenPicture(const wm::Rect& area);
// Writes the picture as a PNG and frees it.
BOOL WritePicture(cairo_surface_t* picture, const char* hostPath);

// Starts the SDL2 window for a desktop of that size; scale 0 picks the
// largest whole factor that fits the display. False when SDL video cannot
// start.
bool StartSdlHost(int width, int height, int scale);
// What the SDL window shows, read back; FALSE when it is not running.
BOOL SaveSdlDisplay(const char* hostPath);

}  // namespace host

#endif
