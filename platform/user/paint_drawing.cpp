// Small drawing services of USER: the focus rectangle, the predefined
// icons, and the brushes that class backgrounds name.
#include "user/paint_model.h"

#include <win/gdi.h>

#include <array>

namespace wm {

namespace {

// Draws the focus rectangle and the predefined icons with plain GDI calls, and turns class
// background values into brushes. Brushes that outlive a call sit in one shared DrawingState and
// are made when first needed; a system colour brush is made anew once its colour has changed.
// DrawIcon builds the icons it knows from shapes and letters and passes other handles to the
// painter given to SetIconPainter. Temporary pens, brushes and fonts are taken out of the DC
// before they are deleted.
constexpr int kSysColorCount = COLOR_BTNHIGHLIGHT + 1;

struct DrawingState {
    std::array<HBRUSH, kSysColorCount> sysBrushes{};
    // The colour each cached brush was made with; an entry counts only while the brush at the same
    // index is not 0.
    std::array<COLORREF, kSysColorCount> sysBrushColors{};
    HBRUSH focusBrush = 0;
    IconPainter iconPainter = nullptr;
};

DrawingState& state() {
    static DrawingState instance;
    return instance;
}

// The brush of alternate pixels that the focus rectangle inverts with.
HBRUSH FocusBrush() {
    DrawingState& s = state();
    if (s.focusBrush) return s.focusBrush;
    // Neighbouring rows are complements (0xAA is 10101010, 0x55 is 01010101), so set and clear
    // pixels alternate downwards as well as across.
    static const WORD kChecker[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, kChecker);
    s.focusBrush = CreatePatternBrush(bits);
    // The pattern brush does not depend on the bitmap once it is made, so the bitmap can go at
    // once.
    DeleteObject(bits);
    return s.focusBrush;
}

// Draws a black-edged circle two units inside the 32 by 32 cell at (x, y). The old brush goes back
// into the DC first, since a selected brush must not be deleted.
void Disc(HDC dc, int x, int y, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, Saturate16(x + 2), Saturate16(y + 2), Saturate16(x + 30), Saturate16(y + 30));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// Centres the text in the same cell. Transparent mode keeps the disc visible around the letter;
// mode, colour and font are then put back for the caller.
void Glyph(HDC dc, int x, int y, const char* text, COLORREF color) {
    HFONT font = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                            VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    RECT r{Saturate16(x), Saturate16(y + 2), Saturate16(x + 32), Saturate16(y + 30)};
    DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
    DeleteObject(font);
}

void ApplicationIcon(HDC dc, int x, int y) {
    RECT frame{Saturate16(x + 2), Saturate16(y + 4), Saturate16(x + 30), Saturate16(y + 28)};
    FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Starts one unit inside the frame (x + 3 against x + 2), so the black outline stays whole.
    // The fill uses a cached brush, which must not be deleted here.
    RECT bar{Saturate16(x + 3), Saturate16(y + 5), Saturate16(x + 29), Saturate16(y + 10)};
    FillRect(dc, &bar, SysColorBrush(COLOR_ACTIVECAPTION));
}

void HandIcon(HDC dc, int x, int y) {
    Disc(dc, x, y, RGB(255, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, Saturate16(x + 10), Saturate16(y + 10));
    LineTo(dc, Saturate16(x + 22), Saturate16(y + 22));
    MoveTo(dc, Saturate16(x + 22), Saturate16(y + 10));
    LineTo(dc, Saturate16(x + 10), Saturate16(y + 22));
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

// The cache owns the result: callers must not delete it or keep it across a colour change, because
// the next call for that index then deletes it. An index out of range gives 0.
HBRUSH SysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    DrawingState& s = state();
    COLORREF color = GetSysColor(static_cast<int16_t>(index));
    HBRUSH& brush = s.sysBrushes[static_cast<size_t>(index)];
    if (brush && s.sysBrushColors[static_cast<size_t>(index)] != color) {
        DeleteObject(brush);
        brush = 0;
    }
    if (!brush) {
        brush = CreateSolidBrush(color);
        s.sysBrushColors[static_cast<size_t>(index)] = color;
    }
    return brush;
}

// Windows documents COLOR_x + 1 as the way to name a system colour as a
// class background. GDI handles start at 1 here, so a small value may also
// be a real brush: a brush the program made (the very first GDI object of a
// program gets handle 1) is taken as itself; a stock object or any other
// value from 1 to 21 means the system colour.
HBRUSH BackgroundBrush(HBRUSH classBrush) {
    // Example: 6 means system colour 5, unless handle 6 is a live brush of the program. 0 passes
    // through and means no brush.
    if (classBrush >= 1 && classBrush <= kSysColorCount && !IsProgramBrush(classBrush))
        return SysColorBrush(classBrush - 1);
    return classBrush;
}

void SetIconPainter(IconPainter painter) { state().iconPainter = painter; }

}  // namespace wm

using namespace wm;

extern "C" {

void DrawFocusRect(HDC dc, const RECT* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    // Clear bits of a monochrome pattern take the text colour and set bits the background colour.
    // XOR with white inverts a pixel and with black leaves it, so a second identical call restores
    // the picture.
    COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
    COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, FocusBrush());
    int16_t w = static_cast<int16_t>(rect->right - rect->left);
    int16_t h = static_cast<int16_t>(rect->bottom - rect->top);
    PatBlt(dc, rect->left, rect->top, w, 1, PATINVERT);
    if (h > 1) PatBlt(dc, rect->left, static_cast<int16_t>(rect->bottom - 1), w, 1, PATINVERT);
    // The side columns leave out the corner pixels, which the rows have already inverted; a second
    // XOR would undo them. A 10 by 5 rectangle gets two rows of 10 and two columns of 3.
    if (h > 2) {
        PatBlt(dc, rect->left, static_cast<int16_t>(rect->top + 1), 1, static_cast<int16_t>(h - 2), PATINVERT);
        if (w > 1)
            PatBlt(dc, static_cast<int16_t>(rect->right - 1), static_cast<int16_t>(rect->top + 1), 1,
                   static_cast<int16_t>(h - 2), PATINVERT);
    }
    SelectObject(dc, oldBrush);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
}

BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon) {
    int id = IconResourceId(icon);
    if (id == 0) {
        IconPainter painter = state().iconPainter;
        return (painter && painter(dc, x, y, icon)) ? TRUE : FALSE;
    }
    if (GetDeviceCaps(dc, TECHNOLOGY) == 0) return FALSE;  // not a DC
    switch (id) {
        case 32512: ApplicationIcon(dc, x, y); break;
        case 32513: HandIcon(dc, x, y); break;
        case 32514:
            // The disc must come before the letter, or its fill would cover it.
            Disc(dc, x, y, RGB(255, 255, 255));
            Glyph(dc, x, y, "?", RGB(0, 0, 128));
            break;
        case 32515:
            Disc(dc, x, y, RGB(255, 255, 0));
            Glyph(dc, x, y, "!", RGB(0, 0, 0));
            break;
        case 32516:
            Disc(dc, x, y, RGB(0, 0, 255));
            Glyph(dc, x, y, "i", RGB(255, 255, 255));
            break;
        default: return FALSE;
    }
    return TRUE;
}

}  // extern "C"
