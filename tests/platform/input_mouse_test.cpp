// Mouse input: hit testing of frames, where mouse messages go, activation
// by a click, double clicks, cursors, and moving, sizing, minimising,
// maximising and closing windows with the mouse.
#include "paint_test_support.h"

#include <cctype>

namespace {

using namespace painttest;

// The hit test positions and most of the drags below depend on this exact set of frame parts.
constexpr DWORD kFramed = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;

int16_t S(int v) { return static_cast<int16_t>(v); }

// Asks the window directly, with screen coordinates and no mouse input. Narrowing the answer to 16
// bits keeps the sign of negative hit codes.
LRESULT HitAt(HWND w, int x, int y) {
    return static_cast<int16_t>(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(S(x), S(y))));
}

// One point of the frame and the code expected there. The text also becomes the name of the test.
struct HitCase {
    const char* where;
    int x, y;  // relative to the window's top-left corner
    int hit;
};

// PaintTest already is a test fixture, so the parameter is added through the interface class and
// not through a second fixture base.
class InputHitTest : public PaintTest, public ::testing::WithParamInterface<HitCase> {};

// A 300 x 200 sizable window at (100, 100) with both scroll bars: frame 4,
// caption 20 (with its line), boxes 18 wide, bars 17 thick.
TEST_P(InputHitTest, FramedWindowAnswersEachPart) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    ASSERT_TRUE(w);
    const HitCase& c = GetParam();
    EXPECT_EQ(HitAt(w, 100 + c.x, 100 + c.y), c.hit) << c.where;
}

// The window covers columns 0 to 299 and rows 0 to 199, so -1 and 300 lie just outside. The
// maximize box spans columns 278 to 295 (300 less the frame of 4 and the width of 18) and the
// minimize box the 18 before it, hence 287 and 268. Corners reach along the edges, so (1, 15)
// still counts as the top-left corner.
INSTANTIATE_TEST_SUITE_P(
    Parts, InputHitTest,
    ::testing::Values(HitCase{"top edge", 150, 1, HTTOP}, HitCase{"bottom edge", 150, 198, HTBOTTOM},
                      HitCase{"left edge", 1, 100, HTLEFT}, HitCase{"right edge", 298, 100, HTRIGHT},
                      HitCase{"top-left corner", 0, 0, HTTOPLEFT}, HitCase{"top-right corner", 299, 0, HTTOPRIGHT},
                      HitCase{"bottom-left corner", 0, 199, HTBOTTOMLEFT},
                      HitCase{"bottom-right corner", 299, 199, HTBOTTOMRIGHT},
                      HitCase{"left edge near the top", 1, 15, HTTOPLEFT},
                      HitCase{"top edge near the right", 285, 1, HTTOPRIGHT},
                      HitCase{"system-menu box", 10, 14, HTSYSMENU}, HitCase{"caption", 150, 14, HTCAPTION},
                      HitCase{"line under the caption", 150, 23, HTCAPTION},
                      HitCase{"maximize box", 287, 14, HTMAXBUTTON}, HitCase{"minimize box", 268, 14, HTMINBUTTON},
                      HitCase{"client area", 150, 100, HTCLIENT}, HitCase{"vertical bar", 287, 100, HTVSCROLL},
                      HitCase{"horizontal bar", 150, 187, HTHSCROLL}, HitCase{"outside", -1, 100, HTNOWHERE},
                      HitCase{"past the right", 300, 100, HTNOWHERE}),
    [](const auto& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "top-left corner" becomes
        // "top_left_corner". The descriptions must stay different after this replacement.
        for (const char* p = info.param.where; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

using InputMouse = PaintTest;

TEST_F(InputMouse, OtherFramesAnswerBorderAndIconsCaption) {
    HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, 0, kRed, "Dialog", WS_EX_DLGMODALFRAME);
    EXPECT_EQ(HitAt(dialog, 101, 150), HTBORDER);
    EXPECT_EQ(HitAt(dialog, 150, 110), HTCAPTION);
    HWND bordered = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 350, 100, 100, 100);
    // The plain border is one pixel wide: column 350 is border and 351 is already client area.
    EXPECT_EQ(HitAt(bordered, 350, 150), HTBORDER);
    EXPECT_EQ(HitAt(bordered, 351, 150), HTCLIENT);
    HWND icon = Make(kFramed, 100, 250, 200, 100);
    ShowWindow(icon, SW_MINIMIZE);
    RECT r;
    // The test does not assume where a minimised window is placed, so it reads the rectangle
    // first.
    GetWindowRect(icon, &r);
    EXPECT_EQ(HitAt(icon, r.left + 5, r.top + 5), HTCAPTION);
    HWND zoomed = Make(kFramed, 10, 10, 200, 100);
    ShowWindow(zoomed, SW_SHOWMAXIMIZED);
    EXPECT_EQ(HitAt(zoomed, 300, -2), HTBORDER) << "a maximised frame (off the screen) does not size";
}

TEST_F(InputMouse, ClickGoesToTheWindowUnderThePointInClientCoordinates) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, w, kBlue);
    PlatformPumpMessages();
    Clear();
    PlatformClick(150, 160);
    PlatformPumpMessages();
    const Received* down = LastOf(w, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    // Screen point (150, 160) less the window's corner (100, 100) gives (50, 60).
    EXPECT_EQ(LOWORD(down->lParam), 50);
    EXPECT_EQ(HIWORD(down->lParam), 60);
    EXPECT_EQ(down->wParam & MK_LBUTTON, MK_LBUTTON);
    const Received* up = LastOf(w, WM_LBUTTONUP);
    ASSERT_NE(up, nullptr);
    // The button flags describe the state after the event, so the release no longer carries the
    // left button.
    EXPECT_EQ(up->wParam & MK_LBUTTON, 0);
    // Hit test and cursor come first.
    std::vector<UINT> seen;
    // Collects up to the first press and then looks at the last three entries. Counting from the
    // end allows for earlier hit tests and cursor messages caused by the mouse arriving.
    for (UINT m : MessagesOf(w)) {
        if (m == WM_NCHITTEST || m == WM_SETCURSOR || m == WM_LBUTTONDOWN) seen.push_back(m);
        if (m == WM_LBUTTONDOWN) break;
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3], static_cast<UINT>(WM_NCHITTEST));
    EXPECT_EQ(seen[seen.size() - 2], static_cast<UINT>(WM_SETCURSOR));

    Clear();
    PlatformClick(115, 115);
    PlatformPumpMessages();
    ASSERT_NE(LastOf(child, WM_LBUTTONDOWN), nullptr);
    // The child starts at 110 on the screen, so 115 becomes 5. The parent must not see this press.
    EXPECT_EQ(LOWORD(LastOf(child, WM_LBUTTONDOWN)->lParam), 5);
    EXPECT_EQ(LastOf(w, WM_LBUTTONDOWN), nullptr);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 115);
}

TEST_F(InputMouse, CaptureTakesTheMouseWherever) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND other = Make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
    PlatformPumpMessages();
    SetCapture(w);
    Clear();
    PlatformClick(320, 130);
    PlatformPumpMessages();
    const Received* down = LastOf(w, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    // 320 less 100 gives 220, beyond the window's own width of 100: captured positions are not
    // clipped. They can also be negative, hence the signed conversion.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(down->lParam)), 220);
    EXPECT_EQ(LastOf(other, WM_LBUTTONDOWN), nullptr);
    EXPECT_EQ(CountOf(w, WM_SETCURSOR), 0) << "no cursor messages while captured";
    ReleaseCapture();
}

TEST_F(InputMouse, ClickActivatesAnInactiveWindowUnlessItSaysNo) {
    HWND back = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND front = Make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
    PlatformPumpMessages();
    // The window created last is the active one, so the click below has a real change to make.
    ASSERT_EQ(GetActiveWindow(), front);
    Clear();
    PlatformClick(150, 150);
    PlatformPumpMessages();
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(CountOf(back, WM_MOUSEACTIVATE), 1);
    EXPECT_EQ(CountOf(back, WM_LBUTTONDOWN), 1);

    // A window that answers MA_NOACTIVATEANDEAT stays inactive and never
    // sees the press.
    g_reaction = [front](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == front && m == WM_MOUSEACTIVATE) return MA_NOACTIVATEANDEAT;
        return std::nullopt;
    };
    Clear();
    PlatformClick(350, 150);
    PlatformPumpMessages();
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(CountOf(front, WM_LBUTTONDOWN), 0);
    // Only the press is eaten; its release still reaches the window.
    EXPECT_EQ(CountOf(front, WM_LBUTTONUP), 1);
}

TEST_F(InputMouse, DoubleClicksOnlyForClassesThatAskAndWithinTheTime) {
    // With the manual clock time moves only when the test advances it, so a slow machine cannot
    // turn a double click into two single ones.
    PlatformUseManualClock(TRUE);
    HWND asks = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, 0, kRed, "", 0, kDoubleClickClass);
    HWND plain = Make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
    PlatformPumpMessages();
    Clear();
    PlatformDoubleClick(150, 150);
    PlatformDoubleClick(350, 150);
    PlatformPumpMessages();
    // For the class that asks, the second press arrives as a double click instead of a
    // button-down, so it counts one of each. The other class gets two plain presses.
    EXPECT_EQ(CountOf(asks, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(CountOf(asks, WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(CountOf(plain, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(CountOf(plain, WM_LBUTTONDBLCLK), 0);

    Clear();
    PlatformClick(150, 150);
    // One millisecond beyond the limit makes the second click too late. The third is in time but
    // 10 pixels away, so all three stay plain presses.
    PlatformAdvanceClock(GetDoubleClickTime() + 1);
    PlatformClick(150, 150);
    PlatformClick(160, 150);  // too far from the one before
    PlatformPumpMessages();
    EXPECT_EQ(CountOf(asks, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(CountOf(asks, WM_LBUTTONDOWN), 3);
}

TEST_F(InputMouse, ClickOnAWindowDisabledByAModalDialogBeepsAndActivatesTheDialog) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND dialog = Make(WS_POPUP | WS_VISIBLE, 350, 100, 100, 100, owner);
    EnableWindow(owner, FALSE);
    // Created last to take the activation away from the dialog; otherwise the dialog would be
    // active already and the click would prove nothing.
    HWND elsewhere = Make(WS_POPUP | WS_VISIBLE, 350, 300, 100, 100);
    PlatformPumpMessages();
    ASSERT_EQ(GetActiveWindow(), elsewhere);
    DWORD beeps = PlatformBeepCount();
    Clear();
    PlatformClick(150, 150);
    PlatformPumpMessages();
    EXPECT_EQ(PlatformBeepCount(), beeps + 1);
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(CountOf(owner, WM_LBUTTONDOWN), 0);
}

TEST_F(InputMouse, CursorFollowsTheClassInTheClientAreaAndTheFrameElsewhere) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintingProc;
    wc.hInstance = kInstance;
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.lpszClassName = "InputCursorClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = Make(kFramed, 100, 100, 300, 200, 0, kRed, "", 0, "InputCursorClass");
    PlatformPumpMessages();
    // A point in the client area, so the cursor of the class applies. The moves that follow go to
    // the left edge, the bottom-right corner and the caption, where the frame decides.
    PlatformMouseMove(250, 200);
    PlatformPumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_IBEAM));
    PlatformMouseMove(101, 200);
    PlatformPumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_SIZEWE));
    PlatformMouseMove(398, 298);
    PlatformPumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_SIZENWSE));
    PlatformMouseMove(250, 114);
    PlatformPumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
    // The window has to go first, because a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("InputCursorClass", kInstance));
}

TEST_F(InputMouse, DraggingTheCaptionMovesTheWindow) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    // The mouse travels by (50, 30), so the corner moves from (100, 100) to (150, 130) and the
    // width stays 300.
    PlatformDrag(250, 114, 300, 144);
    PlatformPumpMessages();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(Pixel(120, 120), kTeal) << "the old place is desktop again";
}

TEST_F(InputMouse, EscapeCancelsAMove) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    PlatformMouseMove(250, 114);
    // The drag is spelled out step by step so that Escape arrives while the button is still held.
    // The release that follows must not move the window after all.
    PlatformMouseButton(VK_LBUTTON, TRUE);
    PlatformMouseMove(300, 200);
    PlatformKey(VK_ESCAPE, TRUE);
    PlatformKey(VK_ESCAPE, FALSE);
    PlatformMouseButton(VK_LBUTTON, FALSE);
    PlatformPumpMessages();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
}

TEST_F(InputMouse, DraggingTheSizingFrameSizesTheWindowWithinItsLimits) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    Clear();
    // The grabbed pixel (399, 299) is the last one inside. Moving it by (40, 20) takes the right
    // and bottom edges from 400 and 300 to 440 and 320.
    PlatformDrag(399, 299, 439, 319);  // the bottom-right corner
    PlatformPumpMessages();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 440);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_NE(LastOf(w, WM_SIZE), nullptr);
    EXPECT_NE(LastOf(w, WM_GETMINMAXINFO), nullptr);

    // The left edge dragged past the right one stops at the smallest size.
    PlatformDrag(101, 200, 600, 200);
    PlatformPumpMessages();
    GetWindowRect(w, &r);
    // The right edge stays at 440 while the left one is dragged. The exact smallest width is left
    // open: it only has to lie between 50 and the 340 from before.
    EXPECT_EQ(r.right, 440);
    EXPECT_GT(r.right - r.left, 50);
    EXPECT_LT(r.right - r.left, 340);
}

TEST_F(InputMouse, MinimumTrackSizeComesFromTheWindow) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    // The message carries a pointer to the limits, which the reaction changes in place. Returning
    // 0 marks it as handled, while all other messages take their normal way.
    g_reaction = [w](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (h == w && m == WM_GETMINMAXINFO) {
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{250, 150};
            return 0;
        }
        return std::nullopt;
    };
    PlatformPumpMessages();
    // Unlimited, this drag would leave 101 x 51 pixels, well below the 250 x 150 the window asks
    // for, so both directions stop at the limit.
    PlatformDrag(399, 299, 200, 150);
    PlatformPumpMessages();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 250);
    EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(InputMouse, CaptionBoxesMinimiseMaximiseAndRestore) {
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    PlatformClick(387, 114);  // the maximize box
    PlatformPumpMessages();
    EXPECT_TRUE(IsZoomed(w));
    RECT r;
    // The maximised window has a new rectangle, so the box is located from its right edge: 13
    // pixels in, the same distance as 387 from 400 before.
    GetWindowRect(w, &r);
    PlatformClick(S(r.right - 13), S(r.top + 14));  // now the restore box
    PlatformPumpMessages();
    EXPECT_FALSE(IsZoomed(w));
    // The left edge is back at 100, which shows that restoring returns to the old place; the
    // clicks below rely on it.
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    // A press that leaves the box before the release does nothing.
    PlatformMouseMove(368, 114);
    PlatformMouseButton(VK_LBUTTON, TRUE);
    PlatformMouseMove(300, 200);
    PlatformMouseButton(VK_LBUTTON, FALSE);
    PlatformPumpMessages();
    EXPECT_FALSE(IsIconic(w));
    PlatformClick(368, 114);  // the minimize box
    PlatformPumpMessages();
    EXPECT_TRUE(IsIconic(w));
}

TEST_F(InputMouse, DoubleClickOnTheCaptionMaximises) {
    PlatformUseManualClock(TRUE);
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    // The point lies on the caption, away from its boxes, so the two clicks act on the title
    // itself.
    PlatformDoubleClick(250, 114);
    PlatformPumpMessages();
    EXPECT_TRUE(IsZoomed(w));
}

TEST_F(InputMouse, DoubleClickOnTheSystemMenuBoxCloses) {
    PlatformUseManualClock(TRUE);
    HWND w = Make(kFramed, 100, 100, 300, 200);
    PlatformPumpMessages();
    Clear();
    // The window's corner plus (10, 14) falls on the system-menu box, the same point as in the hit
    // test table.
    PlatformDoubleClick(110, 114);
    PlatformPumpMessages();
    EXPECT_FALSE(IsWindow(w));
    const Received* command = nullptr;
    // The window is already destroyed, but its messages are still on record. The loop keeps the
    // last system command it received.
    for (const Received& r : g_received) {
        if (r.window == w && r.message == WM_SYSCOMMAND) command = &r;
    }
    ASSERT_NE(command, nullptr);
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing.
    EXPECT_EQ(command->wParam & 0xFFF0, SC_CLOSE);
}

}  // namespace
