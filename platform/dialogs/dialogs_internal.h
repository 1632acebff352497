// The dialog manager's internal interface.
//
// A dialog is a window whose procedure ends in DefDlgProc (the class
// "#32770", or an application class that calls it). Its record hangs on
// WindowRecord::dialogData from WM_NCCREATE until the window goes: the
// dialog procedure, the font and its dialog units, the default push
// button's id, and for modal dialogs the result EndDialog gave.
//
// Invariants:
//  1. The focus a dialog last had inside it is kept in `savedFocus` while
//     it is inactive and given back when it is activated again.
//  2. The push button that shows the default look (BS_DEFPUSHBUTTON) is
//     the focused push button, else the button of `defaultId`; every other
//     push button shows the plain look. SyncDefaultButton restores this
//     after each message IsDialogMessage passes and after DM_SETDEFID.
#ifndef PLATFORM_DIALOGS_DIALOGS_INTERNAL_H
#define PLATFORM_DIALOGS_DIALOGS_INTERNAL_H

#include <win/windows.h>

#include "resources/resource_script.h"
#include "user/window_manager.h"

namespace dialogs {

struct DialogRecord {
    FARPROC proc = 0;  // also kept in DWL_DLGPROC when the class has room
    HFONT font = 0;    // what WM_SETFONT gave (the template's font)
    bool ownFont = false;  // made from the template: deleted with the dialog
    int unitX = 8;   // dialog base units: average character width
    int unitY = 16;  //                    and character height
    WORD defaultId = 0;  // DM_SETDEFID; 0: none (Enter then means IDOK)
    bool modal = false;
    bool ended = false;
    int16_t result = 0;
    int16_t* resultSink = nullptr;  // the modal loop's copy, kept should the window go
    HWND disabledOwner = 0;  // the owner a modal dialog disabled
    HWND savedFocus = 0;
    // The focus and default id the push buttons' look was last made for.
    HWND lookFocus = 0;
    WORD lookDefaultId = 0;
    bool lookKnown = false;
};

DialogRecord* FindDialog(HWND dialog);
// The record the next dialog window made takes at its WM_NCCREATE (the
// dialog manager owns it from here), and taking it back when the window
// could not be made.
void PrepareRecord(DialogRecord* record);
DialogRecord* TakePendingRecord();

// Dialog units to pixels (MulDiv rounding, as Windows).
int UnitsToPixelsX(const DialogRecord& d, int units);
int UnitsToPixelsY(const DialogRecord& d, int units);
// The average width and the height of a font's characters (the System
// font for 0).
void MeasureFontUnits(HFONT font, int* unitX, int* unitY);

// Makes the dialog from a template: the window, the controls, WM_SETFONT,
// WM_INITDIALOG and the focus. A modal dialog, or one whose template has
// WS_VISIBLE, is shown. 0 when the dialog or one of its controls cannot be
// made.
HWND CreateFromTemplate(HINSTANCE instance, const res::DialogTemplate& t, HWND owner,
                        FARPROC proc, LPARAM param, bool modal);
// Runs a modal dialog from its template to its end: the owner's top-level
// window is disabled meanwhile and enabled and activated again after.
int16_t RunModal(HINSTANCE instance, const res::DialogTemplate& t, HWND owner, FARPROC proc,
                 LPARAM param);

// The child of the dialog that holds `window` (itself when it is one), 0
// when it is not inside the dialog.
HWND ControlHolding(HWND dialog, HWND window);
// Gives a control the focus, selecting all of an edit's text, as the
// dialog keys do.
void FocusControl(HWND dialog, HWND control);
void SyncDefaultButton(HWND dialog);

}  // namespace dialogs

#endif
