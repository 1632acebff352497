// The dialog keys: IsDialogMessage, the tab and group order, mnemonics and
// the default push button.
//
// Keys, unless the focused control asks for them through WM_GETDLGCODE:
//   Tab, Shift+Tab   the next / previous WS_TABSTOP control (DLGC_WANTTAB);
//                    an edit tabbed into gets all of its text selected
//   arrows           the next / previous control of the group, from a
//                    WS_GROUP control to the next one (DLGC_WANTARROWS); a
//                    radio button reached so is clicked
//   Enter            the focused push button, else the default button
//                    (DM_GETDEFID, IDOK when none) as WM_COMMAND BN_CLICKED
//                    (DLGC_WANTALLKEYS, or a multi-line ES_WANTRETURN edit)
//   Esc              IDCANCEL as WM_COMMAND BN_CLICKED
//   Alt+letter, or a letter the focused control does not want
//   (DLGC_WANTCHARS): the control whose text has that mnemonic, searched
//                    from the one after the focus: a button is clicked (a
//                    check box or radio button also takes the focus); a
//                    static text or group box gives the focus to the next
//                    tab stop after it
// Every other message of the dialog and its controls is translated and
// dispatched.
#include "dialogs/dialogs_internal.h"
#include "menus/menus.h"

#include <vector>

namespace dialogs {

namespace {

std::vector<HWND> ControlsOf(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        out.push_back(c);
        if (out.size() > 65535) break;
    }
    return out;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

// A control the keys may reach: WS_VISIBLE set (whether or not the dialog
// shows yet) and not disabled.
bool Usable(HWND control) {
    DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
    return IsWindow(control) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

LRESULT DlgCode(HWND control, const MSG* msg) {
    return control ? SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

std::string TextOf(HWND window) {
    char buffer[256];
    int16_t n = GetWindowText(window, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

bool IsOfClass(HWND control, const char* className) {
    char name[16];
    return GetClassName(control, name, sizeof name) && wm::NamesEqual(className, name);
}

bool IsStatic(HWND control) { return IsOfClass(control, "STATIC"); }

bool WantsReturn(HWND control) {
    if (!IsOfClass(control, "EDIT")) return false;
    DWORD style = StyleOf(control);
    return (style & ES_MULTILINE) && (style & ES_WANTRETURN);
}

// A click of the button with that id sent as its WM_COMMAND (the button
// need not exist: Enter and Esc mean IDOK and IDCANCEL all the same).
void Command(HWND dialog, WORD id) {
    HWND control = GetDlgItem(dialog, static_cast<int16_t>(id));
    if (control && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(control, BN_CLICKED));
}

void PressDefault(HWND dialog, HWND focus) {
    LRESULT code = DlgCode(focus, nullptr);
    if (focus && IsPushButton(code)) {
        Command(dialog, static_cast<WORD>(GetDlgCtrlID(focus)));
        return;
    }
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
    Command(dialog, id);
}

bool Mnemonic(HWND dialog, WPARAM character) {
    unsigned char wanted = menus::FoldUpper(static_cast<unsigned char>(character));
    if (wanted <= ' ') return false;
    std::vector<HWND> controls = ControlsOf(dialog);
    if (controls.empty()) return false;
    HWND focus = ControlHolding(dialog, GetFocus());
    size_t start = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == focus) start = i + 1;
    }
    for (size_t k = 0; k < controls.size(); ++k) {
        HWND c = controls[(start + k) % controls.size()];
        if (!Usable(c)) continue;
        LRESULT code = DlgCode(c, nullptr);
        if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
        if ((code & DLGC_STATIC) && IsStatic(c) && (StyleOf(c) & SS_NOPREFIX)) continue;
        if (menus::MnemonicOf(TextOf(c)) != wanted) continue;
        if (code & DLGC_STATIC) {
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next) FocusControl(dialog, next);
            return true;
        }
        if (!IsPushButton(code)) FocusControl(dialog, c);
        if (IsWindow(c)) SendMessage(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

bool DialogKey(HWND dialog, MSG& msg) {
    HWND target = msg.hwnd;
    switch (msg.message) {
        case WM_KEYDOWN: {
            LRESULT code = DlgCode(target, &msg);
            if (code & DLGC_WANTALLKEYS) return false;
            HWND focus = ControlHolding(dialog, GetFocus());
            switch (msg.wParam) {
                case VK_TAB: {
                    if (code & DLGC_WANTTAB) return false;
                    HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
                    if (next) FocusControl(dialog, next);
                    return true;
                }
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) return false;
                    bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dialog, focus, back);
                    if (!next || next == focus) return true;
                    FocusControl(dialog, next);
                    if (IsWindow(next) && (DlgCode(next, nullptr) & DLGC_RADIOBUTTON) &&
                        SendMessage(next, BM_GETCHECK, 0, 0) == 0)
                        SendMessage(next, BM_CLICK, 0, 0);
                    return true;
                }
                case VK_RETURN:
                    if (focus && WantsReturn(focus)) return false;
                    PressDefault(dialog, focus);
                    return true;
                case VK_ESCAPE:
                    Command(dialog, IDCANCEL);
                    return true;
                default: return false;
            }
        }
        case WM_CHAR: {
            LRESULT code = DlgCode(target, &msg);
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) return false;
            return Mnemonic(dialog, msg.wParam);
        }
        case WM_SYSCHAR: return Mnemonic(dialog, msg.wParam);
        default: return false;
    }
}

// The group of a control: from the WS_GROUP control at or before it to
// the control before the next WS_GROUP one.
std::vector<HWND> GroupOf(const std::vector<HWND>& controls, size_t at) {
    size_t first = at;
    while (first > 0 && !(StyleOf(controls[first]) & WS_GROUP)) --first;
    size_t end = at + 1;
    while (end < controls.size() && !(StyleOf(controls[end]) & WS_GROUP)) ++end;
    return std::vector<HWND>(controls.begin() + static_cast<std::ptrdiff_t>(first),
                             controls.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

void FocusControl(HWND dialog, HWND control) {
    if (!control || !IsWindow(control)) return;
    SetFocus(control);
    if (IsWindow(control) && (DlgCode(control, nullptr) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    if (IsWindow(dialog)) SyncDefaultButton(dialog);
}

void SyncDefaultButton(HWND dialog) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return;
    HWND focus = ControlHolding(dialog, GetFocus());
    if (d->lookKnown && d->lookFocus == focus && d->lookDefaultId == d->defaultId) return;
    d->lookKnown = true;
    d->lookFocus = focus;
    d->lookDefaultId = d->defaultId;
    HWND wanted = 0;
    if (focus && IsPushButton(DlgCode(focus, nullptr))) {
        wanted = focus;
    } else if (d->defaultId) {
        HWND def = GetDlgItem(dialog, static_cast<int16_t>(d->defaultId));
        if (def && IsPushButton(DlgCode(def, nullptr))) wanted = def;
    }
    for (HWND c : ControlsOf(dialog)) {
        LRESULT code = DlgCode(c, nullptr);
        if (!IsPushButton(code)) continue;
        DWORD low = StyleOf(c) & 0xFFF0u;
        if (c == wanted && (code & DLGC_UNDEFPUSHBUTTON))
            SendMessage(c, BM_SETSTYLE, static_cast<WPARAM>(low | BS_DEFPUSHBUTTON), TRUE);
        else if (c != wanted && (code & DLGC_DEFPUSHBUTTON))
            SendMessage(c, BM_SETSTYLE, static_cast<WPARAM>(low | BS_PUSHBUTTON), TRUE);
        if (!IsWindow(dialog)) return;
    }
}

}  // namespace dialogs

using namespace dialogs;

extern "C" {

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    bool handled = DialogKey(dialog, *msg);
    if (!handled) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    // A click or a key may have moved the focus to another push button.
    if (IsWindow(dialog)) SyncDefaultButton(dialog);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return 0;
    std::vector<HWND> controls = ControlsOf(dialog);
    if (controls.empty()) return 0;
    int n = static_cast<int>(controls.size());
    int at = -1;
    HWND holder = ControlHolding(dialog, control);
    for (int i = 0; i < n; ++i) {
        if (controls[static_cast<size_t>(i)] == holder) at = i;
    }
    int step = previous ? -1 : 1;
    int i = at < 0 ? (previous ? n : -1) : at;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        HWND c = controls[static_cast<size_t>(i)];
        if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
    }
    return holder;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) return 0;
    std::vector<HWND> controls = ControlsOf(dialog);
    HWND holder = ControlHolding(dialog, control);
    size_t at = controls.size();
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == holder) at = i;
    }
    if (at == controls.size()) return 0;
    std::vector<HWND> group = GroupOf(controls, at);
    int n = static_cast<int>(group.size());
    int i = 0;
    for (int k = 0; k < n; ++k) {
        if (group[static_cast<size_t>(k)] == holder) i = k;
    }
    int step = previous ? -1 : 1;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        HWND c = group[static_cast<size_t>(i)];
        if (Usable(c)) return c;
    }
    return holder;
}

}  // extern "C"
