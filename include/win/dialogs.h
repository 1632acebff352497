/* Resources, menus and dialog boxes. */
#ifndef WIN_DIALOGS_H
#define WIN_DIALOGS_H

#include "wintypes.h"
#include "user.h"

WINAPI_BEGIN

/* ==== Resources ==========================================================
 * Each module (the program, each library) carries its resources as a table
 * that the build makes from a resource script (see the resource compiler,
 * tools/rescomp.cpp, for the script's language) and registers with the
 * platform when it is loaded. Resources are found by name, compared without
 * regard to case, or by number: MAKEINTRESOURCE(n), or the text "#n".
 *
 * What a resource's data holds: RT_MENU, RT_DIALOG and RT_STRING entries
 * hold the script text of one MENU, DIALOG or STRINGTABLE statement;
 * RT_BITMAP the bytes of a Windows .BMP file; RT_GROUP_ICON and
 * RT_GROUP_CURSOR the bytes of a .ICO or .CUR file (or a .BMP); RT_RCDATA
 * any bytes. */
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

typedef uint16_t HRSRC;

/* One entry of a module's resource table; a table ends with an entry whose
 * type is NULL. Type and name are texts or MAKEINTRESOURCE numbers. */
typedef struct tagPLATFORMRESOURCE {
    LPCSTR type;
    LPCSTR name;
    const void* data;
    DWORD size;
} PLATFORMRESOURCE;

/* Platform extension: registers the resource table of a module under its
 * instance handle, replacing the table registered before (NULL removes it).
 * The table and its data must outlive their use. FALSE for instance 0. */
WINAPI_EXPORT BOOL PlatformRegisterResources(HINSTANCE instance, const PLATFORMRESOURCE* table);
/* Platform extension: the same for a module known by name: the module is
 * registered as a built-in module when it is not yet (keeping the exports
 * of one that is) and counted as loaded; returns its instance handle, which
 * GetModuleHandle(moduleName) gives as well. 0 for an empty name. */
WINAPI_EXPORT HINSTANCE PlatformRegisterModuleResources(LPCSTR moduleName,
                                                        const PLATFORMRESOURCE* table);

/* FindResource gives 0 when the module has no such resource. LoadResource
 * copies the data into a global memory block (GMEM_MOVEABLE) that
 * LockResource locks and FreeResource frees; SizeofResource is the size of
 * the data. */
WINAPI_EXPORT HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
WINAPI_EXPORT HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
WINAPI_EXPORT void* LockResource(HGLOBAL resource);
WINAPI_EXPORT BOOL FreeResource(HGLOBAL resource);
WINAPI_EXPORT DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

/* Copies at most size - 1 characters of the string `id` and a NUL; returns
 * the number copied, 0 (and an empty buffer) when there is no such string. */
WINAPI_EXPORT int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t size);

/* A GDI bitmap made from an RT_BITMAP resource: a black-and-white
 * one-bit-per-pixel picture gives a monochrome bitmap, any other a colour
 * bitmap of the screen. 0 when there is no such resource or its bytes are
 * not a whole .BMP file (1, 4, 8, 16, 24 or 32 bits, uncompressed or RLE). */
WINAPI_EXPORT HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
/* LoadIcon and LoadCursor (user.h) find a module's RT_GROUP_ICON and
 * RT_GROUP_CURSOR resources when given its instance handle; the same
 * resource always gives the same handle. */

/* ==== Menus ==============================================================*/
#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

/* The wParam of WM_ENTERIDLE: what kind of modal loop is idle. */
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

WINAPI_EXPORT HMENU CreateMenu(void);
WINAPI_EXPORT HMENU CreatePopupMenu(void);
/* Destroys the menu and the popups it holds; a window still showing it
 * shows no menu. */
WINAPI_EXPORT BOOL DestroyMenu(HMENU menu);
WINAPI_EXPORT BOOL IsMenu(HMENU menu);

/* `item` is a text (MF_STRING; "&" marks the mnemonic, "&&" gives "&", a
 * "\t" starts the right-aligned part), a bitmap handle (MF_BITMAP) or, for
 * MF_OWNERDRAW, 32 bits of data; with MF_POPUP `idNewItem` is the popup's
 * HMENU. InsertMenu inserts before the item named by `position` (by command
 * or by position; a position past the end appends). */
WINAPI_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT idNewItem, LPCSTR item);
WINAPI_EXPORT BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idNewItem, LPCSTR item);
WINAPI_EXPORT BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idNewItem, LPCSTR item);
/* DeleteMenu destroys a popup it removes; RemoveMenu leaves it. */
WINAPI_EXPORT BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
WINAPI_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

/* The menu of a top-level window; SetMenu changes it (the old menu is not
 * destroyed) and sizes the client area again. */
WINAPI_EXPORT HMENU GetMenu(HWND window);
WINAPI_EXPORT BOOL SetMenu(HWND window, HMENU menu);
WINAPI_EXPORT HMENU GetSubMenu(HMENU menu, int16_t position);
WINAPI_EXPORT int16_t GetMenuItemCount(HMENU menu);
/* 0xFFFF (-1) for a popup item or a position with no item. */
WINAPI_EXPORT UINT GetMenuItemID(HMENU menu, int16_t position);
/* The MF_ flags of the item; for a popup item the count of its items in the
 * high byte. 0xFFFF (-1) when there is no such item. By command the search
 * goes into the popups. */
WINAPI_EXPORT UINT GetMenuState(HMENU menu, UINT id, UINT flags);
WINAPI_EXPORT int16_t GetMenuString(HMENU menu, UINT id, LPSTR buffer, int16_t size, UINT flags);
/* Both return the previous state (MF_ENABLED, MF_GRAYED or MF_DISABLED;
 * MF_CHECKED or MF_UNCHECKED), 0xFFFF (-1) when there is no such item. */
WINAPI_EXPORT BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
WINAPI_EXPORT BOOL CheckMenuItem(HMENU menu, UINT id, UINT check);
WINAPI_EXPORT BOOL HiliteMenuItem(HWND window, HMENU menu, UINT id, UINT hilite);
/* Draws the window's menu bar again (after its items changed). */
WINAPI_EXPORT void DrawMenuBar(HWND window);
/* The window's own copy of the system menu (made on first use, with the
 * items its styles allow); with revert TRUE the copy is dropped and 0
 * returned. */
WINAPI_EXPORT HMENU GetSystemMenu(HWND window, BOOL revert);
/* Shows a popup menu at a screen point and runs the menu until an item is
 * chosen (WM_COMMAND posted to the owner) or the menu is closed. */
WINAPI_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int16_t x, int16_t y, int16_t reserved,
                                  HWND owner, const RECT* rect);

/* A menu from an RT_MENU resource, or from the text of a MENU statement
 * (what LockResource gives for one; the name may be left out). */
WINAPI_EXPORT HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
WINAPI_EXPORT HMENU LoadMenuIndirect(const void* menuTemplate);

/* ==== Dialog boxes =======================================================
 * A dialog procedure is called with every message of its dialog before the
 * default handling: TRUE means it handled the message. The procedure is
 * passed as its FARPROC id (PlatformProcId or MakeProcInstance). It answers
 * WM_INITDIALOG with TRUE to give the focus to the control in wParam (the
 * first WS_TABSTOP control), FALSE when it set the focus itself; for
 * WM_CTLCOLOR, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and
 * WM_QUERYDRAGICON its result is the answer; for other messages it handled,
 * the answer is the dialog's DWL_MSGRESULT long. */
typedef BOOL (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
/* The high word of DM_GETDEFID's answer. */
#define DC_HASDEFID 0x534B

/* WM_NEXTDLGCTL: LOWORD(lParam) TRUE: wParam is the control to focus;
 * FALSE: wParam 0 the next tab stop, non-zero the previous one. */
#define WM_NEXTDLGCTL 0x0028

/* The extra bytes the dialog class keeps: the message result, the dialog
 * procedure and a long for the application. A class named in a template
 * should have at least DLGWINDOWEXTRA extra bytes and call DefDlgProc. */
#define DLGWINDOWEXTRA 30
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

/* The class of dialog boxes, "#32770". */
#define WC_DIALOG "#32770"

/* Modal: the owner is disabled while the dialog runs, the result is what
 * EndDialog gave; -1 when the dialog could not be made. */
WINAPI_EXPORT int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner,
                                FARPROC dialogProc);
WINAPI_EXPORT int16_t DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner,
                                     FARPROC dialogProc, LPARAM initParam);
/* Modeless: the dialog shows when its template has WS_VISIBLE; the caller
 * passes its messages through IsDialogMessage and destroys it. */
WINAPI_EXPORT HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner,
                                FARPROC dialogProc);
WINAPI_EXPORT HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner,
                                     FARPROC dialogProc, LPARAM initParam);
WINAPI_EXPORT void EndDialog(HWND dialog, int16_t result);
WINAPI_EXPORT LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/* TRUE when the message belonged to the dialog (it has then been handled:
 * the dialog keys, or translated and dispatched). */
WINAPI_EXPORT BOOL IsDialogMessage(HWND dialog, MSG* msg);

WINAPI_EXPORT void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text);
WINAPI_EXPORT int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size);
WINAPI_EXPORT void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
/* Leading and trailing blanks are skipped; `translated` (may be NULL) is
 * FALSE for an empty text, other characters, or a value out of range. */
WINAPI_EXPORT UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
WINAPI_EXPORT LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam,
                                         LPARAM lParam);
WINAPI_EXPORT BOOL CheckDlgButton(HWND dialog, int16_t id, UINT check);
WINAPI_EXPORT UINT IsDlgButtonChecked(HWND dialog, int16_t id);
WINAPI_EXPORT BOOL CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId);
WINAPI_EXPORT HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WINAPI_EXPORT HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
/* Dialog units to pixels with the dialog's font: x by the average
 * character width / 4, y by the character height / 8. */
WINAPI_EXPORT void MapDialogRect(HWND dialog, RECT* rect);
/* The units of the System font: average width in the low word, height in
 * the high word. */
WINAPI_EXPORT LONG GetDialogBaseUnits(void);

/* ==== Platform extensions for dialogs and menus ===========================
 * The real message box is a dialog shown once a display host runs. With
 * PlatformUseMessageBoxDialog(TRUE) it is shown headless as well (message
 * boxes without a test responder), so that tests can answer it with
 * injected keys and take pictures of it.
 *
 * The idle handler is called each time a modal loop of the platform (a
 * modal dialog or message box: MSGF_DIALOGBOX; a menu: MSGF_MENU) finds no
 * message waiting, with the dialog or the menu's owner; it may take
 * pictures and inject input. NULL removes it. */
WINAPI_EXPORT void PlatformUseMessageBoxDialog(BOOL use);
WINAPI_EXPORT void PlatformSetModalIdleHandler(void (*handler)(HWND window, UINT kind));

WINAPI_END

#endif
