// Regions of the painting model as lists of disjoint rectangles. The lists
// stay short (a handful of windows overlap at a time), so every operation is
// a plain loop; pieces that share a whole edge are merged again so that the
// lists do not grow with each change.
#include "user/paint_model.h"

#include <algorithm>

namespace wm {

namespace {

void Coalesce(Region& list) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < list.size() && !merged; ++i) {
            for (size_t j = i + 1; j < list.size() && !merged; ++j) {
                Rect& a = list[i];
                const Rect& b = list[j];
                if (a.left == b.left && a.right == b.right &&
                    (a.bottom == b.top || b.bottom == a.top)) {
                    a.top = std::min(a.top, b.top);
                    a.bottom = std::max(a.bottom, b.bottom);
                    merged = true;
                } else if (a.top == b.top && a.bottom == b.bottom &&
                           (a.right == b.left || b.right == a.left)) {
                    a.left = std::min(a.left, b.left);
                    a.right = std::max(a.right, b.right);
                    merged = true;
                }
                if (merged) list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
}

// a minus r, appended to out.
void SubtractOne(const Rect& a, const Rect& r, Region& out) {
    Rect i = Intersect(a, r);
    if (i.empty()) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.empty()) return Rect{};
    return r;
}

Region RegionIntersect(const Region& a, const Rect& r) {
    Region out;
    for (const Rect& x : a) {
        Rect i = Intersect(x, r);
        if (!i.empty()) out.push_back(i);
    }
    return out;
}

Region RegionIntersect(const Region& a, const Region& b) {
    Region out;
    for (const Rect& r : b) {
        Region part = RegionIntersect(a, r);
        out.insert(out.end(), part.begin(), part.end());
    }
    Coalesce(out);
    return out;
}

Region RegionSubtract(const Region& a, const Rect& r) {
    if (r.empty()) return a;
    Region out;
    for (const Rect& x : a) SubtractOne(x, r, out);
    Coalesce(out);
    return out;
}

Region RegionSubtract(const Region& a, const Region& b) {
    Region cur = a;
    for (const Rect& r : b) {
        if (cur.empty()) break;
        Region next;
        for (const Rect& x : cur) SubtractOne(x, r, next);
        cur.swap(next);
    }
    Coalesce(cur);
    return cur;
}

Region RegionUnion(const Region& a, const Region& b) {
    Region out;
    for (const Rect& r : a) {
        if (!r.empty()) out.push_back(r);
    }
    Region extra = RegionSubtract(b, out);
    for (const Rect& r : extra) {
        if (!r.empty()) out.push_back(r);
    }
    Coalesce(out);
    return out;
}

Region RegionOffset(const Region& a, int dx, int dy) {
    Region out;
    out.reserve(a.size());
    for (const Rect& r : a) out.push_back(r.offset(dx, dy));
    return out;
}

Rect RegionBox(const Region& a) {
    if (a.empty()) return Rect{};
    Rect box = a.front();
    for (const Rect& r : a) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

bool RegionContains(const Region& a, Point p) {
    return std::any_of(a.begin(), a.end(), [p](const Rect& r) { return r.contains(p); });
}

}  // namespace wm
