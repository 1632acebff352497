/* USER services: window classes, windows, the message queue, timers,
 * cursors and message boxes. Drawing lives in gdi.h; controls, menus and
 * dialog boxes are added beside these declarations. */
#ifndef WIN_USER_H
#define WIN_USER_H

#include "wintypes.h"

WINAPI_BEGIN

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND window, UINT message, UINT id, DWORD time);

/* ---- Messages ----------------------------------------------------------*/
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_MDICREATE 0x0220
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_USER 0x0400

/* WM_SIZE types. */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* WM_ACTIVATE states (LOWORD of wParam). */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* ---- Window styles -----------------------------------------------------*/
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

#define CW_USEDEFAULT ((int16_t)0x8000)

/* Class styles. */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

/* System colours (for class background brushes: COLOR_x + 1). */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20

/* ---- Classes -----------------------------------------------------------*/
typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS;

typedef struct tagCREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT;

#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_HMODULE (-16)
#define GCW_CBWNDEXTRA (-18)
#define GCW_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCW_STYLE (-26)
#define GCW_ATOM (-32)

#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

WINAPI_EXPORT ATOM RegisterClass(const WNDCLASS* windowClass);
WINAPI_EXPORT BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
WINAPI_EXPORT BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass);
WINAPI_EXPORT int16_t GetClassName(HWND window, LPSTR buffer, int16_t size);
WINAPI_EXPORT WORD GetClassWord(HWND window, int16_t index);
WINAPI_EXPORT WORD SetClassWord(HWND window, int16_t index, WORD value);
WINAPI_EXPORT LONG GetClassLong(HWND window, int16_t index);
WINAPI_EXPORT LONG SetClassLong(HWND window, int16_t index, LONG value);

/* ---- Windows -----------------------------------------------------------*/
WINAPI_EXPORT HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x,
                                int16_t y, int16_t width, int16_t height, HWND parent, HMENU menu,
                                HINSTANCE instance, void* param);
WINAPI_EXPORT HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                  DWORD style, int16_t x, int16_t y, int16_t width,
                                  int16_t height, HWND parent, HMENU menu, HINSTANCE instance,
                                  void* param);
WINAPI_EXPORT BOOL DestroyWindow(HWND window);
WINAPI_EXPORT BOOL IsWindow(HWND window);
WINAPI_EXPORT HWND GetParent(HWND window);
WINAPI_EXPORT HWND SetParent(HWND child, HWND newParent);
WINAPI_EXPORT BOOL IsChild(HWND parent, HWND window);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
WINAPI_EXPORT HWND GetWindow(HWND window, UINT relation);
WINAPI_EXPORT HWND GetDesktopWindow(void);
WINAPI_EXPORT HWND FindWindow(LPCSTR className, LPCSTR windowName);

typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM data);
WINAPI_EXPORT BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);
WINAPI_EXPORT BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);

/* Window words and longs: non-negative indexes address the extra bytes
 * (cbWndExtra) of the window; a negative index names a field (GWL_, GWW_).
 * GWL_WNDPROC reads and writes FARPROC ids. */
WINAPI_EXPORT WORD GetWindowWord(HWND window, int16_t index);
WINAPI_EXPORT WORD SetWindowWord(HWND window, int16_t index, WORD value);
WINAPI_EXPORT LONG GetWindowLong(HWND window, int16_t index);
WINAPI_EXPORT LONG SetWindowLong(HWND window, int16_t index, LONG value);

WINAPI_EXPORT void SetWindowText(HWND window, LPCSTR text);
WINAPI_EXPORT int16_t GetWindowText(HWND window, LPSTR buffer, int16_t size);
WINAPI_EXPORT int16_t GetWindowTextLength(HWND window);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
WINAPI_EXPORT BOOL ShowWindow(HWND window, int16_t command);
WINAPI_EXPORT BOOL IsWindowVisible(HWND window);
WINAPI_EXPORT BOOL IsIconic(HWND window);
WINAPI_EXPORT BOOL IsZoomed(HWND window);
WINAPI_EXPORT BOOL EnableWindow(HWND window, BOOL enable);
WINAPI_EXPORT BOOL IsWindowEnabled(HWND window);

WINAPI_EXPORT void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height,
                              BOOL repaint);
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
WINAPI_EXPORT BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y,
                                int16_t width, int16_t height, UINT flags);
WINAPI_EXPORT void BringWindowToTop(HWND window);
/* Window rectangle in screen coordinates; client rectangle from (0, 0). */
WINAPI_EXPORT void GetWindowRect(HWND window, RECT* rect);
WINAPI_EXPORT void GetClientRect(HWND window, RECT* rect);
WINAPI_EXPORT void ClientToScreen(HWND window, POINT* point);
WINAPI_EXPORT void ScreenToClient(HWND window, POINT* point);
WINAPI_EXPORT HWND WindowFromPoint(POINT point);

WINAPI_EXPORT HWND SetFocus(HWND window);
WINAPI_EXPORT HWND GetFocus(void);
WINAPI_EXPORT HWND SetActiveWindow(HWND window);
WINAPI_EXPORT HWND GetActiveWindow(void);
WINAPI_EXPORT HWND SetCapture(HWND window);
WINAPI_EXPORT void ReleaseCapture(void);
WINAPI_EXPORT HWND GetCapture(void);

WINAPI_EXPORT HWND GetDlgItem(HWND dialog, int16_t id);
WINAPI_EXPORT int16_t GetDlgCtrlID(HWND window);

/* ---- Messages and the queue --------------------------------------------*/
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* Waits for a message (posted messages, then input, then WM_PAINT and
 * WM_TIMER as they fall due). Returns 0 for WM_QUIT. */
WINAPI_EXPORT BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
WINAPI_EXPORT BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
WINAPI_EXPORT BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT DispatchMessage(const MSG* msg);
WINAPI_EXPORT BOOL TranslateMessage(const MSG* msg);
WINAPI_EXPORT void PostQuitMessage(int16_t exitCode);
WINAPI_EXPORT BOOL WaitMessage(void);
WINAPI_EXPORT LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* Calls the window procedure registered under the id (see PlatformProcId). */
WINAPI_EXPORT LRESULT CallWindowProc(FARPROC proc, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
WINAPI_EXPORT DWORD GetMessageTime(void);
WINAPI_EXPORT BOOL InSendMessage(void);

/* ---- Timers ------------------------------------------------------------*/
WINAPI_EXPORT UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc);
WINAPI_EXPORT BOOL KillTimer(HWND window, UINT id);

/* ---- Cursors and icons -------------------------------------------------
 * Predefined resources are named by MAKEINTRESOURCE(id). */
#define MAKEINTRESOURCE(id) ((LPCSTR)(uintptr_t)(WORD)(id))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
WINAPI_EXPORT HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
WINAPI_EXPORT HCURSOR SetCursor(HCURSOR cursor);
WINAPI_EXPORT HCURSOR GetCursor(void);
WINAPI_EXPORT int16_t ShowCursor(BOOL show);
WINAPI_EXPORT HICON LoadIcon(HINSTANCE instance, LPCSTR name);

/* ---- Message boxes -----------------------------------------------------*/
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP 0x0010
#define MB_ICONERROR 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION 0x0040
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

WINAPI_EXPORT int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
WINAPI_EXPORT void MessageBeep(UINT type);

/* ---- Input state -------------------------------------------------------*/
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
WINAPI_EXPORT int16_t GetKeyState(int16_t virtualKey);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
WINAPI_EXPORT int16_t GetSystemMetrics(int16_t index);
WINAPI_EXPORT DWORD GetSysColor(int16_t index);

/* ==== Painting, window frames, scroll bars, caret and mouse input ========
 * Windows paint into the one screen through DCs clipped to what of them is
 * visible. Each window keeps an update region; WM_PAINT comes from the queue
 * (parents before their children, top-level windows in z-order) while it is
 * not empty, and BeginPaint validates it. */

/* ---- More messages ------------------------------------------------------*/
#define WM_QUERYOPEN 0x0013
#define WM_CANCELMODE 0x001F
#define WM_CHILDACTIVATE 0x0022
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON 0x0037
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9

/* ---- Painting -----------------------------------------------------------*/
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase; /* TRUE: the background still needs erasing (WM_ERASEBKGND answered 0) */
    RECT rcPaint; /* bounding box of the update region, client coordinates */
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT;

/* BeginPaint hides the caret, sends WM_ERASEBKGND when an erase is pending
 * (DefWindowProc fills with the class brush; COLOR_x + 1 names a system
 * colour), validates the update region and returns a client DC clipped to it.
 * EndPaint releases the DC and shows the caret again. */
WINAPI_EXPORT HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
WINAPI_EXPORT void EndPaint(HWND window, const PAINTSTRUCT* paint);
/* A DC of the client area (GetDC) or of the whole window (GetWindowDC),
 * clipped to what of the window is visible; GetDC(0) draws on the whole
 * screen. Each DC is released with ReleaseDC (1 when it was released). */
WINAPI_EXPORT HDC GetDC(HWND window);
WINAPI_EXPORT HDC GetWindowDC(HWND window);
WINAPI_EXPORT int16_t ReleaseDC(HWND window, HDC dc);
/* Rectangles and regions are in client coordinates; a NULL rectangle means
 * the whole client area; window 0 means the whole screen. */
WINAPI_EXPORT void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINAPI_EXPORT void InvalidateRgn(HWND window, HRGN region, BOOL erase);
WINAPI_EXPORT void ValidateRect(HWND window, const RECT* rect);
WINAPI_EXPORT void ValidateRgn(HWND window, HRGN region);
/* Sends WM_PAINT at once when the update region is not empty. */
WINAPI_EXPORT void UpdateWindow(HWND window);
/* The bounding box of the update region (an empty rectangle when there is
 * none); TRUE when it is not empty. With erase TRUE a pending erase is done
 * now. */
WINAPI_EXPORT BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
WINAPI_EXPORT int16_t GetUpdateRgn(HWND window, HRGN region, BOOL erase);
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
WINAPI_EXPORT BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
/* Moves the pixels of the client area (or of `scroll`, limited to `clip`)
 * by (dx, dy) and invalidates what is uncovered; children move with the
 * pixels when `scroll` is NULL. */
WINAPI_EXPORT void ScrollWindow(HWND window, int16_t dx, int16_t dy, const RECT* scroll,
                                const RECT* clip);
WINAPI_EXPORT BOOL LockWindowUpdate(HWND window);

/* ---- Rectangles -----------------------------------------------------------*/
WINAPI_EXPORT void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
WINAPI_EXPORT void SetRectEmpty(RECT* rect);
WINAPI_EXPORT void CopyRect(RECT* destination, const RECT* source);
WINAPI_EXPORT void InflateRect(RECT* rect, int16_t dx, int16_t dy);
WINAPI_EXPORT void OffsetRect(RECT* rect, int16_t dx, int16_t dy);
WINAPI_EXPORT BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b);
WINAPI_EXPORT BOOL PtInRect(const RECT* rect, POINT point);
WINAPI_EXPORT BOOL IsRectEmpty(const RECT* rect);
WINAPI_EXPORT BOOL EqualRect(const RECT* a, const RECT* b);

/* Draws a dotted focus rectangle by inversion (a second call removes it). */
WINAPI_EXPORT void DrawFocusRect(HDC dc, const RECT* rect);
/* Draws a predefined icon (IDI_) at its 32 x 32 size. */
WINAPI_EXPORT BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon);

/* ---- Caret ----------------------------------------------------------------
 * One caret for the program, owned by one window, hidden after CreateCaret
 * until ShowCaret; blinks by inversion. A bitmap of 0 gives a solid caret,
 * (HBITMAP)1 a grey one; width or height 0 take the border size. */
WINAPI_EXPORT void CreateCaret(HWND window, HBITMAP bitmap, int16_t width, int16_t height);
WINAPI_EXPORT void DestroyCaret(void);
WINAPI_EXPORT void SetCaretPos(int16_t x, int16_t y);
WINAPI_EXPORT void GetCaretPos(POINT* point);
WINAPI_EXPORT void ShowCaret(HWND window);
WINAPI_EXPORT void HideCaret(HWND window);
WINAPI_EXPORT void SetCaretBlinkTime(UINT milliseconds);
WINAPI_EXPORT UINT GetCaretBlinkTime(void);

/* ---- Window scroll bars --------------------------------------------------
 * SB_HORZ and SB_VERT address the bars of WS_HSCROLL/WS_VSCROLL windows;
 * SB_CTL a SCROLLBAR control, which is asked with the SBM_ messages. */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_BOTH 0x0003
/* What SetScrollPos & co. send to a SCROLLBAR control (SB_CTL):
 * SBM_SETPOS (wParam position, lParam redraw; returns the old position),
 * SBM_GETPOS, SBM_SETRANGE (wParam minimum, lParam maximum, no redraw),
 * SBM_SETRANGEREDRAW (the same, redrawn), SBM_GETRANGE (returns
 * MAKELONG(minimum, maximum)), SBM_ENABLE_ARROWS (wParam ESB_ flags). */
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
/* The position is kept within the range; a range of min == max hides a
 * window's bar (as Windows 3.1 does), and the client area grows. */
WINAPI_EXPORT int16_t SetScrollPos(HWND window, int16_t bar, int16_t position, BOOL redraw);
WINAPI_EXPORT int16_t GetScrollPos(HWND window, int16_t bar);
WINAPI_EXPORT void SetScrollRange(HWND window, int16_t bar, int16_t minimum, int16_t maximum,
                                  BOOL redraw);
WINAPI_EXPORT void GetScrollRange(HWND window, int16_t bar, int16_t* minimum, int16_t* maximum);
WINAPI_EXPORT void ShowScrollBar(HWND window, UINT bar, BOOL show);
WINAPI_EXPORT BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

/* ---- Non-client hit testing and system commands ---------------------------*/
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE HTMINBUTTON
#define HTMAXBUTTON 9
#define HTZOOM HTMAXBUTTON
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

/* WM_GETMINMAXINFO (lParam: MINMAXINFO*), sent before a window is sized
 * with the mouse or maximised. */
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO;

/* WM_MOUSEACTIVATE answers. */
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

/* WM_SYSCOMMAND commands (the low four bits are the system's own). */
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_ICON SC_MINIMIZE
#define SC_MAXIMIZE 0xF030
#define SC_ZOOM SC_MAXIMIZE
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

/* Mouse message wParam flags. */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* More virtual keys (US keyboard). */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_CLEAR 0x0C
#define VK_PAUSE 0x13
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_HELP 0x2F
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA      /* ; : */
#define VK_OEM_PLUS 0xBB   /* = + */
#define VK_OEM_COMMA 0xBC  /* , < */
#define VK_OEM_MINUS 0xBD  /* - _ */
#define VK_OEM_PERIOD 0xBE /* . > */
#define VK_OEM_2 0xBF      /* / ? */
#define VK_OEM_3 0xC0      /* ` ~ */
#define VK_OEM_4 0xDB      /* [ { */
#define VK_OEM_5 0xDC      /* \ | */
#define VK_OEM_6 0xDD      /* ] } */
#define VK_OEM_7 0xDE      /* ' " */

/* The cursor position in screen coordinates; SetCursorPos moves the mouse
 * there (a WM_MOUSEMOVE follows). */
WINAPI_EXPORT void GetCursorPos(POINT* point);
WINAPI_EXPORT void SetCursorPos(int16_t x, int16_t y);
/* The screen position of the cursor when the last message was taken. */
WINAPI_EXPORT DWORD GetMessagePos(void);
/* Two clicks of a CS_DBLCLKS window's client area within this time (500 ms
 * by default) and SM_CXDOUBLECLK x SM_CYDOUBLECLK pixels make a double click. */
WINAPI_EXPORT UINT GetDoubleClickTime(void);
WINAPI_EXPORT void SetDoubleClickTime(UINT milliseconds);
WINAPI_EXPORT int16_t GetAsyncKeyState(int16_t virtualKey);

/* ---- Help -----------------------------------------------------------------
 * WinHelp opens the platform's help viewer on a help file in its own text
 * format (see the help viewer's documentation). */
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203
/* `data` is the topic number for HELP_CONTEXT, HELP_CONTEXTPOPUP and
 * HELP_SETCONTENTS, and the address of the keyword text for HELP_KEY and
 * HELP_PARTIALKEY (a DWORD in Windows 3.1; here wide enough for a host
 * pointer, as LPARAM is). HELP_QUIT closes the viewer. FALSE when the file
 * cannot be read (a message box says so). */
WINAPI_EXPORT BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, LPARAM data);

/* ---- Sound (the built-in MMSYSTEM module) ---------------------------------
 * LoadLibrary("MMSYSTEM.DLL") and GetProcAddress(module, "sndPlaySound")
 * reach BOOL sndPlaySound(LPCSTR dosPath, UINT flags): it plays a .WAV file
 * when an audio device exists, does nothing otherwise, and returns FALSE for
 * a file that is missing or not a wave file. */
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
typedef BOOL (*SNDPLAYSOUNDPROC)(LPCSTR soundName, UINT flags);

WINAPI_END

#endif
