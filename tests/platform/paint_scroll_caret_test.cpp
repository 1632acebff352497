// ScrollWindow and the caret.
#include "paint_test_support.h"

namespace {

using namespace painttest;

// Scrolls windows and moves a caret, then checks the screen pixel by pixel. Each test first pumps
// messages so that the paint caused by creating its windows is done; what is seen afterwards comes
// from the call under test. Pixels are read in screen coordinates, while update areas and caret
// positions are in client coordinates, so a window at (100, 100) shows its client point (50, 25)
// at (150, 125).
RECT R(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// Draws straight through a client DC, outside WM_PAINT, to leave marks that differ from the
// window's own colour. The marks are not remembered anywhere: the next WM_PAINT covering them
// fills with the window's colour again.
void FillClient(HWND w, const RECT& r, COLORREF color) {
    HDC dc = GetDC(w);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
}

using PaintScroll = PaintTest;

TEST_F(PaintScroll, PixelsMoveAndTheUncoveredStripIsInvalidated) {
    HWND w = Plain(100, 100, 100, 100, kWhite);
    PlatformPumpMessages();
    FillClient(w, R(0, 40, 100, 50), kBlue);  // a blue band at rows 40-49
    ScrollWindow(w, 0, -20, nullptr, nullptr);
    // Rows 40-49 are now rows 20-29, so screen row 125 is inside the band. Screen row 145 shows
    // what used to be at row 65.
    EXPECT_EQ(Pixel(150, 125), kBlue) << "the band moved up by 20";
    EXPECT_EQ(Pixel(150, 145), kWhite);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
    RECT expected = R(0, 80, 100, 100);
    EXPECT_TRUE(EqualRect(&update, &expected));
}

TEST_F(PaintScroll, CoveredPartsArriveAsInvalidAreaNotAsStalePixels) {
    HWND w = Plain(100, 100, 100, 100, kWhite);
    HWND cover = Plain(100, 160, 100, 20, kGreen);  // over rows 60-79 of w
    PlatformPumpMessages();
    Clear();
    ScrollWindow(w, 0, -30, nullptr, nullptr);
    EXPECT_EQ(Pixel(150, 170), kGreen) << "the covering window is untouched";
    // GetUpdateRgn fills a region that already exists, so an empty one is made first.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w, update, FALSE);
    EXPECT_TRUE(PtInRegion(update, 50, 35)) << "rows 60-79 had no pixels to give: rows 30-49 are invalid";
    EXPECT_TRUE(PtInRegion(update, 50, 85)) << "the uncovered strip";
    // Row 10 received the pixels of row 40, which was not covered, so it stays valid.
    EXPECT_FALSE(PtInRegion(update, 50, 10));
    DeleteObject(update);
    (void)cover;
}

TEST_F(PaintScroll, ScrollRectangleLimitsWhatMovesAndChildrenStay) {
    HWND w = Plain(100, 100, 100, 100, kWhite);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 60, 60, 20, 20, w, kRed);
    PlatformPumpMessages();
    FillClient(w, R(0, 10, 50, 20), kBlue);
    RECT area = R(0, 0, 50, 50);
    // The band fills columns 0-49 and would reach column 59 after the move; it is cut off at 50,
    // the right edge of the area.
    ScrollWindow(w, 10, 0, &area, nullptr);
    EXPECT_EQ(Pixel(100 + 55, 100 + 15), kWhite) << "nothing moved out of the rectangle";
    EXPECT_EQ(Pixel(100 + 45, 100 + 15), kBlue);
    EXPECT_EQ(Pixel(100 + 5, 100 + 15), kBlue) << "the uncovered column is still to be painted";
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 160);
}

TEST_F(PaintScroll, WithoutRectangleChildrenMoveWithThePixels) {
    HWND w = Plain(100, 100, 100, 100, kWhite);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 20, 20, 20, w, kRed);
    PlatformPumpMessages();
    Clear();
    // The child moves from (120, 120) to (150, 130) on the screen.
    ScrollWindow(w, 30, 10, nullptr, nullptr);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(Pixel(155, 135), kRed) << "its pixels came along";
    EXPECT_NE(LastOf(child, WM_MOVE), nullptr);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(125, 125), kWhite) << "the old place was repainted by the parent";
}

using PaintCaret = PaintTest;

TEST_F(PaintCaret, ShowsByInversionAndHidesWithoutTrace) {
    HWND w = Plain(100, 100, 100, 50, kWhite);
    PlatformPumpMessages();
    CreateCaret(w, 0, 2, 12);
    SetCaretPos(10, 5);
    EXPECT_EQ(Pixel(110, 105), kWhite) << "hidden until ShowCaret";
    ShowCaret(w);
    EXPECT_EQ(Pixel(110, 105), kBlack);
    // The caret is 2 wide and 12 high at client (10, 5), so it covers screen columns 110-111 and
    // rows 105-116. This is its last pixel.
    EXPECT_EQ(Pixel(111, 116), kBlack);
    EXPECT_EQ(Pixel(112, 105), kWhite);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 5);
    SetCaretPos(40, 5);
    EXPECT_EQ(Pixel(110, 105), kWhite) << "moved away without a trace";
    EXPECT_EQ(Pixel(140, 105), kBlack);
    // Hiding is counted: two calls to HideCaret need two calls to ShowCaret.
    HideCaret(w);
    HideCaret(w);
    ShowCaret(w);
    EXPECT_EQ(Pixel(140, 105), kWhite) << "hidden twice, shown once";
    ShowCaret(w);
    EXPECT_EQ(Pixel(140, 105), kBlack);
    DestroyCaret();
    EXPECT_EQ(Pixel(140, 105), kWhite);
}

TEST_F(PaintCaret, SurvivesRepaintingUnderIt) {
    HWND w = Plain(100, 100, 100, 50, kWhite);
    PlatformPumpMessages();
    CreateCaret(w, 0, 2, 12);
    SetCaretPos(10, 5);
    ShowCaret(w);
    ASSERT_EQ(Pixel(110, 105), kBlack);
    // The window paints over the caret: BeginPaint takes it off, EndPaint
    // puts it back, so it is neither doubled nor lost.
    InvalidateRect(w, nullptr, TRUE);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(110, 105), kBlack);
    // A window over it and away again.
    HWND cover = Plain(90, 90, 50, 50, kGreen);
    PlatformPumpMessages();
    DestroyWindow(cover);
    PlatformPumpMessages();
    EXPECT_EQ(Pixel(110, 105), kBlack);
    // Next to the caret the window's own white is back, with no green left from the cover.
    EXPECT_EQ(Pixel(115, 105), kWhite);
    DestroyCaret();
    // Removal by inversion gives white only if the caret was drawn exactly once.
    EXPECT_EQ(Pixel(110, 105), kWhite);
}

TEST_F(PaintCaret, OtherWindowsCannotShowOrHideIt) {
    HWND w = Plain(100, 100, 100, 50, kWhite);
    HWND other = Plain(300, 100, 50, 50, kWhite);
    PlatformPumpMessages();
    CreateCaret(w, 0, 2, 12);
    ShowCaret(other);
    // No position was set, so the caret sits at the client origin, screen (100, 100).
    EXPECT_EQ(Pixel(100, 100), kWhite);
    ShowCaret(w);
    EXPECT_EQ(Pixel(100, 100), kBlack);
    HideCaret(other);
    EXPECT_EQ(Pixel(100, 100), kBlack);
    DestroyWindow(w);
    PlatformPumpMessages();
    ShowCaret(0);  // the caret went with its window
    SetCaretPos(1, 1);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
}

}  // namespace
