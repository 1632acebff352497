// The painting model shared by the painting, frame, input and host units.
//
// The screen is one surface (GdiDisplaySurface). Windows draw on it
// directly, each through DCs clipped to its visible region: its rectangle,
// limited to the client areas of its ancestors, minus the rectangles of the
// visible siblings above it at every level of the parent chain (top-level
// windows above it included) and, with WS_CLIPCHILDREN, minus its visible
// children. Nothing keeps a window's pixels: what becomes visible is painted
// again.
//
// Invariants:
//  1. Each window has an update region (client coordinates), a pending erase
//     flag and a pending frame flag. WM_PAINT is generated while the update
//     region is not empty; a pending frame alone is painted (WM_NCPAINT) by
//     the queue itself when it looks for paint.
//  2. Whatever changes what is visible (a move, a size, showing, hiding, a
//     change of z-order) invalidates, in every window that shows there, the
//     screen area that became visible; the desktop's share is filled with
//     COLOR_BACKGROUND at once.
//  3. Every DC handed out for a window follows the window: after each change
//     its visible area is computed again (for BeginPaint DCs, within the
//     region being painted).
//  4. The caret's inversion is on screen exactly when `caretDrawn` says so;
//     an invalidation that covers the caret forgets it, since those pixels
//     are painted again.
#ifndef PLATFORM_USER_PAINT_MODEL_H
#define PLATFORM_USER_PAINT_MODEL_H

#include "user/window_manager.h"

#include <vector>

namespace wm {

// A set of disjoint rectangles.
using Region = std::vector<Rect>;

Rect Intersect(const Rect& a, const Rect& b);
Region RegionIntersect(const Region& a, const Rect& r);
Region RegionIntersect(const Region& a, const Region& b);
Region RegionSubtract(const Region& a, const Region& b);
Region RegionSubtract(const Region& a, const Rect& r);
Region RegionUnion(const Region& a, const Region& b);
Region RegionOffset(const Region& a, int dx, int dy);
Rect RegionBox(const Region& a);
bool RegionContains(const Region& a, Point p);

// What of a window shows on the screen (screen coordinates): its client
// area, or the whole window; children are left out when the window has
// WS_CLIPCHILDREN (VisibleRegionOf: when clipChildren says).
Region VisibleRegion(HWND window, bool clientOnly);
Region VisibleRegionOf(HWND window, bool clientOnly, bool clipChildren);

// The screen surface, painted with the desktop background on first use.
void EnsureScreen();
// Makes a new screen of that size (the host does it at start) and paints
// everything on it again.
void ResetScreen(int width, int height);

// Adds screen area to the update regions of the windows that show there
// (frames included), except `skip` and its descendants; the desktop's share
// is filled at once.
void ExposeScreen(const Region& screenArea, HWND skip);
// Adds client-coordinate area to a window's update region, and to the
// children that show there: all of them with allChildren, else unless the
// window has WS_CLIPCHILDREN.
void InvalidateClient(HWND window, const Region& clientArea, bool erase, bool allChildren);
// Moves the part of the update region inside `area` (client coordinates)
// by (dx, dy), keeping it inside `area` (what ScrollWindow does to it).
void ShiftUpdate(HWND window, const Rect& area, int dx, int dy);
// Invalidates a whole window, frame, client area and descendants.
void InvalidateWhole(HWND window);
// Marks the frame for WM_NCPAINT.
void InvalidateFrame(HWND window);

// Paints now every window that needs it (frames, then WM_PAINT), parents
// before children, each at most once per call.
void PaintAllPending();
// True while the window's update region is not empty or its frame is due.
bool NeedsPaint(HWND window);

// DCs: creates a surface DC for a window (client or whole window), kept up
// to date as windows change; `paintArea` (screen coordinates) limits a
// BeginPaint DC.
HDC OpenWindowDC(HWND window, bool clientOnly, const Region* paintArea);
bool CloseWindowDC(HDC dc);
// Computes the visible areas of every open window DC again.
void RefreshWindowDCs();
// The window is gone: its DCs draw nothing until released.
void ForgetWindowDCs(HWND window);
// WM_SETREDRAW FALSE: the window and its children show nothing new.
bool RedrawSuspended(HWND window);

// The caret: hidden while a window paints (BeginPaint to EndPaint,
// ScrollWindow, screenshots) and shown again after; taken off the screen
// when the area under it is invalidated (it is drawn again after the paint);
// its pixels are lost when `root` (its window or an ancestor) hides; gone
// with its window.
void CaretHideForDrawing();
void CaretShowAfterDrawing();
void CaretForgetIfIn(HWND window, const Region& screenArea);
void CaretPixelsLost(HWND root);
void CaretWindowGone(HWND window);

// While set, window moves change no update regions (ScrollWindow moves
// children together with their pixels).
void SetPaintSuppressed(bool suppressed);

// The brush that a class background value means: COLOR_x + 1 values name
// system colours (a cached solid brush) unless the value is the handle of a
// brush the program made; other values are brushes.
HBRUSH BackgroundBrush(HBRUSH classBrush);
HBRUSH SysColorBrush(int index);

// Icons other than the predefined ones (IDI_) are drawn by the resource
// part through this painter; it returns false for an icon it does not know.
using IconPainter = bool (*)(HDC dc, int x, int y, HICON icon);
void SetIconPainter(IconPainter painter);

// The rectangles of a GDI region (device units); false for an invalid
// handle. SetRegionRects makes a region hold exactly these rectangles.
bool RegionRectsOf(HRGN region, Region* out);
bool SetRegionRects(HRGN region, const Region& rects);
// True for a live brush the program created (not a stock object).
bool IsProgramBrush(HBRUSH brush);

// Fills part of the screen surface directly (screen coordinates).
void FillScreen(const Region& area, COLORREF color);

}  // namespace wm

#endif
