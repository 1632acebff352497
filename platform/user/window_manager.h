// The window manager's internal interface, shared by the platform's USER,
// GDI, controls and host parts.
//
// Window records live in a table reached through 16-bit HWNDs. Invariants:
//  1. A handle is live from CreateWindow until its WM_NCDESTROY has returned;
//     FindWindowRecord gives nullptr for every other value. Handles never
//     used are handed out first, then the one freed longest ago.
//  2. Every window but the desktop has a parent record: the desktop for
//     top-level windows, the parent window for child windows. A parent lists
//     its children in z-order, topmost first.
//  3. Window and client rectangles are kept in the coordinates of the
//     parent's client area (screen coordinates for top-level windows, since
//     the desktop's client area is the screen).
//  4. A window is visible on screen when it and all its ancestors have
//     WS_VISIBLE.
//  5. The focus window, when there is one, lies within the active window.
//
// A record pointer stays valid only until the next message is sent: a
// window procedure may destroy any window. Code that sends messages keeps
// handles and looks the record up again afterwards.
#ifndef PLATFORM_USER_WINDOW_MANAGER_H
#define PLATFORM_USER_WINDOW_MANAGER_H

#include <win/platform.h>
#include <win/user.h>

#include <string>
#include <vector>

namespace wm {

// ---- Geometry --------------------------------------------------------------

struct Point {
    int x = 0;
    int y = 0;
};

// Right and bottom are exclusive, as in Windows. Kept in int so that sums of
// 16-bit coordinates never overflow; converted to RECT (saturated) at the
// interface.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

int16_t Saturate16(int value);
RECT ToRECT(const Rect& r);
Rect FromRECT(const RECT& r);

// ---- Classes ---------------------------------------------------------------

struct ClassRecord {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    FARPROC proc = 0;  // procedure id of lpfnWndProc
    int clsExtraBytes = 0;
    int wndExtraBytes = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;  // empty with menuId 0: no menu
    WORD menuId = 0;       // MAKEINTRESOURCE menu names
    bool global = false;   // CS_GLOBALCLASS or a system class
    bool system = false;   // registered by the platform (BUTTON, EDIT ...)
    std::vector<uint8_t> extra;
    int windowCount = 0;
};

// The class a window of `instance` gets for this name (or MAKEINTATOM
// atom): the instance's own class, then a global class, then a class of
// another module of the program. nullptr when there is none.
ClassRecord* FindClassForWindow(LPCSTR name, HINSTANCE instance);

// Registers a global class owned by the platform (the controls' BUTTON,
// EDIT, LISTBOX, STATIC, SCROLLBAR, COMBOBOX). Such classes cannot be
// unregistered. Returns the atom, 0 when the name is taken or invalid.
ATOM RegisterSystemClass(const WNDCLASS& windowClass);

// Case-insensitive (ASCII) comparison used for class and window names.
bool NamesEqual(const std::string& a, const char* b);

// ---- Windows ---------------------------------------------------------------

struct WindowRecord {
    HWND handle = 0;
    ClassRecord* windowClass = nullptr;
    HINSTANCE instance = 0;
    HWND parent = 0;  // the desktop for top-level windows; 0 only for the desktop
    HWND owner = 0;   // top-level windows only
    std::vector<HWND> children;  // z-order, topmost first

    DWORD style = 0;
    DWORD exStyle = 0;
    Rect window;        // parent client coordinates
    Rect client;        // parent client coordinates
    Rect normalWindow;  // the restored rectangle while minimised or maximised

    std::string text;
    FARPROC proc = 0;  // the current window procedure (GWL_WNDPROC)
    std::vector<uint8_t> extra;
    WORD id = 0;     // control id of a child window
    HMENU menu = 0;  // menu of a top-level window

    bool destroying = false;    // DestroyWindow has begun
    bool destroySent = false;   // WM_DESTROY has been sent

    // Slots for the other parts of the platform; each part frees its own
    // data from a WindowObserver's `destroyed` notification.
    void* gdiData = nullptr;
    void* controlData = nullptr;
    void* dialogData = nullptr;
    void* menuData = nullptr;
    void* hostData = nullptr;
};

WindowRecord* FindWindowRecord(HWND window);
HWND DesktopHandle();
WindowRecord& DesktopRecord();

bool IsTopLevel(const WindowRecord& w);
// The top-level window that contains `window` (itself when top-level); 0 for
// the desktop and invalid handles.
HWND TopLevelAncestor(HWND window);
// True when `window` is `ancestor` or lies below it in the parent chain.
bool IsSelfOrDescendant(HWND ancestor, HWND window);
bool IsShownOnScreen(HWND window);

Point ClientOriginOnScreen(HWND window);
Rect WindowRectOnScreen(HWND window);
Rect ClientRectOnScreen(HWND window);

// The deepest visible window under a screen point, topmost first (children
// over their parent). Disabled windows are skipped unless includeDisabled:
// the point then belongs to their parent. 0 when no top-level window is hit.
HWND WindowAtScreenPoint(Point point, bool includeDisabled);

// The desktop is 640 x 480 unless set otherwise (the host reads WIN.INI).
void SetDesktopSize(int width, int height);
Rect DesktopRect();

// ---- Frames ----------------------------------------------------------------

// Where the parts of a window's frame lie, in the coordinates of the window
// rectangle given. The single place that knows the frame metrics: the
// default WM_NCCALCSIZE uses it, and so does whoever paints frames.
struct NonClientLayout {
    int frameX = 0;  // thickness of the border on the left and right
    int frameY = 0;  // thickness of the border at the top and bottom
    Rect caption;    // empty when the window has no caption
    Rect menuBar;    // empty when the window has no menu bar
    Rect verticalScroll;
    Rect horizontalScroll;
    Rect client;
};
NonClientLayout ComputeNonClientLayout(const WindowRecord& w, const Rect& window);

// Recomputes the client rectangle of a window through WM_NCCALCSIZE (after a
// change of style or menu).
void RecalcClientRect(HWND window);

// ---- Z-order, activation and focus -----------------------------------------

void ZOrderPlace(HWND window, HWND insertAfter);  // HWND_TOP, HWND_BOTTOM or a sibling
// Activation with its messages; 0 deactivates. Returns the previous window.
HWND ActivateWindow(HWND window);
// The window that should become active when `leaving` goes away or hides:
// its owner when that can take it, else the topmost visible enabled
// top-level window other than `leaving` and the windows it owns.
HWND NextActiveCandidate(HWND leaving);
HWND FocusWindow();
HWND ActiveWindow();
HWND CaptureWindow();
// Called when a window is freed: clears focus, activation and capture that
// still name it, without messages.
void ForgetWindowState(HWND window);

// ---- Hooks for the other parts of the platform -----------------------------

// Notifications about windows; several parts may listen.
struct WindowObserver {
    void (*created)(HWND window) = nullptr;    // after a successful CreateWindow
    void (*destroyed)(HWND window) = nullptr;  // after WM_NCDESTROY, before the record goes
    // The window or client rectangle changed (old values in parent coordinates).
    void (*moved)(HWND window, const Rect& oldWindow, const Rect& oldClient) = nullptr;
    void (*shown)(HWND window, bool visible) = nullptr;  // WS_VISIBLE changed
    void (*zOrderChanged)(HWND window) = nullptr;
};
void AddWindowObserver(const WindowObserver* observer);  // must outlive its use
void RemoveWindowObserver(const WindowObserver* observer);

void NotifyCreated(HWND window);
void NotifyDestroyed(HWND window);
void NotifyMoved(HWND window, const Rect& oldWindow, const Rect& oldClient);
void NotifyShown(HWND window, bool visible);
void NotifyZOrderChanged(HWND window);

constexpr DWORD kWaitForever = 0xFFFFFFFFu;

// Filled in by the display host; with no host hooks the platform is headless.
struct HostHooks {
    // Blocks until input arrives or timeoutMs (kWaitForever: no limit) passes.
    void (*waitForInput)(DWORD timeoutMs) = nullptr;
    WindowObserver windows;
    void (*activeWindowChanged)(HWND window) = nullptr;
    void (*windowTextChanged)(HWND window) = nullptr;
    void (*cursorChanged)(HCURSOR cursor, int16_t showCount) = nullptr;
    void (*beep)(UINT type) = nullptr;
};
void SetHostHooks(const HostHooks* hooks);  // nullptr: headless
const HostHooks* GetHostHooks();

// Menus come from the menu part; until it is there, windows with a menu
// handle get a bar of SM_CYMENU pixels.
struct MenuHooks {
    int (*menuBarHeight)(HWND window, HMENU menu, int width) = nullptr;
    HMENU (*loadClassMenu)(HINSTANCE instance, LPCSTR menuName) = nullptr;
    void (*destroyMenu)(HMENU menu) = nullptr;  // a top-level window's menu at destruction
};
void SetMenuHooks(const MenuHooks* hooks);
const MenuHooks* GetMenuHooks();

// Application cursors and icons come from the resource part; until then
// only the predefined ones load.
struct ResourceHooks {
    HCURSOR (*loadCursor)(HINSTANCE instance, LPCSTR name) = nullptr;
    HICON (*loadIcon)(HINSTANCE instance, LPCSTR name) = nullptr;
};
void SetResourceHooks(const ResourceHooks* hooks);

// The real message box dialog, once a display host runs. Consulted after
// the test responder and before the standard-error fallback.
using MessageBoxDialog = int (*)(HWND owner, const char* text, const char* caption, UINT style);
void SetMessageBoxDialog(MessageBoxDialog dialog);

// A source of generated messages consulted by the queue: input after the
// posted messages, paint after input. Returns true and fills `msg` when it
// has a message that passes the filter; with remove false it gives the same
// message again next time.
using MessageSource = bool (*)(HWND filter, UINT first, UINT last, bool remove, MSG* msg);
void SetInputSource(MessageSource source);
void SetPaintSource(MessageSource source);
bool MessagePassesFilter(HWND hwnd, UINT message, HWND filter, UINT first, UINT last);

// DefWindowProc consults these handlers first (painting, menus, controls
// add theirs); a handler may call BaseDefWindowProc for the plain default.
void SetDefaultMessageHandler(UINT message, WNDPROC handler);
LRESULT BaseDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Input state -----------------------------------------------------------

void SetKeyState(BYTE virtualKey, bool down, bool toggled);
void SetCursorPosition(Point screen);
Point CursorPosition();

// ---- Cursors ---------------------------------------------------------------

// The predefined resource id (32512 ...) behind a cursor or icon handle, 0
// for others.
int CursorResourceId(HCURSOR cursor);
int IconResourceId(HICON icon);
int16_t CursorShowCount();

}  // namespace wm

#endif
