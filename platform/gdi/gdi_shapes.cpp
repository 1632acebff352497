// Lines and filled shapes.
//
// One-pixel pens draw with Bresenham's algorithm on pixel centres, leaving
// out the end point of each line, so that a polyline touches every pixel
// once. Rectangles are pixel rectangles: the pen inside [left, right) x
// [top, bottom), the brush inside the pen; with the null pen the brush
// covers [left, right - 1) x [top, bottom - 1), as Windows does. Curved
// shapes, polygons and wide lines are rasterized by cairo without
// antialiasing into a coverage mask, which is then painted pixel by pixel
// through the DC's binary raster operation. On the printer every shape is a
// cairo path.
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace gdi;

namespace {

// The defaults describe a pen that draws nothing, which is what penOf returns for a missing or
// null pen.
struct PenInfo {
    bool none = true;
    int style = PS_SOLID;
    int width = 1;  // device units
    uint32_t color = 0;
};

PenInfo penOf(const Dc& dc, const Target& t) {
    PenInfo info;
    const Pen* p = findPen(dc.state.pen);
    if (!p || p->style == PS_NULL) return info;
    info.none = false;
    // Widths of 0 and 1 mean one device pixel whatever the mapping. Wider pens are scaled but
    // never drop below one pixel, and the sign of a flipped axis is removed.
    info.width = p->width <= 1 ? 1 : std::max(1, std::abs(toDeviceLengthX(dc.state, p->width)));
    // Dashes exist only for one-pixel pens, so a PS_DASH pen that comes out 3 pixels wide is drawn
    // solid.
    info.style = info.width > 1 || p->style == PS_INSIDEFRAME ? PS_SOLID : p->style;
    uint32_t c = resolvePixel(dc, p->color);
    info.color = t.mono ? monoPixel(c) : c;
    return info;
}

// Gives the colour that styled lines put into their gaps when the background mode is OPAQUE.
uint32_t bkPixel(const Dc& dc, const Target& t) {
    uint32_t c = resolvePixel(dc, dc.state.bkColor);
    return t.mono ? monoPixel(c) : c;
}

// Dash patterns of one-pixel pens, in pixels: on, off, on, off ...
const std::vector<int>& stylePattern(int style) {
    // An empty pattern stands for a solid line. The vectors are static because StyleCursor keeps a
    // pointer to the one it was given.
    static const std::vector<int> solid{};
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// Where a styled line is in its pattern; carried from segment to segment.
struct StyleCursor {
    const std::vector<int>* pattern;
    // Even segments are on and odd ones off, so each pattern needs an even number of entries to
    // repeat properly.
    int segment = 0;
    int left = 0;
    explicit StyleCursor(const std::vector<int>& p) : pattern(&p), left(p.empty() ? 0 : p[0]) {}
    // True when the next pixel is "on"; advances by one pixel.
    bool step() {
        if (pattern->empty()) return true;
        bool on = (segment & 1) == 0;
        // left counts the pixels remaining in the current segment. With {3, 3}, steps 1 to 3 are
        // on, steps 4 to 6 off, and step 7 is on again.
        if (--left == 0) {
            segment = (segment + 1) % static_cast<int>(pattern->size());
            left = (*pattern)[segment];
        }
        return on;
    }
};

// Draws one figure: construct it, call line() for each segment in order, then finish() once. The
// dash position and the changed area carry over between calls, so a new figure needs a new
// Plotter. The target is held by reference and must outlive it.
class Plotter {
public:
    Plotter(Target& t, const PenInfo& pen, int rop2, bool opaqueGaps, uint32_t gap)
        : t_(t), pen_(pen), rop2_(rop2), opaqueGaps_(opaqueGaps), gap_(gap), cursor_(stylePattern(pen.style)) {}

    // Target coordinates; the end point is left out.
    void line(int x0, int y0, int x1, int y1) {
        // The longer axis sets the number of pixels, so a line of zero length plots nothing.
        int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int steps = std::max(dx, dy);
        int x = x0, y = y0;
        if (dx >= dy) {
            // err is twice the distance from the ideal line, scaled by dx to stay in integers.
            // From (0,0) to (4,2) it plots (0,0), (1,0), (2,1) and (3,1).
            int err = 2 * dy - dx;
            for (int i = 0; i < steps; ++i) {
                plot(x, y);
                // Exact ties step only when moving left. Without this a line drawn backwards would
                // pick other pixels: (4,2) to (0,0) plots (4,2), (3,1), (2,1) and (1,0), matching
                // the forward line in between.
                if (err > 0 || (err == 0 && sx < 0)) {
                    y += sy;
                    err -= 2 * dx;
                }
                err += 2 * dy;
                x += sx;
            }
        } else {
            // The same walk with x and y exchanged, for lines steeper than 45 degrees. Ties here
            // depend on the vertical direction.
            int err = 2 * dx - dy;
            for (int i = 0; i < steps; ++i) {
                plot(x, y);
                if (err > 0 || (err == 0 && sy < 0)) {
                    x += sx;
                    err -= 2 * dy;
                }
                err += 2 * dx;
                y += sy;
            }
        }
        // The box takes in the end pixel although it is not plotted, so the changed area may be
        // slightly too large but never too small.
        IRect box = normalized(x0, y0, x1, y1);
        box.right += 1;
        box.bottom += 1;
        dirty_ = dirty_.empty() ? box : IRect{std::min(dirty_.left, box.left), std::min(dirty_.top, box.top),
                                              std::max(dirty_.right, box.right), std::max(dirty_.bottom, box.bottom)};
    }

    // Lines may run outside the target, so the collected area is cut to its bounds before it is
    // reported.
    void finish() { markDirty(t_, intersect(dirty_, IRect{0, 0, t_.width, t_.height})); }

private:
    void plot(int x, int y) {
        // The cursor advances before any test, so clipped pixels also use up the pattern and the
        // dashes do not shift when only part of a line is repainted.
        bool on = cursor_.step();
        if (!on && !opaqueGaps_) return;
        // The bounds test must come before the pixel is addressed, because line() passes on
        // coordinates that may lie outside the image.
        if (x < 0 || y < 0 || x >= t_.width || y >= t_.height || !t_.inClip(x, y)) return;
        uint32_t& p = t_.pixels[static_cast<ptrdiff_t>(y) * t_.stride + x];
        p = applyRop2(rop2_, on ? pen_.color : gap_, p & 0xFFFFFF);
    }

    Target& t_;
    PenInfo pen_;
    int rop2_;
    bool opaqueGaps_;
    uint32_t gap_;
    StyleCursor cursor_;
    IRect dirty_{};
};

// ---- Image targets: coverage masks ----------------------------------------

template <class Draw>
void paintCoverage(Target& t, const IRect& bounds, const Paint& paint, int rop2, Draw draw) {
    // The mask covers only the part of the shape within the clip's bounding box, so a huge shape
    // with a small visible part needs little memory.
    IRect box = intersect(bounds, regionBox(t.clip));
    if (box.empty() || paint.none) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height());
    // If cairo cannot make the surface, for example because it is too large, the shape is left
    // out.
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* cr = cairo_create(mask);
    // Without antialiasing a pixel is either covered or not, which the raster operations need, as
    // they cannot blend.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Shifts the origin so that draw can use target coordinates although the mask begins at the
    // box corner.
    cairo_translate(cr, -box.left, -box.top);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    // Pending drawing has to be flushed before the bytes are read directly.
    cairo_surface_flush(mask);
    fillMask(t, box, cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask), paint, rop2);
    cairo_surface_destroy(mask);
}

// Builds the ellipse as a scaled unit circle. The scale is undone before returning, so a later
// stroke has even width all round. A box without area adds nothing, so a pen that fills the whole
// shape leaves no hole.
void ellipsePath(cairo_t* cr, double left, double top, double right, double bottom) {
    double rx = (right - left) / 2, ry = (bottom - top) / 2;
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, left + rx, top + ry);
    cairo_scale(cr, rx, ry);
    // Starts a separate subpath, as cairo_arc would otherwise draw a line from the current point
    // to the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, double left, double top, double right, double bottom, double ew, double eh) {
    double w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    // Each radius is limited to half the side, so opposite corners meet at most in the middle: a
    // corner width of 40 on a box 30 wide gives a radius of 15.
    double rx = std::min(ew / 2, w / 2), ry = std::min(eh / 2, h / 2);
    // Square corners take this branch because scaling by zero would put the cairo context into an
    // error state.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, left, top, w, h);
        return;
    }
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    // The corners run clockwise from the top right, and cairo_arc joins each to the one before
    // with the straight edge between them.
    corner(right - rx, top + ry, -M_PI / 2);
    corner(right - rx, bottom - ry, 0);
    corner(left + rx, bottom - ry, M_PI / 2);
    corner(left + rx, top + ry, M_PI);
    cairo_close_path(cr);
}

enum class Shape { Ellipse, RoundRect };

void shapePath(cairo_t* cr, Shape shape, double l, double t, double r, double b, double ew, double eh) {
    if (shape == Shape::Ellipse)
        ellipsePath(cr, l, t, r, b);
    else
        roundRectPath(cr, l, t, r, b, ew, eh);
}

// ---- Vector targets ----------------------------------------------------------

void strokeSource(cairo_t* cr, const Dc& dc, const PenInfo& pen, bool* paints) {
    *paints = setVectorSource(cr, paintSolid(pen.color), dc.state.rop2);
    cairo_set_line_width(cr, pen.width);
    const std::vector<int>& pattern = stylePattern(pen.style);
    if (!pattern.empty()) {
        std::vector<double> dashes;
        // Pattern lengths are for 96 dots per inch and are scaled to the device. At 300 dots per
        // inch a dash of 18 becomes 56.25 units.
        double scale = dc.logPixelsX / 96.0;
        for (int d : pattern) dashes.push_back(d * scale);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    }
}

// Works in device coordinates and closes the path itself when asked, so the caller must not repeat
// the first point.
void vectorLine(Dc& dc, Target& t, const PenInfo& pen, const std::vector<std::pair<int, int>>& points, bool closed) {
    if (pen.none || points.size() < 2) return;
    cairo_t* cr = t.cr;
    cairo_save(cr);
    applyClip(cr, t);
    cairo_set_line_cap(cr, pen.width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, pen.width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // One-unit lines are moved by half a unit to run through pixel centres, like the Bresenham
    // lines on images.
    double off = pen.width > 1 ? 0 : 0.5;
    auto path = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].first + off, points[0].second + off);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first + off, points[i].second + off);
        if (closed) cairo_close_path(cr);
    };
    // In OPAQUE mode a styled line is stroked twice, first solid in the background colour and then
    // dashed in the pen colour, so the gaps show the background.
    if (dc.state.bkMode == OPAQUE && !stylePattern(pen.style).empty()) {
        bool paints = false;
        PenInfo gap = pen;
        gap.style = PS_SOLID;
        gap.color = bkPixel(dc, t);
        strokeSource(cr, dc, gap, &paints);
        path();
        if (paints) cairo_stroke(cr);
    }
    bool paints = false;
    strokeSource(cr, dc, pen, &paints);
    // The path is built again because cairo_stroke clears it.
    path();
    if (paints) cairo_stroke(cr);
    cairo_restore(cr);
}

// Fill (brush) and outline (pen inside the box) of a shape on paper.
template <class PathFn>
void vectorShape(Dc& dc, Target& t, const PenInfo& pen, const Paint& brush, PathFn path, double inset) {
    // The path callback adds the outline, moved inwards by the inset it is given. The fill comes
    // first and the pen after it, within one saved clip.
    cairo_t* cr = t.cr;
    cairo_save(cr);
    applyClip(cr, t);
    if (setVectorSource(cr, brush, dc.state.rop2)) {
        cairo_new_path(cr);
        path(cr, pen.none ? 0.0 : inset);
        cairo_set_fill_rule(cr, dc.state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    if (!pen.none) {
        bool paints = false;
        strokeSource(cr, dc, pen, &paints);
        cairo_new_path(cr);
        // A stroke lies half on each side of its path, so an inset of half the width keeps the pen
        // inside the box. A pen of 10 runs at inset 5 and covers 0 to 10, just where a fill with
        // inset 10 ends.
        path(cr, pen.width / 2.0);
        if (paints) cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// ---- Lines ------------------------------------------------------------------

void drawPolyline(Dc& dc, const std::vector<std::pair<int, int>>& devicePoints, bool closed) {
    // Takes device points and adds the target origin itself for images, so callers must not add it
    // beforehand.
    Target t = targetOf(dc);
    if (t.type == Target::None || devicePoints.size() < 2) return;
    PenInfo pen = penOf(dc, t);
    if (pen.none) return;
    if (t.type == Target::Vector) {
        vectorLine(dc, t, pen, devicePoints, closed);
        return;
    }
    std::vector<std::pair<int, int>> pts;
    for (auto [x, y] : devicePoints) pts.emplace_back(x + t.originX, y + t.originY);
    // The plotter knows only open segments, so a closed figure gets its first point again at the
    // end.
    if (closed) pts.push_back(pts.front());
    if (pen.width == 1) {
        Plotter plot(t, pen, dc.state.rop2, dc.state.bkMode == OPAQUE, bkPixel(dc, t));
        // One Plotter serves all segments, which lets the dashes run on around the corners. Each
        // segment leaves its end pixel to the next.
        for (size_t i = 1; i < pts.size(); ++i)
            plot.line(pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
        plot.finish();
        return;
    }
    int minX = pts[0].first, maxX = minX, minY = pts[0].second, maxY = minY;
    for (auto [x, y] : pts) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Growing by the full pen width is more than the half that lies outside the points, and leaves
    // room for the round caps and joins.
    int grow = pen.width;
    IRect bounds{minX - grow, minY - grow, maxX + grow + 1, maxY + grow + 1};
    // The whole line goes into one mask and is painted once, so places where segments overlap do
    // not get the raster operation twice.
    paintCoverage(t, bounds, paintSolid(pen.color), dc.state.rop2, [&](cairo_t* cr) {
        cairo_set_line_width(cr, pen.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, pts[0].first + 0.5, pts[0].second + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first + 0.5, pts[i].second + 0.5);
        cairo_stroke(cr);
    });
}

// ---- Filled shapes ------------------------------------------------------------

void drawRectangle(Dc& dc, const IRect& r) {
    Target t = targetOf(dc);
    if (t.type == Target::None || r.empty()) return;
    PenInfo pen = penOf(dc, t);
    Paint brush = brushPaint(dc, t, dc.state.brush);
    int rop2 = dc.state.rop2;
    // The pen is limited to half the smaller side, rounded up. A box 5 wide with a pen of 8 gets 3
    // on each side, which leaves no interior.
    int w = pen.none ? 0 : std::min(pen.width, std::min((r.width() + 1) / 2, (r.height() + 1) / 2));
    if (t.type == Target::Vector) {
        IRect inner = pen.none ? IRect{r.left, r.top, r.right - 1, r.bottom - 1}
                               : IRect{r.left + w, r.top + w, r.right - w, r.bottom - w};
        cairo_t* cr = t.cr;
        cairo_save(cr);
        applyClip(cr, t);
        if (!inner.empty() && setVectorSource(cr, brush, rop2)) {
            cairo_rectangle(cr, inner.left, inner.top, inner.width(), inner.height());
            cairo_fill(cr);
        }
        cairo_restore(cr);
        if (!pen.none) {
            if (pen.width == 1) {
                // The corners use right - 1 and bottom - 1, the last pixels inside the box, and
                // vectorLine moves them to pixel centres.
                vectorLine(dc, t, pen, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}}, true);
            } else {
                cairo_save(cr);
                applyClip(cr, t);
                if (setVectorSource(cr, paintSolid(pen.color), rop2)) {
                    // Two nested rectangles under the even-odd rule leave a ring, so the pen's
                    // operation does not reach the brush area.
                    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
                    cairo_rectangle(cr, r.left + w, r.top + w, r.width() - 2 * w, r.height() - 2 * w);
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_fill(cr);
                }
                cairo_restore(cr);
            }
        }
        return;
    }
    IRect tr = r.offset(t.originX, t.originY);
    if (pen.none) {
        fillRect(t, {tr.left, tr.top, tr.right - 1, tr.bottom - 1}, brush, rop2);
        return;
    }
    IRect inner{tr.left + w, tr.top + w, tr.right - w, tr.bottom - w};
    if (!inner.empty()) fillRect(t, inner, brush, rop2);
    // A styled frame is drawn as four lines clockwise from the top left. As each line leaves out
    // its end point, every corner of an ordinary box is plotted once and the pattern runs on
    // around it.
    if (pen.width == 1 && pen.style != PS_SOLID) {
        Plotter plot(t, pen, rop2, dc.state.bkMode == OPAQUE, bkPixel(dc, t));
        plot.line(tr.left, tr.top, tr.right - 1, tr.top);
        plot.line(tr.right - 1, tr.top, tr.right - 1, tr.bottom - 1);
        plot.line(tr.right - 1, tr.bottom - 1, tr.left, tr.bottom - 1);
        plot.line(tr.left, tr.bottom - 1, tr.left, tr.top);
        plot.finish();
        return;
    }
    // What remains after taking the interior away is up to four disjoint bars, so no corner is
    // painted twice under R2_XORPEN. Without an interior the pen colour fills the whole rectangle.
    RectList frame = regionSubtract({tr}, inner.empty() ? RectList{} : RectList{inner});
    for (const IRect& part : frame) fillRect(t, part, paintSolid(pen.color), rop2);
}

// Serves ellipses and rounded rectangles alike. The corner sizes are in device units, and
// shapePath ignores them for an ellipse.
void drawShape(Dc& dc, Shape shape, const IRect& r, int ew, int eh) {
    Target t = targetOf(dc);
    if (t.type == Target::None || r.empty()) return;
    PenInfo pen = penOf(dc, t);
    Paint brush = brushPaint(dc, t, dc.state.brush);
    int rop2 = dc.state.rop2;
    if (t.type == Target::Vector) {
        auto path = [&](cairo_t* cr, double inset) {
            // The null pen drops the last column and row here too, to match drawRectangle.
            double shrink = pen.none ? 1 : 0;
            shapePath(cr, shape, r.left + inset, r.top + inset, r.right - shrink - inset,
                      r.bottom - shrink - inset, std::max(0.0, ew - 2 * inset), std::max(0.0, eh - 2 * inset));
        };
        // The fill is inset by the full pen width, while vectorShape places the stroke at half of
        // it, so the two meet without overlapping.
        vectorShape(dc, t, pen, brush, path, pen.none ? 0 : pen.width);
        return;
    }
    IRect tr = r.offset(t.originX, t.originY);
    double w = pen.none ? 0 : pen.width;
    double l = tr.left, tp = tr.top, rt = tr.right - (pen.none ? 1 : 0), bt = tr.bottom - (pen.none ? 1 : 0);
    // The brush is painted up to the inner edge of the pen, and the outline follows with a mask of
    // its own.
    paintCoverage(t, tr, brush, rop2, [&](cairo_t* cr) {
        shapePath(cr, shape, l + w, tp + w, rt - w, bt - w, std::max(0.0, ew - 2 * w), std::max(0.0, eh - 2 * w));
        cairo_fill(cr);
    });
    if (!pen.none) {
        paintCoverage(t, tr, paintSolid(pen.color), rop2, [&](cairo_t* cr) {
            // Outer and inner outline together form a ring under the even-odd rule. The corner
            // sizes shrink by twice the pen width, which keeps the band even around the corners.
            shapePath(cr, shape, l, tp, rt, bt, ew, eh);
            shapePath(cr, shape, l + w, tp + w, rt - w, bt - w, std::max(0.0, ew - 2 * w), std::max(0.0, eh - 2 * w));
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        });
    }
}

// Converts logical points with the mapping in force now. The target origin is not included.
std::vector<std::pair<int, int>> devicePoints(const Dc& dc, const POINT* points, int count) {
    std::vector<std::pair<int, int>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.emplace_back(toDeviceX(dc.state, points[i].x), toDeviceY(dc.state, points[i].y));
    return out;
}

// x goes into the low word and y into the high one, each cut to 16 bits.
DWORD packPoint(int x, int y) {
    return static_cast<DWORD>(MAKELONG(static_cast<int16_t>(x), static_cast<int16_t>(y)));
}

}  // namespace

extern "C" {

// The current position is kept in logical units, so a later change of mapping also moves where the
// next line starts. A return of 0 can mean a bad DC or a previous position of (0, 0).
DWORD MoveTo(HDC dc, int16_t x, int16_t y) {
    Dc* d = findDc(dc);
    if (!d) return 0;
    DWORD old = packPoint(d->state.curX, d->state.curY);
    d->state.curX = x;
    d->state.curY = y;
    return old;
}

// previous may be NULL when the old position is not wanted.
BOOL MoveToEx(HDC dc, int16_t x, int16_t y, POINT* previous) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    if (previous) *previous = {static_cast<int16_t>(d->state.curX), static_cast<int16_t>(d->state.curY)};
    d->state.curX = x;
    d->state.curY = y;
    return TRUE;
}

DWORD GetCurrentPosition(HDC dc) {
    Dc* d = findDc(dc);
    return d ? packPoint(d->state.curX, d->state.curY) : 0;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
    Dc* d = findDc(dc);
    if (!d || !point) return FALSE;
    *point = {static_cast<int16_t>(d->state.curX), static_cast<int16_t>(d->state.curY)};
    return TRUE;
}

// The position moves to the end point even if nothing was drawn, for instance with a null pen. The
// end pixel is left out, so the next LineTo plots it as its first and no pixel is drawn twice at
// the joint.
BOOL LineTo(HDC dc, int16_t x, int16_t y) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    const DcState& s = d->state;
    drawPolyline(*d, {{toDeviceX(s, s.curX), toDeviceY(s, s.curY)}, {toDeviceX(s, x), toDeviceY(s, y)}}, false);
    d->state.curX = x;
    d->state.curY = y;
    return TRUE;
}

// Neither uses nor changes the current position, unlike LineTo.
BOOL Polyline(HDC dc, const POINT* points, int16_t count) {
    Dc* d = findDc(dc);
    if (!d || !points || count < 2) return FALSE;
    drawPolyline(*d, devicePoints(*d, points, count), false);
    return TRUE;
}

// Fills first and then draws the outline over it, centred on the edges, so pen and brush overlap
// here, unlike in the box shapes. Two points are enough: they enclose nothing, but the outline is
// still drawn.
BOOL Polygon(HDC dc, const POINT* points, int16_t count) {
    Dc* d = findDc(dc);
    if (!d || !points || count < 2) return FALSE;
    std::vector<std::pair<int, int>> pts = devicePoints(*d, points, count);
    Target t = targetOf(*d);
    // A DC without a target counts as success, since the arguments were valid and there is just
    // nothing to paint on.
    if (t.type == Target::None) return TRUE;
    Paint brush = brushPaint(*d, t, d->state.brush);
    // The rule decides about areas enclosed more than once: the centre of a five-pointed star
    // drawn in one stroke is filled with WINDING and left open otherwise.
    cairo_fill_rule_t rule = d->state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    // The offset is a parameter because paper takes device coordinates as they are, while an image
    // needs the target origin added.
    auto path = [&](cairo_t* cr, int ox, int oy) {
        cairo_move_to(cr, pts[0].first + ox, pts[0].second + oy);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first + ox, pts[i].second + oy);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, rule);
    };
    if (t.type == Target::Vector) {
        cairo_save(t.cr);
        applyClip(t.cr, t);
        if (setVectorSource(t.cr, brush, d->state.rop2)) {
            cairo_new_path(t.cr);
            path(t.cr, 0, 0);
            cairo_fill(t.cr);
        }
        cairo_restore(t.cr);
    } else {
        int minX = pts[0].first, maxX = minX, minY = pts[0].second, maxY = minY;
        for (auto [x, y] : pts) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The box excludes its right and bottom edges, so one is added to keep the outermost
        // points inside.
        IRect bounds = IRect{minX, minY, maxX + 1, maxY + 1}.offset(t.originX, t.originY);
        paintCoverage(t, bounds, brush, d->state.rop2, [&](cairo_t* cr) {
            path(cr, t.originX, t.originY);
            cairo_fill(cr);
        });
    }
    // Passes the plain device points, because drawPolyline adds the origin and closes the figure
    // itself.
    drawPolyline(*d, pts, true);
    return TRUE;
}

BOOL Rectangle(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    drawRectangle(*d, toDeviceRect(d->state, left, top, right, bottom));
    return TRUE;
}

BOOL Ellipse(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    drawShape(*d, Shape::Ellipse, toDeviceRect(d->state, left, top, right, bottom), 0, 0);
    return TRUE;
}

BOOL RoundRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t ellipseWidth,
               int16_t ellipseHeight) {
    Dc* d = findDc(dc);
    if (!d) return FALSE;
    // The corner sizes are lengths, so the sign that a flipped axis or a negative argument gives
    // them is dropped.
    int ew = std::abs(toDeviceLengthX(d->state, ellipseWidth));
    int eh = std::abs(toDeviceLengthY(d->state, ellipseHeight));
    drawShape(*d, Shape::RoundRect, toDeviceRect(d->state, left, top, right, bottom), ew, eh);
    return TRUE;
}

}  // extern "C"
