/* Extensions of this platform that have no Windows 3.1 counterpart: the
 * message-box responder used by tests, the host mode, the location of
 * WIN.INI and the headless clock. */
#ifndef WIN_PLATFORM_H
#define WIN_PLATFORM_H

#include "wintypes.h"
#include "kernel.h"

WINAPI_BEGIN

/* In headless mode message boxes go to the responder, which returns the
 * button pressed (IDOK, IDYES ...). Without one they are written to standard
 * error and answered with the default button. A NULL responder restores the
 * default. */
WINAPI_EXPORT void PlatformSetMessageBoxResponder(
    int (*responder)(HWND owner, const char* text, const char* caption, UINT style));

/* Headless: windows exist and paint into memory, nothing is shown. This is
 * the mode until a display host is started. */
WINAPI_EXPORT BOOL PlatformIsHeadless(void);

/* WIN.INI lives in $VN_WIN_INI when that is set, else in
 * $XDG_CONFIG_HOME/vorn/WIN.INI, else in ~/.config/vorn/WIN.INI. It is
 * created with working defaults (a default printer) on first use.
 * PlatformSetWinIniPath overrides all of these (NULL returns to them). */
WINAPI_EXPORT void PlatformSetWinIniPath(const char* hostPath);
WINAPI_EXPORT uint32_t PlatformWinIniPath(char* buffer, uint32_t size);

/* The headless clock: with a manual clock GetTickCount only moves when a test
 * advances it, so that timers fire deterministically. */
WINAPI_EXPORT void PlatformUseManualClock(BOOL manual);
WINAPI_EXPORT void PlatformAdvanceClock(DWORD milliseconds);
WINAPI_EXPORT BOOL PlatformIsManualClock(void);

/* Pictures for tests: write a bitmap, or what a device context shows (a
 * memory DC's bitmap, a window DC's visible area, the screen), to a PNG file
 * at a host path. FALSE when the handle is invalid (or a printer) or the file
 * cannot be written. */
WINAPI_EXPORT BOOL PlatformSaveBitmapPNG(HBITMAP bitmap, const char* hostPath);
WINAPI_EXPORT BOOL PlatformSaveDCPNG(HDC dc, const char* hostPath);

/* The number of MessageBeep calls since the program started. */
WINAPI_EXPORT DWORD PlatformBeepCount(void);

/* ==== Display hosts, input injection and screen pictures =================*/

/* Starts the display host a program runs under: the SDL2 window when a
 * display is there (DISPLAY or WAYLAND_DISPLAY set, SDL video starts) and
 * VN_HEADLESS is not "1", headless otherwise. Programs call it once at
 * start; tests never do, so they stay headless. TRUE when a window is shown.
 * The desktop size comes from WIN.INI [Desktop] Width and Height, the
 * window's scale from Scale (else the largest whole factor that fits). */
WINAPI_EXPORT BOOL PlatformStartHost(void);

/* Input as a user's keyboard and mouse give it. Each call queues hardware
 * events; the messages are made when the queue hands them out, exactly as
 * for real input: key-state table, WM_KEYDOWN/WM_SYSKEYDOWN to the focus
 * (or the active window when nothing has the focus), WM_NCHITTEST,
 * WM_SETCURSOR, WM_MOUSEACTIVATE and the mouse message to the capture or
 * the window under the point. Nothing is dispatched until the program's
 * message loop or PlatformPumpMessages runs.
 *
 * PlatformKey presses (down TRUE) or releases one virtual key. PlatformTypeText
 * types the text on a US keyboard: each character becomes the key strokes
 * that give it (with shift where needed); "\n" and "\r" press Enter, "\t"
 * Tab, "\b" Backspace. Characters no key gives are skipped. PlatformKeyCombo
 * holds the modifiers (MK_SHIFT, MK_CONTROL, and PLATFORM_ALT) around one
 * key stroke, e.g. PlatformKeyCombo(PLATFORM_ALT, VK_F4). */
#define PLATFORM_ALT 0x0100
WINAPI_EXPORT void PlatformKey(UINT virtualKey, BOOL down);
WINAPI_EXPORT void PlatformTypeText(const char* text);
WINAPI_EXPORT void PlatformKeyCombo(UINT modifiers, UINT virtualKey);

/* The mouse in screen coordinates. `button` is VK_LBUTTON, VK_RBUTTON or
 * VK_MBUTTON. PlatformClick moves there and presses and releases the left
 * button; PlatformDoubleClick does it twice within the double-click time;
 * PlatformDrag presses at one point, moves in steps to the other and
 * releases there. */
WINAPI_EXPORT void PlatformMouseMove(int16_t x, int16_t y);
WINAPI_EXPORT void PlatformMouseButton(UINT button, BOOL down);
WINAPI_EXPORT void PlatformClick(int16_t x, int16_t y);
WINAPI_EXPORT void PlatformDoubleClick(int16_t x, int16_t y);
WINAPI_EXPORT void PlatformDrag(int16_t fromX, int16_t fromY, int16_t toX, int16_t toY);
/* Injected hardware events not yet taken by the queue. */
WINAPI_EXPORT DWORD PlatformPendingInput(void);

/* Takes and dispatches every message that is there now (posted messages,
 * input, paint, due timers; TranslateMessage for key messages), until none
 * is left. It never waits; a WM_QUIT it meets is left in the queue and ends
 * the pumping. Returns the number of messages dispatched. */
WINAPI_EXPORT DWORD PlatformPumpMessages(void);

/* Pictures of the screen: the whole desktop, or the rectangle of one
 * window (frame included) as it shows on the screen, written as a PNG at a
 * host path. Pending paints are done first. FALSE for an invalid window or
 * a file that cannot be written. PlatformShowCursorInPictures draws the mouse
 * cursor (arrow, hourglass ...) into the pictures of the screen. */
WINAPI_EXPORT BOOL PlatformSaveScreenPNG(const char* hostPath);
WINAPI_EXPORT BOOL PlatformSaveWindowPNG(HWND window, const char* hostPath);
WINAPI_EXPORT void PlatformShowCursorInPictures(BOOL show);
/* Compares two PNG files pixel by pixel: `differing` receives the number of
 * pixels where some channel differs by more than `tolerance`, `total` the
 * number of pixels. FALSE when a file cannot be read or the sizes differ. */
WINAPI_EXPORT BOOL PlatformComparePNG(const char* hostPathA, const char* hostPathB, BYTE tolerance,
                                      DWORD* differing, DWORD* total);
/* What the display host's window shows now, read back from the window and
 * written as a PNG (at the window's scale). FALSE when headless. */
WINAPI_EXPORT BOOL PlatformSaveDisplayPNG(const char* hostPath);
/* The colour of a screen pixel as it is now (pending paints are not done
 * first); 0xFFFFFFFF outside the screen. */
WINAPI_EXPORT COLORREF PlatformScreenPixel(int16_t x, int16_t y);

/* ==== Help viewer =========================================================
 * The text the help viewer shows now, its lines as laid out (word-wrapped)
 * joined by "\n"; the length written, 0 when no viewer is open. */
WINAPI_EXPORT DWORD PlatformHelpViewerText(char* buffer, DWORD size);
/* Reads a help file's text as WinHelp does: the number of topics, or -1 when
 * the text is no help file. For checking help sources (and fuzzing). */
WINAPI_EXPORT int32_t PlatformCheckHelpText(const char* text, DWORD length);

WINAPI_END

#ifdef __cplusplus
/* Typed forms of the procedure registry for C++ callers. */
template <class F>
inline FARPROC ProcId(F* function) {
    return PlatformProcId(reinterpret_cast<PlatformProc>(function));
}
template <class F>
inline F ProcPointer(FARPROC id) {
    return reinterpret_cast<F>(PlatformProcPointer(id));
}
#endif

#endif
