// What the painting model needs to know of GDI records that the public GDI
// calls do not tell: the rectangles behind a region handle (InvalidateRgn,
// ValidateRgn and GetUpdateRgn; the public calls give only the bounding
// box), and whether a handle is a brush the program made. This one unit
// reads the GDI's records directly.
#include "user/paint_model.h"

#include "gdi/gdi_core.h"

namespace wm {

bool RegionRectsOf(HRGN region, Region* out) {
    gdi::Region* r = gdi::findRegion(region);
    if (!r || !out) return false;
    out->clear();
    for (const gdi::IRect& x : r->rects) {
        if (!x.empty()) out->push_back(Rect{x.left, x.top, x.right, x.bottom});
    }
    return true;
}

bool SetRegionRects(HRGN region, const Region& rects) {
    gdi::Region* r = gdi::findRegion(region);
    if (!r) return false;
    r->rects.clear();
    for (const Rect& x : rects) {
        if (!x.empty()) r->rects.push_back(gdi::IRect{x.left, x.top, x.right, x.bottom});
    }
    return true;
}

bool IsProgramBrush(HBRUSH brush) {
    gdi::Brush* b = gdi::findBrush(brush);
    return b && !b->stock;
}

}  // namespace wm
