// The SDL2 host: one window showing the desktop surface, scaled by a whole
// factor, titled after the active top-level window. Keys and mouse events
// become the platform's hardware input; closing the window asks each of the
// program's top-level windows to close (WM_SYSCOMMAND SC_CLOSE, as their
// system menus would). The only SDL code of the platform, with the sound
// module's audio.
//
// The surface is shown whenever the program waits for input, and at most
// every 33 ms while it is busy and reads its queue.
#include "host/host_internal.h"

#include "gdi/gdi_internal.h"
#include "user/input_events.h"
#include "user/paint_model.h"

#include <win/platform.h>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

namespace {

// Both intervals are in milliseconds, compared with SDL_GetTicks in Poll.
constexpr Uint32 kPollInterval = 5;
constexpr Uint32 kPresentInterval = 33;

// The state of the one SDL window, shared by the event handlers and the hooks.
struct SdlHost {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The desktop size the texture was created for; Draw refuses a surface of any other size.
    int width = 640;
    int height = 480;
    // Window pixels per desktop pixel. The window size is multiplied by it and mouse positions are
    // divided by it.
    int scale = 1;
    Uint32 lastPoll = 0;
    Uint32 lastPresent = 0;
    // Tells "never asked" apart from a request at tick 0.
    bool closeAsked = false;
    Uint32 closeAskedAt = 0;
    // Indexed by SDL_SystemCursor, filled by CursorChanged when a shape is first needed and freed
    // in StopSdlHost.
    SDL_Cursor* cursors[12] = {};
    // Registered with the window manager by address, so it has to live as long as the
    // registration.
    wm::HostHooks hooks;
};

SdlHost& sdl() {
    static SdlHost* instance = new SdlHost();  // used until exit
    return *instance;
}

// The renderer stands for the whole host: a failed start leaves it null and StopSdlHost sets it
// back to null.
bool Running() { return sdl().renderer != nullptr; }

// Draws the screen surface into the renderer's back buffer (the caret and
// the frames are all on the surface already).
bool Draw() {
    SdlHost& h = sdl();
    if (!h.renderer) return false;
    cairo_surface_t* screen = GdiDisplaySurface();
    cairo_surface_flush(screen);
    int w = cairo_image_surface_get_width(screen), hgt = cairo_image_surface_get_height(screen);
    // SDL_UpdateTexture copies as many rows and columns as the texture has, so a smaller surface
    // would be read past its end.
    if (w != h.width || hgt != h.height) return false;
    SDL_UpdateTexture(h.texture, nullptr, cairo_image_surface_get_data(screen),
                      cairo_image_surface_get_stride(screen));
    SDL_RenderClear(h.renderer);
    // With no rectangles given, the texture is stretched over the whole output, which is where the
    // scaling happens.
    SDL_RenderCopy(h.renderer, h.texture, nullptr, nullptr);
    return true;
}

// Brings the window up to date. The time is noted only when a picture was really shown, so Poll
// tries again soon after a failed Draw.
void Present() {
    SdlHost& h = sdl();
    if (!Draw()) return;
    SDL_RenderPresent(h.renderer);
    h.lastPresent = SDL_GetTicks();
}

// ---- Keys -----------------------------------------------------------------------

UINT VirtualKeyOf(const SDL_Keysym& key) {
    // Letters, digits and punctuation go by the character the keyboard layout gives; the remaining
    // keys go by their physical position. The order matters, as the first match wins.
    SDL_Keycode sym = key.sym;
    // Virtual key codes of letters are the capital ASCII letters, whatever the shift state.
    if (sym >= 'a' && sym <= 'z') return static_cast<UINT>(sym - 'a' + 'A');
    // The scancode test keeps keypad keys out, since those have virtual keys of their own below.
    if (sym >= '0' && sym <= '9' && key.scancode < SDL_SCANCODE_KP_DIVIDE) return static_cast<UINT>(sym);
    switch (sym) {
        case ';': return VK_OEM_1;
        case '=': return VK_OEM_PLUS;
        case ',': return VK_OEM_COMMA;
        case '-': return VK_OEM_MINUS;
        case '.': return VK_OEM_PERIOD;
        case '/': return VK_OEM_2;
        case '`': return VK_OEM_3;
        case '[': return VK_OEM_4;
        case '\\': return VK_OEM_5;
        case ']': return VK_OEM_6;
        case '\'': return VK_OEM_7;
        default: break;
    }
    SDL_Scancode s = key.scancode;
    // Both numberings run without gaps here, so F5 becomes VK_F1 + 4.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return VK_F1 + (s - SDL_SCANCODE_F1);
    // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return VK_NUMPAD1 + (s - SDL_SCANCODE_KP_1);
    switch (s) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
        case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        // Left and right modifier keys share one virtual key.
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        // 0 means no virtual key, and Handle then drops the event.
        default: return 0;
    }
}

// Characters beyond ASCII typed through the system's input method: the
// ANSI (code page 1252) character, 0 when there is none.
BYTE AnsiOf(uint32_t code) {
    // In this range the code page and Unicode have the same numbers.
    if (code >= 0xA0 && code <= 0xFF) return static_cast<BYTE>(code);
    // The characters code page 1252 places between 0x80 and 0x9F, where Unicode numbers them
    // differently. Positions it leaves undefined, such as 0x81, have no entry.
    static const struct {
        uint32_t unicode;
        BYTE ansi;
    } kExtra[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
                  {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
                  {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
                  {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
                  {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
                  {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& e : kExtra) {
        if (e.unicode == code) return e.ansi;
    }
    return 0;
}

// Text input: ASCII characters come from the keys through TranslateMessage;
// the rest goes in as WM_CHAR.
void TextInput(const char* utf8) {
    // Unsigned bytes are needed, as the comparisons below would fail for negative char values.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t code = *p;
        // The lead byte tells how many continuation bytes follow, and the mask on the next line
        // keeps its payload bits. For C3 A9, one byte follows: C3 gives 3, and 3 shifted left by 6
        // with 0x29 added in is 0xE9.
        int extra = code < 0x80 ? 0 : code < 0xE0 ? 1 : code < 0xF0 ? 2 : 3;
        code &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++p;
        // Stops early at a byte that is not a continuation. The terminating zero is one such byte,
        // so a cut-off sequence never runs past the end of the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        // ASCII is skipped because the key events already produce it, and it would otherwise
        // arrive twice.
        if (code >= 0x80) {
            BYTE ansi = AnsiOf(code);
            if (ansi) wm::PushCharacter(ansi);
        }
    }
}

// ---- Closing ---------------------------------------------------------------------

// The close box of the SDL window (or a quit request from the system): each
// of the program's visible top-level windows that no other window owns is
// asked to close. SDL reports one click both as a window event and as a quit
// event; the second within a moment is the same request.
void CloseProgramWindows() {
    SdlHost& h = sdl();
    Uint32 now = SDL_GetTicks();
    // The unsigned difference stays right when the tick counter wraps. An ignored request does not
    // move closeAskedAt, so one 250 ms or more after the accepted request counts as new.
    if (h.closeAsked && now - h.closeAskedAt < 250) return;
    h.closeAsked = true;
    h.closeAskedAt = now;
    bool any = false;
    std::vector<HWND> tops = wm::DesktopRecord().children;
    for (HWND top : tops) {
        wm::WindowRecord* w = wm::FindWindowRecord(top);
        // FindWindowRecord is checked for null before the owner and the style are read.
        if (!w || w->owner != 0 || !(w->style & WS_VISIBLE)) continue;
        // Posted rather than sent, so the window handles it when the program next reads its
        // messages, and it can still decline to close.
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        any = true;
    }
    // With no window to ask, nothing else would end the message loop.
    if (!any) PostQuitMessage(0);
}

// Turns one SDL event into the platform's input; DrainEvents and WaitForInput both pass their
// events through here.
void Handle(const SDL_Event& e) {
    SdlHost& h = sdl();
    switch (e.type) {
        case SDL_QUIT: CloseProgramWindows(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) CloseProgramWindows();
            // The system may have lost the window's contents, so they are shown again at once
            // instead of at the next interval.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT vk = VirtualKeyOf(e.key.keysym);
            // Held keys repeat as further SDL_KEYDOWN events, and each is passed on as another
            // press.
            if (vk) wm::PushKeyEvent(vk, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT: TextInput(e.text.text); break;
        // Window pixels back to desktop pixels by whole division: at scale 3, window x 301 is
        // desktop x 100.
        case SDL_MOUSEMOTION: wm::PushMouseMove(wm::Point{e.motion.x / h.scale, e.motion.y / h.scale}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            UINT button = e.button.button == SDL_BUTTON_RIGHT    ? VK_RBUTTON
                          : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                                                 : VK_LBUTTON;
            // The position goes in first, so that the button event takes place where the click was
            // and not at the last reported move.
            wm::PushMouseMove(wm::Point{e.button.x / h.scale, e.button.y / h.scale});
            wm::PushMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        default: break;
    }
}

void DrainEvents() {
    SDL_Event e;
    // Limits one call to 10000 events, so a steady stream of input cannot keep the program here.
    int guard = 0;
    while (guard++ < 10000 && SDL_PollEvent(&e)) Handle(e);
    sdl().lastPoll = SDL_GetTicks();
}

// ---- Hooks --------------------------------------------------------------------------

void WaitForInput(DWORD timeoutMs) {
    // Has to come before the wait, or the program's last drawing would stay unseen while it
    // sleeps.
    Present();
    SDL_Event e;
    // SDL takes the timeout as an int. Without the limit, a value above INT_MAX could turn
    // negative, which SDL does not treat as a long wait.
    int got = timeoutMs == wm::kWaitForever
                  ? SDL_WaitEvent(&e)
                  : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<DWORD>(timeoutMs, INT_MAX)));
    // The wait has already taken this event off the queue, so DrainEvents would not see it. On a
    // timeout got is 0 and e holds nothing to handle.
    if (got) Handle(e);
    DrainEvents();
}

// Called while the program is busy. The two intervals keep frequent calls cheap: most of the cost
// is spent only when one has run out.
void Poll() {
    SdlHost& h = sdl();
    Uint32 now = SDL_GetTicks();
    if (now - h.lastPoll >= kPollInterval) DrainEvents();
    if (now - h.lastPresent >= kPresentInterval) Present();
}

void UpdateTitle() {
    SdlHost& h = sdl();
    if (!h.window) return;
    std::string title;
    // Without an active window the title stays empty.
    if (wm::WindowRecord* w = wm::FindWindowRecord(wm::ActiveWindow())) title = w->text;
    // Window texts are ANSI; the title bar wants UTF-8.
    std::string utf8;
    for (unsigned char c : title) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // A byte from 0x80 up becomes two: 0xE9 gives C3 A9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    SDL_SetWindowTitle(h.window, utf8.c_str());
}

void ActiveWindowChanged(HWND) { UpdateTitle(); }

// Only the active window's text is shown in the title, so changes to other windows are ignored.
void WindowTextChanged(HWND window) {
    if (window == wm::ActiveWindow()) UpdateTitle();
}

void CursorChanged(HCURSOR cursor, int16_t showCount) {
    SdlHost& h = sdl();
    // Used for cursors without a match below, including the program's own.
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    switch (wm::CursorResourceId(cursor)) {
        case 32513: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: shape = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32640: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32642: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case 32643: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case 32644: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case 32645: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
        default: break;
    }
    // A reference to the slot, so the cursor created on the next line is kept for later use.
    SDL_Cursor*& c = h.cursors[shape];
    if (!c) c = SDL_CreateSystemCursor(shape);
    // If SDL cannot create the shape, the previous cursor stays.
    if (c) SDL_SetCursor(c);
    SDL_ShowCursor(showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// Takes nine tenths of the first display and the smaller of the two factors. For 640 x 480 on 1920
// x 1080, 1728 / 640 and 972 / 480 both give 2. The result is at least 1, even when the desktop
// does not fit, and 1 is also the answer when the display mode is unknown.
int ChooseScale(int width, int height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
    // Leave room for the system's own panels and the window frame.
    int byWidth = mode.w * 9 / 10 / width;
    int byHeight = mode.h * 9 / 10 / height;
    return std::clamp(std::min(byWidth, byHeight), 1, 16);
}

// At the program's end the window goes and SDL shuts down (audio included).
void StopSdlHost() {
    SdlHost& h = sdl();
    // Taken out first, so the window manager no longer holds callbacks into a host that is being
    // torn down.
    wm::SetHostHooks(nullptr);
    wm::SetHostPoll(nullptr);
    for (SDL_Cursor*& c : h.cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    // The reverse of the order of creation: the texture belongs to the renderer and the renderer
    // to the window.
    if (h.texture) SDL_DestroyTexture(h.texture);
    if (h.renderer) SDL_DestroyRenderer(h.renderer);
    if (h.window) SDL_DestroyWindow(h.window);
    h.texture = nullptr;
    h.renderer = nullptr;
    h.window = nullptr;
    SDL_Quit();
}

}  // namespace

// Further calls while the window is up return true and ignore the new sizes. A failed start undoes
// its own steps, so it can be tried again.
bool StartSdlHost(int width, int height, int scale) {
    SdlHost& h = sdl();
    if (h.renderer) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    h.width = width;
    h.height = height;
    h.scale = scale > 0 ? scale : ChooseScale(width, height);
    // Nearest-pixel scaling, which keeps enlarged pixels sharp. SDL reads the hint when a texture
    // is created, so it must be set before that.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    h.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * h.scale,
                                height * h.scale, SDL_WINDOW_SHOWN);
    if (!h.window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    h.renderer = SDL_CreateRenderer(h.window, -1, 0);
    // Falls back to software drawing when the default choice of renderer fails.
    if (!h.renderer) h.renderer = SDL_CreateRenderer(h.window, -1, SDL_RENDERER_SOFTWARE);
    if (h.renderer)
        h.texture = SDL_CreateTexture(h.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    // The texture is null on both ways into this branch, so only the renderer and the window need
    // freeing.
    if (!h.renderer || !h.texture) {
        if (h.renderer) SDL_DestroyRenderer(h.renderer);
        h.renderer = nullptr;
        SDL_DestroyWindow(h.window);
        h.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Asks SDL for the SDL_TEXTINPUT events that TextInput handles.
    SDL_StartTextInput();
    // The toggle keys start as the keyboard has them.
    SDL_Keymod mods = SDL_GetModState();
    wm::SetKeyState(VK_CAPITAL, false, (mods & KMOD_CAPS) != 0);
    wm::SetKeyState(VK_NUMLOCK, false, (mods & KMOD_NUM) != 0);

    // The table is filled before it is registered, so no hook can be called while still unset.
    h.hooks.waitForInput = WaitForInput;
    h.hooks.activeWindowChanged = ActiveWindowChanged;
    h.hooks.windowTextChanged = WindowTextChanged;
    h.hooks.cursorChanged = CursorChanged;
    wm::SetHostHooks(&h.hooks);
    wm::SetHostPoll(Poll);
    // Registered only after everything has succeeded; the failure paths above have cleaned up by
    // themselves.
    std::atexit(StopSdlHost);
    // The title and the first picture are set by hand, as the hooks report only later changes.
    UpdateTitle();
    Present();
    return true;
}

// Draws a fresh frame and reads it back from the renderer, so the picture has the window's scaled
// size, unlike PlatformSaveScreenPNG.
BOOL SaveSdlDisplay(const char* hostPath) {
    SdlHost& h = sdl();
    if (!Running()) return FALSE;
    wm::PaintAllPending();
    if (!Draw()) return FALSE;
    int w = 0, hgt = 0;
    // Asks for the real output size, which need not equal the window size on high-density
    // displays.
    if (SDL_GetRendererOutputSize(h.renderer, &w, &hgt) != 0 || w <= 0 || hgt <= 0) return FALSE;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, hgt);
    cairo_surface_flush(picture);
    // Read before SDL_RenderPresent, because SDL does not promise what the back buffer holds
    // afterwards.
    int status = SDL_RenderReadPixels(h.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                                      cairo_image_surface_get_data(picture),
                                      cairo_image_surface_get_stride(picture));
    // The pixels were written behind cairo's back, and it must be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(picture);
    SDL_RenderPresent(h.renderer);
    if (status != 0) {
        // Freed here because WritePicture, which otherwise does it, is not reached.
        cairo_surface_destroy(picture);
        return FALSE;
    }
    return WritePicture(picture, hostPath);
}

}  // namespace host
