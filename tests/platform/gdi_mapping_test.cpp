// Mapping modes: conversions both ways, the fixed modes, isotropic
// extents, and drawing that lands where the mapping says.
#include "gdi_test_support.h"

namespace {

using namespace gditest;

POINT ToDevice(HDC dc, int x, int y) {
    POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    LPtoDP(dc, &p, 1);
    return p;
}

TEST(GdiMapping, AnisotropicScalesEachAxisAndOffsetsTheOrigins) {
    Canvas c(100, 100);
    HDC dc = c.dc();
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExt(dc, 1000, 500);
    SetViewportExt(dc, 100, 100);
    SetWindowOrg(dc, 100, 0);
    SetViewportOrg(dc, 5, 7);
    struct Case {
        int lx, ly, dx, dy;
    } cases[] = {{100, 0, 5, 7}, {1100, 500, 105, 107}, {150, 25, 10, 12}, {0, 0, -5, 7}, {104, 2, 5, 7}, {105, 3, 6, 8}};
    for (const Case& k : cases) {
        POINT p = ToDevice(dc, k.lx, k.ly);
        EXPECT_EQ(p.x, k.dx) << k.lx;
        EXPECT_EQ(p.y, k.dy) << k.ly;
    }
    POINT back[2] = {{5, 7}, {105, 107}};
    ASSERT_TRUE(DPtoLP(dc, back, 2));
    EXPECT_EQ(back[0].x, 100);
    EXPECT_EQ(back[1].x, 1100);
    EXPECT_EQ(back[1].y, 500);
    EXPECT_EQ(GetWindowExt(dc), static_cast<DWORD>(MAKELONG(1000, 500)));
    EXPECT_EQ(GetViewportOrg(dc), static_cast<DWORD>(MAKELONG(5, 7)));
}

TEST(GdiMapping, TheReportPageMappingFillsTheDevice) {
    // As the report writer prints: the page in report units scaled onto the
    // device from the top-left corner.
    Canvas c(200, 100);
    HDC dc = c.dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 400, 200);
    SetViewportExt(dc, 200, 100);
    SetViewportOrg(dc, 0, 0);
    Rectangle(dc, 0, 0, 400, 200);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 400);
    EXPECT_EQ(box.bottom, 200);
    SetMapMode(dc, MM_TEXT);  // read pixels in device units
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(199, 99), kBlack);
    EXPECT_EQ(c.At(100, 50), kWhite);
}

TEST(GdiMapping, FixedModesCountFromThePixelsPerInchWithYUp) {
    Canvas c(10, 10);
    HDC dc = c.dc();
    struct Case {
        int mode;
        int unitsPerInch;
    } cases[] = {{MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_TWIPS, 1440}};
    for (const Case& k : cases) {
        SetMapMode(dc, static_cast<int16_t>(k.mode));
        POINT p = ToDevice(dc, k.unitsPerInch, k.unitsPerInch);
        EXPECT_EQ(p.x, 96) << k.mode;   // one inch
        EXPECT_EQ(p.y, -96) << k.mode;  // upwards
        // The extents of fixed modes cannot be changed.
        SetWindowExt(dc, 1, 1);
        EXPECT_EQ(ToDevice(dc, k.unitsPerInch, 0).x, 96) << k.mode;
    }
    SetMapMode(dc, MM_TEXT);
    EXPECT_EQ(ToDevice(dc, 3, 4).y, 4);
}

TEST(GdiMapping, IsotropicKeepsUnitsSquare) {
    Canvas c(10, 10);
    HDC dc = c.dc();
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 200, 50);  // y is the tighter axis: x shrinks to match
    DWORD ext = GetViewportExt(dc);
    EXPECT_EQ(static_cast<int16_t>(LOWORD(ext)), 50);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(ext)), 50);
    SetViewportExt(dc, 100, -300);  // a negative extent keeps its sign
    ext = GetViewportExt(dc);
    EXPECT_EQ(static_cast<int16_t>(LOWORD(ext)), 100);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(ext)), -100);
    EXPECT_EQ(SetWindowExt(dc, 0, 10), 0u);  // refused
}

TEST(GdiMapping, PenWidthsAndFontHeightsScaleWithTheMapping) {
    Canvas c(60, 60);
    HDC dc = c.dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 10, 10);
    SetViewportExt(dc, 20, 20);
    {
        Selected pen(dc, CreatePen(PS_SOLID, 3, kBlack));  // 6 pixels wide
        MoveTo(dc, 5, 10);
        LineTo(dc, 25, 10);
    }
    SetMapMode(dc, MM_TEXT);
    int thick = 0;
    for (int y = 0; y < 60; ++y) thick += c.At(30, y) == kBlack;
    EXPECT_EQ(thick, 6);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 10, 10);
    SetViewportExt(dc, 20, 20);
    Selected font(dc, CreateFont(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);  // in logical units: the same as at 1:1
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 10);
    DWORD logical = GetTextExtent(dc, "Vodka", -1);
    SetMapMode(dc, MM_TEXT);
    DWORD device = GetTextExtent(dc, "Vodka", -1);  // the same font at half the size
    EXPECT_NEAR(LOWORD(logical), LOWORD(device), 2);
}

TEST(GdiMapping, BitBltBetweenDifferentMappingsStretches) {
    Canvas src(2, 2), dest(4, 4);
    src.Clear(kRed);
    SetMapMode(dest.dc(), MM_ANISOTROPIC);
    SetWindowExt(dest.dc(), 1, 1);
    SetViewportExt(dest.dc(), 2, 2);
    BitBlt(dest.dc(), 0, 0, 2, 2, src.dc(), 0, 0, SRCCOPY);
    SetMapMode(dest.dc(), MM_TEXT);
    EXPECT_EQ(dest.Picture(), Rows({"rrrr", "rrrr", "rrrr", "rrrr"}));
}

}  // namespace
