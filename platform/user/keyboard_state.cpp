// The state of the keys and the mouse position as the program sees them,
// and the translation of key strokes into characters.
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

bool KeyDown(int virtualKey) { return GetKeyState(static_cast<int16_t>(virtualKey)) < 0; }
bool KeyToggled(int virtualKey) { return (GetKeyState(static_cast<int16_t>(virtualKey)) & 1) != 0; }

// The character a key gives on a US keyboard with the present shift state,
// 0 for keys that give none.
int CharacterOf(WPARAM virtualKey) {
    bool shift = KeyDown(VK_SHIFT);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (KeyDown(VK_CONTROL) && !KeyDown(VK_MENU)) return virtualKey - 'A' + 1;
        bool upper = shift != KeyToggled(VK_CAPITAL);
        return upper ? virtualKey : virtualKey - 'A' + 'a';
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        static const char kShifted[] = ")!@#$%^&*(";
        return shift ? kShifted[virtualKey - '0'] : virtualKey;
    }
    switch (virtualKey) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_TAB: return '\t';
        case VK_BACK: return '\b';
        case VK_ESCAPE: return 0x1B;
        default: return 0;
    }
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
    int character = wm::CharacterOf(msg->wParam);
    if (character == 0) return FALSE;
    return PostMessage(msg->hwnd, charMessage, static_cast<WPARAM>(character), msg->lParam);
}

}  // extern "C"
