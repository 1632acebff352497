// Regions of the painting model: the GDI's lists of disjoint rectangles
// (gdi_region.cpp), seen in the window manager's own rectangle type.
#include "user/paint_model.h"

#include <algorithm>

#include "gdi/gdi_core.h"

namespace wm {

namespace {

// Does region arithmetic by converting to the GDI's rectangle lists, calling the GDI's region
// functions and converting the result back. Each operation returns a new region and leaves its
// arguments alone. Only Intersect of two rectangles and RegionContains work on the window
// manager's types directly.
gdi::IRect ToGdi(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Drops empty rectangles, so the GDI functions receive only ones with area from a Region.
gdi::RectList ToGdi(const Region& region) {
    gdi::RectList list;
    list.reserve(region.size());
    for (const Rect& r : region)
        if (!r.empty()) list.push_back(ToGdi(r));
    return list;
}

Region FromGdi(const gdi::RectList& list) {
    Region region;
    region.reserve(list.size());
    for (const gdi::IRect& r : list) region.push_back({r.left, r.top, r.right, r.bottom});
    return region;
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Without overlap the edges may be crossed; a default Rect is returned in their place.
    if (r.empty()) return Rect{};
    return r;
}

Region RegionIntersect(const Region& a, const Rect& r) {
    return FromGdi(gdi::regionIntersect(ToGdi(a), ToGdi(r)));
}

Region RegionIntersect(const Region& a, const Region& b) {
    return FromGdi(gdi::regionIntersect(ToGdi(a), ToGdi(b)));
}

Region RegionSubtract(const Region& a, const Rect& r) {
    // A single rectangle does not pass through the filter of the list conversion, so an empty one
    // is caught here.
    if (r.empty()) return a;
    return FromGdi(gdi::regionSubtract(ToGdi(a), gdi::RectList{ToGdi(r)}));
}

Region RegionSubtract(const Region& a, const Region& b) {
    return FromGdi(gdi::regionSubtract(ToGdi(a), ToGdi(b)));
}

Region RegionUnion(const Region& a, const Region& b) {
    return FromGdi(gdi::regionUnion(ToGdi(a), ToGdi(b)));
}

Region RegionOffset(const Region& a, int dx, int dy) {
    return FromGdi(gdi::regionOffset(ToGdi(a), dx, dy));
}

Rect RegionBox(const Region& a) {
    gdi::IRect box = gdi::regionBox(ToGdi(a));
    return {box.left, box.top, box.right, box.bottom};
}

// Tests the rectangles one by one; an empty region contains no point.
bool RegionContains(const Region& a, Point p) {
    return std::any_of(a.begin(), a.end(), [p](const Rect& r) { return r.contains(p); });
}

}  // namespace wm
