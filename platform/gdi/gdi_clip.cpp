// The clip region of a DC. It is kept in device units relative to the DC;
// what is finally drawn is also limited by the device (bitmap, page) and, for
// window DCs, by the window's visible area.
#include "gdi/gdi_core.h"

#include <algorithm>

using namespace gdi;

namespace {

// The starting region when a clip is combined with a DC that has none. The right and bottom edges
// are exclusive, so 32768 still takes in coordinate 32767.
constexpr IRect kEverything{-32768, -32768, 32768, 32768};

// What the device lets the DC draw on, in device units.
RectList drawableArea(Dc& dc) {
    switch (dc.device) {
        case Device::Memory: {
            const Bitmap* b = findBitmap(dc.state.bitmap);
            return b ? RectList{IRect{0, 0, b->width, b->height}} : RectList{};
        }
        case Device::Surface: {
            IRect bounds{0, 0, cairo_image_surface_get_width(dc.surface),
                         cairo_image_surface_get_height(dc.surface)};
            RectList v = dc.hasVisible ? regionIntersect(dc.visible, bounds) : RectList{bounds};
            // The visible area and bounds are surface coordinates, so they are cut first and
            // shifted afterwards: with an origin of (100, 50), surface point (100, 50) becomes (0,
            // 0).
            return regionOffset(v, -dc.originX, -dc.originY);
        }
        default: return {IRect{0, 0, deviceWidth(dc), deviceHeight(dc)}};
    }
}

RectList effectiveClip(Dc& dc) {
    RectList area = drawableArea(dc);
    return dc.state.hasClip ? regionIntersect(area, dc.state.clip) : area;
}

// Stores the clip uncut and uses the device limits only for the returned type. An empty clip still
// sets hasClip, which means that nothing is drawn, not that there is no clip.
int16_t setClip(Dc& dc, RectList clip) {
    dc.state.hasClip = true;
    dc.state.clip = std::move(clip);
    return static_cast<int16_t>(regionType(effectiveClip(dc)));
}

RectList currentClip(const Dc& dc) { return dc.state.hasClip ? dc.state.clip : RectList{kEverything}; }

}  // namespace

extern "C" {

int16_t SelectClipRgn(HDC h, HRGN region) {
    Dc* dc = findDc(h);
    if (!dc) return ERROR;
    if (region == 0) {
        dc->state.hasClip = false;
        dc->state.clip.clear();
        return SIMPLEREGION;
    }
    Region* r = findRegion(region);
    if (!r) return ERROR;
    // The rectangles are copied, so later changes to the region object do not reach the DC. They
    // are taken as device units, without mapping.
    return setClip(*dc, r->rects);
}

int16_t IntersectClipRect(HDC h, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Dc* dc = findDc(h);
    if (!dc) return ERROR;
    IRect r = toDeviceRect(dc->state, left, top, right, bottom);
    return setClip(*dc, regionIntersect(currentClip(*dc), r));
}

int16_t ExcludeClipRect(HDC h, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Dc* dc = findDc(h);
    if (!dc) return ERROR;
    IRect r = toDeviceRect(dc->state, left, top, right, bottom);
    // Subtracting an empty rectangle would break the rule that regions hold only non-empty ones,
    // so the current clip is set again unchanged.
    if (r.empty()) return setClip(*dc, currentClip(*dc));
    return setClip(*dc, regionSubtract(currentClip(*dc), {r}));
}

int16_t OffsetClipRgn(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    if (!dc) return ERROR;
    if (!dc->state.hasClip) return static_cast<int16_t>(regionType(effectiveClip(*dc)));
    // An offset is a length, so the mapping's origins must not be added to it.
    int dx = toDeviceLengthX(dc->state, x), dy = toDeviceLengthY(dc->state, y);
    return setClip(*dc, regionOffset(dc->state.clip, dx, dy));
}

int16_t GetClipBox(HDC h, RECT* rect) {
    Dc* dc = findDc(h);
    if (!dc || !rect) return ERROR;
    RectList clip = effectiveClip(*dc);
    IRect box = regionBox(clip);
    const DcState& s = dc->state;
    // An axis that runs upwards swaps top and bottom in logical units, so the corners are put in
    // order again.
    IRect logical = normalized(toLogicalX(s, box.left), toLogicalY(s, box.top), toLogicalX(s, box.right),
                               toLogicalY(s, box.bottom));
    // RECT holds 16-bit values; a plain cast would turn 40000 into -25536.
    auto c = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    *rect = {c(logical.left), c(logical.top), c(logical.right), c(logical.bottom)};
    return static_cast<int16_t>(regionType(clip));
}

BOOL PtVisible(HDC h, int16_t x, int16_t y) {
    Dc* dc = findDc(h);
    if (!dc) return FALSE;
    return regionContains(effectiveClip(*dc), toDeviceX(dc->state, x), toDeviceY(dc->state, y));
}

BOOL RectVisible(HDC h, const RECT* rect) {
    Dc* dc = findDc(h);
    if (!dc || !rect) return FALSE;
    IRect r = toDeviceRect(dc->state, rect->left, rect->top, rect->right, rect->bottom);
    // Any overlap with the effective clip is enough; the rectangle need not be wholly visible.
    return !regionIntersect(effectiveClip(*dc), r).empty();
}

}  // extern "C"
