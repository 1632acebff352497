// The state of the keys and the mouse position as the program sees them,
// and the translation of key strokes into characters.
#include "user/input_events.h"
#include "user/user_internal.h"

#include <array>

namespace wm {

namespace {

struct InputState {
    std::array<int16_t, 256> keys{};  // bit 15: down; bit 0: toggled
    Point cursor;
};

InputState& input() {
    static InputState instance;
    return instance;
}


}  // namespace

void SetKeyState(BYTE virtualKey, bool down, bool toggled) {
    input().keys[virtualKey] = static_cast<int16_t>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

void SetCursorPosition(Point screen) { input().cursor = screen; }

Point CursorPosition() { return input().cursor; }

}  // namespace wm

extern "C" {

int16_t GetKeyState(int16_t virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return wm::input().keys[static_cast<size_t>(virtualKey)];
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    UINT charMessage;
    if (msg->message == WM_KEYDOWN)
        charMessage = WM_CHAR;
    else if (msg->message == WM_SYSKEYDOWN)
        charMessage = WM_SYSCHAR;
    else
        return FALSE;
    int character = wm::UsLayoutCharacter(msg->wParam);
    if (character == 0) return FALSE;
    return PostMessage(msg->hwnd, charMessage, static_cast<WPARAM>(character), msg->lParam);
}

}  // extern "C"
