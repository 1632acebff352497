/* Basic types of the Windows 3.1 programming interface as this platform
 * provides it on a 64-bit Linux host.
 *
 * Handles are 16-bit numbers checked by the subsystem that issued them.
 * WPARAM is 16-bit as in Windows 3.1; LPARAM and LRESULT are wide enough to
 * carry a host pointer (messages such as WM_SETTEXT pass one). Procedures that
 * must be stored in 32 bits (window longs, MakeProcInstance) are FARPROC ids
 * handed out by the platform's procedure registry (see kernel.h). */
#ifndef WIN_WINTYPES_H
#define WIN_WINTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define WINAPI_BEGIN extern "C" {
#define WINAPI_END }
#else
#define WINAPI_BEGIN
#define WINAPI_END
#endif

#define WINAPI_EXPORT __attribute__((visibility("default")))

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef int16_t BOOL;
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint16_t ATOM;
typedef uint32_t COLORREF;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

typedef uint16_t HANDLE;
typedef uint16_t HGLOBAL;
typedef uint16_t HLOCAL;
typedef uint16_t HINSTANCE;
typedef uint16_t HMODULE;
typedef uint16_t HWND;
typedef uint16_t HMENU;
typedef uint16_t HDC;
typedef uint16_t HGDIOBJ;
typedef uint16_t HBITMAP;
typedef uint16_t HBRUSH;
typedef uint16_t HPEN;
typedef uint16_t HFONT;
typedef uint16_t HPALETTE;
typedef uint16_t HRGN;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HTASK;

/* A 32-bit procedure id (0 = none); see PlatformProcId in kernel.h. */
typedef uint32_t FARPROC;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#define LOBYTE(w) ((BYTE)((WORD)(w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | (((WORD)(BYTE)(hi)) << 8)))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))

typedef struct tagPOINT {
    int16_t x;
    int16_t y;
} POINT;

typedef struct tagRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT;

typedef struct tagSIZE {
    int16_t cx;
    int16_t cy;
} SIZE;

#endif
