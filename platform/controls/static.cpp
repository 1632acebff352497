// The "STATIC" class: texts (left, centred or right, word-wrapped or not),
// filled rectangles and frames in the window colours, and icons.
//
// Statics take no input: a hit on one passes to the window beneath
// (HTTRANSPARENT). Text styles ask the parent for colours with
// CTLCOLOR_STATIC; rectangles and frames use the system colours (black: the
// window frame colour, grey: the desktop colour, white: the window colour),
// frames leaving their inside as it is.
#include "controls/controls_internal.h"

namespace controls {

namespace {

// Each message reaches StaticProc, which fetches the window's StaticState and either answers from
// it or passes the message to DefWindowProc. The state holds just a font and an icon handle; text
// and style stay with the window and are read afresh at each paint. Paint picks a painter by the
// low four style bits, and changes of text, icon or enabled state call Redraw to get there. Since
// WM_ERASEBKGND is answered without drawing, a painter must fill whatever background it wants.
class StaticState : public ControlState {
public:
    // Zero until WM_SETFONT. The handle is only kept and handed back, so whoever made the font
    // still has to delete it.
    HFONT font = 0;
    HICON icon = 0;
};

using State = std::shared_ptr<StaticState>;

// The type is a number in the low four bits, not a set of flags, so it must be masked before
// comparing: SS_NOPREFIX with SS_CENTER is 0x81, which gives 1, SS_CENTER.
DWORD TypeOf(HWND window) { return StyleOf(window) & 0x0F; }

void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// The icon a SS_ICON static names by its text; also sizes the static to it.
void LoadNamedIcon(HWND window, StaticState& s, LPCSTR name) {
    if (name == nullptr) return;
    HINSTANCE instance = static_cast<HINSTANCE>(GetWindowWord(window, GWW_HINSTANCE));
    HICON icon = LoadIcon(instance, name);
    // The program's own icons come first; instance 0 then finds the system's icons. If both fail,
    // the previous icon and size stay.
    if (!icon && instance != 0) icon = LoadIcon(0, name);
    if (!icon) return;
    s.icon = icon;
    SetWindowPos(window, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT TextFormat(HWND window) {
    DWORD style = StyleOf(window);
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (style & 0x0F) {
        case SS_CENTER: return format | DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK;
        case SS_RIGHT: return format | DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK;
        // Without DT_WORDBREAK a long line is clipped at the edge, but line breaks in the text
        // still start new lines.
        case SS_LEFTNOWORDWRAP: return format | DT_LEFT | DT_EXPANDTABS;
        case SS_SIMPLE: return format | DT_LEFT | DT_SINGLELINE;
        default: return format | DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
    }
}

void PaintText(HWND window, HDC dc, const RECT& client) {
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_STATIC);
    FillWith(dc, client, background);
    // This has to follow AskParentColors, because the parent may set a text colour of its own that
    // would otherwise replace the grey.
    if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = WindowTextOf(window);
    RECT area = client;
    DrawText(dc, text.c_str(), static_cast<int16_t>(text.size()), &area, TextFormat(window));
}

COLORREF ShapeColor(DWORD type) {
    switch (type) {
        case SS_BLACKRECT:
        case SS_BLACKFRAME: return GetSysColor(COLOR_WINDOWFRAME);
        case SS_GRAYRECT:
        case SS_GRAYFRAME: return GetSysColor(COLOR_BACKGROUND);
        default: return GetSysColor(COLOR_WINDOW);
    }
}

void PaintShape(HDC dc, const RECT& client, DWORD type) {
    COLORREF color = ShapeColor(type);
    if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
        FillSolid(dc, client, color);
        return;
    }
    FrameRect(dc, &client, SolidBrush(color));
}

void PaintIcon(HWND window, const StaticState& s, HDC dc, const RECT& client) {
    HBRUSH background = AskParentColors(window, dc, CTLCOLOR_STATIC);
    FillWith(dc, client, background);
    if (s.icon) DrawIcon(dc, 0, 0, s.icon);
}

void Paint(HWND window, const StaticState& s, WPARAM wParam) {
    PaintScope paint(window, wParam, s.font);
    HDC dc = paint.dc();
    if (!dc) return;
    RECT client = ClientRectOf(window);
    DWORD type = TypeOf(window);
    switch (type) {
        case SS_ICON: PaintIcon(window, s, dc, client); break;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME: PaintShape(dc, client, type); break;
        case SS_USERITEM: break;
        default: PaintText(window, dc, client); break;
    }
}

void OnCreate(HWND window, StaticState& s, LPARAM lParam) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (TypeOf(window) == SS_ICON && cs != nullptr && !IS_INTRESOURCE(cs))
        LoadNamedIcon(window, s, cs->lpszName);
}

LRESULT OnSetText(HWND window, StaticState& s, WPARAM wParam, LPARAM lParam) {
    // The default procedure stores the text first, so the repaint requested below already reads
    // the new one.
    LRESULT result = DefWindowProc(window, WM_SETTEXT, wParam, lParam);
    if (TypeOf(window) == SS_ICON) LoadNamedIcon(window, s, reinterpret_cast<LPCSTR>(lParam));
    Redraw(window);
    return result;
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State s = StateFor<StaticState>(window, message);
    if (!s) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            OnCreate(window, *s, lParam);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_SETTEXT:
            return OnSetText(window, *s, wParam, lParam);
        case STM_SETICON: {
            // The old handle goes back to the caller and is not destroyed here. Unlike an icon
            // loaded by name, one set this way leaves the static's size alone.
            HICON old = s->icon;
            s->icon = static_cast<HICON>(wParam);
            Redraw(window);
            return old;
        }
        case STM_GETICON:
            return s->icon;
        case WM_SETFONT:
            s->font = static_cast<HFONT>(wParam);
            // The sender decides on the repaint: the low word of lParam is zero while a dialog is
            // still being built, which saves drawing each control twice.
            if (LOWORD(lParam)) Redraw(window);
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_ENABLE:
            Redraw(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(window, *s, wParam);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace controls
