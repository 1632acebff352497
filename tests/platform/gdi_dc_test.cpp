// Device contexts: memory DCs as Windows makes them, SaveDC/RestoreDC, the
// device capabilities, and handles that are stale or never were.
#include "gdi_test_support.h"

#include <vector>

namespace {

using namespace gditest;

TEST(GdiMemoryDc, StartsWithAOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0);
    HBITMAP colour = CreateBitmap(4, 4, 1, 24, nullptr);
    // SelectObject returns the object it replaces, which is how the test gets hold of the bitmap
    // the DC was created with.
    HBITMAP initial = SelectObject(dc, colour);
    ASSERT_NE(initial, 0);
    BITMAP bm;
    ASSERT_EQ(GetObject(initial, sizeof bm, &bm), static_cast<int16_t>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmPlanes, 1);
    // Putting the initial bitmap back releases the colour one, which can then be deleted; a bitmap
    // still selected into a DC cannot.
    EXPECT_EQ(SelectObject(dc, initial), colour);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_FALSE(DeleteObject(initial));  // the initial bitmap is a stock object
}

TEST(GdiMemoryDc, CompatibleBitmapFollowsTheSelectedBitmap) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);  // still the 1 x 1 monochrome bitmap
    HBITMAP colourOfScreen;
    {
        // The screen DC serves only as a model for the format. The bitmap does not depend on it
        // and stays usable after DeleteDC.
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        colourOfScreen = CreateCompatibleBitmap(screen, 8, 8);
        DeleteDC(screen);
    }
    HGDIOBJ old = SelectObject(dc, colourOfScreen);
    HBITMAP colour = CreateCompatibleBitmap(dc, 8, 8);
    BITMAP a, b, c;
    GetObject(mono, sizeof a, &a);
    GetObject(colourOfScreen, sizeof b, &b);
    GetObject(colour, sizeof c, &c);
    EXPECT_EQ(a.bmBitsPixel, 1);
    EXPECT_EQ(b.bmBitsPixel, 24);
    EXPECT_EQ(c.bmBitsPixel, 24);
    // Rows are padded to whole 16-bit words: 8 pixels of 1 bit fill one byte and take 2, while 8
    // pixels of 24 bits take 24 and need no padding.
    EXPECT_EQ(a.bmWidthBytes, 2);
    EXPECT_EQ(b.bmWidthBytes, 24);
    BITMAP tiny;
    // A zero dimension gives the 1 x 1 monochrome bitmap instead of a failure, even though the DC
    // now holds a 24-bit bitmap.
    HBITMAP zero = CreateCompatibleBitmap(dc, 0, 5);
    GetObject(zero, sizeof tiny, &tiny);
    EXPECT_EQ(tiny.bmWidth, 1);
    EXPECT_EQ(tiny.bmBitsPixel, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    for (HBITMAP h : {mono, colourOfScreen, colour, zero}) EXPECT_TRUE(DeleteObject(h));
}

// Saved states form a stack. Restoring a level also discards that level and those above it, so
// level 1 can be restored once, and after that even -1 finds nothing.
TEST(GdiSaveDc, RestoresAttributesObjectsAndLevels) {
    Canvas c(4, 4);
    HDC dc = c.dc();
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    // The text colour is set before the first save, so level 1 holds red; the blue set later must
    // vanish when that level is restored.
    SetTextColor(dc, kRed);
    int16_t one = SaveDC(dc);
    EXPECT_EQ(one, 1);
    HGDIOBJ before = SelectObject(dc, red);
    SetTextColor(dc, kBlue);
    SetMapMode(dc, MM_LOENGLISH);
    EXPECT_EQ(SaveDC(dc), 2);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_EQ(SaveDC(dc), 3);
    // -1 is the last saved state (level 3), which still had TRANSPARENT.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // This skips level 2 and goes straight to the state before the pen, the blue text, the map
    // mode and the background mode were changed.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetTextColor(dc), kRed);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(SelectObject(dc, before), before);  // the restored pen is the one before
    EXPECT_FALSE(RestoreDC(dc, 1));               // levels 1 and above are gone
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    // Neither the DC nor a saved state refers to the pen any longer, so it can be deleted.
    EXPECT_TRUE(DeleteObject(red));
}

// A saved state counts as a user of its objects, just as the current selection does. Otherwise
// RestoreDC could select a brush that no longer exists.
TEST(GdiSaveDc, ObjectHeldByASavedStateCannotBeDeleted) {
    Canvas c(2, 2);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(c.dc(), brush);
    SaveDC(c.dc());
    SelectObject(c.dc(), old);
    EXPECT_FALSE(DeleteObject(brush));  // still in the saved state
    RestoreDC(c.dc(), -1);              // selected again
    // Restoring removed the saved state but selected the brush once more, so it has to be
    // deselected again before it can go.
    SelectObject(c.dc(), old);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiDeviceCaps, DescribeScreenMemoryAndPrinter) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The mixed case checks that the driver name is matched without regard to case.
    HDC info = CreateIC("Display", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, 0);
    ASSERT_NE(info, 0);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
    // 640 / 96 x 25.4 is 169.3 millimetres, of which the fraction is dropped.
    EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 169);  // 640 pixels at 96 per inch
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT, 0);
    EXPECT_EQ(GetDeviceCaps(info, HORZRES), 640);
    HDC printer = CreateDC("PDF", "PDF Printer", "FILE:", nullptr);
    ASSERT_NE(printer, 0);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 300);
    // A memory DC takes its resolution from the DC it is made for, here the printer's 300 dots per
    // inch and not the screen's 96.
    HDC memory = CreateCompatibleDC(printer);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(0x7001, HORZRES), 0);
    for (HDC dc : {screen, info, printer, memory}) EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiDc, UnknownDriversGiveNoDc) {
    EXPECT_EQ(CreateDC("HPPCL5A", "HP LaserJet III", "LPT1:", nullptr), 0);
    EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), 0);
    // Zero is accepted elsewhere as a request for a screen-compatible DC; another value that names
    // no DC is refused.
    EXPECT_EQ(CreateCompatibleDC(0x7ABC), 0);
}

// Each call reports a bad handle in its own way: FALSE, 0 or CLR_INVALID. Stale handles are tried
// both as the DC and as the object, each paired with a valid partner.
TEST(GdiHandles, StaleAndRandomHandlesAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HDC dc = CreateCompatibleDC(0);
    ASSERT_TRUE(DeleteObject(pen));
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), 0);
    Canvas c(2, 2);
    EXPECT_EQ(SelectObject(c.dc(), pen), 0);
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
    EXPECT_FALSE(Rectangle(dc, 0, 0, 2, 2));
    EXPECT_EQ(SetBkColor(dc, kRed), CLR_INVALID);
    for (HGDIOBJ random : {HGDIOBJ(0), HGDIOBJ(0xFFFF), HGDIOBJ(0x9999)}) {
        EXPECT_FALSE(DeleteObject(random));
        EXPECT_FALSE(IsGDIObject(random));
        EXPECT_EQ(SelectObject(c.dc(), random), 0);
    }
    // A DC is not an object for DeleteObject, nor a brush a DC.
    EXPECT_FALSE(DeleteObject(c.dc()));
    // The brush handle is real but of the wrong kind, so being a live handle is not enough.
    EXPECT_FALSE(Rectangle(static_cast<HDC>(GetStockObject(WHITE_BRUSH)), 0, 0, 1, 1));
}

// A handle reused at once would let a stale copy silently name a new object. The hundred brushes
// all stay alive until the end, so none can pass by taking over another's handle.
TEST(GdiHandles, AFreedHandleIsNotReusedAtOnce) {
    HBRUSH first = CreateSolidBrush(kRed);
    DeleteObject(first);
    std::vector<HBRUSH> next;
    for (int i = 0; i < 100; ++i) next.push_back(CreateSolidBrush(kBlue));
    for (HBRUSH b : next) EXPECT_NE(b, first);
    EXPECT_FALSE(IsGDIObject(first));
    for (HBRUSH b : next) DeleteObject(b);
}

TEST(GdiAttributes, SettersReturnThePreviousValueAndRefuseBadOnes) {
    Canvas c(1, 1);
    HDC dc = c.dc();
    // The values returned by the first calls are the defaults of a fresh canvas DC: white
    // background, black text, opaque.
    EXPECT_EQ(SetBkColor(dc, kRed), kWhite);
    EXPECT_EQ(GetBkColor(dc), kRed);
    EXPECT_EQ(SetTextColor(dc, kBlue), kBlack);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(dc, TA_RIGHT | TA_BASELINE), static_cast<UINT>(TA_LEFT | TA_TOP));
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_RIGHT | TA_BASELINE));
    // The raster operation codes run from 1 to 16, so 0 and 17 are the nearest bad values. A
    // refused call returns 0 and leaves the mode as it was.
    EXPECT_EQ(SetROP2(dc, 0), 0);
    EXPECT_EQ(SetROP2(dc, 17), 0);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
}

}  // namespace
