// Scroll bars: the look and geometry shared by window bars and the SCROLLBAR
// control, the window bars' state (SetScrollPos & co.), and the tracking of
// a press on a bar.
//
// Layout along a bar, inside its black outline: a square arrow box at each
// end (each half the length when the bar is too short for two), a black line
// after the first and before the second, the track between them, and in the
// track a square thumb whose place stands for the position within the
// range. A window bar's range is 0 to 100 until set. An empty range
// (minimum = maximum) hides a window's bar, as in Windows 3.1; setting a
// range again shows it.
#include "user/nonclient.h"
#include "user/paint_model.h"
#include "user/user_internal.h"

#include <win/gdi.h>

#include <algorithm>
#include <unordered_map>

namespace wm {

namespace {

// The widest distance allowed between a window bar's minimum and maximum; SetScrollRange lowers
// the maximum to keep to it.
constexpr int kMaxRange = 32767;
// Milliseconds from the press on an arrow or page part to its first repeat; kRepeat spaces the
// later ones.
constexpr DWORD kFirstRepeat = 400;
constexpr DWORD kRepeat = 100;

// Swaps the two axes. Doing it twice gives the rectangle back, so the same function turns a
// horizontal bar into a vertical one and its parts back again.
Rect Transposed(const Rect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }

// The geometry of a vertical bar; horizontal bars are computed transposed.
ScrollBarGeometry VerticalGeometry(const Rect& area, const ScrollBarLook& look) {
    ScrollBarGeometry g;
    Rect inner{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    if (inner.empty()) return g;
    int arrow = inner.width();
    // A bar 17 wide and 20 high has 15 by 18 inside. Two arrows of 15 do not fit, so each gets (18
    // - 1) / 2 = 8 rows, and the track comes out empty.
    if (inner.height() < 2 * arrow + 1) arrow = std::max(0, (inner.height() - 1) / 2);
    g.upArrow = Rect{inner.left, inner.top, inner.right, inner.top + arrow};
    g.downArrow = Rect{inner.left, inner.bottom - arrow, inner.right, inner.bottom};
    g.track = Rect{inner.left, g.upArrow.bottom + 1, inner.right, g.downArrow.top - 1};
    // Without a track there is no thumb, but the arrows stay. The rectangle is reset because its
    // top may lie below its bottom.
    if (g.track.empty()) {
        g.track = Rect{};
        return g;
    }
    // The thumb, a square face between two black lines, shares the lines
    // that part the arrows from the track when it stands at an end.
    int thumb = inner.width() + 2;
    int first = g.upArrow.bottom, last = g.downArrow.top;  // the rows it may cover
    // When this fails, or the room is too short for a whole thumb, the thumb stays empty.
    // DrawScrollBar and ScrollPartAt take an empty thumb to mean that there are no page parts
    // either.
    bool usable = look.enabled && look.maximum > look.minimum &&
                  (look.disabledArrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH;
    if (usable && last - first >= thumb) {
        int span = last - first - thumb;
        int range = look.maximum - look.minimum;
        // Clamped, so that a position outside the range puts the thumb at an end and not over an
        // arrow.
        int at = std::clamp(look.position, look.minimum, look.maximum) - look.minimum;
        // Half the range is added to round to the nearest pixel. In a bar 17 wide and 100 high,
        // first is 16, last is 84 and the thumb is 17, so span is 51. Position 50 of 0 to 100 then
        // gives (2550 + 50) / 100 = 26, and the thumb covers rows 42 to 58.
        int offset = static_cast<int>((static_cast<long long>(span) * at + range / 2) / range);
        g.thumb = Rect{inner.left, first + offset, inner.right, first + offset + thumb};
    }
    return g;
}

void Fill(HDC dc, const Rect& r, int colorIndex) {
    if (r.empty()) return;
    RECT rc = ToRECT(r);
    FillRect(dc, &rc, SysColorBrush(colorIndex));
}

// ---- Window bars ------------------------------------------------------------

struct BarState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    UINT disabledArrows = ESB_ENABLE_BOTH;
    ScrollPart pressed = ScrollPart::kNone;
    // While the thumb is dragged the bar is drawn at trackedPosition. The position field keeps
    // what the program has set, so GetScrollPos does not report the drag.
    bool tracking = false;
    int trackedPosition = 0;
};

struct WindowBars {
    BarState bars[2];  // SB_HORZ, SB_VERT
};

std::unordered_map<HWND, WindowBars>& bars() {
    static auto* instance = new std::unordered_map<HWND, WindowBars>();  // used until exit
    return *instance;
}

// Creates the state of both bars, with the defaults, on first use, whether or not the window has
// the bar's style. Null means another bar number or an unknown window, so no entry is made for a
// destroyed one. The pointer stays good when the map grows, but not after OnDestroyed has erased
// the entry.
BarState* BarOf(HWND window, int bar) {
    if ((bar != SB_HORZ && bar != SB_VERT) || !FindWindowRecord(window)) return nullptr;
    return &bars()[window].bars[bar];
}

DWORD StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a window's bar; the client area changes with it.
void SetBarShown(HWND window, int bar, bool show) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w) return;
    DWORD bit = StyleBit(bar);
    if (((w->style & bit) != 0) == show) return;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    RecalcClientRect(window);
    if (IsShownOnScreen(window)) RedrawFrame(window);
}

// Without this a later window given the same handle would inherit the old range and position.
void OnDestroyed(HWND window) { bars().erase(window); }

const WindowObserver kObserver{nullptr, OnDestroyed, nullptr, nullptr, nullptr};

// The comma expression registers the observer while the program's statics are initialised; the
// constant exists to make that happen.
[[maybe_unused]] const bool kInstalled = (AddWindowObserver(&kObserver), true);

// The callbacks of TrackScrollBar are told the owner but not the bar, so each bar has its own pair
// of functions.
ScrollBarLook LookOfVertical(HWND owner) { return WindowScrollBarLook(owner, SB_VERT); }
ScrollBarLook LookOfHorizontal(HWND owner) { return WindowScrollBarLook(owner, SB_HORZ); }

// Stores the look before drawing, because DrawWindowScrollBar reads it back from the state through
// WindowScrollBarLook. A look with nothing pressed ends the drag, and the thumb is then drawn at
// the position the program has set.
void RedrawBar(HWND owner, int bar, const ScrollBarLook& look) {
    BarState* b = BarOf(owner, bar);
    if (!b) return;
    b->pressed = look.pressed;
    b->tracking = look.pressed == ScrollPart::kThumb;
    b->trackedPosition = look.position;
    DrawWindowScrollBar(owner, bar);
}

void RedrawVertical(HWND owner, const ScrollBarLook& look) { RedrawBar(owner, SB_VERT, look); }
void RedrawHorizontal(HWND owner, const ScrollBarLook& look) { RedrawBar(owner, SB_HORZ, look); }

// ---- Tracking -------------------------------------------------------------------

struct Tracking {
    // Gets the scroll messages, while owner holds the mouse capture and is handed to the
    // callbacks. For a window's own bar both are the same window.
    HWND notify = 0;
    UINT message = 0;
    HWND control = 0;
    HWND owner = 0;
    Rect area;
    ScrollBarLook (*current)(HWND) = nullptr;
    void (*redraw)(HWND, const ScrollBarLook&) = nullptr;
    ScrollPart part = ScrollPart::kNone;
    Point mouse;
    DWORD nextRepeat = 0;
    int grab = 0;  // from the thumb's start to the mouse, along the bar
    int tracked = 0;
};

// The thumb is kept away from here by the callers, as it has its own codes, SB_THUMBTRACK and
// SB_THUMBPOSITION.
WPARAM CodeOf(ScrollPart part) {
    switch (part) {
        case ScrollPart::kLineUp: return SB_LINEUP;
        case ScrollPart::kLineDown: return SB_LINEDOWN;
        case ScrollPart::kPageUp: return SB_PAGEUP;
        case ScrollPart::kPageDown: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
    }
}

// The code travels in wParam, the position and the control in the low and high words of lParam.
// The window is looked up every time, since the handler of an earlier message may have destroyed
// it.
void Notify(const Tracking& t, WPARAM code, int position) {
    if (!FindWindowRecord(t.notify)) return;
    SendMessage(t.notify, t.message, code,
                MAKELPARAM(static_cast<WORD>(Saturate16(position)), t.control));
}

// Still over the part pressed (for page parts: the thumb has not reached
// the mouse yet).
bool StillInside(const Tracking& t) {
    // The look is read afresh, so a position the program sets in answer to a message counts at
    // once. When the thumb arrives under the mouse the answer becomes kThumb, and paging pauses.
    return ScrollPartAt(t.area, t.current(t.owner), t.mouse) == t.part;
}

void ShowPressed(const Tracking& t, bool pressed) {
    ScrollBarLook look = t.current(t.owner);
    look.pressed = pressed ? t.part : ScrollPart::kNone;
    // During a drag the thumb shows where the mouse has put it, whatever position the program has
    // stored meanwhile.
    if (t.part == ScrollPart::kThumb && pressed) look.position = t.tracked;
    t.redraw(t.owner, look);
}

// Sends the repeats that have fallen due. With nextRepeat at 1400 and time at 1650 it handles
// 1400, 1500 and 1600 and leaves nextRepeat at 1700.
void RepeatUntil(Tracking& t, DWORD time) {
    if (t.part == ScrollPart::kThumb) return;
    int guard = 0;
    // The signed difference keeps the comparison right when the tick count wraps round to 0.
    while (static_cast<int32_t>(time - t.nextRepeat) >= 0 && guard++ < 10000) {
        t.nextRepeat += kRepeat;
        // Time spent off the part uses up its repeats, so coming back does not bring a burst of
        // missed ones.
        if (!StillInside(t)) continue;
        Notify(t, CodeOf(t.part), 0);
        // The handler may have destroyed the owner, whose look the next StillInside would ask for.
        if (!FindWindowRecord(t.owner)) return;
    }
}

int Along(const Tracking& t, Point p) {
    ScrollBarLook look = t.current(t.owner);
    return look.vertical ? p.y : p.x;
}

void FollowThumb(Tracking& t) {
    ScrollBarLook look = t.current(t.owner);
    // Taking off the grab distance turns the mouse's place into the thumb's start, so a thumb
    // gripped in its middle does not jump.
    int position = ScrollPositionForThumb(t.area, look, Along(t, t.mouse) - t.grab);
    // Several mouse places can stand for one position; the program hears of changes alone.
    if (position == t.tracked) return;
    t.tracked = position;
    Notify(t, SB_THUMBTRACK, position);
    if (FindWindowRecord(t.owner)) ShowPressed(t, true);
}

// Paints what the notified window invalidated while it scrolls.
void PaintWhileTracking() {
    MSG msg;
    // Peeking does not take a WM_PAINT off the queue; it goes when the window validates its area.
    // The bound keeps a window that fails to do so from holding up the tracking.
    int guard = 0;
    while (guard++ < 64 && PeekMessage(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
}

}  // namespace

ScrollBarGeometry ComputeScrollBar(const Rect& area, const ScrollBarLook& look) {
    if (look.vertical) return VerticalGeometry(area, look);
    ScrollBarGeometry g = VerticalGeometry(Transposed(area), look);
    return ScrollBarGeometry{Transposed(g.upArrow), Transposed(g.downArrow), Transposed(g.track),
                             Transposed(g.thumb)};
}

void DrawScrollBar(HDC dc, const Rect& area, const ScrollBarLook& look) {
    if (area.empty()) return;
    ScrollBarGeometry g = ComputeScrollBar(area, look);
    RECT outline = ToRECT(area);
    FrameRect(dc, &outline, SysColorBrush(COLOR_WINDOWFRAME));
    bool vertical = look.vertical;
    // The lines between the arrows and the track.
    if (vertical) {
        Fill(dc, Rect{area.left, g.upArrow.bottom, area.right, g.upArrow.bottom + 1}, COLOR_WINDOWFRAME);
        Fill(dc, Rect{area.left, g.downArrow.top - 1, area.right, g.downArrow.top}, COLOR_WINDOWFRAME);
    } else {
        Fill(dc, Rect{g.upArrow.right, area.top, g.upArrow.right + 1, area.bottom}, COLOR_WINDOWFRAME);
        Fill(dc, Rect{g.downArrow.left - 1, area.top, g.downArrow.left, area.bottom}, COLOR_WINDOWFRAME);
    }
    bool usable = look.enabled && look.maximum > look.minimum;
    bool upGrey = !usable || (look.disabledArrows & ESB_DISABLE_LTUP);
    bool downGrey = !usable || (look.disabledArrows & ESB_DISABLE_RTDN);
    DrawRaisedFace(dc, g.upArrow, 1, look.pressed == ScrollPart::kLineUp);
    DrawArrowGlyph(dc, g.upArrow.offset(look.pressed == ScrollPart::kLineUp ? 1 : 0, look.pressed == ScrollPart::kLineUp ? 1 : 0),
                   vertical ? 0 : 2, upGrey);
    DrawRaisedFace(dc, g.downArrow, 1, look.pressed == ScrollPart::kLineDown);
    DrawArrowGlyph(dc, g.downArrow.offset(look.pressed == ScrollPart::kLineDown ? 1 : 0, look.pressed == ScrollPart::kLineDown ? 1 : 0),
                   vertical ? 1 : 3, downGrey);
    // The fill wipes out the former thumb and any inversion, so a bar can be redrawn over itself.
    // It must come before InvertRect, which would otherwise undo an inversion still on the screen.
    Fill(dc, g.track, COLOR_SCROLLBAR);
    if (g.thumb.empty()) return;
    // A held page part shows inverted.
    Rect before = vertical ? Rect{g.track.left, g.track.top, g.track.right, g.thumb.top}
                           : Rect{g.track.left, g.track.top, g.thumb.left, g.track.bottom};
    Rect after = vertical ? Rect{g.track.left, g.thumb.bottom, g.track.right, g.track.bottom}
                          : Rect{g.thumb.right, g.track.top, g.track.right, g.track.bottom};
    if (look.pressed == ScrollPart::kPageUp && !before.empty()) {
        RECT r = ToRECT(before);
        InvertRect(dc, &r);
    }
    if (look.pressed == ScrollPart::kPageDown && !after.empty()) {
        RECT r = ToRECT(after);
        InvertRect(dc, &r);
    }
    // The thumb: a raised box between two black lines.
    Rect face = g.thumb;
    if (vertical) {
        Fill(dc, Rect{face.left, face.top, face.right, face.top + 1}, COLOR_WINDOWFRAME);
        Fill(dc, Rect{face.left, face.bottom - 1, face.right, face.bottom}, COLOR_WINDOWFRAME);
        face.top += 1;
        face.bottom -= 1;
    } else {
        Fill(dc, Rect{face.left, face.top, face.left + 1, face.bottom}, COLOR_WINDOWFRAME);
        Fill(dc, Rect{face.right - 1, face.top, face.right, face.bottom}, COLOR_WINDOWFRAME);
        face.left += 1;
        face.right -= 1;
    }
    DrawRaisedFace(dc, face, 1, false);
}

ScrollPart ScrollPartAt(const Rect& area, const ScrollBarLook& look, Point p) {
    if (!area.contains(p) || !look.enabled) return ScrollPart::kNone;
    ScrollBarGeometry g = ComputeScrollBar(area, look);
    bool usable = look.maximum > look.minimum;
    // A disabled arrow answers kNone, and TrackScrollBar then returns without capturing the mouse
    // or sending a message.
    if (g.upArrow.contains(p))
        return (usable && !(look.disabledArrows & ESB_DISABLE_LTUP)) ? ScrollPart::kLineUp : ScrollPart::kNone;
    if (g.downArrow.contains(p))
        return (usable && !(look.disabledArrows & ESB_DISABLE_RTDN)) ? ScrollPart::kLineDown : ScrollPart::kNone;
    if (g.thumb.empty()) return ScrollPart::kNone;
    // Tested before the track, because at either end the thumb covers a black line that lies
    // outside the track.
    if (g.thumb.contains(p)) return ScrollPart::kThumb;
    if (!g.track.contains(p)) return ScrollPart::kNone;
    bool beforeThumb = look.vertical ? p.y < g.thumb.top : p.x < g.thumb.left;
    return beforeThumb ? ScrollPart::kPageUp : ScrollPart::kPageDown;
}

// The reverse of the placing in VerticalGeometry: takes where the thumb should start and gives the
// position nearest to it. Without a thumb, or with no room for it to move, the answer is the
// minimum.
int ScrollPositionForThumb(const Rect& area, const ScrollBarLook& look, int thumbStart) {
    ScrollBarLook probe = look;
    // Placing the thumb at the minimum yields the first pixel of its travel, from which offsets
    // are counted.
    probe.position = look.minimum;
    ScrollBarGeometry g = ComputeScrollBar(area, probe);
    if (g.thumb.empty() || look.maximum <= look.minimum) return look.minimum;
    bool v = look.vertical;
    int first = v ? g.thumb.top : g.thumb.left;  // where the thumb stands at the minimum
    int last = v ? g.downArrow.top : g.downArrow.left;
    int span = last - first - (v ? g.thumb.height() : g.thumb.width());
    if (span <= 0) return look.minimum;
    int offset = std::clamp(thumbStart - first, 0, span);
    long long range = look.maximum - look.minimum;
    // Rounds to the nearest position. With first 16, span 51 and a range of 0 to 100, a start of
    // 41 gives (100 * 25 + 25) / 51 = 49. With fewer pixels than positions, some positions cannot
    // be reached by dragging.
    return look.minimum + static_cast<int>((range * offset + span / 2) / span);
}

// Runs its own message loop from the press to the release and returns when that is over. The area
// and start must both be in screen coordinates, because they are compared with the screen position
// in each message. The handlers it calls may destroy windows, so the owner is checked again and
// again.
void TrackScrollBar(HWND notify, UINT message, HWND control, HWND owner, const Rect& areaOnScreen,
                    Point start, ScrollBarLook (*current)(HWND owner),
                    void (*redraw)(HWND owner, const ScrollBarLook& look)) {
    if (!current || !redraw || !FindWindowRecord(owner)) return;
    Tracking t;
    t.notify = notify;
    t.message = message;
    t.control = control;
    t.owner = owner;
    t.area = areaOnScreen;
    t.current = current;
    t.redraw = redraw;
    ScrollBarLook look = current(owner);
    t.part = ScrollPartAt(areaOnScreen, look, start);
    if (t.part == ScrollPart::kNone) return;
    t.mouse = start;
    // The time of the press itself, so that a delay before this call does not lengthen the wait
    // for the first repeat.
    DWORD now = GetMessageTime();
    t.nextRepeat = now + kFirstRepeat;
    if (t.part == ScrollPart::kThumb) {
        ScrollBarGeometry g = ComputeScrollBar(areaOnScreen, look);
        t.grab = look.vertical ? start.y - g.thumb.top : start.x - g.thumb.left;
        t.tracked = look.position;
    }
    SetCapture(owner);
    ShowPressed(t, true);
    // An arrow or page part acts at once on the press; the thumb sends nothing until it moves.
    if (t.part != ScrollPart::kThumb) Notify(t, CodeOf(t.part), 0);

    const HostHooks* host = GetHostHooks();
    for (int guard = 0; guard < 1000000; ++guard) {
        // A handler may have destroyed the owner or given the capture away; either ends the
        // tracking.
        if (!FindWindowRecord(owner) || GetCapture() != owner) break;
        PaintWhileTracking();
        MSG msg;
        if (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            // Repeats due before this message are settled first, with the mouse where it was
            // during that time.
            RepeatUntil(t, msg.time);
            t.mouse = Point{msg.pt.x, msg.pt.y};
            if (msg.message == WM_LBUTTONUP) break;
            if (msg.message == WM_MOUSEMOVE && t.part == ScrollPart::kThumb) FollowThumb(t);
            continue;
        }
        if (!host || !host->waitForInput) break;  // headless: the input has run out
        DWORD time = GetTickCount();
        // A thumb has no repeats, so its wait has no time limit. For other parts an overdue repeat
        // gives 0, where the plain unsigned difference would be a huge wait.
        DWORD wait = t.part == ScrollPart::kThumb ? kWaitForever
                     : static_cast<int32_t>(t.nextRepeat - time) > 0 ? t.nextRepeat - time : 0;
        host->waitForInput(wait);
        RepeatUntil(t, GetTickCount());
    }
    if (GetCapture() == owner) ReleaseCapture();
    // This ends the drag state before the last messages go out. A SetScrollPos made in answer to
    // SB_THUMBPOSITION can then draw the thumb at its new place.
    if (FindWindowRecord(owner)) ShowPressed(t, false);
    if (t.part == ScrollPart::kThumb) Notify(t, SB_THUMBPOSITION, t.tracked);
    Notify(t, SB_ENDSCROLL, 0);
}

// ---- Window bars ------------------------------------------------------------------

ScrollBarLook WindowScrollBarLook(HWND window, int bar) {
    ScrollBarLook look;
    look.vertical = bar == SB_VERT;
    BarState* b = BarOf(window, bar);
    WindowRecord* w = FindWindowRecord(window);
    if (!b || !w) return look;
    look.minimum = b->minimum;
    look.maximum = b->maximum;
    look.position = b->tracking ? b->trackedPosition : b->position;
    look.disabledArrows = b->disabledArrows;
    look.pressed = b->pressed;
    // A disabled window's bar is drawn grey and ScrollPartAt finds no part in it.
    look.enabled = !(w->style & WS_DISABLED);
    return look;
}

Rect WindowScrollBarArea(HWND window, int bar) {
    WindowRecord* w = FindWindowRecord(window);
    if (!w || (bar != SB_VERT && bar != SB_HORZ)) return Rect{};
    // Starts at 0, 0 because the result is used with a window DC, whose origin is the window's
    // corner.
    Rect all{0, 0, w->window.width(), w->window.height()};
    NonClientLayout layout = ComputeNonClientLayout(*w, all);
    Rect r = bar == SB_VERT ? layout.verticalScroll : layout.horizontalScroll;
    if (r.empty()) return Rect{};
    // Grown by the black lines the bar adjoins, so that its outline lies on them.
    Rect grown = bar == SB_VERT ? Rect{r.left, r.top - 1, r.right + 1, r.bottom + 1}
                                : Rect{r.left - 1, r.top, r.right + 1, r.bottom + 1};
    // Growing could reach past the edge of the window, so the result is cut back to it.
    return Intersect(grown, all);
}

void DrawWindowScrollBar(HWND window, int bar) {
    Rect area = WindowScrollBarArea(window, bar);
    if (area.empty() || !IsShownOnScreen(window)) return;
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    DrawScrollBar(dc, area, WindowScrollBarLook(window, bar));
    ReleaseDC(window, dc);
}

void TrackWindowScrollBar(HWND window, int bar, Point screen) {
    Rect area = WindowScrollBarArea(window, bar);
    if (area.empty()) return;
    Rect onScreen = WindowRectOnScreen(window);
    area = area.offset(onScreen.left, onScreen.top);
    bool vertical = bar == SB_VERT;
    TrackScrollBar(window, vertical ? WM_VSCROLL : WM_HSCROLL, 0, window, area, screen,
                   vertical ? LookOfVertical : LookOfHorizontal,
                   vertical ? RedrawVertical : RedrawHorizontal);
    // The state is looked up anew, as the window may have been destroyed during the tracking.
    if (BarState* b = BarOf(window, bar)) {
        b->pressed = ScrollPart::kNone;
        b->tracking = false;
        DrawWindowScrollBar(window, bar);
    }
}

}  // namespace wm

using namespace wm;

extern "C" {

int16_t SetScrollPos(HWND window, int16_t bar, int16_t position, BOOL redraw) {
    // With SB_CTL the window is itself the control and keeps its own state, which is reached by
    // messages.
    if (bar == SB_CTL) return static_cast<int16_t>(SendMessage(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    BarState* b = BarOf(window, bar);
    if (!b) return 0;
    int old = b->position;
    b->position = std::clamp<int>(position, b->minimum, b->maximum);
    if (redraw && b->position != old) DrawWindowScrollBar(window, bar);
    return static_cast<int16_t>(old);
}

int16_t GetScrollPos(HWND window, int16_t bar) {
    if (bar == SB_CTL) return static_cast<int16_t>(SendMessage(window, SBM_GETPOS, 0, 0));
    BarState* b = BarOf(window, bar);
    return b ? static_cast<int16_t>(b->position) : 0;
}

void SetScrollRange(HWND window, int16_t bar, int16_t minimum, int16_t maximum, BOOL redraw) {
    if (bar == SB_CTL) {
        SendMessage(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minimum),
                    maximum);
        return;
    }
    BarState* b = BarOf(window, bar);
    if (!b) return;
    if (maximum < minimum) std::swap(minimum, maximum);
    // Computed in int, so the sum cannot overflow 16 bits: -100 to 32767 becomes -100 to 32667.
    int top = std::min<int>(maximum, minimum + kMaxRange);
    b->minimum = minimum;
    b->maximum = top;
    b->position = std::clamp(b->position, b->minimum, b->maximum);
    WindowRecord* w = FindWindowRecord(window);
    bool shown = (w->style & StyleBit(bar)) != 0;
    bool wanted = b->maximum > b->minimum;
    // A change of visibility redraws the frame even when redraw is false.
    if (shown != wanted)
        SetBarShown(window, bar, wanted);
    else if (redraw)
        DrawWindowScrollBar(window, bar);
}

void GetScrollRange(HWND window, int16_t bar, int16_t* minimum, int16_t* maximum) {
    int low = 0, high = 0;
    if (bar == SB_CTL) {
        LRESULT range = SendMessage(window, SBM_GETRANGE, 0, 0);
        // The casts bring back the sign, so a minimum sent as 0xFFFF reads as -1.
        low = static_cast<int16_t>(LOWORD(range));
        high = static_cast<int16_t>(HIWORD(range));
    } else if (BarState* b = BarOf(window, bar)) {
        low = b->minimum;
        high = b->maximum;
    }
    if (minimum) *minimum = static_cast<int16_t>(low);
    if (maximum) *maximum = static_cast<int16_t>(high);
}

void ShowScrollBar(HWND window, UINT bar, BOOL show) {
    if (!FindWindowRecord(window)) return;
    if (bar == SB_CTL) {
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return;
    }
    // Changes the style alone; the range and position stay for when the bar is shown again.
    if (bar == SB_HORZ || bar == SB_BOTH) SetBarShown(window, SB_HORZ, show != FALSE);
    if (bar == SB_VERT || bar == SB_BOTH) SetBarShown(window, SB_VERT, show != FALSE);
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(window, SBM_ENABLE_ARROWS, static_cast<WPARAM>(arrows), 0));
    bool changed = false;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != static_cast<UINT>(b) && bar != SB_BOTH) continue;
        BarState* state = BarOf(window, b);
        if (!state) return FALSE;
        // Other bits are dropped, so they can neither be stored nor count as a change.
        UINT flags = arrows & ESB_DISABLE_BOTH;
        if (state->disabledArrows != flags) {
            state->disabledArrows = flags;
            changed = true;
            DrawWindowScrollBar(window, b);
        }
    }
    return changed ? TRUE : FALSE;
}

}  // extern "C"
