/* KERNEL services: global memory, procedure instances, WIN.INI profiles,
 * modules and the ANSI/OEM character sets. */
#ifndef WIN_KERNEL_H
#define WIN_KERNEL_H

#include "wintypes.h"

WINAPI_BEGIN

/* ---- Global memory ---------------------------------------------------
 * A block is reached through a 16-bit handle. A freed handle is invalid:
 * GlobalLock on it returns NULL. Freed handles are reused as late as the
 * table allows (never-used handles first, then the oldest freed one). */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

WINAPI_EXPORT HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
/* Reallocation may move the block; a block that is locked moves only when
 * flags hold GMEM_MOVEABLE. New bytes are zeroed with GMEM_ZEROINIT. */
WINAPI_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
/* Returns 0 on success, the handle on failure (as Windows does). */
WINAPI_EXPORT HGLOBAL GlobalFree(HGLOBAL mem);
WINAPI_EXPORT void* GlobalLock(HGLOBAL mem);
WINAPI_EXPORT BOOL GlobalUnlock(HGLOBAL mem);
WINAPI_EXPORT DWORD GlobalSize(HGLOBAL mem);
WINAPI_EXPORT UINT GlobalFlags(HGLOBAL mem);
/* The handle of the block that starts at the given address, 0 if none. */
WINAPI_EXPORT HGLOBAL GlobalHandle(const void* block);
WINAPI_EXPORT DWORD GlobalCompact(DWORD minFree);

/* Platform extension: true when the handle names a live block. */
WINAPI_EXPORT BOOL PlatformGlobalIsValid(HGLOBAL mem);
/* Platform extension: number of live blocks (for leak checks in tests). */
WINAPI_EXPORT DWORD PlatformGlobalLiveCount(void);
/* Copies a live block of exactly `size` bytes into out, as a lock, a copy
 * and an unlock would (one call for callers that check many handles);
 * FALSE, with out untouched, for any other handle. */
WINAPI_EXPORT BOOL PlatformGlobalRead(HGLOBAL mem, void* out, DWORD size);

/* ---- Procedures --------------------------------------------------------
 * A FARPROC is a 32-bit id of a registered C function. PlatformProcId
 * registers a function (the same function always gets the same id) and
 * PlatformProcPointer resolves an id back (NULL for an unknown or freed id).
 * MakeProcInstance gives a new instance id for a procedure; FreeProcInstance
 * releases it, after which it resolves to NULL. */
typedef void (*PlatformProc)(void);
WINAPI_EXPORT FARPROC PlatformProcId(PlatformProc proc);
WINAPI_EXPORT PlatformProc PlatformProcPointer(FARPROC proc);
WINAPI_EXPORT FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
WINAPI_EXPORT void FreeProcInstance(FARPROC proc);

WINAPI_EXPORT UINT SetHandleCount(UINT count);

/* ---- Time --------------------------------------------------------------*/
/* Milliseconds since the platform started (the headless clock may be
 * advanced by tests; see platform.h). */
WINAPI_EXPORT DWORD GetTickCount(void);
WINAPI_EXPORT DWORD GetCurrentTime(void);

/* ---- Profiles (WIN.INI) ------------------------------------------------
 * WIN.INI is a real INI file; see platform.h for its location. Section and
 * key names compare without regard to case. */
WINAPI_EXPORT int16_t GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                       LPSTR buffer, int16_t size);
WINAPI_EXPORT UINT GetProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue);
WINAPI_EXPORT BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR text);
WINAPI_EXPORT int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                              LPSTR buffer, int16_t size, LPCSTR file);
WINAPI_EXPORT UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue,
                                        LPCSTR file);
WINAPI_EXPORT BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text,
                                             LPCSTR file);

/* ---- Modules ------------------------------------------------------------
 * Only modules built into the program load: LoadLibrary looks the name up in
 * the registry of built-in modules (PlatformRegisterModule) and returns a
 * handle of 32 or more, or 2 (file not found). Nothing outside the program is
 * ever executed. */
WINAPI_EXPORT HINSTANCE LoadLibrary(LPCSTR name);
WINAPI_EXPORT void FreeLibrary(HINSTANCE module);
/* Exports are found by name, and an ordinal MAKEINTRESOURCE(n) finds the
 * export registered under the name "#n"; only while the module is loaded; GetModuleHandle is 0 for a module not loaded. */
WINAPI_EXPORT FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
WINAPI_EXPORT HMODULE GetModuleHandle(LPCSTR name);
WINAPI_EXPORT int16_t GetModuleFileName(HINSTANCE module, LPSTR buffer, int16_t size);

typedef struct tagPLATFORMEXPORT {
    const char* name;
    PlatformProc proc;
} PLATFORMEXPORT;
/* Registers a built-in module: its name (compared without regard to case,
 * with or without a ".DLL"/".DRV" extension) and its exports, ended by an
 * entry with a NULL name. The table must outlive the program. */
WINAPI_EXPORT BOOL PlatformRegisterModule(LPCSTR name, const PLATFORMEXPORT* exports);

/* ---- Character sets (KEYBOARD) -----------------------------------------
 * ANSI is Windows code page 1252, OEM is DOS code page 437. Source and
 * destination may be the same buffer. A character the other set lacks
 * becomes its letter without accent where there is one, else '?'. The Buff
 * forms convert nothing for length 0. */
WINAPI_EXPORT void AnsiToOem(LPCSTR source, LPSTR destination);
WINAPI_EXPORT void OemToAnsi(LPCSTR source, LPSTR destination);
WINAPI_EXPORT void AnsiToOemBuff(LPCSTR source, LPSTR destination, UINT length);
WINAPI_EXPORT void OemToAnsiBuff(LPCSTR source, LPSTR destination, UINT length);

/* Ends the program as a run-time error would: message to standard error,
 * exit status 3. Used for the fatal misuse reports of the libraries. */
WINAPI_EXPORT void FatalAppExit(UINT action, LPCSTR message);

WINAPI_END

#endif
