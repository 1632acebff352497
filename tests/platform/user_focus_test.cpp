// Focus, activation, capture and the enabled state.
#include "tests/platform/user_test_support.h"

using namespace usertest;

namespace {

using FocusTest = UserTest;
using P = std::pair<HWND, UINT>;

// Checks who holds the focus, the activation and the capture after each call, and which messages
// announce the change. The tests build windows through the shared fixture, clear g_received once
// the setup has sent its own messages, make the call under test and then compare the recorded
// window and message pairs. Sequence keeps only the listed kinds, so unrelated messages do not
// upset an exact comparison. This list holds the kinds that a change of activation and focus
// produces.
const std::vector<UINT> kActivationMessages = {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                                               WM_KILLFOCUS};

TEST_F(FocusTest, SetFocusMovesItWithKillAndSetMessages) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = MakeChild(top, 1);
    HWND b = MakeChild(top, 2);
    SetFocus(a);
    // Focusing a has already recorded messages; without this clear they would appear in the
    // sequence below.
    g_received.clear();

    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(Sequence({WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<P>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    // Each message names the other window in wParam: the loser learns who takes the focus, the
    // winner learns who had it.
    EXPECT_EQ(FirstOf(a, WM_KILLFOCUS)->wParam, b);
    EXPECT_EQ(FirstOf(b, WM_SETFOCUS)->wParam, a);

    g_received.clear();
    EXPECT_EQ(SetFocus(b), b);  // no change, no messages
    EXPECT_TRUE(g_received.empty());

    // Disabled and hidden windows may still take the focus.
    EnableWindow(a, FALSE);
    EXPECT_EQ(SetFocus(a), b);
    EXPECT_EQ(GetFocus(), a);
    HWND hidden = MakeChild(top, 3, WS_CHILD);
    SetFocus(hidden);
    EXPECT_EQ(GetFocus(), hidden);

    EXPECT_EQ(SetFocus(0), hidden);
    EXPECT_EQ(GetFocus(), 0);
    // An invalid handle gives 0 and leaves the focus empty, as it was after the call before.
    EXPECT_EQ(SetFocus(0x3333), 0);
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(FocusTest, ShowingATopLevelWindowActivatesItAndGivesItTheFocus) {
    HWND first = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    HWND second = Make(WS_OVERLAPPEDWINDOW);
    g_received.clear();

    ShowWindow(second, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    // The old window is deactivated completely before the new one hears anything, and the focus
    // moves only after both have been told about the activation.
    EXPECT_EQ(Sequence(kActivationMessages),
              (std::vector<P>{{first, WM_NCACTIVATE},
                              {first, WM_ACTIVATE},
                              {second, WM_NCACTIVATE},
                              {second, WM_ACTIVATE},
                              {first, WM_KILLFOCUS},
                              {second, WM_SETFOCUS}}));
    const Received* off = FirstOf(first, WM_ACTIVATE);
    EXPECT_EQ(off->wParam, WA_INACTIVE);
    // The low word of lParam is the window on the other side of the change, so first sees second
    // here and second sees first below.
    EXPECT_EQ(LOWORD(off->lParam), second);
    EXPECT_EQ(FirstOf(first, WM_NCACTIVATE)->wParam, FALSE);
    const Received* on = FirstOf(second, WM_ACTIVATE);
    EXPECT_EQ(on->wParam, WA_ACTIVE);
    EXPECT_EQ(LOWORD(on->lParam), first);
    EXPECT_EQ(FirstOf(second, WM_NCACTIVATE)->wParam, TRUE);
    // Activation also raises the window: the first child of the desktop is the top of the z-order.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), second);

    // SW_SHOWNA shows without activating.
    HWND third = Make(WS_OVERLAPPEDWINDOW);
    ShowWindow(third, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(FocusTest, SetActiveWindowReturnsThePreviousOne) {
    HWND one = Make(WS_POPUP | WS_VISIBLE);
    HWND two = Make(WS_POPUP | WS_VISIBLE);
    HWND child = MakeChild(one, 1);
    EXPECT_EQ(GetActiveWindow(), two);
    EXPECT_EQ(SetActiveWindow(one), two);
    EXPECT_EQ(GetActiveWindow(), one);
    // The focus follows into the window that became active.
    EXPECT_EQ(GetFocus(), one);
    SetFocus(child);
    // Focusing a window of another top-level window activates that one.
    EXPECT_EQ(SetFocus(two), child);
    EXPECT_EQ(GetActiveWindow(), two);
    // An invalid handle returns 0 rather than the active window, and two stays active.
    EXPECT_EQ(SetActiveWindow(0x5151), 0);
    EXPECT_EQ(GetActiveWindow(), two);
}

TEST_F(FocusTest, AWindowThatKeepsTheDefaultAwayLeavesNoFocusBehind) {
    HWND one = Make(WS_POPUP | WS_VISIBLE);
    HWND child = MakeChild(one, 1);
    SetFocus(child);
    HWND two = Make(WS_POPUP);
    // two answers WM_ACTIVATE itself, so the default handling, which would set the focus to it,
    // does not run. The old focus in child must still be taken away.
    g_reaction = [two](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (window == two && message == WM_ACTIVATE) return 0;
        return std::nullopt;
    };
    SetActiveWindow(two);
    EXPECT_EQ(GetActiveWindow(), two);
    EXPECT_EQ(GetFocus(), 0);  // never outside the active window
    EXPECT_NE(FirstOf(child, WM_KILLFOCUS), nullptr);
}

TEST_F(FocusTest, DestroyingTheActiveWindowActivatesItsOwner) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND dialog = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner);
    EXPECT_EQ(GetActiveWindow(), dialog);
    // Owned windows come up with their owner.
    SetActiveWindow(other);
    SetActiveWindow(owner);
    // Activating owner puts dialog at the very top and owner directly beneath it, so an owned
    // window is never covered by its owner.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), dialog);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), owner);

    SetActiveWindow(dialog);
    g_received.clear();
    DestroyWindow(dialog);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
    // The dialog was told it lost activation before it was destroyed.
    std::vector<P> order = Sequence({WM_ACTIVATE, WM_DESTROY});
    // The three entries are indexed next, so a shorter list must end the test here; further
    // messages after them are allowed.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], (P{dialog, WM_ACTIVATE}));
    EXPECT_EQ(order[1], (P{owner, WM_ACTIVATE}));
    EXPECT_EQ(order[2], (P{dialog, WM_DESTROY}));

    // This owner has no owner of its own, so the activation falls to the other visible top-level
    // window.
    ShowWindow(owner, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(FocusTest, EnableWindowReportsThePreviousStateAndDropsTheFocus) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = MakeChild(top, 1);
    SetFocus(child);
    g_received.clear();
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: FALSE now, TRUE for the two calls further down.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), 0);
    // The focus goes first, so the child hears WM_KILLFOCUS before it learns that it is disabled.
    EXPECT_EQ(Sequence({WM_KILLFOCUS, WM_ENABLE}),
              (std::vector<P>{{child, WM_KILLFOCUS}, {child, WM_ENABLE}}));
    EXPECT_EQ(FirstOf(child, WM_ENABLE)->wParam, FALSE);

    g_received.clear();
    EXPECT_TRUE(EnableWindow(child, FALSE));
    // Disabling a disabled window changes nothing and therefore sends nothing.
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
    EXPECT_EQ(FirstOf(child, WM_ENABLE)->wParam, TRUE);
    EXPECT_FALSE(IsWindowEnabled(0x7777));
}

TEST_F(FocusTest, CaptureIsKeptUntilReleased) {
    HWND w = Make(WS_POPUP | WS_VISIBLE);
    HWND v = Make(WS_POPUP | WS_VISIBLE);
    // SetCapture returns the previous holder, which is 0 while no window has the capture.
    EXPECT_EQ(SetCapture(w), 0);
    EXPECT_EQ(GetCapture(), w);
    EXPECT_EQ(SetCapture(v), w);
    EXPECT_EQ(SetCapture(0x7777), v);  // an invalid window changes nothing
    EXPECT_EQ(GetCapture(), v);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

}  // namespace
