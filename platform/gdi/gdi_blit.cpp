// Block transfers: BitBlt, StretchBlt, PatBlt, and the rectangle and pixel
// calls built on them.
//
// Raster operations run per pixel with exact integers on image targets. A
// blit first gathers the source pixels that land on each destination pixel
// (so that source and destination may overlap), converting monochrome and
// colour as the destination needs, then combines pattern, source and
// destination with the ternary code (bits 16-23 of the operation).
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

namespace {

// For each destination index, the first source index and how many source
// indexes fall on it (more than one only when shrinking).
struct Span {
    int first;
    int count;
};

// Cuts the source length into destLength pieces with integer division, so the pieces meet without
// gaps when shrinking. Five source pixels onto two give {0, 2} and {2, 3}; two onto four give
// firsts 0, 0, 1, 1 with a count of 1 each.
std::vector<Span> spans(int destLength, int sourceStart, int sourceLength, bool mirror) {
    std::vector<Span> out(destLength);
    for (int i = 0; i < destLength; ++i) {
        int64_t a = int64_t(i) * sourceLength / destLength;
        int64_t b = int64_t(i + 1) * sourceLength / destLength;
        // When stretching, a and b are often equal; the minimum of 1 still gives each destination
        // index a source pixel.
        int count = static_cast<int>(std::max<int64_t>(1, b - a));
        int first = static_cast<int>(a);
        // Mirroring counts the same piece from the far end: with length 5, the piece {0, 2}
        // becomes first 5 - 0 - 2 = 3 and covers pixels 3 and 4.
        if (mirror) first = sourceLength - first - count;
        out[i] = {sourceStart + first, count};
    }
    return out;
}

struct Gathered {
    std::vector<uint32_t> pixels;  // destination format
    std::vector<uint8_t> present;  // 0 where the source lies outside its image
};

// Source pixels for the destination pixels [x0, x1) x [y0, y1) (indexes
// into cols and rows), converted for the destination.
Gathered gather(const Dc& dest, bool destMono, const SourceImage& src, const std::vector<Span>& cols,
                const std::vector<Span>& rows, int x0, int y0, int x1, int y1, int stretchMode) {
    const int w = x1 - x0, h = y1 - y0;
    Gathered g;
    g.pixels.assign(static_cast<size_t>(w) * h, 0);
    // A pixel stays 0 here until at least one source pixel inside the image has been found for it;
    // blitImage and blitVector then leave the destination alone at that place.
    g.present.assign(static_cast<size_t>(w) * h, 0);
    uint32_t text = resolvePixel(dest, dest.state.textColor);
    uint32_t back = resolvePixel(dest, dest.state.bkColor);
    if (destMono) {
        text = monoPixel(text);
        back = monoPixel(back);
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const Span& c = cols[x0 + i];
            const Span& r = rows[y0 + j];
            bool first = true;
            uint32_t v = 0;
            for (int y = r.first; y < r.first + r.count; ++y) {
                // Source rows and columns outside the image are skipped, not clamped, so a span
                // that straddles the edge is built from its inside part alone.
                if (y < 0 || y >= src.height) continue;
                const uint32_t* line = src.pixels + static_cast<ptrdiff_t>(y) * src.stride;
                for (int x = c.first; x < c.first + c.count; ++x) {
                    if (x < 0 || x >= src.width) continue;
                    // The top byte carries no colour and has to go, because the value is later
                    // tested against zero and compared with bkPixel.
                    uint32_t p = line[x] & 0xFFFFFF;
                    if (first) {
                        v = p;
                        first = false;
                        // COLORONCOLOR keeps the first pixel found and drops the rest of the span.
                        // This break ends the column loop; the one after it ends the row loop.
                        if (stretchMode == COLORONCOLOR) break;
                    } else if (stretchMode == BLACKONWHITE) {
                        // AND lets black win on monochrome pixels: 0xFFFFFF & 0x000000 is 0. On
                        // colour pixels it works bit by bit.
                        v &= p;
                    } else if (stretchMode == WHITEONBLACK) {
                        // OR is the counterpart and lets white win.
                        v |= p;
                    }
                }
                if (!first && stretchMode == COLORONCOLOR) break;
            }
            if (first) continue;
            // Conversion comes after the span is combined, so AND and OR see the source's own
            // values. Mono to colour turns 0 into the destination's text colour and anything else
            // into its background colour. Colour to mono goes by brightness for a DIB; otherwise
            // just the pixels equal to the source DC's background turn white. Equal kinds are
            // copied as they are.
            if (src.mono && !destMono)
                v = v ? back : text;
            else if (!src.mono && destMono)
                v = src.dib ? monoPixel(v) : (v == src.bkPixel ? 0xFFFFFF : 0);
            size_t k = static_cast<size_t>(j) * w + i;
            g.pixels[k] = v;
            g.present[k] = 1;
        }
    }
    return g;
}

// Combines pixel by pixel inside each clip rectangle. The gathered block must cover exactly
// `area`, which is in target coordinates; src is null for operations that use no source.
bool blitImage(Dc& dest, Target& t, const IRect& area, const Gathered* src, const Paint& pattern,
               uint8_t rop) {
    const int w = area.width();
    for (const IRect& c : t.clip) {
        IRect a = intersect(c, area);
        if (a.empty()) continue;
        for (int y = a.top; y < a.bottom; ++y) {
            uint32_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.stride;
            for (int x = a.left; x < a.right; ++x) {
                uint32_t s = 0;
                if (src) {
                    // The index is relative to area, not to the clip piece a. With area.left = 10
                    // and a width of 4, the pixel at x = 12 in the second row is 1 * 4 + 2 = 6.
                    size_t k = static_cast<size_t>(y - area.top) * w + (x - area.left);
                    if (!src->present[k]) continue;
                    s = src->pixels[k];
                }
                uint32_t p = pattern.at(x, y);
                // A skipped pattern cell leaves the pixel as it was, whatever the operation would
                // have made of it.
                if (p & Paint::kSkip) continue;
                row[x] = applyRop3(rop, p, s, row[x] & 0xFFFFFF);
            }
        }
        // cairo does not notice direct writes to the pixels, so each changed piece is reported.
        markDirty(t, a);
    }
    (void)dest;
    return true;
}

// Paper: the pixels come at their own resolution (the source's, or the
// area's without a source) and cairo scales them onto the area.
bool blitVector(Target& t, const IRect& area, const Gathered* src, int w, int h, const Paint& pattern,
                uint8_t rop) {
    // The image has an alpha channel so that pixels the operation does not paint can stay
    // transparent over the page.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // cairo reports failure through an error surface instead of a null pointer, and that surface
    // is still released.
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return false;
    }
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
    // cairo gives the stride in bytes; the pixels are addressed as 32-bit words.
    int stride = cairo_image_surface_get_stride(img) / 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            size_t k = static_cast<size_t>(y) * w + x;
            uint32_t out = 0;
            // The presence test comes first, so a pixel without a source never reaches paperRop3.
            bool paints = (!src || src->present[k]) &&
                          paperRop3(rop, pattern.color, src ? src->pixels[k] : 0, &out);
            // Painted pixels get full alpha. The others are 0 in all four channels, as cairo's
            // premultiplied format needs for transparent.
            px[y * stride + x] = paints ? 0xFF000000u | out : 0;
        }
    }
    cairo_surface_mark_dirty(img);
    cairo_save(t.cr);
    // The clip is set before the translate and scale below, because its rectangles are in page
    // units and not in image pixels.
    applyClip(t.cr, t);
    cairo_translate(t.cr, area.left, area.top);
    // Maps w x h image pixels onto the area: 100 pixels on an area 400 units wide give a factor of
    // 4. Neither divisor is 0, since stretchBlit turns away a source with a zero side.
    cairo_scale(t.cr, double(area.width()) / w, double(area.height()) / h);
    cairo_set_source_surface(t.cr, img, 0, 0);
    // The filter belongs to the current source pattern, so it can be set only after the source
    // surface. NEAREST keeps pixel edges hard instead of blending neighbours.
    cairo_pattern_set_filter(cairo_get_source(t.cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(t.cr, 0, 0, w, h);
    cairo_fill(t.cr);
    cairo_restore(t.cr);
    cairo_surface_destroy(img);
    return true;
}

// Fills `out` with a view of the DC's pixels; nothing is copied, so it is valid only as long as
// the DC's surface is. A DC whose target is not an image, such as a printer page, cannot be read.
// `dib` keeps its default of false, which selects the background colour rule in gather.
bool sourceOf(Dc& dc, SourceImage& out) {
    Target t = targetOf(dc);
    if (t.type != Target::Image) return false;
    out.pixels = t.pixels;
    out.stride = t.stride;
    out.width = t.width;
    out.height = t.height;
    out.mono = t.mono;
    out.bkPixel = resolvePixel(dc, dc.state.bkColor);
    return true;
}

// SRCCOPY, 0x00CC0020, gives 0xCC.
uint8_t ropCode(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }

}  // namespace

// Returns true when there is simply nothing to draw (zero size, no target, null brush, fully
// clipped) and false when a needed source is missing or empty, or the paper image cannot be made.
bool stretchBlit(Dc& dest, int x, int y, int w, int h, const SourceImage* source, int sx, int sy,
                 int sw, int sh, uint8_t rop, int stretchMode) {
    if (w == 0 || h == 0) return true;
    bool usesSource = ropUsesSource(rop);
    if (usesSource && (!source || sw == 0 || sh == 0)) return false;
    Target t = targetOf(dest);
    if (t.type == Target::None) return true;
    // A placeholder for operations that ignore the pattern; the brush is not looked up for them.
    Paint pattern = paintSolid(0);
    if (ropUsesPattern(rop)) {
        pattern = brushPaint(dest, t, dest.state.brush);
        if (pattern.none) return true;
    }
    // The destination in target coordinates, [left, right) whichever way the
    // size points.
    IRect area = normalized(x, y, x + w, y + h).offset(t.originX, t.originY);
    const bool paper = t.type == Target::Vector;
    // Only what the clip lets through is gathered and drawn.
    IRect drawn = paper ? area : intersect(area, regionBox(t.clip));
    if (drawn.empty()) return true;
    Gathered g;
    int gw = drawn.width(), gh = drawn.height();
    if (usesSource) {
        // A negative source size runs left or up from its start: sx = 10 with sw = -4 covers
        // pixels 6 to 9, so the lower end is 6.
        int sLeft = std::min(sx, sx + sw), sTop = std::min(sy, sy + sh);
        // Only one negative size of the pair mirrors; two negative ones cancel out.
        bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
        // The spans are computed for the whole area and entered at this offset, so clipping never
        // changes which source pixel lands where. With 50 source pixels on 100 and drawing from
        // offset 30, the first span starts at source pixel 15.
        int x0 = drawn.left - area.left, y0 = drawn.top - area.top;
        if (paper) {
            // At the source's own resolution; cairo scales it onto the page.
            if (int64_t(std::abs(sw)) * std::abs(sh) > kMaxBitmapPixels) return false;
            gw = std::abs(sw);
            gh = std::abs(sh);
            x0 = y0 = 0;
        }
        // On paper gw equals the source width, so each span is a single pixel and only the
        // mirroring matters.
        std::vector<Span> cols = spans(paper ? gw : area.width(), sLeft, std::abs(sw), mirrorX);
        std::vector<Span> rows = spans(paper ? gh : area.height(), sTop, std::abs(sh), mirrorY);
        // The source is fully copied out before any destination pixel is written, which is what
        // lets a DC blit onto itself.
        g = gather(dest, t.mono, *source, cols, rows, x0, y0, x0 + gw, y0 + gh, stretchMode);
    }
    const Gathered* src = usesSource ? &g : nullptr;
    if (!paper) return blitImage(dest, t, drawn, src, pattern, rop);
    // blitVector and paperRop3 work with one pattern colour, taken from pattern.color, so a celled
    // brush is reduced before either is called.
    if (!pattern.solid) {
        pattern.color = pattern.cells[0] & 0xFFFFFF;  // paper: the brush's first cell
        pattern.solid = true;
    }
    // Without a source the result is one colour for the whole area, so no image is needed. The
    // area goes back to device units for fillDeviceRect. When paperRop3 reports no change, the
    // call still succeeds.
    if (!src) {
        uint32_t out;
        if (paperRop3(rop, pattern.color, 0, &out))
            fillDeviceRect(dest, t, area.offset(-t.originX, -t.originY), out);
        return true;
    }
    return blitVector(t, area, src, gw, gh, pattern, rop);
}

}  // namespace gdi

using namespace gdi;

extern "C" {

// Both corners are mapped and the size is their difference, so neighbouring logical rectangles
// share an edge after rounding, and a flipped axis gives a negative size that stretchBlit accepts.
BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop) {
    Dc* d = findDc(dc);
    uint8_t code = ropCode(rop);
    if (!d || ropUsesSource(code)) return FALSE;
    const DcState& s = d->state;
    int x0 = toDeviceX(s, x), y0 = toDeviceY(s, y);
    int x1 = toDeviceX(s, x + width), y1 = toDeviceY(s, y + height);
    return stretchBlit(*d, x0, y0, x1 - x0, y1 - y0, nullptr, 0, 0, 0, 0, code, s.stretchMode);
}

BOOL StretchBlt(HDC destination, int16_t x, int16_t y, int16_t width, int16_t height, HDC source,
                int16_t srcX, int16_t srcY, int16_t srcWidth, int16_t srcHeight, DWORD rop) {
    Dc* d = findDc(destination);
    if (!d) return FALSE;
    uint8_t code = ropCode(rop);
    const DcState& s = d->state;
    int x0 = toDeviceX(s, x), y0 = toDeviceY(s, y);
    int x1 = toDeviceX(s, x + width), y1 = toDeviceY(s, y + height);
    // The source handle is not looked at for operations such as PATCOPY, so it may be 0 there.
    if (!ropUsesSource(code))
        return stretchBlit(*d, x0, y0, x1 - x0, y1 - y0, nullptr, 0, 0, 0, 0, code, s.stretchMode);
    Dc* src = findDc(source);
    if (!src) return FALSE;
    SourceImage image;
    if (!sourceOf(*src, image)) return FALSE;
    const DcState& ss = src->state;
    // The source rectangle goes through the source DC's own mapping, which can differ from the
    // destination's.
    int sx0 = toDeviceX(ss, srcX), sy0 = toDeviceY(ss, srcY);
    int sx1 = toDeviceX(ss, srcX + srcWidth), sy1 = toDeviceY(ss, srcY + srcHeight);
    // Source coordinates in its image (a window DC's surface starts at the
    // window's origin).
    int ox = src->device == Device::Surface ? src->originX : 0;
    int oy = src->device == Device::Surface ? src->originY : 0;
    return stretchBlit(*d, x0, y0, x1 - x0, y1 - y0, &image, sx0 + ox, sy0 + oy, sx1 - sx0, sy1 - sy0,
                       code, s.stretchMode);
}

BOOL BitBlt(HDC destination, int16_t x, int16_t y, int16_t width, int16_t height, HDC source,
            int16_t srcX, int16_t srcY, DWORD rop) {
    // The logical sizes are equal, but the device sizes are not when the two mappings differ in
    // scale; the blit then stretches.
    return StretchBlt(destination, x, y, width, height, source, srcX, srcY, width, height, rop);
}

int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Dc* d = findDc(dc);
    if (!d || !rect || !findBrush(brush)) return 0;
    IRect r = toDeviceRect(d->state, rect->left, rect->top, rect->right, rect->bottom);
    // An empty device rectangle draws nothing and still counts as success.
    if (!r.empty()) fillDeviceRects(*d, {r}, brush, R2_COPYPEN);
    return 1;
}

int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Dc* d = findDc(dc);
    if (!d || !rect || !findBrush(brush)) return 0;
    int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    // An empty or reversed rectangle has no frame; this too returns 1.
    if (r <= l || b <= t) return 1;
    const DcState& s = d->state;
    RectList parts;
    // The union keeps the strips disjoint even where they overlap after mapping, and strips that
    // round to nothing are left out.
    auto add = [&](int x0, int y0, int x1, int y1) {
        IRect dr = toDeviceRect(s, x0, y0, x1, y1);
        if (!dr.empty()) parts = regionUnion(parts, {dr});
    };
    add(l, t, r, t + 1);
    add(l, b - 1, r, b);
    // The sides leave out the corner rows. For a 4 x 3 rectangle at 0, 0 they are row 1 of columns
    // 0 and 3. With a height of 1 they run backwards, normalize to the row already added, and the
    // union absorbs them.
    add(l, t + 1, l + 1, b - 1);
    add(r - 1, t + 1, r, b - 1);
    fillDeviceRects(*d, parts, brush, R2_COPYPEN);
    return 1;
}

void InvertRect(HDC dc, const RECT* rect) {
    if (!rect) return;
    // DSTINVERT uses neither source nor pattern, so the selected brush plays no part.
    PatBlt(dc, rect->left, rect->top, static_cast<int16_t>(rect->right - rect->left),
           static_cast<int16_t>(rect->bottom - rect->top), DSTINVERT);
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    Dc* d = findDc(dc);
    Region* r = findRegion(region);
    if (!d || !r || !findBrush(brush)) return FALSE;
    RectList parts;
    for (const IRect& x : r->rects) {
        IRect dr = toDeviceRect(d->state, x.left, x.top, x.right, x.bottom);
        // The region's rectangles are taken as logical and mapped one by one; the union restores
        // disjointness if scaling makes them overlap.
        if (!dr.empty()) parts = regionUnion(parts, {dr});
    }
    fillDeviceRects(*d, parts, brush, R2_COPYPEN);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int16_t x, int16_t y, COLORREF color) {
    Dc* d = findDc(dc);
    if (!d) return CLR_INVALID;
    Target t = targetOf(*d);
    int px = toDeviceX(d->state, x), py = toDeviceY(d->state, y);
    uint32_t pixel = devicePixel(*d, color);
    if (t.type == Target::Image) {
        int tx = px + t.originX, ty = py + t.originY;
        // The clip lies within the target's bounds, so this test also keeps the index below inside
        // the pixel buffer.
        if (!t.inClip(tx, ty)) return CLR_INVALID;
        t.pixels[static_cast<ptrdiff_t>(ty) * t.stride + tx] = pixel;
        markDirty(t, {tx, ty, tx + 1, ty + 1});
        // Returns the colour really stored, which on a monochrome DC is black or white.
        return rgbFromPixel(pixel);
    }
    if (t.type == Target::Vector) {
        fillDeviceRect(*d, t, {px, py, px + 1, py + 1}, pixel);
        return rgbFromPixel(pixel);
    }
    return CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int16_t x, int16_t y) {
    Dc* d = findDc(dc);
    if (!d) return CLR_INVALID;
    Target t = targetOf(*d);
    // Only image targets can be read back; a printer page gives CLR_INVALID.
    if (t.type != Target::Image) return CLR_INVALID;
    int tx = toDeviceX(d->state, x) + t.originX, ty = toDeviceY(d->state, y) + t.originY;
    if (!t.inClip(tx, ty)) return CLR_INVALID;
    return rgbFromPixel(t.pixels[static_cast<ptrdiff_t>(ty) * t.stride + tx]);
}

}  // extern "C"
