// The STATIC control: text styles, rectangles and frames in their system
// colours, colours asked of the parent, icons, and taking no input.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

using StaticTest = ControlTest;

// The columns of a picture that hold ink (anything but the background).
std::pair<int, int> InkColumns(Picture& p, int width, int height, COLORREF background) {
    // A picture without ink returns {width, -1}, for example {200, -1}. The first column then lies
    // past the last, and a difference of the two is negative.
    int first = width, last = -1;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (p.At(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(StaticTest, TextStylesPlaceTheTextLeftCentredOrRight) {
    HWND left = Make("STATIC", "Gin", SS_LEFT, 1, 10, 10, 200, 20);
    HWND centre = Make("STATIC", "Gin", SS_CENTER, 2, 10, 40, 200, 20);
    HWND right = Make("STATIC", "Gin", SS_RIGHT, 3, 10, 70, 200, 20);
    const COLORREF white = RGB(255, 255, 255);
    Picture l(left), c(centre), r(right);
    auto [l0, l1] = InkColumns(l, 200, 20, white);
    auto [c0, c1] = InkColumns(c, 200, 20, white);
    auto [r0, r1] = InkColumns(r, 200, 20, white);
    EXPECT_LT(l0, 3);
    // The middle of the ink should be the middle of the control, 200 / 2 = 100. The few pixels of
    // slack allow for the blank margins of the letters.
    EXPECT_NEAR((c0 + c1) / 2, 100, 3);
    EXPECT_GT(r1, 195);
    // The same text has the same ink width wherever it is placed, so a difference means that one
    // of them was cut off.
    EXPECT_EQ(l1 - l0, r1 - r0);
}

TEST_F(StaticTest, WordWrapUnlessLeftNoWordWrap) {
    const char* text = "Pour the gin over ice and stir gently";
    HWND wraps = Make("STATIC", text, SS_LEFT, 1, 10, 10, 80, 100);
    HWND clips = Make("STATIC", text, SS_LEFTNOWORDWRAP, 2, 10, 10, 80, 100);
    Picture a(wraps), b(clips);
    // These count pixel rows that hold ink, not lines of text, so the test needs no knowledge of
    // the font's height.
    int linesA = 0, linesB = 0;
    for (int y = 0; y < 100; ++y) {
        bool inkA = false, inkB = false;
        for (int x = 0; x < 80; ++x) {
            inkA |= a.At(x, y) != RGB(255, 255, 255);
            inkB |= b.At(x, y) != RGB(255, 255, 255);
        }
        linesA += inkA;
        linesB += inkB;
    }
    // The unwrapped text stays on one line and is cut at the right edge, so wrapped text must fill
    // more than twice as many rows.
    EXPECT_GT(linesA, 2 * linesB);
}

TEST_F(StaticTest, RectanglesAndFramesUseTheSystemColours) {
    struct Case {
        DWORD style;
        int colorIndex;
        bool filled;
    };
    const Case cases[] = {
        {SS_BLACKRECT, COLOR_WINDOWFRAME, true}, {SS_GRAYRECT, COLOR_BACKGROUND, true},
        {SS_WHITERECT, COLOR_WINDOW, true},      {SS_BLACKFRAME, COLOR_WINDOWFRAME, false},
        {SS_GRAYFRAME, COLOR_BACKGROUND, false}, {SS_WHITEFRAME, COLOR_WINDOW, false},
    };
    for (const Case& k : cases) {
        HWND s = Make("STATIC", "", k.style, 1, 10, 10, 30, 20);
        gditest::Canvas canvas(30, 20);
        // None of the expected colours is meant to be this red, so a pixel still red after
        // WM_PAINT was not painted. Picture offers no such step before its paint, hence the
        // separate canvas.
        canvas.Clear(RGB(255, 0, 0));
        SendMessage(s, WM_PAINT, canvas.dc(), 0);
        COLORREF color = GetSysColor(static_cast<int16_t>(k.colorIndex));
        EXPECT_EQ(canvas.At(0, 0), color) << k.style;
        EXPECT_EQ(canvas.At(29, 19), color) << k.style;
        // The two corners are painted by rectangles and frames alike; only the centre tells them
        // apart, as a frame must leave it red.
        EXPECT_EQ(canvas.At(15, 10), k.filled ? color : RGB(255, 0, 0)) << k.style;
        DestroyWindow(s);
    }
    EXPECT_TRUE(g_colorQuestions.empty());  // shapes ask the parent nothing
}

TEST_F(StaticTest, TextAsksTheParentWithCtlColorStaticAndDisabledTextIsGrey) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // ParentProc records the question before it calls this, so g_colorQuestions still counts it.
    // Other messages return nullopt and go on to DefWindowProc.
    g_parentReaction = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_CTLCOLOR) return std::nullopt;
        SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 0));
        return yellow;
    };
    HWND s = Make("STATIC", "Label", SS_LEFT, 1, 10, 10, 60, 20);
    Picture p(s);
    ASSERT_EQ(g_colorQuestions.size(), 1u);
    EXPECT_EQ(g_colorQuestions[0].type, static_cast<UINT>(CTLCOLOR_STATIC));
    // The bottom right corner lies away from the left-aligned text, so yellow there shows that the
    // brush filled the whole control and not just the text cells.
    EXPECT_EQ(p.At(59, 19), RGB(255, 255, 0));
    EnableWindow(s, FALSE);
    Picture grey(s);
    // Counts exact matches with the grey text colour; the low limit below keeps the check
    // independent of the shape of the letters.
    int greyInk = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 20; ++y) greyInk += grey.At(x, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(greyInk, 5);
    // The control goes before the brush, because the reaction is still installed and a later paint
    // would be handed a deleted brush.
    DestroyWindow(s);
    DeleteObject(yellow);
}

TEST_F(StaticTest, PrefixUnderlinesUnlessNoPrefix) {
    HWND mnemonic = Make("STATIC", "&Name", SS_LEFT, 1, 10, 10, 80, 20);
    HWND plain = Make("STATIC", "&Name", SS_LEFT | SS_NOPREFIX, 2, 10, 40, 80, 20);
    Picture a(mnemonic), b(plain);
    // Ink width tells the two apart: an underline sits beneath its letter and adds no width, while
    // a drawn "&" pushes the text further right.
    auto [a0, a1] = InkColumns(a, 80, 20, RGB(255, 255, 255));
    auto [b0, b1] = InkColumns(b, 80, 20, RGB(255, 255, 255));
    EXPECT_LT(a1 - a0, b1 - b0);  // the "&" itself shows only without the prefix rule
}

TEST_F(StaticTest, TakesNoInputAndTellsTheDialogManagerItIsStatic) {
    HWND s = Make("STATIC", "x", SS_LEFT, 1);
    EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // HTTRANSPARENT makes the system pass the mouse on to the window underneath, so a click on a
    // label reaches the parent.
    EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, At(3, 3)), HTTRANSPARENT);
    SetWindowText(s, "changed");
    EXPECT_EQ(TextOf(s), "changed");
}

TEST_F(StaticTest, IconStaticsLoadTheirIconByNameAndTakeItsSize) {
    HWND icon = Make("STATIC", "", SS_ICON, 1, 10, 10, 5, 5);
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), 0);  // no such icon: nothing loaded
    HICON hand = LoadIcon(0, IDI_HAND);
    // STM_SETICON answers with the icon it replaces, and there was none.
    EXPECT_EQ(SendMessage(icon, STM_SETICON, hand, 0), 0);
    EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), hand);
    // A predefined icon named by number in the creation text.
    HWND named = CreateWindow("STATIC", MAKEINTRESOURCE(32515), WS_CHILD | SS_ICON, 10, 10, 5, 5, parent_,
                              static_cast<HMENU>(2), 0, nullptr);
    ASSERT_NE(named, 0);
    // Predefined icons are shared, so loading the same one twice gives the same handle and
    // comparing handles is enough.
    EXPECT_EQ(SendMessage(named, STM_GETICON, 0, 0), LoadIcon(0, IDI_EXCLAMATION));
    RECT r{};
    GetClientRect(named, &r);
    // The control was created 5 by 5, so these sizes can only come from the icon.
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
}

}  // namespace
