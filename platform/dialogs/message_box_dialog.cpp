// The real message box: a modal dialog in the Windows 3.1 look, shown when
// a display host runs (or headless, once PlatformUseMessageBoxDialog(TRUE)
// asked for it; otherwise the platform's own fallback answers).
//
// Layout, in pixels of the System font (average width w, height h): the
// icon (the predefined IDI_ icon of the MB_ICON style, 32 x 32) at the left
// margin, the text beside it (left-aligned;
// centred across the box when there is no icon), word-wrapped so that the box is at most about two
// thirds of the screen wide; below, the buttons in one row, centred, all as
// wide as the widest needs (at least 10 w) and 7/4 h high. The box is centred
// on its owner, or on the screen, and kept on the screen; its caption is the
// one given, "Error" when none is given.
//
// Keys: Enter presses the focused button (at first the MB_DEFBUTTONn one),
// Esc answers IDCANCEL when there is a Cancel button (and does nothing
// otherwise, as does Close in the system menu, which is grayed then), a
// mnemonic ("&Yes", "&No", "&Abort", "&Retry", "&Ignore") presses its button.
// MB_APPLMODAL disables the owner; MB_TASKMODAL and MB_SYSTEMMODAL disable
// every top-level window of the program while the box is up.
#include "dialogs/dialogs_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dialogs {

namespace {

constexpr int kMessageBoxIconSize = 32;

// The predefined icon that stands for an MB_ICON style.
LPCSTR IconName(UINT icon) {
    switch (icon) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        default: return IDI_ASTERISK;
    }
}

bool& Forced() {
    static bool forced = false;
    return forced;
}

struct ButtonSpec {
    int16_t id;
    const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

// What the box's procedure needs, handed over in WM_INITDIALOG.
struct BoxState {
    std::vector<ButtonSpec> buttons;
    int16_t defaultId = IDOK;
    bool hasCancel = false;
    UINT icon = 0;
    wm::Rect iconRect;
    wm::Rect textRect;
    UINT textFormat = 0;
    std::string text;
};

bool IsBoxButton(const BoxState& s, WPARAM id) {
    for (const ButtonSpec& b : s.buttons) {
        if (b.id == static_cast<int16_t>(id)) return true;
    }
    return false;
}

// The state is found through a table, since a window long holds 32 bits.
std::vector<BoxState*>& OpenBoxes() {
    static auto* boxes = new std::vector<BoxState*>();  // used until exit
    return *boxes;
}

BoxState* FindState(HWND dialog) {
    size_t index = static_cast<size_t>(GetWindowLong(dialog, DWL_USER));
    auto& boxes = OpenBoxes();
    return index >= 1 && index <= boxes.size() ? boxes[index - 1] : nullptr;
}

void Paint(HWND dialog, const BoxState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    if (dc) {
        if (s.icon)
            DrawIcon(dc, wm::Saturate16(s.iconRect.left), wm::Saturate16(s.iconRect.top), LoadIcon(0, IconName(s.icon)));
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT r = wm::ToRECT(s.textRect);
        DrawText(dc, s.text.c_str(), static_cast<int16_t>(s.text.size()), &r, s.textFormat);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        if (old) SelectObject(dc, old);
    }
    EndPaint(dialog, &ps);
}

BOOL MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLong(dialog, DWL_USER, static_cast<LONG>(lParam));
            BoxState* s = FindState(dialog);
            if (!s) return TRUE;
            if (!s->hasCancel) EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            HWND def = GetDlgItem(dialog, s->defaultId);
            if (def) SetFocus(def);
            return FALSE;
        }
        case WM_COMMAND: {
            BoxState* s = FindState(dialog);
            if (!s || !IsBoxButton(*s, wParam)) return FALSE;
            EndDialog(dialog, static_cast<int16_t>(wParam));
            return TRUE;
        }
        case WM_PAINT: {
            BoxState* s = FindState(dialog);
            if (!s) return FALSE;
            Paint(dialog, *s);
            return TRUE;
        }
        default: return FALSE;
    }
}

// Measures in the System font.
struct Metrics {
    int average = 7;
    int height = 16;
};

Metrics SystemMetricsOfFont() {
    Metrics m;
    MeasureFontUnits(0, &m.average, &m.height);
    return m;
}

int TextWidth(HDC dc, const char* text) {
    RECT r{0, 0, 0, 0};
    DrawText(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

// The top-level windows a task-modal box disables (those enabled now).
std::vector<HWND> DisableProgramWindows() {
    std::vector<HWND> disabled;
    std::vector<HWND> tops = wm::DesktopRecord().children;
    for (HWND top : tops) {
        if (IsWindow(top) && IsWindowVisible(top) && IsWindowEnabled(top)) {
            EnableWindow(top, FALSE);
            disabled.push_back(top);
        }
    }
    return disabled;
}

int ShowBox(HWND owner, const char* text, const char* caption, UINT style) {
    if (owner && !IsWindow(owner)) owner = 0;
    BoxState state;
    state.buttons = ButtonsOf(style);
    size_t which = (style & MB_DEFMASK) >> 8;
    state.defaultId = state.buttons[which < state.buttons.size() ? which : 0].id;
    for (const ButtonSpec& b : state.buttons) state.hasCancel = state.hasCancel || b.id == IDCANCEL;
    UINT icon = style & MB_ICONMASK;
    if (icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION || icon == MB_ICONASTERISK)
        state.icon = icon;
    state.text.assign(text ? text : "", text ? strnlen(text, 32767) : 0);

    Metrics m = SystemMetricsOfFont();
    const int margin = 2 * m.average;
    const int iconGap = 2 * m.average;
    const int iconSpace = state.icon ? kMessageBoxIconSize + iconGap : 0;
    wm::Rect screen = wm::DesktopRect();
    int frame = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int maxText = std::max(8 * m.average, screen.width() * 2 / 3 - frame - 2 * margin - iconSpace);

    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ oldFont = dc ? SelectObject(dc, GetStockObject(SYSTEM_FONT)) : 0;
    state.textFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | (state.icon ? DT_LEFT : DT_CENTER);
    RECT measured{0, 0, static_cast<int16_t>(maxText), 0};
    if (dc && !state.text.empty())
        DrawText(dc, state.text.c_str(), static_cast<int16_t>(state.text.size()), &measured,
                 state.textFormat | DT_CALCRECT);
    int textWidth = std::min<int>(maxText, measured.right - measured.left);
    int textHeight = std::max<int>(m.height, measured.bottom - measured.top);
    int buttonWidth = 10 * m.average;
    for (const ButtonSpec& b : state.buttons)
        if (dc) buttonWidth = std::max(buttonWidth, TextWidth(dc, b.text) + 2 * m.average);
    const char* shownCaption = caption ? caption : "Error";
    int captionWidth = dc ? TextWidth(dc, shownCaption) + 2 * GetSystemMetrics(SM_CXSIZE) + 2 * m.average : 0;
    if (dc) {
        if (oldFont) SelectObject(dc, oldFont);
        DeleteDC(dc);
    }
    const int buttonHeight = m.height * 7 / 4;
    const int buttonGap = 2 * m.average;
    int count = static_cast<int>(state.buttons.size());
    int rowWidth = count * buttonWidth + (count - 1) * buttonGap;

    int blockHeight = std::max(textHeight, state.icon ? kMessageBoxIconSize : 0);
    int blockWidth = iconSpace + textWidth;
    int clientWidth = std::max({blockWidth + 2 * margin, rowWidth + 2 * margin, captionWidth});
    int top = m.height;
    int buttonsTop = top + blockHeight + m.height;
    int clientHeight = buttonsTop + buttonHeight + m.height * 3 / 4;

    // The icon and the text beside it start at the left margin; a text
    // without an icon is centred across the box.
    int iconTop = top + (blockHeight - kMessageBoxIconSize) / 2;
    if (state.icon) state.iconRect = wm::Rect{margin, iconTop, margin + kMessageBoxIconSize, iconTop + kMessageBoxIconSize};
    int textTop = top + (blockHeight - textHeight) / 2;
    if (state.icon)
        state.textRect = wm::Rect{margin + iconSpace, textTop, margin + iconSpace + textWidth, textTop + textHeight};
    else
        state.textRect = wm::Rect{margin, textTop, clientWidth - margin, textTop + textHeight};

    res::DialogTemplate t;
    t.pixelUnits = true;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    if (style & MB_SYSTEMMODAL) t.exStyle |= WS_EX_TOPMOST;
    t.caption = shownCaption;
    t.cx = wm::Saturate16(clientWidth);
    t.cy = wm::Saturate16(clientHeight);
    int x = (clientWidth - rowWidth) / 2;
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        res::ControlTemplate c;
        c.className = "BUTTON";
        c.text = state.buttons[i].text;
        c.id = state.buttons[i].id;
        c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (state.buttons[i].id == state.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        c.x = wm::Saturate16(x);
        c.y = wm::Saturate16(buttonsTop);
        c.cx = wm::Saturate16(buttonWidth);
        c.cy = wm::Saturate16(buttonHeight);
        t.controls.push_back(c);
        x += buttonWidth + buttonGap;
    }

    // Centred on the owner (or the screen); the template places the client
    // area, so the frame and caption are taken off first.
    wm::Rect around = screen;
    HWND top_ = owner ? wm::TopLevelAncestor(owner) : 0;
    if (top_ && IsWindowVisible(top_) && !IsIconic(top_)) around = wm::WindowRectOnScreen(top_);
    int windowWidth = clientWidth + frame;
    int windowHeight = clientHeight + frame + GetSystemMetrics(SM_CYCAPTION);
    t.x = wm::Saturate16(around.left + (around.width() - windowWidth) / 2 + frame / 2);
    t.y = wm::Saturate16(around.top + (around.height() - windowHeight) / 2 + frame / 2 + GetSystemMetrics(SM_CYCAPTION));
    t.style |= DS_ABSALIGN;

    MessageBeep(static_cast<UINT>(state.icon));
    std::vector<HWND> disabled;
    if (style & (MB_TASKMODAL | MB_SYSTEMMODAL)) disabled = DisableProgramWindows();

    auto& boxes = OpenBoxes();
    boxes.push_back(&state);
    LPARAM index = static_cast<LPARAM>(boxes.size());
    int16_t result = RunModal(0, t, owner, ProcId(MessageBoxProc), index);
    boxes.pop_back();
    for (HWND w : disabled) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    if (top_ && IsWindow(top_) && IsWindowVisible(top_) && !GetActiveWindow()) SetActiveWindow(top_);
    if (result < 0) return state.defaultId;
    return result;
}

int RealMessageBox(HWND owner, const char* text, const char* caption, UINT style);

// Headless, unless the dialog was asked for: the platform's own fallback.
int Fallback(HWND owner, const char* text, const char* caption, UINT style) {
    wm::SetMessageBoxDialog(nullptr);
    int answer = MessageBox(owner, text, caption, style);
    wm::SetMessageBoxDialog(RealMessageBox);
    return answer;
}

int RealMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    if (PlatformIsHeadless() && !Forced()) return Fallback(owner, text, caption, style);
    return ShowBox(owner, text, caption, style);
}

[[maybe_unused]] const bool g_installed = (wm::SetMessageBoxDialog(RealMessageBox), true);

}  // namespace

}  // namespace dialogs

extern "C" void PlatformUseMessageBoxDialog(BOOL use) { dialogs::Forced() = use != 0; }
