// Registration of the predefined control classes, the state slot on the
// window record, and the default answer to WM_CTLCOLOR.
//
// The classes are global system classes registered when the platform
// library is loaded, so that every module of the program can create
// "BUTTON", "EDIT", "LISTBOX", "STATIC" and "SCROLLBAR" windows from the
// start.
#include "controls/controls_internal.h"

namespace controls {

namespace {

using StateSlot = std::shared_ptr<ControlState>;

void FreeState(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !w->controlData) return;
    delete static_cast<StateSlot*>(w->controlData);
    w->controlData = nullptr;
}

const wm::WindowObserver& StateObserver() {
    static const wm::WindowObserver observer = [] {
        wm::WindowObserver o;
        o.destroyed = FreeState;
        return o;
    }();
    return observer;
}

struct ClassSpec {
    const char* name;
    WNDPROC proc;
    UINT style;
    LPCSTR cursor;
};

bool RegisterControlClasses() {
    const ClassSpec specs[] = {
        {"BUTTON", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"EDIT", EditProc, CS_DBLCLKS, IDC_IBEAM},
        {"LISTBOX", ListBoxProc, CS_DBLCLKS, IDC_ARROW},
        {"STATIC", StaticProc, 0, IDC_ARROW},
        {"SCROLLBAR", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
    };
    bool ok = true;
    for (const ClassSpec& spec : specs) {
        WNDCLASS wc{};
        wc.style = spec.style;
        wc.lpfnWndProc = spec.proc;
        wc.hCursor = LoadCursor(0, spec.cursor);
        wc.lpszClassName = spec.name;
        // No background brush: every control paints all of its client area
        // at WM_PAINT with the brush its parent names.
        ok = wm::RegisterSystemClass(wc) != 0 && ok;
    }
    wm::AddWindowObserver(&StateObserver());
    wm::SetDefaultMessageHandler(WM_CTLCOLOR, DefaultControlColors);
    return ok;
}

[[maybe_unused]] const bool g_registered = RegisterControlClasses();

}  // namespace

void AttachState(HWND window, std::shared_ptr<ControlState> state) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w) return;
    if (w->controlData) {
        *static_cast<StateSlot*>(w->controlData) = std::move(state);
    } else {
        w->controlData = new StateSlot(std::move(state));
    }
}

std::shared_ptr<ControlState> FindState(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !w->controlData) return nullptr;
    return *static_cast<StateSlot*>(w->controlData);
}

LRESULT DefaultControlColors(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    HDC dc = static_cast<HDC>(wParam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    if (HIWORD(lParam) == CTLCOLOR_SCROLLBAR) return SysColorBrush(COLOR_SCROLLBAR);
    return SysColorBrush(COLOR_WINDOW);
}

}  // namespace controls
