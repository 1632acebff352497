// Creating and destroying windows.
//
// Creation sends, in order: WM_NCCREATE (FALSE refuses the window),
// WM_NCCALCSIZE, WM_CREATE (-1 refuses it), WM_SIZE, WM_MOVE, and to the
// parent of a child WM_PARENTNOTIFY; then a WS_MINIMIZE or WS_MAXIMIZE style
// takes effect and WS_VISIBLE shows the window.
//
// Destruction: the owned top-level windows go first; then the window hides,
// hands activation on, loses focus and capture; WM_DESTROY goes to the
// window and then to its children (parents first), WM_NCDESTROY to the
// children and then to the window (children first). Each record then loses
// its timers and posted messages and its handle is retired.
#include "user/user_internal.h"

#include <algorithm>

namespace wm {

namespace {

struct Cascade {
    int next = 0;
};

Cascade& cascade() {
    static Cascade instance;
    return instance;
}

// Default rectangles of top-level windows: 3/4 of the screen, at positions
// stepping down and right by a caption and frame, back to the corner when a
// window would leave the screen.
Point NextCascadePosition(int width, int height) {
    Rect screen = DesktopRect();
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    Cascade& c = cascade();
    int offset = c.next * step;
    if (offset + width > screen.width() || offset + height > screen.height()) {
        c.next = 0;
        offset = 0;
    }
    ++c.next;
    return Point{offset, offset};
}

Rect InitialRect(bool child, int x, int y, int width, int height) {
    if (child) {
        // CW_USEDEFAULT means nothing to child windows.
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = 0;
        if (width == CW_USEDEFAULT) width = 0;
        if (height == CW_USEDEFAULT) height = 0;
    } else {
        Rect screen = DesktopRect();
        if (width == CW_USEDEFAULT) {
            width = screen.width() * 3 / 4;
            height = screen.height() * 3 / 4;
        } else if (height == CW_USEDEFAULT) {
            height = screen.height() * 3 / 4;
        }
        if (x == CW_USEDEFAULT) {
            Point p = NextCascadePosition(width, height);
            x = p.x;
            y = p.y;
        } else if (y == CW_USEDEFAULT) {
            y = 0;
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    return Rect{x, y, x + width, y + height};
}

// Frees a window whose creation failed or whose destruction has reached
// it: its children first, each after its WM_NCDESTROY.
void FreeTree(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    w->destroying = true;
    std::vector<HWND> children = w->children;
    for (HWND child : children) FreeTree(child);

    CallCurrentProc(window, WM_NCDESTROY, 0, 0);
    w = FindWindowRecord(window);
    if (!w) return;
    // Children made during WM_NCDESTROY go with their parent.
    while (!w->children.empty()) {
        HWND child = w->children.front();
        FreeTree(child);
        w = FindWindowRecord(window);
        if (!w) return;
        UnlinkChild(*w, child);
    }

    KillWindowTimers(window);
    DropPostedMessages(window);
    ForgetWindowState(window);
    NotifyDestroyed(window);
    w = FindWindowRecord(window);
    if (!w) return;
    if (w->menu && IsTopLevel(*w)) {
        const MenuHooks* menus = GetMenuHooks();
        if (menus && menus->destroyMenu) menus->destroyMenu(w->menu);
    }
    if (WindowRecord* parent = FindWindowRecord(w->parent)) UnlinkChild(*parent, window);
    // Windows it owned that still exist lose their owner.
    for (HWND top : DesktopRecord().children) {
        WindowRecord* t = FindWindowRecord(top);
        if (t && t->owner == window) t->owner = 0;
    }
    if (w->windowClass) --w->windowClass->windowCount;
    ReleaseWindowRecord(window);
}

// WM_DESTROY to the window, then to each child and its children.
void SendDestroy(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || w->destroySent) return;
    w->destroySent = true;
    CallCurrentProc(window, WM_DESTROY, 0, 0);
    w = FindWindowRecord(window);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) SendDestroy(child);
}

void MarkDestroying(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    w->destroying = true;
    for (HWND child : w->children) MarkDestroying(child);
}

}  // namespace

}  // namespace wm

using namespace wm;

extern "C" {

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int16_t x,
                    int16_t y, int16_t width, int16_t height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
    ClassRecord* windowClass = FindClassForWindow(className, instance);
    if (windowClass == nullptr) return 0;
    bool child = (style & WS_CHILD) != 0;
    WindowRecord* parentRecord = nullptr;
    if (parent != 0) {
        parentRecord = FindWindowRecord(parent);
        if (!parentRecord || parentRecord->destroying) return 0;
    } else if (child) {
        return 0;
    }

    auto record = std::make_unique<WindowRecord>();
    record->windowClass = windowClass;
    record->instance = instance;
    if (child) {
        record->parent = parent;
        record->id = menu;
    } else {
        record->parent = DesktopHandle();
        // The owner of a top-level window is the top-level window that holds
        // the window given.
        record->owner = parent ? TopLevelAncestor(parent) : 0;
        record->menu = menu;
        const MenuHooks* menus = GetMenuHooks();
        if (menu == 0 && menus && menus->loadClassMenu) {
            if (windowClass->menuId)
                record->menu = menus->loadClassMenu(instance, MAKEINTRESOURCE(windowClass->menuId));
            else if (!windowClass->menuName.empty())
                record->menu = menus->loadClassMenu(instance, windowClass->menuName.c_str());
        }
    }
    // Overlapped windows always have a caption.
    DWORD initialStyle = style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (!(style & (WS_CHILD | WS_POPUP))) initialStyle |= WS_CAPTION | WS_CLIPSIBLINGS;
    record->style = initialStyle;
    record->exStyle = exStyle;
    record->window = InitialRect(child, x, y, width, height);
    record->client = record->window;
    record->normalWindow = record->window;
    record->proc = windowClass->proc;
    record->extra.assign(static_cast<size_t>(windowClass->wndExtraBytes), 0);
    Rect initial = record->window;

    HWND window = StoreWindowRecord(std::move(record));
    if (window == 0) return 0;
    ++windowClass->windowCount;
    // Children go below their siblings, so that creation order is z-order
    // (and dialog order); top-level windows come up on top, under the
    // topmost ones.
    if (child) {
        LinkChild(*FindWindowRecord(parent), window, false);
    } else {
        auto& list = DesktopRecord().children;
        auto at = list.begin();
        if (!(exStyle & WS_EX_TOPMOST)) {
            while (at != list.end() && FindWindowRecord(*at) &&
                   (FindWindowRecord(*at)->exStyle & WS_EX_TOPMOST))
                ++at;
        }
        list.insert(at, window);
    }

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = Saturate16(initial.height());
    cs.cx = Saturate16(initial.width());
    cs.y = Saturate16(initial.top);
    cs.x = Saturate16(initial.left);
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!CallCurrentProc(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        MarkDestroying(window);
        FreeTree(window);
        return 0;
    }
    if (!FindWindowRecord(window)) return 0;
    RECT r = ToRECT(initial);
    CallCurrentProc(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if (WindowRecord* w = FindWindowRecord(window)) w->client = FromRECT(r);
    else return 0;

    if (CallCurrentProc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(window);
        return 0;
    }
    WindowRecord* w = FindWindowRecord(window);
    if (!w || w->destroying) return 0;
    SendSizeMessage(window);
    SendMoveMessage(window);
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && FindWindowRecord(parent)) {
        CallCurrentProc(parent, WM_PARENTNOTIFY, WM_CREATE,
                        MAKELPARAM(window, static_cast<WORD>(menu)));
    }
    w = FindWindowRecord(window);
    if (!w || w->destroying) return 0;
    NotifyCreated(window);

    if (style & WS_MINIMIZE)
        SetPlacement(window, Placement::kMinimized);
    else if (style & WS_MAXIMIZE)
        SetPlacement(window, Placement::kMaximized);
    if ((style & WS_VISIBLE) && FindWindowRecord(window)) ShowWindow(window, SW_SHOW);
    return FindWindowRecord(window) ? window : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menu, HINSTANCE instance,
                  void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                          instance, param);
}

BOOL DestroyWindow(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || w->destroying) return FALSE;
    MarkDestroying(window);
    bool topLevel = IsTopLevel(*w);

    if (topLevel) {
        std::vector<HWND> owned;
        for (HWND top : DesktopRecord().children) {
            WindowRecord* t = FindWindowRecord(top);
            if (t && t->owner == window) owned.push_back(top);
        }
        for (HWND o : owned) DestroyWindow(o);
    } else if (!(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
        HWND parent = w->parent;
        CallCurrentProc(parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(window, w->id));
    }
    if (!FindWindowRecord(window)) return TRUE;

    SetVisibleFlag(window, false);
    if (ActiveWindow() == window) ActivateWindow(NextActiveCandidate(window));
    HWND focus = FocusWindow();
    if (focus && IsSelfOrDescendant(window, focus)) SetFocus(0);
    HWND capture = CaptureWindow();
    if (capture && IsSelfOrDescendant(window, capture)) ReleaseCapture();

    SendDestroy(window);
    FreeTree(window);
    return TRUE;
}

}  // extern "C"
