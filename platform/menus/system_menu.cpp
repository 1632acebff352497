// The system menu: each window with WS_SYSMENU gets its own copy at first
// use, holding the commands its styles allow, in the Windows 3.1 order:
//
//   &Restore      SC_RESTORE    with a minimize or maximize box
//   &Move         SC_MOVE
//   &Size         SC_SIZE       with a sizing frame
//   Mi&nimize     SC_MINIMIZE   with a minimize box
//   Ma&ximize     SC_MAXIMIZE   with a maximize box
//   ---------
//   &Close  Alt+F4  SC_CLOSE
//
// Before it opens, the commands that do not apply to the window's state are
// grayed (Restore unless minimised or maximised, Move and Size while
// maximised, Size and Minimize while minimised, Maximize while maximised).
// The copy goes with its window.
#include "menus/menus.h"

#include <algorithm>
#include <unordered_map>

namespace menus {

namespace {

std::unordered_map<HWND, HMENU>& copies() {
    static auto* instance = new std::unordered_map<HWND, HMENU>();  // used until exit
    return *instance;
}

void ForgetWindow(HWND window) {
    auto& c = copies();
    auto it = c.find(window);
    if (it == c.end()) return;
    HMENU menu = it->second;
    c.erase(it);
    DestroyMenu(menu);
}

const wm::WindowObserver& Observer() {
    static const wm::WindowObserver observer = [] {
        wm::WindowObserver o;
        o.destroyed = ForgetWindow;
        return o;
    }();
    return observer;
}

HMENU BuildSystemMenu(HWND window) {
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    bool child = (style & WS_CHILD) != 0;
    bool boxes = !child && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    HMENU menu = CreatePopupMenu();
    if (!menu) return 0;
    if (boxes) AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
    if (style & WS_THICKFRAME) AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
    if (!child && (style & WS_MINIMIZEBOX)) AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    if (!child && (style & WS_MAXIMIZEBOX)) AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    if (MenuRecord* m = FindMenu(menu)) m->systemMenuOf = window;
    return menu;
}

void SetGrayed(HMENU menu, UINT command, bool grayed) {
    if (GetMenuState(menu, command, MF_BYCOMMAND) == 0xFFFFu) return;
    EnableMenuItem(menu, command, MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
}

}  // namespace

HMENU SystemMenuOf(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !(w->style & WS_SYSMENU) || window == wm::DesktopHandle()) return 0;
    auto& c = copies();
    auto it = c.find(window);
    if (it != c.end() && FindMenu(it->second)) return it->second;
    HMENU menu = BuildSystemMenu(window);
    if (!menu) return 0;
    wm::AddWindowObserver(&Observer());
    c[window] = menu;
    return menu;
}

void UpdateSystemMenu(HWND window, HMENU menu) {
    bool iconic = IsIconic(window);
    bool zoomed = IsZoomed(window);
    SetGrayed(menu, SC_RESTORE, !iconic && !zoomed);
    SetGrayed(menu, SC_MOVE, zoomed);
    SetGrayed(menu, SC_SIZE, iconic || zoomed);
    SetGrayed(menu, SC_MINIMIZE, iconic);
    SetGrayed(menu, SC_MAXIMIZE, zoomed);
}

wm::Rect SystemBoxOnScreen(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !(w->style & WS_SYSMENU)) return {};
    wm::NonClientLayout layout = wm::ComputeNonClientLayout(*w, wm::WindowRectOnScreen(window));
    if (layout.caption.empty()) return {};
    // The box stands on the line under the caption, as the bar's items do.
    wm::Rect box = layout.caption;
    box.right = std::min(box.right, box.left + GetSystemMetrics(SM_CXSIZE));
    box.bottom = std::max(box.top, box.bottom - 1);
    return box;
}

wm::Rect MenuBarOnScreen(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !wm::IsTopLevel(*w) || !FindMenu(w->menu)) return {};
    return wm::ComputeNonClientLayout(*w, wm::WindowRectOnScreen(window)).menuBar;
}

}  // namespace menus

extern "C" HMENU GetSystemMenu(HWND window, BOOL revert) {
    if (revert) {
        menus::ForgetWindow(window);
        return 0;
    }
    return menus::SystemMenuOf(window);
}
