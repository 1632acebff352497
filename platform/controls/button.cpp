// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons in the Windows 3.1 look.
//
// A button is clicked by the mouse (pressed inside, captured, released
// inside), by the space bar (down pushes, up clicks) or by BM_CLICK, which
// the dialog manager sends for a mnemonic. A click of an automatic button
// first changes its check state (a radio button unchecks the other radio
// buttons of its group: the siblings from the previous WS_GROUP window up
// to the next), then tells the parent BN_CLICKED.
#include "controls/controls_internal.h"

namespace controls {

namespace {

constexpr int kBoxSize = 13;   // check boxes and radio buttons
constexpr int kBoxGap = 4;     // between the box and its text
constexpr int kGroupTextIndent = 8;

enum class Kind { kPush, kDefPush, kCheck, kRadio, kGroup, kOwnerDraw, kUser };

// One window's button state. ButtonProc holds it through a shared pointer for the whole message,
// so the state stays alive even if a message sent from a handler destroys the window.
class ButtonState : public ControlState {
public:
    WORD check = BST_UNCHECKED;
    bool pushed = false;    // drawn pushed in (mouse held inside, space down, BM_SETSTATE)
    // While this is set the space bar is ignored. It ends at the button release or when the focus
    // is lost.
    bool tracking = false;  // the left button went down on us and we hold the capture
    // WM_KEYUP clicks only if this is set, so releasing a space bar that was pressed in another
    // window does nothing here.
    bool spaceDown = false;
    HFONT font = 0;
};

using State = std::shared_ptr<ButtonState>;

Kind KindOf(DWORD style) {
    // The low four bits are one number, not separate flags, so the whole value is compared. Plain
    // push buttons and values not listed end in the default case.
    switch (style & 0x0F) {
        case BS_DEFPUSHBUTTON: return Kind::kDefPush;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return Kind::kCheck;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return Kind::kRadio;
        case BS_GROUPBOX: return Kind::kGroup;
        case BS_OWNERDRAW: return Kind::kOwnerDraw;
        case BS_USERBUTTON: return Kind::kUser;
        default: return Kind::kPush;
    }
}

Kind KindOf(HWND window) { return KindOf(StyleOf(window)); }

bool HasCheck(Kind k) { return k == Kind::kCheck || k == Kind::kRadio; }

// No erase is asked for, because WM_ERASEBKGND paints nothing here and the drawing code fills what
// it needs.
void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// ---- State changes ------------------------------------------------------------

void SetPushed(HWND window, ButtonState& s, bool pushed) {
    // Mouse moves call this over and over during a press; only a real change, such as crossing the
    // edge, causes a repaint.
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    Redraw(window);
}

void SetCheck(HWND window, ButtonState& s, WPARAM value) {
    DWORD type = StyleOf(window) & 0x0F;
    if (!HasCheck(KindOf(window))) return;
    // Any nonzero value counts as checked. BST_INDETERMINATE survives only in the two 3-state
    // styles; a two-state box given that value becomes checked.
    WORD check = value == 0 ? BST_UNCHECKED : BST_CHECKED;
    if ((type == BS_3STATE || type == BS_AUTO3STATE) && value == BST_INDETERMINATE)
        check = BST_INDETERMINATE;
    if (s.check == check) return;
    s.check = check;
    Redraw(window);
}

// The siblings of a group: back to the nearest WS_GROUP window (or the
// first sibling), then forward up to the next WS_GROUP window.
std::vector<HWND> GroupOf(HWND window) {
    // The group is collected into a list before any message is sent, so handlers that alter the
    // sibling order cannot disturb the walk. The list includes the window itself, and is empty for
    // a window without a parent.
    std::vector<HWND> group;
    HWND parent = GetParent(window);
    if (!parent) return group;
    HWND first = window;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous) break;
        first = previous;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first window usually carries WS_GROUP itself, so it must not end the walk. With
        // siblings A (WS_GROUP), B, C, D (WS_GROUP), a start at C goes back to A and collects A, B
        // and C.
        if (w != first && (StyleOf(w) & WS_GROUP)) break;
        group.push_back(w);
    }
    return group;
}

void UncheckOthersOfGroup(HWND window) {
    for (HWND other : GroupOf(window)) {
        // The list is a snapshot, and a message to one sibling may have destroyed a later one.
        if (other == window || !IsWindow(other)) continue;
        // Siblings can be of other classes, where the same style bits mean something else, so each
        // is asked what it is. BM_SETCHECK then clears a radio button of this class without a
        // BN_CLICKED to the parent.
        LRESULT code = SendMessage(other, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_RADIOBUTTON) SendMessage(other, BM_SETCHECK, 0, 0);
    }
}

// What a click does before it is told: the automatic styles change their
// check state.
void Click(HWND window, ButtonState& s) {
    switch (StyleOf(window) & 0x0F) {
        case BS_AUTOCHECKBOX:
            SetCheck(window, s, s.check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate and back: 0 to 1, 1 to 2, and (2 + 1) % 3 =
            // 0.
            SetCheck(window, s, (s.check + 1) % 3);
            break;
        case BS_AUTORADIOBUTTON:
            SetCheck(window, s, BST_CHECKED);
            UncheckOthersOfGroup(window);
            break;
        // The styles that are not automatic keep their check state; the parent hears BN_CLICKED
        // and can answer with BM_SETCHECK.
        default:
            break;
    }
    // The messages to the group may have destroyed the window. The notification comes last because
    // the parent may destroy the button while handling it.
    if (IsWindow(window)) NotifyParent(window, BN_CLICKED);
}

// ---- Drawing --------------------------------------------------------------------

RECT TextExtent(HDC dc, const std::string& text, RECT bounds, UINT format) {
    RECT r = bounds;
    // DT_CALCRECT only measures: it resizes the local copy and draws nothing.
    DrawText(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
    return r;
}

// The focus rectangle around a text laid out in `area` with `format`.
void DrawTextFocus(HDC dc, const std::string& text, const RECT& area, UINT format) {
    // Only the width and height of this result are used, so the alignment flags are dropped and
    // the position is worked out below. Text 40 wide centred in an area from 0 to 100 starts at
    // 30, and its focus rectangle runs from 29 to 71.
    RECT extent = TextExtent(dc, text, area, format & ~(DT_VCENTER | DT_CENTER | DT_RIGHT));
    int w = Width(extent), h = Height(extent);
    int left = area.left;
    if (format & DT_CENTER) left = area.left + (Width(area) - w) / 2;
    int top = area.top;
    if (format & DT_VCENTER) top = area.top + (Height(area) - h) / 2;
    RECT focus = MakeRect(left - 1, top - 1, left + w + 1, top + h + 1);
    RECT clipped = MakeRect(std::max<int>(focus.left, area.left - 2), std::max<int>(focus.top, 0),
                            std::min<int>(focus.right, area.right + 2), focus.bottom);
    if (!text.empty()) DrawFocusRect(dc, &clipped);
}

COLORREF TextColorFor(HWND window, COLORREF normal) {
    return IsWindowEnabled(window) ? normal : GetSysColor(COLOR_GRAYTEXT);
}

void PaintPush(HWND window, const ButtonState& s, HDC dc, const RECT& client, Kind kind) {
    // The parent may change the device context while choosing the brush, so the text colour and
    // background mode are set after this call.
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_BTN);
    FillWith(dc, client, background);
    RECT face = DrawPushFrame(dc, client, s.pushed, kind == Kind::kDefPush);
    // The caption and its focus rectangle are both laid out in this face, so they move one pixel
    // right and down together.
    if (s.pushed) face = MakeRect(face.left + 1, face.top + 1, face.right + 1, face.bottom + 1);
    std::string text = WindowTextOf(window);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColorFor(window, GetSysColor(COLOR_BTNTEXT)));
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    RECT area = face;
    DrawText(dc, text.c_str(), -1, &area, format);
    if (HasFocus(window)) DrawTextFocus(dc, text, face, format);
}

void PaintBox(HWND window, const ButtonState& s, HDC dc, const RECT& box, bool radio) {
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF inside = GetSysColor(COLOR_WINDOW);
    const COLORREF mark = IsWindowEnabled(window) ? GetSysColor(COLOR_WINDOWTEXT)
                                                  : GetSysColor(COLOR_GRAYTEXT);
    if (radio) {
        HBRUSH brush = SolidBrush(inside);
        HPEN pen = CreatePen(PS_SOLID, 1, frame);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        // A second ring one pixel further in makes the outline look thicker while pressed.
        if (s.pushed) Ellipse(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        if (s.check != BST_UNCHECKED) {
            HBRUSH dot = SolidBrush(mark);
            HPEN dotPen = CreatePen(PS_SOLID, 1, mark);
            SelectObject(dc, dot);
            SelectObject(dc, dotPen);
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
            // Selecting the outline pen again takes the dot's pen out of the device context, since
            // a pen must not be deleted while selected. The outline pen is likewise replaced by
            // the old one before its own deletion.
            SelectObject(dc, pen);
            DeleteObject(dotPen);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        return;
    }
    // The whole box is filled with the frame colour and a smaller well is painted over it; what
    // remains is the border. A 13 pixel box keeps a well of 11, or 9 while pushed.
    FillSolid(dc, box, frame);
    int border = s.pushed ? 2 : 1;
    RECT well = Inset(box, border, border);
    if (s.check == BST_INDETERMINATE) {
        FillSolid(dc, well, GetSysColor(COLOR_BTNFACE));
    } else {
        FillSolid(dc, well, inside);
    }
    if (s.check == BST_CHECKED || s.check == BST_INDETERMINATE) {
        // The cross of Windows 3.1: the two diagonals of the inside of the box.
        RECT in = Inset(box, 1, 1);
        // With a 13 pixel box n is 11. Counted from the box's left edge, row 0 sets columns 1 and
        // 11, and at i = 5 both diagonals meet in column 6. The inset stays 1 while pushed, so the
        // cross keeps its size and its ends lie on the thicker border.
        int n = std::min(Width(in), Height(in));
        COLORREF ink = s.check == BST_CHECKED ? mark : GetSysColor(COLOR_BTNSHADOW);
        for (int i = 0; i < n; ++i) {
            SetPixel(dc, static_cast<int16_t>(in.left + i), static_cast<int16_t>(in.top + i), ink);
            SetPixel(dc, static_cast<int16_t>(in.left + n - 1 - i), static_cast<int16_t>(in.top + i), ink);
        }
    }
}

void PaintCheckOrRadio(HWND window, const ButtonState& s, HDC dc, const RECT& client, bool radio) {
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_BTN);
    // Read straight after the parent was asked, while the device context still holds the text
    // colour it chose. A disabled button replaces it with grey below.
    COLORREF textColor = GetTextColor(dc);
    FillWith(dc, client, background);
    bool leftText = (StyleOf(window) & BS_LEFTTEXT) != 0;
    // Centres the box vertically: in a client area 20 high, (20 - 13) / 2 puts its top at 3.
    int boxTop = client.top + (Height(client) - kBoxSize) / 2;
    int boxLeft = leftText ? client.right - kBoxSize : client.left;
    RECT box = MakeRect(boxLeft, boxTop, boxLeft + kBoxSize, boxTop + kBoxSize);
    PaintBox(window, s, dc, box, radio);

    // In a client area 100 wide the text starts at 13 + 4 = 17, or with BS_LEFTTEXT ends at 100 -
    // 13 - 4 = 83.
    RECT area = leftText ? MakeRect(client.left, client.top, box.left - kBoxGap, client.bottom)
                         : MakeRect(box.right + kBoxGap, client.top, client.right, client.bottom);
    // The text takes the colours and background mode the parent set.
    std::string text = WindowTextOf(window);
    SetTextColor(dc, TextColorFor(window, textColor));
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT drawn = area;
    DrawText(dc, text.c_str(), -1, &drawn, format);
    if (HasFocus(window)) DrawTextFocus(dc, text, area, format);
}

void PaintGroup(HWND window, HDC dc, const RECT& client) {
    // The brush is used only behind the caption. The interior is left unfilled, so controls lying
    // inside the frame are not painted over.
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_BTN);
    COLORREF textColor = GetTextColor(dc);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    std::string text = WindowTextOf(window);
    // The top line runs through the middle of the caption's height; a text height of 16 puts it 8
    // pixels down.
    int frameTop = client.top + tm.tmHeight / 2;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    PixelLine(dc, client.left, frameTop, client.right - 1, frameTop, frame);
    PixelLine(dc, client.left, client.bottom - 1, client.right - 1, client.bottom - 1, frame);
    PixelLine(dc, client.left, frameTop, client.left, client.bottom - 1, frame);
    PixelLine(dc, client.right - 1, frameTop, client.right - 1, client.bottom - 1, frame);
    if (text.empty()) return;
    RECT area = MakeRect(client.left + kGroupTextIndent, client.top, client.right - kGroupTextIndent,
                         client.top + tm.tmHeight);
    RECT extent = TextExtent(dc, text, area, DT_LEFT | DT_SINGLELINE);
    // This strip is filled after the frame and before the text, which breaks the top line behind
    // the caption. The limit on the right keeps a long caption from wiping out the corner.
    RECT behind = MakeRect(area.left - 1, area.top, std::min<int>(extent.right + 1, area.right),
                           area.bottom);
    FillWith(dc, behind, background);
    SetTextColor(dc, TextColorFor(window, textColor));
    DrawText(dc, text.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE);
}

void PaintOwnerDraw(HWND window, const ButtonState& s, HDC dc, const RECT& client, UINT action) {
    HWND parent = ParentOf(window);
    if (!parent) return;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemID = 0;
    item.itemAction = action;
    item.itemState = (s.pushed ? ODS_SELECTED : 0) | (HasFocus(window) ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = client;
    // The structure is a local variable, which works because SendMessage returns only after the
    // parent has handled the message. The parent must not keep the pointer.
    SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Paint(HWND window, const ButtonState& s, WPARAM wParam) {
    // The device context comes from this scope object, so it has to live until the drawing below
    // is finished.
    PaintScope paint(window, wParam, s.font);
    HDC dc = paint.dc();
    if (!dc) return;
    RECT client = ClientRectOf(window);
    Kind kind = KindOf(window);
    switch (kind) {
        case Kind::kCheck: PaintCheckOrRadio(window, s, dc, client, false); break;
        case Kind::kRadio: PaintCheckOrRadio(window, s, dc, client, true); break;
        case Kind::kGroup: PaintGroup(window, dc, client); break;
        case Kind::kOwnerDraw: PaintOwnerDraw(window, s, dc, client, ODA_DRAWENTIRE); break;
        // Push, default push and user buttons share this path; only the default one gets a
        // different frame.
        default: PaintPush(window, s, dc, client, kind); break;
    }
}

// ---- Message handlers -------------------------------------------------------------

LRESULT OnGetDlgCode(HWND window) {
    switch (KindOf(window)) {
        case Kind::kPush: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case Kind::kDefPush: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        // UncheckOthersOfGroup relies on this flag to find the radio buttons of a group.
        case Kind::kRadio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case Kind::kGroup: return DLGC_STATIC;
        case Kind::kOwnerDraw: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default: return DLGC_BUTTON;
    }
}

void OnButtonDown(HWND window, const State& s) {
    if (KindOf(window) == Kind::kGroup) return;
    // Taking the focus runs other handlers, which may destroy this window. It is therefore done
    // before the capture is taken and tracking begins.
    SetFocus(window);
    if (!IsWindow(window)) return;
    SetCapture(window);
    s->tracking = true;
    SetPushed(window, *s, true);
}

void OnMouseMove(HWND window, const State& s, LPARAM lParam) {
    if (!s->tracking) return;
    // Dragging out of the button raises it and dragging back pushes it again; tracking goes on
    // either way, thanks to the capture.
    SetPushed(window, *s, Contains(ClientRectOf(window), MouseX(lParam), MouseY(lParam)));
}

void OnButtonUp(HWND window, const State& s, LPARAM lParam) {
    if (!s->tracking) return;
    // Cleared before the capture is released and the click is told, so messages arriving during
    // those calls find the press already over.
    s->tracking = false;
    bool inside = Contains(ClientRectOf(window), MouseX(lParam), MouseY(lParam));
    if (GetCapture() == window) ReleaseCapture();
    SetPushed(window, *s, false);
    // A release outside abandons the press without a click. Nothing touches the window after
    // Click, which may have destroyed it.
    if (inside) Click(window, *s);
}

void OnKeyDown(HWND window, const State& s, WPARAM key, LPARAM lParam) {
    if (key != VK_SPACE || KindOf(window) == Kind::kGroup) return;
    // Bit 30 is set when the key was already down, which marks auto-repeat.
    bool repeat = (lParam & 0x40000000) != 0;
    // During a mouse press the space bar is ignored, so the two cannot both produce a click.
    if (repeat || s->tracking) return;
    s->spaceDown = true;
    SetPushed(window, *s, true);
}

void OnKeyUp(HWND window, const State& s, WPARAM key) {
    if (key != VK_SPACE || !s->spaceDown) return;
    s->spaceDown = false;
    SetPushed(window, *s, false);
    Click(window, *s);
}

void OnKillFocus(HWND window, const State& s) {
    // Losing the focus cancels a press by key or mouse without clicking; the later release finds
    // its flag cleared.
    s->spaceDown = false;
    if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == window) ReleaseCapture();
    }
    // Set directly rather than through SetPushed, which would skip the repaint of a button that
    // was not pushed. The focus rectangle has to disappear in that case too.
    s->pushed = false;
    Redraw(window);
}

void OnSetStyle(HWND window, WPARAM style, LPARAM lParam) {
    DWORD old = StyleOf(window);
    // Only the low word, which holds the button styles, is replaced; window styles such as
    // WS_GROUP stay. For example, 0x50010000 with style 1 becomes 0x50010001. The check state is
    // not touched.
    SetStyle(window, (old & 0xFFFF0000u) | style);
    if (LOWORD(lParam)) Redraw(window);
}

LRESULT OnGetState(HWND window, const ButtonState& s) {
    // The check value is the base, and the pushed and focus flags are added to it; kinds without a
    // check mark start from 0.
    LRESULT state = HasCheck(KindOf(window)) ? s.check : 0;
    if (s.pushed) state |= BST_PUSHED;
    if (HasFocus(window)) state |= BST_FOCUS;
    return state;
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State s = StateFor<ButtonState>(window, message);
    // Without state for this window the default procedure takes the message, so the cases below
    // can rely on s.
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_GETDLGCODE:
            return OnGetDlgCode(window);
        case BM_GETCHECK:
            return HasCheck(KindOf(window)) ? s->check : 0;
        case BM_SETCHECK:
            SetCheck(window, *s, wParam);
            return 0;
        case BM_GETSTATE:
            return OnGetState(window, *s);
        case BM_SETSTATE:
            // Changes the look only: no capture, no check change and no notice to the parent.
            SetPushed(window, *s, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            OnSetStyle(window, wParam, lParam);
            return 0;
        case BM_CLICK:
            // Unlike a mouse click, this neither moves the focus nor shows the button pushed.
            if (KindOf(window) != Kind::kGroup && IsWindowEnabled(window)) Click(window, *s);
            return 0;
        case WM_SETTEXT: {
            // The default procedure stores the new text first, so the repaint picks it up.
            LRESULT result = DefWindowProc(window, message, wParam, lParam);
            Redraw(window);
            return result;
        }
        case WM_SETFONT:
            // The handle is only kept for painting and for WM_GETFONT; this code does not delete
            // it, so it must stay valid while in use.
            s->font = static_cast<HFONT>(wParam);
            if (LOWORD(lParam)) Redraw(window);
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_ENABLE:
            Redraw(window);
            return 0;
        case WM_SETFOCUS:
            // Moving onto a radio button with the arrows of a dialog clicks
            // it: the dialog manager sends BM_CLICK for that.
            Redraw(window);
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(window, s);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a fast pair can arrive as a double click; treating it as an ordinary
        // press lets each press count.
        case WM_LBUTTONDBLCLK:
            OnButtonDown(window, s);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(window, s, lParam);
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(window, s, lParam);
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(window, s, wParam, lParam);
            return 0;
        case WM_KEYUP:
            OnKeyUp(window, s, wParam);
            return 0;
        case WM_NCHITTEST:
            // Lets the mouse through to windows beneath, so controls inside the frame can be
            // clicked.
            if (KindOf(window) == Kind::kGroup) return HTTRANSPARENT;
            return DefWindowProc(window, message, wParam, lParam);
        case WM_ERASEBKGND:
            // Reports the background as erased. The drawing code fills it in WM_PAINT instead,
            // which avoids flicker.
            return 1;
        case WM_PAINT:
            Paint(window, *s, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace controls
