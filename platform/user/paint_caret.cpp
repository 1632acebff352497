// The caret: one for the program, owned by one window, drawn by inverting
// its rectangle in the owner's client area.
//
// It shows when it exists, its hide count is 0, no window is painting, its
// window is on screen and the blink phase is on. `drawn` always tells
// whether the inversion is on the screen; every change of state first takes
// it off and then puts it back as the new state wants (Sync), so the pixels
// under it are never left inverted.
//
// With a display host the caret blinks by a timer. Headless it does not
// blink (it stays on while shown), so that pictures taken by tests do not
// depend on the moment.
#include "user/paint_model.h"

#include <win/gdi.h>

namespace wm {

namespace {

constexpr UINT kDefaultBlinkTime = 530;
constexpr HBITMAP kGreyCaret = 1;

struct Caret {
    HWND owner = 0;
    Point position;  // client coordinates of the owner
    int width = 1;
    int height = 1;
    HBITMAP bitmap = 0;
    int hideCount = 1;
    int drawingCount = 0;  // windows painting at the moment
    bool blinkOff = false;
    bool drawn = false;
    UINT blinkTime = kDefaultBlinkTime;
    UINT timer = 0;
};

Caret& caret() {
    static Caret instance;
    return instance;
}

bool ShouldShow(const Caret& c) {
    return c.owner && c.hideCount == 0 && c.drawingCount == 0 && !c.blinkOff &&
           IsShownOnScreen(c.owner);
}

// Inverts the caret's rectangle on screen.
void Invert(Caret& c) {
    c.drawn = !c.drawn;
    HDC dc = OpenWindowDC(c.owner, true, nullptr);
    if (!dc) return;
    int16_t x = Saturate16(c.position.x), y = Saturate16(c.position.y);
    int16_t w = Saturate16(c.width), h = Saturate16(c.height);
    if (c.bitmap > kGreyCaret) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, c.bitmap);
        BitBlt(dc, x, y, w, h, source, 0, 0, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
    } else if (c.bitmap == kGreyCaret) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        PatBlt(dc, x, y, w, h, PATINVERT);
        SelectObject(dc, old);
    } else {
        PatBlt(dc, x, y, w, h, DSTINVERT);
    }
    CloseWindowDC(dc);
}

void Sync(Caret& c) {
    if (ShouldShow(c) != c.drawn) Invert(c);
}

// Takes the caret off the screen for a change, Sync puts it back.
void Lift(Caret& c) {
    if (c.drawn) Invert(c);
}

void BlinkProc(HWND, UINT, UINT, DWORD) {
    Caret& c = caret();
    c.blinkOff = !c.blinkOff;
    Sync(c);
}

void StopBlink(Caret& c) {
    if (c.timer) KillTimer(0, c.timer);
    c.timer = 0;
    c.blinkOff = false;
}

void StartBlink(Caret& c) {
    StopBlink(c);
    if (!c.owner || PlatformIsHeadless()) return;
    c.timer = SetTimer(0, 0, c.blinkTime, BlinkProc);
}

Rect CaretOnScreen(const Caret& c) {
    Point origin = ClientOriginOnScreen(c.owner);
    return Rect{c.position.x + origin.x, c.position.y + origin.y,
                c.position.x + origin.x + c.width, c.position.y + origin.y + c.height};
}

}  // namespace

void CaretHideForDrawing() {
    Caret& c = caret();
    Lift(c);
    ++c.drawingCount;
}

void CaretShowAfterDrawing() {
    Caret& c = caret();
    if (c.drawingCount > 0) --c.drawingCount;
    Sync(c);
}

void CaretForgetIfIn(HWND window, const Region& screenArea) {
    Caret& c = caret();
    if (!c.drawn || c.owner != window) return;
    if (!RegionIntersect(screenArea, CaretOnScreen(c)).empty()) Lift(c);
}

void CaretPixelsLost(HWND root) {
    Caret& c = caret();
    if (c.owner && IsSelfOrDescendant(root, c.owner)) c.drawn = false;
}

void CaretWindowGone(HWND window) {
    Caret& c = caret();
    if (c.owner != window) return;
    StopBlink(c);
    c.owner = 0;
    c.drawn = false;
}

}  // namespace wm

using namespace wm;

extern "C" {

void CreateCaret(HWND window, HBITMAP bitmap, int16_t width, int16_t height) {
    if (!FindWindowRecord(window)) return;
    DestroyCaret();
    Caret& c = caret();
    c.owner = window;
    c.bitmap = bitmap;
    c.position = Point{};
    c.hideCount = 1;
    c.drawn = false;
    BITMAP info{};
    if (bitmap > kGreyCaret && GetObject(bitmap, sizeof info, &info) == sizeof info) {
        c.width = info.bmWidth;
        c.height = info.bmHeight;
    } else {
        if (bitmap > kGreyCaret) c.bitmap = 0;  // not a bitmap: a solid caret
        c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
        c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    }
    StartBlink(c);
}

void DestroyCaret(void) {
    Caret& c = caret();
    if (!c.owner) return;
    Lift(c);
    StopBlink(c);
    c.owner = 0;
    c.drawn = false;
}

void SetCaretPos(int16_t x, int16_t y) {
    Caret& c = caret();
    if (!c.owner) return;
    Lift(c);
    c.position = Point{x, y};
    c.blinkOff = false;
    Sync(c);
}

void GetCaretPos(POINT* point) {
    if (!point) return;
    Caret& c = caret();
    *point = POINT{Saturate16(c.position.x), Saturate16(c.position.y)};
}

void ShowCaret(HWND window) {
    Caret& c = caret();
    if (!c.owner || (window != 0 && window != c.owner)) return;
    if (c.hideCount > 0) --c.hideCount;
    Sync(c);
}

void HideCaret(HWND window) {
    Caret& c = caret();
    if (!c.owner || (window != 0 && window != c.owner)) return;
    if (c.hideCount < 32767) ++c.hideCount;
    Sync(c);
}

void SetCaretBlinkTime(UINT milliseconds) {
    Caret& c = caret();
    c.blinkTime = milliseconds ? milliseconds : kDefaultBlinkTime;
    if (c.timer) StartBlink(c);
}

UINT GetCaretBlinkTime(void) { return caret().blinkTime; }

}  // extern "C"
