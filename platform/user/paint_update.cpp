// Update regions and WM_PAINT: invalidation and validation, what changes of
// position, size, visibility and z-order expose, the paint source of the
// queue, BeginPaint/EndPaint, UpdateWindow and RedrawWindow, and the default
// WM_PAINT, WM_ERASEBKGND and WM_SETREDRAW.
//
// Paint order: the queue gives WM_PAINT to the first window needing it in a
// walk of the window tree, top-level windows in z-order (topmost first),
// each parent before its children, as Windows does; so a parent's erase
// never wipes out a child painted after it.
#include "user/paint_model.h"
#include "user/user_internal.h"

#include <win/gdi.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace wm {

namespace {

// Records what each window still has to paint and turns that into messages. Window manager events
// reach it through kObserver and program calls through the exported functions; both add to or
// remove from the PaintData kept per window in one shared table. PaintSource offers WM_PAINT to
// the queue while something is due, and BeginPaint takes the update region over and clears it.
// Messages sent on the way can run program code that changes or destroys windows, so records are
// looked up again afterwards and lists of children are copied before such walks.
struct PaintData {
    Region update;  // client coordinates
    // The background of the update region is still to be erased; dropped when validation empties
    // the region.
    bool erase = false;
    // WM_NCPAINT is due. Kept apart from the update region, because a frame can need painting
    // while the client area does not.
    bool frame = false;
    // WM_PAINT is due even with an empty update region, as RDW_INTERNALPAINT asks.
    bool internal = false;
    // Set by WM_SETREDRAW and LockWindowUpdate alike. Invalid area still collects meanwhile, but
    // the paint walks pass the window by.
    bool noRedraw = false;
};

struct PaintTable {
    std::unordered_map<HWND, PaintData> windows;
    // The children of each parent in z-order as last seen, to tell what a
    // change of z-order uncovered.
    std::unordered_map<HWND, std::vector<HWND>> zOrder;
    // While set, OnMoved only refreshes the DCs and invalidates nothing.
    bool suppressed = false;
};

PaintTable& table() {
    static PaintTable* instance = new PaintTable();  // used until exit
    return *instance;
}

// Creates the entry when there is none, so call it only for windows known to exist. The reference
// survives insertions of other windows but not OnDestroyed, so fetch it again after sending a
// message.
PaintData& DataOf(HWND window) { return table().windows[window]; }

// Lookup that creates nothing; null means that nothing was recorded for the window yet.
PaintData* FindData(HWND window) {
    auto& map = table().windows;
    auto it = map.find(window);
    return it == map.end() ? nullptr : &it->second;
}

Rect ClientArea(const WindowRecord& w) { return Rect{0, 0, w.client.width(), w.client.height()}; }

POINT CursorPoint() {
    Point p = CursorPosition();
    return POINT{Saturate16(p.x), Saturate16(p.y)};
}

// Adds client-coordinate area to the window's own update region.
void AddUpdate(HWND window, const Region& clientArea, bool erase) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    // Area outside the client rectangle must not stay in the region: BeginPaint would clip it
    // away, yet the window would count as needing paint until then.
    Region area = RegionIntersect(clientArea, ClientArea(*w));
    if (area.empty()) return;
    PaintData& d = DataOf(window);
    d.update = RegionUnion(d.update, area);
    if (erase) d.erase = true;
    Point origin = ClientOriginOnScreen(window);
    // The caret code works in screen coordinates, hence the shift by the client origin.
    CaretForgetIfIn(window, RegionOffset(area, origin.x, origin.y));
}

void SubtractUpdate(HWND window, const Region& clientArea) {
    PaintData* d = FindData(window);
    if (!d) return;
    d->update = RegionSubtract(d->update, clientArea);
    // With nothing left to paint, an old erase request must not carry over to a later invalidation
    // made without erase.
    if (d->update.empty()) d->erase = false;
}

// Invalidation of a client area, passed on to the children that show there
// unless the parent clips them out (WS_CLIPCHILDREN) or `children` says.
enum class ChildRule { kDefault, kAll, kNone };

// Works down the tree, translating the area into each visible child's client coordinates. The
// child rule is passed on unchanged, so under kDefault each level decides by its own
// WS_CLIPCHILDREN.
void InvalidateClientArea(HWND window, const Region& clientArea, bool erase, ChildRule rule) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    AddUpdate(window, clientArea, erase);
    bool toChildren = rule == ChildRule::kAll ||
                      (rule == ChildRule::kDefault && !(w->style & WS_CLIPCHILDREN));
    if (!toChildren) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        WindowRecord* c = FindWindowRecord(child);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        Region part = RegionIntersect(clientArea, c->window);
        if (part.empty()) continue;
        // The area reaches beyond the child's client rectangle, so it touches the frame.
        if (!RegionSubtract(part, c->client).empty()) DataOf(child).frame = true;
        // Child rectangles are in the parent's client coordinates. For a child client area at
        // (10,20,110,70), the parent area (0,0,50,50) gives (10,20,50,50), which is (0,0,40,30) to
        // the child.
        Region inChild = RegionOffset(RegionIntersect(part, c->client), -c->client.left, -c->client.top);
        InvalidateClientArea(child, inChild, erase, rule);
    }
}

void ValidateClientArea(HWND window, const Region& clientArea, ChildRule rule) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    SubtractUpdate(window, clientArea);
    // Only kAll validates children. Under the other rules they keep their own update regions, even
    // where these overlap the area.
    if (rule != ChildRule::kAll) return;
    for (HWND child : w->children) {
        WindowRecord* c = FindWindowRecord(child);
        if (!c) continue;
        Region inChild = RegionOffset(RegionIntersect(clientArea, c->client), -c->client.left, -c->client.top);
        ValidateClientArea(child, inChild, rule);
    }
}

// Takes screen coordinates. The hit is limited to what really shows of the window, so parts
// covered by others are not painted for nothing; the rest is split between frame and client area.
void ExposeWindow(HWND window, const Region& area, HWND skip) {
    if (window == skip || area.empty()) return;
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !(w->style & WS_VISIBLE)) return;
    Region hit = RegionIntersect(area, VisibleRegion(window, false));
    Rect clientOnScreen = ClientRectOnScreen(window);
    if (!hit.empty()) {
        if (!RegionSubtract(hit, clientOnScreen).empty()) DataOf(window).frame = true;
        Region client = RegionIntersect(hit, clientOnScreen);
        AddUpdate(window, RegionOffset(client, -clientOnScreen.left, -clientOnScreen.top), true);
    }
    // A minimized window shows none of its children, so the walk ends here.
    if (w->style & WS_MINIMIZE) return;
    // Children start from the whole area inside the client rectangle, not from the hit, which may
    // leave them out when the parent clips them.
    Region inside = RegionIntersect(area, clientOnScreen);
    if (inside.empty()) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) ExposeWindow(child, inside, skip);
}

// The area of the screen (screen coordinates) a region in a window's client
// coordinates stands for.
Region ClientToScreenArea(HWND window, const Region& area) {
    Point origin = ClientOriginOnScreen(window);
    return RegionOffset(area, origin.x, origin.y);
}

void SendNcPaint(HWND window) { SendMessage(window, WM_NCPAINT, 1, 0); }

// ---- Following the window manager ---------------------------------------------

void OnCreated(HWND window) {
    EnsureScreen();
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    // Records the order with the new window in it, as the state that the next OnZOrderChanged
    // compares with.
    if (WindowRecord* p = FindWindowRecord(w->parent)) table().zOrder[p->handle] = p->children;
}

void OnDestroyed(HWND window) {
    PaintTable& t = table();
    t.windows.erase(window);
    t.zOrder.erase(window);
    // The handle must also leave the stored orders of the parents, or later comparisons would
    // still count a window that is gone.
    for (auto& [parent, order] : t.zOrder) std::erase(order, window);
    ForgetWindowDCs(window);
    CaretWindowGone(window);
}

// The old rectangles are in the parent's client coordinates and the record already holds the new
// ones. DCs are refreshed first, so that anything drawn from here on is clipped to the new layout.
void OnMoved(HWND window, const Rect& oldWindow, const Rect& oldClient) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    if (table().suppressed || !IsShownOnScreen(window)) {
        RefreshWindowDCs();
        return;
    }
    Point parentOrigin = ClientOriginOnScreen(w->parent);
    Rect oldScreen = oldWindow.offset(parentOrigin.x, parentOrigin.y);
    Rect oldClientScreen = oldClient.offset(parentOrigin.x, parentOrigin.y);
    Rect newScreen = WindowRectOnScreen(window);
    Rect newClientScreen = ClientRectOnScreen(window);
    RefreshWindowDCs();

    // Only the part of the old place that the window no longer covers is exposed to the windows
    // behind it.
    ExposeScreen(RegionSubtract(Region{oldScreen}, newScreen), window);
    bool moved = oldClientScreen.left != newClientScreen.left ||
                 oldClientScreen.top != newClientScreen.top ||
                 oldScreen.left != newScreen.left || oldScreen.top != newScreen.top;
    if (moved) {
        // Nothing keeps the pixels: a window that moved paints itself anew.
        InvalidateWhole(window);
    } else {
        InvalidateFrame(window);
        UINT classStyle = w->windowClass ? w->windowClass->style : 0;
        // The class styles ask for a full repaint when the width or the height changes, each for
        // its own direction.
        bool all = ((classStyle & CS_HREDRAW) && oldClient.width() != w->client.width()) ||
                   ((classStyle & CS_VREDRAW) && oldClient.height() != w->client.height());
        // Otherwise only gained area is invalid: a client area growing from 100 by 50 to 120 by 50
        // gets the strip from x = 100 to 120.
        Region area = all ? Region{newClientScreen}
                          : RegionSubtract(Region{newClientScreen}, oldClientScreen);
        area = RegionOffset(area, -newClientScreen.left, -newClientScreen.top);
        InvalidateClientArea(window, area, true, ChildRule::kDefault);
    }
    RefreshWindowDCs();
}

void OnShown(HWND window, bool visible) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    RefreshWindowDCs();
    if (visible) {
        // A window made visible under a hidden ancestor still shows nothing and needs no paint.
        if (IsShownOnScreen(window)) InvalidateWhole(window);
    } else {
        CaretPixelsLost(window);
        // The window itself is already hidden, so its parent is asked whether the area was on
        // screen at all.
        if (IsShownOnScreen(w->parent))
            ExposeScreen(Region{WindowRectOnScreen(window)}, window);
    }
}

void OnZOrderChanged(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    WindowRecord* p = FindWindowRecord(w->parent);
    if (!p) return;
    PaintTable& t = table();
    // Copied before the new order replaces it. A parent not seen before gives an empty list, and
    // then no sibling counts as uncovered.
    std::vector<HWND> before = t.zOrder[p->handle];
    std::vector<HWND> now = p->children;
    t.zOrder[p->handle] = now;
    RefreshWindowDCs();
    auto indexIn = [](const std::vector<HWND>& list, HWND h) {
        auto it = std::find(list.begin(), list.end(), h);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    // A sibling that was above S and is now below it uncovered their overlap.
    for (size_t i = 0; i < now.size(); ++i) {
        // Lists run from topmost down, so s is now above each later sibling. If C is raised from
        // A, B, C to C, A, B, then A and B both stood before C, and C is exposed where it overlaps
        // each of them.
        HWND s = now[i];
        WindowRecord* sr = FindWindowRecord(s);
        int sBefore = indexIn(before, s);
        if (!sr || !(sr->style & WS_VISIBLE) || sBefore < 0) continue;
        for (size_t j = i + 1; j < now.size(); ++j) {
            HWND other = now[j];
            WindowRecord* o = FindWindowRecord(other);
            int oBefore = indexIn(before, other);
            // Skips siblings that were already below s: their overlap was not hidden by them
            // before. A sibling missing from the old order is skipped too.
            if (!o || !(o->style & WS_VISIBLE) || oBefore < 0 || oBefore > sBefore) continue;
            Rect overlap = Intersect(WindowRectOnScreen(s), WindowRectOnScreen(other));
            // The skip handle 0 leaves no window out, and ExposeWindow removes whatever other
            // windows still cover.
            if (!overlap.empty()) ExposeWindow(s, Region{overlap}, 0);
        }
    }
}

// Must stay above kInstalled: objects in one unit are initialised in order, and Install passes on
// this address.
const WindowObserver kObserver{OnCreated, OnDestroyed, OnMoved, OnShown, OnZOrderChanged};

// ---- The paint source -----------------------------------------------------------

HWND FindPaintTarget(const WindowRecord& parent, HWND filter) {
    // Walks depth first, so a parent is found before its children. A suspended window hides its
    // whole subtree from the walk, while a minimized one can still be painted itself.
    for (HWND child : parent.children) {
        WindowRecord* c = FindWindowRecord(child);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        if (RedrawSuspended(child)) continue;
        // The filter selects this one window, but the walk goes on below windows that do not
        // match, since the wanted one may be deeper.
        if ((filter == 0 || filter == child) && NeedsPaint(child)) return child;
        if (c->style & WS_MINIMIZE) continue;
        if (HWND deeper = FindPaintTarget(*c, filter)) return deeper;
    }
    return 0;
}

bool PaintSource(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    if (!MessagePassesFilter(filter, WM_PAINT, filter, first, last)) return false;
    EnsureScreen();
    // A window whose frame alone is due gets its WM_NCPAINT here and no
    // WM_PAINT; each pass handles one, so the walk is bounded by the
    // number of windows.
    for (int guard = 0; guard < 4096; ++guard) {
        HWND target = FindPaintTarget(DesktopRecord(), filter);
        if (!target) return false;
        PaintData& d = DataOf(target);
        if (d.update.empty() && !d.internal) {
            // Cleared before the message goes out, because the handler may invalidate the frame
            // anew or destroy the window; d is not used after it.
            d.frame = false;
            SendNcPaint(target);
            continue;
        }
        // A look without removal leaves the internal request in place for the real fetch. The
        // update region is not touched in either case, so WM_PAINT comes back until the window
        // validates.
        if (remove) d.internal = false;
        *msg = MSG{target, WM_PAINT, 0, 0, GetTickCount(), CursorPoint()};
        return true;
    }
    return false;
}

// ---- Default handling -------------------------------------------------------------

LRESULT DefaultPaint(HWND window, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    // Even when nothing is drawn, BeginPaint is needed to empty the update region; without it the
    // queue would offer the same WM_PAINT again. The record is fetched after the call because it
    // sends messages.
    HDC dc = BeginPaint(window, &ps);
    WindowRecord* w = FindWindowRecord(window);
    if (dc && w && (w->style & WS_MINIMIZE) && w->windowClass && w->windowClass->icon)
        DrawIcon(dc, 0, 0, w->windowClass->icon);
    EndPaint(window, &ps);
    return 0;
}

// Returns 1 when the background was filled. 0 tells BeginPaint and EraseNow that the erase is
// still owed, which happens when the class has no brush.
LRESULT DefaultEraseBackground(HWND window, UINT, WPARAM wParam, LPARAM) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    HDC dc = static_cast<HDC>(wParam);
    if (window == DesktopHandle()) {
        RECT all = ToRECT(DesktopRect());
        FillRect(dc, &all, SysColorBrush(COLOR_BACKGROUND));
        return 1;
    }
    // An icon stands on the desktop.
    bool icon = (w->style & WS_MINIMIZE) && w->windowClass && w->windowClass->icon;
    HBRUSH brush = icon ? SysColorBrush(COLOR_BACKGROUND)
                        : BackgroundBrush(w->windowClass ? w->windowClass->background : 0);
    if (brush == 0) return 0;
    RECT client = ToRECT(ClientArea(*w));
    // Fills the full client rectangle and leaves it to the DC to limit the drawing; the DCs of
    // BeginPaint and EraseNow cover only the update region.
    FillRect(dc, &client, brush);
    return 1;
}

// A wParam of 0 suspends drawing and any other value resumes it. Resuming invalidates nothing by
// itself, but area collected meanwhile is still in the update region and is then painted.
LRESULT DefaultSetRedraw(HWND window, UINT, WPARAM wParam, LPARAM) {
    if (!FindWindowRecord(window)) return 0;
    DataOf(window).noRedraw = wParam == 0;
    RefreshWindowDCs();
    return 0;
}

void Install() {
    AddWindowObserver(&kObserver);
    SetPaintSource(PaintSource);
    SetDefaultMessageHandler(WM_PAINT, DefaultPaint);
    SetDefaultMessageHandler(WM_ERASEBKGND, DefaultEraseBackground);
    SetDefaultMessageHandler(WM_SETREDRAW, DefaultSetRedraw);
}

// Its initialisation at program start runs Install; the value itself is not used.
[[maybe_unused]] const bool kInstalled = (Install(), true);

// A null rectangle means the whole client area. An unknown window or a rectangle outside the
// client area gives an empty region, which adds or removes nothing.
Region AreaFrom(HWND window, const RECT* rect) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return {};
    Rect client = ClientArea(*w);
    if (!rect) return Region{client};
    Rect r = Intersect(FromRECT(*rect), client);
    return r.empty() ? Region{} : Region{r};
}

Region AreaFromRegion(HWND window, HRGN region) {
    Region rects;
    // An invalid region handle counts as an empty area, not as the whole window.
    if (!RegionRectsOf(region, &rects)) return {};
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return {};
    return RegionIntersect(rects, ClientArea(*w));
}

// The erase that a pending update still owes, done now through a DC
// limited to the update region.
void EraseNow(HWND window) {
    // Leaves the update region as it is, so WM_PAINT still follows; only the erase is taken off
    // it.
    PaintData* d = FindData(window);
    if (!d || !d->erase || d->update.empty()) return;
    Region area = ClientToScreenArea(window, d->update);
    HDC dc = OpenWindowDC(window, true, &area);
    if (!dc) return;
    LRESULT erased = SendMessage(window, WM_ERASEBKGND, dc, 0);
    CloseWindowDC(dc);
    // The handler may have destroyed the window, so the entry is looked up again. A result of 0
    // keeps the erase pending for BeginPaint.
    if ((d = FindData(window)) && erased) d->erase = false;
}

// Paints the parent before its children, so that its erase cannot wipe them out. The list is
// copied because paint handlers may create or destroy children; UpdateWindow ignores handles that
// are gone.
void UpdateTree(HWND window) {
    UpdateWindow(window);
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) UpdateTree(child);
}

}  // namespace

bool NeedsPaint(HWND window) {
    PaintData* d = FindData(window);
    return d && (!d->update.empty() || d->frame || d->internal);
}

bool RedrawSuspended(HWND window) {
    PaintData* d = FindData(window);
    return d && d->noRedraw;
}

void SetPaintSuppressed(bool suppressed) { table().suppressed = suppressed; }

void InvalidateClient(HWND window, const Region& clientArea, bool erase, bool allChildren) {
    InvalidateClientArea(window, clientArea, erase, allChildren ? ChildRule::kAll : ChildRule::kDefault);
}

void ShiftUpdate(HWND window, const Rect& area, int dx, int dy) {
    PaintData* d = FindData(window);
    if (!d || d->update.empty()) return;
    // Only the part inside the area travels, and what leaves the area is dropped. With area
    // (0,0,100,100) and dy = -5, an update of (0,0,10,10) becomes (0,0,10,5); parts outside the
    // area stay put.
    Region inside = RegionIntersect(d->update, area);
    Region moved = RegionIntersect(RegionOffset(inside, dx, dy), area);
    d->update = RegionUnion(RegionSubtract(d->update, area), moved);
}

void InvalidateFrame(HWND window) {
    if (FindWindowRecord(window) && window != DesktopHandle()) DataOf(window).frame = true;
}

// Marks the window and its visible descendants without regard to WS_CLIPCHILDREN, since the
// children's pixels are out of date too.
void InvalidateWhole(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    DataOf(window).frame = true;
    AddUpdate(window, Region{ClientArea(*w)}, true);
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        WindowRecord* c = FindWindowRecord(child);
        if (c && (c->style & WS_VISIBLE)) InvalidateWhole(child);
    }
}

void ExposeScreen(const Region& screenArea, HWND skip) {
    EnsureScreen();
    Region area = RegionIntersect(screenArea, DesktopRect());
    if (area.empty()) return;
    // The desktop has no update region, so its part is filled here and now instead of through
    // WM_PAINT.
    FillScreen(RegionIntersect(area, VisibleRegion(DesktopHandle(), true)),
               GetSysColor(COLOR_BACKGROUND));
    std::vector<HWND> tops = DesktopRecord().children;
    for (HWND top : tops) ExposeWindow(top, area, skip);
}

void PaintAllPending() {
    EnsureScreen();
    // Windows already handled in this call, whether or not they validated themselves.
    std::vector<HWND> done;
    for (int guard = 0; guard < 4096; ++guard) {
        HWND target = 0;
        // The first window needing paint that was not painted yet in this
        // call (a window that never validates is painted once).
        std::vector<HWND> stack;
        // Same order and exclusions as FindPaintTarget, but passes over windows in the done list.
        // It starts again from the desktop for each target, because the last message may have
        // changed the tree.
        std::function<HWND(const WindowRecord&)> find = [&](const WindowRecord& parent) -> HWND {
            for (HWND child : parent.children) {
                WindowRecord* c = FindWindowRecord(child);
                if (!c || !(c->style & WS_VISIBLE) || RedrawSuspended(child)) continue;
                if (NeedsPaint(child) && std::find(done.begin(), done.end(), child) == done.end())
                    return child;
                if (c->style & WS_MINIMIZE) continue;
                if (HWND deeper = find(*c)) return deeper;
            }
            return 0;
        };
        target = find(DesktopRecord());
        if (!target) return;
        done.push_back(target);
        PaintData& d = DataOf(target);
        if (d.update.empty() && !d.internal) {
            // Both flags are cleared before their message is sent, so that a request made by the
            // handler itself is not lost.
            d.frame = false;
            SendNcPaint(target);
        } else {
            d.internal = false;
            SendMessage(target, WM_PAINT, 0, 0);
        }
    }
}

}  // namespace wm

using namespace wm;

extern "C" {

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (paint) *paint = PAINTSTRUCT{};
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !paint) return 0;
    PaintData& first = DataOf(window);
    // The frame comes first, before the update region is taken, so area that the WM_NCPAINT
    // handler invalidates is still part of this paint.
    if (first.frame) {
        first.frame = false;
        SendNcPaint(window);
        // The handler may have destroyed the window.
        if (!(w = FindWindowRecord(window))) return 0;
    }
    PaintData& d = DataOf(window);
    Region update = RegionIntersect(d.update, ClientArea(*w));
    bool erase = d.erase;
    // Emptied before erasing and drawing: whatever is invalidated from now on starts a new region
    // and leads to another WM_PAINT.
    d.update.clear();
    d.erase = false;
    d.internal = false;

    Region area = ClientToScreenArea(window, update);
    CaretHideForDrawing();
    HDC dc = OpenWindowDC(window, true, &area);
    if (!dc) {
        // Balances the hide above, as the caller gets no DC to end the paint with.
        CaretShowAfterDrawing();
        return 0;
    }
    paint->hdc = dc;
    // The bounding box can be larger than the area drawn: (0,0,10,10) and (50,50,60,60) give
    // (0,0,60,60), while the DC stays limited to the two rectangles.
    paint->rcPaint = ToRECT(RegionBox(update));
    paint->fErase = FALSE;
    if (erase && !update.empty()) {
        LRESULT erased = SendMessage(window, WM_ERASEBKGND, dc, 0);
        // fErase is TRUE only when an erase was due and the handler returned 0; the program then
        // has to fill the background itself.
        paint->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return;
    // The caret returns only if a DC was really closed, which keeps it in step with BeginPaint.
    if (CloseWindowDC(paint->hdc)) CaretShowAfterDrawing();
}

void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    // Here the rectangle is in screen coordinates, and the erase argument plays no part: exposed
    // windows are marked for erasing in any case.
    if (window == 0 || window == DesktopHandle()) {
        // The whole screen (or part of it) is painted again.
        Region area = rect ? Region{Intersect(FromRECT(*rect), DesktopRect())} : Region{DesktopRect()};
        ExposeScreen(area, 0);
        return;
    }
    if (!FindWindowRecord(window)) return;
    InvalidateClientArea(window, AreaFrom(window, rect), erase != FALSE, ChildRule::kDefault);
}

void InvalidateRgn(HWND window, HRGN region, BOOL erase) {
    // No region stands for the whole client area, as a null rectangle does.
    if (region == 0) {
        InvalidateRect(window, nullptr, erase);
        return;
    }
    if (!FindWindowRecord(window)) return;
    InvalidateClientArea(window, AreaFromRegion(window, region), erase != FALSE, ChildRule::kDefault);
}

void ValidateRect(HWND window, const RECT* rect) {
    if (!FindWindowRecord(window)) return;
    ValidateClientArea(window, AreaFrom(window, rect), ChildRule::kNone);
    if (!rect) {
        // Validating the whole window also cancels an internal paint request; a pending frame
        // stays due.
        if (PaintData* d = FindData(window)) d->internal = false;
    }
}

void ValidateRgn(HWND window, HRGN region) {
    if (region == 0) {
        ValidateRect(window, nullptr);
        return;
    }
    if (!FindWindowRecord(window)) return;
    ValidateClientArea(window, AreaFromRegion(window, region), ChildRule::kNone);
}

void UpdateWindow(HWND window) {
    // A window that is off screen or suspended keeps its pending state for later.
    if (!FindWindowRecord(window) || !IsShownOnScreen(window) || RedrawSuspended(window)) return;
    PaintData& d = DataOf(window);
    // With no client area due, at most the frame is painted and no WM_PAINT is sent. Otherwise the
    // message goes straight to the window, past the queue.
    if (d.update.empty() && !d.internal) {
        if (d.frame) {
            d.frame = false;
            SendNcPaint(window);
        }
        return;
    }
    d.internal = false;
    SendMessage(window, WM_PAINT, 0, 0);
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
    if (rect) *rect = RECT{};
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    PaintData* d = FindData(window);
    if (!d || d->update.empty()) return FALSE;
    // The box is taken before the erase, whose handler may change the region. Asking does not
    // validate anything.
    if (rect) *rect = ToRECT(RegionBox(d->update));
    if (erase) EraseNow(window);
    return TRUE;
}

int16_t GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
    if (!FindWindowRecord(window)) return ERROR;
    PaintData* d = FindData(window);
    // A copy, so that the region handed out and the result below agree even if the erase handler
    // invalidates more.
    Region update = d ? d->update : Region{};
    if (!SetRegionRects(region, update)) return ERROR;
    if (erase) EraseNow(window);
    if (update.empty()) return NULLREGION;
    return update.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    if (window == 0) window = DesktopHandle();
    if (!FindWindowRecord(window)) return FALSE;
    if (window == DesktopHandle()) {
        if (flags & RDW_INVALIDATE) {
            Region area = rect ? Region{Intersect(FromRECT(*rect), DesktopRect())} : Region{DesktopRect()};
            ExposeScreen(area, 0);
        }
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintAllPending();
        return TRUE;
    }
    // The region wins when both a region and a rectangle are given.
    Region area = region ? AreaFromRegion(window, region) : AreaFrom(window, rect);
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, WS_CLIPCHILDREN decides.
    ChildRule rule = (flags & RDW_ALLCHILDREN) ? ChildRule::kAll
                     : (flags & RDW_NOCHILDREN) ? ChildRule::kNone
                                                : ChildRule::kDefault;
    if (flags & RDW_INVALIDATE) {
        InvalidateClientArea(window, area, (flags & RDW_ERASE) != 0, rule);
        if (flags & RDW_FRAME) InvalidateFrame(window);
        if (flags & RDW_INTERNALPAINT) DataOf(window).internal = true;
    }
    if (flags & RDW_VALIDATE) {
        // Validation reaches children only with RDW_ALLCHILDREN, unlike invalidation, which may
        // pass to them by default.
        ValidateClientArea(window, area, rule == ChildRule::kAll ? ChildRule::kAll : ChildRule::kNone);
        PaintData& d = DataOf(window);
        if (flags & RDW_NOFRAME) d.frame = false;
        if (flags & RDW_NOINTERNALPAINT) d.internal = false;
        if (flags & RDW_NOERASE) d.erase = false;
    }
    if (flags & RDW_UPDATENOW) {
        // Under the default rule the children are updated as well, since the invalidation may have
        // reached them.
        if (rule == ChildRule::kNone)
            UpdateWindow(window);
        else
            UpdateTree(window);
    } else if (flags & RDW_ERASENOW) {
        // Without RDW_UPDATENOW only the frame and the background are brought up to date; the
        // update region stays and WM_PAINT comes later through the queue.
        PaintData& d = DataOf(window);
        if (d.frame) {
            d.frame = false;
            SendNcPaint(window);
        }
        EraseNow(window);
    }
    return TRUE;
}

BOOL LockWindowUpdate(HWND window) {
    // One window can be locked at a time. The handle may outlive its window, so it is checked
    // before use.
    static HWND locked = 0;
    if (window == 0) {
        if (locked && FindWindowRecord(locked)) {
            // Redraw is switched on and the DCs refreshed before everything is invalidated, so
            // what was missed during the lock is painted again.
            DataOf(locked).noRedraw = false;
            RefreshWindowDCs();
            InvalidateWhole(locked);
        }
        locked = 0;
        return TRUE;
    }
    // A lock whose window has been destroyed does not block a new one.
    if (!FindWindowRecord(window) || (locked && FindWindowRecord(locked))) return FALSE;
    locked = window;
    DataOf(window).noRedraw = true;
    RefreshWindowDCs();
    return TRUE;
}

}  // extern "C"
