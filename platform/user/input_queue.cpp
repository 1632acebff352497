// The hardware input queue and the window manager's input source.
//
// Hosts and the tests' injection calls queue key and mouse events. When the
// message queue asks for input, the events are looked at in order and each
// becomes the message a Windows 3.1 system queue would give:
//
//  - Keys go to the focus window as WM_KEYDOWN/WM_KEYUP, or as
//    WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Control (and for
//    Alt and F10 themselves); with nothing focused they go to the active
//    window as WM_SYSKEY messages. lParam: repeat count 1, scan code in bits
//    16-23, extended-key bit 24, Alt (context) bit 29, previous state bit
//    30, transition bit 31.
//  - Mouse events go to the capture window as client messages, else to the
//    window under the point after WM_NCHITTEST: client messages (client
//    coordinates, MK_ flags) for HTCLIENT, WM_NC messages (hit code, screen
//    coordinates) for the rest. A second press of the same button within the
//    double-click time and SM_CXDOUBLECLK x SM_CYDOUBLECLK pixels on the same
//    window gives a double click: in the client area only for CS_DBLCLKS
//    classes, always on the frame.
//
// Taking a message (PM_REMOVE) applies the event: the key state table (the
// lock keys Caps Lock, Num Lock, Scroll Lock and Insert flip their toggle
// bit on each press) and the cursor position change; a mouse message first sends WM_SETCURSOR and,
// for a press in an inactive top-level window, WM_MOUSEACTIVATE, which may
// activate the window and may eat the press. A press on a window disabled
// (by a modal dialog, say) beeps and activates the enabled window it owns.
#include "user/input_events.h"
#include "user/paint_model.h"
#include "user/user_internal.h"

#include <win/platform.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

namespace wm {

namespace {

constexpr UINT kDefaultDoubleClickTime = 500;
constexpr size_t kMaxPendingEvents = 65536;

struct HardwareEvent {
    enum Kind { kKey, kMove, kButton, kCharacter } kind = kKey;
    UINT code = 0;  // virtual key, button, or character
    bool down = false;
    Point point;
    DWORD time = 0;
};

struct LastPress {
    bool valid = false;
    UINT button = 0;
    DWORD time = 0;
    Point point;
    HWND window = 0;
    bool client = false;
};

struct InputQueue {
    std::deque<HardwareEvent> events;
    Point injectedPoint;  // where the last queued mouse event was
    std::map<UINT, bool> injectedDown;  // keys and buttons held by queued events
    LastPress lastPress;
    UINT doubleClickTime = kDefaultDoubleClickTime;
    Point lastMessagePoint;
    bool altAlone = false;
    PumpFilter pumpFilter = nullptr;
    void (*hostPoll)() = nullptr;
    bool polling = false;
};

InputQueue& queue() {
    static InputQueue* instance = new InputQueue();  // used until exit
    return *instance;
}

bool KeyDown(UINT virtualKey) { return GetKeyState(static_cast<int16_t>(virtualKey)) < 0; }

// Set-1 scan codes of the keys of a US keyboard; bit 8 marks extended keys.
unsigned ScanCode(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') {
        static const unsigned char kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return kLetters[vk - 'A'];
    }
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    if (vk == '0') return 0x0B;
    if (vk >= VK_F1 && vk <= VK_F10) return 0x3B + (vk - VK_F1);
    switch (vk) {
        case VK_F11: return 0x57;
        case VK_F12: return 0x58;
        case VK_ESCAPE: return 0x01;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_RETURN: return 0x1C;
        case VK_CONTROL: return 0x1D;
        case VK_SHIFT: return 0x2A;
        case VK_MENU: return 0x38;
        case VK_SPACE: return 0x39;
        case VK_CAPITAL: return 0x3A;
        case VK_NUMLOCK: return 0x45;
        case VK_SCROLL: return 0x46;
        case VK_OEM_MINUS: return 0x0C;
        case VK_OEM_PLUS: return 0x0D;
        case VK_OEM_4: return 0x1A;
        case VK_OEM_6: return 0x1B;
        case VK_OEM_1: return 0x27;
        case VK_OEM_7: return 0x28;
        case VK_OEM_3: return 0x29;
        case VK_OEM_5: return 0x2B;
        case VK_OEM_COMMA: return 0x33;
        case VK_OEM_PERIOD: return 0x34;
        case VK_OEM_2: return 0x35;
        case VK_HOME: return 0x147;
        case VK_UP: return 0x148;
        case VK_PRIOR: return 0x149;
        case VK_LEFT: return 0x14B;
        case VK_RIGHT: return 0x14D;
        case VK_END: return 0x14F;
        case VK_DOWN: return 0x150;
        case VK_NEXT: return 0x151;
        case VK_INSERT: return 0x152;
        case VK_DELETE: return 0x153;
        case VK_DIVIDE: return 0x135;
        default: break;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        static const unsigned char kPad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return kPad[vk - VK_NUMPAD0];
    }
    return 0;
}

// The state of the modifier keys as it will be when an event is taken:
// the key state table with the events before it applied.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool menu = false;
    std::map<UINT, bool> down;
    bool IsDown(UINT vk) const {
        auto it = down.find(vk);
        return it != down.end() ? it->second : KeyDown(vk);
    }
};

void Apply(Modifiers& m, const HardwareEvent& e) {
    if (e.kind == HardwareEvent::kKey || e.kind == HardwareEvent::kButton) m.down[e.code] = e.down;
}

Modifiers ModifiersBefore(size_t index) {
    Modifiers m;
    InputQueue& q = queue();
    for (size_t i = 0; i < index && i < q.events.size(); ++i) Apply(m, q.events[i]);
    return m;
}

// ---- Keys ------------------------------------------------------------------

struct Converted {
    bool eaten = false;   // gives no message (its effects still happen)
    MSG msg{};
    // Mouse only.
    HWND window = 0;
    int hit = HTNOWHERE;
    bool client = false;
    bool disabledPress = false;  // a press on a disabled window
    HWND disabledTop = 0;
    bool doubleClick = false;
    UINT base = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN ... before the double click
};

Converted ConvertKey(const HardwareEvent& e, const Modifiers& before) {
    Converted c;
    Modifiers after = before;
    Apply(after, e);
    bool alt = after.IsDown(VK_MENU);
    bool control = after.IsDown(VK_CONTROL);
    bool wasDown = before.IsDown(e.code);
    HWND target = FocusWindow();
    bool sys = (alt && !control) || e.code == VK_MENU || e.code == VK_F10;
    if (target == 0) {
        target = ActiveWindow();
        sys = true;
    }
    if (target == 0 || !FindWindowRecord(target)) {
        c.eaten = true;
        return c;
    }
    UINT message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    unsigned scan = ScanCode(e.code);
    DWORD flags = 1u | ((scan & 0xFF) << 16) | ((scan & 0x100) ? (1u << 24) : 0) |
                  ((alt && !control) ? (1u << 29) : 0) | ((e.down ? wasDown : true) ? (1u << 30) : 0) |
                  (e.down ? 0 : (1u << 31));
    c.msg = MSG{target, message, static_cast<WPARAM>(e.code), static_cast<LPARAM>(flags), e.time,
                POINT{Saturate16(CursorPosition().x), Saturate16(CursorPosition().y)}};
    return c;
}

// ---- Mouse -----------------------------------------------------------------

UINT ButtonBase(UINT button, bool down) {
    switch (button) {
        case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case VK_MBUTTON: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// The non-client form of a mouse message (WM_NCMOUSEMOVE ... ).
UINT NonClientOf(UINT message) { return message - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

WPARAM MouseKeys(const Modifiers& m) {
    WPARAM keys = 0;
    if (m.IsDown(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (m.IsDown(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (m.IsDown(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (m.IsDown(VK_SHIFT)) keys |= MK_SHIFT;
    if (m.IsDown(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

bool IsDoubleClick(const LastPress& last, UINT button, DWORD time, Point p, HWND window, bool client) {
    if (!last.valid || last.button != button || last.window != window || last.client != client) return false;
    if (time - last.time > queue().doubleClickTime) return false;
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    return std::abs(p.x - last.point.x) <= cx && std::abs(p.y - last.point.y) <= cy;
}

// The window under a point as the mouse finds it: WM_NCHITTEST decides,
// and a window that answers HTTRANSPARENT passes the point to its parent.
HWND HitWindow(Point p, int* hit) {
    HWND window = WindowAtScreenPoint(p, false);
    for (int depth = 0; window && depth < 64; ++depth) {
        LRESULT answer = SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(Saturate16(p.x), Saturate16(p.y)));
        *hit = static_cast<int16_t>(answer);
        if (*hit != HTTRANSPARENT) return window;
        WindowRecord* w = FindWindowRecord(window);
        if (!w || IsTopLevel(*w)) return 0;
        window = w->parent;
    }
    return 0;
}

Converted ConvertMouse(const HardwareEvent& e, const Modifiers& before) {
    Converted c;
    Modifiers after = before;
    Apply(after, e);
    UINT base = e.kind == HardwareEvent::kMove ? WM_MOUSEMOVE : ButtonBase(e.code, e.down);
    c.base = base;
    HWND capture = CaptureWindow();
    if (capture && FindWindowRecord(capture)) {
        c.window = capture;
        c.hit = HTCLIENT;
        c.client = true;
    } else {
        int hit = HTNOWHERE;
        c.window = HitWindow(e.point, &hit);
        c.hit = hit;
        c.client = hit == HTCLIENT;
        if (!c.window) {
            // A window that takes no input (disabled) or the bare desktop.
            HWND disabled = WindowAtScreenPoint(e.point, true);
            if (disabled) {
                c.disabledPress = e.kind == HardwareEvent::kButton && e.down;
                c.disabledTop = TopLevelAncestor(disabled);
            }
            c.eaten = true;
            return c;
        }
        if (hit == HTERROR || hit == HTNOWHERE) {
            // Still gets WM_SETCURSOR; the mouse message goes nowhere.
            c.eaten = hit == HTERROR;
        }
    }
    UINT message = base;
    if (e.kind == HardwareEvent::kButton && e.down) {
        WindowRecord* w = FindWindowRecord(c.window);
        bool dblclks = w && w->windowClass && (w->windowClass->style & CS_DBLCLKS);
        if ((!c.client || dblclks) &&
            IsDoubleClick(queue().lastPress, e.code, e.time, e.point, c.window, c.client)) {
            c.doubleClick = true;
            message = base + 2;  // WM_LBUTTONDBLCLK follows WM_LBUTTONDOWN by 2
        }
    }
    POINT pt{Saturate16(e.point.x), Saturate16(e.point.y)};
    if (c.client) {
        POINT local = pt;
        ScreenToClient(c.window, &local);
        c.msg = MSG{c.window, message, MouseKeys(after), MAKELPARAM(local.x, local.y), e.time, pt};
    } else {
        c.msg = MSG{c.window, NonClientOf(message), static_cast<WPARAM>(static_cast<int16_t>(c.hit)),
                    MAKELPARAM(pt.x, pt.y), e.time, pt};
    }
    return c;
}

Converted Convert(const HardwareEvent& e, size_t index) {
    Modifiers before = ModifiersBefore(index);
    switch (e.kind) {
        case HardwareEvent::kKey: return ConvertKey(e, before);
        case HardwareEvent::kCharacter: {
            Converted c;
            HWND target = FocusWindow() ? FocusWindow() : ActiveWindow();
            if (!target) {
                c.eaten = true;
                return c;
            }
            c.msg = MSG{target, WM_CHAR, static_cast<WPARAM>(e.code), 1, e.time,
                        POINT{Saturate16(CursorPosition().x), Saturate16(CursorPosition().y)}};
            return c;
        }
        default: return ConvertMouse(e, before);
    }
}

// The top-level window owned (directly or through others) by `top` that a
// click on the disabled `top` activates: the topmost visible enabled one.
HWND EnabledPopupOf(HWND top) {
    for (HWND candidate : DesktopRecord().children) {
        WindowRecord* w = FindWindowRecord(candidate);
        if (!w || candidate == top || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
        for (WindowRecord* o = w; o && o->owner; o = FindWindowRecord(o->owner)) {
            if (o->owner == top) return candidate;
        }
    }
    return 0;
}

void ApplyKeyState(const HardwareEvent& e) {
    if (e.kind != HardwareEvent::kKey && e.kind != HardwareEvent::kButton) return;
    if (e.code > 255) return;
    int16_t old = GetKeyState(static_cast<int16_t>(e.code));
    bool wasDown = old < 0;
    InputQueue& q = queue();
    if (e.code == VK_MENU) {
        if (e.down && !wasDown) q.altAlone = true;
    } else if (e.down) {
        q.altAlone = false;
    }
    bool toggled = (old & 1) != 0;
    // The lock keys (and Insert) keep a toggle that each press flips.
    bool lockKey = e.code == VK_CAPITAL || e.code == VK_NUMLOCK || e.code == VK_SCROLL || e.code == VK_INSERT;
    if (lockKey && e.down && !wasDown) toggled = !toggled;
    SetKeyState(static_cast<BYTE>(e.code), e.down, toggled);
}

// Applies a mouse event that is being taken; false when it is eaten.
bool TakeMouse(const HardwareEvent& e, Converted& c) {
    InputQueue& q = queue();
    if (c.disabledPress) {
        MessageBeep(0);
        HWND popup = EnabledPopupOf(c.disabledTop);
        if (popup) SetActiveWindow(popup);
        SetCursor(LoadCursor(0, IDC_ARROW));
        return false;
    }
    if (!c.window || !FindWindowRecord(c.window)) {
        if (!c.window) SetCursor(LoadCursor(0, IDC_ARROW));
        return false;
    }
    bool press = e.kind == HardwareEvent::kButton && e.down;
    if (!CaptureWindow()) {
        SendMessage(c.window, WM_SETCURSOR, c.window, MAKELPARAM(static_cast<WORD>(c.hit), c.base));
        if (!FindWindowRecord(c.window)) return false;
    }
    if (press && !CaptureWindow()) {
        HWND top = TopLevelAncestor(c.window);
        if (top && top != ActiveWindow()) {
            LRESULT answer =
                SendMessage(c.window, WM_MOUSEACTIVATE, top, MAKELPARAM(static_cast<WORD>(c.hit), c.base));
            if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && FindWindowRecord(top))
                SetActiveWindow(top);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) c.eaten = true;
            if (!FindWindowRecord(c.window)) return false;
        }
    }
    if (press) {
        if (c.doubleClick) {
            q.lastPress.valid = false;
        } else {
            q.lastPress = LastPress{true, e.code, e.time, e.point, c.window, c.client};
        }
    }
    return !c.eaten;
}

// True when the range can hold a message made from input.
bool RangeTakesInput(UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    auto overlaps = [&](UINT low, UINT high) { return first <= high && last >= low; };
    return overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK) || overlaps(WM_KEYFIRST, WM_KEYLAST) ||
           overlaps(WM_MOUSEFIRST, WM_MOUSELAST);
}

// The input source of the message queue.
bool InputSource(HWND filter, UINT first, UINT last, bool remove, MSG* msg) {
    InputQueue& q = queue();
    if (q.hostPoll && !q.polling) {
        q.polling = true;
        q.hostPoll();
        q.polling = false;
    }
    if (!RangeTakesInput(first, last)) return false;
    for (size_t i = 0; i < q.events.size() && i < 100000;) {
        HardwareEvent e = q.events[i];
        Converted c = Convert(e, i);
        bool passes = !c.eaten && MessagePassesFilter(c.msg.hwnd, c.msg.message, filter, first, last);
        bool mouse = e.kind == HardwareEvent::kMove || e.kind == HardwareEvent::kButton;
        // An eaten event at the front is taken at once (its effects: the
        // key state, the cursor, a beep); later ones wait their turn.
        if (!passes && !(c.eaten && i == 0)) {
            ++i;
            continue;
        }
        if (!remove && passes) {
            *msg = c.msg;
            return true;
        }
        if (!remove) {
            ++i;
            continue;
        }
        q.events.erase(q.events.begin() + static_cast<std::ptrdiff_t>(i));
        ApplyKeyState(e);
        if (mouse) {
            SetCursorPosition(e.point);
            q.lastMessagePoint = e.point;
            if (!TakeMouse(e, c)) continue;
            // Activation may have changed what the message is.
            c.msg.time = e.time;
        }
        if (c.eaten) continue;
        if (!FindWindowRecord(c.msg.hwnd)) continue;
        *msg = c.msg;
        return true;
    }
    return false;
}

void Push(HardwareEvent e) {
    InputQueue& q = queue();
    if (q.events.size() >= kMaxPendingEvents) return;
    e.time = GetTickCount();
    q.events.push_back(e);
}

[[maybe_unused]] const bool kInstalled = (SetInputSource(InputSource), true);

}  // namespace

void PushKeyEvent(UINT virtualKey, bool down) {
    if (virtualKey == 0 || virtualKey > 255) return;
    queue().injectedDown[virtualKey] = down;
    Push(HardwareEvent{HardwareEvent::kKey, virtualKey, down, queue().injectedPoint, 0});
}

void PushMouseMove(Point screen) {
    queue().injectedPoint = screen;
    Push(HardwareEvent{HardwareEvent::kMove, 0, false, screen, 0});
}

void PushMouseButton(UINT button, bool down) {
    if (button != VK_LBUTTON && button != VK_RBUTTON && button != VK_MBUTTON) return;
    queue().injectedDown[button] = down;
    Push(HardwareEvent{HardwareEvent::kButton, button, down, queue().injectedPoint, 0});
}

void PushCharacter(BYTE ansiCharacter) {
    if (ansiCharacter == 0) return;
    Push(HardwareEvent{HardwareEvent::kCharacter, ansiCharacter, true, queue().injectedPoint, 0});
}

size_t PendingInputCount() { return queue().events.size(); }

bool AltWasAlone() { return queue().altAlone && !KeyDown(VK_MENU); }

bool SecondClickPending() {
    InputQueue& q = queue();
    if (!q.lastPress.valid) return false;
    for (const HardwareEvent& e : q.events) {
        if (e.kind == HardwareEvent::kKey) return false;
        if (e.kind != HardwareEvent::kButton || !e.down) continue;
        if (e.code != q.lastPress.button || e.time - q.lastPress.time > q.doubleClickTime) return false;
        int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        return std::abs(e.point.x - q.lastPress.point.x) <= cx && std::abs(e.point.y - q.lastPress.point.y) <= cy;
    }
    return false;
}

void SetPumpFilter(PumpFilter filter) { queue().pumpFilter = filter; }

void SetHostPoll(void (*poll)()) { queue().hostPoll = poll; }

}  // namespace wm

using namespace wm;

namespace {

// Keys held by queued events (or by the table when nothing is queued).
bool InjectedDown(UINT vk) {
    InputQueue& q = queue();
    auto it = q.injectedDown.find(vk);
    if (!q.events.empty() && it != q.injectedDown.end()) return it->second;
    return GetKeyState(static_cast<int16_t>(vk)) < 0;
}

void Stroke(UINT vk) {
    PushKeyEvent(vk, true);
    PushKeyEvent(vk, false);
}

}  // namespace

extern "C" {

void GetCursorPos(POINT* point) {
    if (!point) return;
    Point p = CursorPosition();
    *point = POINT{Saturate16(p.x), Saturate16(p.y)};
}

void SetCursorPos(int16_t x, int16_t y) {
    Rect screen = DesktopRect();
    Point p{std::clamp<int>(x, screen.left, screen.right - 1), std::clamp<int>(y, screen.top, screen.bottom - 1)};
    SetCursorPosition(p);
    PushMouseMove(p);
}

DWORD GetMessagePos(void) {
    Point p = queue().lastMessagePoint;
    return static_cast<DWORD>(MAKELONG(Saturate16(p.x), Saturate16(p.y)));
}

UINT GetDoubleClickTime(void) { return queue().doubleClickTime; }

void SetDoubleClickTime(UINT milliseconds) {
    queue().doubleClickTime = milliseconds ? milliseconds : kDefaultDoubleClickTime;
}

int16_t GetAsyncKeyState(int16_t virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    return InjectedDown(static_cast<UINT>(virtualKey)) ? static_cast<int16_t>(0x8000) : 0;
}

void PlatformKey(UINT virtualKey, BOOL down) { PushKeyEvent(virtualKey, down != FALSE); }

void PlatformKeyCombo(UINT modifiers, UINT virtualKey) {
    const UINT order[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    const UINT flags[] = {MK_SHIFT, MK_CONTROL, PLATFORM_ALT};
    bool pressed[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        if ((modifiers & flags[i]) && !InjectedDown(order[i])) {
            PushKeyEvent(order[i], true);
            pressed[i] = true;
        }
    }
    Stroke(virtualKey);
    for (int i = 2; i >= 0; --i) {
        if (pressed[i]) PushKeyEvent(order[i], false);
    }
}

void PlatformTypeText(const char* text) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '\r' && p[1] == '\n') ++p;  // CR LF is one Enter
        UINT vk = 0;
        bool shift = false;
        if (!UsLayoutKeyFor(ch, &vk, &shift)) continue;
        if (ch >= 'A' && ch <= 'Z' && (GetKeyState(VK_CAPITAL) & 1)) shift = false;
        if (ch >= 'a' && ch <= 'z' && (GetKeyState(VK_CAPITAL) & 1)) shift = true;
        bool held = InjectedDown(VK_SHIFT);
        if (shift && !held) PushKeyEvent(VK_SHIFT, true);
        if (!shift && held) PushKeyEvent(VK_SHIFT, false);
        Stroke(vk);
        if (shift && !held) PushKeyEvent(VK_SHIFT, false);
        if (!shift && held) PushKeyEvent(VK_SHIFT, true);
    }
}

void PlatformMouseMove(int16_t x, int16_t y) { PushMouseMove(Point{x, y}); }

void PlatformMouseButton(UINT button, BOOL down) { PushMouseButton(button, down != FALSE); }

void PlatformClick(int16_t x, int16_t y) {
    PushMouseMove(Point{x, y});
    PushMouseButton(VK_LBUTTON, true);
    PushMouseButton(VK_LBUTTON, false);
}

void PlatformDoubleClick(int16_t x, int16_t y) {
    PlatformClick(x, y);
    PushMouseButton(VK_LBUTTON, true);
    PushMouseButton(VK_LBUTTON, false);
}

void PlatformDrag(int16_t fromX, int16_t fromY, int16_t toX, int16_t toY) {
    PushMouseMove(Point{fromX, fromY});
    PushMouseButton(VK_LBUTTON, true);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        PushMouseMove(Point{fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps});
    }
    PushMouseButton(VK_LBUTTON, false);
}

DWORD PlatformPendingInput(void) { return static_cast<DWORD>(PendingInputCount()); }

DWORD PlatformPumpMessages(void) {
    DWORD count = 0;
    bool skipTimers = false;
    std::map<std::pair<HWND, UINT>, int> seen;
    for (int guard = 0; guard < 1000000; ++guard) {
        MSG msg;
        bool got = skipTimers ? (PeekMessage(&msg, 0, 0, WM_TIMER - 1, PM_REMOVE) ||
                                 PeekMessage(&msg, 0, WM_TIMER + 1, 0xFFFF, PM_REMOVE))
                              : PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
        if (!got) break;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            break;
        }
        // A timer due again and again, or a window that never validates,
        // must not keep the pump going for ever.
        if (msg.message == WM_TIMER || msg.message == WM_PAINT) {
            int& n = seen[{msg.hwnd, msg.message == WM_TIMER ? msg.wParam : 0u}];
            if (++n > 16) {
                if (msg.message == WM_TIMER) {
                    skipTimers = true;
                } else {
                    std::fprintf(stderr, "window %04X does not validate its WM_PAINT\n", msg.hwnd);
                    ValidateRect(msg.hwnd, nullptr);
                }
                continue;
            }
        }
        ++count;
        PumpFilter filter = queue().pumpFilter;
        if (filter && filter(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return count;
}

}  // extern "C"
