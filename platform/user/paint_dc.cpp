// Window DCs: visible regions, DCs over the screen surface that follow their
// windows, GetDC/GetWindowDC/ReleaseDC, and the screen surface itself.
#include "user/paint_model.h"

#include "gdi/gdi_internal.h"

#include <algorithm>

namespace wm {

namespace {

// What is needed to work out a DC's origin and visible area again whenever windows change, without
// the program asking for a new DC.
struct OpenDc {
    HDC dc = 0;
    HWND window = 0;  // 0: the whole screen
    bool clientOnly = true;
    bool limited = false;  // BeginPaint: within paintArea
    Region paintArea;      // screen coordinates
    bool dead = false;     // its window is gone: draws nothing
};

struct DcTable {
    std::vector<OpenDc> open;
    bool screenPainted = false;
};

DcTable& table() {
    static DcTable* instance = new DcTable();  // used until exit
    return *instance;
}

// The origin and the visible area of a DC as things are now.
void AreaOf(const OpenDc& entry, Point* origin, Region* area) {
    *origin = Point{};
    // A dead DC, or one whose window cannot be found, leaves with this empty area, so nothing
    // drawn through it reaches the screen.
    area->clear();
    if (entry.dead) return;
    if (entry.window == 0) {
        area->push_back(DesktopRect());
        return;
    }
    if (!FindWindowRecord(entry.window)) return;
    if (entry.clientOnly) {
        *origin = ClientOriginOnScreen(entry.window);
    } else {
        Rect r = WindowRectOnScreen(entry.window);
        *origin = Point{r.left, r.top};
    }
    *area = VisibleRegion(entry.window, entry.clientOnly);
    // paintArea is a fixed copy, so a refresh may shrink what BeginPaint allowed but cannot widen
    // it.
    if (entry.limited) *area = RegionIntersect(*area, entry.paintArea);
}

std::vector<RECT> ToRects(const Region& region) {
    std::vector<RECT> out;
    out.reserve(region.size() + 1);
    for (const Rect& r : region) out.push_back(ToRECT(r));
    return out;
}

void Apply(const OpenDc& entry) {
    Point origin;
    Region area;
    AreaOf(entry, &origin, &area);
    std::vector<RECT> rects = ToRects(area);
    // An empty vector may have a null data pointer, so an empty rectangle stands in, with a count
    // of 0.
    RECT none{};
    GdiSetSurfaceDCArea(entry.dc, origin.x, origin.y, rects.empty() ? &none : rects.data(),
                        static_cast<int>(rects.size()));
}

// Suspending a window's redraw also silences its descendants, hence the walk up through the
// parents.
bool RedrawSuspendedInChain(HWND window) {
    for (WindowRecord* w = FindWindowRecord(window); w; w = FindWindowRecord(w->parent)) {
        if (RedrawSuspended(w->handle)) return true;
    }
    return false;
}

}  // namespace

Region VisibleRegion(HWND window, bool clientOnly) {
    WindowRecord* w = FindWindowRecord(window);
    return VisibleRegionOf(window, clientOnly, w && (w->style & WS_CLIPCHILDREN));
}

// Starts from the window's rectangle and climbs to the desktop, at each level cutting away what
// the parent's client area does not hold and what siblings cover. An empty region is the answer
// for a window that is hidden, suspended or cut off from the desktop.
Region VisibleRegionOf(HWND window, bool clientOnly, bool clipChildren) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !IsShownOnScreen(window) || RedrawSuspendedInChain(window)) return {};
    HWND desktop = DesktopHandle();
    Rect r = clientOnly ? ClientRectOnScreen(window) : WindowRectOnScreen(window);
    Region v = RegionIntersect(Region{DesktopRect()}, r);
    HWND current = window;
    while (current != desktop && !v.empty()) {
        WindowRecord* c = FindWindowRecord(current);
        WindowRecord* p = c ? FindWindowRecord(c->parent) : nullptr;
        if (!p) return {};
        if (p->handle != desktop) {
            // Children of an icon are not shown.
            if (p->style & WS_MINIMIZE) return {};
            v = RegionIntersect(v, ClientRectOnScreen(p->handle));
        }
        // Top-level windows always clip each other; child windows only with
        // WS_CLIPSIBLINGS, so that controls inside a group box created
        // before them still show.
        if (p->handle == desktop || (c->style & WS_CLIPSIBLINGS)) {
            for (HWND sibling : p->children) {
                // The siblings listed before the window lie in front of it; those after it are
                // behind and hide nothing.
                if (sibling == current) break;
                WindowRecord* s = FindWindowRecord(sibling);
                if (s && (s->style & WS_VISIBLE)) v = RegionSubtract(v, WindowRectOnScreen(sibling));
            }
        }
        current = p->handle;
    }
    // An icon's children are not shown, so they must not cut holes in it.
    if (clipChildren && !(w->style & WS_MINIMIZE)) {
        for (HWND child : w->children) {
            WindowRecord* c = FindWindowRecord(child);
            if (c && (c->style & WS_VISIBLE)) v = RegionSubtract(v, WindowRectOnScreen(child));
        }
    }
    return v;
}

void FillScreen(const Region& area, COLORREF color) {
    cairo_surface_t* surface = GdiDisplaySurface();
    if (!surface || area.empty()) return;
    // Cairo must finish pending drawing before the pixels are written directly, and must be told
    // afterwards which part has changed.
    cairo_surface_flush(surface);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    if (!pixels) return;
    // The stride is in bytes and may exceed the width; dividing by 4 counts it in 32-bit pixels.
    int stride = cairo_image_surface_get_stride(surface) / 4;
    Rect bounds{0, 0, cairo_image_surface_get_width(surface),
                cairo_image_surface_get_height(surface)};
    // COLORREF has red in the low byte, the surface has blue there: 0x00C08040 becomes 0x004080C0.
    uint32_t pixel = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    for (const Rect& part : area) {
        // Clipped, since a row written beyond the surface would overwrite other memory.
        Rect r = Intersect(part, bounds);
        if (r.empty()) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
            std::fill(row + r.left, row + r.right, pixel);
        }
        cairo_surface_mark_dirty_rectangle(surface, r.left, r.top, r.width(), r.height());
    }
}

// Paints the background once for each surface. OpenWindowDC calls it first, so the background
// cannot later cover what a program has drawn.
void EnsureScreen() {
    DcTable& t = table();
    if (t.screenPainted) return;
    t.screenPainted = true;
    FillScreen(Region{DesktopRect()}, GetSysColor(COLOR_BACKGROUND));
}

void ResetScreen(int width, int height) {
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // On failure the former surface and desktop size stay in use.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    GdiSetDisplaySurface(surface);
    cairo_surface_destroy(surface);  // the GDI keeps its reference
    SetDesktopSize(width, height);
    // Cleared after the new surface and size are in place, so that EnsureScreen fills the new
    // screen. The windows are then invalidated and the open DCs get their areas anew.
    table().screenPainted = false;
    EnsureScreen();
    for (HWND top : DesktopRecord().children) InvalidateWhole(top);
    RefreshWindowDCs();
}

// Makes a DC and enters it in the table, through which it follows its window until CloseWindowDC.
// If the DC cannot be made, 0 is returned and nothing is entered.
HDC OpenWindowDC(HWND window, bool clientOnly, const Region* paintArea) {
    EnsureScreen();
    OpenDc entry;
    entry.window = window;
    entry.clientOnly = clientOnly;
    if (paintArea) {
        entry.limited = true;
        entry.paintArea = *paintArea;
    }
    Point origin;
    Region area;
    AreaOf(entry, &origin, &area);
    std::vector<RECT> rects = ToRects(area);
    RECT none{};
    entry.dc = GdiCreateSurfaceDC(GdiDisplaySurface(), origin.x, origin.y,
                                  rects.empty() ? &none : rects.data(),
                                  static_cast<int>(rects.size()));
    if (entry.dc == 0) return 0;
    table().open.push_back(std::move(entry));
    return table().open.back().dc;
}

// A DC that is not in the table is left alone and gives false. The entry goes before the DC is
// deleted, so no refresh can meet a deleted DC.
bool CloseWindowDC(HDC dc) {
    auto& open = table().open;
    auto it = std::find_if(open.begin(), open.end(), [dc](const OpenDc& e) { return e.dc == dc; });
    if (it == open.end()) return false;
    open.erase(it);
    DeleteDC(dc);
    return true;
}

void RefreshWindowDCs() {
    for (const OpenDc& entry : table().open) Apply(entry);
}

// The entries stay in the table, so the program can still release its DCs. The dead mark holds
// even if a new window gets the same handle.
void ForgetWindowDCs(HWND window) {
    for (OpenDc& entry : table().open) {
        if (entry.window == window) {
            entry.dead = true;
            Apply(entry);
        }
    }
}

}  // namespace wm

using namespace wm;

extern "C" {

// Handle 0 means the whole screen, while an unknown handle gives no DC.
HDC GetDC(HWND window) {
    if (window == 0) return OpenWindowDC(0, true, nullptr);
    if (!FindWindowRecord(window)) return 0;
    return OpenWindowDC(window, true, nullptr);
}

HDC GetWindowDC(HWND window) {
    if (window == 0) return OpenWindowDC(0, false, nullptr);
    if (!FindWindowRecord(window)) return 0;
    return OpenWindowDC(window, false, nullptr);
}

// The DC alone identifies the entry; the window passed is not compared with it.
int16_t ReleaseDC(HWND, HDC dc) { return CloseWindowDC(dc) ? 1 : 0; }

}  // extern "C"
