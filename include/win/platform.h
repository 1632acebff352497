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
