// Moving and sizing a window with the mouse, as Windows 3.1 does it: the
// mouse is captured, a grey outline of the frame follows it (drawn by
// inversion on the screen), and the window moves or takes the new size
// when the button is released. Escape cancels. The size keeps within the
// window's WM_GETMINMAXINFO track sizes.
#include "user/input_events.h"
#include "user/paint_model.h"
#include "user/user_internal.h"

#include <win/gdi.h>

#include <algorithm>

namespace wm {

namespace {

// The values are those of MoveSizeWithMouse's edge argument and of the low four bits of SC_SIZE,
// so the order must stay as it is.
enum Edge { kMove = 0, kLeft = 1, kRight, kTop, kTopLeft, kTopRight, kBottom, kBottomLeft, kBottomRight };

// A corner answers to two of these four tests: kTopLeft passes MovesLeft and MovesTop, so Track
// adjusts both sides. No edge passes two opposite ones.
bool MovesLeft(int edge) { return edge == kLeft || edge == kTopLeft || edge == kBottomLeft; }
bool MovesRight(int edge) { return edge == kRight || edge == kTopRight || edge == kBottomRight; }
bool MovesTop(int edge) { return edge == kTop || edge == kTopLeft || edge == kTopRight; }
bool MovesBottom(int edge) { return edge == kBottom || edge == kBottomLeft || edge == kBottomRight; }

// The brush is made at the first drag and kept for all later ones, so callers must not delete it.
// The bitmap is needed only to create it.
HBRUSH OutlineBrush() {
    static HBRUSH brush = [] {
        static const WORD kChecker[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, kChecker);
        HBRUSH b = CreatePatternBrush(bits);
        DeleteObject(bits);
        return b;
    }();
    return brush;
}

// Inverts a frame of `thickness` pixels along the inside of r (screen
// coordinates); a second call takes it away.
void InvertOutline(const Rect& r, int thickness) {
    if (r.empty()) return;
    HDC dc = GetDC(0);
    if (!dc) return;
    // A one-bit pattern brush is drawn in the text and background colours of the DC. PATINVERT
    // combines them with the screen by exclusive or: white inverts a pixel and black leaves it,
    // which is why drawing the same frame twice restores the screen.
    COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
    COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, OutlineBrush());
    // The bars are held to half the rectangle so that opposite ones do not overlap, but to no less
    // than one pixel. A 6 x 40 rectangle with thickness 4 gets min(4, 3, 20) = 3.
    int t = std::max(1, std::min({thickness, r.width() / 2, r.height() / 2}));
    auto bar = [dc](int x, int y, int w, int h) {
        if (w > 0 && h > 0) PatBlt(dc, Saturate16(x), Saturate16(y), Saturate16(w), Saturate16(h), PATINVERT);
    };
    bar(r.left, r.top, r.width(), t);
    bar(r.left, r.bottom - t, r.width(), t);
    // The side bars leave out the rows of the top and bottom bars; corners covered twice would be
    // inverted back and show as gaps.
    bar(r.left, r.top + t, t, r.height() - 2 * t);
    bar(r.right - t, r.top + t, t, r.height() - 2 * t);
    SelectObject(dc, old);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    ReleaseDC(0, dc);
}

// The defaults are filled in first, and the window may then change them in WM_GETMINMAXINFO. With
// a 640 x 480 screen and a frame of 4, the maximum is 648 x 488 at (-4, -4), which puts the frame
// just off the screen. The message runs the window's own code, so the window may be gone on
// return.
MINMAXINFO TrackLimits(HWND window) {
    MINMAXINFO info{};
    Rect screen = DesktopRect();
    int frame = GetSystemMetrics(SM_CXFRAME);
    info.ptMaxSize = POINT{Saturate16(screen.width() + 2 * frame), Saturate16(screen.height() + 2 * frame)};
    info.ptMaxPosition = POINT{Saturate16(-frame), Saturate16(-frame)};
    // Room for the caption's boxes and a little of the text.
    info.ptMinTrackSize = POINT{Saturate16(GetSystemMetrics(SM_CXSIZE) * 4 + 2 * frame),
                                Saturate16(GetSystemMetrics(SM_CYCAPTION) + 2 * frame)};
    info.ptMaxTrackSize = POINT{Saturate16(screen.width() + 2 * frame), Saturate16(screen.height() + 2 * frame)};
    SendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// Works from the rectangle at the start of the drag and the whole distance since then, so a mouse
// that overshoots a limit and comes back finds the edge under it again. The side opposite a
// dragged one stays put. Left 100, right 300, minimum width 120 and dx 150 give 250, held to 300 -
// 120 = 180.
Rect Track(const Rect& start, int edge, int dx, int dy, const MINMAXINFO& limits) {
    if (edge == kMove) return start.offset(dx, dy);
    Rect r = start;
    // std::clamp needs its lower bound not above its upper one. Should a window answer with a
    // maximum below its minimum, the minimum wins.
    int minW = std::max<int>(1, limits.ptMinTrackSize.x), maxW = std::max<int>(minW, limits.ptMaxTrackSize.x);
    int minH = std::max<int>(1, limits.ptMinTrackSize.y), maxH = std::max<int>(minH, limits.ptMaxTrackSize.y);
    if (MovesLeft(edge)) r.left = std::clamp(start.left + dx, start.right - maxW, start.right - minW);
    if (MovesRight(edge)) r.right = std::clamp(start.right + dx, start.left + minW, start.left + maxW);
    if (MovesTop(edge)) r.top = std::clamp(start.top + dy, start.bottom - maxH, start.bottom - minH);
    if (MovesBottom(edge)) r.bottom = std::clamp(start.bottom + dy, start.top + minH, start.top + maxH);
    return r;
}

}  // namespace

void MoveSizeWithMouse(HWND window, int edge, Point start) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || window == DesktopHandle() || edge < kMove || edge > kBottomRight) return;
    // A maximised window neither moves nor sizes; an icon only moves.
    if (w->style & WS_MAXIMIZE) return;
    if ((w->style & WS_MINIMIZE) && edge != kMove) return;
    if (edge != kMove && !(w->style & WS_THICKFRAME)) return;
    // Track does not look at the limits for a move, so the window is not asked for them then.
    MINMAXINFO limits = edge == kMove ? MINMAXINFO{} : TrackLimits(window);
    // The record is looked up again because the window may have been destroyed while it handled
    // WM_GETMINMAXINFO.
    if (!(w = FindWindowRecord(window))) return;

    Point parentOrigin = ClientOriginOnScreen(w->parent);
    Rect startRect = WindowRectOnScreen(window);
    Rect current = startRect;
    int thickness = (w->style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 1;
    bool cancelled = false;

    SetCapture(window);
    // Painting has to be finished before the first inversion: anything painted over the outline
    // later would be spoiled when the outline is inverted away.
    PaintAllPending();
    InvertOutline(current, thickness);
    const HostHooks* host = GetHostHooks();
    for (int guard = 0; guard < 1000000; ++guard) {
        // Checked on every round, since waiting for input may let other code destroy the window or
        // take the capture.
        if (!FindWindowRecord(window) || GetCapture() != window) break;
        MSG msg;
        if (PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                cancelled = true;
                break;
            }
            // Enter ends the drag like a release and keeps the outline's present place; other keys
            // are taken from the queue and dropped.
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) break;
            continue;
        }
        if (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            Rect next = Track(startRect, edge, msg.pt.x - start.x, msg.pt.y - start.y, limits);
            if (next != current) {
                InvertOutline(current, thickness);
                current = next;
                InvertOutline(current, thickness);
            }
            // Tested after the outline has followed the message, so the point of release counts.
            if (msg.message == WM_LBUTTONUP) break;
            continue;
        }
        if (!host || !host->waitForInput) break;  // headless: the input has run out
        host->waitForInput(kWaitForever);
    }
    // Each way out of the loop comes through here with exactly one outline on the screen, which
    // must go before the window is moved.
    InvertOutline(current, thickness);
    if (GetCapture() == window) ReleaseCapture();
    if (cancelled || current == startRect || !FindWindowRecord(window)) return;
    // SetWindowPos takes a child's position relative to its parent's client area: a left edge at
    // 120 on the screen with the parent's origin at 50 becomes 70.
    Rect inParent = current.offset(-parentOrigin.x, -parentOrigin.y);
    SetWindowPos(window, 0, Saturate16(inParent.left), Saturate16(inParent.top), Saturate16(inParent.width()),
                 Saturate16(inParent.height()), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace wm
