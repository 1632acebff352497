// Painting pixels: what brushes and pens resolve to on a target, filling
// rectangles and masks through the clip with a binary raster operation, and
// the paper rule that vector targets (the printer) use for raster
// operations.
#include "gdi/gdi_core.h"

#include <algorithm>

namespace gdi {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The colour is resolved against the DC before the mono step, so a mono target gets the same
// reduction for brush, text and background colours.
uint32_t targetPixel(const Dc& dc, const Target& t, COLORREF color) {
    uint32_t p = resolvePixel(dc, color);
    return t.mono ? monoPixel(p) : p;
}

// The 8 x 8 hatch patterns: bit x of row y set where the hatch draws.
bool hatchAt(int style, int x, int y) {
    switch (style) {
        case HS_HORIZONTAL: return y == 7;
        case HS_VERTICAL: return x == 7;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x == 7 - y;
        case HS_CROSS: return x == 7 || y == 7;
        case HS_DIAGCROSS: return x == y || x == 7 - y;
        default: return false;
    }
}

// Paper cannot be read back, so an operation is judged by its results on a white and on a black
// destination. White kept white and black turned into something else means the ink shows only on
// dark ground, and that ink is taken. R2_MERGEPEN with red gives FFFFFF on white and FF0000 on
// black, so red is painted. Otherwise the result on white is used. When this returns false, out is
// not written.
bool paperRule(uint32_t onWhite, uint32_t onBlack, uint32_t* out) {
    if (onWhite == kWhite && onBlack == 0) return false;  // leaves every pixel as it was
    *out = onWhite == kWhite && onWhite != onBlack ? onBlack : onWhite;
    return true;
}

}  // namespace

// Evaluates the operation twice with the pen fixed and only the destination changed. R2_XORPEN
// with a black pen keeps both white and black, so it paints nothing.
bool paperRop2(int mode, uint32_t pen, uint32_t* out) {
    return paperRule(applyRop2(mode, pen, kWhite), applyRop2(mode, pen, 0), out);
}

// Pattern and source are both fixed here, so the ternary operation comes down to the same two
// destination results as a binary one.
bool paperRop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t* out) {
    return paperRule(applyRop3(code, pat, src, kWhite), applyRop3(code, pat, src, 0), out);
}

Paint paintSolid(uint32_t pixel) {
    Paint p;
    p.none = false;
    p.solid = true;
    p.color = pixel;
    return p;
}

// Resolves the brush once per call, so that the pixel loops only look up ready values. The result
// depends on the DC's colours, background mode and brush origin at this moment and must be built
// again after any of them changes.
Paint brushPaint(const Dc& dc, const Target& t, HBRUSH brush) {
    Paint p;
    const Brush* b = findBrush(brush);
    // A missing or null brush returns the default Paint, whose none flag makes the fill functions
    // leave at once.
    if (!b || b->style == BS_NULL) return p;
    p.none = false;
    if (b->style == BS_SOLID) {
        p.color = targetPixel(dc, t, b->color);
        return p;
    }
    p.solid = false;
    // The origin shifts the 8 x 8 cells, so that patterns line up with the DC's brush origin and
    // not with the shape being filled.
    p.originX = dc.state.brushOrgX;
    p.originY = dc.state.brushOrgY;
    uint32_t text = targetPixel(dc, t, dc.state.textColor);
    uint32_t back = targetPixel(dc, t, dc.state.bkColor);
    if (b->style == BS_HATCHED) {
        uint32_t ink = targetPixel(dc, t, b->color);
        // In transparent mode the gaps carry the kSkip flag, which the fill loops test before they
        // touch a pixel.
        uint32_t gap = dc.state.bkMode == OPAQUE ? back : Paint::kSkip;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) p.cells[y * 8 + x] = hatchAt(b->hatch, x, y) ? ink : gap;
        return p;
    }
    // Mono patterns take their colours from the DC: a zero cell becomes the text colour and a
    // nonzero one the background colour. Other patterns keep their own pixels.
    for (int i = 0; i < 64; ++i) {
        uint32_t c = b->pattern[i];
        if (b->monoPattern)
            p.cells[i] = c ? back : text;
        else
            p.cells[i] = t.mono ? monoPixel(c) : c;
    }
    return p;
}

// Takes r in target coordinates, like the clip list. The clip rectangles must be disjoint, since
// an overlap would apply an operation such as R2_XORPEN twice and undo it.
void fillRect(Target& t, const IRect& r, const Paint& paint, int rop2) {
    if (t.type != Target::Image || paint.none || rop2 == R2_NOP) return;
    for (const IRect& c : t.clip) {
        IRect a = intersect(c, r);
        if (a.empty()) continue;
        for (int y = a.top; y < a.bottom; ++y) {
            uint32_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.stride;
            // A solid copy does not depend on the old pixels, so whole rows are filled without
            // reading them.
            if (paint.solid && rop2 == R2_COPYPEN) {
                std::fill(row + a.left, row + a.right, paint.color);
                continue;
            }
            for (int x = a.left; x < a.right; ++x) {
                uint32_t color = paint.at(x, y);
                if (color & Paint::kSkip) continue;
                // The top byte of the stored pixel is masked off, so the operation works on the 24
                // colour bits alone.
                row[x] = applyRop2(rop2, color, row[x] & 0xFFFFFF);
            }
        }
        markDirty(t, a);
    }
}

// The mask's first byte belongs to the top left of box, and the mask must cover the whole box,
// because only the clip limits what is read from it.
void fillMask(Target& t, const IRect& box, const uint8_t* mask, int maskStride, const Paint& paint,
              int rop2) {
    if (t.type != Target::Image || paint.none || rop2 == R2_NOP) return;
    for (const IRect& c : t.clip) {
        IRect a = intersect(c, box);
        if (a.empty()) continue;
        for (int y = a.top; y < a.bottom; ++y) {
            uint32_t* row = t.pixels + static_cast<ptrdiff_t>(y) * t.stride;
            const uint8_t* m = mask + static_cast<ptrdiff_t>(y - box.top) * maskStride;
            for (int x = a.left; x < a.right; ++x) {
                // Coverage below one half, 128 of 255, leaves the pixel alone. The rest is painted
                // in full, with no blending.
                if (m[x - box.left] < 128) continue;
                uint32_t color = paint.at(x, y);
                if (color & Paint::kSkip) continue;
                row[x] = applyRop2(rop2, color, row[x] & 0xFFFFFF);
            }
        }
        markDirty(t, a);
    }
}

// When this returns false nothing is to be painted and the source of cr is left as it was, so the
// caller must skip its fill or stroke.
bool setVectorSource(cairo_t* cr, const Paint& paint, int rop2) {
    if (paint.none) return false;
    auto rgb = [](uint32_t p, double* r, double* g, double* b) {
        *r = ((p >> 16) & 0xFF) / 255.0;
        *g = ((p >> 8) & 0xFF) / 255.0;
        *b = (p & 0xFF) / 255.0;
    };
    if (paint.solid) {
        uint32_t out;
        if (!paperRop2(rop2, paint.color, &out)) return false;
        double r, g, b;
        rgb(out, &r, &g, &b);
        cairo_set_source_rgb(cr, r, g, b);
        return true;
    }
    cairo_surface_t* cells = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cells));
    // Cairo gives the stride in bytes, while px steps in 32-bit pixels.
    int stride = cairo_image_surface_get_stride(cells) / 4;
    bool any = false;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t c = paint.cells[y * 8 + x];
            uint32_t out;
            bool paints = !(c & Paint::kSkip) && paperRop2(rop2, c, &out);
            // Painted cells are fully opaque, so their colour needs no premultiplying. A zero cell
            // is transparent and lets the paper show.
            px[y * stride + x] = paints ? (0xFF000000u | out) : 0;
            any = any || paints;
        }
    }
    // Cairo has to be told that the pixels were written directly, before it uses the surface as a
    // source.
    cairo_surface_mark_dirty(cells);
    if (!any) {
        cairo_surface_destroy(cells);
        return false;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cells);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix maps from user space to the pattern, hence the minus signs: with origin (3,
    // 5), the point (3, 5) reads cell (0, 0).
    cairo_matrix_init_translate(&m, -paint.originX, -paint.originY);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern, and the pattern one to the surface, so
    // both local references can be dropped.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(cells);
    return true;
}

// Copies one pixel value without any raster operation. Both rectangles are in device coordinates,
// and only the image branch adds the target origin.
void fillDeviceRect(Dc& dc, Target& t, const IRect& deviceRect, uint32_t pixel, const IRect* extraClip) {
    (void)dc;
    IRect r = deviceRect;
    if (extraClip) r = intersect(r, *extraClip);
    if (r.empty()) return;
    if (t.type == Target::Image) {
        fillRect(t, r.offset(t.originX, t.originY), paintSolid(pixel), R2_COPYPEN);
    } else if (t.type == Target::Vector) {
        cairo_save(t.cr);
        applyClip(t.cr, t);
        cairo_set_source_rgb(t.cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                             (pixel & 0xFF) / 255.0);
        cairo_rectangle(t.cr, r.left, r.top, r.width(), r.height());
        cairo_fill(t.cr);
        cairo_restore(t.cr);
    }
}

// Resolves target and brush once for the whole list. On a vector target the rectangles form a
// single path that is filled once, and save and restore keep the clip from leaking into later
// drawing.
void fillDeviceRects(Dc& dc, const RectList& deviceRects, HBRUSH brush, int rop2) {
    Target t = targetOf(dc);
    if (t.type == Target::None) return;
    Paint paint = brushPaint(dc, t, brush);
    if (t.type == Target::Image) {
        for (const IRect& r : deviceRects) fillRect(t, r.offset(t.originX, t.originY), paint, rop2);
        return;
    }
    cairo_save(t.cr);
    applyClip(t.cr, t);
    if (setVectorSource(t.cr, paint, rop2)) {
        for (const IRect& r : deviceRects) cairo_rectangle(t.cr, r.left, r.top, r.width(), r.height());
        cairo_fill(t.cr);
    }
    cairo_restore(t.cr);
}

}  // namespace gdi
