// Regions as lists of disjoint rectangles, and the region objects (HRGN).
//
// The lists stay small (clip regions, window visible areas), so the
// operations are plain loops: intersection takes pairwise overlaps,
// difference splits each rectangle around the one taken away, union adds
// what is not yet covered. Neighbours that share a whole edge are merged so
// that a rectangle built from pieces reports SIMPLEREGION.
#include "gdi/gdi_core.h"

#include <algorithm>

namespace gdi {

// Rectangles that do not meet give an inverted result, so callers must test empty() before using
// it. The x ranges 0 to 10 and 20 to 30 give left 20 and right 10.
IRect intersect(const IRect& a, const IRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

IRect normalized(int x0, int y0, int x1, int y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

namespace {

// Merges one pair at a time and then starts over, because the grown rectangle may now fit one that
// was already passed. Each merge shortens the list, so the loop ends. {0,0,10,5} and {0,5,10,10}
// become {0,0,10,10}. The rectangles must be disjoint on entry.
void coalesce(RectList& list) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < list.size() && !merged; ++i) {
            for (size_t j = i + 1; j < list.size() && !merged; ++j) {
                IRect& a = list[i];
                const IRect& b = list[j];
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
                // The erase comes after the last use of b, which refers into the list. As j is
                // greater than i, the merged rectangle stays in its place.
                if (merged) list.erase(list.begin() + static_cast<long>(j));
            }
        }
    }
}

// a minus r, appended to out.
void subtractOne(const IRect& a, const IRect& r, RectList& out) {
    IRect i = intersect(a, r);
    if (i.empty()) {
        out.push_back(a);
        return;
    }
    // The strips above and below take the full width and the side pieces only the height of the
    // overlap, so no two pieces overlap. Taking {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3},
    // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}. If r covers a, nothing is added.
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

// Pieces are not merged here, so a caller that needs the region type of the result has to coalesce
// first.
RectList regionIntersect(const RectList& a, const IRect& r) {
    RectList out;
    for (const IRect& x : a) {
        IRect i = intersect(x, r);
        if (!i.empty()) out.push_back(i);
    }
    return out;
}

// Both lists are disjoint, so the pairwise overlaps are too and can simply be collected.
RectList regionIntersect(const RectList& a, const RectList& b) {
    RectList out;
    for (const IRect& r : b) {
        RectList part = regionIntersect(a, r);
        out.insert(out.end(), part.begin(), part.end());
    }
    coalesce(out);
    return out;
}

// Each rectangle of b is cut from what the earlier ones left, so the work list may grow between
// rounds and is merged only at the end.
RectList regionSubtract(const RectList& a, const RectList& b) {
    RectList cur = a;
    for (const IRect& r : b) {
        RectList next;
        for (const IRect& x : cur) subtractOne(x, r, next);
        cur.swap(next);
    }
    coalesce(cur);
    return cur;
}

// Adding only the part of b outside a keeps the list disjoint. {0,0,10,10} with {5,0,15,10} adds
// {10,0,15,10}, and merging gives {0,0,15,10}.
RectList regionUnion(const RectList& a, const RectList& b) {
    RectList out = a;
    RectList extra = regionSubtract(b, a);
    out.insert(out.end(), extra.begin(), extra.end());
    coalesce(out);
    return out;
}

// The two differences cannot overlap, so they are joined without another subtraction.
RectList regionXor(const RectList& a, const RectList& b) {
    RectList out = regionSubtract(a, b);
    RectList other = regionSubtract(b, a);
    out.insert(out.end(), other.begin(), other.end());
    coalesce(out);
    return out;
}

RectList regionOffset(const RectList& a, int dx, int dy) {
    RectList out;
    out.reserve(a.size());
    for (const IRect& r : a) out.push_back(r.offset(dx, dy));
    return out;
}

// The box starts from the first rectangle and not from zero, which would wrongly pull the origin
// into it.
IRect regionBox(const RectList& a) {
    if (a.empty()) return {};
    IRect box = a.front();
    for (const IRect& r : a) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

// Counts rectangles, so the answer is right only for merged lists without empty entries.
int regionType(const RectList& a) {
    if (a.empty()) return NULLREGION;
    return a.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool regionContains(const RectList& a, int x, int y) {
    for (const IRect& r : a)
        if (r.contains(x, y)) return true;
    return false;
}

}  // namespace gdi

using namespace gdi;

namespace {

// An area of zero becomes an empty list and not a list with an empty rectangle, so that regionType
// reports NULLREGION.
RectList rectRegion(int left, int top, int right, int bottom) {
    IRect r = normalized(left, top, right, bottom);
    if (r.empty()) return {};
    return {r};
}

// Regions are kept in int and can be moved beyond 16 bits. Clamping pins such an edge at the
// limit, so 40000 becomes 32767, where a plain cast would wrap it to a negative number.
RECT toRECT(const IRect& r) {
    auto c = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    return {c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

}  // namespace

extern "C" {

// Corners may come in any order. A rectangle without area still makes a region object, an empty
// one.
HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    auto r = std::make_unique<Region>();
    r->rects = rectRegion(left, top, right, bottom);
    return addObject(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return 0;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (Region* r = findRegion(region)) r->rects = rectRegion(left, top, right, bottom);
}

// The result is built apart and stored last, so the destination may also be one of the sources. On
// an error the destination keeps its old contents.
int16_t CombineRgn(HRGN destination, HRGN source1, HRGN source2, int16_t mode) {
    Region* d = findRegion(destination);
    Region* a = findRegion(source1);
    if (!d || !a) return ERROR;
    // A copy returns before source2 is looked up, so that handle may be anything.
    if (mode == RGN_COPY) {
        d->rects = a->rects;
        return static_cast<int16_t>(regionType(d->rects));
    }
    Region* b = findRegion(source2);
    if (!b) return ERROR;
    RectList result;
    switch (mode) {
        case RGN_AND: result = regionIntersect(a->rects, b->rects); break;
        case RGN_OR: result = regionUnion(a->rects, b->rects); break;
        case RGN_XOR: result = regionXor(a->rects, b->rects); break;
        case RGN_DIFF: result = regionSubtract(a->rects, b->rects); break;
        default: return ERROR;
    }
    d->rects = std::move(result);
    return static_cast<int16_t>(regionType(d->rects));
}

// An empty region is no error: it stores the default rectangle and returns NULLREGION.
int16_t GetRgnBox(HRGN region, RECT* rect) {
    Region* r = findRegion(region);
    if (!r || !rect) return ERROR;
    *rect = toRECT(regionBox(r->rects));
    return static_cast<int16_t>(regionType(r->rects));
}

int16_t OffsetRgn(HRGN region, int16_t x, int16_t y) {
    Region* r = findRegion(region);
    if (!r) return ERROR;
    r->rects = regionOffset(r->rects, x, y);
    return static_cast<int16_t>(regionType(r->rects));
}

BOOL PtInRegion(HRGN region, int16_t x, int16_t y) {
    Region* r = findRegion(region);
    return r && regionContains(r->rects, x, y);
}

// The caller's corners are put in order first, as an inverted rectangle would never overlap
// anything.
BOOL RectInRegion(HRGN region, const RECT* rect) {
    Region* r = findRegion(region);
    if (!r || !rect) return FALSE;
    return !regionIntersect(r->rects, normalized(rect->left, rect->top, rect->right, rect->bottom))
                .empty();
}

// The same area can be cut into different rectangles or listed in another order, so the lists are
// not compared directly. Two regions are equal when neither has anything left after the other is
// taken away.
BOOL EqualRgn(HRGN region1, HRGN region2) {
    Region* a = findRegion(region1);
    Region* b = findRegion(region2);
    if (!a || !b) return FALSE;
    return regionSubtract(a->rects, b->rects).empty() && regionSubtract(b->rects, a->rects).empty();
}

}  // extern "C"
