// The dialog class and DefDlgProc: dialog records, the dialog procedure,
// focus kept across activation, the default push button, WM_CLOSE as
// Cancel, and EndDialog.
#include "dialogs/dialogs_internal.h"

namespace dialogs {

namespace {

// The record CreateFromTemplate prepared, taken at WM_NCCREATE.
DialogRecord*& Pending() {
    // One slot serves the whole program: the next window to reach WM_NCCREATE in RecordFor without
    // a record takes whatever is here, so a record must be prepared just before its own window is
    // made.
    static DialogRecord* pending = nullptr;
    return pending;
}

// Runs as the observer's destroyed callback. Windows that carry no dialog record are passed over.
// The font is deleted only when the record owns it, since one given by WM_SETFONT belongs to the
// program.
void FreeRecord(HWND window) {
    wm::WindowRecord* w = wm::FindWindowRecord(window);
    if (!w || !w->dialogData) return;
    auto* d = static_cast<DialogRecord*>(w->dialogData);
    // Cleared before the delete, so that FindDialog answers null from here on and not a freed
    // record.
    w->dialogData = nullptr;
    if (d->ownFont && d->font) DeleteObject(d->font);
    delete d;
}

// Static, because AddWindowObserver is given its address; each dialog passes the same one.
const wm::WindowObserver& Observer() {
    static const wm::WindowObserver observer = [] {
        wm::WindowObserver o;
        o.destroyed = FreeRecord;
        return o;
    }();
    return observer;
}

// An application class that calls DefDlgProc need not reserve DLGWINDOWEXTRA bytes. The DWL_ longs
// may be touched only when this is true.
bool HasDialogExtra(HWND dialog) {
    wm::WindowRecord* w = wm::FindWindowRecord(dialog);
    return w && w->extra.size() >= DLGWINDOWEXTRA;
}

// The record of a dialog; at WM_NCCREATE the one prepared for it (or a
// plain one for a dialog made with CreateWindow) is attached.
DialogRecord* RecordFor(HWND dialog, UINT message) {
    DialogRecord* d = FindDialog(dialog);
    // A record already attached is kept. Without one, any message but WM_NCCREATE gives null, so
    // callers must expect that.
    if (d || message != WM_NCCREATE) return d;
    wm::WindowRecord* w = wm::FindWindowRecord(dialog);
    if (!w) return nullptr;
    d = Pending();
    // Emptied as soon as it is taken: PrepareRecord deletes what it finds in the slot, which would
    // otherwise be a live dialog's record.
    Pending() = nullptr;
    if (!d) {
        d = new DialogRecord();
        MeasureFontUnits(0, &d->unitX, &d->unitY);
    }
    w->dialogData = d;
    wm::AddWindowObserver(&Observer());
    if (HasDialogExtra(dialog)) SetWindowLong(dialog, DWL_DLGPROC, static_cast<LONG>(d->proc));
    return d;
}

// The window long wins over the record, so a program that stores another procedure in DWL_DLGPROC
// switches the dialog to it from the next message on.
FARPROC ProcOf(HWND dialog, const DialogRecord* d) {
    if (HasDialogExtra(dialog)) return static_cast<FARPROC>(GetWindowLong(dialog, DWL_DLGPROC));
    return d ? d->proc : 0;
}

// Messages whose answer is what the dialog procedure returns.
bool AnswersDirectly(UINT message) {
    switch (message) {
        case WM_CTLCOLOR:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG: return true;
        default: return false;
    }
}

// When the focus is outside the dialog, the control saved earlier stays remembered.
void SaveFocus(HWND dialog, DialogRecord& d) {
    HWND focus = GetFocus();
    if (focus && ControlHolding(dialog, focus)) d.savedFocus = focus;
}

// A control the keys may reach: WS_VISIBLE set (whether or not the dialog
// shows yet) and not disabled.
bool Usable(HWND control) {
    DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
    return IsWindow(control) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// A focus already inside is left alone. The saved control may since have been destroyed, hidden,
// disabled or moved elsewhere; then the first tab item stands in, and with none the focus does not
// move.
void RestoreFocus(HWND dialog, DialogRecord& d) {
    HWND focus = GetFocus();
    if (focus && ControlHolding(dialog, focus)) return;
    HWND target = (d.savedFocus && IsChild(dialog, d.savedFocus) && Usable(d.savedFocus))
                      ? d.savedFocus
                      : GetNextDlgTabItem(dialog, 0, FALSE);
    if (target) SetFocus(target);
}

// The brush is asked of the dialog itself, so WM_CTLCOLOR passes through DefDlgProc and the dialog
// procedure can choose the colour.
void EraseBackground(HWND dialog, HDC dc) {
    HBRUSH brush = static_cast<HBRUSH>(
        SendMessage(dialog, WM_CTLCOLOR, dc, MAKELPARAM(dialog, CTLCOLOR_DLG)));
    if (!brush) brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT r;
    GetClientRect(dialog, &r);
    FillRect(dc, &r, brush);
}

// With a nonzero low word in lParam, wParam is the control itself; otherwise wParam only gives the
// direction, nonzero meaning backwards from the control that holds the focus.
void NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
    HWND target;
    if (LOWORD(lParam))
        target = static_cast<HWND>(wParam);
    else
        target = GetNextDlgTabItem(dialog, ControlHolding(dialog, GetFocus()), wParam != 0);
    if (target && IsChild(dialog, target)) FocusControl(dialog, target);
}

LRESULT DefaultHandling(HWND dialog, DialogRecord* d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return 0;
        case WM_CLOSE: {
            // As a click of the Cancel button, when that can be clicked.
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            // Posted, not sent, so WM_CLOSE returns before the dialog procedure acts on it. A
            // dialog with no Cancel button still gets IDCANCEL, with 0 as the control.
            PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            return 0;
        }
        case WM_ACTIVATE:
            if (!d) break;
            if (LOWORD(wParam) == WA_INACTIVE)
                SaveFocus(dialog, *d);
            else
                RestoreFocus(dialog, *d);
            return 0;
        case WM_SETFOCUS:
            // The dialog window does not count as holding a control, so a focus set on the dialog
            // itself is passed on to one.
            if (d) RestoreFocus(dialog, *d);
            return 0;
        case WM_SHOWWINDOW:
            // Saved while the focus is still inside; DefWindowProc then does the rest.
            if (d && !wParam) SaveFocus(dialog, *d);
            break;
        case WM_SETFONT:
            if (d) d->font = static_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT: return d ? d->font : 0;
        // With a default id of 1 the answer has 1 in the low word and DC_HASDEFID in the high
        // word; 0 says there is none.
        case DM_GETDEFID: return d && d->defaultId ? MAKELRESULT(d->defaultId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            if (!d) return FALSE;
            d->defaultId = wParam;
            SyncDefaultButton(dialog);
            return TRUE;
        case WM_NEXTDLGCTL:
            NextControl(dialog, wParam, lParam);
            return 0;
        case WM_ERASEBKGND:
            EraseBackground(dialog, static_cast<HDC>(wParam));
            return 1;
        default: break;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

LRESULT DialogClassProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProc(dialog, message, wParam, lParam);
}

bool RegisterDialogClass() {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = DialogClassProc;
    // This room makes HasDialogExtra true for the class, so its dialogs use DWL_DLGPROC and
    // DWL_MSGRESULT.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = WC_DIALOG;
    return wm::RegisterSystemClass(wc) != 0;
}

// The initializer registers the class during static initialization.
[[maybe_unused]] const bool g_registered = RegisterDialogClass();

}  // namespace

DialogRecord* FindDialog(HWND dialog) {
    wm::WindowRecord* w = wm::FindWindowRecord(dialog);
    return w ? static_cast<DialogRecord*>(w->dialogData) : nullptr;
}

// Takes ownership. A record still waiting was never taken by a window and is deleted here.
void PrepareRecord(DialogRecord* record) {
    delete Pending();
    Pending() = record;
}

// Ownership goes back to the caller; null means a window has already taken the record.
DialogRecord* TakePendingRecord() {
    DialogRecord* d = Pending();
    Pending() = nullptr;
    return d;
}

// Climbs the parents until one is a direct child of the dialog. For the edit inside a combo box,
// the first step finds the combo box as parent and the second returns it.
HWND ControlHolding(HWND dialog, HWND window) {
    if (!window || window == dialog) return 0;
    HWND w = window;
    for (int depth = 0; depth < 256 && IsWindow(w); ++depth) {
        // GetParent gives the owner of a popup window, so without this stop a popup owned by the
        // dialog would pass as one of its controls.
        if (!(GetWindowLong(w, GWL_STYLE) & WS_CHILD)) return 0;
        HWND parent = GetParent(w);
        if (parent == dialog) return w;
        w = parent;
    }
    return 0;
}

}  // namespace dialogs

using namespace dialogs;

extern "C" {

// The dialog procedure sees each message first; DefaultHandling gets what it leaves unanswered.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRecord* d = RecordFor(dialog, message);
    FARPROC proc = ProcOf(dialog, d);
    if (DLGPROC dlgProc = ProcPointer<DLGPROC>(proc)) {
        BOOL handled = dlgProc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the dialog, and its record with it; nothing of either
        // may be used after that.
        if (!IsWindow(dialog)) return handled;
        if (AnswersDirectly(message)) {
            if (handled || message == WM_INITDIALOG) return handled;
        } else if (handled) {
            // Here the procedure's return only says that it handled the message; the real answer
            // is what it stored in DWL_MSGRESULT.
            return HasDialogExtra(dialog) ? GetWindowLong(dialog, DWL_MSGRESULT) : handled;
        }
        // Looked up again, since the record may have changed during the call.
        d = FindDialog(dialog);
    }
    if (message == WM_INITDIALOG && !proc) return TRUE;
    return DefaultHandling(dialog, d, message, wParam, lParam);
}

// Does not destroy the window: it leaves the result and the ended flag, and for a modeless dialog
// that is all.
void EndDialog(HWND dialog, int16_t result) {
    DialogRecord* d = FindDialog(dialog);
    if (!d) return;
    d->result = result;
    d->ended = true;
    if (d->resultSink) *d->resultSink = result;
    if (!d->modal) return;
    // The owner comes back before the dialog hides, so that activation
    // returns to it.
    HWND owner = d->disabledOwner;
    // Forgotten before use, so that a second EndDialog does not enable the owner again.
    d->disabledOwner = 0;
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
}

}  // extern "C"
