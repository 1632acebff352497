// Message boxes and beeps.
//
// A message box goes to the test responder when one is installed, else to
// the real dialog once a display host provides it, else to standard error
// as one line "caption: text", answered with the style's default button.
#include "user/window_manager.h"

#include <cstdio>
#include <string>

namespace {

using Responder = int (*)(HWND owner, const char* text, const char* caption, UINT style);

struct MessageBoxState {
    Responder responder = nullptr;
    wm::MessageBoxDialog dialog = nullptr;
    DWORD beeps = 0;
};

MessageBoxState& state() {
    static MessageBoxState instance;
    return instance;
}

// The button that Enter would press: the MB_DEFBUTTONn-th button of the
// style's set, the first when the set has fewer buttons.
int16_t DefaultButton(UINT style) {
    static const int16_t kOk[] = {IDOK};
    static const int16_t kOkCancel[] = {IDOK, IDCANCEL};
    static const int16_t kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int16_t kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static const int16_t kYesNo[] = {IDYES, IDNO};
    static const int16_t kRetryCancel[] = {IDRETRY, IDCANCEL};
    const int16_t* buttons = kOk;
    size_t count = 1;
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = kOkCancel; count = 2; break;
        case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
        case MB_YESNOCANCEL: buttons = kYesNoCancel; count = 3; break;
        case MB_YESNO: buttons = kYesNo; count = 2; break;
        case MB_RETRYCANCEL: buttons = kRetryCancel; count = 2; break;
        default: break;
    }
    size_t which = (style & MB_DEFMASK) >> 8;
    return which < count ? buttons[which] : buttons[0];
}

}  // namespace

namespace wm {

void SetMessageBoxDialog(MessageBoxDialog dialog) { state().dialog = dialog; }

}  // namespace wm

extern "C" {

void PlatformSetMessageBoxResponder(
    int (*responder)(HWND owner, const char* text, const char* caption, UINT style)) {
    state().responder = responder;
}

int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "";
    MessageBoxState& s = state();
    if (s.responder) return static_cast<int16_t>(s.responder(owner, shownText, shownCaption, style));
    // The dialog gets a NULL caption as it is: it shows "Error" then.
    if (s.dialog) return static_cast<int16_t>(s.dialog(owner, shownText, caption, style));
    std::string line = std::string(shownCaption) + ": " + shownText + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return DefaultButton(style);
}

void MessageBeep(UINT type) {
    ++state().beeps;
    const wm::HostHooks* host = wm::GetHostHooks();
    if (host && host->beep) host->beep(type);
}

DWORD PlatformBeepCount(void) { return state().beeps; }

}  // extern "C"
