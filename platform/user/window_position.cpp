// Where windows are: frames and client rectangles, moving and sizing,
// minimised and maximised states, showing and hiding, z-order, and the
// conversions between client and screen coordinates.
#include "user/user_internal.h"

#include <algorithm>

namespace wm {

namespace {

// The left and top edges are clamped first and then serve as the lower limits for right and
// bottom, so the result is never inverted. The std::max calls keep std::clamp's limits in order
// when bounds itself is inverted; the result then has no width or height at bounds' left or top.
Rect ClampInto(Rect r, const Rect& bounds) {
    r.left = std::clamp(r.left, bounds.left, std::max(bounds.left, bounds.right));
    r.right = std::clamp(r.right, r.left, std::max(r.left, bounds.right));
    r.top = std::clamp(r.top, bounds.top, std::max(bounds.top, bounds.bottom));
    r.bottom = std::clamp(r.bottom, r.top, std::max(r.top, bounds.bottom));
    return r;
}

}  // namespace

// Takes the parts off the rectangle from the outside in: frame, caption, menu bar, scroll bars;
// what remains is the client area. The rectangle comes separately from the record, so a caller can
// ask about one the window does not have, as MaximizedRect does. With a frame of 4 and a caption
// of 20, a plain 200 by 100 window at 0,0 gets the client rectangle 4,24,196,96.
NonClientLayout ComputeNonClientLayout(const WindowRecord& w, const Rect& window) {
    NonClientLayout layout;
    if (w.style & WS_MINIMIZE) {
        // An icon is all client area.
        layout.client = window;
        return layout;
    }
    // WS_CAPTION holds WS_BORDER: a captioned window without a thick or
    // modal frame has a one-pixel border; WS_DLGFRAME alone is a dialog frame.
    if (w.style & WS_THICKFRAME) {
        layout.frameX = GetSystemMetrics(SM_CXFRAME);
        layout.frameY = GetSystemMetrics(SM_CYFRAME);
    } else if ((w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & WS_CAPTION) == WS_DLGFRAME) {
        layout.frameX = GetSystemMetrics(SM_CXDLGFRAME);
        layout.frameY = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (w.style & WS_BORDER) {
        layout.frameX = GetSystemMetrics(SM_CXBORDER);
        layout.frameY = GetSystemMetrics(SM_CYBORDER);
    }
    Rect r{window.left + layout.frameX, window.top + layout.frameY, window.right - layout.frameX,
           window.bottom - layout.frameY};
    // A window smaller than its two borders gives an inverted rectangle here. With a width of 6
    // and a frame of 4, left is 4 and right is 2; clamping makes both 4, an empty interior.
    r = ClampInto(r, window);

    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        // SM_CYCAPTION includes the line under the caption.
        layout.caption = ClampInto(Rect{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)}, r);
        r.top = layout.caption.bottom;
    }
    if (!(w.style & WS_CHILD) && w.menu != 0) {
        const MenuHooks* menus = GetMenuHooks();
        // The menu bar is measured against the full width inside the frame, before a vertical
        // scroll bar narrows it. A negative height from the hook counts as 0.
        int height = (menus && menus->menuBarHeight)
                         ? menus->menuBarHeight(w.handle, w.menu, r.width())
                         : GetSystemMetrics(SM_CYMENU);
        layout.menuBar = ClampInto(Rect{r.left, r.top, r.right, r.top + std::max(height, 0)}, r);
        r.top = layout.menuBar.bottom;
    }
    // The vertical bar first takes the full height and moves r.right, so the horizontal bar ends
    // where it begins. With bars of 16 in 0,0,100,80, the vertical bar is 84,0,100,80 and the
    // horizontal one 0,64,84,80; the vertical bar is then cut to end at 64, and the client area is
    // 0,0,84,64.
    if (w.style & WS_VSCROLL) {
        layout.verticalScroll =
            ClampInto(Rect{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom}, r);
        r.right = layout.verticalScroll.left;
    }
    if (w.style & WS_HSCROLL) {
        layout.horizontalScroll =
            ClampInto(Rect{r.left, r.bottom - GetSystemMetrics(SM_CYHSCROLL), r.right, r.bottom}, r);
        r.bottom = layout.horizontalScroll.top;
        // The vertical bar stops above the horizontal one, leaving the corner.
        if (!layout.verticalScroll.empty())
            layout.verticalScroll.bottom = std::max(layout.verticalScroll.top, r.bottom);
    }
    layout.client = r;
    return layout;
}

namespace {

// The client rectangle the window's procedure gives for a window rectangle.
// A procedure that ignores WM_NCCALCSIZE gets all client area.
bool CalcClient(HWND window, const Rect& rect) {
    // The same RECT carries the window rectangle in and the client rectangle out, both in the
    // parent's client coordinates. False means that the window was destroyed while handling the
    // message.
    RECT r = ToRECT(rect);
    CallCurrentProc(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return false;
    w->client = FromRECT(r);
    return true;
}

// Applies a new window rectangle, then tells observers and the window what
// changed: WM_MOVE for a moved client origin, WM_SIZE for a new client size.
void UpdateGeometry(HWND window, const Rect& rect, bool sendMessages) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    Rect oldWindow = w->window;
    Rect oldClient = w->client;
    // The new rectangle is stored before WM_NCCALCSIZE goes out, so a procedure that looks at its
    // window during the message finds the new position. The old values were copied above for the
    // comparison and the observers.
    w->window = rect;
    if (!CalcClient(window, rect)) return;
    w = FindWindowRecord(window);
    Rect newClient = w->client;
    if (oldWindow == rect && oldClient == newClient) return;
    NotifyMoved(window, oldWindow, oldClient);
    if (!sendMessages) return;
    // The client origin is compared in parent coordinates, so a plain move sends only WM_MOVE, and
    // dragging the right edge outwards sends only WM_SIZE. When both changed, WM_MOVE goes first.
    // Each helper looks the record up again, because the message before it may have destroyed the
    // window.
    if (newClient.left != oldClient.left || newClient.top != oldClient.top) SendMoveMessage(window);
    if (newClient.width() != oldClient.width() || newClient.height() != oldClient.height())
        SendSizeMessage(window);
}

Rect ParentClientArea(const WindowRecord& w) {
    WindowRecord* parent = FindWindowRecord(w.parent);
    if (!parent) return DesktopRect();
    if (parent->handle == DesktopHandle()) return DesktopRect();
    // Child rectangles count from the parent's client origin, so the area starts at 0,0 and not at
    // parent->client's own left and top.
    return Rect{0, 0, parent->client.width(), parent->client.height()};
}

Rect MaximizedRect(const WindowRecord& w) {
    // The frame lies just outside the parent's client area, so that caption
    // and client fill it.
    WindowRecord probe = w;
    // WS_MINIMIZE must be off in the copy, or ComputeNonClientLayout would return early with a
    // frame of 0. With a frame of 4 on a 640 by 480 screen the result is -4,-4,644,484.
    probe.style = (w.style & ~static_cast<DWORD>(WS_MINIMIZE)) | WS_MAXIMIZE;
    Rect area = ParentClientArea(w);
    NonClientLayout layout = ComputeNonClientLayout(probe, area);
    return Rect{area.left - layout.frameX, area.top - layout.frameY, area.right + layout.frameX,
                area.bottom + layout.frameY};
}

// Icons sit in a row along the bottom of the parent's client area, one slot
// per minimised sibling.
Rect IconRect(const WindowRecord& w) {
    constexpr int kSpacing = 76;
    constexpr int kMargin = 22;
    // The window itself is left out of the count, since SetPlacement has already set its
    // WS_MINIMIZE. With two other minimised siblings the slot is 2 and the icon's left edge is 22
    // + 2 * 76 = 174 from the area's left.
    int slot = 0;
    if (WindowRecord* parent = FindWindowRecord(w.parent)) {
        for (HWND sibling : parent->children) {
            WindowRecord* s = FindWindowRecord(sibling);
            if (s && s != &w && (s->style & WS_MINIMIZE)) ++slot;
        }
    }
    Rect area = ParentClientArea(w);
    int cx = GetSystemMetrics(SM_CXICON);
    int cy = GetSystemMetrics(SM_CYICON);
    int left = area.left + kMargin + slot * kSpacing;
    int top = area.bottom - cy - kMargin;
    return Rect{left, top, left + cx, top + cy};
}

// The top of the z-order band a window belongs to: topmost windows stay
// above the others.
size_t BandStart(const WindowRecord& parent, const WindowRecord& w) {
    // Gives an index into parent.children at which to insert. For a window that is not topmost, in
    // a list of two topmost windows followed by two others, it is 2. The window being placed must
    // already be unlinked, or the index could count an entry that is about to go.
    if (!IsTopLevel(w) || (w.exStyle & WS_EX_TOPMOST)) return 0;
    size_t i = 0;
    for (; i < parent.children.size(); ++i) {
        WindowRecord* s = FindWindowRecord(parent.children[i]);
        if (!s || !(s->exStyle & WS_EX_TOPMOST)) break;
    }
    return i;
}

// Follows the whole owner chain, so a window owned by a dialog that `owner` owns counts too. A
// window does not count as owned by itself.
bool OwnedBy(HWND window, HWND owner) {
    for (WindowRecord* w = FindWindowRecord(window); w && w->owner; w = FindWindowRecord(w->owner)) {
        if (w->owner == owner) return true;
    }
    return false;
}

}  // namespace

// The window rectangle stays as it is, so messages follow only when the procedure now answers with
// a different client rectangle.
void RecalcClientRect(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    UpdateGeometry(window, w->window, true);
}

void ApplyWindowRect(HWND window, const Rect& rect) { UpdateGeometry(window, rect, true); }

void SendSizeMessage(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    WPARAM type = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                  : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                             : SIZE_RESTORED;
    // The size is that of the client area, not of the window, with the width in the low word.
    LPARAM size = MAKELPARAM(Saturate16(w->client.width()), Saturate16(w->client.height()));
    CallCurrentProc(window, WM_SIZE, type, size);
}

void SendMoveMessage(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    // Reports the client origin rather than the window's corner: a top-level window at 10,10 with
    // a frame of 4 and a caption of 20 reports 14,34.
    LPARAM origin = MAKELPARAM(Saturate16(w->client.left), Saturate16(w->client.top));
    CallCurrentProc(window, WM_MOVE, 0, origin);
}

// Changes the state bits first and the rectangle afterwards, because the frame layout and the
// WM_SIZE type are both read from the style. normalWindow is saved only when leaving the normal
// state. A window that is minimised, then maximised, then restored therefore returns to its first
// rectangle and not to the icon's.
void SetPlacement(HWND window, Placement placement) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    constexpr DWORD kStateBits = WS_MINIMIZE | WS_MAXIMIZE;
    bool normal = !(w->style & kStateBits);
    Rect target;
    switch (placement) {
        case Placement::kNormal:
            if (normal) return;
            w->style &= ~kStateBits;
            target = w->normalWindow;
            break;
        case Placement::kMinimized:
            if (w->style & WS_MINIMIZE) return;
            if (normal) w->normalWindow = w->window;
            w->style = (w->style & ~kStateBits) | WS_MINIMIZE;
            target = IconRect(*w);
            break;
        case Placement::kMaximized:
            if (w->style & WS_MAXIMIZE) return;
            if (normal) w->normalWindow = w->window;
            w->style = (w->style & ~kStateBits) | WS_MAXIMIZE;
            target = MaximizedRect(*w);
            break;
    }
    // A change of state always tells the window its new size type.
    Rect oldClient = w->client;
    // UpdateGeometry sends WM_SIZE itself when the client size changes; the call below covers the
    // case where the size came out the same.
    UpdateGeometry(window, target, true);
    w = FindWindowRecord(window);
    if (w && w->client.width() == oldClient.width() && w->client.height() == oldClient.height())
        SendSizeMessage(window);
}

// Sends no WM_SHOWWINDOW; ShowWindow does that before calling here. Setting the state the window
// already has does nothing, so observers hear only of real changes.
void SetVisibleFlag(HWND window, bool visible) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    if (((w->style & WS_VISIBLE) != 0) == visible) return;
    if (visible)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    NotifyShown(window, visible);
    if (!visible && ActiveWindow() == window) ActivateWindow(NextActiveCandidate(window));
}

void ZOrderPlace(HWND window, HWND insertAfter) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    WindowRecord* parent = FindWindowRecord(w->parent);
    if (!parent) return;
    if (IsTopLevel(*w)) {
        // The style bit must change before BandStart reads it below: it decides whether the window
        // goes to the very top or beneath the remaining topmost windows.
        if (insertAfter == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
            insertAfter = HWND_TOP;
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            insertAfter = HWND_TOP;
        }
    }
    auto& list = parent->children;
    if (insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM) {
        // After a sibling; anything else leaves the order alone.
        if (insertAfter == window) return;
        if (std::find(list.begin(), list.end(), insertAfter) == list.end()) return;
        // Unlinking shifts the entries behind the window, so the sibling is looked up again.
        // Placing A after C in A, B, C leaves B, C with C now at index 1, and the insertion gives
        // B, C, A.
        UnlinkChild(*parent, window);
        auto at = std::find(list.begin(), list.end(), insertAfter);
        list.insert(at + 1, window);
    } else if (insertAfter == HWND_BOTTOM) {
        UnlinkChild(*parent, window);
        list.push_back(window);
    } else if (IsTopLevel(*w)) {
        // A top-level window rises with the windows it owns, which stay
        // above it in their present order.
        std::vector<HWND> group;
        // The group is collected before anything is unlinked, since unlinking changes the list
        // being walked. If M owns D, raising M in X, D, M gives D, M, X, or X, D, M when X is
        // topmost.
        for (HWND h : list) {
            if (OwnedBy(h, window)) group.push_back(h);
        }
        group.push_back(window);
        for (HWND h : group) UnlinkChild(*parent, h);
        size_t at = BandStart(*parent, *w);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), group.begin(), group.end());
    } else {
        UnlinkChild(*parent, window);
        list.insert(list.begin(), window);
    }
    NotifyZOrderChanged(window);
}

}  // namespace wm

using namespace wm;

extern "C" {

// Applies the placement first, then visibility, then activation, and returns whether the window
// had WS_VISIBLE before the call. An unknown command changes nothing.
BOOL ShowWindow(HWND window, int16_t command) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool topLevel = IsTopLevel(*w);
    bool show = true;
    bool activate = false;
    switch (command) {
        case SW_HIDE:
            show = false;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            SetPlacement(window, Placement::kNormal);
            activate = true;
            break;
        case SW_SHOWNOACTIVATE:
            SetPlacement(window, Placement::kNormal);
            break;
        case SW_SHOWMINIMIZED:
            SetPlacement(window, Placement::kMinimized);
            activate = true;
            break;
        // Neither command activates the window. They differ only further down, where SW_MINIMIZE
        // also passes activation on if this window holds it.
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            SetPlacement(window, Placement::kMinimized);
            break;
        case SW_SHOWMAXIMIZED:
            SetPlacement(window, Placement::kMaximized);
            activate = true;
            break;
        case SW_SHOW:
            activate = true;
            break;
        case SW_SHOWNA:
            break;
        default:
            return wasVisible;
    }
    // SetPlacement sends messages, and the window may have been destroyed by one of them.
    if (!FindWindowRecord(window)) return wasVisible;
    if (show != wasVisible) {
        // WM_SHOWWINDOW goes out while WS_VISIBLE still has its old value, and only when
        // visibility really changes.
        CallCurrentProc(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        SetVisibleFlag(window, show);
    }
    // A minimised window hands activation to the next window.
    if (command == SW_MINIMIZE && ActiveWindow() == window)
        ActivateWindow(NextActiveCandidate(window));
    if (activate && topLevel && FindWindowRecord(window)) ActivateWindow(window);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) { return IsShownOnScreen(window) ? TRUE : FALSE; }

BOOL IsIconic(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return (w && (w->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y, int16_t width,
                  int16_t height, UINT flags) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return FALSE;
    Rect rect = w->window;
    // Offsetting keeps the size: 10,10,110,60 moved to 30,10 becomes 30,10,130,60. Without
    // SWP_NOSIZE the right and bottom edges are then set from the new corner, with negative sizes
    // taken as 0.
    if (!(flags & SWP_NOMOVE)) rect = rect.offset(x - rect.left, y - rect.top);
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max<int>(width, 0);
        rect.bottom = rect.top + std::max<int>(height, 0);
    }
    if (!(flags & SWP_NOZORDER)) ZOrderPlace(window, insertAfter);
    // SWP_FRAMECHANGED asks for the client rectangle again even when the window rectangle is
    // unchanged, as is needed after a change of frame style.
    if (rect != w->window || (flags & SWP_FRAMECHANGED)) ApplyWindowRect(window, rect);
    if (flags & SWP_SHOWWINDOW) SetVisibleFlag(window, true);
    if (flags & SWP_HIDEWINDOW) SetVisibleFlag(window, false);
    // The geometry messages may have destroyed the window, so it is looked up again. Only a
    // visible top-level window is activated.
    w = FindWindowRecord(window);
    if (w && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && IsTopLevel(*w) &&
        (w->style & WS_VISIBLE))
        ActivateWindow(window);
    return TRUE;
}

void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    // SWP_NOZORDER makes SetWindowPos ignore the 0 passed as insertAfter.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    SetWindowPos(window, 0, x, y, width, height, flags);
}

void BringWindowToTop(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return;
    if (IsTopLevel(*w)) {
        ZOrderPlace(window, HWND_TOP);
        ActivateWindow(window);
    } else {
        // A child window rises only among its siblings, and activation stays where it is.
        ZOrderPlace(window, HWND_TOP);
    }
}

void GetWindowRect(HWND window, RECT* rect) {
    if (rect == nullptr) return;
    *rect = ToRECT(WindowRectOnScreen(window));
}

// The result starts at 0,0 whatever the window's position; an invalid handle gives an all-zero
// rectangle.
void GetClientRect(HWND window, RECT* rect) {
    if (rect == nullptr) return;
    WindowRecord* w = FindWindowRecord(window);
    *rect = w ? ToRECT(Rect{0, 0, w->client.width(), w->client.height()}) : RECT{0, 0, 0, 0};
}

// With a client origin of 100,50 on screen, the point 5,5 becomes 105,55. An invalid handle leaves
// the point unchanged.
void ClientToScreen(HWND window, POINT* point) {
    if (point == nullptr || !FindWindowRecord(window)) return;
    Point origin = ClientOriginOnScreen(window);
    point->x = Saturate16(point->x + origin.x);
    point->y = Saturate16(point->y + origin.y);
}

// Undoes ClientToScreen, except where a coordinate was saturated on the way.
void ScreenToClient(HWND window, POINT* point) {
    if (point == nullptr || !FindWindowRecord(window)) return;
    Point origin = ClientOriginOnScreen(window);
    point->x = Saturate16(point->x - origin.x);
    point->y = Saturate16(point->y - origin.y);
}

HWND WindowFromPoint(POINT point) { return WindowAtScreenPoint(Point{point.x, point.y}, false); }

}  // extern "C"
