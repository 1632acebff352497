// The SCROLLBAR control: range and position through SBM_ messages and the
// SB_CTL scroll-bar calls, what mouse presses and keys tell the parent, and
// repeating while held.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

// Tests send input straight to a bar and then read what ParentProc stored in g_scrolls. SetUp and
// TearDown empty that vector, so a test that looks at several presses one by one has to clear it
// in between.
class ScrollBarTest : public ControlTest {
protected:
    // A vertical bar 17 wide and 170 high: arrows of 17 at both ends, a
    // square thumb of 17 in the track between them.
    HWND Vertical() {
        // The y values in the tests depend on this size: the top arrow covers 0 to 16, the bottom
        // arrow 153 to 169, and the track the 136 pixels between them.
        HWND bar = Make("SCROLLBAR", "", SBS_VERT, 77, 10, 10, 17, 170);
        SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
        return bar;
    }
    static std::vector<WORD> Codes() {
        std::vector<WORD> out;
        for (const ScrollNotice& s : g_scrolls) out.push_back(s.code);
        return out;
    }
};

TEST_F(ScrollBarTest, RangeAndPositionThroughTheScrollBarCalls) {
    HWND bar = Vertical();
    // Starting from -1 shows that the call really wrote both ends, since a low end of 0 would
    // otherwise pass untouched.
    int16_t low = -1, high = -1;
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    // SetScrollPos answers with the position before the call, which is still 0 here.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 40);
    SetScrollPos(bar, SB_CTL, 500, TRUE);  // kept within the range
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    SetScrollPos(bar, SB_CTL, -5, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    SendMessage(bar, SBM_SETPOS, 60, TRUE);
    // Narrowing the range has to pull the position along: 60 lies above the new end, so it becomes
    // 50.
    SendMessage(bar, SBM_SETRANGE, 10, 50);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessage(bar, SBM_GETRANGE, 0, 0), MAKELONG(10, 50));
    EXPECT_EQ(SendMessage(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    EXPECT_TRUE(g_scrolls.empty());  // setting is not scrolling
}

TEST_F(ScrollBarTest, PressesOnArrowsAndTrackTellTheParentWithTheControlInTheHighWord) {
    HWND bar = Vertical();
    SetScrollPos(bar, SB_CTL, 50, TRUE);
    struct Case {
        int y;
        WORD code;
    };
    // At position 50 of 0 to 100 the thumb starts near 17 + 119 / 2 = 76 and ends near 93. So y 30
    // is track above it, y 150 is track below it, and 5 and 165 fall on the arrows.
    const Case cases[] = {{5, SB_LINEUP}, {165, SB_LINEDOWN}, {30, SB_PAGEUP}, {150, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        g_scrolls.clear();
        Click(bar, 8, c.y);
        // One click gives two notices, the code of the part pressed and then SB_ENDSCROLL. This
        // must be an ASSERT because the lines below index both.
        ASSERT_EQ(g_scrolls.size(), 2u) << c.y;
        EXPECT_EQ(g_scrolls[0].message, static_cast<UINT>(WM_VSCROLL));
        EXPECT_EQ(g_scrolls[0].code, c.code) << c.y;
        EXPECT_EQ(g_scrolls[0].control, bar);
        EXPECT_EQ(g_scrolls[1].code, SB_ENDSCROLL);
    }
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 50);  // the bar moves only when its parent says so
    HWND across = Make("SCROLLBAR", "", SBS_HORZ, 78, 10, 200, 170, 17);
    SetScrollRange(across, SB_CTL, 0, 10, FALSE);
    g_scrolls.clear();
    // On a bar 170 wide the right arrow covers x 153 to 169.
    Click(across, 165, 8);
    ASSERT_FALSE(g_scrolls.empty());
    EXPECT_EQ(g_scrolls[0].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(g_scrolls[0].code, SB_LINERIGHT);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    HWND bar = Vertical();
    // The thumb of position 0 lies just below the top arrow; it travels
    // 170 - 2 x 17 - 17 = 119 pixels.
    MouseDown(bar, 8, 20);
    // The pull counts from where the thumb was grabbed, not from the top of the track: 60 of 119
    // pixels is 50.4 of 100, reported as 50.
    MouseMove(bar, 8, 20 + 60);  // half-way
    MouseMove(bar, 8, 500);      // past the end: the last position
    MouseUp(bar, 8, 500);
    ASSERT_GE(g_scrolls.size(), 4u);
    EXPECT_EQ(g_scrolls[0].code, SB_THUMBTRACK);
    EXPECT_EQ(g_scrolls[0].position, 50);
    EXPECT_EQ(g_scrolls[1].code, SB_THUMBTRACK);
    EXPECT_EQ(g_scrolls[1].position, 100);
    EXPECT_EQ(g_scrolls[2].code, SB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[2].position, 100);
    EXPECT_EQ(g_scrolls[3].code, SB_ENDSCROLL);
    // A bar that kept the capture after the release would go on receiving mouse input meant for
    // other windows.
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ScrollBarTest, HeldArrowsRepeatByTimer) {
    // With the clock moved by hand, the number of repeats does not depend on how fast the test
    // runs.
    PlatformUseManualClock(TRUE);
    HWND bar = Vertical();
    POINT p{8, 5};
    // The platform's mouse calls take screen coordinates, unlike Click, which sends client
    // coordinates directly to the window.
    ClientToScreen(bar, &p);
    PlatformMouseMove(p.x, p.y);
    PlatformMouseButton(VK_LBUTTON, TRUE);
    PlatformPumpMessages();
    EXPECT_EQ(Codes(), std::vector<WORD>{SB_LINEUP});
    PlatformAdvanceClock(450);
    PlatformPumpMessages();
    PlatformAdvanceClock(120);
    PlatformPumpMessages();
    PlatformAdvanceClock(120);
    PlatformPumpMessages();
    // The press gives the first code, and the advances of 450, 120 and 120 add one repeat for
    // each.
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEUP, SB_LINEUP, SB_LINEUP, SB_LINEUP}));
    PlatformMouseButton(VK_LBUTTON, FALSE);
    PlatformPumpMessages();
    PlatformAdvanceClock(500);
    PlatformPumpMessages();
    EXPECT_EQ(Codes().back(), SB_ENDSCROLL);
    // Four line codes and one SB_ENDSCROLL. The advance of 500 after the release is longer than
    // the first wait of 450, so a timer left running would have shown up here.
    EXPECT_EQ(Codes().size(), 5u);
    // TearDown does not touch the clock, so the test itself has to switch it back for those that
    // follow.
    PlatformUseManualClock(FALSE);
}

TEST_F(ScrollBarTest, KeysWhenFocused) {
    HWND bar = Vertical();
    SetFocus(bar);
    struct Case {
        WPARAM key;
        WORD code;
    };
    const Case cases[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                          {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
    for (const Case& c : cases) {
        g_scrolls.clear();
        Press(bar, c.key);
        EXPECT_EQ(Codes(), (std::vector<WORD>{c.code, SB_ENDSCROLL})) << c.key;
    }
    g_scrolls.clear();
    Press(bar, VK_LEFT);  // not an arrow of a vertical bar
    EXPECT_TRUE(g_scrolls.empty());
}

TEST_F(ScrollBarTest, DisabledBarsAndEmptyRangesTakeNoPresses) {
    HWND bar = Vertical();
    EnableWindow(bar, FALSE);
    // Click and Press send their messages directly, past the system's own barring of input to
    // disabled windows, so the bar itself has to refuse them.
    Click(bar, 8, 5);
    Press(bar, VK_DOWN);
    EXPECT_TRUE(g_scrolls.empty());
    EnableWindow(bar, TRUE);
    // Only the top arrow is switched off, so y 5 stays silent while y 165 must still report.
    SendMessage(bar, SBM_ENABLE_ARROWS, ESB_DISABLE_LTUP, 0);
    Click(bar, 8, 5);
    EXPECT_TRUE(g_scrolls.empty());
    Click(bar, 8, 165);
    EXPECT_FALSE(g_scrolls.empty());
}

TEST_F(ScrollBarTest, PictureOfTheBarAsksTheParentForTheTrackBrush) {
    HWND bar = Make("SCROLLBAR", "", SBS_HORZ, 79, 10, 10, 150, 17);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 5, FALSE);
    Picture p(bar);
    ASSERT_FALSE(g_colorQuestions.empty());
    EXPECT_EQ(g_colorQuestions.back().type, static_cast<UINT>(CTLCOLOR_SCROLLBAR));
    EXPECT_EQ(p.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(p.At(25, 8), GetSysColor(COLOR_SCROLLBAR));  // the track
    EXPECT_EQ(p.At(8, 8), GetSysColor(COLOR_BTNTEXT));     // the tip of the left arrow
    // The track is 150 - 2 x 17 = 116 wide and the thumb travels 116 - 17 = 99. Position 5 of 10
    // puts it at about x 66 to 83, which holds 75 and leaves 25 on bare track.
    EXPECT_EQ(p.At(75, 4), GetSysColor(COLOR_BTNFACE));    // the thumb in the middle
    EXPECT_TRUE(p.Save("control_scrollbar.png"));
}

}  // namespace
