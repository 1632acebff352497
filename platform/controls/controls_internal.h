// What the predefined controls share: the per-window state slot, the talk
// with the parent (WM_COMMAND notifications, WM_CTLCOLOR), fonts and their
// metrics, system-colour brushes, the paint frame, and ANSI case folding.
//
// Each control keeps its state in an object of its own kind hung on the
// window record (WindowRecord::controlData). The object lives from
// WM_NCCREATE until the window record goes (the WindowObserver's destroyed
// notification frees it). A handler holds a shared reference for the length
// of the message, so that a parent that destroys the control in answer to a
// notification leaves the handler with live (if orphaned) state; after
// every message sent out a handler re-checks that its window still exists
// before touching it again.
#pragma once

#include <win/windows.h>

#include "user/window_manager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace controls {

// ---- State slot ---------------------------------------------------------------

class ControlState {
public:
    virtual ~ControlState() = default;
};

void AttachState(HWND window, std::shared_ptr<ControlState> state);
std::shared_ptr<ControlState> FindState(HWND window);

// The state of the window when it is of kind T; nullptr otherwise (also when
// a foreign window is handed to a control's procedure).
template <class T>
std::shared_ptr<T> StateOf(HWND window) {
    return std::dynamic_pointer_cast<T>(FindState(window));
}

// The state of kind T for a window procedure: made and attached at
// WM_NCCREATE, found afterwards.
template <class T>
std::shared_ptr<T> StateFor(HWND window, UINT message) {
    std::shared_ptr<T> state = StateOf<T>(window);
    if (!state && message == WM_NCCREATE && IsWindow(window) && !FindState(window)) {
        state = std::make_shared<T>();
        AttachState(window, state);
    }
    return state;
}

// ---- Registration -------------------------------------------------------------

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Window facts -------------------------------------------------------------

DWORD StyleOf(HWND window);
void SetStyle(HWND window, DWORD style);
// The parent of a child window; 0 for a top-level window.
HWND ParentOf(HWND window);
RECT ClientRectOf(HWND window);
bool HasFocus(HWND window);
bool KeyDown(int virtualKey);  // GetKeyState says the key is down
std::string WindowTextOf(HWND window);

// ---- Talking to the parent ------------------------------------------------------

// WM_COMMAND in the Windows 3.1 form: wParam the control id, lParam
// MAKELPARAM(control, code). Nothing for a control without a parent.
void NotifyParent(HWND control, WORD code);

// WM_CTLCOLOR to the parent (to DefWindowProc for a control without one):
// the parent sets the DC's colours; the brush returned fills the control's
// background. Never 0: a parent that answers 0 gets the default brush.
HBRUSH AskParentColors(HWND control, HDC dc, UINT type);

// The default answer of WM_CTLCOLOR: window text on the window colour, and
// for scroll bars the scroll-bar colour.
LRESULT DefaultControlColors(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Fonts ----------------------------------------------------------------------

// The font a control draws with: the one WM_SETFONT gave, else SYSTEM_FONT.
HFONT FontOrSystem(HFONT font);

struct FontMetrics {
    int height = 16;           // tmHeight: the height of a text line
    int ascent = 13;
    int averageWidth = 7;      // tmAveCharWidth
    int maxWidth = 14;
    std::array<int16_t, 256> widths{};
    int width(unsigned char c) const { return widths[c]; }
};
FontMetrics MeasureFont(HFONT font);

// ---- Colours and drawing ----------------------------------------------------------

// A solid brush of a system colour, made again when the colour changes.
// Owned by the controls; callers never delete it.
HBRUSH SysColorBrush(int index);
HBRUSH SolidBrush(COLORREF color);  // cached as SysColorBrush is

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FillWith(HDC dc, const RECT& rect, HBRUSH brush);
// A horizontal or vertical run of pixels from (x1, y1) to (x2, y2), both ends
// included.
void PixelLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
// The Windows 3.1 push-button look in `rect`: black outline with the corner
// pixels left out (2 pixels thick for the default button), a white
// highlight at top and left and a 2-pixel grey shadow at bottom and right,
// or when pushed a grey shadow at top and left only; COLOR_BTNFACE inside.
// Returns the face rectangle (inside the outline and bevels).
RECT DrawPushFrame(HDC dc, const RECT& rect, bool pushed, bool thickOutline);
// An arrow triangle of `color` pointing in one of four directions, centred
// in the rectangle.
enum class ArrowDirection { kUp, kDown, kLeft, kRight };
void DrawArrowGlyph(HDC dc, const RECT& rect, ArrowDirection direction, COLORREF color);

// The paint frame of a control: BeginPaint/EndPaint, or a DC handed over in
// wParam of WM_PAINT (the control then draws its whole client area into it),
// with the control's font selected for the duration.
class PaintScope {
public:
    PaintScope(HWND window, WPARAM wParam, HFONT font);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = 0;
    bool ownDc_ = false;
    HGDIOBJ oldFont_ = 0;
};

// ---- Rectangles ---------------------------------------------------------------------

inline RECT MakeRect(int left, int top, int right, int bottom) {
    return RECT{wm::Saturate16(left), wm::Saturate16(top), wm::Saturate16(right),
                wm::Saturate16(bottom)};
}
inline RECT Inset(const RECT& r, int dx, int dy) {
    return MakeRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}
inline bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// The point of a mouse message (client coordinates, signed).
inline int MouseX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }
inline int MouseY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(lParam)); }

// ---- Texts ----------------------------------------------------------------------------

// Every control text is at most this long (what GetWindowTextLength reports).
constexpr size_t kMaxControlText = 32767;

// A text passed in lParam: null and MAKEINTRESOURCE values read as empty.
std::string_view TextArgument(LPARAM lParam, size_t limit = kMaxControlText);

// Case folding of code page 1252 (the ANSI set): letters with and without
// accents, as AnsiUpper and AnsiLower map them.
unsigned char FoldUpper(unsigned char c);
unsigned char FoldLower(unsigned char c);
// Comparison without regard to case, as lstrcmpi orders list-box items.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Copies at most size - 1 bytes and a NUL into a caller's buffer of `size`
// bytes; returns the count copied (0 for no buffer).
size_t CopyOut(std::string_view text, char* buffer, size_t size);

// Puts CF_TEXT on the clipboard for `owner`, or reads it (empty when there
// is none). Used by the edit control's cut, copy and paste.
bool PutClipboardText(HWND owner, std::string_view text);
std::string ClipboardText(HWND owner);

}  // namespace controls
