// The "SCROLLBAR" class: a horizontal or vertical scroll bar standing as a
// control of its own (SB_CTL).
//
// The bar keeps a range and a position; it never moves its thumb by itself.
// Mouse presses and keys tell the parent what the user asks for with
// WM_HSCROLL or WM_VSCROLL (wParam the SB_ code, lParam MAKELPARAM(position,
// control); the position counts for SB_THUMBTRACK and SB_THUMBPOSITION), and
// the parent answers with SetScrollPos. Held arrows and track presses
// repeat by timer. Layout: square arrows at both ends (shorter when the bar
// is too short for two), a square thumb in the track between them, as on
// Windows 3.1. While the bar has the focus a grey caret blinks over the
// thumb.
#include "controls/controls_internal.h"

namespace controls {

namespace {

// The held-press timer's id. OnButtonDown starts it, OnTimer re-arms it under the same id, which
// replaces the interval, and EndPress kills it.
constexpr UINT kRepeatTimer = 1;
// Both delays are in milliseconds: a held part repeats first after 400 and then every 100.
constexpr UINT kFirstRepeatDelay = 400;
constexpr UINT kRepeatDelay = 100;

// kNone stands both for a point outside the bar and for no press in progress.
enum class Part { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

class ScrollBarState : public ControlState {
public:
    int16_t minimum = 0;
    int16_t maximum = 100;
    int16_t position = 0;
    // A set bit disables an arrow; ESB_ENABLE_BOTH is zero.
    UINT disabledArrows = ESB_ENABLE_BOTH;
    Part pressed = Part::kNone;  // the part held with the mouse
    bool pressedInside = false;  // the mouse is still over that part
    // Drawn in place of position while pressed is kThumb. The real position stays put during a
    // drag until the parent sets it.
    int16_t dragPosition = 0;    // while the thumb is dragged
    int dragOffset = 0;          // from the thumb's start to the mouse
    // The virtual key whose release will end the scroll; 0 when there is none.
    WPARAM keyHeld = 0;
};

using State = std::shared_ptr<ScrollBarState>;

bool IsVertical(HWND window) { return (StyleOf(window) & SBS_VERT) != 0; }

// The geometry of the bar along its length.
struct Layout {
    bool vertical = false;
    RECT client{};
    int length = 0;   // along the bar
    int across = 0;   // the bar's thickness
    int arrow = 0;    // each arrow's length
    int thumb = 0;    // the thumb's length; 0 when there is none
    int thumbStart = 0;

    int trackStart() const { return arrow; }
    int trackEnd() const { return length - arrow; }
    // The pixels the thumb can travel, so a thumb as long as the track leaves 0 and callers must
    // check before dividing by it.
    int trackSpan() const { return trackEnd() - trackStart() - thumb; }

    // A span along the bar as a rectangle of the client area.
    RECT span(int from, int to) const {
        return vertical ? MakeRect(client.left, client.top + from, client.right, client.top + to)
                        : MakeRect(client.left + from, client.top, client.left + to, client.bottom);
    }
    int along(int x, int y) const { return vertical ? y - client.top : x - client.left; }
};

// Computed in int, since the full 16-bit span of 65535 would not fit an int16_t. It is zero or
// negative for an empty or reversed range.
int Range(const ScrollBarState& s) { return s.maximum - s.minimum; }

// The position is passed separately so that drawing can use dragPosition during a drag. Example: a
// bar 200 long and 16 thick, range 0 to 100, position 50, has arrows of 16, a track of 168 and a
// travel of 152, so the thumb starts at 16 + 50 * 152 / 100 = 92.
Layout LayoutOf(HWND window, const ScrollBarState& s, int16_t position) {
    Layout l;
    l.vertical = IsVertical(window);
    l.client = ClientRectOf(window);
    l.length = l.vertical ? Height(l.client) : Width(l.client);
    l.across = l.vertical ? Width(l.client) : Height(l.client);
    // Half the length is the cap, so the arrows cannot overlap: a bar 16 thick and 20 long gets
    // two arrows of 10 and no track.
    l.arrow = std::max(0, std::min(l.across, l.length / 2));
    int track = l.trackEnd() - l.trackStart();
    // The positive range is also what keeps the division below from dividing by zero.
    bool hasThumb = Range(s) > 0 && IsWindowEnabled(window) && track >= l.across;
    l.thumb = hasThumb ? l.across : 0;
    l.thumbStart = l.trackStart();
    if (hasThumb) {
        int offset = position - s.minimum;
        l.thumbStart += static_cast<int>(static_cast<long>(offset) * l.trackSpan() / Range(s));
    }
    return l;
}

// Each part includes its start and excludes its end. In a bar 200 long with arrows of 16 and the
// thumb at 92, 16 to 91 is page up, 92 to 107 the thumb and 108 to 183 page down. Only the
// distance along the bar counts, so straying sideways does not leave a part.
Part HitTest(const Layout& l, int at) {
    if (at < 0 || at >= l.length) return Part::kNone;
    if (at < l.trackStart()) return Part::kLineUp;
    if (at >= l.trackEnd()) return Part::kLineDown;
    // Without a thumb the middle of the track divides the two page parts.
    if (l.thumb == 0) return at < (l.trackStart() + l.trackEnd()) / 2 ? Part::kPageUp : Part::kPageDown;
    if (at < l.thumbStart) return Part::kPageUp;
    if (at >= l.thumbStart + l.thumb) return Part::kPageDown;
    return Part::kThumb;
}

// OnButtonDown and OnTimer leave before this call for kNone and kThumb, so they do not reach the
// default.
WPARAM CodeOf(Part part) {
    switch (part) {
        case Part::kLineUp: return SB_LINEUP;
        case Part::kLineDown: return SB_LINEDOWN;
        case Part::kPageUp: return SB_PAGEUP;
        case Part::kPageDown: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
    }
}

bool ArrowDisabled(const ScrollBarState& s, Part part) {
    if (part == Part::kLineUp) return (s.disabledArrows & ESB_DISABLE_LTUP) != 0;
    if (part == Part::kLineDown) return (s.disabledArrows & ESB_DISABLE_RTDN) != 0;
    return false;
}

// No erase is asked for, because Paint fills the track and draws the boxes itself.
void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// SendMessage returns only after the parent has handled the request, so by then the position may
// have changed or the control may be destroyed. Callers make this their last step or check
// IsWindow before going on.
void Tell(HWND window, WPARAM code, int16_t position) {
    HWND parent = ParentOf(window);
    if (!parent) return;
    UINT message = IsVertical(window) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(parent, message, code, MAKELPARAM(static_cast<WORD>(position), window));
}

void PlaceFocusCaret(HWND window, const ScrollBarState& s) {
    // The caret is shared by the windows of a thread, so without the focus this could move another
    // window's caret.
    if (!HasFocus(window)) return;
    Layout l = LayoutOf(window, s, s.pressed == Part::kThumb ? s.dragPosition : s.position);
    RECT thumb = l.span(l.thumbStart, l.thumbStart + l.thumb);
    // One pixel in from the corner keeps the caret inside the thumb's outline, matching the size
    // OnSetFocus gives it.
    SetCaretPos(static_cast<int16_t>(thumb.left + 1), static_cast<int16_t>(thumb.top + 1));
}

// ---- Drawing --------------------------------------------------------------------

// A raised box with a black outline: the arrows and the thumb.
void DrawBox(HDC dc, const RECT& r, bool pushed) {
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    FrameRect(dc, &r, SolidBrush(black));
    RECT inner = Inset(r, 1, 1);
    FillSolid(dc, inner, GetSysColor(COLOR_BTNFACE));
    // Too small for a bevel; the outline and face are enough.
    if (Width(inner) < 2 || Height(inner) < 2) return;
    const int l = inner.left, t = inner.top, rr = inner.right - 1, b = inner.bottom - 1;
    if (pushed) {
        PixelLine(dc, l, t, rr, t, GetSysColor(COLOR_BTNSHADOW));
        PixelLine(dc, l, t, l, b, GetSysColor(COLOR_BTNSHADOW));
        return;
    }
    PixelLine(dc, l, t, rr - 1, t, GetSysColor(COLOR_BTNHIGHLIGHT));
    PixelLine(dc, l, t, l, b - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    PixelLine(dc, l, b, rr, b, GetSysColor(COLOR_BTNSHADOW));
    PixelLine(dc, rr, t, rr, b, GetSysColor(COLOR_BTNSHADOW));
    // Larger boxes get a second shadow line, which makes the raised edge look thicker.
    if (Width(inner) > 6 && Height(inner) > 6) {
        PixelLine(dc, l + 1, b - 1, rr - 1, b - 1, GetSysColor(COLOR_BTNSHADOW));
        PixelLine(dc, rr - 1, t + 1, rr - 1, b - 1, GetSysColor(COLOR_BTNSHADOW));
    }
}

void DrawArrow(HWND window, const ScrollBarState& s, HDC dc, const Layout& l, Part part) {
    bool up = part == Part::kLineUp;
    RECT r = up ? l.span(0, l.arrow) : l.span(l.length - l.arrow, l.length);
    if (EmptyRect(r)) return;
    // The arrow pops up again while the mouse is off it, though the press is still held.
    bool pushed = s.pressed == part && s.pressedInside;
    DrawBox(dc, r, pushed);
    RECT glyph = Inset(r, 1, 1);
    // The glyph moves one pixel right and down with the pushed face.
    if (pushed) glyph = MakeRect(glyph.left + 1, glyph.top + 1, glyph.right + 1, glyph.bottom + 1);
    ArrowDirection d = l.vertical ? (up ? ArrowDirection::kUp : ArrowDirection::kDown)
                                  : (up ? ArrowDirection::kLeft : ArrowDirection::kRight);
    // An arrow is grey in the cases where OnButtonDown refuses it: disabled control, disabled
    // arrow or empty range.
    bool enabled = IsWindowEnabled(window) && !ArrowDisabled(s, part) && Range(s) > 0;
    DrawArrowGlyph(dc, glyph, d, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

void PaintSizeBox(HDC dc, const RECT& client) {
    FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
}

void Paint(HWND window, const ScrollBarState& s, WPARAM wParam) {
    PaintScope paint(window, wParam, 0);
    HDC dc = paint.dc();
    if (!dc) return;
    RECT client = ClientRectOf(window);
    if (StyleOf(window) & SBS_SIZEBOX) {
        PaintSizeBox(dc, client);
        return;
    }
    HBRUSH track = AskParentColors(window, dc, CTLCOLOR_SCROLLBAR);
    int16_t shown = s.pressed == Part::kThumb ? s.dragPosition : s.position;
    Layout l = LayoutOf(window, s, shown);
    RECT trackRect = l.span(l.trackStart(), l.trackEnd());
    // This fresh fill also undoes any earlier inversion, so InvertRect below starts from plain
    // track colour at every paint.
    FillWith(dc, trackRect, track);
    // The bar's outline along the track.
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    if (!EmptyRect(trackRect)) {
        if (l.vertical) {
            PixelLine(dc, client.left, trackRect.top, client.left, trackRect.bottom - 1, black);
            PixelLine(dc, client.right - 1, trackRect.top, client.right - 1, trackRect.bottom - 1, black);
        } else {
            PixelLine(dc, trackRect.left, client.top, trackRect.right - 1, client.top, black);
            PixelLine(dc, trackRect.left, client.bottom - 1, trackRect.right - 1, client.bottom - 1, black);
        }
    }
    // A held track press shows inverted, as on Windows 3.1.
    if ((s.pressed == Part::kPageUp || s.pressed == Part::kPageDown) && s.pressedInside) {
        // With a thumb, only the track between it and the arrow is inverted; without one, the
        // whole track is.
        RECT held = s.pressed == Part::kPageUp ? l.span(l.trackStart(), l.thumb ? l.thumbStart : l.trackEnd())
                                               : l.span(l.thumb ? l.thumbStart + l.thumb : l.trackStart(),
                                                        l.trackEnd());
        // Leaves out the outline pixels at both sides, which would otherwise be inverted too.
        RECT inside = l.vertical ? MakeRect(held.left + 1, held.top, held.right - 1, held.bottom)
                                 : MakeRect(held.left, held.top + 1, held.right, held.bottom - 1);
        if (!EmptyRect(inside)) InvertRect(dc, &inside);
    }
    DrawArrow(window, s, dc, l, Part::kLineUp);
    DrawArrow(window, s, dc, l, Part::kLineDown);
    if (l.thumb > 0) DrawBox(dc, l.span(l.thumbStart, l.thumbStart + l.thumb), false);
}

// ---- State changes ------------------------------------------------------------

int16_t Clamp(const ScrollBarState& s, int value) {
    // std::clamp needs low <= high, so a reversed range is put in order first: with limits 100 and
    // 0, a value of 150 becomes 100.
    int low = std::min<int>(s.minimum, s.maximum), high = std::max<int>(s.minimum, s.maximum);
    return static_cast<int16_t>(std::clamp(value, low, high));
}

// Returns the previous position and does not notify the parent, so a parent can call it while
// handling a scroll message without starting another one.
LRESULT SetPosition(HWND window, ScrollBarState& s, int position, bool redraw) {
    int16_t old = s.position;
    s.position = Clamp(s, position);
    if (s.position != old) {
        if (redraw) Redraw(window);
        PlaceFocusCaret(window, s);
    }
    return old;
}

LRESULT SetRange(HWND window, ScrollBarState& s, int minimum, int maximum, bool redraw) {
    int16_t old = s.position;
    s.minimum = static_cast<int16_t>(minimum);
    s.maximum = static_cast<int16_t>(maximum);
    // Must follow the new limits: position 80 with a new range of 0 to 50 becomes 50.
    s.position = Clamp(s, s.position);
    if (redraw) Redraw(window);
    PlaceFocusCaret(window, s);
    return old;
}

// ---- Mouse and keys -------------------------------------------------------------

void OnButtonDown(HWND window, const State& s, LPARAM lParam) {
    if (!IsWindowEnabled(window) || (StyleOf(window) & SBS_SIZEBOX)) return;
    if ((StyleOf(window) & WS_TABSTOP) && !HasFocus(window)) {
        SetFocus(window);
        // SetFocus runs other windows' handlers before it returns, and one of them may destroy
        // this control.
        if (!IsWindow(window)) return;
    }
    Layout l = LayoutOf(window, *s, s->position);
    int at = l.along(MouseX(lParam), MouseY(lParam));
    Part part = HitTest(l, at);
    if (part == Part::kNone || ArrowDisabled(*s, part)) return;
    if ((part == Part::kLineUp || part == Part::kLineDown) && Range(*s) <= 0) return;
    // Capture brings the moves and the release here even when the mouse leaves the bar.
    SetCapture(window);
    s->pressed = part;
    s->pressedInside = true;
    Redraw(window);
    if (part == Part::kThumb) {
        s->dragPosition = s->position;
        // Remembers where the thumb was gripped, so it does not jump to put its start under the
        // mouse.
        s->dragOffset = at - l.thumbStart;
        return;
    }
    // Started before Tell: if the parent's handler ends the press, for instance by taking the
    // focus, EndPress finds the timer and kills it. Started afterwards, it would outlive the
    // press.
    SetTimer(window, kRepeatTimer, kFirstRepeatDelay, nullptr);
    Tell(window, CodeOf(part), 0);
}

// Turns a mouse point into a position, the reverse of LayoutOf but rounded to the nearest. With a
// travel of 152, range 0 to 100 and arrows of 16, a mouse at 104 gripping 4 pixels into the thumb
// gives pixel 84, and (8400 + 76) / 152 = 55.
void TrackThumb(HWND window, ScrollBarState& s, int at) {
    Layout l = LayoutOf(window, s, s.position);
    int span = l.trackSpan();
    if (span <= 0) return;
    int pixel = std::clamp(at - s.dragOffset - l.trackStart(), 0, span);
    int position = s.minimum + static_cast<int>((static_cast<long>(pixel) * Range(s) + span / 2) / span);
    int16_t clamped = Clamp(s, position);
    // Several pixels can map to one position; the parent hears only of changes.
    if (clamped == s.dragPosition) return;
    s.dragPosition = clamped;
    Redraw(window);
    PlaceFocusCaret(window, s);
    Tell(window, SB_THUMBTRACK, clamped);
}

void OnMouseMove(HWND window, const State& s, LPARAM lParam) {
    if (s->pressed == Part::kNone) return;
    Layout l = LayoutOf(window, *s, s->position);
    int at = l.along(MouseX(lParam), MouseY(lParam));
    if (s->pressed == Part::kThumb) {
        TrackThumb(window, *s, at);
        return;
    }
    // Leaving the part pauses the repeats without ending the press, and coming back resumes them.
    bool inside = HitTest(l, at) == s->pressed;
    if (inside != s->pressedInside) {
        s->pressedInside = inside;
        Redraw(window);
    }
}

// The press is cleared before anything calls out, so if the parent takes the focus while handling
// a message, OnKillFocus finds no press and does not end it twice. The dragged position remains
// readable for the final message.
void EndPress(HWND window, ScrollBarState& s) {
    Part part = s.pressed;
    s.pressed = Part::kNone;
    s.pressedInside = false;
    KillTimer(window, kRepeatTimer);
    // Another window may have taken the capture meanwhile; it is left alone.
    if (GetCapture() == window) ReleaseCapture();
    Redraw(window);
    // From here the thumb is drawn at position again, so it returns to its old place unless the
    // parent accepts the dragged one.
    if (part == Part::kThumb) Tell(window, SB_THUMBPOSITION, s.dragPosition);
    if (IsWindow(window)) Tell(window, SB_ENDSCROLL, 0);
}

void OnButtonUp(HWND window, const State& s) {
    if (s->pressed == Part::kNone) return;
    EndPress(window, *s);
}

void OnTimer(HWND window, const State& s) {
    if (s->pressed == Part::kNone || s->pressed == Part::kThumb) {
        KillTimer(window, kRepeatTimer);
        return;
    }
    // Replaces the long first delay. Re-arming before the inside test keeps the timer alive while
    // the mouse is off the part.
    SetTimer(window, kRepeatTimer, kRepeatDelay, nullptr);
    if (!s->pressedInside) return;
    // A track press stops once the thumb has reached the mouse.
    POINT mouse{};
    // The thumb can move under a mouse at rest, which sends no WM_MOUSEMOVE, so the part under it
    // is looked up afresh. A page-down press held at 150 stops once a thumb of 16 starts anywhere
    // from 135 to 150.
    GetCursorPos(&mouse);
    ScreenToClient(window, &mouse);
    Layout l = LayoutOf(window, *s, s->position);
    if (HitTest(l, l.along(mouse.x, mouse.y)) != s->pressed &&
        (s->pressed == Part::kPageUp || s->pressed == Part::kPageDown)) {
        return;
    }
    Tell(window, CodeOf(s->pressed), 0);
}

// 0xFFFF means the key is not for this bar, as with left and right on a vertical one. The page,
// home and end keys work in both directions.
WPARAM KeyCode(HWND window, WPARAM key) {
    bool vertical = IsVertical(window);
    switch (key) {
        case VK_UP: return vertical ? SB_LINEUP : 0xFFFF;
        case VK_DOWN: return vertical ? SB_LINEDOWN : 0xFFFF;
        case VK_LEFT: return vertical ? 0xFFFF : SB_LINEUP;
        case VK_RIGHT: return vertical ? 0xFFFF : SB_LINEDOWN;
        case VK_PRIOR: return SB_PAGEUP;
        case VK_NEXT: return SB_PAGEDOWN;
        case VK_HOME: return SB_TOP;
        case VK_END: return SB_BOTTOM;
        default: return 0xFFFF;
    }
}

void OnKeyDown(HWND window, const State& s, WPARAM key) {
    if (!IsWindowEnabled(window)) return;
    WPARAM code = KeyCode(window, key);
    if (code == 0xFFFF) return;
    // Auto-repeated key presses each send a request, but the single release sends one
    // SB_ENDSCROLL.
    s->keyHeld = key;
    Tell(window, code, 0);
}

void OnKeyUp(HWND window, const State& s, WPARAM key) {
    // Ignores releases of keys that did not scroll, or whose press went to another window. With
    // two keys down, the later one counts.
    if (s->keyHeld == 0 || key != s->keyHeld) return;
    s->keyHeld = 0;
    Tell(window, SB_ENDSCROLL, 0);
}

void OnSetFocus(HWND window, const ScrollBarState& s) {
    Layout l = LayoutOf(window, s, s.position);
    // The caret is the thumb less one pixel at each side, so a missing or tiny thumb gets none.
    if (l.thumb <= 2) return;
    int w = l.vertical ? l.across - 2 : l.thumb - 2;
    int h = l.vertical ? l.thumb - 2 : l.across - 2;
    // The bitmap value 1 asks Windows for a grey caret. A new caret is hidden, so it is placed
    // before it is shown.
    CreateCaret(window, static_cast<HBITMAP>(1), static_cast<int16_t>(w), static_cast<int16_t>(h));
    PlaceFocusCaret(window, s);
    ShowCaret(window);
}

void OnKillFocus(HWND window, ScrollBarState& s) {
    DestroyCaret();
    // A press cannot go on without the focus; it ends as if the button had been released, and a
    // dragged thumb still reports its position.
    if (s.pressed != Part::kNone) EndPress(window, s);
}

// The SBS_ alignment styles give the bar its standard thickness at one edge
// of the rectangle it was created with.
void AlignOnCreate(HWND window, const CREATESTRUCT* cs) {
    if (cs == nullptr) return;
    DWORD style = static_cast<DWORD>(cs->style);
    if (style & SBS_SIZEBOX) return;
    // The direction is settled first because the left and top styles share one bit value, as do
    // right and bottom.
    bool vertical = (style & SBS_VERT) != 0;
    int x = cs->x, y = cs->y, cx = cs->cx, cy = cs->cy;
    if (vertical) {
        int thickness = GetSystemMetrics(SM_CXVSCROLL);
        if (style & SBS_LEFTALIGN) {
            cx = thickness;
        } else if (style & SBS_RIGHTALIGN) {
            // Uses the old width, so it must come before cx changes: x 10, width 100 and thickness
            // 16 give x 94.
            x = x + cx - thickness;
            cx = thickness;
        } else {
            return;
        }
    } else {
        int thickness = GetSystemMetrics(SM_CYHSCROLL);
        if (style & SBS_TOPALIGN) {
            cy = thickness;
        } else if (style & SBS_BOTTOMALIGN) {
            y = y + cy - thickness;
            cy = thickness;
        } else {
            return;
        }
    }
    MoveWindow(window, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(cx),
               static_cast<int16_t>(cy), FALSE);
}

}  // namespace

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This local shared pointer keeps the state alive to the end of the call, even if the parent
    // destroys the window while being told of a scroll.
    State s = StateFor<ScrollBarState>(window, message);
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // A value that fits in 16 bits is not a usable pointer and is not followed.
            if (cs && !IS_INTRESOURCE(cs)) AlignOnCreate(window, cs);
            return 0;
        }
        case WM_GETDLGCODE:
            // In a dialog the arrow keys then come here instead of moving the focus.
            return DLGC_WANTARROWS;
        case SBM_SETPOS:
            // The cast keeps the sign of the low word: 0xFFFB is taken as -5.
            return SetPosition(window, *s, static_cast<int16_t>(wParam), lParam != 0);
        case SBM_GETPOS:
            return s->position;
        case SBM_SETRANGE:
            return SetRange(window, *s, static_cast<int16_t>(wParam), static_cast<int16_t>(lParam), false);
        case SBM_SETRANGEREDRAW:
            return SetRange(window, *s, static_cast<int16_t>(wParam), static_cast<int16_t>(lParam), true);
        case SBM_GETRANGE:
            // The minimum is in the low word and the maximum in the high word; a reader must cast
            // each to a signed 16-bit value to get negative limits back.
            return MAKELONG(static_cast<WORD>(s->minimum), static_cast<WORD>(s->maximum));
        case SBM_ENABLE_ARROWS:
            s->disabledArrows = wParam & ESB_DISABLE_BOTH;
            Redraw(window);
            return TRUE;
        case WM_ENABLE:
            // Enabling or disabling also adds or removes the thumb, as LayoutOf gives a disabled
            // bar none.
            Redraw(window);
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(window, *s);
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(window, *s);
            return 0;
        case WM_LBUTTONDOWN:
        // The second of two quick clicks arrives as a double click and must scroll like the first.
        case WM_LBUTTONDBLCLK:
            OnButtonDown(window, s, lParam);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window, s, lParam);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(window, s);
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) OnTimer(window, s);
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(window, s, wParam);
            return 0;
        case WM_KEYUP:
            OnKeyUp(window, s, wParam);
            return 0;
        case WM_SIZE:
            // A new size moves the thumb, and the caret has to follow it.
            PlaceFocusCaret(window, *s);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, so the bar does not flicker before Paint covers
            // it.
            return 1;
        case WM_PAINT:
            Paint(window, *s, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace controls
