// What the window manager and the host need from the GDI: the screen
// surface, and device contexts over any cairo image surface with an origin
// and a visible area (GetDC, GetWindowDC, BeginPaint). Internal to the
// platform library.
#pragma once

#include <win/gdi.h>

#include <cairo.h>

// Makes `surface` (a CAIRO_FORMAT_RGB24 image surface) the screen: DCs of
// "DISPLAY" draw on it and its size gives HORZRES and VERTRES. The GDI keeps
// a reference. Until this is called the screen is a 640 x 480 surface of the
// GDI's own.
void GdiSetDisplaySurface(cairo_surface_t* surface);
cairo_surface_t* GdiDisplaySurface();

// A DC that draws on `surface` (a CAIRO_FORMAT_RGB24 image surface; the GDI
// keeps a reference until the DC is deleted) with device point (0, 0) at
// surface point (originX, originY), drawing only inside the `count` visible
// rectangles given in surface coordinates (all of the surface when visible
// is NULL). Its device capabilities are the screen's. DeleteDC ends it.
HDC GdiCreateSurfaceDC(cairo_surface_t* surface, int originX, int originY, const RECT* visible,
                       int count);

// Moves a surface DC (its window moved, or the area to paint changed);
// the DC's own state (objects, colours, mapping, clip region) stays.
BOOL GdiSetSurfaceDCArea(HDC dc, int originX, int originY, const RECT* visible, int count);

// Returns a DC to the state of a new one: stock objects, default colours and
// modes, MM_TEXT, no clip region, no saved levels. For DCs handed out again.
BOOL GdiResetDC(HDC dc);
