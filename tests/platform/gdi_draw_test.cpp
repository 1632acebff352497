// Lines and filled shapes land on the pixels Windows draws: end points left
// out, rectangles inside their bounds with right and bottom excluded, pens
// inside, null pens and brushes, binary raster operations.
#include "gdi_test_support.h"

namespace {

using namespace gditest;

// The first line paints x = 1 to 5 and the second starts at (6, 1), which fills the corner. The
// last points of the second and third lines, (6, 4) and (3, 5), stay white.
TEST(GdiLines, LeaveOutTheirEndPoint) {
    Canvas c(8, 6);
    MoveTo(c.dc(), 1, 1);
    LineTo(c.dc(), 6, 1);  // horizontal
    LineTo(c.dc(), 6, 4);  // vertical, from the end of the first
    MoveTo(c.dc(), 0, 2);
    LineTo(c.dc(), 3, 5);  // diagonal
    EXPECT_EQ(c.Picture(), Rows({
                               "........",
                               ".######.",
                               "#.....#.",
                               ".#....#.",
                               "..#.....",
                               "........",
                           }));
}

TEST(GdiLines, MoveToReportsThePreviousPositionAndLineToMovesIt) {
    Canvas c(4, 4);
    MoveTo(c.dc(), 3, 2);
    // The previous position comes back packed, with x in the low word and y in the high word.
    DWORD old = MoveTo(c.dc(), 1, 1);
    EXPECT_EQ(LOWORD(old), 3);
    EXPECT_EQ(HIWORD(old), 2);
    LineTo(c.dc(), 2, 3);
    POINT p;
    ASSERT_TRUE(GetCurrentPositionEx(c.dc(), &p));
    // The position becomes the end point given to LineTo, although that pixel itself is not
    // painted.
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    MoveToEx(c.dc(), -1, 0, &p);
    EXPECT_EQ(p.x, 2);
    // Each coordinate is packed as 16 bits, so x = -1 fills the low word with ones and must not
    // spill into y.
    EXPECT_EQ(GetCurrentPosition(c.dc()), static_cast<DWORD>(MAKELONG(-1, 0)));
}

// Each segment leaves its end to the next one, which makes 3 + 2 + 3 + 2 = 10 pixels. The last
// point repeats the first, so painting it as well would invert (1, 1) a second time and leave a
// hole in the corner.
TEST(GdiLines, PolylineTouchesEachCornerOnceAndLeavesOutTheLastPoint) {
    Canvas c(6, 5);
    SetROP2(c.dc(), R2_NOT);  // a pixel drawn twice would come back white
    POINT pts[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}};
    Polyline(c.dc(), pts, 5);
    EXPECT_EQ(c.Picture(), Rows({
                               "......",
                               ".####.",
                               ".#..#.",
                               ".####.",
                               "......",
                           }));
}

// The pen alternates three pixels of ink with three of gap, and both rows start with ink because
// the pattern begins anew after MoveTo. In the default opaque mode the gaps take the background
// colour; in transparent mode they keep what was there.
TEST(GdiLines, DottedPenLeavesGapsOfTheBackgroundColour) {
    Canvas c(12, 2);
    {
        Selected pen(c.dc(), CreatePen(PS_DOT, 1, kBlack));
        SetBkColor(c.dc(), kRed);
        MoveTo(c.dc(), 0, 0);
        LineTo(c.dc(), 12, 0);
        SetBkMode(c.dc(), TRANSPARENT);
        MoveTo(c.dc(), 0, 1);
        LineTo(c.dc(), 12, 1);
    }
    EXPECT_EQ(c.Picture(), Rows({"###rrr###rrr", "###...###..."}));
}

// A pen of width 5 reaches two pixels to either side of the line, so it covers y = 3 to 7. Rows 2
// and 8 are the first that must stay white.
TEST(GdiLines, WidePenCoversItsWidthAndNullPenDrawsNothing) {
    Canvas c(20, 12);
    {
        Selected pen(c.dc(), CreatePen(PS_SOLID, 5, kBlack));
        MoveTo(c.dc(), 5, 5);
        LineTo(c.dc(), 15, 5);
    }
    // Five rows thick around y = 5, every column from 5 to 15.
    for (int y = 3; y <= 7; ++y) EXPECT_EQ(c.At(10, y), kBlack) << y;
    EXPECT_EQ(c.At(10, 2), kWhite);
    EXPECT_EQ(c.At(10, 8), kWhite);
    c.Clear(kWhite);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    MoveTo(c.dc(), 0, 0);
    // The line runs from corner to corner, so a null pen that painted anything would leave ink on
    // the canvas.
    LineTo(c.dc(), 19, 11);
    EXPECT_EQ(c.Inked(), 0);
}

// The bounds [1, 6) x [1, 5) put the outline on columns 1 and 5 and rows 1 and 4, leaving 3 x 2
// pixels for the brush. No pen is selected here, so the black outline comes from the DC's default
// one.
TEST(GdiRectangle, PenOutlineAndBrushFillStayInsideTheBounds) {
    Canvas c(8, 6);
    {
        Selected brush(c.dc(), CreateSolidBrush(kRed));
        Rectangle(c.dc(), 1, 1, 6, 5);
    }
    EXPECT_EQ(c.Picture(), Rows({
                               "........",
                               ".#####..",
                               ".#rrr#..",
                               ".#rrr#..",
                               ".#####..",
                               "........",
                           }));
}

// A pen centred on the edge would spill one pixel over the bounds. Kept inside, it takes two
// pixels from each side of the 7 x 6 area, and 3 x 2 remain for the brush.
TEST(GdiRectangle, WidePenIsDrawnInsideTheBounds) {
    Canvas c(9, 8);
    {
        Selected pen(c.dc(), CreatePen(PS_SOLID, 2, kBlack));
        Selected brush(c.dc(), CreateSolidBrush(kRed));
        Rectangle(c.dc(), 1, 1, 8, 7);
    }
    EXPECT_EQ(c.Picture(), Rows({
                               ".........",
                               ".#######.",
                               ".#######.",
                               ".##rrr##.",
                               ".##rrr##.",
                               ".#######.",
                               ".#######.",
                               ".........",
                           }));
}

TEST(GdiRectangle, NullPenShrinksTheFillAndNullBrushLeavesTheInside) {
    Canvas c(7, 6);
    {
        SelectObject(c.dc(), GetStockObject(NULL_PEN));
        Selected brush(c.dc(), CreateSolidBrush(kRed));
        Rectangle(c.dc(), 1, 1, 5, 4);  // brush over [1, 4) x [1, 3)
        // The second half needs a visible outline, so the null pen is replaced before the null
        // brush is tried.
        SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    }
    EXPECT_EQ(c.Picture(), Rows({
                               ".......",
                               ".rrr...",
                               ".rrr...",
                               ".......",
                               ".......",
                               ".......",
                           }));
    // On a red ground an inside that was wrongly filled with white would show, which it would not
    // on a white one.
    c.Clear(kRed);
    SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(c.dc(), 1, 1, 5, 4);
    EXPECT_EQ(c.Picture(), Rows({
                               "rrrrrrr",
                               "r####rr",
                               "r#rr#rr",
                               "r####rr",
                               "rrrrrrr",
                               "rrrrrrr",
                           }));
}

TEST(GdiRectangle, FillRectExcludesRightAndBottomAndFrameRectDrawsOneUnitInside) {
    Canvas c(8, 6);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT fill{1, 1, 3, 3};
    EXPECT_TRUE(FillRect(c.dc(), &fill, black));
    // The right and bottom edges equal the canvas size, so the frame must fall on column 7 and row
    // 5, the last ones inside.
    RECT frame{4, 1, 8, 6};
    EXPECT_TRUE(FrameRect(c.dc(), &frame, black));
    RECT empty{5, 5, 5, 6};
    FillRect(c.dc(), &empty, black);
    EXPECT_EQ(c.Picture(), Rows({
                               "........",
                               ".##.####",
                               ".##.#..#",
                               "....#..#",
                               "....#..#",
                               "....####",
                           }));
    // A missing rectangle or an unknown brush handle makes the call fail.
    EXPECT_FALSE(FillRect(c.dc(), nullptr, black));
    EXPECT_FALSE(FillRect(c.dc(), &fill, 0xBEEF));
}

TEST(GdiRectangle, InvertRectTwiceRestoresThePixels) {
    Canvas c(4, 4);
    c.Clear(kRed);
    RECT r{1, 1, 3, 3};
    InvertRect(c.dc(), &r);
    // Inverting flips each colour component, so (255, 0, 0) becomes (0, 255, 255). The pixel (3,
    // 3) lies on the excluded corner of the rectangle and keeps its colour.
    EXPECT_EQ(c.At(1, 1), RGB(0, 255, 255));
    EXPECT_EQ(c.At(3, 3), kRed);
    InvertRect(c.dc(), &r);
    EXPECT_EQ(c.Inked(), 16);
    EXPECT_EQ(c.At(2, 2), kRed);
}

TEST(GdiShapes, EllipseAndRoundRectFillInsideTheirBounds) {
    struct Case {
        const char* name;
        BOOL (*draw)(HDC);
    } cases[] = {
        {"ellipse", [](HDC dc) { return Ellipse(dc, 2, 3, 30, 21); }},
        {"round rectangle", [](HDC dc) { return RoundRect(dc, 2, 3, 30, 21, 10, 10); }},
    };
    for (const Case& k : cases) {
        Canvas c(32, 24);
        // The brush is declared after the canvas, so it is destroyed first, while the canvas and
        // its DC still exist. The order matters wherever the two share a scope.
        Selected brush(c.dc(), CreateSolidBrush(kRed));
        ASSERT_TRUE(k.draw(c.dc())) << k.name;
        // The ink box must match the bounds passed to the shape on all four sides, so the curve
        // has to touch each edge without crossing it.
        RECT box = c.InkBox();
        EXPECT_EQ(box.left, 2) << k.name;
        EXPECT_EQ(box.top, 3) << k.name;
        EXPECT_EQ(box.right, 30) << k.name;
        EXPECT_EQ(box.bottom, 21) << k.name;
        // The centre of the bounds is ((2 + 30) / 2, (3 + 21) / 2) = (16, 12); the point above it
        // at y = 3 is where both shapes touch the top edge.
        EXPECT_EQ(c.At(16, 12), kRed) << k.name;  // the brush inside
        EXPECT_EQ(c.At(16, 3), kBlack) << k.name; // the pen on the edge
        EXPECT_EQ(c.At(2, 3), kWhite) << k.name;  // corners stay clear
    }
}

// The figure is closed without repeating the first point. Unlike Rectangle, the outline passes
// through the given points themselves, so column 6 and row 5 are painted.
TEST(GdiShapes, PolygonFillsInsideAndOutlinesEveryEdge) {
    Canvas c(8, 7);
    Selected brush(c.dc(), CreateSolidBrush(kRed));
    POINT square[] = {{1, 1}, {6, 1}, {6, 5}, {1, 5}};
    ASSERT_TRUE(Polygon(c.dc(), square, 4));
    EXPECT_EQ(c.Picture(), Rows({
                               "........",
                               ".######.",
                               ".#rrrr#.",
                               ".#rrrr#.",
                               ".#rrrr#.",
                               ".######.",
                               "........",
                           }));
    // One point makes no polygon, and a null array is refused whatever the count.
    EXPECT_FALSE(Polygon(c.dc(), square, 1));
    EXPECT_FALSE(Polygon(c.dc(), nullptr, 4));
}

// The operation works on each component bit by bit. With R2_XORPEN, F0 ^ FF = 0F, 0F ^ FF = F0 and
// 55 ^ 00 = 55; with R2_MASKPEN, F0 & 3C = 30. R2_NOT and R2_NOP ignore the pen colour.
TEST(GdiRop2, CombinesThePenWithTheDestination) {
    struct Case {
        int mode;
        COLORREF dest, pen, expected;
    } cases[] = {
        {R2_COPYPEN, kWhite, kRed, kRed},
        {R2_NOT, kRed, kBlack, RGB(0, 255, 255)},
        {R2_XORPEN, RGB(0xF0, 0x0F, 0x55), RGB(0xFF, 0xFF, 0x00), RGB(0x0F, 0xF0, 0x55)},
        {R2_MASKPEN, RGB(0xF0, 0x0F, 0x55), RGB(0x3C, 0x3C, 0xFF), RGB(0x30, 0x0C, 0x55)},
        {R2_MERGEPEN, RGB(0xF0, 0x0F, 0x00), RGB(0x0F, 0x00, 0x0F), RGB(0xFF, 0x0F, 0x0F)},
        {R2_NOP, kRed, kBlack, kRed},
        {R2_BLACK, kRed, kWhite, kBlack},
        {R2_WHITE, kRed, kBlack, kWhite},
        {R2_NOTCOPYPEN, kRed, kRed, RGB(0, 255, 255)},
    };
    for (const Case& k : cases) {
        Canvas c(4, 1);
        c.Clear(k.dest);
        Selected pen(c.dc(), CreatePen(PS_SOLID, 1, k.pen));
        EXPECT_EQ(SetROP2(c.dc(), static_cast<int16_t>(k.mode)), R2_COPYPEN);
        MoveTo(c.dc(), 0, 0);
        LineTo(c.dc(), 2, 0);
        EXPECT_EQ(c.At(0, 0), k.expected) << "mode " << k.mode;
        // The line ends before x = 2, so this pixel must keep the original colour in every mode.
        EXPECT_EQ(c.At(2, 0), k.dest) << "mode " << k.mode;
    }
}

// Since (d ^ p) ^ p = d, a second identical drawing undoes the first. This holds only if one call
// touches each pixel the same number of times as the other, with both pen and brush obeying the
// raster operation.
TEST(GdiRop2, XorRectangleDrawnTwiceLeavesNoTrace) {
    Canvas c(10, 10);
    c.Clear(RGB(10, 200, 30));
    SetROP2(c.dc(), R2_XORPEN);
    Selected brush(c.dc(), CreateSolidBrush(kRed));
    Rectangle(c.dc(), 1, 1, 9, 9);
    // Only the red component changes, 10 ^ 255 = 245, because the brush has zeros in green and
    // blue. The check shows that the first drawing had an effect to undo.
    EXPECT_EQ(c.At(4, 4), RGB(10 ^ 255, 200, 30));  // the red brush, xored
    Rectangle(c.dc(), 1, 1, 9, 9);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(c.At(x, y), RGB(10, 200, 30)) << x << "," << y;
}

// Valid pixels are x = 0 to 3 and y = 0 to 2, so (4, 0) and (0, 3) are the first ones outside.
// CLR_INVALID is no real colour and cannot be confused with a pixel's value.
TEST(GdiPixels, SetPixelAndGetPixelAgreeAndOutsideIsInvalid) {
    Canvas c(4, 3);
    EXPECT_EQ(SetPixel(c.dc(), 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc(), 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc(), 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc(), 0, 3, kBlack), CLR_INVALID);
    EXPECT_EQ(GetPixel(0x7777, 0, 0), CLR_INVALID);
}

TEST(GdiPixels, MonochromeBitmapTakesOnlyBlackAndWhite) {
    Canvas c(4, 1, true);
    // The grey is not stored: 200 is nearer to white and 40 nearer to black, and reading back
    // gives the reduced colour.
    SetPixel(c.dc(), 0, 0, RGB(200, 200, 200));
    SetPixel(c.dc(), 1, 0, RGB(40, 40, 40));
    EXPECT_EQ(c.At(0, 0), kWhite);
    EXPECT_EQ(c.At(1, 0), kBlack);
    Selected brush(c.dc(), CreateSolidBrush(RGB(255, 0, 0)));  // dark: black
    PatBlt(c.dc(), 2, 0, 2, 1, PATCOPY);
    EXPECT_EQ(c.At(3, 0), kBlack);
}

TEST(GdiBrushes, HatchAndPatternBrushesRepeatFromTheBrushOrigin) {
    Canvas c(16, 8);
    // A pattern of one black pixel in each 8 x 8 cell, at (0, 0); rows of
    // two bytes, 1 bits white.
    const uint8_t rows[16] = {0x7F, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);  // the brush keeps its own copy
    RECT all{0, 0, 16, 8};
    FillRect(c.dc(), &all, brush);
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(8, 0), kBlack);
    EXPECT_EQ(c.Inked(), 2);
    // The pattern cell now starts at (3, 2), so the black pixel repeats at x = 3 and 3 + 8 = 11.
    // In the 8 rows of the canvas only y = 2 carries it, so the count stays at two.
    SetBrushOrg(c.dc(), 3, 2);
    c.Clear(kWhite);
    FillRect(c.dc(), &all, brush);
    EXPECT_EQ(c.At(3, 2), kBlack);
    EXPECT_EQ(c.At(11, 2), kBlack);
    EXPECT_EQ(c.Inked(), 2);
    EXPECT_EQ(GetBrushOrg(c.dc()), static_cast<DWORD>(MAKELONG(3, 2)));
    DeleteObject(brush);
}

}  // namespace
