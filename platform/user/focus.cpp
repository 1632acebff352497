// The one place that owns the keyboard focus, the active window, the mouse
// capture and the enabled state.
//
// Activation goes to top-level windows only. Deactivating a window sends it
// WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE); activating one raises
// it and sends WM_NCACTIVATE(TRUE) and WM_ACTIVATE(WA_ACTIVE), whose default
// handling gives it the focus. Afterwards a focus left outside the active
// window is cleared, so the focus always lies within the active window.
#include "user/user_internal.h"

namespace wm {

namespace {

struct FocusState {
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
};

FocusState& state() {
    static FocusState instance;
    return instance;
}

// Moves the focus with WM_KILLFOCUS to the old window and WM_SETFOCUS to
// the new one. Returns the old window.
HWND MoveFocus(HWND window) {
    FocusState& s = state();
    HWND old = s.focus;
    if (old == window) return old;
    s.focus = window;
    if (old && FindWindowRecord(old)) CallCurrentProc(old, WM_KILLFOCUS, window, 0);
    // The new window may have lost the focus again, or gone, meanwhile.
    if (window && s.focus == window && FindWindowRecord(window))
        CallCurrentProc(window, WM_SETFOCUS, old, 0);
    return old;
}

LPARAM ActivateParam(HWND other, HWND receiver) {
    return MAKELPARAM(other, IsIconic(receiver) ? 1 : 0);
}

bool CanTakeActivation(HWND window, HWND leaving) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || !IsTopLevel(*w) || w->destroying) return false;
    if (window == leaving || IsSelfOrDescendant(leaving, window)) return false;
    if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) return false;
    // Windows owned by the one that leaves go with it.
    for (WindowRecord* o = w; o && o->owner; o = FindWindowRecord(o->owner)) {
        if (o->owner == leaving) return false;
    }
    return true;
}

}  // namespace

HWND FocusWindow() { return state().focus; }
HWND ActiveWindow() { return state().active; }
HWND CaptureWindow() { return state().capture; }

HWND NextActiveCandidate(HWND leaving) {
    WindowRecord* w = FindWindowRecord(leaving);
    if (w && w->owner && CanTakeActivation(w->owner, leaving)) return w->owner;
    for (HWND top : DesktopRecord().children) {
        if (CanTakeActivation(top, leaving)) return top;
    }
    return 0;
}

HWND ActivateWindow(HWND window) {
    FocusState& s = state();
    HWND old = s.active;
    if (window == old) return old;
    WindowRecord* w = FindWindowRecord(window);
    if (window && (!w || !IsTopLevel(*w))) return old;
    s.active = window;
    if (old && FindWindowRecord(old)) {
        CallCurrentProc(old, WM_NCACTIVATE, FALSE, 0);
        CallCurrentProc(old, WM_ACTIVATE, WA_INACTIVE, ActivateParam(window, old));
    }
    if (window && s.active == window && FindWindowRecord(window)) {
        ZOrderPlace(window, HWND_TOP);
        CallCurrentProc(window, WM_NCACTIVATE, TRUE, 0);
        CallCurrentProc(window, WM_ACTIVATE, WA_ACTIVE, ActivateParam(old, window));
    }
    if (s.focus && TopLevelAncestor(s.focus) != s.active) MoveFocus(0);
    NotifyActiveWindowChanged(s.active);
    return old;
}

void ForgetWindowState(HWND window) {
    FocusState& s = state();
    if (s.focus == window) s.focus = 0;
    if (s.active == window) s.active = 0;
    if (s.capture == window) s.capture = 0;
}

}  // namespace wm

using namespace wm;

extern "C" {

HWND SetFocus(HWND window) {
    FocusState& s = state();
    if (window == 0) return MoveFocus(0);
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || w->destroying) return 0;
    if (window == s.focus) return window;
    // The focus lies within the active window: activate its top level first.
    HWND top = TopLevelAncestor(window);
    HWND old = s.focus;
    if (top != s.active) ActivateWindow(top);
    if (!FindWindowRecord(window)) return old;
    MoveFocus(window);
    return old;
}

HWND GetFocus(void) { return state().focus; }

HWND SetActiveWindow(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || w->destroying) return 0;
    return ActivateWindow(TopLevelAncestor(window));
}

HWND GetActiveWindow(void) { return state().active; }

HWND SetCapture(HWND window) {
    FocusState& s = state();
    HWND old = s.capture;
    if (FindWindowRecord(window) && window != DesktopHandle()) s.capture = window;
    return old;
}

void ReleaseCapture(void) { state().capture = 0; }

HWND GetCapture(void) { return state().capture; }

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    bool disable = !enable;
    if (wasDisabled == disable) return wasDisabled ? TRUE : FALSE;
    if (disable) {
        w->style |= WS_DISABLED;
        // A disabled window takes no keyboard or mouse input.
        FocusState& s = state();
        if (s.focus && IsSelfOrDescendant(window, s.focus)) MoveFocus(0);
        if (s.capture && IsSelfOrDescendant(window, s.capture)) s.capture = 0;
    } else {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    }
    if (FindWindowRecord(window)) CallCurrentProc(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

}  // extern "C"
