// Pens and brushes, and the calls common to every object: GetStockObject,
// GetObject, SelectObject, DeleteObject, UnrealizeObject.
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace gdi;

namespace {

// Creates pens and brushes and carries out the calls that work on any GDI object by looking at its
// kind. SelectObject passes pens, brushes, fonts and bitmaps to swapIn, which releases the old
// handle, stores and retains the new one and returns the old; selecting the same object again
// leaves the counts alone. Those counts are what DeleteObject relies on to refuse an object that
// is still selected. GetObject translates the internal objects back into the public structures.
HGDIOBJ swapIn(Dc& dc, HGDIOBJ DcState::*field, HGDIOBJ object) {
    HGDIOBJ previous = dc.state.*field;
    if (previous == object) return previous;
    DcState old;
    old.*field = previous;
    releaseState(dc, old);
    dc.state.*field = object;
    DcState now;
    now.*field = object;
    retainState(dc, now);
    return previous;
}

// The top-left 8 x 8 pixels of the bitmap, repeated when it is smaller.
void copyPattern(const Bitmap& b, Brush& brush) {
    // Cairo may hold drawing back, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(b.surface);
    const uint32_t* px = b.pixels();
    int stride = b.stride();
    brush.monoPattern = b.mono();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The stride counts 32-bit pixels here, not bytes. The remainders repeat a small
            // bitmap: a width of 3 gives columns 0 1 2 0 1 2 0 1. The mask drops the top byte,
            // which could otherwise make a black pixel count as set in a mono pattern.
            uint32_t p = px[static_cast<ptrdiff_t>(y % b.height) * stride + (x % b.width)] & 0xFFFFFF;
            brush.pattern[y * 8 + x] = brush.monoPattern ? (p ? 1u : 0u) : p;
        }
    }
}

// A null buffer asks for the size needed. Otherwise at most `size` bytes are copied, so a short
// buffer receives the start of the structure, and the result is the number copied.
template <class T>
int16_t copyOut(const T& value, int16_t size, void* buffer) {
    if (!buffer) return static_cast<int16_t>(sizeof(T));
    if (size <= 0) return 0;
    size_t n = std::min<size_t>(static_cast<size_t>(size), sizeof(T));
    std::memcpy(buffer, &value, n);
    return static_cast<int16_t>(n);
}

}  // namespace

extern "C" {

HPEN CreatePen(int16_t style, int16_t width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
    auto p = std::make_unique<Pen>();
    p->style = style;
    // A negative width counts by its size: -3 gives 3.
    p->width = std::abs(width);
    p->color = color;
    return addObject(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return 0;
    // Only the x member of the width is used.
    return CreatePen(static_cast<int16_t>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->style = BS_SOLID;
    b->color = color;
    return addObject(std::move(b));
}

HBRUSH CreateHatchBrush(int16_t style, COLORREF color) {
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return 0;
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = style;
    b->color = color;
    return addObject(std::move(b));
}

// The brush gets its own copy of the pixels, so drawing on the bitmap or deleting it later does
// not change the brush. The handle is kept for GetObject alone and does not count as a use of the
// bitmap.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = findBitmap(bitmap);
    if (!bm) return 0;
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    b->patternBitmap = bitmap;
    copyPattern(*bm, *b);
    return addObject(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return 0;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        case BS_NULL: {
            auto b = std::make_unique<Brush>();
            b->style = BS_NULL;
            return addObject(std::move(b));
        }
        case BS_HATCHED: return CreateHatchBrush(brush->lbHatch, brush->lbColor);
        // lbHatch carries the bitmap handle for this style. Handles above 0x7FFF look negative
        // there, and the cast restores them: -28672 becomes 0x9000.
        case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
        default: return 0;
    }
}

HGDIOBJ GetStockObject(int16_t index) { return stockObject(index); }

int16_t GetObject(HGDIOBJ object, int16_t size, void* buffer) {
    Object* o = findObject(object);
    if (!o) return 0;
    switch (o->kind) {
        case Kind::Pen: {
            const Pen& p = *static_cast<Pen*>(o);
            LOGPEN lp{static_cast<UINT>(p.style), {static_cast<int16_t>(p.width), 0}, p.color};
            return copyOut(lp, size, buffer);
        }
        case Kind::Brush: {
            const Brush& b = *static_cast<Brush*>(o);
            // A pattern brush reports its bitmap handle in the hatch member, the form in which
            // CreateBrushIndirect takes it.
            LOGBRUSH lb{static_cast<UINT>(b.style), b.color,
                        static_cast<int16_t>(b.style == BS_PATTERN ? b.patternBitmap : b.hatch)};
            return copyOut(lb, size, buffer);
        }
        case Kind::Font: return copyOut(static_cast<Font*>(o)->lf, size, buffer);
        case Kind::Bitmap: {
            const Bitmap& b = *static_cast<Bitmap*>(o);
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = static_cast<int16_t>(b.width);
            bm.bmHeight = static_cast<int16_t>(b.height);
            // Rows are counted in whole 16-bit words: 17 pixels at 1 bit need 2 words, so 4 bytes.
            bm.bmWidthBytes = static_cast<int16_t>(((b.width * b.bitsPixel + 15) / 16) * 2);
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<BYTE>(b.bitsPixel);
            bm.bmBits = nullptr;
            return copyOut(bm, size, buffer);
        }
        case Kind::Palette: {
            // For a palette the caller gets the number of entries, not the entries.
            WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            return copyOut(count, size, buffer);
        }
        default: return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Dc* d = findDc(dc);
    Object* o = findObject(object);
    if (!d || !o) return 0;
    switch (o->kind) {
        case Kind::Pen: return swapIn(*d, &DcState::pen, object);
        case Kind::Brush: return swapIn(*d, &DcState::brush, object);
        case Kind::Font: return swapIn(*d, &DcState::font, object);
        case Kind::Bitmap: {
            if (d->device != Device::Memory) return 0;
            auto* b = static_cast<Bitmap*>(o);
            // selectedIn can name one DC only, so a bitmap held by another DC is refused. Stock
            // bitmaps are exempt, and selecting into the same DC again is allowed.
            if (!b->stock && b->selectedIn != 0 && b->selectedIn != dc) return 0;
            return swapIn(*d, &DcState::bitmap, object);
        }
        // The result is that of SelectClipRgn, not a previous handle, so it must not be selected
        // back.
        case Kind::Region: return static_cast<HGDIOBJ>(SelectClipRgn(dc, object));
        // Palettes and DCs end here and are refused.
        default: return 0;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = findObject(object);
    // Deleting an object in use would leave a dead handle in a DC's state, so it must be
    // deselected first.
    if (!o || o->kind == Kind::Dc || o->stock || o->uses > 0) return FALSE;
    removeObject(object);
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    Object* o = findObject(object);
    // Brushes are aligned to the DC's brush origin whenever they are used, so
    // there is nothing to undo.
    return o && (o->kind == Kind::Brush || o->kind == Kind::Palette);
}

BOOL IsGDIObject(HGDIOBJ object) { return findObject(object) != nullptr; }

}  // extern "C"
