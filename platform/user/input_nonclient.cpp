// The default handling of mouse and keyboard input on windows: hit testing
// (WM_NCHITTEST), cursors (WM_SETCURSOR), activation by a click
// (WM_MOUSEACTIVATE), presses on the frame (WM_NCLBUTTONDOWN and its double
// click), the system commands (WM_SYSCOMMAND) and the system keys
// (WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR: Alt+F4, Alt alone, Alt+letter).
#include "user/input_events.h"
#include "user/nonclient.h"
#include "user/paint_model.h"
#include "user/user_internal.h"

#include <win/gdi.h>

namespace wm {

namespace {

// The halves are read as signed numbers because points left of or above the screen's origin are
// negative: 0xFFFC is -4, not 65532.
Point PointOf(LPARAM lParam) {
    return Point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// ---- Hit testing ---------------------------------------------------------------

int HitTest(const WindowRecord& w, Point screen) {
    // Goes from the outside inwards, except that the client area is tried before the frame and the
    // bars. The order matters: each later test relies on the earlier ones having failed.
    Rect onScreen = WindowRectOnScreen(w.handle);
    if (!onScreen.contains(screen)) return HTNOWHERE;
    if (w.style & WS_MINIMIZE) return HTCAPTION;  // an icon is dragged by any point
    // The layout is computed for a window whose corner is at (0, 0), so the point is made relative
    // to that corner too.
    Point p{screen.x - onScreen.left, screen.y - onScreen.top};
    Rect all{0, 0, onScreen.width(), onScreen.height()};
    NonClientLayout layout = ComputeNonClientLayout(w, all);
    if (layout.client.contains(p)) return HTCLIENT;
    Rect inside{layout.frameX, layout.frameY, all.right - layout.frameX, all.bottom - layout.frameY};
    if (!inside.contains(p)) {
        // Only a sizeable window that is not maximised gives sizing codes. DefaultNcButtonDown
        // does nothing for HTBORDER.
        if (!(w.style & WS_THICKFRAME) || (w.style & WS_MAXIMIZE)) return HTBORDER;
        // The sizing corners reach as far along the frame as its marks.
        int corner = GetSystemMetrics(SM_CYCAPTION) + layout.frameY;
        // With a caption of 20 and a frame of 4, corner is 24: a point on the left frame at y = 10
        // is HTTOPLEFT, at y = 100 HTLEFT. The same reach applies along the top and bottom, so a
        // corner can be caught from either side.
        bool left = p.x < layout.frameX, right = p.x >= all.right - layout.frameX;
        bool top = p.y < layout.frameY, bottom = p.y >= all.bottom - layout.frameY;
        bool nearTop = p.y < corner, nearBottom = p.y >= all.bottom - corner;
        bool nearLeft = p.x < corner, nearRight = p.x >= all.right - corner;
        if (left || right) {
            if (nearTop) return left ? HTTOPLEFT : HTTOPRIGHT;
            if (nearBottom) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
            return left ? HTLEFT : HTRIGHT;
        }
        if (top || bottom) {
            if (nearLeft) return top ? HTTOPLEFT : HTBOTTOMLEFT;
            if (nearRight) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
            return top ? HTTOP : HTBOTTOM;
        }
        return HTBORDER;
    }
    if (layout.caption.contains(p)) {
        // The boxes lie within the caption, so they are tried before HTCAPTION is given.
        CaptionLayout boxes = ComputeCaptionLayout(w, layout.caption);
        if (boxes.systemMenu.contains(p)) return HTSYSMENU;
        if (boxes.minimize.contains(p)) return HTMINBUTTON;
        if (boxes.maximize.contains(p)) return HTMAXBUTTON;
        return HTCAPTION;
    }
    if (layout.menuBar.contains(p)) return HTMENU;
    if (layout.verticalScroll.contains(p)) return HTVSCROLL;
    if (layout.horizontalScroll.contains(p)) return HTHSCROLL;
    return HTNOWHERE;
}

LRESULT DefaultHitTest(HWND window, UINT, WPARAM, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle()) return HTNOWHERE;
    return HitTest(*w, PointOf(lParam));
}

// ---- Cursors and activation ---------------------------------------------------------

LPCSTR SizingCursor(int hit) {
    // Opposite edges and opposite corners share a cursor. Codes that are not sizing edges, such as
    // the caption or the menu bar, get the arrow.
    switch (hit) {
        case HTLEFT:
        case HTRIGHT: return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM: return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return IDC_SIZENESW;
        default: return IDC_ARROW;
    }
}

bool IsPress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// wParam is the window under the mouse; lParam holds the hit code in its low word and the mouse
// message in its high word. TRUE means the cursor is settled and stops the search.
LRESULT DefaultSetCursor(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return FALSE;
    int hit = static_cast<int16_t>(LOWORD(lParam));
    // A child lets its parent decide first.
    if (!IsTopLevel(*w) && w->parent != DesktopHandle()) {
        if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The parent's procedure may have destroyed this window, so the old record pointer must
        // not be used.
        if (!(w = FindWindowRecord(window))) return FALSE;
    }
    // A parent asked on behalf of a child leaves the cursor to the child.
    if (wParam != window) return FALSE;
    if (hit == HTERROR) {
        // WM_SETCURSOR also comes for mere moves, so the beep is kept to button presses.
        if (IsPress(HIWORD(lParam))) MessageBeep(0);
        SetCursor(LoadCursor(0, IDC_ARROW));
        return TRUE;
    }
    if (hit == HTCLIENT) {
        HCURSOR cursor = w->windowClass ? w->windowClass->cursor : 0;
        // A class without a cursor leaves the choice to the program, so the current one is not
        // touched.
        if (!cursor) return FALSE;
        SetCursor(cursor);
        return TRUE;
    }
    SetCursor(LoadCursor(0, SizingCursor(hit)));
    return TRUE;
}

// The question climbs from parent to parent through SendMessage, and the first answer other than 0
// wins. If none gives one, the top-level window's MA_ACTIVATE comes back down.
LRESULT DefaultMouseActivate(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return MA_ACTIVATE;
    if (!IsTopLevel(*w)) {
        LRESULT answer = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer) return answer;
    }
    return MA_ACTIVATE;
}

// ---- Caption boxes --------------------------------------------------------------------

Rect CaptionBoxOnScreen(HWND window, int hit) {
    // A hit code other than HTMINBUTTON means the maximise box. The result is empty when the
    // window is gone, which both callers test for.
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return Rect{};
    Rect onScreen = WindowRectOnScreen(window);
    NonClientLayout layout = ComputeNonClientLayout(*w, Rect{0, 0, onScreen.width(), onScreen.height()});
    CaptionLayout boxes = ComputeCaptionLayout(*w, layout.caption);
    Rect box = hit == HTMINBUTTON ? boxes.minimize : boxes.maximize;
    return box.offset(onScreen.left, onScreen.top);
}

void DrawCaptionBox(HWND window, int hit, bool pressed) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    Rect onScreen = WindowRectOnScreen(window);
    // Back to window coordinates, because the origin of a window DC is the window's corner and not
    // the screen's.
    Rect box = CaptionBoxOnScreen(window, hit).offset(-onScreen.left, -onScreen.top);
    if (box.empty()) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    DrawRaisedFace(dc, box, 1, pressed);
    // The glyph moves one pixel right and down while the box is pressed: in a box from 0 to 18 it
    // lies from 1 to 16, and pressed from 2 to 17.
    int shift = pressed ? 1 : 0;
    Rect inner{box.left + 1 + shift, box.top + 1 + shift, box.right - 2 + shift, box.bottom - 2 + shift};
    // On a maximised window this box restores, and shows two arrows, one in each half.
    if (hit == HTMAXBUTTON && (w->style & WS_MAXIMIZE)) {
        int mid = inner.top + inner.height() / 2;
        DrawArrowGlyph(dc, Rect{inner.left, inner.top, inner.right, mid}, 0, false);
        DrawArrowGlyph(dc, Rect{inner.left, mid, inner.right, inner.bottom}, 1, false);
    } else {
        DrawArrowGlyph(dc, inner, hit == HTMINBUTTON ? 1 : 0, false);
    }
    ReleaseDC(window, dc);
}

// Holds a caption box pressed until the button is released; true when it
// is released over the box.
bool TrackCaptionBox(HWND window, int hit, Point start) {
    // Kept in screen coordinates, to be compared directly with the press and with each message's
    // pt.
    Rect box = CaptionBoxOnScreen(window, hit);
    if (box.empty()) return false;
    bool inside = box.contains(start);
    SetCapture(window);
    DrawCaptionBox(window, hit, inside);
    const HostHooks* host = GetHostHooks();
    for (int guard = 0; guard < 1000000; ++guard) {
        if (!FindWindowRecord(window) || GetCapture() != window) break;
        MSG msg;
        if (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            bool now = box.contains(Point{msg.pt.x, msg.pt.y});
            // The box is redrawn only when the mouse crosses its border, not for each move.
            if (now != inside) {
                inside = now;
                DrawCaptionBox(window, hit, inside);
            }
            // The release is looked at after inside has been brought up to date, so letting go
            // outside the box gives up the command.
            if (msg.message == WM_LBUTTONUP) break;
            continue;
        }
        if (!host || !host->waitForInput) break;
        host->waitForInput(kWaitForever);
    }
    if (GetCapture() == window) ReleaseCapture();
    // The box is shown raised again before the caller sends the command that may change the
    // window.
    if (FindWindowRecord(window)) DrawCaptionBox(window, hit, false);
    return inside;
}

// ---- Presses on the frame -----------------------------------------------------------------

void SysCommand(HWND window, WPARAM command, LPARAM lParam) {
    // The window may have vanished during the tracking before this call. Sending the message,
    // instead of calling DefaultSysCommand, lets the window's own procedure see the command first.
    if (FindWindowRecord(window)) SendMessage(window, WM_SYSCOMMAND, command, lParam);
}

LRESULT DefaultNcButtonDown(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    int hit = static_cast<int16_t>(wParam);
    Point p = PointOf(lParam);
    switch (hit) {
        // The hit code travels in the low four bits of the command. DefaultSysCommand masks them
        // off to find the command and reads them to see that the mouse started it.
        case HTCAPTION: SysCommand(window, SC_MOVE + HTCAPTION, lParam); break;
        case HTSYSMENU:
            // A double click closes the window; wait for it instead of
            // opening the menu when the second press is already queued.
            if (!SecondClickPending()) SysCommand(window, SC_MOUSEMENU + HTSYSMENU, lParam);
            break;
        case HTMENU: SysCommand(window, SC_MOUSEMENU + HTMENU, lParam); break;
        case HTMINBUTTON:
            if (TrackCaptionBox(window, hit, p)) SysCommand(window, SC_MINIMIZE, lParam);
            break;
        case HTMAXBUTTON:
            if (TrackCaptionBox(window, hit, p)) {
                // The record is fetched afresh after tracking, because the pointer from before may
                // no longer be valid.
                WindowRecord* again = FindWindowRecord(window);
                SysCommand(window, (again && (again->style & WS_MAXIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            }
            break;
        case HTVSCROLL: SysCommand(window, SC_VSCROLL + HTVSCROLL, lParam); break;
        case HTHSCROLL: SysCommand(window, SC_HSCROLL + HTHSCROLL, lParam); break;
        default:
            // Turns the hit codes into the edge numbers of MoveSizeWithMouse: HTLEFT (10) gives 1
            // and HTBOTTOMRIGHT (17) gives 8. This holds only while both lists keep the same
            // order.
            if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
                SysCommand(window, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + 1), lParam);
            break;
    }
    return 0;
}

LRESULT DefaultNcDoubleClick(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    int hit = static_cast<int16_t>(wParam);
    switch (hit) {
        // The other half of the wait in DefaultNcButtonDown, which held back the menu for this
        // second press.
        case HTSYSMENU: SysCommand(window, SC_CLOSE, lParam); return 0;
        case HTCAPTION:
            // An icon or a maximised window goes back to its normal size; any other is maximised,
            // provided it has a maximise box.
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
                SysCommand(window, SC_RESTORE, lParam);
            else if (w->style & WS_MAXIMIZEBOX)
                SysCommand(window, SC_MAXIMIZE, lParam);
            return 0;
        default:
            // Elsewhere a double click is a second press.
            return DefaultNcButtonDown(window, WM_NCLBUTTONDOWN, wParam, lParam);
    }
}

// ---- System commands and keys ------------------------------------------------------------

void StartMenu(HWND window, WPARAM command, LPARAM lParam) {
    // Menus are run for the top-level window, so a key pressed in a child reaches the menu bar
    // above it. lParam is the character for SC_KEYMENU: 0 stands for Alt or F10 alone, and neither
    // that nor a space beeps when no starter is set.
    HWND top = TopLevelAncestor(window);
    if (!top) return;
    if (MenuLoopStarter starter = GetMenuLoopStarter()) {
        starter(top, command, lParam);
        return;
    }
    // Without menus an Alt+letter finds no item.
    if ((command & 0xFFF0) == SC_KEYMENU && lParam != 0 && lParam != ' ') MessageBeep(0);
}

LRESULT DefaultSysCommand(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return 0;
    // The low four bits are detail added by the sender and must not take part in the comparison.
    WPARAM command = wParam & 0xFFF0;
    switch (command) {
        case SC_CLOSE:
            if (w->windowClass && (w->windowClass->style & CS_NOCLOSE)) return 0;
            // Sent as a message so that the window can refuse; the default handling of WM_CLOSE
            // destroys it.
            SendMessage(window, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        case SC_MOVE:
            if (wParam & 0x000F) MoveSizeWithMouse(window, 0, PointOf(lParam));
            return 0;
        case SC_SIZE:
            // The low bits are the edge itself, 1 to 8, as DefaultNcButtonDown put them there.
            if (wParam & 0x000F) MoveSizeWithMouse(window, static_cast<int>(wParam & 0x000F), PointOf(lParam));
            return 0;
        case SC_VSCROLL: TrackWindowScrollBar(window, SB_VERT, PointOf(lParam)); return 0;
        case SC_HSCROLL: TrackWindowScrollBar(window, SB_HORZ, PointOf(lParam)); return 0;
        case SC_KEYMENU:
        // The unmasked wParam is passed on, since its low bits tell the menu bar (HTMENU) from the
        // system menu (HTSYSMENU).
        case SC_MOUSEMENU: StartMenu(window, wParam, lParam); return 0;
        default: return 0;
    }
}

// Bit 29 of a key message's lParam is set while Alt is held. System key messages can also come
// without Alt, when no window has the focus, so the handlers ask for it.
bool AltContext(LPARAM lParam) { return (static_cast<DWORD>(lParam) & (1u << 29)) != 0; }

LRESULT DefaultSysKeyDown(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_F4 && AltContext(lParam)) {
        // The key may arrive at a child with the focus, but it is the top-level window that is to
        // close.
        HWND top = TopLevelAncestor(window);
        if (top) SysCommand(top, SC_CLOSE, 0);
    }
    return 0;
}

LRESULT DefaultSysKeyUp(HWND window, UINT, WPARAM wParam, LPARAM) {
    // Alt opens the menu on release, not on press, because only then is it known that no other key
    // or button came in between. F10 needs no such test.
    if ((wParam == VK_MENU && AltWasAlone()) || wParam == VK_F10) StartMenu(window, SC_KEYMENU, 0);
    return 0;
}

LRESULT DefaultSysChar(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    if (!AltContext(lParam)) return 0;
    // The character goes into lParam, where StartMenu and the menu code expect it.
    StartMenu(window, SC_KEYMENU, static_cast<LPARAM>(wParam));
    return 0;
}

// These entries are found by DefWindowProc before its own switch, so each one is the whole default
// handling of its message.
void Install() {
    SetDefaultMessageHandler(WM_NCHITTEST, DefaultHitTest);
    SetDefaultMessageHandler(WM_SETCURSOR, DefaultSetCursor);
    SetDefaultMessageHandler(WM_MOUSEACTIVATE, DefaultMouseActivate);
    SetDefaultMessageHandler(WM_NCLBUTTONDOWN, DefaultNcButtonDown);
    SetDefaultMessageHandler(WM_NCLBUTTONDBLCLK, DefaultNcDoubleClick);
    SetDefaultMessageHandler(WM_SYSCOMMAND, DefaultSysCommand);
    SetDefaultMessageHandler(WM_SYSKEYDOWN, DefaultSysKeyDown);
    SetDefaultMessageHandler(WM_SYSKEYUP, DefaultSysKeyUp);
    SetDefaultMessageHandler(WM_SYSCHAR, DefaultSysChar);
}

// Initialising this constant runs Install at program start, so no other code has to call it. The
// value itself is not used.
[[maybe_unused]] const bool kInstalled = (Install(), true);

}  // namespace

}  // namespace wm
