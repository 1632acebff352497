// The default handling of window messages.
#include "user/user_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wm {

namespace {

// The table is built on first use, so SetDefaultMessageHandler may be called from another file's
// static initialiser, as the non-client input code does, whatever order the files are initialised
// in.
std::unordered_map<UINT, WNDPROC>& handlers() {
    static auto* instance = new std::unordered_map<UINT, WNDPROC>();  // used until exit
    return *instance;
}

// Text beyond kMaxWindowText characters is cut off, not refused.
void StoreText(HWND window, const char* text) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    text = SafeText(text);
    w->text.assign(text, strnlen(text, kMaxWindowText));
    NotifyTextChanged(window);
}

// WM_GETTEXT: at most size - 1 characters and a NUL; the count copied.
LRESULT CopyText(const std::string& text, WPARAM size, char* buffer) {
    // A size of 0 has to leave here, since size - 1 would wrap round to a huge count. With size 5
    // and the text "Window", n is 4: "Wind" and the NUL fill the buffer and 4 is returned.
    if (buffer == nullptr || size == 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

}  // namespace

// A message has one handler at most: a later call replaces the earlier one, and null hands the
// message back to BaseDefWindowProc.
void SetDefaultMessageHandler(UINT message, WNDPROC handler) {
    if (handler)
        handlers()[message] = handler;
    else
        handlers().erase(message);
}

LRESULT BaseDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            StoreText(window, (cs && !IS_INTRESOURCE(cs)) ? cs->lpszName : nullptr);
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            // The rectangle is changed in place: it comes in as the whole window and goes out as
            // the client area.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr || IS_INTRESOURCE(rect)) return 0;
            *rect = ToRECT(ComputeNonClientLayout(*w, FromRECT(*rect)).client);
            return 0;
        }
        case WM_NCACTIVATE:
            return TRUE;
        case WM_ACTIVATE:
            // An activated window takes the focus, unless it is an icon.
            if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(window);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SETTEXT:
            StoreText(window, reinterpret_cast<const char*>(lParam));
            return TRUE;
        case WM_GETTEXT:
            if (IS_INTRESOURCE(lParam)) return 0;
            return CopyText(w->text, wParam, reinterpret_cast<char*>(lParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            return 0;
    }
}

}  // namespace wm

extern "C" LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& table = wm::handlers();
    auto it = table.find(message);
    // A registered handler takes the place of the base handling. One that wants the base as well
    // must call BaseDefWindowProc, because DefWindowProc with the same message would lead back to
    // the handler.
    if (it != table.end()) return it->second(window, message, wParam, lParam);
    return wm::BaseDefWindowProc(window, message, wParam, lParam);
}
