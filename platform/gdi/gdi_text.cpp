// Text output at a point: TextOut, ExtTextOut, TabbedTextOut, and the
// extent calls. The reference point follows the DC's text alignment; in
// OPAQUE mode the character cells are filled with the background colour
// first.
#include "gdi/gdi_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace gdi;

namespace {

// The longest run handled, in bytes. It is also the largest int16_t value, so ExtTextOut, whose
// count is a UINT, is cut to the same limit as the calls with int16_t counts.
constexpr int kMaxText = 32767;

// A negative count means the text ends at its NUL: -1 with "Hello" gives 5. The scan stops at
// kMaxText, and null text gives 0 whatever the count is.
int textLength(const char* text, int count) {
    if (!text) return 0;
    if (count < 0) return static_cast<int>(strnlen(text, kMaxText));
    return std::min(count, kMaxText);
}

// Character codes index font.widths, so they must be unsigned: 0xE9 held in a signed char would be
// index -23.
const unsigned char* bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// Draws at the logical reference point; returns the run's device width.
// `width` is the run's device width when already known (dx arrays, tabs).
int outputAt(Dc& d, int refX, int refY, const unsigned char* s, int n, const int* dx, int width,
             const IRect* clip, bool updateCp) {
    Target t = targetOf(d);
    std::shared_ptr<const RealFont> font = dcFont(d);
    UINT align = d.state.textAlign;
    int rx = toDeviceX(d.state, refX), ry = toDeviceY(d.state, refY);
    int x0 = rx;
    // TA_CENTER contains the TA_RIGHT bit, so the whole mask is compared and centring is tested
    // first; otherwise centred text would be placed as right-aligned. With rx 100 and width 41,
    // centring starts at 80 and right alignment at 59.
    if ((align & TA_CENTER) == TA_CENTER)
        x0 = rx - width / 2;
    else if (align & TA_RIGHT)
        x0 = rx - width;
    int baseline = ry + font->ascent;
    // TA_BASELINE contains the TA_BOTTOM bit, hence the same order of tests. With ry 50, ascent 12
    // and descent 3 the baseline is 62 for top, 50 for baseline and 47 for bottom alignment.
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = ry;
    else if (align & TA_BOTTOM)
        baseline = ry - font->descent;
    // Without a target nothing is drawn, but the current position below still moves and the width
    // is still returned.
    if (t.type != Target::None) {
        if (d.state.bkMode == OPAQUE && n > 0)
            fillDeviceRect(d, t, {x0, baseline - font->ascent, x0 + width, baseline + font->descent},
                           devicePixel(d, d.state.bkColor), clip);
        drawTextRun(d, t, *font, x0, baseline, s, n, dx, clip);
    }
    if (updateCp) {
        if ((align & TA_CENTER) == TA_CENTER) {
            // the current position stays where it was
        } else if (align & TA_RIGHT) {
            // Right-aligned runs grow leftwards: the position moves to the run's left edge, where
            // the next run will end.
            d.state.curX = toLogicalX(d.state, x0);
        } else {
            d.state.curX = toLogicalX(d.state, x0 + width);
        }
    }
    return width;
}

// Tab layout: device positions of the stops after `start`.
struct TabStops {
    int origin = 0;  // device
    std::vector<int> stops;  // device, relative to the origin
    int every = 0;           // device, when regular

    // Finds the first stop strictly beyond position, so a tab that starts on a stop goes on to the
    // next one. With origin 10 and every 64, position 74 gives 10 + (64 / 64 + 1) * 64 = 138.
    int next(int position) const {
        int rel = position - origin;
        for (int s : stops)
            if (s > rel) return origin + s;
        if (every > 0) return origin + (rel / every + 1) * every;
        return position;  // past the last stop: no movement
    }
};

// Fills either the list of stops or the regular step, not both; next() tries the list first. Stops
// are converted to device units here, once, and abs drops the sign of both the tab and the
// mapping.
TabStops makeTabs(const Dc& d, const RealFont& font, int tabCount, const int16_t* tabs, int originLogical) {
    TabStops t;
    t.origin = toDeviceX(d.state, originLogical);
    if (tabCount <= 0 || !tabs) {
        // No stops given: one every eight average character widths. The minimum of 1 keeps next()
        // from dividing by zero or standing still.
        t.every = std::max(1, font.aveCharWidth * 8);
    } else if (tabCount == 1) {
        t.every = std::max(1, std::abs(toDeviceLengthX(d.state, std::abs(tabs[0]))));
    } else {
        for (int i = 0; i < tabCount; ++i) t.stops.push_back(std::abs(toDeviceLengthX(d.state, std::abs(tabs[i]))));
        // next() takes the first stop past the position, which is the nearest one only in
        // ascending order.
        std::sort(t.stops.begin(), t.stops.end());
    }
    return t;
}

// Device advances of a tabbed run starting at device x.
std::vector<int> tabbedAdvances(const Dc& d, const RealFont& font, const unsigned char* s, int n, int x,
                                const TabStops& tabs) {
    std::vector<int> dx(n);
    int extra = charExtraDevice(d);
    int pos = x;
    for (int i = 0; i < n; ++i) {
        // A tab's advance depends on where the text has got to, so the position is carried along.
        // From 0 with stops every 64, 8-pixel characters and no extra spacing, "ab\tc" gives 8, 8,
        // 48, 8.
        int adv = s[i] == '\t' ? tabs.next(pos) - pos : font.widths[s[i]] + extra;
        dx[i] = adv;
        pos += adv;
    }
    return dx;
}

// Packs the logical width into the low word and the height into the high word. abs covers mappings
// with a flipped axis, and the cap at 0xFFFF keeps a large value from wrapping: 200 by 16 becomes
// 0x001000C8.
DWORD extentOf(const Dc& d, int deviceWidth, int deviceHeight) {
    int w = std::abs(toLogicalLengthX(d.state, deviceWidth));
    int h = std::abs(toLogicalLengthY(d.state, deviceHeight));
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min(w, 0xFFFF)), static_cast<WORD>(std::min(h, 0xFFFF))));
}

}  // namespace

extern "C" {

BOOL TextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count) {
    Dc* d = findDc(dc);
    if (!d || (!text && count != 0)) return FALSE;
    int n = textLength(text, count);
    std::shared_ptr<const RealFont> font = dcFont(*d);
    int width = textWidth(*d, *font, bytes(text), n);
    // With TA_UPDATECP the x and y arguments are ignored: the run starts at the current position,
    // and outputAt moves that position afterwards.
    bool cp = d->state.textAlign & TA_UPDATECP;
    outputAt(*d, cp ? d->state.curX : x, cp ? d->state.curY : y, bytes(text), n, nullptr, width, nullptr, cp);
    return TRUE;
}

BOOL ExtTextOut(HDC dc, int16_t x, int16_t y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int16_t* dx) {
    Dc* d = findDc(dc);
    if (!d || (!text && count != 0)) return FALSE;
    int n = text ? static_cast<int>(std::min<UINT>(count, kMaxText)) : 0;
    IRect area{};
    // A rectangle without ETO_OPAQUE or ETO_CLIPPED has no effect.
    bool haveRect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (haveRect) area = toDeviceRect(d->state, rect->left, rect->top, rect->right, rect->bottom);
    if (haveRect && (options & ETO_OPAQUE)) {
        Target t = targetOf(*d);
        if (t.type != Target::None) fillDeviceRect(*d, t, area, devicePixel(*d, d->state.bkColor));
    }
    // This comes after the fill, so a call with no text can be used just to paint the rectangle.
    if (n == 0) return TRUE;
    std::shared_ptr<const RealFont> font = dcFont(*d);
    std::vector<int> advances;
    int width;
    if (dx) {
        advances.resize(n);
        width = 0;
        for (int i = 0; i < n; ++i) {
            // The caller's dx holds logical units and needs n entries. Each advance is converted
            // by itself and the width is the sum of the converted values, so alignment and
            // background fit the advances handed to drawTextRun.
            advances[i] = toDeviceLengthX(d->state, dx[i]);
            width += advances[i];
        }
    } else {
        width = textWidth(*d, *font, bytes(text), n);
    }
    bool cp = d->state.textAlign & TA_UPDATECP;
    const IRect* clip = haveRect && (options & ETO_CLIPPED) ? &area : nullptr;
    outputAt(*d, cp ? d->state.curX : x, cp ? d->state.curY : y, bytes(text), n, dx ? advances.data() : nullptr,
             width, clip, cp);
    return TRUE;
}

LONG TabbedTextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count, int16_t tabCount,
                   const int16_t* tabStops, int16_t tabOrigin) {
    Dc* d = findDc(dc);
    if (!d || (!text && count != 0)) return 0;
    int n = textLength(text, count);
    std::shared_ptr<const RealFont> font = dcFont(*d);
    bool cp = d->state.textAlign & TA_UPDATECP;
    int refX = cp ? d->state.curX : x, refY = cp ? d->state.curY : y;
    // tabOrigin is separate from x, so pieces of a line drawn by several calls can share the same
    // columns.
    TabStops tabs = makeTabs(*d, *font, tabCount, tabStops, tabOrigin);
    std::vector<int> dx = tabbedAdvances(*d, *font, bytes(text), n, toDeviceX(d->state, refX), tabs);
    int width = 0;
    for (int a : dx) width += a;
    outputAt(*d, refX, refY, bytes(text), n, dx.data(), width, nullptr, cp);
    return static_cast<LONG>(extentOf(*d, width, font->height));
}

DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int16_t count, int16_t tabCount, const int16_t* tabStops) {
    Dc* d = findDc(dc);
    if (!d || (!text && count != 0)) return 0;
    int n = textLength(text, count);
    std::shared_ptr<const RealFont> font = dcFont(*d);
    TabStops tabs = makeTabs(*d, *font, tabCount, tabStops, 0);
    // Measures as if the text began at the tab origin, which is logical 0 here.
    std::vector<int> dx = tabbedAdvances(*d, *font, bytes(text), n, tabs.origin, tabs);
    int width = 0;
    for (int a : dx) width += a;
    return extentOf(*d, width, font->height);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int16_t count) {
    Dc* d = findDc(dc);
    if (!d || (!text && count != 0)) return 0;
    int n = textLength(text, count);
    std::shared_ptr<const RealFont> font = dcFont(*d);
    return extentOf(*d, textWidth(*d, *font, bytes(text), n), font->height);
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int16_t count, SIZE* size) {
    Dc* d = findDc(dc);
    // Repeats the checks of GetTextExtent because that call reports failure as 0, which could not
    // be told apart from an extent.
    if (!d || !size || (!text && count != 0)) return FALSE;
    DWORD e = GetTextExtent(dc, text, count);
    size->cx = static_cast<int16_t>(LOWORD(e));
    size->cy = static_cast<int16_t>(HIWORD(e));
    return TRUE;
}

}  // extern "C"
