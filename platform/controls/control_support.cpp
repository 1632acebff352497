// The helpers every control uses: window facts, notifications and colours
// from the parent, fonts, brushes of system colours, the push-button look,
// the paint frame and ANSI case folding.
#include "controls/controls_internal.h"

#include <cstring>
#include <unordered_map>

namespace controls {

// ---- Window facts -------------------------------------------------------------

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

void SetStyle(HWND window, DWORD style) {
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>(style));
}

// GetParent answers with the owner for a top-level window, so the WS_CHILD test comes first.
// Without it a popup's notifications and colour questions would go to its owner.
HWND ParentOf(HWND window) {
    if (!(StyleOf(window) & WS_CHILD)) return 0;
    return GetParent(window);
}

RECT ClientRectOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

bool HasFocus(HWND window) { return window != 0 && GetFocus() == window; }

// GetKeyState reports a held key in the high bit of a 16-bit value, which makes the result
// negative.
bool KeyDown(int virtualKey) { return GetKeyState(static_cast<int16_t>(virtualKey)) < 0; }

// Reads the window record directly and sends no WM_GETTEXT. The edit control holds its text in its
// own state, so this does not follow changes made there.
std::string WindowTextOf(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    return w ? w->text : std::string();
}

// ---- Talking to the parent ------------------------------------------------------

void NotifyParent(HWND control, WORD code) {
    // SendMessage returns only after the parent has handled the notification, and the parent may
    // destroy the control meanwhile. Callers test IsWindow before they use the window again.
    HWND parent = ParentOf(control);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)),
                MAKELPARAM(control, code));
}

// The parent is asked synchronously, so the control can be gone on return even though a brush
// comes back. A caller that goes on drawing tests IsWindow first, as the edit control's Paint
// does.
HBRUSH AskParentColors(HWND control, HDC dc, UINT type) {
    LPARAM lParam = MAKELPARAM(control, type);
    HWND parent = ParentOf(control);
    LRESULT answer = parent ? SendMessage(parent, WM_CTLCOLOR, dc, lParam)
                            : DefWindowProc(control, WM_CTLCOLOR, dc, lParam);
    auto brush = static_cast<HBRUSH>(answer);
    // The answer comes from program code and may be anything. Converting the brush back and
    // comparing it with the answer catches bits lost in the narrowing, and IsGDIObject catches
    // handles that were deleted. The fallback also sets the text and background colours of the DC
    // again.
    if (brush == 0 || static_cast<LRESULT>(brush) != answer || !IsGDIObject(brush))
        brush = static_cast<HBRUSH>(DefaultControlColors(control, WM_CTLCOLOR, dc, lParam));
    return brush;
}

// ---- Fonts ----------------------------------------------------------------------

HFONT FontOrSystem(HFONT font) {
    // A font the program has deleted since WM_SETFONT falls back to the stock font, so a stale
    // handle is not selected into a DC.
    if (font != 0 && IsGDIObject(font)) return font;
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Measures in a temporary memory DC, so no window is needed and a font of 0 measures SYSTEM_FONT.
// When no DC can be made, the defaults of FontMetrics are returned.
FontMetrics MeasureFont(HFONT font) {
    FontMetrics m;
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return m;
    HGDIOBJ old = SelectObject(dc, FontOrSystem(font));
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) {
        // Height and widths are kept at 1 or more because callers divide by them, for example to
        // count the lines that fit a rectangle.
        m.height = std::max<int>(1, tm.tmHeight);
        m.ascent = tm.tmAscent;
        m.averageWidth = std::max<int>(1, tm.tmAveCharWidth);
        m.maxWidth = std::max<int>(1, tm.tmMaxCharWidth);
    }
    // When the single widths can't be read, all 256 characters take the average width, so that
    // layout still gets usable numbers.
    if (!GetCharWidth(dc, 0, 255, m.widths.data())) m.widths.fill(static_cast<int16_t>(m.averageWidth));
    // The old font goes back before the DC is deleted, so the caller's font does not stay selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return m;
}

// ---- Colours and drawing ----------------------------------------------------------

namespace {

// The colour is kept beside the brush so that a change of the system colour can be noticed on the
// next request.
struct CachedBrush {
    COLORREF color = 0;
    HBRUSH brush = 0;
};

// Allocated once and not freed, so the cache stays usable for controls that still paint while
// static objects are being destroyed.
std::unordered_map<int, CachedBrush>& brushCache() {
    static auto* cache = new std::unordered_map<int, CachedBrush>();  // used until exit
    return *cache;
}

std::unordered_map<COLORREF, HBRUSH>& solidCache() {
    static auto* cache = new std::unordered_map<COLORREF, HBRUSH>();  // used until exit
    return *cache;
}

}  // namespace

// The brush is made on the first request, and again when the system colour has changed or the
// handle is no longer a GDI object. Replacing it deletes the old one, so ask for the brush at each
// use and don't store the handle.
HBRUSH SysColorBrush(int index) {
    COLORREF color = GetSysColor(static_cast<int16_t>(index));
    CachedBrush& c = brushCache()[index];
    if (c.brush == 0 || c.color != color || !IsGDIObject(c.brush)) {
        if (c.brush) DeleteObject(c.brush);
        c.brush = CreateSolidBrush(color);
        c.color = color;
    }
    return c.brush;
}

// A lookup that also survives a brush deleted elsewhere: a dead handle counts as a miss and is
// replaced.
HBRUSH SolidBrush(COLORREF color) {
    auto& cache = solidCache();
    auto it = cache.find(color);
    if (it != cache.end() && IsGDIObject(it->second)) return it->second;
    // Bounds the number of GDI objects held. With 65 colours cached, the next miss deletes them
    // all and starts again, so a handle from an earlier call may be invalid after this one. Use
    // the result before asking for another colour.
    if (cache.size() > 64) {
        for (auto& [_, brush] : cache) DeleteObject(brush);
        cache.clear();
    }
    HBRUSH brush = CreateSolidBrush(color);
    cache[color] = brush;
    return brush;
}

void FillWith(HDC dc, const RECT& rect, HBRUSH brush) {
    if (EmptyRect(rect)) return;
    FillRect(dc, &rect, brush);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) { FillWith(dc, rect, SolidBrush(color)); }

// Drawn as a filled rectangle. The ends may come in either order, and the 1 added makes the far
// end included, since a RECT's right and bottom are exclusive: (5, 2) to (3, 2) fills the
// rectangle 3, 2, 6, 3, which is three pixels.
void PixelLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    RECT r = MakeRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1,
                      std::max(y1, y2) + 1);
    FillSolid(dc, r, color);
}

RECT DrawPushFrame(HDC dc, const RECT& rect, bool pushed, bool thickOutline) {
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // r and b are the last pixels inside the rectangle, not the exclusive edges, because PixelLine
    // includes both ends.
    const int l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    // With fewer than 3 pixels in a direction there is no room for an outline and a face, so the
    // area is filled black and an empty face is returned.
    if (r - l < 2 || b - t < 2) {
        FillSolid(dc, rect, black);
        return MakeRect(l, t, l, t);
    }
    // The outline, its corner pixels left out as on Windows 3.1 buttons.
    const int outline = thickOutline ? 2 : 1;
    for (int i = 0; i < outline; ++i) {
        PixelLine(dc, l + 1, t + i, r - 1, t + i, black);
        PixelLine(dc, l + 1, b - i, r - 1, b - i, black);
        PixelLine(dc, l + i, t + 1, l + i, b - 1, black);
        PixelLine(dc, r - i, t + 1, r - i, b - 1, black);
    }
    // Back to exclusive edges, hence the 1 added. A rectangle 0, 0, 20, 10 with a thin outline has
    // r = 19 and b = 9, and gives the inner rectangle 1, 1, 19, 9.
    RECT inner = MakeRect(l + outline, t + outline, r + 1 - outline, b + 1 - outline);
    FillSolid(dc, inner, face);
    const int il = inner.left, it = inner.top, ir = inner.right - 1, ib = inner.bottom - 1;
    // A face narrower or lower than 4 pixels can't hold two 2-pixel bevels, so it stays flat.
    if (ir - il < 3 || ib - it < 3) return inner;
    if (pushed) {
        PixelLine(dc, il, it, ir, it, shadow);
        PixelLine(dc, il, it, il, ib, shadow);
        return MakeRect(il + 1, it + 1, ir + 1, ib + 1);
    }
    // Each pass draws one ring of the bevel. The ends shorten by a pixel per ring, so highlight
    // and shadow meet on a diagonal at the top right and bottom left corners.
    for (int i = 0; i < 2; ++i) {
        PixelLine(dc, il, it + i, ir - 1 - i, it + i, light);
        PixelLine(dc, il + i, it, il + i, ib - 1 - i, light);
        PixelLine(dc, il + 1 + i, ib - i, ir, ib - i, shadow);
        PixelLine(dc, ir - i, it + 1 + i, ir - i, ib, shadow);
    }
    // Two pixels are taken off each side. The inner rectangle 1, 1, 19, 9 has ir = 18 and ib = 8,
    // and returns 3, 3, 17, 7.
    return MakeRect(il + 2, it + 2, ir - 1, ib - 1);
}

void DrawArrowGlyph(HDC dc, const RECT& rect, ArrowDirection direction, COLORREF color) {
    const int w = Width(rect), h = Height(rect);
    const bool vertical = direction == ArrowDirection::kUp || direction == ArrowDirection::kDown;
    // A triangle `depth` rows deep whose base is 2 * depth - 1 pixels wide.
    int across = vertical ? w : h;
    int along = vertical ? h : w;
    // In a 16 by 16 rectangle an up arrow gets min(14 / 3, 16 / 2 - 1) = 4 rows, holding 1, 3, 5
    // and 7 pixels. The next line keeps the base of 2 * depth - 1 pixels within the width.
    int depth = std::max(1, std::min((across - 2) / 3, along / 2 - 1));
    depth = std::max(1, std::min(depth, (across + 1) / 2));
    const int cx = rect.left + (w - 1) / 2, cy = rect.top + (h - 1) / 2;
    for (int i = 0; i < depth; ++i) {
        int half = i;  // the row i steps from the tip holds 2i + 1 pixels
        switch (direction) {
            case ArrowDirection::kUp: {
                int y = cy - depth / 2 + i;
                PixelLine(dc, cx - half, y, cx + half, y, color);
                break;
            }
            case ArrowDirection::kDown: {
                int y = cy + depth / 2 - i;
                PixelLine(dc, cx - half, y, cx + half, y, color);
                break;
            }
            case ArrowDirection::kLeft: {
                int x = cx - depth / 2 + i;
                PixelLine(dc, x, cy - half, x, cy + half, color);
                break;
            }
            case ArrowDirection::kRight: {
                int x = cx + depth / 2 - i;
                PixelLine(dc, x, cy - half, x, cy + half, color);
                break;
            }
        }
    }
}

// ---- Paint frame ----------------------------------------------------------------

PaintScope::PaintScope(HWND window, WPARAM wParam, HFONT font) : window_(window) {
    // A DC handed over belongs to the sender, so ownDc_ stays false and the destructor does not
    // call EndPaint on it.
    if (wParam != 0) {
        dc_ = static_cast<HDC>(wParam);
    } else {
        dc_ = BeginPaint(window, &paint_);
        ownDc_ = true;
    }
    if (dc_) oldFont_ = SelectObject(dc_, FontOrSystem(font));
}

PaintScope::~PaintScope() {
    // The font is restored before EndPaint, since the DC may no longer be used after that.
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
    if (ownDc_) EndPaint(window_, &paint_);
}

// ---- Texts ----------------------------------------------------------------------

std::string_view TextArgument(LPARAM lParam, size_t limit) {
    // The result points into the caller's memory and is not copied, so it must be used or copied
    // before the message returns. strnlen stops at the limit, so a text without a NUL is not read
    // beyond it.
    auto* text = reinterpret_cast<const char*>(lParam);
    if (text == nullptr || IS_INTRESOURCE(text)) return {};
    return std::string_view(text, strnlen(text, limit));
}

unsigned char FoldUpper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // The accented letters lie 32 apart like the plain ones. 0xF7 is the division sign and has no
    // capital; the letters outside this run are mapped one by one below.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

unsigned char FoldLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // The mirror of FoldUpper. 0xD7 is the multiplication sign, and 0xDF, a small letter, lies
    // outside the range.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

// Compares bytes after folding to lower case, so "Abc" comes before "abd". When one text is the
// beginning of the other the shorter comes first: "ab" before "ABC". Folding down also puts '_'
// (0x5F) before the letters.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = FoldLower(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// An empty prefix matches every text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    return CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

size_t CopyOut(std::string_view text, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // One byte is reserved for the NUL: "hello" into a buffer of 4 stores "hel" and returns 3.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace controls
