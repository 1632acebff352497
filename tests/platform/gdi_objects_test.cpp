// Objects: stock objects, GetObject records, what SelectObject hands back,
// and the objects DeleteObject refuses.
#include "gdi_test_support.h"

#include <cstring>

namespace {

using namespace gditest;

// Asks for each index twice to see the same handle, and tries to delete it in between checks:
// DeleteObject must answer false and the handle must stay valid, since stock objects are shared by
// whoever asks for them.
TEST(GdiStock, ObjectsExistOnceAndAreNeverDeleted) {
    const int indexes[] = {WHITE_BRUSH,    LTGRAY_BRUSH,    GRAY_BRUSH,    DKGRAY_BRUSH,        BLACK_BRUSH,
                           NULL_BRUSH,     WHITE_PEN,       BLACK_PEN,     NULL_PEN,            OEM_FIXED_FONT,
                           ANSI_FIXED_FONT, ANSI_VAR_FONT,  SYSTEM_FONT,   DEVICE_DEFAULT_FONT, DEFAULT_PALETTE,
                           SYSTEM_FIXED_FONT};
    for (int i : indexes) {
        HGDIOBJ h = GetStockObject(static_cast<int16_t>(i));
        ASSERT_NE(h, 0) << i;
        EXPECT_EQ(GetStockObject(static_cast<int16_t>(i)), h) << i;
        EXPECT_FALSE(DeleteObject(h)) << i;
        EXPECT_TRUE(IsGDIObject(h)) << i;
    }
    // Index 9 is a gap between the pens and the fonts, -1 lies before the first index and 17 after
    // the last. They give a zero handle rather than some neighbouring object.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(17), 0);
    EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
}

TEST(GdiStock, BrushColoursAreTheWindowsGreys) {
    struct Case {
        int index;
        COLORREF color;
    } cases[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
                 {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
                 {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (const Case& k : cases) {
        LOGBRUSH lb;
        // GetObject returns the number of bytes it wrote, so a full record is recognised by its
        // size.
        ASSERT_EQ(GetObject(GetStockObject(static_cast<int16_t>(k.index)), sizeof lb, &lb), static_cast<int16_t>(sizeof lb));
        EXPECT_EQ(lb.lbStyle, BS_SOLID);
        EXPECT_EQ(lb.lbColor, k.color);
    }
    LOGBRUSH none;
    GetObject(GetStockObject(NULL_BRUSH), sizeof none, &none);
    EXPECT_EQ(none.lbStyle, BS_NULL);
}

TEST(GdiGetObject, GivesBackWhatTheObjectWasMadeOf) {
    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp;
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int16_t>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, PS_DASH);
    // The pen width is stored in a POINT, of which x carries the width.
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    LOGBRUSH lb;
    GetObject(hatch, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, HS_CROSS);

    HFONT font = CreateFont(-13, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 2, 0x22, "Arial");
    LOGFONT lf;
    // The record has to keep its 16-bit layout without padding: five 16-bit numbers (10 bytes),
    // eight single bytes and a 32-byte face name make 50.
    ASSERT_EQ(sizeof(LOGFONT), 50u);
    ASSERT_EQ(GetObject(font, sizeof lf, &lf), 50);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfQuality, 2);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    // A short buffer gets what fits; no buffer asks for the size.
    char part[4] = {'x', 'x', 'x', 'x'};
    // A size of 2 may touch part[0] and part[1]; the 'x' in part[2] shows that the copy stopped
    // there.
    EXPECT_EQ(GetObject(font, 2, part), 2);
    EXPECT_EQ(part[2], 'x');
    EXPECT_EQ(GetObject(font, 0, nullptr), 50);

    HPALETTE pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    WORD entries = 0;
    // For a palette GetObject gives no record but a single WORD, the number of entries.
    GetObject(pal, sizeof entries, &entries);
    EXPECT_EQ(entries, 20);
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(font)}) DeleteObject(h);
}

// The face name field has 32 bytes, so of 60 characters 31 are kept and the last byte is the
// terminator.
TEST(GdiGetObject, LongFaceNamesAreCutToTheField) {
    std::string longName(60, 'A');
    HFONT font = CreateFont(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, longName.c_str());
    LOGFONT lf;
    GetObject(font, sizeof lf, &lf);
    EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
    DeleteObject(font);
    // Input that describes no object gives a zero handle: no record at all, a pen style of 9, or
    // hatch 6, one past the last hatch style.
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);
    EXPECT_EQ(CreatePen(9, 1, 0), 0);
    EXPECT_EQ(CreateHatchBrush(6, 0), 0);
}

// A fresh DC starts with the black pen, white brush and system font. Selecting an object hands
// back the one of its own kind and leaves the others, so the three can be swapped in and out
// independently.
TEST(GdiSelectObject, ReturnsThePreviousObjectOfThatKind) {
    Canvas c(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HFONT font = CreateFont(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(SelectObject(c.dc(), pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(c.dc(), brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc(), font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(c.dc(), GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(c.dc(), GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_EQ(SelectObject(c.dc(), GetStockObject(SYSTEM_FONT)), font);
    // A region selects as the clip region and gives its type.
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    // The result here is a region type and not a handle, so it must not be selected back or
    // deleted. The DC works on a copy of the region, which is why the region itself can be deleted
    // below without being replaced first.
    EXPECT_EQ(SelectObject(c.dc(), rgn), SIMPLEREGION);
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(rgn)}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiSelectObject, ABitmapGoesIntoOneMemoryDcOnly) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // One plane with one bit per pixel suits any memory DC, so when b refuses the bitmap the
    // reason is that a still holds it.
    HBITMAP bm = CreateBitmap(2, 2, 1, 1, nullptr);
    HGDIOBJ oldA = SelectObject(a, bm);
    ASSERT_NE(oldA, 0);
    EXPECT_EQ(SelectObject(b, bm), 0);
    EXPECT_EQ(SelectObject(screen, bm), 0);
    EXPECT_FALSE(DeleteObject(bm));  // selected
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), 0);  // free again
    // The bitmap is still selected in b at this point; without this call the DeleteObject that
    // follows would be refused.
    DeleteDC(b);                        // deleting the DC lets it go
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(a);
    DeleteDC(screen);
}

TEST(GdiDeleteObject, RefusesObjectsInUseAndTakesThemAfterwards) {
    Canvas c(2, 2);
    HFONT font = CreateFont(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc(), font);
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_TRUE(IsGDIObject(font));
    // The inner call puts the old font back and returns the one it replaced, which by then is free
    // to be deleted.
    EXPECT_TRUE(DeleteObject(SelectObject(c.dc(), old)));  // the usual idiom
    EXPECT_FALSE(IsGDIObject(font));
}

TEST(GdiPalette, IndexesNameColoursOfTheSelectedPalette) {
    // LOGPALETTE declares room for one entry, so this struct repeats its header and adds a second
    // entry. The order and the types of the fields must match for the cast below to work.
    Canvas c(1, 1);
    struct {
        WORD version, count;
        PALETTEENTRY entries[2];
    } lp = {0x300, 2, {{10, 20, 30, 0}, {200, 100, 50, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, 0);
    HPALETTE old = SelectPalette(c.dc(), pal, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(c.dc()), 0);
    // PALETTEINDEX(1) names a slot and not a colour: slot 1 of the selected palette holds (200,
    // 100, 50).
    SetPixel(c.dc(), 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(c.At(0, 0), RGB(200, 100, 50));
    EXPECT_EQ(GetNearestColor(c.dc(), PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
    // (190, 90, 60) is 10 away from entry 1 in each component, but 180, 70 and 30 away from entry
    // 0.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 90, 60)), 1);
    EXPECT_FALSE(DeleteObject(pal));
    SelectPalette(c.dc(), old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_TRUE(UnrealizeObject(GetStockObject(GRAY_BRUSH)));
}

}  // namespace
