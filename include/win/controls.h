/* The predefined controls: BUTTON, EDIT, LISTBOX, STATIC, SCROLLBAR (styles, messages, notifications) and the clipboard.
 *
 * Controls tell their parent about events with WM_COMMAND in the Windows 3.1
 * form: wParam = the control's id, lParam = MAKELPARAM(control, code). A
 * control asks its parent for its colours with WM_CTLCOLOR before painting:
 * wParam = the device context, lParam = MAKELPARAM(control, CTLCOLOR_x); the
 * parent sets the DC's text and background colours and returns the brush
 * that fills the background (DefWindowProc answers with the window colours).
 *
 * Each control keeps its text, selection and items itself; setting them
 * changes the state and invalidates, drawing happens at WM_PAINT. Keys reach
 * a control as WM_KEYDOWN and WM_CHAR through its window procedure, so a
 * subclassing procedure sees them first. */
#ifndef WIN_CONTROLS_H
#define WIN_CONTROLS_H

#include "wintypes.h"
#include "user.h"

WINAPI_BEGIN

/* ---- WM_CTLCOLOR control types (HIWORD of lParam) ---------------------*/
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define CTLCOLOR_MAX 8

/* ---- WM_GETDLGCODE answers --------------------------------------------
 * lParam of WM_GETDLGCODE is the MSG being processed (or NULL for a plain
 * query); a control may answer for that key only. */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* ---- Owner-drawn items (WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM) ----*/
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4

#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD itemData;
} DRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    DWORD itemData;
} MEASUREITEMSTRUCT;

typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    DWORD itemData;
} DELETEITEMSTRUCT;

/* ---- BUTTON -----------------------------------------------------------*/
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_LEFTTEXT 0x00000020L

/* BM_GETCHECK / BM_SETCHECK: 0 unchecked, 1 checked, 2 indeterminate
 * (3-state boxes). BM_GETSTATE: the check state in bits 0-1, BST_PUSHED when
 * drawn pushed, BST_FOCUS when focused. BM_SETSTATE: wParam non-zero draws
 * the button pushed. BM_SETSTYLE: wParam the new style, LOWORD(lParam)
 * non-zero redraws. */
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
/* A click as the mouse gives it (check change of automatic buttons, then
 * BN_CLICKED); the dialog manager sends it for a button's mnemonic. */
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

/* ---- EDIT -------------------------------------------------------------*/
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_MULTILINE 0x00000004L
#define ES_UPPERCASE 0x00000008L
#define ES_LOWERCASE 0x00000010L
#define ES_PASSWORD 0x00000020L
#define ES_AUTOVSCROLL 0x00000040L
#define ES_AUTOHSCROLL 0x00000080L
#define ES_NOHIDESEL 0x00000100L
#define ES_OEMCONVERT 0x00000400L
#define ES_READONLY 0x00000800L
#define ES_WANTRETURN 0x00001000L

/* EM_GETSEL returns start | end << 16. EM_SETSEL takes LOWORD(lParam) as the
 * start and HIWORD(lParam) as the end (0xFFFF, that is -1, is the end of the
 * text; a start of -1 removes the selection). EM_LINESCROLL takes the lines
 * to scroll in LOWORD(lParam) and the characters in HIWORD(lParam). EM_GETLINE
 * copies line wParam into the buffer at lParam, whose first WORD holds its
 * size, without a NUL, and returns the count copied. EM_LIMITTEXT wParam 0
 * sets the largest limit. */
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETRECT (WM_USER + 2)
#define EM_SETRECT (WM_USER + 3)
#define EM_SETRECTNP (WM_USER + 4)
#define EM_SCROLL (WM_USER + 5)
#define EM_LINESCROLL (WM_USER + 6)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_GETLINECOUNT (WM_USER + 10)
#define EM_LINEINDEX (WM_USER + 11)
#define EM_SETHANDLE (WM_USER + 12)
#define EM_GETHANDLE (WM_USER + 13)
#define EM_LINELENGTH (WM_USER + 17)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_GETLINE (WM_USER + 20)
#define EM_LIMITTEXT (WM_USER + 21)
#define EM_CANUNDO (WM_USER + 22)
#define EM_UNDO (WM_USER + 23)
#define EM_FMTLINES (WM_USER + 24)
#define EM_LINEFROMCHAR (WM_USER + 25)
#define EM_SETTABSTOPS (WM_USER + 27)
#define EM_SETPASSWORDCHAR (WM_USER + 28)
#define EM_EMPTYUNDOBUFFER (WM_USER + 29)
#define EM_GETFIRSTVISIBLELINE (WM_USER + 30)
#define EM_SETREADONLY (WM_USER + 31)
#define EM_GETPASSWORDCHAR (WM_USER + 34)

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

/* ---- LISTBOX ----------------------------------------------------------*/
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

/* Indexes are 0-based. LB_SETSEL: wParam TRUE selects, lParam the index (-1:
 * every item). LB_SELITEMRANGE: wParam TRUE selects, lParam MAKELPARAM(first,
 * last). LB_FINDSTRING / LB_FINDSTRINGEXACT / LB_SELECTSTRING: wParam the
 * index after which the search starts (-1: from the top), wrapping round;
 * lParam the text, compared without regard to case (a prefix for FINDSTRING
 * and SELECTSTRING). LB_GETSELITEMS: wParam the room, lParam an array of
 * int16_t. LB_SETTABSTOPS: wParam the count, lParam an array of int16_t tab
 * positions in dialog units (none: every 32 dialog units; one: every so
 * many). LB_GETCURSEL of a multiple-selection list box is the focus item. */
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_DIR (WM_USER + 14)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_GETSELCOUNT (WM_USER + 17)
#define LB_GETSELITEMS (WM_USER + 18)
#define LB_SETTABSTOPS (WM_USER + 19)
#define LB_GETHORIZONTALEXTENT (WM_USER + 20)
#define LB_SETHORIZONTALEXTENT (WM_USER + 21)
#define LB_SETCOLUMNWIDTH (WM_USER + 22)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMRECT (WM_USER + 25)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_SELITEMRANGE (WM_USER + 28)
#define LB_SETCARETINDEX (WM_USER + 31)
#define LB_GETCARETINDEX (WM_USER + 32)
#define LB_SETITEMHEIGHT (WM_USER + 33)
#define LB_GETITEMHEIGHT (WM_USER + 34)
#define LB_FINDSTRINGEXACT (WM_USER + 35)

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

/* ---- STATIC -----------------------------------------------------------*/
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_NOPREFIX 0x00000080L

/* STM_SETICON: wParam the icon, returns the previous one. */
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

/* ---- SCROLLBAR --------------------------------------------------------*/
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOXTOPLEFTALIGN 0x0002L
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L

/* The scroll-bar control answers the SBM_ messages of user.h, through which
 * SetScrollPos, GetScrollPos, SetScrollRange and GetScrollRange with SB_CTL
 * reach it; it tells its parent WM_HSCROLL or WM_VSCROLL with wParam the
 * SB_ code and lParam MAKELPARAM(position, control). */

/* ---- Clipboard ---------------------------------------------------------
 * One clipboard for the program. Data are global memory handles
 * (GMEM_MOVEABLE | GMEM_DDESHARE), owned by the clipboard once given to
 * SetClipboardData and freed when it is emptied; CF_BITMAP data are bitmaps.
 * CF_TEXT is NUL-terminated ANSI text with CR LF line ends. A NULL handle
 * asks for delayed rendering: the owner gets WM_RENDERFORMAT when the
 * format is wanted. */
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9

#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307

WINAPI_EXPORT BOOL OpenClipboard(HWND window);
WINAPI_EXPORT BOOL CloseClipboard(void);
/* Frees the data held and makes the window that opened the clipboard its
 * owner (the previous owner gets WM_DESTROYCLIPBOARD). */
WINAPI_EXPORT BOOL EmptyClipboard(void);
/* Needs the clipboard open; returns the handle stored, 0 on failure. */
WINAPI_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
/* Needs the clipboard open; the handle stays the clipboard's. */
WINAPI_EXPORT HANDLE GetClipboardData(UINT format);
WINAPI_EXPORT BOOL IsClipboardFormatAvailable(UINT format);
WINAPI_EXPORT int16_t CountClipboardFormats(void);
WINAPI_EXPORT UINT EnumClipboardFormats(UINT format);
WINAPI_EXPORT HWND GetClipboardOwner(void);
WINAPI_EXPORT HWND GetOpenClipboardWindow(void);

WINAPI_END

#endif
