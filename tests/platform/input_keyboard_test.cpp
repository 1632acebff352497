// Keyboard input: where key messages go, the key state table, the
// characters TranslateMessage makes on a US keyboard, and the system keys.
#include "paint_test_support.h"

namespace {

using namespace painttest;

using InputKeyboard = PaintTest;

// Joins the character codes one window received, in order of arrival. Pass WM_SYSCHAR to read the
// characters typed with Alt held.
std::string CharsOf(HWND w, UINT message = WM_CHAR) {
    std::string out;
    for (const Received& r : g_received) {
        if (r.window == w && r.message == message) out += static_cast<char>(r.wParam);
    }
    return out;
}

TEST_F(InputKeyboard, KeysGoToTheFocusWithTheirLParamBits) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, w);
    SetFocus(child);
    PlatformPumpMessages();
    // Creating the windows and setting the focus left messages of their own. Clearing them makes
    // the later counts cover the keys alone.
    Clear();
    PlatformKey('Q', TRUE);
    PlatformKey('Q', TRUE);  // held: a repeat
    PlatformKey('Q', FALSE);
    PlatformPumpMessages();
    std::vector<const Received*> keys;
    for (const Received& r : g_received) {
        if (r.window == child && (r.message == WM_KEYDOWN || r.message == WM_KEYUP)) keys.push_back(&r);
    }
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0]->wParam, 'Q');
    // The flags reach up to bit 31, so the value is made unsigned before its bits are tested.
    DWORD first = static_cast<DWORD>(keys[0]->lParam), repeat = static_cast<DWORD>(keys[1]->lParam),
          up = static_cast<DWORD>(keys[2]->lParam);
    // The low 16 bits hold the repeat count, bits 16 to 23 the scan code, bit 30 whether the key
    // was down before and bit 31 whether it is being released.
    EXPECT_EQ(first & 0xFFFF, 1u) << "repeat count";
    EXPECT_EQ((first >> 16) & 0xFF, 0x10u) << "scan code of Q";
    EXPECT_EQ(first & (1u << 30), 0u) << "was up before";
    EXPECT_NE(repeat & (1u << 30), 0u) << "was down before";
    EXPECT_EQ(keys[2]->message, static_cast<UINT>(WM_KEYUP));
    EXPECT_NE(up & (1u << 31), 0u) << "transition";
    // The held key sends two key-down messages, so two characters arrive, in lower case because
    // Shift is up.
    EXPECT_EQ(CharsOf(child), "qq");
    EXPECT_EQ(CountOf(w, WM_KEYDOWN), 0);
}

TEST_F(InputKeyboard, WithoutFocusKeysGoToTheActiveWindowAsSystemKeys) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    PlatformPumpMessages();
    // Takes the focus away but leaves the window active, the state in which keys arrive as system
    // keys. Bit 29 then tells this apart from a real Alt combination.
    SetFocus(0);
    ASSERT_EQ(GetActiveWindow(), w);
    Clear();
    PlatformKey('A', TRUE);
    PlatformKey('A', FALSE);
    PlatformPumpMessages();
    EXPECT_EQ(CountOf(w, WM_SYSKEYDOWN), 1);
    EXPECT_EQ(CountOf(w, WM_SYSKEYUP), 1);
    EXPECT_EQ(CountOf(w, WM_KEYDOWN), 0);
    const Received* down = LastOf(w, WM_SYSKEYDOWN);
    EXPECT_EQ(static_cast<DWORD>(down->lParam) & (1u << 29), 0u) << "Alt was not held";
}

TEST_F(InputKeyboard, KeyStateFollowsTheMessagesTaken) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    SetFocus(w);
    PlatformPumpMessages();
    int16_t shiftDuringA = 0;
    // Reads the key state while the window handles A. Returning nullopt leaves the message to its
    // normal handling.
    g_reaction = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && wp == 'A') shiftDuringA = GetKeyState(VK_SHIFT);
        return std::nullopt;
    };
    PlatformKey(VK_SHIFT, TRUE);
    PlatformKey('A', TRUE);
    // GetKeyState changes only as key messages are taken from the queue, while GetAsyncKeyState
    // changes with the key itself. Both report "down" in the top bit, which makes the 16-bit value
    // negative.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "nothing taken yet";
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "but the keyboard has it down";
    PlatformKey('A', FALSE);
    PlatformKey(VK_SHIFT, FALSE);
    PlatformPumpMessages();
    EXPECT_LT(shiftDuringA, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // Toggle keys flip their low bit on each press.
    int16_t before = GetKeyState(VK_CAPITAL) & 1;
    PlatformKey(VK_CAPITAL, TRUE);
    PlatformKey(VK_CAPITAL, FALSE);
    PlatformPumpMessages();
    // Only the press flips the low bit, not the release. The second press below flips it back, so
    // Caps Lock ends as it was found.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before ^ 1);
    PlatformKey(VK_CAPITAL, TRUE);
    PlatformKey(VK_CAPITAL, FALSE);
    PlatformPumpMessages();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);
}

TEST_F(InputKeyboard, TypedTextBecomesTheSameCharacters) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    SetFocus(w);
    PlatformPumpMessages();
    Clear();
    PlatformTypeText("Hello World 42!\tX\n");
    PlatformPumpMessages();
    // The line feed is typed as the Enter key, whose character is a carriage return. Capitals and
    // the exclamation mark need Shift, which is why its state is checked afterwards.
    EXPECT_EQ(CharsOf(w), "Hello World 42!\tX\r");
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "shift released at the end";
}

TEST_F(InputKeyboard, CapsLockAndShiftCombine) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    SetFocus(w);
    PlatformPumpMessages();
    // Caps Lock may already be on. It has to start off so that the press below turns it on.
    if (GetKeyState(VK_CAPITAL) & 1) {
        PlatformKey(VK_CAPITAL, TRUE);
        PlatformKey(VK_CAPITAL, FALSE);
    }
    PlatformKey(VK_CAPITAL, TRUE);
    PlatformKey(VK_CAPITAL, FALSE);
    PlatformKey('B', TRUE);
    PlatformKey('B', FALSE);
    // Shift undoes Caps Lock for letters, so C gives "c". Caps Lock does not touch digits, so
    // Shift with 1 still gives "!".
    PlatformKeyCombo(MK_SHIFT, 'C');
    PlatformKeyCombo(MK_SHIFT, '1');
    PlatformKey(VK_CAPITAL, TRUE);
    PlatformKey(VK_CAPITAL, FALSE);
    // The keys are still queued at this point, so clearing drops older records only, and the pump
    // then delivers all the typed keys.
    Clear();
    PlatformPumpMessages();
    EXPECT_EQ(CharsOf(w), "Bc!");
    PlatformKeyCombo(MK_CONTROL, 'C');
    Clear();
    PlatformPumpMessages();
    // Control with a letter gives its place in the alphabet: C is the third, hence character 3.
    EXPECT_EQ(CharsOf(w), "\x03");
}

TEST_F(InputKeyboard, PunctuationComesFromTheOemKeys) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    SetFocus(w);
    PlatformPumpMessages();
    Clear();
    PlatformTypeText("a.b");
    PlatformPumpMessages();
    bool periodKey = false;
    // The period has to arrive as its own virtual key and not as the code of the character.
    for (const Received& r : g_received) periodKey |= r.message == WM_KEYDOWN && r.wParam == VK_OEM_PERIOD;
    EXPECT_TRUE(periodKey);
    Clear();
    PlatformTypeText("12/31/1999, x-y; \"q\" [a] {b} <c> a_b+c=d `~' ?|\\");
    PlatformPumpMessages();
    EXPECT_EQ(CharsOf(w), "12/31/1999, x-y; \"q\" [a] {b} <c> a_b+c=d `~' ?|\\");
}

TEST_F(InputKeyboard, AltCombinationsAreSystemKeysWithTheirCharacter) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    SetFocus(w);
    PlatformPumpMessages();
    Clear();
    PlatformKeyCombo(PLATFORM_ALT, 'F');
    PlatformPumpMessages();
    EXPECT_EQ(CountOf(w, WM_SYSKEYDOWN), 2) << "Alt, then F";
    // Lower case, because Alt does not act as Shift. No ordinary WM_CHAR may accompany it.
    EXPECT_EQ(CharsOf(w, WM_SYSCHAR), "f");
    EXPECT_EQ(CharsOf(w, WM_CHAR), "");
    const Received* f = nullptr;
    for (const Received& r : g_received) {
        if (r.message == WM_SYSKEYDOWN && r.wParam == 'F') f = &r;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_NE(static_cast<DWORD>(f->lParam) & (1u << 29), 0u) << "the Alt context bit";
}

TEST_F(InputKeyboard, AltF4ClosesTheTopLevelWindowOfTheFocus) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, w);
    SetFocus(child);
    PlatformPumpMessages();
    Clear();
    PlatformKeyCombo(PLATFORM_ALT, VK_F4);
    PlatformPumpMessages();
    EXPECT_FALSE(IsWindow(w));
    // The records are kept by handle, so they can still be searched after the window is gone.
    EXPECT_GE(CountOf(w, WM_CLOSE), 1);
}

TEST_F(InputKeyboard, F4AloneDoesNotClose) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    SetFocus(w);
    PlatformPumpMessages();
    PlatformKey(VK_F4, TRUE);
    PlatformKey(VK_F4, FALSE);
    // Control held together with Alt turns the closing combination off, so neither this nor the
    // plain F4 may close the window.
    PlatformKeyCombo(MK_CONTROL | PLATFORM_ALT, VK_F4);
    PlatformPumpMessages();
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(InputKeyboard, NothingToReceiveKeysDropsThem) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    PlatformPumpMessages();
    DestroyWindow(w);
    ASSERT_EQ(GetActiveWindow(), 0);
    PlatformTypeText("lost\xE9");  // the last one is no key of the layout
    // The four letters queue eight events and the character without a key queues none. The pump
    // must then empty the queue although no window takes the keys.
    EXPECT_EQ(PlatformPendingInput(), 8u) << "four letters, each down and up";
    PlatformPumpMessages();
    EXPECT_EQ(PlatformPendingInput(), 0u);
    // A null text only has to return; nothing is checked after it.
    PlatformTypeText(nullptr);
}

}  // namespace
