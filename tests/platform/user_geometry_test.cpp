// Frames and client rectangles, moving and sizing, showing and the
// minimised and maximised states, coordinates and system metrics.
#include "tests/platform/user_test_support.h"

using namespace usertest;

namespace {

using GeometryTest = UserTest;

// Pins down the pixel arithmetic of windows: how much the frame takes from the client area, which
// messages a move or resize sends, and how window, client and screen coordinates relate. Most
// tests create a window with a known rectangle, change it, and compare GetWindowRect,
// GetClientRect or the recorded WM_MOVE and WM_SIZE with numbers worked out from the frame sizes.
// Those sizes are the ones the metrics test at the end expects, so a changed metric shifts the
// expected values of the other tests too.
struct FrameCase {
    const char* what;
    DWORD style;
    DWORD exStyle;
    HMENU menu;
    RECT client;  // in window coordinates of a 200 x 150 window
};

// The frame is taken off each side of the 200 x 150 window. An overlapped window keeps 4 on the
// left and 4 + 20 = 24 on top, and ends at 200 - 4 = 196 and 150 - 4 = 146. A menu bar moves the
// top to 42, and scroll bars move the right to 200 - 4 - 17 = 179 and the bottom to 150 - 4 - 17 =
// 129.
TEST_F(GeometryTest, ClientRectangleFollowsTheFrameStyle) {
    HWND parent = Make(WS_POPUP, 0, 0, 400, 400);
    // Frame 4 (thick or dialog), border 1, caption 20 with its line, menu
    // bar 18, scroll bars 17.
    const FrameCase cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, 0, {4, 24, 196, 146}},
        {"overlapped window with menu", WS_OVERLAPPEDWINDOW, 0, 0x0042, {4, 42, 196, 146}},
        {"dialog frame popup", WS_POPUP | WS_DLGFRAME, 0, 0, {4, 4, 196, 146}},
        {"modal dialog with caption", WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, 0,
         {4, 24, 196, 146}},
        {"caption without thick frame", WS_POPUP | WS_CAPTION, 0, 0, {1, 21, 199, 149}},
        {"bordered popup", WS_POPUP | WS_BORDER, 0, 0, {1, 1, 199, 149}},
        {"plain popup", WS_POPUP, 0, 0, {0, 0, 200, 150}},
        {"bordered child with scroll bars", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 7,
         {1, 1, 182, 132}},
        {"child with vertical scroll bar", WS_CHILD | WS_VSCROLL, 0, 7, {0, 0, 183, 150}},
        {"thick frame with both scroll bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 0, 0,
         {4, 24, 179, 129}},
    };
    for (const FrameCase& c : cases) {
        bool child = (c.style & WS_CHILD) != 0;
        // For a child the menu argument carries its id, so the 7 in the table adds no menu bar to
        // the expected rectangle.
        HWND w = Make(c.style, 30, 40, 200, 150, child ? parent : 0, c.menu, c.exStyle);
        ASSERT_NE(w, 0) << c.what;
        RECT window, client;
        GetWindowRect(w, &window);
        GetClientRect(w, &client);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        // The client origin on the screen minus the window's corner gives the thickness of the
        // left and top frame, wherever the window was placed.
        EXPECT_EQ(origin.x - window.left, c.client.left) << c.what;
        EXPECT_EQ(origin.y - window.top, c.client.top) << c.what;
        // GetClientRect starts at 0, 0, so right and bottom are the width and height: 196 - 4 =
        // 192 for the first case.
        EXPECT_EQ(client.right, c.client.right - c.client.left) << c.what;
        EXPECT_EQ(client.bottom, c.client.bottom - c.client.top) << c.what;
        DestroyWindow(w);
    }
}

TEST_F(GeometryTest, TinyWindowsHaveAnEmptyClientArea) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 5, 5, 0, 0);
    RECT client;
    GetClientRect(w, &client);
    // The frame and scroll bars need more room than a 0 x 0 window has, so the client size must
    // stop at zero instead of going negative.
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    RECT window;
    GetWindowRect(w, &window);
    EXPECT_EQ(window.left, 5);
    EXPECT_EQ(window.right, 5);
}

TEST_F(GeometryTest, ProcedureMayAnswerNcCalcSizeItself) {
    g_reaction = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NCCALCSIZE) return std::nullopt;
        // lParam points to the proposed rectangle, and whatever the procedure leaves in it becomes
        // the client area.
        auto* r = reinterpret_cast<RECT*>(lParam);
        r->left += 10;
        r->top += 10;
        return 0;
    };
    HWND w = Make(WS_POPUP | WS_BORDER, 0, 0, 100, 100);
    RECT client;
    GetClientRect(w, &client);
    // Only the 10 taken by the reaction counts, 100 - 10 = 90; the border of WS_BORDER is not
    // subtracted because the default handling never ran.
    EXPECT_EQ(client.right, 90);
    EXPECT_EQ(client.bottom, 90);
}

TEST_F(GeometryTest, MovingAndSizingReportTheClientArea) {
    HWND parent = Make(WS_POPUP, 100, 50, 300, 300);
    HWND child = MakeChild(parent, 1, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 40);
    g_received.clear();

    MoveWindow(child, 20, 30, 50, 40, TRUE);
    // A pure move sends no WM_SIZE, and the pure resize below sends no WM_MOVE.
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCALCSIZE, WM_MOVE}));
    // WM_MOVE gives the corner of the client area within the parent, so the border of 1 turns 20,
    // 30 into 21, 31.
    EXPECT_EQ(FirstOf(child, WM_MOVE)->lParam, MAKELPARAM(21, 31));

    g_received.clear();
    MoveWindow(child, 20, 30, 80, 60, TRUE);
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCALCSIZE, WM_SIZE}));
    EXPECT_EQ(FirstOf(child, WM_SIZE)->wParam, SIZE_RESTORED);
    // The size is that of the client area too: 80 - 2 = 78 and 60 - 2 = 58.
    EXPECT_EQ(FirstOf(child, WM_SIZE)->lParam, MAKELPARAM(78, 58));

    g_received.clear();
    MoveWindow(child, 20, 30, 80, 60, TRUE);
    // The same rectangle again is no change, so not even WM_NCCALCSIZE is sent.
    EXPECT_TRUE(MessagesOf(child).empty());

    g_received.clear();
    // SWP_NOMOVE makes the two zeros meaningless: the child stays at 20, 30 and ends at 120 + 10 =
    // 130 and 80 + 12 = 92.
    SetWindowPos(child, 0, 0, 0, 10, 12, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 120);  // parent origin 100, 50 plus 20, 30
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 130);
    EXPECT_EQ(r.bottom, 92);
    // Now the size arguments are ignored, so the 99s have no effect and the height stays 12.
    SetWindowPos(child, 0, 1, 2, 99, 99, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 101);
    EXPECT_EQ(r.bottom - r.top, 12);

    // Moving the parent carries the child along.
    MoveWindow(parent, 0, 0, 300, 300, TRUE);
    GetWindowRect(child, &r);
    // The child's position is relative to its parent: with the parent at 0, 0 its own offset of 1,
    // 2 is also its screen position.
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
}

TEST_F(GeometryTest, ClientAndScreenCoordinatesConvert) {
    HWND top = Make(WS_OVERLAPPEDWINDOW, 100, 60, 300, 200);
    HWND child = MakeChild(top, 1, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 50, 50);
    POINT p{3, 4};
    ClientToScreen(child, &p);
    // top client at 104, 84; child client at +11, +21
    EXPECT_EQ(p.x, 104 + 11 + 3);
    EXPECT_EQ(p.y, 84 + 21 + 4);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    POINT unchanged{7, 8};
    ClientToScreen(0x1357, &unchanged);
    EXPECT_EQ(unchanged.x, 7);
    // A null point has to be tolerated; there is no result to compare, so getting past this line
    // is the check.
    ClientToScreen(child, nullptr);
    RECT r{1, 1, 1, 1};
    GetWindowRect(0x1357, &r);
    // Unlike ClientToScreen, which leaves its point alone, GetWindowRect clears the rectangle for
    // an invalid window.
    EXPECT_EQ(r.right, 0);
}

TEST_F(GeometryTest, WindowFromPointFindsTheDeepestVisibleWindow) {
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
    HWND front = Make(WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
    HWND child = MakeChild(back, 1, WS_CHILD | WS_VISIBLE, 10, 10, 50, 50);
    HWND hidden = MakeChild(back, 2, WS_CHILD, 100, 10, 50, 50);
    HWND disabled = MakeChild(back, 3, WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 100, 50, 50);
    struct Case {
        int16_t x, y;
        HWND expected;
    };
    // Hidden and disabled children are passed over, so 110, 20 and 20, 110 give their parent. At
    // 250, 250 both top-level windows match and the one in front wins; 350, 20 lies outside them
    // all and gives 0.
    for (Case c : {Case{20, 20, child}, Case{5, 5, back}, Case{110, 20, back},
                   Case{20, 110, back}, Case{250, 250, front}, Case{350, 20, 0}}) {
        EXPECT_EQ(WindowFromPoint(POINT{c.x, c.y}), c.expected) << c.x << "," << c.y;
    }
    (void)hidden;
    (void)disabled;
}

TEST_F(GeometryTest, ShowWindowReportsThePreviousVisibility) {
    HWND w = Make(WS_OVERLAPPEDWINDOW);
    g_received.clear();
    // The result is the visibility before the call, so showing a hidden window successfully
    // returns FALSE.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(w));
    const Received* shown = FirstOf(w, WM_SHOWWINDOW);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->wParam, TRUE);
    EXPECT_TRUE(ShowWindow(w, SW_SHOWNA));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(ShowWindow(0x2222, SW_SHOW));

    // A child is visible only while its parent is.
    HWND child = MakeChild(w, 1);
    // The child's own state does not change here: w is hidden at this point, and showing w alone
    // makes the child visible.
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(GeometryTest, MinimiseMaximiseAndRestore) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150);
    g_received.clear();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_FALSE(IsIconic(w));
    RECT r;
    GetWindowRect(w, &r);
    // The frame lies just off the screen; caption and client fill it.
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.top, -4);
    EXPECT_EQ(r.right, 644);
    EXPECT_EQ(r.bottom, 484);
    const Received* size = FirstOf(w, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MAXIMIZED);
    // The client area is 648 - 8 = 640 wide and 488 - 8 - 20 = 460 high.
    EXPECT_EQ(size->lParam, MAKELPARAM(640, 460));

    g_received.clear();
    ShowWindow(w, SW_SHOWMINIMIZED);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    size = FirstOf(w, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MINIMIZED);

    g_received.clear();
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    GetWindowRect(w, &r);
    // The normal rectangle survives both state changes: 50 + 200 = 250 and 60 + 150 = 210.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 250);
    EXPECT_EQ(r.bottom, 210);
    size = FirstOf(w, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    // Inside the frame that leaves 200 - 8 = 192 by 150 - 8 - 20 = 122.
    EXPECT_EQ(size->lParam, MAKELPARAM(192, 122));

    HWND startsMaximized = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(startsMaximized));
    EXPECT_TRUE(IsWindowVisible(startsMaximized));
}

TEST_F(GeometryTest, MetricsAndColoursOfTheVgaDefaultScheme) {
    struct Metric {
        int16_t index;
        int16_t value;
    };
    // An index without a metric, such as 999, gives 0.
    for (Metric m : {Metric{SM_CXSCREEN, 640}, Metric{SM_CYSCREEN, 480}, Metric{SM_CYCAPTION, 20},
                     Metric{SM_CXBORDER, 1}, Metric{SM_CYBORDER, 1}, Metric{SM_CXDLGFRAME, 4},
                     Metric{SM_CYDLGFRAME, 4}, Metric{SM_CXFRAME, 4}, Metric{SM_CYFRAME, 4},
                     Metric{SM_CYMENU, 18}, Metric{SM_CXVSCROLL, 17}, Metric{SM_CYHSCROLL, 17},
                     Metric{SM_CXICON, 32}, Metric{SM_CYICON, 32}, Metric{999, 0}}) {
        EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    }
    struct Colour {
        int16_t index;
        COLORREF value;
    };
    // A COLORREF has red in its low byte, so 0x800000 is dark blue and 0x808000 is teal. The
    // indexes -1 and 21 lie outside the table and give 0.
    for (Colour c : {Colour{COLOR_WINDOW, 0xFFFFFF}, Colour{COLOR_WINDOWTEXT, 0},
                     Colour{COLOR_BTNFACE, 0xC0C0C0}, Colour{COLOR_BTNSHADOW, 0x808080},
                     Colour{COLOR_HIGHLIGHT, 0x800000}, Colour{COLOR_HIGHLIGHTTEXT, 0xFFFFFF},
                     Colour{COLOR_ACTIVECAPTION, 0x800000}, Colour{COLOR_CAPTIONTEXT, 0xFFFFFF},
                     Colour{COLOR_INACTIVECAPTION, 0xFFFFFF}, Colour{COLOR_WINDOWFRAME, 0},
                     Colour{COLOR_BACKGROUND, 0x808000}, Colour{COLOR_GRAYTEXT, 0x808080},
                     Colour{-1, 0}, Colour{21, 0}}) {
        EXPECT_EQ(GetSysColor(c.index), c.value) << c.index;
    }
}

}  // namespace
