// Layout and drawing of menu bars and popups in the Windows 3.1 look.
//
// Bar: COLOR_MENU (white) with COLOR_MENUTEXT, items side by side with an
// average character width of room on either side, wrapped into more rows
// when the window is too narrow (an MF_MENUBREAK item starts a row, an
// MF_HELP item and those after it go to the right end of the last row), a
// black line under the last row. Popup: the same colours in a one-pixel
// black frame with a two-pixel shadow at the right and bottom, a column for
// the check mark, the text, the part after "\t" lined up in a column of its
// own ("\a" ranges it right), a triangle for items that open a popup,
// separators as a black line, columns for MF_MENUBREAK and
// MF_MENUBARBREAK (the latter with a line between). The selected item is
// shown in COLOR_HIGHLIGHT with COLOR_HIGHLIGHTTEXT; grayed items in
// COLOR_GRAYTEXT. Menus use the System font; "&" underlines the mnemonic.
#include "menus/menus.h"
#include "user/nonclient.h"
#include "user/paint_model.h"

#include <algorithm>

namespace menus {

namespace {

constexpr int kCheckColumn = 16;  // room left of a popup item's text
constexpr int kArrowColumn = 16;  // room right of it, for the popup triangle

// A DC for measuring text in the menu font.
class MeasureDC {
public:
    MeasureDC() : dc_(CreateCompatibleDC(0)) {
        if (dc_) old_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm{};
        if (dc_ && GetTextMetrics(dc_, &tm)) {
            height_ = tm.tmHeight;
            average_ = tm.tmAveCharWidth;
        }
    }
    ~MeasureDC() {
        if (!dc_) return;
        if (old_) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;

    // The width of a menu text drawn with its "&" marks taken out.
    int Width(const std::string& text) const {
        if (!dc_ || text.empty()) return 0;
        std::string shown;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size()) ++i;
            shown += text[i];
        }
        if (shown.size() > 32767) shown.resize(32767);
        return LOWORD(GetTextExtent(dc_, shown.c_str(), static_cast<int16_t>(shown.size())));
    }
    int height() const { return height_; }
    int average() const { return average_; }

private:
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
    int height_ = 16;
    int average_ = 7;
};

// The item's text before the tab (or "\a") and after it.
struct SplitText {
    std::string left;
    std::string right;
    bool rightAligned = false;
};

SplitText Split(const std::string& text) {
    SplitText s;
    size_t at = text.find_first_of("\t\x08");
    if (at == std::string::npos) {
        s.left = text;
        return s;
    }
    s.left = text.substr(0, at);
    s.right = text.substr(at + 1);
    s.rightAligned = text[at] == '\x08';
    if (!s.right.empty() && s.right[0] == '\x08') {
        s.right.erase(0, 1);
        s.rightAligned = true;
    }
    return s;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

int ItemHeight(const MeasureDC& m) { return m.height() + 2; }
int SeparatorHeight(const MeasureDC& m) { return std::max(4, ItemHeight(m) / 2); }

void Fill(HDC dc, const wm::Rect& r, int colorIndex) {
    if (r.empty()) return;
    RECT rc = wm::ToRECT(r);
    FillRect(dc, &rc, wm::SysColorBrush(colorIndex));
}

void DrawMenuText(HDC dc, const std::string& text, const wm::Rect& r, UINT format) {
    if (text.empty()) return;
    RECT rc = wm::ToRECT(r);
    std::string shown = text.size() > 32767 ? text.substr(0, 32767) : text;
    DrawText(dc, shown.c_str(), static_cast<int16_t>(shown.size()), &rc,
             format | DT_SINGLELINE | DT_VCENTER);
}

void DrawBitmapItem(HDC dc, HBITMAP bitmap, const wm::Rect& r, bool selected) {
    SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    int y = r.top + std::max(0, (r.height() - size.cy) / 2);
    BitBlt(dc, wm::Saturate16(r.left), wm::Saturate16(y), size.cx,
           wm::Saturate16(std::min<int>(size.cy, r.height())), memory, 0, 0,
           selected ? NOTSRCCOPY : SRCCOPY);
    if (old) SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawCheckMark(HDC dc, const wm::Rect& column, COLORREF color) {
    int cx = column.left + column.width() / 2;
    int cy = column.top + column.height() / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int d = 0; d < 2; ++d) {
        MoveTo(dc, wm::Saturate16(cx - 4), wm::Saturate16(cy - 1 + d));
        LineTo(dc, wm::Saturate16(cx - 1), wm::Saturate16(cy + 2 + d));
        LineTo(dc, wm::Saturate16(cx + 5), wm::Saturate16(cy - 4 + d));
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawPopupArrow(HDC dc, const wm::Rect& column, COLORREF color) {
    int x = column.left + column.width() / 2 - 2;
    int cy = column.top + column.height() / 2;
    POINT points[3] = {{wm::Saturate16(x), wm::Saturate16(cy - 4)},
                       {wm::Saturate16(x + 4), wm::Saturate16(cy)},
                       {wm::Saturate16(x), wm::Saturate16(cy + 4)}};
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

int TextColorIndex(const MenuItem& item, bool selected) {
    if (item.flags & MF_GRAYED) return COLOR_GRAYTEXT;
    return selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
}

// ---- The bar in the window frame ---------------------------------------------------

void PaintBar(HWND window, HDC dc, const wm::Rect& bar) {
    HMENU handle = GetMenu(window);
    MenuRecord* menu = FindMenu(handle);
    Fill(dc, bar, COLOR_MENU);
    if (!menu) return;
    int height = 0;
    std::vector<wm::Rect> places = LayoutBar(*menu, bar.width(), &height);
    int selected = SelectedBarItem(window);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(dc);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        wm::Rect r = places[i].offset(bar.left, bar.top);
        if (r.empty() || IsSeparator(item)) continue;
        bool hilite = static_cast<int>(i) == selected || (item.flags & MF_HILITE);
        if (hilite) Fill(dc, r, COLOR_HIGHLIGHT);
        if (item.flags & MF_BITMAP) {
            DrawBitmapItem(dc, item.bitmap, r, hilite);
            continue;
        }
        SetTextColor(dc, GetSysColor(static_cast<int16_t>(TextColorIndex(item, hilite))));
        DrawMenuText(dc, Split(item.text).left, r, DT_CENTER);
    }
    // The line between the bar and the client area.
    Fill(dc, wm::Rect{bar.left, bar.bottom - 1, bar.right, bar.bottom}, COLOR_WINDOWFRAME);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

int BarRowHeight() { return std::max(2, GetSystemMetrics(SM_CYMENU) - 1); }

std::vector<wm::Rect> LayoutBar(const MenuRecord& menu, int width, int* height) {
    MeasureDC m;
    const int rowHeight = BarRowHeight();
    const int pad = std::max(1, m.average());
    std::vector<wm::Rect> places(menu.items.size());
    int x = 0;
    int row = 0;
    size_t help = menu.items.size();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        int w;
        if (item.flags & MF_BITMAP) {
            w = BitmapSize(item.bitmap).cx + 2 * pad;
        } else if (IsSeparator(item)) {
            w = 0;
        } else {
            w = m.Width(Split(item.text).left) + 2 * pad;
        }
        bool breakHere = (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) && i > 0;
        if (breakHere || (x > 0 && x + w > width)) {
            ++row;
            x = 0;
            help = menu.items.size();
        }
        if ((item.flags & MF_HELP) && help == menu.items.size()) help = i;
        places[i] = wm::Rect{x, row * rowHeight, x + w, (row + 1) * rowHeight};
        x += w;
    }
    // The help item and those after it on its row go to the right end.
    if (help < menu.items.size()) {
        int rowRight = places.back().right;
        int shift = width - rowRight;
        if (shift > 0) {
            for (size_t i = help; i < places.size(); ++i) {
                if (places[i].top == places[help].top) places[i] = places[i].offset(shift, 0);
            }
        }
    }
    if (height) *height = (row + 1) * rowHeight + 1;
    return places;
}

PopupLayout LayoutPopup(const MenuRecord& menu) {
    MeasureDC m;
    PopupLayout layout;
    layout.items.resize(menu.items.size());
    layout.acceleratorX.resize(menu.items.size(), 0);
    const int gap = 2 * std::max(1, m.average());

    int x = kPopupFrame;
    int tallest = 0;
    size_t column = 0;
    auto finishColumn = [&](size_t end) {
        int leftWidth = 0;
        int rightWidth = 0;
        for (size_t i = column; i < end; ++i) {
            const MenuItem& item = menu.items[i];
            if (item.flags & MF_BITMAP) {
                leftWidth = std::max<int>(leftWidth, BitmapSize(item.bitmap).cx);
                continue;
            }
            SplitText s = Split(item.text);
            leftWidth = std::max(leftWidth, m.Width(s.left));
            rightWidth = std::max(rightWidth, m.Width(s.right));
        }
        int width = kCheckColumn + leftWidth + (rightWidth ? gap + rightWidth : 0) + kArrowColumn;
        int y = kPopupFrame;
        for (size_t i = column; i < end; ++i) {
            const MenuItem& item = menu.items[i];
            int h = IsSeparator(item) ? SeparatorHeight(m) : ItemHeight(m);
            if (item.flags & MF_BITMAP) h = std::max<int>(h, BitmapSize(item.bitmap).cy);
            layout.items[i] = wm::Rect{x, y, x + width, y + h};
            layout.acceleratorX[i] = kCheckColumn + leftWidth + gap;
            y += h;
        }
        tallest = std::max(tallest, y - kPopupFrame);
        x += width;
    };
    for (size_t i = 0; i < menu.items.size(); ++i) {
        if (i > column && (menu.items[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
            finishColumn(i);
            if (menu.items[i].flags & MF_MENUBARBREAK) {
                layout.columnBreaks.push_back(x);
                x += 1;
            }
            column = i;
        }
    }
    finishColumn(menu.items.size());
    if (menu.items.empty()) x += kCheckColumn + kArrowColumn;
    layout.width = x + kPopupFrame + kPopupShadow;
    layout.height = std::max(tallest, menu.items.empty() ? ItemHeight(m) / 2 : 0) + 2 * kPopupFrame + kPopupShadow;
    return layout;
}

void DrawPopup(HDC dc, const MenuRecord& menu, const PopupLayout& layout, int selected) {
    const int w = layout.width - kPopupShadow;
    const int h = layout.height - kPopupShadow;
    // Frame, face and shadow; the corners the shadow leaves out keep what
    // lies under the popup.
    Fill(dc, wm::Rect{0, 0, w, h}, COLOR_WINDOWFRAME);
    Fill(dc, wm::Rect{kPopupFrame, kPopupFrame, w - kPopupFrame, h - kPopupFrame}, COLOR_MENU);
    Fill(dc, wm::Rect{w, kPopupShadow, w + kPopupShadow, h + kPopupShadow}, COLOR_BTNSHADOW);
    Fill(dc, wm::Rect{kPopupShadow, h, w, h + kPopupShadow}, COLOR_BTNSHADOW);
    for (int x : layout.columnBreaks) Fill(dc, wm::Rect{x, kPopupFrame, x + 1, h - kPopupFrame}, COLOR_WINDOWFRAME);

    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(dc);
    for (size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        const wm::Rect& r = layout.items[i];
        if (IsSeparator(item)) {
            int y = r.top + r.height() / 2;
            Fill(dc, wm::Rect{r.left, y, r.right, y + 1}, COLOR_WINDOWFRAME);
            continue;
        }
        bool hilite = static_cast<int>(i) == selected || (item.flags & MF_HILITE);
        if (hilite) Fill(dc, r, COLOR_HIGHLIGHT);
        COLORREF color = GetSysColor(static_cast<int16_t>(TextColorIndex(item, hilite)));
        SetTextColor(dc, color);
        wm::Rect check{r.left, r.top, r.left + kCheckColumn, r.bottom};
        if (item.flags & MF_CHECKED) DrawCheckMark(dc, check, color);
        if (IsPopup(item)) DrawPopupArrow(dc, wm::Rect{r.right - kArrowColumn, r.top, r.right, r.bottom}, color);
        wm::Rect text{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
        if (item.flags & MF_BITMAP) {
            DrawBitmapItem(dc, item.bitmap, text, hilite);
            continue;
        }
        SplitText s = Split(item.text);
        DrawMenuText(dc, s.left, text, DT_LEFT);
        if (!s.right.empty()) {
            wm::Rect right{r.left + layout.acceleratorX[i], r.top, r.right - kArrowColumn, r.bottom};
            DrawMenuText(dc, s.right, right, s.rightAligned ? DT_RIGHT : DT_LEFT);
        }
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
}

void InstallMenuBar() { wm::SetMenuBarPainter(PaintBar); }

}  // namespace menus
