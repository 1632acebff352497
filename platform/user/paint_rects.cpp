// The rectangle helpers of USER. Right and bottom are exclusive; a
// rectangle with right <= left or bottom <= top is empty. NULL arguments do
// nothing (and answer FALSE).
#include "user/window_manager.h"

#include <algorithm>

namespace {

// Does the arithmetic of 16-bit rectangles: building, moving, combining and testing them. The
// functions share no state, and the combining ones rely on Empty to recognise a result without
// area, which they store as all zeros and report as FALSE. They read their sources before storing
// the result, so the destination may be one of the sources.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The sum is formed in int, so it cannot wrap before Saturate16 narrows it. Taking b as int also
// leaves room for -dx when dx is -32768.
int16_t Add(int16_t a, int b) { return wm::Saturate16(a + b); }

}  // namespace

extern "C" {

void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (rect) *rect = RECT{left, top, right, bottom};
}

void SetRectEmpty(RECT* rect) {
    if (rect) *rect = RECT{0, 0, 0, 0};
}

void CopyRect(RECT* destination, const RECT* source) {
    if (destination && source) *destination = *source;
}

// Negative amounts shrink, and may turn the rectangle inside out: 10 to 20 with dx = -6 becomes 16
// to 14, which counts as empty.
void InflateRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect) return;
    *rect = RECT{Add(rect->left, -dx), Add(rect->top, -dy), Add(rect->right, dx), Add(rect->bottom, dy)};
}

void OffsetRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect) return;
    *rect = RECT{Add(rect->left, dx), Add(rect->top, dy), Add(rect->right, dx), Add(rect->bottom, dy)};
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b) {
    if (!destination) return FALSE;
    if (!a || !b) {
        *destination = RECT{};
        return FALSE;
    }
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not meet: with a.right = 10 and b.left = 10 the width is 0.
    if (Empty(r)) {
        *destination = RECT{};
        return FALSE;
    }
    *destination = r;
    return TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b) {
    if (!destination) return FALSE;
    if (!a || !b) {
        *destination = RECT{};
        return FALSE;
    }
    bool emptyA = Empty(*a), emptyB = Empty(*b);
    if (emptyA && emptyB) {
        *destination = RECT{};
        return FALSE;
    }
    // An empty rectangle is left out, so its position does not stretch the union.
    if (emptyA) {
        *destination = *b;
    } else if (emptyB) {
        *destination = *a;
    } else {
        *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                            std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

// a minus b when that leaves a rectangle (b covers a whole side of a);
// otherwise a itself.
BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b) {
    if (!destination) return FALSE;
    if (!a || !b) {
        *destination = RECT{};
        return FALSE;
    }
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // The overlap spans the full width, so a strip can come off the top or bottom. From
        // (0,0,10,10), taking (0,0,10,4) leaves (0,4,10,10); taking (0,3,10,6) would leave two
        // pieces, so a stays whole.
        if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        } else if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        }
    }
    if (Empty(r)) {
        *destination = RECT{};
        return FALSE;
    }
    *destination = r;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    if (!rect) return FALSE;
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

// Unlike the other tests, this one answers TRUE for NULL.
BOOL IsRectEmpty(const RECT* rect) { return !rect || Empty(*rect); }

// Compares edges only: two empty rectangles at different places are not equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // extern "C"
