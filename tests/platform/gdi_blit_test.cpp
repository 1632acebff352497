// Block transfers: the ternary raster operations bit by bit, monochrome and
// colour conversions, the transparent-picture idiom, stretching, overlap.
#include "gdi_test_support.h"

#include <functional>

namespace {

using namespace gditest;

// Source pixels by column (black, white), destination by row (black, white).
void PaintSourceAndDest(Canvas& src, Canvas& dest) {
    // The four pixels hold each pair of source and destination once: the source is white where x
    // is 1, the destination where y is 1. The truth table test works its inputs out from the
    // coordinates, so the layout must not change here alone.
    SetPixel(src.dc(), 0, 0, kBlack);
    SetPixel(src.dc(), 1, 0, kWhite);
    SetPixel(src.dc(), 0, 1, kBlack);
    SetPixel(src.dc(), 1, 1, kWhite);
    SetPixel(dest.dc(), 0, 0, kBlack);
    SetPixel(dest.dc(), 1, 0, kBlack);
    SetPixel(dest.dc(), 0, 1, kWhite);
    SetPixel(dest.dc(), 1, 1, kWhite);
}

// Black is all zero bits and white all ones, so one pixel shows one entry of the table. Two
// brushes and four pixels give the eight inputs of each operation.
TEST(GdiRasterOps, TruthTablesOfTheNamedOperations) {
    struct Case {
        const char* name;
        DWORD rop;
        std::function<bool(bool, bool, bool)> f;  // pattern, source, destination
    } cases[] = {
        {"SRCCOPY", SRCCOPY, [](bool, bool s, bool) { return s; }},
        {"SRCPAINT", SRCPAINT, [](bool, bool s, bool d) { return s || d; }},
        {"SRCAND", SRCAND, [](bool, bool s, bool d) { return s && d; }},
        {"SRCINVERT", SRCINVERT, [](bool, bool s, bool d) { return s != d; }},
        {"SRCERASE", SRCERASE, [](bool, bool s, bool d) { return s && !d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](bool, bool s, bool) { return !s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](bool, bool s, bool d) { return !(s || d); }},
        {"MERGECOPY", MERGECOPY, [](bool p, bool s, bool) { return p && s; }},
        {"MERGEPAINT", MERGEPAINT, [](bool, bool s, bool d) { return !s || d; }},
        {"PATCOPY", PATCOPY, [](bool p, bool, bool) { return p; }},
        {"PATPAINT", PATPAINT, [](bool p, bool s, bool d) { return p || !s || d; }},
        {"PATINVERT", PATINVERT, [](bool p, bool, bool d) { return p != d; }},
        {"DSTINVERT", DSTINVERT, [](bool, bool, bool d) { return !d; }},
        {"BLACKNESS", BLACKNESS, [](bool, bool, bool) { return false; }},
        {"WHITENESS", WHITENESS, [](bool, bool, bool) { return true; }},
    };
    for (const Case& k : cases) {
        for (bool pattern : {false, true}) {
            // Each pass needs new canvases, as the transfer overwrites the destination pixels that
            // serve as input.
            Canvas src(2, 2), dest(2, 2);
            PaintSourceAndDest(src, dest);
            Selected brush(dest.dc(), CreateSolidBrush(pattern ? kWhite : kBlack));
            ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 2, 2, src.dc(), 0, 0, k.rop)) << k.name;
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 2; ++x) {
                    bool s = x == 1, d = y == 1;
                    // For SRCERASE, source and not destination, only the pixel at (1, 0) is to be
                    // white.
                    COLORREF expected = k.f(pattern, s, d) ? kWhite : kBlack;
                    EXPECT_EQ(dest.At(x, y), expected)
                        << k.name << " P=" << pattern << " S=" << s << " D=" << d;
                }
            }
        }
    }
}

TEST(GdiRasterOps, WorkOnEachBitOfColours) {
    Canvas src(1, 1), dest(1, 1);
    SetPixel(src.dc(), 0, 0, RGB(0x12, 0xF0, 0x0F));
    SetPixel(dest.dc(), 0, 0, RGB(0x34, 0x0F, 0xFF));
    BitBlt(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCINVERT);
    // Red is 0x12 ^ 0x34 = 0x26, green 0xF0 ^ 0x0F = 0xFF and blue 0x0F ^ 0xFF = 0xF0.
    EXPECT_EQ(dest.At(0, 0), RGB(0x12 ^ 0x34, 0xFF, 0xF0));
    BitBlt(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, SRCAND);
    // The second operation works on the result of the first: 0x26 & 0x12 = 0x02, 0xFF & 0xF0 =
    // 0xF0 and 0xF0 & 0x0F = 0.
    EXPECT_EQ(dest.At(0, 0), RGB((0x12 ^ 0x34) & 0x12, 0xF0, 0x00));
}

TEST(GdiRasterOps, SourceOperationsNeedASourceAndPatBltRefusesThem) {
    Canvas c(2, 2);
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
    // A handle that is no device context is refused just like a missing one.
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 2, 2, 0x4321, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc(), 0, 0, 2, 2, 0, 0, 0, BLACKNESS));  // no source needed
    EXPECT_EQ(c.At(1, 1), kBlack);
    EXPECT_FALSE(PatBlt(0x4321, 0, 0, 2, 2, PATCOPY));
}

TEST(GdiMonoColour, MonochromeSourceTakesTheDestinationTextAndBackgroundColours) {
    Canvas mono(2, 1, true), dest(2, 1);
    SetPixel(mono.dc(), 0, 0, kBlack);
    SetPixel(mono.dc(), 1, 0, kWhite);
    SetTextColor(dest.dc(), kRed);
    SetBkColor(dest.dc(), kBlue);
    BitBlt(dest.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY);
    // Black pixels of the source take the text colour, white ones the background colour; both are
    // read from the destination.
    EXPECT_EQ(dest.Picture(), "rb\n");
}

TEST(GdiMonoColour, ColourSourceGivesWhiteWhereItHasTheSourceBackgroundColour) {
    Canvas colour(3, 1), mono(3, 1, true);
    SetPixel(colour.dc(), 0, 0, kRed);
    SetPixel(colour.dc(), 1, 0, RGB(0, 255, 0));
    SetPixel(colour.dc(), 2, 0, kWhite);
    // The colour to compare with belongs to the source context, not to the monochrome destination.
    SetBkColor(colour.dc(), RGB(0, 255, 0));
    BitBlt(mono.dc(), 0, 0, 3, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mono.Picture(), "#.#\n");  // even white is black: it is not the background colour
}

TEST(GdiMonoColour, MaskIdiomDrawsThePictureTransparently) {
    // Picture: red and blue pixels on black; mask: black where the picture
    // shows, white where the background must stay.
    Canvas picture(4, 1), mask(4, 1, true), work(4, 1), dest(4, 1);
    SetPixel(picture.dc(), 0, 0, kRed);
    SetPixel(picture.dc(), 1, 0, kBlack);
    SetPixel(picture.dc(), 2, 0, kBlue);
    // White would win the final OR, so this pixel would show if the mask failed to clear it.
    SetPixel(picture.dc(), 3, 0, kWhite);  // hidden by the mask
    for (int x = 0; x < 4; ++x) SetPixel(mask.dc(), static_cast<int16_t>(x), 0, x == 1 || x == 3 ? kWhite : kBlack);
    const COLORREF back = RGB(0, 128, 0);
    dest.Clear(back);

    // The mask is monochrome, so both transfers from it depend on the text and background colours
    // of their destination. These are left at the defaults, black and white; other colours would
    // tint the mask. Afterwards dest holds black, back, black, back.
    BitBlt(dest.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, SRCAND);       // dest AND mask
    BitBlt(work.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, NOTSRCCOPY);   // NOT mask
    // work was white, black, white, black and now holds red, black, blue, black. Black leaves the
    // other side of an OR as it is, so each pixel of the last step comes from one side only.
    BitBlt(work.dc(), 0, 0, 4, 1, picture.dc(), 0, 0, SRCAND);    // picture AND NOT mask
    BitBlt(dest.dc(), 0, 0, 4, 1, work.dc(), 0, 0, SRCPAINT);     // OR them

    EXPECT_EQ(dest.At(0, 0), kRed);
    EXPECT_EQ(dest.At(1, 0), back);
    EXPECT_EQ(dest.At(2, 0), kBlue);
    EXPECT_EQ(dest.At(3, 0), back);
}

TEST(GdiStretch, EnlargesEachPixelIntoABlock) {
    Canvas src(2, 1), dest(4, 2);
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kBlue);
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dest.Picture(), Rows({"rrbb", "rrbb"}));
}

TEST(GdiStretch, ShrinkingCombinesPixelsByTheStretchMode) {
    // Both pairs have one black and one white pixel but in opposite order. AND and OR therefore
    // give the same for both, and only COLORONCOLOR tells them apart.
    struct Case {
        int mode;
        const char* expected;
    } cases[] = {
        {BLACKONWHITE, "##\n"},  // AND: black wins
        {WHITEONBLACK, "..\n"},  // OR: white wins
        {COLORONCOLOR, ".#\n"},  // the first of each pair
    };
    for (const Case& k : cases) {
        // Source pairs: (white, black) and (black, white).
        Canvas src(4, 1), dest(2, 1);
        SetPixel(src.dc(), 1, 0, kBlack);
        SetPixel(src.dc(), 2, 0, kBlack);
        // The call returns the mode in force before; the canvas is new in each pass, so that is
        // the default.
        EXPECT_EQ(SetStretchBltMode(dest.dc(), static_cast<int16_t>(k.mode)), BLACKONWHITE);
        StretchBlt(dest.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(dest.Picture(), k.expected) << "mode " << k.mode;
    }
}

TEST(GdiStretch, NegativeWidthMirrors) {
    Canvas src(3, 1), dest(3, 1);
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kBlack);
    SetPixel(src.dc(), 2, 0, kBlue);
    // The rectangle starts at the right edge, 3, and runs back to 0, so the first source pixel
    // lands in column 2.
    StretchBlt(dest.dc(), 3, 0, -3, 1, src.dc(), 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(dest.Picture(), "b#r\n");
}

TEST(GdiBitBlt, OverlappingCopyWithinOneBitmapReadsTheOldPixels) {
    Canvas c(4, 1);
    SetPixel(c.dc(), 0, 0, kRed);
    SetPixel(c.dc(), 1, 0, kBlue);
    // Columns 0 to 2 move to 1 to 3. A plain copy from left to right would read pixels it had just
    // written and smear red over the whole row.
    BitBlt(c.dc(), 1, 0, 3, 1, c.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), "rrb.\n");
}

TEST(GdiBitBlt, SourceOutsideItsBitmapLeavesTheDestination) {
    Canvas src(2, 2), dest(4, 4);
    src.Clear(kRed);
    // Destination pixel (x, y) reads source pixel (x - 1, y - 1), which exists only for x and y of
    // 1 and 2. The others keep their white.
    BitBlt(dest.dc(), 0, 0, 4, 4, src.dc(), -1, -1, SRCCOPY);
    EXPECT_EQ(dest.Picture(), Rows({"....", ".rr.", ".rr.", "...."}));
}

TEST(GdiBitBlt, HugeAndFarOffRectanglesAreCutToTheBitmap) {
    Canvas src(2, 2), dest(4, 4);
    src.Clear(kRed);
    // The rectangle reaches from -32000 to 767, so the whole bitmap lies inside it, far from its
    // origin.
    EXPECT_TRUE(StretchBlt(dest.dc(), -32000, -32000, 32767, 32767, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dest.At(3, 3), kRed);
    // The source rectangle ends at -32768 + 32767 = -1 and so misses the source bitmap altogether;
    // the call still succeeds.
    EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), -32768, -32768, 32767, 32767, SRCCOPY));
    // The right edge would be 32000 + 32767 = 64767, more than a signed 16-bit coordinate can
    // hold. From here on only the return values are checked.
    EXPECT_TRUE(PatBlt(dest.dc(), 32000, 32000, 32767, 32767, BLACKNESS));
    EXPECT_TRUE(Rectangle(dest.dc(), -32768, -32768, 32767, 32767));
    EXPECT_TRUE(Ellipse(dest.dc(), -32768, -32768, 32767, 32767));
    EXPECT_TRUE(TextOut(dest.dc(), 32000, -32000, "far away", -1));
    EXPECT_EQ(BitBlt(dest.dc(), 0, 0, 0, 5, src.dc(), 0, 0, SRCCOPY), TRUE);  // nothing to do
}

TEST(GdiBitBlt, DrawsThroughTheClipRegionOnly) {
    Canvas c(4, 3);
    // The right and bottom edges are not part of the rectangle, so just the pixels (1, 1) and (2,
    // 1) stay open.
    IntersectClipRect(c.dc(), 1, 1, 3, 2);
    PatBlt(c.dc(), 0, 0, 4, 3, BLACKNESS);
    EXPECT_EQ(c.Picture(), Rows({"????", "?##?", "????"}));  // GetPixel too keeps to the clip
    // Selecting no region lifts the clipping, so that the second picture can show that the pixels
    // outside were left white.
    SelectClipRgn(c.dc(), 0);
    EXPECT_EQ(c.Picture(), Rows({"....", ".##.", "...."}));
}

}  // namespace
