// Update regions and WM_PAINT: invalidation, validation, the paint order,
// background erasing, and what changes of position, visibility and z-order
// expose.
#include "paint_test_support.h"

namespace {

using namespace painttest;

// Follows update regions from invalidation to the screen. Each test creates windows of known
// colour and place, pumps messages until they are painted, usually clears the records, and then
// makes one change and pumps again. The results are checked in two ways: the recorded paints give
// order, count and rcPaint in client coordinates, and the pixels show in screen coordinates what
// was really drawn. Without the first pump the paints from creation would mix with those under
// test.
RECT R(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

using PaintUpdate = PaintTest;

TEST_F(PaintUpdate, QueueGivesPaintParentsFirstTopLevelWindowsInZOrder) {
    // The window created later lies on top, so upper comes first. Its child follows it directly,
    // before the lower top-level window gets its turn.
    HWND lower = Plain(10, 10, 100, 100, kRed);
    HWND upper = Plain(50, 50, 100, 100, kBlue);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, upper, kGreen);
    ASSERT_TRUE(lower && upper && child);
    PlatformPumpMessages();
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{upper, child, lower}));
    Clear();
    PlatformPumpMessages();
    EXPECT_TRUE(g_paints.empty()) << "BeginPaint validated every window";
}

TEST_F(PaintUpdate, InvalidRectanglesMergeIntoOnePaint) {
    HWND w = Plain(100, 100, 200, 150, kRed);
    PlatformPumpMessages();
    Clear();
    // The two rectangles do not touch. Their bounding box takes the smallest left and top and the
    // largest right and bottom: (10, 10, 60, 80).
    RECT a = R(10, 10, 30, 20), b = R(50, 40, 60, 80);
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT box;
    ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_TRUE(SameRect(box, R(10, 10, 60, 80)));
    PlatformPumpMessages();
    ASSERT_EQ(g_paints.size(), 1u);
    EXPECT_TRUE(SameRect(g_paints[0].second.rcPaint, R(10, 10, 60, 80)));
    // Once painted there is no update region: the call returns FALSE and also sets the rectangle
    // to empty.
    EXPECT_FALSE(GetUpdateRect(w, &box, FALSE));
    EXPECT_TRUE(IsRectEmpty(&box));
}

TEST_F(PaintUpdate, ValidatedAreaGetsNoPaint) {
    HWND w = Plain(100, 100, 200, 150, kRed);
    PlatformPumpMessages();
    Clear();
    RECT a = R(0, 0, 100, 50);
    InvalidateRect(w, &a, TRUE);
    // This takes the left half out of the invalid area, so what remains is still one rectangle,
    // columns 50-99. A part cut from the middle would not shrink the bounding box.
    RECT part = R(0, 0, 50, 50);
    ValidateRect(w, &part);
    RECT box;
    ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_TRUE(SameRect(box, R(50, 0, 100, 50)));
    ValidateRect(w, nullptr);
    PlatformPumpMessages();
    EXPECT_TRUE(g_paints.empty());
}

TEST_F(PaintUpdate, RegionsInvalidateAndReportExactly) {
    HWND w = Plain(100, 100, 200, 150, kRed);
    PlatformPumpMessages();
    HRGN two = CreateRectRgn(0, 0, 10, 10);
    HRGN other = CreateRectRgn(100, 100, 120, 110);
    // The result goes into two, which is also a source; from here on it holds both squares, while
    // other is still the second one alone.
    CombineRgn(two, two, other, RGN_OR);
    InvalidateRgn(w, two, FALSE);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, update, FALSE), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(update, two));
    EXPECT_FALSE(PtInRegion(update, 50, 50)) << "not just the bounding box";
    // Removing the second rectangle leaves the 10 x 10 square alone, so the region is simple
    // again.
    ValidateRgn(w, other);
    EXPECT_EQ(GetUpdateRgn(w, update, FALSE), SIMPLEREGION);
    DeleteObject(two);
    DeleteObject(other);
    DeleteObject(update);
}

TEST_F(PaintUpdate, DrawingOutsideTheUpdateRegionLeavesPixelsAlone) {
    HWND w = Plain(100, 100, 200, 150, kRed);
    PlatformPumpMessages();
    ASSERT_EQ(Pixel(150, 150), kRed);
    // The window procedure fills its whole client area at WM_PAINT. With a new colour, any pixel
    // that is still red shows where the clipping to the update region held.
    g_paintColor[w] = kGreen;
    RECT small = R(20, 20, 40, 30);
    InvalidateRect(w, &small, FALSE);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(100 + 25, 100 + 25), kGreen);
    // The invalid area covers columns 20-39 and rows 20-29. The next three points lie just outside
    // it: column 19, column 40 and row 30, since right and bottom are exclusive.
    EXPECT_EQ(Pixel(100 + 19, 100 + 25), kRed);
    EXPECT_EQ(Pixel(100 + 40, 100 + 25), kRed);
    EXPECT_EQ(Pixel(100 + 25, 100 + 30), kRed);
    EXPECT_EQ(Pixel(150, 200), kRed);
}

// The class background a window is erased with.
struct BackgroundCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
    const char* name;
    HBRUSH brush;  // 0 with solid set: a solid brush of the expected colour
    COLORREF expected;
    BOOL fErase;  // what BeginPaint reports afterwards
    // When set, the test creates the brush itself and deletes it at the end, so the table holds no
    // GDI handle.
    bool solid = false;
};

// PaintTest already derives from the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second copy of that base.
class PaintErase : public PaintTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(PaintErase, BeginPaintErasesWithTheClassBrush) {
    const BackgroundCase& c = GetParam();
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintingProc;
    wc.hInstance = kInstance;
    HBRUSH solid = c.solid ? CreateSolidBrush(c.expected) : 0;
    wc.hbrBackground = c.solid ? solid : c.brush;
    wc.lpszClassName = "PaintEraseClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    // The window starts with red as its paint colour, and the first pump covers it in red. That
    // gives the case without a brush something to keep, and makes a successful erase visible in
    // the others.
    HWND w = Make(WS_POPUP | WS_VISIBLE, 200, 200, 60, 40, 0, kRed, "", 0, "PaintEraseClass");
    ASSERT_TRUE(w);
    PlatformPumpMessages();
    g_paintColor.erase(w);  // from now on the window only erases
    Clear();
    InvalidateRect(w, nullptr, TRUE);
    PlatformPumpMessages();
    ASSERT_EQ(g_paints.size(), 1u);
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 1);
    // fErase is FALSE when the background was erased while WM_ERASEBKGND was handled, and TRUE
    // when that is left to the window.
    EXPECT_EQ(g_paints[0].second.fErase, c.fErase);
    EXPECT_EQ(Pixel(230, 220), c.expected);
    // The window has to go before its class can be unregistered. TearDown tests IsWindow first, so
    // it does not destroy this one again.
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("PaintEraseClass", kInstance));
    // The class refers to the brush while it is registered, so the brush is deleted last.
    if (solid) DeleteObject(solid);
}

// A system colour is passed as its index plus one, which keeps index 0 apart from a null brush.
INSTANTIATE_TEST_SUITE_P(
    Brushes, PaintErase,
    ::testing::Values(BackgroundCase{"window", static_cast<HBRUSH>(COLOR_WINDOW + 1), kWhite, FALSE},
                      BackgroundCase{"buttonFace", static_cast<HBRUSH>(COLOR_BTNFACE + 1), RGB(192, 192, 192), FALSE},
                      BackgroundCase{"desktop", static_cast<HBRUSH>(COLOR_BACKGROUND + 1), kTeal, FALSE},
                      BackgroundCase{"caption", static_cast<HBRUSH>(COLOR_ACTIVECAPTION + 1), RGB(0, 0, 128), FALSE},
                      BackgroundCase{"solid", 0, RGB(12, 34, 56), FALSE, true},
                      // No brush: nothing is erased, the red stays and
                      // the window is told to erase itself.
                      BackgroundCase{"none", 0, kRed, TRUE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintUpdate, InvalidationWithoutEraseSendsNoEraseMessage) {
    HWND w = Plain(100, 100, 50, 50, kRed);
    PlatformPumpMessages();
    Clear();
    InvalidateRect(w, nullptr, FALSE);
    PlatformPumpMessages();
    // The paint still arrives; only the erase message is left out, because no invalidation asked
    // for it.
    EXPECT_EQ(CountOf(w, WM_ERASEBKGND), 0);
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
}

TEST_F(PaintUpdate, LowerWindowCannotPaintOverTheUpperOne) {
    HWND lower = Plain(100, 100, 100, 100, kRed);
    HWND upper = Plain(150, 150, 100, 100, kBlue);
    PlatformPumpMessages();
    // The windows overlap on the screen from 150 to 199 in both directions. (170, 170) lies in the
    // overlap, (120, 120) in the lower window alone.
    ASSERT_EQ(Pixel(170, 170), kBlue);
    InvalidateRect(lower, nullptr, TRUE);
    UpdateWindow(lower);
    EXPECT_EQ(Pixel(170, 170), kBlue);
    EXPECT_EQ(Pixel(120, 120), kRed);
    // Not even a DC of its own draws there.
    HDC dc = GetDC(lower);
    HBRUSH green = CreateSolidBrush(kGreen);
    RECT all = R(0, 0, 100, 100);
    // The rectangle covers the whole client area, so only the clipping of the DC protects the
    // upper window.
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(lower, dc);
    EXPECT_EQ(Pixel(170, 170), kBlue);
    EXPECT_EQ(Pixel(120, 120), kGreen);
    (void)upper;
}

TEST_F(PaintUpdate, MovingAWindowRepaintsWhatWasUnderIt) {
    HWND lower = Plain(100, 100, 100, 100, kRed);
    HWND upper = Plain(150, 150, 100, 100, kBlue);
    PlatformPumpMessages();
    Clear();
    MoveWindow(upper, 400, 300, 100, 100, TRUE);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(170, 170), kRed) << "the lower window painted what was uncovered";
    // This point was under the old place of the upper window but outside the lower one, so no test
    // window is left to paint it.
    EXPECT_EQ(Pixel(220, 220), kTeal) << "the desktop painted its part";
    EXPECT_EQ(Pixel(420, 320), kBlue);
    ASSERT_FALSE(g_paints.empty());
    // Without this flag the loop would also pass if the lower window had never been painted.
    bool lowerPainted = false;
    for (const auto& p : g_paints) {
        if (p.first == lower) {
            lowerPainted = true;
            EXPECT_TRUE(SameRect(p.second.rcPaint, R(50, 50, 100, 100))) << "only the uncovered part";
        }
    }
    EXPECT_TRUE(lowerPainted);
}

TEST_F(PaintUpdate, HidingAndShowingRepaint) {
    HWND lower = Plain(100, 100, 100, 100, kRed);
    HWND upper = Plain(150, 150, 100, 100, kBlue);
    PlatformPumpMessages();
    ShowWindow(upper, SW_HIDE);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(170, 170), kRed);
    EXPECT_EQ(Pixel(220, 220), kTeal);
    // Hiding the active window activated the lower one, which rose: shown
    // without activation the upper window now stays behind it.
    Clear();
    ShowWindow(upper, SW_SHOWNA);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(170, 170), kRed);
    EXPECT_EQ(Pixel(220, 220), kBlue);
    // The lower window lost nothing that it has to repaint, so it gets no message.
    EXPECT_EQ(PaintOrder(), std::vector<HWND>{upper});
    Clear();
    // Unlike SW_SHOWNA this activates the window and so raises it; the part that was behind the
    // lower window now has to be painted.
    ShowWindow(upper, SW_SHOW);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(170, 170), kBlue);
    EXPECT_EQ(PaintOrder(), std::vector<HWND>{upper}) << "only the part it uncovered";
    (void)lower;
}

TEST_F(PaintUpdate, RaisingAWindowPaintsWhatItUncovers) {
    HWND lower = Plain(100, 100, 100, 100, kRed);
    HWND upper = Plain(150, 150, 100, 100, kBlue);
    PlatformPumpMessages();
    Clear();
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros irrelevant: only the z-order changes. The
    // overlap is (50, 50, 100, 100) in the lower window's client coordinates.
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(170, 170), kRed);
    EXPECT_EQ(Pixel(220, 220), kBlue);
    ASSERT_EQ(g_paints.size(), 1u);
    EXPECT_EQ(g_paints[0].first, lower);
    EXPECT_TRUE(SameRect(g_paints[0].second.rcPaint, R(50, 50, 100, 100)));
    Clear();
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlatformPumpMessages();
    EXPECT_TRUE(g_paints.empty()) << "already on top: nothing to paint";
    (void)upper;
}

TEST_F(PaintUpdate, ParentWithClipChildrenCannotPaintOverItsChild) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 200, 200, 0, kGreen);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, parent, kBlue);
    PlatformPumpMessages();
    Clear();
    InvalidateRect(parent, nullptr, TRUE);
    // UpdateWindow paints the parent alone, without running the queue, so a blue child pixel
    // cannot come from a repaint of the child.
    UpdateWindow(parent);
    EXPECT_EQ(Pixel(160, 160), kBlue);
    EXPECT_EQ(Pixel(120, 120), kGreen);
    EXPECT_EQ(CountOf(child, WM_PAINT), 0) << "the child was not invalidated";
}

TEST_F(PaintUpdate, ParentWithoutClipChildrenRepaintsItsChildAfterIt) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, 0, kGreen);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, parent, kBlue);
    PlatformPumpMessages();
    Clear();
    InvalidateRect(parent, nullptr, TRUE);
    PlatformPumpMessages();
    // Without WS_CLIPCHILDREN the parent's fill runs across the child. The child therefore has to
    // be invalidated along with it and painted second, or its area would stay green.
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent, child}));
    EXPECT_EQ(Pixel(160, 160), kBlue);
}

TEST_F(PaintUpdate, ChildIsClippedToItsParent) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 100, 100, 0, kGreen);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 80, 80, 60, 60, parent, kBlue);
    PlatformPumpMessages();
    // The child starts at screen 180 and would reach 239, but the parent ends at 199. So 190 is in
    // both and 210 only in the cut-off part.
    EXPECT_EQ(Pixel(190, 190), kBlue);
    EXPECT_EQ(Pixel(210, 210), kTeal) << "nothing of the child outside the parent";
    (void)child;
}

TEST_F(PaintUpdate, SizingRepaintsAllOrOnlyTheNewPartByClassStyle) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintingProc;
    wc.hInstance = kInstance;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpszClassName = "PaintRedrawClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND redraw = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, 0, kRed, "", 0, "PaintRedrawClass");
    HWND plain = Plain(10, 200, 100, 50, kRed);
    PlatformPumpMessages();
    Clear();
    // Both windows grow from 100 to 150 in width and keep their height. They do not overlap, so
    // neither resize exposes the other.
    SetWindowPos(redraw, 0, 0, 0, 150, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(plain, 0, 0, 0, 150, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlatformPumpMessages();
    ASSERT_EQ(g_paints.size(), 2u);
    for (const auto& p : g_paints) {
        if (p.first == redraw) {
            // With the redraw styles the whole client area is invalid after the resize; the plain
            // class gets only the new columns 100-149.
            EXPECT_TRUE(SameRect(p.second.rcPaint, R(0, 0, 150, 50)));
        } else if (p.first == plain) {
            EXPECT_TRUE(SameRect(p.second.rcPaint, R(100, 0, 150, 50)));
        }
    }
    // The class can be unregistered only after its window is gone.
    DestroyWindow(redraw);
    EXPECT_TRUE(UnregisterClass("PaintRedrawClass", kInstance));
}

TEST_F(PaintUpdate, UpdateWindowPaintsAtOnceOnlyWhenNeeded) {
    HWND w = Plain(100, 100, 50, 50, kRed);
    PlatformPumpMessages();
    Clear();
    // Nothing is invalid yet, so no WM_PAINT is sent. The later calls deliver theirs before they
    // return, since this test does not pump again.
    UpdateWindow(w);
    EXPECT_EQ(CountOf(w, WM_PAINT), 0);
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    EXPECT_EQ(CountOf(w, WM_PAINT), 1);
    // With neither a rectangle nor a region the whole window is invalidated, and RDW_UPDATENOW
    // paints it within the call.
    RedrawWindow(w, nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(CountOf(w, WM_PAINT), 2);
}

TEST_F(PaintUpdate, SetRedrawFalseHoldsPaintingBack) {
    HWND w = Plain(100, 100, 50, 50, kRed);
    PlatformPumpMessages();
    SendMessage(w, WM_SETREDRAW, FALSE, 0);
    Clear();
    // A new colour tells the two stages apart: red means no paint got through, blue means the held
    // one was delivered. Nothing is invalidated again after redraw is turned back on.
    g_paintColor[w] = kBlue;
    InvalidateRect(w, nullptr, TRUE);
    PlatformPumpMessages();
    EXPECT_EQ(CountOf(w, WM_PAINT), 0);
    EXPECT_EQ(Pixel(120, 120), kRed);
    SendMessage(w, WM_SETREDRAW, TRUE, 0);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(120, 120), kBlue) << "the invalidation waited";
}

TEST_F(PaintUpdate, WindowsThatAreGoneOrInvalidFailCleanly) {
    PAINTSTRUCT ps;
    // Any non-zero value will do; it shows that a failing BeginPaint clears hdc and does not leave
    // it as it was.
    ps.hdc = 77;
    EXPECT_EQ(BeginPaint(0x5555, &ps), 0);
    EXPECT_EQ(ps.hdc, 0);
    EXPECT_EQ(BeginPaint(0x5555, nullptr), 0);
    EndPaint(0x5555, nullptr);
    EXPECT_EQ(GetDC(0x5555), 0);
    EXPECT_EQ(ReleaseDC(0, 0x7777), 0);
    // The calls without a result only have to return for a window that does not exist.
    InvalidateRect(0x5555, nullptr, TRUE);
    ValidateRect(0x5555, nullptr);
    UpdateWindow(0x5555);
    RECT r;
    EXPECT_FALSE(GetUpdateRect(0x5555, &r, TRUE));
    EXPECT_FALSE(RedrawWindow(0x5555, nullptr, 0, RDW_INVALIDATE));
    ScrollWindow(0x5555, 1, 1, nullptr, nullptr);

    // A DC kept past its window's end draws nothing.
    HWND w = Plain(100, 100, 50, 50, kRed);
    PlatformPumpMessages();
    HDC dc = GetDC(w);
    DestroyWindow(w);
    PlatformPumpMessages();
    // Whatever the screen shows after the window has gone is the reference, so the test does not
    // depend on a particular colour.
    COLORREF before = Pixel(120, 120);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT all = R(0, 0, 50, 50);
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    EXPECT_EQ(Pixel(120, 120), before);
    // The stale DC can still be given back, although its window no longer exists.
    EXPECT_EQ(ReleaseDC(w, dc), 1);
}

TEST_F(PaintUpdate, WindowDcReachesTheFrameAndClientDcDoesNot) {
    HWND w = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 50, 50, 0, kRed);
    PlatformPumpMessages();
    ASSERT_EQ(Pixel(100, 100), kBlack) << "the border";
    HBRUSH green = CreateSolidBrush(kGreen);
    // This reaches past the 50 x 50 window on every side, so the limits seen below come from the
    // DC and not from the rectangle.
    RECT all = R(-5, -5, 60, 60);
    HDC client = GetDC(w);
    FillRect(client, &all, green);
    ReleaseDC(w, client);
    EXPECT_EQ(Pixel(100, 100), kBlack);
    // The border is one pixel wide, so the client area begins at screen (101, 101).
    EXPECT_EQ(Pixel(101, 101), kGreen);
    // The origin of this DC is the corner of the window, not of the client area, so the same fill
    // now covers the border too.
    HDC whole = GetWindowDC(w);
    FillRect(whole, &all, green);
    ReleaseDC(w, whole);
    EXPECT_EQ(Pixel(100, 100), kGreen);
    EXPECT_EQ(Pixel(99, 99), kTeal) << "nothing outside the window";
    DeleteObject(green);
}

}  // namespace
