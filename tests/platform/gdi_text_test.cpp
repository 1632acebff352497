// Fonts and text: sizes and metrics, the face mapping, where TextOut puts
// the ink, and DrawText's layout (word breaks, DT_CALCRECT, prefixes, tabs).
#include "gdi_test_support.h"

#include <cstring>
#include <string>

// Fontconfig 2.14 loses a block while it parses its configuration files;
// the leak checker of sanitizer builds is told to pass over it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace gditest;

// The extent packs the width in the low word and the height in the high word. A count of -1 means
// the text runs up to its terminating zero.
int16_t Width(HDC dc, const char* text) { return static_cast<int16_t>(LOWORD(GetTextExtent(dc, text, -1))); }

// Googletest builds a new fixture for each test, so the text alignment, background mode, colours
// and ink left in one test's DC never reach the next.
class TextTest : public ::testing::Test {
protected:
    TextTest() : canvas_(200, 60) {}
    HDC dc() const { return canvas_.dc(); }
    // Selects a font for the rest of the test.
    void Use(int16_t height, const char* face, int16_t weight = 400, BYTE pitchAndFamily = 0) {
        // A width of 0 leaves the character width to follow from the height. The weight is the
        // fifth argument, and the pitch and family come just before the face, where they steer the
        // choice when the name is not known.
        HFONT f = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 2, pitchAndFamily, face);
        // The new font goes in before the old one is deleted, because a font must not be deleted
        // while a DC holds it. On the first call the old font is the DC's own default, which is
        // not ours to delete, hence the test of font_.
        HGDIOBJ old = SelectObject(dc(), f);
        if (font_) DeleteObject(old);
        font_ = f;
    }
    // This body runs before canvas_ is destroyed, so the DC is still valid. Selecting the stock
    // font hands back our font, free to be deleted. Like Use, this deletes whatever comes out of
    // the DC, so a test must not select another font by hand after calling Use.
    ~TextTest() override {
        if (font_) DeleteObject(SelectObject(dc(), GetStockObject(SYSTEM_FONT)));
    }
    // Describes the font selected at the moment of the call, so values read before another Use
    // belong to the earlier font.
    TEXTMETRIC Metrics() const {
        TEXTMETRIC tm{};
        GetTextMetrics(dc(), &tm);
        return tm;
    }
    Canvas canvas_;
    // Non-zero means that the font now in the DC was made by Use and must be deleted by the
    // fixture.
    HFONT font_ = 0;
};

TEST_F(TextTest, ExtentsGrowWithLengthAndSize) {
    Use(-12, "Arial");
    EXPECT_LT(Width(dc(), "A"), Width(dc(), "AA"));
    EXPECT_LT(Width(dc(), "AA"), Width(dc(), "AAA"));
    // Exact doubling holds because advances are whole pixels and nothing is adjusted between the
    // two letters.
    EXPECT_EQ(Width(dc(), "AA"), 2 * Width(dc(), "A"));
    EXPECT_EQ(Width(dc(), ""), 0);
    int16_t previousWidth = 0, previousHeight = 0;
    // The sizes must run from small to large, since each pass has to exceed the one before. The
    // zero start values make the first pass ask merely for a non-empty extent.
    for (int16_t h : {-8, -12, -16, -24}) {
        Use(h, "Arial");
        DWORD e = GetTextExtent(dc(), "Margarita", -1);
        EXPECT_GT(static_cast<int16_t>(LOWORD(e)), previousWidth) << h;
        EXPECT_GT(static_cast<int16_t>(HIWORD(e)), previousHeight) << h;
        EXPECT_EQ(static_cast<int16_t>(HIWORD(e)), Metrics().tmHeight) << h;
        previousWidth = static_cast<int16_t>(LOWORD(e));
        previousHeight = static_cast<int16_t>(HIWORD(e));
    }
}

TEST_F(TextTest, NegativeHeightIsTheCharacterHeightPositiveTheCell) {
    Use(-20, "Arial");
    TEXTMETRIC character = Metrics();
    // The character height is the cell height without the internal leading. A request of -20 fixes
    // that difference, so the cell itself comes out taller than 20.
    EXPECT_EQ(character.tmHeight - character.tmInternalLeading, 20);
    EXPECT_GT(character.tmHeight, 20);
    Use(20, "Arial");
    TEXTMETRIC cell = Metrics();
    EXPECT_EQ(cell.tmHeight, 20);
    EXPECT_GT(cell.tmInternalLeading, 0);
    EXPECT_EQ(cell.tmAscent + cell.tmDescent, cell.tmHeight);
    // The + 1 turns "less than" into "no wider than": measuring up to the terminating zero may not
    // give more than measuring three counted characters.
    EXPECT_LT(Width(dc(), "Gin"), static_cast<int16_t>(LOWORD(GetTextExtent(dc(), "Gin", 3))) + 1);
}

TEST_F(TextTest, MetricsAreThoseOfTheLiberationFiles) {
    // Liberation Sans at a 12-pixel em: ascent 1854 and descent 434 of 2048
    // units, average width 1176 units.
    Use(-12, "Arial");
    // Scaled by 12 / 2048 and rounded, 1854 gives 10.86, so 11; 434 gives 2.54, so 3; and 1176
    // gives 6.89, so 7. The height is then 11 + 3 = 14 and the internal leading 14 - 12 = 2.
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    EXPECT_EQ(tm.tmWeight, 400);
    EXPECT_EQ(tm.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmLastChar, 0xFF);
    EXPECT_EQ(tm.tmDigitizedAspectY, 96);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // set: variable pitch
    // The high four bits hold the family and the low four the pitch flags, so the mask is needed
    // before comparing.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
}

TEST_F(TextTest, FaceNamesMapOntoTheFixedFaces) {
    struct Case {
        const char* face;
        BYTE pitchAndFamily;
        const char* reported;
    } cases[] = {
        {"Arial", 0, "Arial"},
        {"helv", 0, "Helv"},
        {"MS Sans Serif", 0, "MS Sans Serif"},
        {"Tms Rmn", 0, "Tms Rmn"},
        {"Courier", 0, "Courier"},
        {"System", 0, "System"},
        {"Wingdings", FF_ROMAN | VARIABLE_PITCH, "Times New Roman"},
        {"Wingdings", FF_MODERN, "Courier New"},
        {"Wingdings", FIXED_PITCH, "Courier New"},
        {"", 0, "Arial"},
    };
    // A known alias is reported under its own name in its usual capitals, so "helv" comes back as
    // "Helv". An unknown name is replaced according to pitch and family, where FIXED_PITCH alone
    // is enough for Courier New, and an empty name gives Arial.
    for (const Case& k : cases) {
        Use(-12, k.face, 400, k.pitchAndFamily);
        char name[LF_FACESIZE] = {};
        // The returned count leaves out the terminating zero.
        EXPECT_EQ(GetTextFace(dc(), sizeof name, name), static_cast<int16_t>(std::strlen(k.reported))) << k.face;
        EXPECT_STREQ(name, k.reported) << k.face;
    }
    // Sans faces measure alike; serif and mono differ from them.
    const char* sample = "Tequila Sunrise";
    Use(-12, "Arial");
    int16_t arial = Width(dc(), sample);
    for (const char* same : {"Helv", "MS Sans Serif", "Helvetica", "Unknown"}) {
        Use(-12, same);
        EXPECT_EQ(Width(dc(), sample), arial) << same;
    }
    Use(-12, "Times New Roman");
    EXPECT_NE(Width(dc(), sample), arial);
    Use(-12, "Courier");
    EXPECT_EQ(Width(dc(), "i"), Width(dc(), "W"));
    // The flag works the other way round from its name: clear means fixed pitch.
    EXPECT_EQ(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // GetTextFace copies no more than it is given.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Room for three bytes means two characters and the terminating zero, so "Courier" is cut to
    // "Co".
    EXPECT_EQ(GetTextFace(dc(), 3, small), 2);
    EXPECT_STREQ(small, "Co");
}

TEST_F(TextTest, SystemFontIsBoldWithASixteenPixelCell) {
    // Selected directly while font_ is still 0, so the following Use puts this stock font aside
    // without deleting it.
    SelectObject(dc(), GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, 700);
    Use(0, "System");
    EXPECT_EQ(Metrics().tmHeight, 16);
    Use(0, "Arial");  // the default size: a 12-pixel character height
    EXPECT_EQ(Metrics().tmHeight - Metrics().tmInternalLeading, 12);
}

TEST_F(TextTest, CharWidthsAddUpToTheExtent) {
    Use(-13, "Times New Roman");
    int16_t widths[256];
    // The range includes both ends, so 0 to 255 fills exactly the 256 entries.
    ASSERT_TRUE(GetCharWidth(dc(), 0, 255, widths));
    const char* text = "Bloody Mary \xe9\xe8";  // with two accented letters
    int sum = 0;
    // Where char is signed, \xe9 would be a negative index without the cast.
    for (const char* p = text; *p; ++p) sum += widths[static_cast<unsigned char>(*p)];
    EXPECT_EQ(Width(dc(), text), sum);
    EXPECT_GT(widths[0xE9], 0);
    EXPECT_EQ(widths['\t'], 0);
    EXPECT_FALSE(GetCharWidth(dc(), 10, 5, widths));
    // A last character of 256 lies outside the single-byte range and would also need a 257th entry
    // in the array.
    EXPECT_FALSE(GetCharWidth(dc(), 0, 256, widths));
}

TEST_F(TextTest, TextOutInksInsideTheCellAtTheAlignedPoint) {
    Use(-16, "Arial");
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint(dc(), "HHH", 3, &size));
    struct Case {
        UINT align;
        int left, right;  // where the cell lies horizontally for x = 100
    } cases[] = {
        {TA_LEFT, 100, 100 + size.cx},
        {TA_RIGHT, 100 - size.cx, 100},
        {TA_CENTER, 100 - size.cx / 2, 100 - size.cx / 2 + size.cx},
    };
    SetBkMode(dc(), TRANSPARENT);
    for (const Case& k : cases) {
        // InkBox looks at the whole canvas, so ink left from the previous alignment would widen
        // the box.
        canvas_.Clear(kWhite);
        SetTextAlign(dc(), k.align);
        TextOut(dc(), 100, 10, "HHH", 3);
        RECT ink = canvas_.InkBox();
        EXPECT_GE(ink.left, k.left) << k.align;
        EXPECT_LE(ink.right, k.right) << k.align;
        // This also catches a blank canvas. InkBox then returns left 200 and right 0, which would
        // pass the two checks above, but the difference of -200 fails here.
        EXPECT_GT(ink.right - ink.left, size.cx / 2) << k.align;
        EXPECT_GE(ink.top, 10) << k.align;
        EXPECT_LE(ink.bottom, 10 + size.cy) << k.align;
    }
    // On the baseline: "H" has no descender, so its ink ends right above y.
    canvas_.Clear(kWhite);
    SetTextAlign(dc(), TA_LEFT | TA_BASELINE);
    TextOut(dc(), 10, 40, "H", 1);
    // The bottom of the box is exclusive, so 40 means that the last inked row is 39.
    EXPECT_EQ(canvas_.InkBox().bottom, 40);
    canvas_.Clear(kWhite);
    SetTextAlign(dc(), TA_LEFT | TA_BOTTOM);
    TextOut(dc(), 10, 40, "H", 1);
    // With TA_BOTTOM the cell ends at y, which puts the baseline tmDescent rows higher.
    EXPECT_EQ(canvas_.InkBox().bottom, 40 - Metrics().tmDescent);
}

TEST_F(TextTest, OpaqueModeFillsTheCellAndTransparentDoesNot) {
    Use(-12, "Arial");
    SetBkColor(dc(), kRed);
    SIZE size;
    GetTextExtentPoint(dc(), "Gin", -1, &size);
    // A new DC starts in opaque mode, so the background colour fills the cell without a call to
    // SetBkMode.
    TextOut(dc(), 5, 5, "Gin", -1);
    EXPECT_EQ(canvas_.At(5, 5), kRed);
    // The cell is half-open: its last pixel is at 5 + size - 1, and the pixel at 5 + size is
    // already outside.
    EXPECT_EQ(canvas_.At(5 + size.cx - 1, 5 + size.cy - 1), kRed);
    EXPECT_EQ(canvas_.At(5 + size.cx, 5), kWhite);
    EXPECT_EQ(canvas_.At(5, 5 + size.cy), kWhite);
    canvas_.Clear(kWhite);
    SetBkMode(dc(), TRANSPARENT);
    TextOut(dc(), 5, 5, "Gin", -1);
    EXPECT_EQ(canvas_.At(5, 5), kWhite);
    EXPECT_GT(canvas_.Inked(), 0);
}

TEST_F(TextTest, UpdateCpMovesTheCurrentPositionAlong) {
    Use(-12, "Arial");
    SetTextAlign(dc(), TA_UPDATECP);
    MoveTo(dc(), 7, 3);
    // The canvas is 60 rows high, so text placed at y = 100 would leave no ink for the last check
    // to find.
    TextOut(dc(), 100, 100, "Rum", 3);  // x and y are not used
    POINT p;
    GetCurrentPositionEx(dc(), &p);
    EXPECT_EQ(p.x, 7 + Width(dc(), "Rum"));
    EXPECT_EQ(p.y, 3);
    EXPECT_GT(canvas_.Inked(7, 3, 7 + Width(dc(), "Rum"), 3 + Metrics().tmHeight), 0);
}

TEST_F(TextTest, ExtTextOutOpaqueRectangleAndClipping) {
    Use(-16, "Arial");
    SetBkColor(dc(), kBlue);
    RECT r{10, 10, 20, 30};
    // With no text and a count of 0, the rectangle alone is filled.
    EXPECT_TRUE(ExtTextOut(dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(canvas_.At(10, 10), kBlue);
    EXPECT_EQ(canvas_.At(19, 29), kBlue);
    EXPECT_EQ(canvas_.At(20, 29), kWhite);
    canvas_.Clear(kWhite);
    // The background colour is still blue, so opaque text would count as ink over its whole cell.
    SetBkMode(dc(), TRANSPARENT);
    RECT clip{30, 0, 45, 60};
    ExtTextOut(dc(), 20, 10, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
    RECT ink = canvas_.InkBox();
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 45);
    // Explicit advances: every character 20 units apart.
    canvas_.Clear(kWhite);
    const int16_t dx[3] = {20, 20, 20};
    // The letters start at 0, 20 and 40. An "l" is narrow, so with its natural advances the third
    // one would end well before 40.
    ExtTextOut(dc(), 0, 10, 0, nullptr, "lll", 3, dx);
    EXPECT_GT(canvas_.Inked(40, 0, 60, 60), 0);
    EXPECT_EQ(canvas_.Inked(60, 0, 200, 60), 0);
}

TEST_F(TextTest, BadTextIsRefusedWithoutDrawing) {
    EXPECT_FALSE(TextOut(dc(), 0, 0, nullptr, 5));
    EXPECT_EQ(GetTextExtent(dc(), nullptr, 3), 0u);
    RECT r{0, 0, 50, 50};
    EXPECT_EQ(DrawText(dc(), nullptr, 4, &r, 0), 0);
    EXPECT_EQ(DrawText(dc(), "x", 1, nullptr, 0), 0);
    // A null pointer is accepted when the count is 0, as there is nothing to read.
    EXPECT_TRUE(TextOut(dc(), 0, 0, nullptr, 0));
    EXPECT_EQ(canvas_.Inked(), 0);
    // Control characters take no room; bytes above 127 are letters.
    Use(-12, "Arial");
    // The literal is split because a "b" straight after \x02 would be read as another hexadecimal
    // digit.
    EXPECT_EQ(Width(dc(), "a\x01\x02" "b"), Width(dc(), "ab"));
    EXPECT_GT(Width(dc(), "\xc4\xd6\xdc"), 0);
    std::string longText(5000, 'x');
    // Both sides are cut to 16 bits in the same way, so they agree even if the true width does not
    // fit.
    EXPECT_EQ(Width(dc(), longText.c_str()), static_cast<int16_t>(5000 * Width(dc(), "x")));
}

TEST_F(TextTest, DrawTextBreaksBetweenWordsAndCalcRectMeasures) {
    Use(-12, "Arial");
    int16_t lineHeight = Metrics().tmHeight;
    const char* text = "Shake with ice and strain";
    // Wide enough for "Shake with ice" but not for the rest with it.
    int16_t firstLine = Width(dc(), "Shake with ice");
    RECT r{0, 0, static_cast<int16_t>(firstLine + 2), 0};
    // DT_CALCRECT writes the measured size back into the rectangle: the right edge shrinks from
    // firstLine + 2 to firstLine, so the space at the break is not counted.
    int16_t height = DrawText(dc(), text, -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height, 2 * lineHeight);
    EXPECT_EQ(r.bottom, 2 * lineHeight);
    EXPECT_EQ(r.right, firstLine);
    EXPECT_EQ(canvas_.Inked(), 0);  // measured, not drawn
    // Too narrow for any two words: one word per line, words never cut.
    RECT narrow{0, 0, 1, 0};
    EXPECT_EQ(DrawText(dc(), text, -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 5 * lineHeight);
    EXPECT_EQ(narrow.right, Width(dc(), "Shake"));  // the widest word
    // Line breaks in the text count; DT_SINGLELINE ignores them.
    RECT lines{0, 0, 200, 0};
    // "\r\n" counts as one break, which makes three lines and not four.
    EXPECT_EQ(DrawText(dc(), "Gin\r\nTonic\nLime", -1, &lines, DT_CALCRECT), 3 * lineHeight);
    RECT one{0, 0, 200, 0};
    EXPECT_EQ(DrawText(dc(), "Gin\r\nTonic", -1, &one, DT_CALCRECT | DT_SINGLELINE), lineHeight);
    EXPECT_EQ(one.right, Width(dc(), "GinTonic"));
}

TEST_F(TextTest, DrawTextDrawsTheWrappedLinesInsideTheRectangle) {
    Use(-12, "Arial");
    int16_t lineHeight = Metrics().tmHeight;
    RECT r{10, 5, static_cast<int16_t>(10 + Width(dc(), "Shake with ice") + 2), 55};
    SetBkMode(dc(), TRANSPARENT);
    EXPECT_EQ(DrawText(dc(), "Shake with ice and strain", -1, &r, DT_WORDBREAK), 2 * lineHeight);
    RECT ink = canvas_.InkBox();
    EXPECT_GE(ink.left, r.left);
    EXPECT_LE(ink.right, r.right);
    EXPECT_GT(ink.bottom, 5 + lineHeight);  // a second line
    EXPECT_LE(ink.bottom, 5 + 2 * lineHeight);
}

TEST_F(TextTest, DrawTextAlignsAndClips) {
    Use(-12, "Arial");
    SetBkMode(dc(), TRANSPARENT);
    int16_t w = Width(dc(), "Ale");
    RECT r{20, 10, 120, 50};
    // DT_BOTTOM and DT_VCENTER take effect only together with DT_SINGLELINE.
    DrawText(dc(), "Ale", -1, &r, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
    RECT ink = canvas_.InkBox();
    EXPECT_LE(ink.right, 120);
    EXPECT_GE(ink.left, 120 - w);
    EXPECT_LE(ink.bottom, 50);
    EXPECT_GT(ink.top, 50 - Metrics().tmHeight - 1);
    canvas_.Clear(kWhite);
    DrawText(dc(), "Ale", -1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    ink = canvas_.InkBox();
    int middle = (ink.left + ink.right) / 2;
    // The middle of 20 to 120 is 70. The tolerance allows for rounding and for the blank space at
    // the sides of the letters.
    EXPECT_NEAR(middle, 70, 2);
    EXPECT_GT(ink.top, 10 + (40 - Metrics().tmHeight) / 2 - 1);
    // Clipped to the rectangle unless DT_NOCLIP.
    canvas_.Clear(kWhite);
    RECT tiny{20, 10, 24, 50};
    DrawText(dc(), "Margarita", -1, &tiny, DT_LEFT);
    EXPECT_LE(canvas_.InkBox().right, 24);
    canvas_.Clear(kWhite);
    DrawText(dc(), "Margarita", -1, &tiny, DT_LEFT | DT_NOCLIP);
    EXPECT_GT(canvas_.InkBox().right, 30);
}

TEST_F(TextTest, AmpersandPrefixesUnderlineAndDoubleAmpersandIsOne) {
    Use(-12, "Arial");
    // Returns the width DrawText measures on one line: the rectangle starts at 0, so its right
    // edge is the width.
    auto measured = [&](const char* text, UINT flags) {
        RECT r{0, 0, 300, 0};
        DrawText(dc(), text, -1, &r, flags | DT_CALCRECT | DT_SINGLELINE);
        return r.right;
    };
    EXPECT_EQ(measured("&File", 0), Width(dc(), "File"));
    EXPECT_EQ(measured("Gin && Tonic", 0), Width(dc(), "Gin & Tonic"));
    EXPECT_EQ(measured("&File", DT_NOPREFIX), Width(dc(), "&File"));
    // An ampersand with nothing after it is dropped as well.
    EXPECT_EQ(measured("End&", 0), Width(dc(), "End"));
    // The underline: ink below the baseline under the "F" only.
    TEXTMETRIC tm = Metrics();
    SetBkMode(dc(), TRANSPARENT);
    RECT r{0, 0, 200, 40};
    DrawText(dc(), "&File", -1, &r, DT_SINGLELINE);
    int16_t f = Width(dc(), "F");
    // The first row below the baseline is tmAscent, and the search starts one row further down,
    // clear of the letters' lower edge.
    EXPECT_GT(canvas_.Inked(0, tm.tmAscent + 1, f, tm.tmHeight), 0);
    EXPECT_EQ(canvas_.Inked(f + 1, tm.tmAscent + 1, 200, tm.tmHeight), 0);
    canvas_.Clear(kWhite);
    DrawText(dc(), "File", -1, &r, DT_SINGLELINE);
    // Without the ampersand the same area stays empty, which shows that the ink found before was
    // the underline.
    EXPECT_EQ(canvas_.Inked(0, tm.tmAscent + 1, f, tm.tmHeight), 0);
}

TEST_F(TextTest, TabsExpandToStops) {
    Use(-12, "Arial");
    int16_t ave = Metrics().tmAveCharWidth;
    RECT r{0, 0, 300, 0};
    DrawText(dc(), "a\tb", -1, &r, DT_EXPANDTABS | DT_CALCRECT | DT_SINGLELINE);
    // The default stops are 8 average widths apart. The "a" ends before the first stop, so "b"
    // starts exactly there.
    EXPECT_EQ(r.right, 8 * ave + Width(dc(), "b"));
    // DT_TABSTOP takes the tab size from the high byte (so DT_CALCRECT
    // cannot go with it): "b" starts at 4 average widths.
    SetBkMode(dc(), TRANSPARENT);
    RECT four{0, 0, 300, 40};
    // 4 << 8 is the same bit as DT_CALCRECT. With DT_TABSTOP set it is read as the tab size, so
    // the text is drawn and not just measured.
    DrawText(dc(), "a\tb", -1, &four, DT_EXPANDTABS | DT_TABSTOP | (4 << 8) | DT_SINGLELINE);
    EXPECT_GT(canvas_.Inked(4 * ave, 0, 4 * ave + Width(dc(), "b"), 40), 0);
    EXPECT_EQ(canvas_.Inked(Width(dc(), "a") + 1, 0, 4 * ave, 40), 0);
    canvas_.Clear(kWhite);
    const int16_t stops[] = {40, 90};
    DWORD e = GetTabbedTextExtent(dc(), "a\tb\tc", -1, 2, stops);
    EXPECT_EQ(LOWORD(e), 90 + Width(dc(), "c"));
    const int16_t every[] = {30};
    // A single stop is repeated at its own distance, so "b" starts at 30 and "c" at 60.
    EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc(), "a\tb\tc", -1, 1, every)), 60 + Width(dc(), "c"));
    // The last argument is the origin of the stops. Counted from 10, the stop at 30 puts "b" at x
    // = 40, while the returned width is counted from the start of the text and stays at 30 plus
    // "b".
    LONG drawn = TabbedTextOut(dc(), 10, 5, "a\tb", -1, 1, every, 10);
    EXPECT_EQ(LOWORD(drawn), 30 + Width(dc(), "b"));
    EXPECT_GT(canvas_.Inked(40, 0, 40 + Width(dc(), "b"), 60), 0);
}

}  // namespace
