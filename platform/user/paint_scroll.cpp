// ScrollWindow: the pixels of a client area move on the screen surface and
// what they uncover is invalidated.
//
// Pixels move only where both their old and their new place show on screen;
// every other part of the area ends up in the update region. Without a
// scroll rectangle the children move with the pixels (WM_MOVE, no repaint
// of their own); with one they stay.
#include "user/paint_model.h"
#include "user/user_internal.h"

#include "gdi/gdi_internal.h"

#include <cstring>
#include <vector>

namespace wm {

namespace {

// Copies the surface pixels of `destination` (screen coordinates) from the
// same rectangle moved back by (dx, dy); both lie within the surface.
void CopyPixels(cairo_surface_t* surface, const Rect& destination, int dx, int dy) {
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    int stride = cairo_image_surface_get_stride(surface) / 4;
    int width = destination.width();
    std::vector<uint32_t> buffer(static_cast<size_t>(width) * destination.height());
    for (int y = destination.top; y < destination.bottom; ++y) {
        const uint32_t* from = pixels + static_cast<ptrdiff_t>(y - dy) * stride + (destination.left - dx);
        std::memcpy(&buffer[static_cast<size_t>(y - destination.top) * width], from,
                    sizeof(uint32_t) * width);
    }
    for (int y = destination.top; y < destination.bottom; ++y) {
        uint32_t* to = pixels + static_cast<ptrdiff_t>(y) * stride + destination.left;
        std::memcpy(to, &buffer[static_cast<size_t>(y - destination.top) * width],
                    sizeof(uint32_t) * width);
    }
    cairo_surface_mark_dirty_rectangle(surface, destination.left, destination.top, width,
                                       destination.height());
}

}  // namespace

}  // namespace wm

using namespace wm;

extern "C" void ScrollWindow(HWND window, int16_t dx, int16_t dy, const RECT* scroll,
                             const RECT* clip) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || (dx == 0 && dy == 0)) return;
    EnsureScreen();
    Rect client{0, 0, w->client.width(), w->client.height()};
    Rect area = scroll ? Intersect(FromRECT(*scroll), client) : client;
    Rect limit = clip ? Intersect(FromRECT(*clip), client) : client;
    Rect changed = Intersect(area, limit);  // the only pixels that may change
    Point origin = ClientOriginOnScreen(window);
    bool childrenMove = scroll == nullptr;

    CaretHideForDrawing();
    // Children's pixels travel with them when they move, and stay otherwise.
    Region visible = VisibleRegionOf(window, true, !childrenMove);
    if (!childrenMove) {
        for (HWND child : w->children) {
            WindowRecord* c = FindWindowRecord(child);
            if (c && (c->style & WS_VISIBLE)) visible = RegionSubtract(visible, WindowRectOnScreen(child));
        }
    }
    Region source = RegionIntersect(visible, area.offset(origin.x, origin.y));
    Region moved = RegionIntersect(RegionIntersect(RegionOffset(source, dx, dy), visible),
                                   changed.offset(origin.x, origin.y));
    cairo_surface_t* surface = GdiDisplaySurface();
    cairo_surface_flush(surface);
    Rect bounds{0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    for (const Rect& r : moved) {
        Rect d = Intersect(r, bounds);
        Rect s = Intersect(d.offset(-dx, -dy), bounds);
        Rect ok = Intersect(d, s.offset(dx, dy));
        if (!ok.empty()) CopyPixels(surface, ok, dx, dy);
    }

    ShiftUpdate(window, changed, dx, dy);
    if (childrenMove) {
        SetPaintSuppressed(true);
        std::vector<HWND> children = w->children;
        for (HWND child : children) {
            WindowRecord* c = FindWindowRecord(child);
            if (c) ApplyWindowRect(child, c->window.offset(dx, dy));
        }
        SetPaintSuppressed(false);
        RefreshWindowDCs();
    }
    if (FindWindowRecord(window)) {
        Region uncovered = RegionSubtract(Region{changed}, RegionOffset(moved, -origin.x, -origin.y));
        InvalidateClient(window, uncovered, true, childrenMove);
    }
    CaretShowAfterDrawing();
}
