// Window frames in the Windows 3.1 look, drawn by the default WM_NCPAINT
// and WM_NCACTIVATE.
//
//  - Sizing frame (WS_THICKFRAME): a black line (COLOR_WINDOWFRAME) outside
//    and inside, COLOR_ACTIVEBORDER (COLOR_INACTIVEBORDER) between, and
//    short black marks across it where the sizing corners begin.
//  - Dialog frame (WS_DLGFRAME without a border, WS_EX_DLGMODALFRAME): black
//    lines outside and inside, the band between in the caption colour
//    (COLOR_ACTIVECAPTION, white when inactive), the look of 3.1's modal
//    dialogs.
//  - Border (WS_BORDER): one black line.
//  - Caption: COLOR_ACTIVECAPTION with COLOR_CAPTIONTEXT when active,
//    COLOR_INACTIVECAPTION with COLOR_INACTIVECAPTIONTEXT otherwise, the
//    text centred in the bold System font, a black line below; the
//    system-menu box at the left (grey, with the white bar), the minimize
//    and maximize boxes at the right (raised grey boxes with a down and an
//    up triangle; restore shows both), black lines between them.
//  - Menu bar: the menu part's painter, else COLOR_MENU.
//  - Scroll bars (nonclient_scrollbar.cpp) and the grey box where two meet.
#include "user/nonclient.h"
#include "user/paint_model.h"

#include <win/gdi.h>

#include <algorithm>
#include <unordered_map>

namespace wm {

namespace {

struct FrameState {
    MenuBarPainter menuBarPainter = nullptr;
    MenuLoopStarter menuLoopStarter = nullptr;
    std::unordered_map<HWND, bool> active;
    HFONT captionFont = 0;
};

FrameState& state() {
    static FrameState* instance = new FrameState();  // used until exit
    return *instance;
}

HFONT CaptionFont() {
    FrameState& s = state();
    if (!s.captionFont)
        s.captionFont = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                                   VARIABLE_PITCH | FF_SWISS, "System");
    return s.captionFont;
}

void Fill(HDC dc, const Rect& r, int colorIndex) {
    if (r.empty()) return;
    RECT rc = ToRECT(r);
    FillRect(dc, &rc, SysColorBrush(colorIndex));
}

void Outline(HDC dc, const Rect& r, int colorIndex) {
    if (r.empty()) return;
    RECT rc = ToRECT(r);
    FrameRect(dc, &rc, SysColorBrush(colorIndex));
}

void HLine(HDC dc, int left, int right, int y, int colorIndex) {
    Fill(dc, Rect{left, y, right, y + 1}, colorIndex);
}

void VLine(HDC dc, int x, int top, int bottom, int colorIndex) {
    Fill(dc, Rect{x, top, x + 1, bottom}, colorIndex);
}

enum class FrameKind { kNone, kBorder, kDialog, kSizing };

FrameKind KindOf(const WindowRecord& w) {
    if (w.style & WS_MINIMIZE) return FrameKind::kNone;
    if (w.style & WS_THICKFRAME) return FrameKind::kSizing;
    if ((w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & WS_CAPTION) == WS_DLGFRAME)
        return FrameKind::kDialog;
    if (w.style & WS_BORDER) return FrameKind::kBorder;
    return FrameKind::kNone;
}

void DrawBorder(HDC dc, const WindowRecord& w, const Rect& all, const NonClientLayout& layout,
                bool active) {
    FrameKind kind = KindOf(w);
    if (kind == FrameKind::kNone) return;
    Outline(dc, all, COLOR_WINDOWFRAME);
    if (kind == FrameKind::kBorder) return;
    Rect inner{all.left + layout.frameX, all.top + layout.frameY, all.right - layout.frameX,
               all.bottom - layout.frameY};
    Rect band{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1};
    int bandColor = kind == FrameKind::kSizing ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                               : (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // The band: the four sides between the outer and the inner line.
    Fill(dc, Rect{band.left, band.top, band.right, inner.top - 1}, bandColor);
    Fill(dc, Rect{band.left, inner.bottom + 1, band.right, band.bottom}, bandColor);
    Fill(dc, Rect{band.left, inner.top - 1, inner.left - 1, inner.bottom + 1}, bandColor);
    Fill(dc, Rect{inner.right + 1, inner.top - 1, band.right, inner.bottom + 1}, bandColor);
    Outline(dc, Rect{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1},
            COLOR_WINDOWFRAME);
    if (kind != FrameKind::kSizing) return;
    // Marks across the frame where the sizing corners end.
    int corner = GetSystemMetrics(SM_CYCAPTION) + layout.frameY - 1;
    int w0 = all.width(), h0 = all.height();
    if (w0 > 2 * corner + 2) {
        VLine(dc, all.left + corner, all.top, all.top + layout.frameY, COLOR_WINDOWFRAME);
        VLine(dc, all.right - 1 - corner, all.top, all.top + layout.frameY, COLOR_WINDOWFRAME);
        VLine(dc, all.left + corner, all.bottom - layout.frameY, all.bottom, COLOR_WINDOWFRAME);
        VLine(dc, all.right - 1 - corner, all.bottom - layout.frameY, all.bottom, COLOR_WINDOWFRAME);
    }
    if (h0 > 2 * corner + 2) {
        HLine(dc, all.left, all.left + layout.frameX, all.top + corner, COLOR_WINDOWFRAME);
        HLine(dc, all.left, all.left + layout.frameX, all.bottom - 1 - corner, COLOR_WINDOWFRAME);
        HLine(dc, all.right - layout.frameX, all.right, all.top + corner, COLOR_WINDOWFRAME);
        HLine(dc, all.right - layout.frameX, all.right, all.bottom - 1 - corner, COLOR_WINDOWFRAME);
    }
}

void DrawSystemMenuBox(HDC dc, const Rect& box, bool child) {
    Fill(dc, box, COLOR_BTNFACE);
    int h = box.height();
    int barHeight = 3;
    int inset = child ? 5 : 3;
    Rect bar{box.left + inset, box.top + (h - barHeight) / 2 - 1, box.right - inset - 1,
             box.top + (h - barHeight) / 2 + barHeight - 1};
    if (bar.empty()) return;
    // The shadow, then the white bar in its black outline.
    Fill(dc, bar.offset(1, 1), COLOR_BTNSHADOW);
    Fill(dc, bar, COLOR_BTNHIGHLIGHT);
    Outline(dc, bar, COLOR_WINDOWFRAME);
}

void DrawCaptionBox(HDC dc, const Rect& box, int glyph) {
    DrawRaisedFace(dc, box, 1, false);
    Rect inner{box.left + 1, box.top + 1, box.right - 2, box.bottom - 2};
    if (glyph == 2) {
        // Restore: an up triangle above a down triangle.
        int mid = inner.top + inner.height() / 2;
        DrawArrowGlyph(dc, Rect{inner.left, inner.top, inner.right, mid}, 0, false);
        DrawArrowGlyph(dc, Rect{inner.left, mid, inner.right, inner.bottom}, 1, false);
    } else {
        DrawArrowGlyph(dc, inner, glyph, false);
    }
}

void DrawCaption(HDC dc, const WindowRecord& w, const Rect& caption, bool active) {
    if (caption.empty()) return;
    Rect bar{caption.left, caption.top, caption.right, caption.bottom - 1};
    HLine(dc, caption.left, caption.right, caption.bottom - 1, COLOR_WINDOWFRAME);
    Fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    CaptionLayout boxes = ComputeCaptionLayout(w, caption);
    if (!boxes.systemMenu.empty()) {
        DrawSystemMenuBox(dc, boxes.systemMenu, (w.style & WS_CHILD) != 0);
        VLine(dc, boxes.systemMenu.right, bar.top, bar.bottom, COLOR_WINDOWFRAME);
    }
    if (!boxes.maximize.empty()) {
        DrawCaptionBox(dc, boxes.maximize, (w.style & WS_MAXIMIZE) ? 2 : 0);
        VLine(dc, boxes.maximize.left - 1, bar.top, bar.bottom, COLOR_WINDOWFRAME);
    }
    if (!boxes.minimize.empty()) {
        DrawCaptionBox(dc, boxes.minimize, 1);
        VLine(dc, boxes.minimize.left - 1, bar.top, bar.bottom, COLOR_WINDOWFRAME);
    }
    if (w.text.empty() || boxes.text.empty()) return;
    HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor =
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    int saved = SaveDC(dc);
    IntersectClipRect(dc, Saturate16(boxes.text.left), Saturate16(boxes.text.top),
                      Saturate16(boxes.text.right), Saturate16(boxes.text.bottom));
    RECT r = ToRECT(boxes.text);
    std::string text = w.text;
    DrawText(dc, text.c_str(), static_cast<int16_t>(std::min<size_t>(text.size(), 32767)), &r,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, static_cast<int16_t>(saved));
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void DrawMenuBar(HDC dc, HWND window, const Rect& bar) {
    if (bar.empty()) return;
    if (MenuBarPainter painter = state().menuBarPainter) {
        painter(window, dc, bar);
        return;
    }
    Fill(dc, Rect{bar.left, bar.top, bar.right, bar.bottom - 1}, COLOR_MENU);
    HLine(dc, bar.left, bar.right, bar.bottom - 1, COLOR_WINDOWFRAME);
}

// Draws the whole frame of a window through a window DC.
void PaintFrame(HWND window) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || (w->style & WS_MINIMIZE)) return;
    bool active = FrameIsActive(window);
    Rect all{0, 0, w->window.width(), w->window.height()};
    NonClientLayout layout = ComputeNonClientLayout(*w, all);
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    // The client area is the window's own to paint.
    ExcludeClipRect(dc, Saturate16(layout.client.left), Saturate16(layout.client.top),
                    Saturate16(layout.client.right), Saturate16(layout.client.bottom));
    DrawBorder(dc, *w, all, layout, active);
    DrawCaption(dc, *w, layout.caption, active);
    ReleaseDC(window, dc);
    // The menu painter and the scroll bars may send messages: look the
    // record up again.
    if (!(w = FindWindowRecord(window))) return;
    Rect menuBar = layout.menuBar;
    if (!menuBar.empty()) {
        dc = GetWindowDC(window);
        DrawMenuBar(dc, window, menuBar);
        ReleaseDC(window, dc);
    }
    if (!(w = FindWindowRecord(window))) return;
    if (!layout.verticalScroll.empty()) DrawWindowScrollBar(window, SB_VERT);
    if (!layout.horizontalScroll.empty()) DrawWindowScrollBar(window, SB_HORZ);
    if (!layout.verticalScroll.empty() && !layout.horizontalScroll.empty()) {
        dc = GetWindowDC(window);
        Fill(dc, Rect{layout.verticalScroll.left, layout.horizontalScroll.top, layout.verticalScroll.right,
                      layout.horizontalScroll.bottom},
             COLOR_BTNFACE);
        ReleaseDC(window, dc);
    }
}

LRESULT DefaultNcPaint(HWND window, UINT, WPARAM, LPARAM) {
    PaintFrame(window);
    return 0;
}

LRESULT DefaultNcActivate(HWND window, UINT, WPARAM wParam, LPARAM) {
    if (!FindWindowRecord(window)) return TRUE;
    bool active = wParam != 0;
    bool& stored = state().active[window];
    if (stored != active) {
        stored = active;
        PaintFrame(window);
    }
    return TRUE;
}

// A new text shows in the caption.
LRESULT DefaultSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = BaseDefWindowProc(window, message, wParam, lParam);
    WindowRecord* w = FindWindowRecord(window);
    if (w && (w->style & WS_CAPTION) == WS_CAPTION && IsShownOnScreen(window)) PaintFrame(window);
    return result;
}

void OnDestroyed(HWND window) { state().active.erase(window); }

const WindowObserver kObserver{nullptr, OnDestroyed, nullptr, nullptr, nullptr};

void Install() {
    AddWindowObserver(&kObserver);
    SetDefaultMessageHandler(WM_NCPAINT, DefaultNcPaint);
    SetDefaultMessageHandler(WM_NCACTIVATE, DefaultNcActivate);
    SetDefaultMessageHandler(WM_SETTEXT, DefaultSetText);
}

[[maybe_unused]] const bool kInstalled = (Install(), true);

}  // namespace

CaptionLayout ComputeCaptionLayout(const WindowRecord& w, const Rect& caption) {
    CaptionLayout out;
    if (caption.empty()) return out;
    Rect bar{caption.left, caption.top, caption.right, caption.bottom - 1};
    int box = GetSystemMetrics(SM_CXSIZE);
    int left = bar.left, right = bar.right;
    if (w.style & WS_SYSMENU) {
        out.systemMenu = Intersect(Rect{left, bar.top, left + box, bar.bottom}, bar);
        left = out.systemMenu.right + 1;
    }
    if (w.style & WS_MAXIMIZEBOX) {
        out.maximize = Intersect(Rect{right - box, bar.top, right, bar.bottom}, Rect{left, bar.top, bar.right, bar.bottom});
        if (!out.maximize.empty()) right = out.maximize.left - 1;
    }
    if (w.style & WS_MINIMIZEBOX) {
        out.minimize = Intersect(Rect{right - box, bar.top, right, bar.bottom}, Rect{left, bar.top, bar.right, bar.bottom});
        if (!out.minimize.empty()) right = out.minimize.left - 1;
    }
    if (right > left) out.text = Rect{left, bar.top, right, bar.bottom};
    return out;
}

void SetMenuBarPainter(MenuBarPainter painter) { state().menuBarPainter = painter; }

void SetMenuLoopStarter(MenuLoopStarter starter) { state().menuLoopStarter = starter; }

MenuLoopStarter GetMenuLoopStarter() { return state().menuLoopStarter; }

void RedrawFrame(HWND window) { PaintFrame(window); }

bool FrameIsActive(HWND window) {
    auto& map = state().active;
    auto it = map.find(window);
    return it != map.end() && it->second;
}

void DrawRaisedFace(HDC dc, const Rect& r, int depth, bool pressed) {
    if (r.empty()) return;
    Fill(dc, r, COLOR_BTNFACE);
    if (pressed) {
        HLine(dc, r.left, r.right, r.top, COLOR_BTNSHADOW);
        VLine(dc, r.left, r.top, r.bottom, COLOR_BTNSHADOW);
        return;
    }
    for (int i = 0; i < depth; ++i) {
        HLine(dc, r.left, r.right - 1 - i, r.top + i, COLOR_BTNHIGHLIGHT);
        VLine(dc, r.left + i, r.top, r.bottom - 1 - i, COLOR_BTNHIGHLIGHT);
    }
    for (int i = 0; i < depth + 1; ++i) {
        HLine(dc, r.left + i, r.right, r.bottom - 1 - i, COLOR_BTNSHADOW);
        VLine(dc, r.right - 1 - i, r.top + i, r.bottom, COLOR_BTNSHADOW);
    }
}

void DrawArrowGlyph(HDC dc, const Rect& r, int direction, bool grey) {
    if (r.empty()) return;
    // Four rows (a base of seven pixels) in the boxes of frames and bars.
    int size = std::max(1, (std::min(r.width(), r.height()) + 1) / 4);
    // A triangle `size` rows deep, its base 2 * size - 1 wide.
    int cx = r.left + r.width() / 2;
    int cy = r.top + r.height() / 2;
    int color = grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    for (int i = 0; i < size; ++i) {
        int half = i;  // the row i from the tip spans tip +- i
        switch (direction) {
            case 0: HLine(dc, cx - half, cx + half + 1, cy - size / 2 + i, color); break;
            case 1: HLine(dc, cx - half, cx + half + 1, cy + (size - 1) / 2 - i, color); break;
            case 2: VLine(dc, cx - size / 2 + i, cy - half, cy + half + 1, color); break;
            default: VLine(dc, cx + (size - 1) / 2 - i, cy - half, cy + half + 1, color); break;
        }
    }
}

}  // namespace wm
