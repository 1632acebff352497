// Making dialogs from templates, modal and modeless, and dialog units.
//
// Creation, as Windows 3.1 does it: the template's font is made (DS_SETFONT:
// the face at the point size, bold, as 3.1 showed dialog fonts) and its
// average character width and height are the dialog's base units (x
// pixels = x units x width / 4, y pixels = y units x height / 8); the
// dialog window is made hidden with its client area at the template's
// place (relative to the owner's client area, or to the screen with
// DS_ABSALIGN) and size, kept on the screen; it gets WM_SETFONT; each
// control is made in template order, which is the tab order, and gets
// WM_SETFONT; the first BS_DEFPUSHBUTTON is the default button; then
// WM_INITDIALOG(first tab stop, parameter), and the focus goes to that
// control unless the procedure answered FALSE. A control that cannot be
// made fails the whole dialog.
#include "dialogs/dialogs_internal.h"
#include "dialogs/modal_idle.h"
#include "resources/resources.h"

#include <algorithm>

namespace dialogs {

namespace {

// Turns a dialog template into a window with its controls, and runs the message loop for the modal
// kind. The exported calls look the template up and go to RunModal or straight to
// CreateFromTemplate, which RunModal also uses. A DialogRecord carries the procedure, font, base
// units and end state; it is handed over through PrepareRecord before the window is created and
// afterwards reached through FindDialog. Messages sent on the way can run program code that
// destroys the dialog, so the window and record are looked up again after such steps.
int Scale(int units, int base, int divisor) {
    long long n = static_cast<long long>(units) * base;
    // Rounds to the nearest pixel, halves away from zero, the same on both sides of zero. With
    // base 6 and divisor 4, 3 units are 18 / 4 = 4.5 and give (18 + 2) / 4 = 5, and -3 units give
    // -5. Division alone cuts towards zero, hence the separate negative branch.
    long long r = n >= 0 ? (n + divisor / 2) / divisor : -((-n + divisor / 2) / divisor);
    return static_cast<int>(std::clamp<long long>(r, -32768, 32767));
}

HFONT MakeTemplateFont(const res::DialogTemplate& t) {
    // Point size at 96 pixels per inch, as a character height.
    int height = -((t.pointSize * 96 + 36) / 72);
    // The negative height asks for the height of the characters without internal leading, not of
    // the whole cell. 8 points give (768 + 36) / 72 = 11, so -11.
    return CreateFont(static_cast<int16_t>(height), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      VARIABLE_PITCH | FF_SWISS, t.faceName.c_str());
}

// The window rectangle around a client rectangle for the dialog's style.
wm::Rect WindowAround(const wm::Rect& client, DWORD style, DWORD exStyle, HMENU menu) {
    // No window exists yet, so a temporary record carries the style and menu that the layout is
    // computed from.
    wm::WindowRecord probe;
    probe.style = style;
    probe.exStyle = exStyle;
    probe.menu = menu;
    wm::Rect guess = client;
    // The first pass measures the frame around a rectangle that is still too small. The second
    // measures it again at nearly the final size, in case the frame's thickness depends on the
    // size.
    for (int pass = 0; pass < 2; ++pass) {
        wm::NonClientLayout layout = wm::ComputeNonClientLayout(probe, guess);
        int left = layout.client.left - guess.left;
        int top = layout.client.top - guess.top;
        int right = guess.right - layout.client.right;
        int bottom = guess.bottom - layout.client.bottom;
        guess = wm::Rect{client.left - left, client.top - top, client.right + right, client.bottom + bottom};
    }
    return guess;
}

// Moves a top-level dialog's rectangle onto the screen where it can.
wm::Rect KeepOnScreen(wm::Rect r) {
    wm::Rect screen = wm::DesktopRect();
    // Right and bottom are corrected before left and top, so a dialog larger than the screen keeps
    // its top left corner in view. On a screen from 0 to 640, a dialog from 100 to 800 first moves
    // to -60..640 and then to 0..700.
    if (r.right > screen.right) r = r.offset(screen.right - r.right, 0);
    if (r.bottom > screen.bottom) r = r.offset(0, screen.bottom - r.bottom);
    if (r.left < screen.left) r = r.offset(screen.left - r.left, 0);
    if (r.top < screen.top) r = r.offset(0, screen.top - r.top);
    return r;
}

bool IsPushDefault(const res::ControlTemplate& c) {
    return wm::NamesEqual("BUTTON", c.className.c_str()) && (c.style & 0x0F) == BS_DEFPUSHBUTTON;
}

}  // namespace

int UnitsToPixelsX(const DialogRecord& d, int units) { return Scale(units, d.unitX, 4); }
int UnitsToPixelsY(const DialogRecord& d, int units) { return Scale(units, d.unitY, 8); }

// Both units are set to 8 by 16 before anything can fail, and only positive measurements replace
// them, so callers never scale by zero. A zero font measures the system font.
void MeasureFontUnits(HFONT font, int* unitX, int* unitY) {
    *unitX = 8;
    *unitY = 16;
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
        *unitX = tm.tmAveCharWidth;
        *unitY = tm.tmHeight;
    }
    // The old font goes back first, so that the measured one is no longer selected in a DC when
    // its owner deletes it.
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
}

HWND CreateFromTemplate(HINSTANCE instance, const res::DialogTemplate& t, HWND owner,
                        FARPROC proc, LPARAM param, bool modal) {
    // An owner that no longer exists counts as none; for a child dialog that means failure below.
    if (owner && !IsWindow(owner)) owner = 0;
    auto* record = new DialogRecord();
    record->proc = proc;
    record->modal = modal;
    if (t.hasFont) {
        record->font = MakeTemplateFont(t);
        record->ownFont = record->font != 0;
    }
    MeasureFontUnits(record->font, &record->unitX, &record->unitY);
    auto px = [&](int units) { return t.pixelUnits ? units : UnitsToPixelsX(*record, units); };
    auto py = [&](int units) { return t.pixelUnits ? units : UnitsToPixelsY(*record, units); };

    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    bool child = (style & WS_CHILD) != 0;
    // The record has not been handed over yet, so it and its font must be freed here.
    if (child && !owner) {
        if (record->ownFont) DeleteObject(record->font);
        delete record;
        return 0;
    }
    // A child window has no menu bar, and CreateWindowEx would read the handle as its control id.
    HMENU menu = (!child && !t.menu.empty())
                     ? LoadMenu(instance, t.menu.numeric ? MAKEINTRESOURCE(t.menu.id) : t.menu.text.c_str())
                     : 0;

    // Place and size are scaled separately, so rounding cannot make equal sizes differ with
    // position. At base 6, x = 1 and cx = 1 end at 2 + 2 = 4, while scaling their sum would give
    // 3.
    wm::Rect client{px(t.x), py(t.y), px(t.x) + px(t.cx), py(t.y) + py(t.cy)};
    if (!child && owner && !(t.style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        client = client.offset(origin.x, origin.y);
    }
    wm::Rect window = WindowAround(client, style, exStyle, menu);
    if (!child) window = KeepOnScreen(window);

    // This must come before CreateWindowEx, since the record is claimed while the window is being
    // created. From here on the local pointer is not used again.
    PrepareRecord(record);
    const char* className = t.className.empty() ? WC_DIALOG : t.className.c_str();
    HWND dialog = CreateWindowEx(exStyle, className, t.caption.c_str(), style, wm::Saturate16(window.left),
                                 wm::Saturate16(window.top), wm::Saturate16(window.width()),
                                 wm::Saturate16(window.height()), owner, child ? 0 : menu, instance,
                                 reinterpret_cast<void*>(param));
    // A class that never reached DefDlgProc leaves the record unclaimed.
    if (DialogRecord* unclaimed = TakePendingRecord()) {
        // A window that exists without a record gets this one attached directly. Otherwise nobody
        // has taken it, and it is freed below with its font.
        if (dialog && !FindDialog(dialog)) {
            if (wm::WindowRecord* w = wm::FindWindowRecord(dialog)) {
                w->dialogData = unclaimed;
                unclaimed = nullptr;
            }
        }
        if (unclaimed) {
            if (unclaimed->ownFont) DeleteObject(unclaimed->font);
            delete unclaimed;
        }
    }
    if (!dialog) {
        if (menu) DestroyMenu(menu);
        return 0;
    }
    if (!FindDialog(dialog)) return 0;
    // A menu the window did not take has no owner, so it is destroyed here.
    if (wm::WindowRecord* w = wm::FindWindowRecord(dialog); w && w->menu != menu && menu) DestroyMenu(menu);

    HFONT font = FindDialog(dialog)->font;
    if (t.hasFont) SendMessage(dialog, WM_SETFONT, font, FALSE);
    WORD defaultId = 0;
    for (const res::ControlTemplate& c : t.controls) {
        // Creating a control or setting its font sends messages, and a handler may have destroyed
        // the dialog since the last turn.
        if (!IsWindow(dialog)) return 0;
        // Whatever the template says, a control must be a child of the dialog; WS_POPUP would
        // contradict that.
        DWORD controlStyle = (c.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        HWND control = CreateWindowEx(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), c.text.c_str(),
                                      controlStyle, wm::Saturate16(px(c.x)), wm::Saturate16(py(c.y)),
                                      wm::Saturate16(px(c.cx)), wm::Saturate16(py(c.cy)), dialog,
                                      static_cast<HMENU>(static_cast<WORD>(c.id)), instance, nullptr);
        if (!control) {
            if (IsWindow(dialog)) DestroyWindow(dialog);
            return 0;
        }
        if (font) SendMessage(control, WM_SETFONT, font, FALSE);
        // The first match wins, and later default buttons leave it alone. Zero stands for none
        // found.
        if (!defaultId && IsPushDefault(c)) defaultId = static_cast<WORD>(c.id);
    }
    DialogRecord* d = FindDialog(dialog);
    if (!d) return 0;
    // Stored before WM_INITDIALOG, so that a change the procedure makes there is not overwritten.
    d->defaultId = defaultId;

    HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
    bool show = modal || (t.style & WS_VISIBLE);
    LRESULT setFocus = SendMessage(dialog, WM_INITDIALOG, first, param);
    if (!IsWindow(dialog) || !(d = FindDialog(dialog))) return 0;
    // The procedure may have destroyed that control during WM_INITDIALOG, so it is checked again.
    // A dialog that stays hidden only remembers it in savedFocus.
    if (setFocus && first && IsChild(dialog, first)) {
        if (show)
            FocusControl(dialog, first);
        else
            d->savedFocus = first;
    }
    // A dialog already ended during WM_INITDIALOG is never shown.
    if (show && !d->ended) ShowWindow(dialog, SW_SHOW);
    if (IsWindow(dialog)) SyncDefaultButton(dialog);
    return IsWindow(dialog) ? dialog : 0;
}

int16_t RunModal(HINSTANCE instance, const res::DialogTemplate& t, HWND owner, FARPROC proc,
                 LPARAM param) {
    HWND top = owner ? wm::TopLevelAncestor(owner) : 0;
    bool disabled = false;
    // Only an owner that was enabled is disabled, and only then enabled again. When it was already
    // disabled, for instance by an outer modal dialog, it stays so afterwards.
    if (top && IsWindowEnabled(top)) {
        EnableWindow(top, FALSE);
        disabled = true;
    }
    int16_t result = -1;
    HWND dialog = CreateFromTemplate(instance, t, owner, proc, param, true);
    DialogRecord* d = dialog ? FindDialog(dialog) : nullptr;
    if (!d) {
        if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
        return -1;
    }
    // A dialog ended during WM_INITDIALOG finished before resultSink was set, so its result is
    // copied here.
    result = d->ended ? d->result : 0;
    // The sink points at a local variable, so the result outlives the record. It must be cleared
    // before this function returns.
    d->resultSink = &result;
    if (disabled && !d->ended) d->disabledOwner = top;
    bool tellOwner = !(t.style & DS_NOIDLEMSG);
    IdleWait idle;
    for (;;) {
        d = FindDialog(dialog);
        if (!d || d->ended) break;
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            idle.Idle(top, MSGF_DIALOGBOX, dialog, dialog, tellOwner);
            continue;
        }
        idle.MessageTaken();
        if (msg.message == WM_QUIT) {
            // The quit message was taken from the queue here, so it is posted again for the
            // program's outer loop to see.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        // IsDialogMessage dispatches what belongs to the dialog. The rest is dispatched here,
        // which keeps the program's other windows working.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if ((d = FindDialog(dialog))) d->resultSink = nullptr;
    // The owner comes back before the dialog goes, so that it is activated.
    if (disabled && IsWindow(top) && !IsWindowEnabled(top)) EnableWindow(top, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    // The owner is activated only when no window is active, so a window that became active
    // meanwhile keeps its place.
    if (top && IsWindow(top) && IsWindowVisible(top) && GetActiveWindow() != top &&
        !GetActiveWindow())
        SetActiveWindow(top);
    return result;
}

}  // namespace dialogs

using namespace dialogs;

extern "C" {

int16_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc,
                       LPARAM initParam) {
    // The shared pointer keeps the template alive for as long as the modal loop runs.
    std::shared_ptr<const res::DialogTemplate> t = resources::FindDialogTemplate(instance, templateName);
    if (!t) return -1;
    return RunModal(instance, *t, owner, dialogProc, initParam);
}

int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    return DialogBoxParam(instance, templateName, owner, dialogProc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc,
                       LPARAM initParam) {
    std::shared_ptr<const res::DialogTemplate> t = resources::FindDialogTemplate(instance, templateName);
    if (!t) return 0;
    return CreateFromTemplate(instance, *t, owner, dialogProc, initParam, false);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    return CreateDialogParam(instance, templateName, owner, dialogProc, 0);
}

void MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect) return;
    DialogRecord fallback;
    const DialogRecord* d = FindDialog(dialog);
    if (!d) {
        // A window that is no dialog is measured with the system font. At units of 8 by 16, the
        // point (4, 8) becomes (8, 16).
        MeasureFontUnits(0, &fallback.unitX, &fallback.unitY);
        d = &fallback;
    }
    rect->left = wm::Saturate16(UnitsToPixelsX(*d, rect->left));
    rect->right = wm::Saturate16(UnitsToPixelsX(*d, rect->right));
    rect->top = wm::Saturate16(UnitsToPixelsY(*d, rect->top));
    rect->bottom = wm::Saturate16(UnitsToPixelsY(*d, rect->bottom));
}

LONG GetDialogBaseUnits(void) {
    int x = 8, y = 16;
    MeasureFontUnits(0, &x, &y);
    // The width is in the low word and the height in the high word: 8 and 16 give 0x00100008.
    return MAKELONG(x, y);
}

}  // extern "C"
