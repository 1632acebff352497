// Regions and the clip region: combining rectangle lists, and drawing that
// stays inside the clip whatever the primitive.
#include "gdi_test_support.h"

namespace {

using namespace gditest;

// Counts the points of the square [-size, size) x [-size, size) that lie in the region, with one
// PtInRegion call each. Parts beyond that square are not counted, so size has to exceed the
// coordinates in use. The negative half shows up pieces that stray left of or above the origin.
int Area(HRGN rgn, int size) {
    int n = 0;
    for (int y = -size; y < size; ++y)
        for (int x = -size; x < size; ++x) n += PtInRegion(rgn, static_cast<int16_t>(x), static_cast<int16_t>(y)) ? 1 : 0;
    return n;
}

// Two 10 x 10 squares share a 5 x 5 corner. OR counts that corner once, DIFF leaves 100 - 25 = 75,
// and XOR drops it from both squares, 75 + 75 = 150.
TEST(GdiRegions, CombineGivesTheSetOperationsOfRectangles) {
    struct Case {
        int mode;
        int type;
        int area;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, 25},        // [5,10) x [5,10)
        {RGN_OR, COMPLEXREGION, 100 + 100 - 25},
        {RGN_DIFF, COMPLEXREGION, 75},
        {RGN_XOR, COMPLEXREGION, 150},
        {RGN_COPY, SIMPLEREGION, 100},
    };
    for (const Case& k : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(5, 5, 15, 15);
        // CombineRgn writes into a region that already exists, so an empty one is made to receive
        // the result.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, static_cast<int16_t>(k.mode)), k.type) << k.mode;
        EXPECT_EQ(Area(out, 20), k.area) << k.mode;
        for (HRGN r : {a, b, out}) DeleteObject(r);
    }
}

// The halves meet at x = 5 without overlapping, since a region leaves out its right edge. Their
// union has to be merged into one rectangle to count as SIMPLEREGION.
TEST(GdiRegions, PiecesThatMakeARectangleAreASimpleRegion) {
    HRGN left = CreateRectRgn(0, 0, 5, 10);
    HRGN right = CreateRectRgn(5, 0, 10, 10);
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(both, left, right, RGN_OR), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(both, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    HRGN whole = CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(EqualRgn(both, whole));
    // The destination is also the first source here, so the operands must be read before the
    // result replaces them.
    EXPECT_EQ(CombineRgn(both, both, whole, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(both, 0x7777, whole, RGN_OR), ERROR);
    EXPECT_EQ(OffsetRgn(whole, 3, 4), SIMPLEREGION);
    GetRgnBox(whole, &box);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.bottom, 14);
    for (HRGN r : {left, right, both, whole}) DeleteObject(r);
}

TEST(GdiClip, EveryPrimitiveStaysInsideTheClip) {
    struct Case {
        const char* name;
        void (*draw)(HDC);
    } cases[] = {
        {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 20, 20, BLACKNESS); }},
        {"FillRect", [](HDC dc) { RECT r{0, 0, 20, 20}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }},
        {"Rectangle", [](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); Rectangle(dc, 0, 0, 20, 20); }},
        {"Ellipse", [](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); Ellipse(dc, -5, -5, 25, 25); }},
        {"LineTo", [](HDC dc) { for (int16_t y = 0; y < 20; ++y) { MoveTo(dc, 0, y); LineTo(dc, 20, y); } }},
        {"TextOut", [](HDC dc) { TextOut(dc, 0, 0, "WWWWWWWW", 8); TextOut(dc, 0, 10, "WWWWWWWW", 8); }},
        {"SetPixel", [](HDC dc) { for (int16_t y = 0; y < 20; ++y) for (int16_t x = 0; x < 20; ++x) SetPixel(dc, x, y, 0); }},
    };
    for (const Case& k : cases) {
        Canvas c(20, 20);
        c.Clear(kWhite);
        EXPECT_EQ(IntersectClipRect(c.dc(), 4, 4, 16, 16), SIMPLEREGION);
        EXPECT_EQ(ExcludeClipRect(c.dc(), 8, 8, 12, 12), COMPLEXREGION);
        k.draw(c.dc());
        SelectClipRgn(c.dc(), 0);
        // Four bands tile the frame around the clip without overlap: 80 + 80 + 48 + 48 = 256
        // pixels, which is 400 less the 12 x 12 clip square.
        EXPECT_EQ(c.Inked(0, 0, 20, 4) + c.Inked(0, 16, 20, 20) + c.Inked(0, 4, 4, 16) + c.Inked(16, 4, 20, 16), 0)
            << k.name << " outside";
        EXPECT_EQ(c.Inked(8, 8, 12, 12), 0) << k.name << " in the hole";
        // Without this check a primitive that drew nothing at all would pass the two above.
        EXPECT_GT(c.Inked(4, 4, 16, 16), 0) << k.name;
    }
}

TEST(GdiClip, ClipBoxAndVisibilityFollowTheClipRegion) {
    Canvas c(50, 40);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 40);
    HRGN rgn = CreateRectRgn(10, 10, 20, 30);
    EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
    DeleteObject(rgn);  // the DC keeps a copy
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 30);
    EXPECT_TRUE(PtVisible(c.dc(), 10, 10));
    EXPECT_FALSE(PtVisible(c.dc(), 20, 10));
    // The probe ends at 11, so it shares just the pixel (10, 10) with the clip; one common pixel
    // is enough to be visible.
    RECT probe{0, 0, 11, 11};
    EXPECT_TRUE(RectVisible(c.dc(), &probe));
    RECT away{30, 0, 40, 10};
    EXPECT_FALSE(RectVisible(c.dc(), &away));
    // A clip region beyond the bitmap is cut to it.
    HRGN wide = CreateRectRgn(-100, -100, 100, 100);
    SelectClipRgn(c.dc(), wide);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 50);
    DeleteObject(wide);
    // The rectangle lies wholly outside the 50 x 40 bitmap. An empty clip is a valid result,
    // distinct from the ERROR that a bad handle gives.
    EXPECT_EQ(IntersectClipRect(c.dc(), 60, 60, 70, 70), NULLREGION);
    EXPECT_EQ(SelectClipRgn(c.dc(), 0x7777), ERROR);
}

TEST(GdiClip, SaveDcKeepsTheClipAndRestoreBringsItBack) {
    Canvas c(10, 10);
    SaveDC(c.dc());
    IntersectClipRect(c.dc(), 0, 0, 2, 2);
    // The 2 x 2 clip moves to [3, 5) x [3, 5), so the fill below blackens four pixels and (5, 5)
    // is the first one beyond the corner.
    OffsetClipRgn(c.dc(), 3, 3);
    PatBlt(c.dc(), 0, 0, 10, 10, BLACKNESS);
    RestoreDC(c.dc(), -1);
    EXPECT_EQ(c.Inked(), 4);
    EXPECT_EQ(c.At(3, 3), kBlack);
    EXPECT_EQ(c.At(5, 5), kWhite);
}

}  // namespace
