// The US keyboard layout: which key (and shift) gives a character, and which
// character a key gives with the present shift, control and caps-lock state.
#include "user/input_events.h"

namespace wm {

namespace {

struct KeyCharacters {
    UINT virtualKey;
    char plain;
    char shifted;
};

// The keys that give the same characters whatever the caps lock: digits,
// punctuation, space and the control keys, with the numeric keypad.
constexpr KeyCharacters kKeys[] = {
    {'0', '0', ')'},          {'1', '1', '!'},         {'2', '2', '@'},
    {'3', '3', '#'},          {'4', '4', '$'},         {'5', '5', '%'},
    {'6', '6', '^'},          {'7', '7', '&'},         {'8', '8', '*'},
    {'9', '9', '('},          {VK_SPACE, ' ', ' '},    {VK_OEM_1, ';', ':'},
    {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},   {VK_OEM_6, ']', '}'},
    {VK_OEM_7, '\'', '"'},    {VK_RETURN, '\r', '\r'}, {VK_TAB, '\t', '\t'},
    {VK_BACK, '\b', '\b'},    {VK_ESCAPE, 0x1B, 0x1B},
};

// The numeric keypad gives its characters only while num lock is on.
constexpr KeyCharacters kKeypad[] = {
    {VK_NUMPAD0, '0', '0'}, {VK_NUMPAD1, '1', '1'}, {VK_NUMPAD2, '2', '2'},
    {VK_NUMPAD3, '3', '3'}, {VK_NUMPAD4, '4', '4'}, {VK_NUMPAD5, '5', '5'},
    {VK_NUMPAD6, '6', '6'}, {VK_NUMPAD7, '7', '7'}, {VK_NUMPAD8, '8', '8'},
    {VK_NUMPAD9, '9', '9'}, {VK_DECIMAL, '.', '.'}, {VK_MULTIPLY, '*', '*'},
    {VK_ADD, '+', '+'},     {VK_SUBTRACT, '-', '-'}, {VK_DIVIDE, '/', '/'},
};

bool Down(int virtualKey) { return GetKeyState(static_cast<int16_t>(virtualKey)) < 0; }
bool Toggled(int virtualKey) { return (GetKeyState(static_cast<int16_t>(virtualKey)) & 1) != 0; }

}  // namespace

int UsLayoutCharacter(UINT virtualKey) {
    bool shift = Down(VK_SHIFT);
    bool control = Down(VK_CONTROL) && !Down(VK_MENU);
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (control) return static_cast<int>(virtualKey - 'A' + 1);
        bool upper = shift != Toggled(VK_CAPITAL);
        return upper ? static_cast<int>(virtualKey) : static_cast<int>(virtualKey - 'A' + 'a');
    }
    if (control) {
        // Control with Enter gives a line feed and with Backspace a delete;
        // the others give nothing but the control letters above.
        if (virtualKey == VK_RETURN) return '\n';
        if (virtualKey == VK_BACK) return 0x7F;
        if (virtualKey == VK_ESCAPE) return 0x1B;
        if (virtualKey == VK_OEM_4) return 0x1B;
        if (virtualKey == VK_OEM_5) return 0x1C;
        if (virtualKey == VK_OEM_6) return 0x1D;
        return 0;
    }
    for (const KeyCharacters& k : kKeys) {
        if (k.virtualKey == virtualKey) return static_cast<unsigned char>(shift ? k.shifted : k.plain);
    }
    if (Toggled(VK_NUMLOCK)) {
        for (const KeyCharacters& k : kKeypad) {
            if (k.virtualKey == virtualKey) return static_cast<unsigned char>(k.plain);
        }
    } else {
        for (size_t i = 10; i < sizeof kKeypad / sizeof kKeypad[0]; ++i) {
            // The operators give their characters whatever the num lock.
            if (kKeypad[i].virtualKey == virtualKey && virtualKey != VK_DECIMAL)
                return static_cast<unsigned char>(kKeypad[i].plain);
        }
    }
    return 0;
}

bool UsLayoutKeyFor(unsigned char character, UINT* virtualKey, bool* shift) {
    UINT vk = 0;
    bool withShift = false;
    if (character >= 'a' && character <= 'z') {
        vk = character - 'a' + 'A';
    } else if (character >= 'A' && character <= 'Z') {
        vk = character;
        withShift = true;
    } else if (character == '\n') {
        vk = VK_RETURN;
    } else {
        for (const KeyCharacters& k : kKeys) {
            if (static_cast<unsigned char>(k.plain) == character) {
                vk = k.virtualKey;
                break;
            }
            if (static_cast<unsigned char>(k.shifted) == character) {
                vk = k.virtualKey;
                withShift = true;
                break;
            }
        }
    }
    if (vk == 0) return false;
    if (virtualKey) *virtualKey = vk;
    if (shift) *shift = withShift;
    return true;
}

}  // namespace wm
