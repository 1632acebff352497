// Window frames: what the default WM_NCPAINT draws, the scroll bars of
// windows, and the hooks through which the menu part joins in. Internal to
// the platform library.
#ifndef PLATFORM_USER_NONCLIENT_H
#define PLATFORM_USER_NONCLIENT_H

#include "user/window_manager.h"

namespace wm {

// ---- Hooks for the menu part -------------------------------------------------

// Paints a window's menu bar into `bar` (coordinates of the window DC given,
// whose origin is the window's top-left corner). Without a painter the bar
// is left in COLOR_MENU.
using MenuBarPainter = void (*)(HWND window, HDC windowDC, const Rect& bar);
void SetMenuBarPainter(MenuBarPainter painter);

// Starts the menu loop for WM_SYSCOMMAND SC_KEYMENU (lParam: the character
// typed with Alt; 0 for Alt alone or F10; ' ' for the system menu) and
// SC_MOUSEMENU (lParam: the screen point, MAKELPARAM(x, y), of a click on the
// menu bar or the system-menu box). Without a starter those commands do
// nothing (an Alt+letter beeps).
using MenuLoopStarter = void (*)(HWND window, WPARAM command, LPARAM lParam);
void SetMenuLoopStarter(MenuLoopStarter starter);

// Draws the frame of a window again now (after a change of menu, style or
// text).
void RedrawFrame(HWND window);

// True while the window's frame shows it active (its last WM_NCACTIVATE).
bool FrameIsActive(HWND window);

// ---- Drawing pieces shared with the controls ---------------------------------

// A raised 3-D face: COLOR_BTNFACE, COLOR_BTNHIGHLIGHT at the top and left,
// COLOR_BTNSHADOW at the bottom and right (`depth` pixels each); pressed
// draws it flat with a one-pixel shadow, as Windows 3.1 pushed buttons.
void DrawRaisedFace(HDC dc, const Rect& r, int depth, bool pressed);
// A solid black triangle centred in r: 0 up, 1 down, 2 left, 3 right.
// `grey` draws it in COLOR_GRAYTEXT (disabled arrows).
void DrawArrowGlyph(HDC dc, const Rect& r, int direction, bool grey);

// ---- Scroll bars ---------------------------------------------------------------

enum class ScrollPart { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

// What a scroll bar shows. `thumbPosition` is the position drawn (the
// tracked one while the thumb is dragged).
struct ScrollBarLook {
    bool vertical = true;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    UINT disabledArrows = 0;  // ESB_ flags
    ScrollPart pressed = ScrollPart::kNone;
    bool enabled = true;
};

// Parts of a bar in the coordinates of `area`. The thumb is empty when the
// range is empty or the track too short to hold one.
struct ScrollBarGeometry {
    Rect upArrow;
    Rect downArrow;
    Rect track;
    Rect thumb;
};
ScrollBarGeometry ComputeScrollBar(const Rect& area, const ScrollBarLook& look);
void DrawScrollBar(HDC dc, const Rect& area, const ScrollBarLook& look);
ScrollPart ScrollPartAt(const Rect& area, const ScrollBarLook& look, Point p);
// The position a thumb dragged to have its top (left) edge at `thumbStart`
// (the coordinate along the bar) stands for.
int ScrollPositionForThumb(const Rect& area, const ScrollBarLook& look, int thumbStart);

// Runs the tracking of a scroll bar pressed at `start` (screen point), with
// the mouse captured for `owner` (the window that receives the mouse): sends
// `message` (WM_VSCROLL or WM_HSCROLL) to `notify` with the SB_ code in
// wParam and MAKELPARAM(position, control) in lParam (control 0 for a
// window's own bar); repeats the arrow and page codes while the button is
// held (first after 400 ms, then every 100 ms, by the times of the mouse
// messages and, with a display host, by waiting); follows a dragged thumb
// with SB_THUMBTRACK and ends with SB_THUMBPOSITION; always ends with
// SB_ENDSCROLL. `area` is the bar's area in screen coordinates; `current`
// gives the bar's state as it stands (the notified window moves the
// position); `redraw` draws the bar in a given state (pressed part, tracked
// thumb). Headless, the tracking ends when no more input is queued, as if
// the button had been released.
void TrackScrollBar(HWND notify, UINT message, HWND control, HWND owner, const Rect& areaOnScreen,
                    Point start, ScrollBarLook (*current)(HWND owner),
                    void (*redraw)(HWND owner, const ScrollBarLook& look));

// ---- Within the platform's USER part ------------------------------------------

// The boxes of a caption (window coordinates, like `caption`): the
// system-menu box at the left, the maximize and minimize boxes at the right
// (empty when the style has none), and the room left for the text.
struct CaptionLayout {
    Rect systemMenu;
    Rect minimize;
    Rect maximize;
    Rect text;
};
CaptionLayout ComputeCaptionLayout(const WindowRecord& w, const Rect& caption);

MenuLoopStarter GetMenuLoopStarter();

// Draws one of a window's own scroll bars (SB_VERT, SB_HORZ) now.
void DrawWindowScrollBar(HWND window, int bar);
// The look of a window's own bar as it stands.
ScrollBarLook WindowScrollBarLook(HWND window, int bar);
// The bar's area in window coordinates (overlapping the black lines it
// adjoins), empty when the window has no such bar.
Rect WindowScrollBarArea(HWND window, int bar);
// A press on a window's own bar (WM_NCLBUTTONDOWN with HTVSCROLL/HTHSCROLL).
void TrackWindowScrollBar(HWND window, int bar, Point screen);

}  // namespace wm

#endif
