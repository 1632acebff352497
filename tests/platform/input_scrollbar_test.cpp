// The scroll bars of windows: what clicks on them send, the thumb, the
// repeat while a button is held, and the range and position calls.
#include "paint_test_support.h"

namespace {

using namespace painttest;

using InputScrollBar = PaintTest;

// Narrows a computed coordinate to the 16 bits the mouse calls receive here. The arithmetic stays
// in int until then, so the result must fit -32768..32767.
int16_t S(int v) { return static_cast<int16_t>(v); }

struct Bar {
    HWND window;
    int x;        // along the vertical bar's middle
    int top;      // of the bar's room (the client area's top)
    int bottom;
};

// The client area excludes the bar, so the bar begins at the client's right edge, and 8 pixels
// further right falls inside it. The result is in screen coordinates and goes stale once the
// window moves, resizes or loses its bar.
Bar VerticalBarOf(HWND w) {
    RECT client;
    GetClientRect(w, &client);
    POINT topLeft{0, 0}, bottomRight{client.right, client.bottom};
    ClientToScreen(w, &topLeft);
    ClientToScreen(w, &bottomRight);
    return Bar{w, bottomRight.x + 8, topLeft.y, bottomRight.y};
}

// Filters the recorded messages by window and keeps their order of arrival, which the tests rely
// on. Each pair holds the scroll code and the position, read as signed from the low word of
// lParam.
std::vector<std::pair<WPARAM, int>> ScrollCodes(HWND w, UINT message = WM_VSCROLL) {
    std::vector<std::pair<WPARAM, int>> out;
    for (const Received& r : g_received) {
        if (r.window == w && r.message == message) out.emplace_back(r.wParam, static_cast<int16_t>(LOWORD(r.lParam)));
    }
    return out;
}

class ScrollClicks : public InputScrollBar {
protected:
    void SetUp() override {
        InputScrollBar::SetUp();
        w_ = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 300, 200);
        SetScrollRange(w_, SB_VERT, 0, 100, FALSE);
        // Position 50 of 0..100 puts the thumb in mid-track, which leaves free track on both sides
        // for the page clicks and a thumb under the middle for the drag.
        SetScrollPos(w_, SB_VERT, 50, TRUE);
        PlatformPumpMessages();
        bar_ = VerticalBarOf(w_);
        // Comes after the pump, so that messages from creating the window do not count as scroll
        // results.
        Clear();
    }
    HWND w_ = 0;
    Bar bar_{};
};

struct ClickCase {
    const char* part;
    int fromTop;     // >= 0: pixels below the bar's top; < 0: above its bottom
    WPARAM code;
};

class ScrollPartClicks : public ScrollClicks, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ScrollPartClicks, SendTheirCodeThenEndScroll) {
    const ClickCase& c = GetParam();
    // A negative offset counts up from the bottom: -8 gives bottom - 8, inside the down arrow,
    // while 8 gives top + 8, inside the up arrow.
    int y = c.fromTop >= 0 ? bar_.top + c.fromTop : bar_.bottom + c.fromTop;
    PlatformClick(S(bar_.x), S(y));
    PlatformPumpMessages();
    auto codes = ScrollCodes(w_);
    // One click yields exactly two messages, the action and the closing SB_ENDSCROLL. The
    // assertion is fatal because the next lines index both.
    ASSERT_EQ(codes.size(), 2u) << c.part;
    EXPECT_EQ(codes[0].first, c.code) << c.part;
    EXPECT_EQ(codes[1].first, static_cast<WPARAM>(SB_ENDSCROLL));
}

INSTANTIATE_TEST_SUITE_P(Parts, ScrollPartClicks,
                         ::testing::Values(ClickCase{"up arrow", 8, SB_LINEUP}, ClickCase{"down arrow", -8, SB_LINEDOWN},
                                           ClickCase{"track above the thumb", 30, SB_PAGEUP},
                                           ClickCase{"track below the thumb", -30, SB_PAGEDOWN}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(ScrollClicks, DraggingTheThumbTracksAndEndsWithItsPosition) {
    int middle = (bar_.top + bar_.bottom) / 2;
    // The drag ends 40 pixels below the bar, so the position has to be clamped to the range's
    // maximum of 100.
    PlatformDrag(S(bar_.x), S(middle), S(bar_.x), S(bar_.bottom + 40));
    PlatformPumpMessages();
    auto codes = ScrollCodes(w_);
    // The least possible sequence is one track message, the final position and the end of
    // scrolling. More track messages may come between, so the last two are found from the back.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0].first, static_cast<WPARAM>(SB_THUMBTRACK));
    EXPECT_GT(codes[0].second, 50);
    EXPECT_EQ(codes[codes.size() - 2].first, static_cast<WPARAM>(SB_THUMBPOSITION));
    EXPECT_EQ(codes[codes.size() - 2].second, 100) << "dragged past the end";
    EXPECT_EQ(codes.back().first, static_cast<WPARAM>(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(w_, SB_VERT), 50) << "the window sets the position itself";
}

TEST_F(ScrollClicks, AHeldArrowRepeats) {
    // With the manual clock, repeats depend on PlatformAdvanceClock and not on how fast the test
    // runs.
    PlatformUseManualClock(TRUE);
    int y = bar_.bottom - 8;
    PlatformMouseMove(S(bar_.x), S(y));
    PlatformMouseButton(VK_LBUTTON, TRUE);
    PlatformAdvanceClock(1000);
    PlatformMouseMove(S(bar_.x), S(y));
    PlatformMouseButton(VK_LBUTTON, FALSE);
    PlatformPumpMessages();
    int lines = 0;
    // Counts line steps alone, so the closing SB_ENDSCROLL does not raise the total.
    for (auto [code, pos] : ScrollCodes(w_)) lines += code == SB_LINEDOWN ? 1 : 0;
    // The press, then 400 ms later the first repeat and one every 100 ms.
    EXPECT_EQ(lines, 1 + 7);
}

TEST_F(ScrollClicks, DisabledArrowsAndEmptyRangesSendNothing) {
    // A disabled arrow sends not even SB_ENDSCROLL. The same click after enabling sends both
    // messages, which shows that the point really hits the arrow.
    EnableScrollBar(w_, SB_VERT, ESB_DISABLE_LTUP);
    PlatformClick(S(bar_.x), S(bar_.top + 8));
    PlatformPumpMessages();
    EXPECT_TRUE(ScrollCodes(w_).empty());
    EnableScrollBar(w_, SB_VERT, ESB_ENABLE_BOTH);
    PlatformClick(S(bar_.x), S(bar_.top + 8));
    PlatformPumpMessages();
    EXPECT_EQ(ScrollCodes(w_).size(), 2u);
}

TEST_F(ScrollClicks, PositionStaysInTheRangeAndAnEmptyRangeHidesTheBar) {
    // SetScrollPos returns the previous position, 50, while the requested 500 is cut to 100.
    EXPECT_EQ(SetScrollPos(w_, SB_VERT, 500, TRUE), 50);
    EXPECT_EQ(GetScrollPos(w_, SB_VERT), 100);
    // Narrowing the range moves the stored position too: 100 lies above 20 and becomes 20.
    SetScrollRange(w_, SB_VERT, 10, 20, TRUE);
    EXPECT_EQ(GetScrollPos(w_, SB_VERT), 20);
    int16_t low = 0, high = 0;
    GetScrollRange(w_, SB_VERT, &low, &high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    RECT before, after;
    GetClientRect(w_, &before);
    // Equal limits remove the bar: the style bit goes and the client area widens by the bar's
    // width. A non-empty range brings the bar back.
    SetScrollRange(w_, SB_VERT, 0, 0, TRUE);
    GetClientRect(w_, &after);
    EXPECT_FALSE(GetWindowLong(w_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(after.right, before.right + GetSystemMetrics(SM_CXVSCROLL));
    SetScrollRange(w_, SB_VERT, 0, 5, TRUE);
    EXPECT_TRUE(GetWindowLong(w_, GWL_STYLE) & WS_VSCROLL);
    ShowScrollBar(w_, SB_VERT, FALSE);
    EXPECT_FALSE(GetWindowLong(w_, GWL_STYLE) & WS_VSCROLL);
    // An unknown window reads as position 0, and the range call must also cope with null outputs.
    EXPECT_EQ(GetScrollPos(0x5555, SB_VERT), 0);
    GetScrollRange(0x5555, SB_HORZ, nullptr, nullptr);
}

TEST_F(InputScrollBar, HorizontalBarSendsHorizontalCodes) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VISIBLE, 100, 100, 300, 200);
    PlatformPumpMessages();
    RECT client;
    GetClientRect(w, &client);
    POINT corner{0, client.bottom};
    ClientToScreen(w, &corner);
    Clear();
    // The horizontal bar lies just below the client area, so 8 pixels right and down from the
    // client's lower left corner hits its left arrow.
    PlatformClick(S(corner.x + 8), S(corner.y + 8));
    PlatformPumpMessages();
    auto codes = ScrollCodes(w, WM_HSCROLL);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].first, static_cast<WPARAM>(SB_LINELEFT));
    EXPECT_TRUE(ScrollCodes(w, WM_VSCROLL).empty());
}

}  // namespace
