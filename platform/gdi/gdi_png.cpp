// Pictures for tests: bitmaps and what DCs show, written as PNG files.
#include "gdi/gdi_core.h"

#include <win/platform.h>

using namespace gdi;

namespace {

// Writes a rectangle of a cairo surface to a PNG file; the two exported functions turn a bitmap or
// DC handle into a surface and an area and end here, where an empty area gives FALSE.
BOOL writeArea(cairo_surface_t* surface, const IRect& area, const char* hostPath) {
    if (area.empty()) return FALSE;
    cairo_surface_flush(surface);
    // The sub-surface limits the file to the area. If creating it fails, cairo returns a surface
    // in an error state, and the write then reports that status.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, area.left, area.top, area.width(), area.height());
    cairo_status_t status = cairo_surface_write_to_png(part, hostPath);
    cairo_surface_destroy(part);
    return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace

extern "C" {

BOOL PlatformSaveBitmapPNG(HBITMAP bitmap, const char* hostPath) {
    Bitmap* b = findBitmap(bitmap);
    if (!b || !hostPath) return FALSE;
    return writeArea(b->surface, {0, 0, b->width, b->height}, hostPath);
}

BOOL PlatformSaveDCPNG(HDC dc, const char* hostPath) {
    Dc* d = findDc(dc);
    if (!d || !hostPath) return FALSE;
    switch (d->device) {
        case Device::Memory: return PlatformSaveBitmapPNG(d->state.bitmap, hostPath);
        case Device::Display: {
            cairo_surface_t* s = displaySurface();
            return writeArea(s, {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)}, hostPath);
        }
        case Device::Surface: {
            IRect bounds{0, 0, cairo_image_surface_get_width(d->surface), cairo_image_surface_get_height(d->surface)};
            // The visible region is cut to the surface bounds, so the picture holds no pixels from
            // outside the surface.
            IRect area = d->hasVisible ? intersect(regionBox(d->visible), bounds) : bounds;
            return writeArea(d->surface, area, hostPath);
        }
        default: return FALSE;
    }
}

}  // extern "C"
