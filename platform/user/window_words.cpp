// Window words, longs and texts.
//
// Extra bytes are read and written only where the whole value lies inside
// the window's cbWndExtra; anything else returns 0 and changes nothing.
// Texts go through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH so that
// controls keep their own.
#include "user/user_internal.h"

#include <algorithm>
#include <cstring>

using namespace wm;

namespace {

bool ExtraRange(const WindowRecord& w, int16_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) + size <= w.extra.size();
}

template <class T>
T ReadExtra(const WindowRecord& w, int16_t index) {
    T value;
    std::memcpy(&value, w.extra.data() + index, sizeof value);
    return value;
}

template <class T>
T ExchangeExtra(WindowRecord& w, int16_t index, T value) {
    T old = ReadExtra<T>(w, index);
    std::memcpy(w.extra.data() + index, &value, sizeof value);
    return old;
}

}  // namespace

extern "C" {

WORD GetWindowWord(HWND window, int16_t index) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    if (index >= 0) return ExtraRange(*w, index, 2) ? ReadExtra<WORD>(*w, index) : 0;
    switch (index) {
        case GWW_ID: return IsTopLevel(*w) ? w->menu : w->id;
        case GWW_HWNDPARENT: return GetParent(window);
        case GWW_HINSTANCE: return w->instance;
        default: return 0;
    }
}

WORD SetWindowWord(HWND window, int16_t index, WORD value) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return 0;
    if (index >= 0) return ExtraRange(*w, index, 2) ? ExchangeExtra<WORD>(*w, index, value) : 0;
    WORD old;
    switch (index) {
        case GWW_ID:
            // Menus of top-level windows change through the menu functions.
            if (IsTopLevel(*w)) return 0;
            old = w->id;
            w->id = value;
            return old;
        case GWW_HINSTANCE:
            old = w->instance;
            w->instance = value;
            return old;
        case GWW_HWNDPARENT: {
            // Changes the owner of a top-level window; a child's parent
            // changes through SetParent.
            if (!IsTopLevel(*w)) return 0;
            HWND owner = value ? TopLevelAncestor(value) : 0;
            if (value && (owner == 0 || owner == window)) return 0;
            old = w->owner;
            w->owner = owner;
            return old;
        }
        default:
            return 0;
    }
}

LONG GetWindowLong(HWND window, int16_t index) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    if (index >= 0) return ExtraRange(*w, index, 4) ? ReadExtra<LONG>(*w, index) : 0;
    switch (index) {
        case GWL_WNDPROC: return static_cast<LONG>(w->proc);
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        default: return 0;
    }
}

LONG SetWindowLong(HWND window, int16_t index, LONG value) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return 0;
    if (index >= 0) return ExtraRange(*w, index, 4) ? ExchangeExtra<LONG>(*w, index, value) : 0;
    LONG old;
    switch (index) {
        case GWL_WNDPROC:
            // A window keeps a procedure it can call: an id the registry
            // does not know is refused.
            if (PlatformProcPointer(static_cast<FARPROC>(value)) == nullptr) return 0;
            old = static_cast<LONG>(w->proc);
            w->proc = static_cast<FARPROC>(value);
            return old;
        case GWL_STYLE: {
            old = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            bool wasVisible = (static_cast<DWORD>(old) & WS_VISIBLE) != 0;
            bool visible = (w->style & WS_VISIBLE) != 0;
            if (wasVisible != visible) NotifyShown(window, visible);
            return old;
        }
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        default:
            return 0;
    }
}

void SetWindowText(HWND window, LPCSTR text) {
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(SafeText(text)));
}

int16_t GetWindowText(HWND window, LPSTR buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    LRESULT n = SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size),
                            reinterpret_cast<LPARAM>(buffer));
    // A procedure that answers oddly still leaves a terminated text.
    n = std::clamp<LRESULT>(n, 0, size - 1);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

int16_t GetWindowTextLength(HWND window) {
    LRESULT n = SendMessage(window, WM_GETTEXTLENGTH, 0, 0);
    return static_cast<int16_t>(std::clamp<LRESULT>(n, 0, 32767));
}

}  // extern "C"
