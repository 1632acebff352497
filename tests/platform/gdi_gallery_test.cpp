// A gallery of primitives drawn the way the program draws its windows, saved
// as gdi_gallery.png (and a copy three times the size) beside the test
// program in the build folder, for a person to look at.
#include "gdi_test_support.h"

#include <win/platform.h>

#include <unistd.h>

#include <string>

namespace {

using namespace gditest;

// Finds the folder of the running program through /proc/self/exe. readlink adds no terminator, so
// the string is built from the length it returns. "/build/tests" gives "/build/" plus name; when
// the link can't be read, "./x" stands in and the result is "./" plus name.
std::string BesideTheProgram(const char* name) {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    return path.substr(0, path.find_last_of('/') + 1) + name;
}

// Draws a one-pixel frame whose right and bottom edges are exclusive. LineTo leaves out its end
// point, so the light line up the left side and along the top stops at right - 1, and the dark
// line down the right and along the bottom stops at left + 1. The bottom-left and top-right
// corners therefore stay light.
void ReliefFrame(HDC dc, int left, int top, int right, int bottom, COLORREF light, COLORREF dark) {
    HPEN lightPen = CreatePen(PS_SOLID, 1, light);
    HPEN darkPen = CreatePen(PS_SOLID, 1, dark);
    HGDIOBJ old = SelectObject(dc, lightPen);
    MoveTo(dc, static_cast<int16_t>(left), static_cast<int16_t>(bottom - 1));
    LineTo(dc, static_cast<int16_t>(left), static_cast<int16_t>(top));
    LineTo(dc, static_cast<int16_t>(right), static_cast<int16_t>(top));
    SelectObject(dc, darkPen);
    MoveTo(dc, static_cast<int16_t>(right - 1), static_cast<int16_t>(top + 1));
    LineTo(dc, static_cast<int16_t>(right - 1), static_cast<int16_t>(bottom - 1));
    LineTo(dc, static_cast<int16_t>(left), static_cast<int16_t>(bottom - 1));
    // The old pen goes back first, because DeleteObject refuses a pen that is still selected.
    SelectObject(dc, old);
    DeleteObject(lightPen);
    DeleteObject(darkPen);
}

TEST(GdiGallery, DrawsPrimitivesIntoAPicture) {
    Canvas c(320, 240);
    HDC dc = c.dc();
    c.Clear(RGB(192, 192, 192));

    // Shapes with pens and brushes.
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, kBlack));
        Selected brush(dc, CreateSolidBrush(RGB(255, 255, 128)));
        Rectangle(dc, 10, 10, 70, 50);
        Ellipse(dc, 80, 10, 140, 50);
        RoundRect(dc, 150, 10, 210, 50, 16, 16);
        POINT tri[] = {{240, 10}, {270, 50}, {220, 50}};
        Polygon(dc, tri, 3);
    }
    {
        Selected pen(dc, CreatePen(PS_SOLID, 3, kBlue));
        Selected brush(dc, CreateHatchBrush(HS_DIAGCROSS, kRed));
        Rectangle(dc, 10, 60, 70, 100);
        Ellipse(dc, 80, 60, 140, 100);
    }
    {
        Selected pen(dc, CreatePen(PS_DOT, 1, kBlack));
        // With the null brush the inside stays unpainted, and TRANSPARENT leaves the gaps between
        // the dots alone too.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        Rectangle(dc, 150, 60, 210, 100);
        SetBkMode(dc, OPAQUE);
    }
    {
        Selected pen(dc, CreatePen(PS_DASH, 1, RGB(0, 128, 0)));
        MoveTo(dc, 220, 60);
        LineTo(dc, 310, 100);
    }
    // Relief frames as the program's windows draw them.
    ReliefFrame(dc, 10, 110, 150, 140, kWhite, RGB(128, 128, 128));
    // Swapping the two colours makes the same frame look sunken instead of raised.
    ReliefFrame(dc, 160, 110, 300, 140, RGB(128, 128, 128), kWhite);

    // Text in several faces and sizes.
    SetBkMode(dc, TRANSPARENT);
    // A negative height asks for the character height without internal leading: at 96 pixels per
    // inch, 8 points are 8 * 96 / 72, about 11 pixels.
    struct Sample {
        int16_t height;
        int16_t weight;
        const char* face;
        const char* text;
    } samples[] = {
        {-16, 700, "System", "System 16 bold"},
        {-11, 400, "MS Sans Serif", "MS Sans Serif 8 pt: The quick brown fox"},
        {-9, 400, "Small Fonts", "Small Fonts: Ingredients, Temperature"},
        {-13, 400, "Times New Roman", "Times New Roman 10 pt"},
        {-13, 400, "Courier", "Courier 10 pt 0123456789"},
    };
    int y = 148;
    for (const Sample& s : samples) {
        Selected font(dc, CreateFont(s.height, 0, 0, 0, s.weight, 0, 0, 0, 0, 0, 0, 2, 0x22, s.face));
        TextOut(dc, 10, static_cast<int16_t>(y), s.text, -1);
        // Moves down by the character height plus 4 pixels, so the samples start at y = 148, 168,
        // 183, 196 and 213.
        y += -s.height + 4;
    }
    {
        Selected font(dc, CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 2, 0x22, "MS Sans Serif"));
        RECT box{200, 150, 310, 200};
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The & is not drawn but underlines the F, and the text wraps within the box's 110 pixels.
        DrawText(dc, "&File and a longer line that wraps", -1, &box, DT_WORDBREAK | DT_CENTER);
    }

    ASSERT_TRUE(PlatformSaveDCPNG(dc, BesideTheProgram("gdi_gallery.png").c_str()));
    // A copy three times the size, for looking at single pixels.
    Canvas big(960, 720);
    ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, 960, 720, dc, 0, 0, 320, 240, SRCCOPY));
    ASSERT_TRUE(PlatformSaveDCPNG(big.dc(), BesideTheProgram("gdi_gallery_x3.png").c_str()));
    // Source pixel (10, 10) covers 30 to 32 both ways in the big picture, so (31, 31) is the
    // middle of its block.
    EXPECT_EQ(big.At(3 * 10 + 1, 3 * 10 + 1), c.At(10, 10));
}

}  // namespace
