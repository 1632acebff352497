// Pieces of the window manager that only the USER sources share.
#ifndef PLATFORM_USER_USER_INTERNAL_H
#define PLATFORM_USER_USER_INTERNAL_H

#include "user/window_manager.h"

#include <memory>

namespace wm {

// ---- The window table ------------------------------------------------------

// Takes a handle for the record (0 when the table is full) and stores it.
HWND StoreWindowRecord(std::unique_ptr<WindowRecord> record);
// Removes the record and retires its handle; nothing is sent.
void ReleaseWindowRecord(HWND window);

// Links a window among its parent's children: at the top or the bottom of
// the z-order. Unlinking leaves the parent field as it is.
void LinkChild(WindowRecord& parent, HWND child, bool atTop);
void UnlinkChild(WindowRecord& parent, HWND child);

// Texts passed as LPARAM or in CREATESTRUCT: null and MAKEINTRESOURCE values
// read as the empty text instead of being dereferenced.
const char* SafeText(const char* text);

// Window texts are limited to what GetWindowTextLength can report.
constexpr size_t kMaxWindowText = 32767;

void NotifyTextChanged(HWND window);
void NotifyActiveWindowChanged(HWND window);

// ---- Geometry changes ------------------------------------------------------

// Moves and sizes a window to `rect` (parent coordinates): new client
// rectangle through WM_NCCALCSIZE, then WM_MOVE and WM_SIZE for what changed.
void ApplyWindowRect(HWND window, const Rect& rect);
// WM_SIZE with the type the window's state gives and the client size;
// WM_MOVE with the client origin in parent coordinates.
void SendSizeMessage(HWND window);
void SendMoveMessage(HWND window);

// Minimised, maximised or restored, with the new rectangle and messages.
enum class Placement { kNormal, kMinimized, kMaximized };
void SetPlacement(HWND window, Placement placement);

// Sets or clears WS_VISIBLE without WM_SHOWWINDOW; a window that hides
// while active hands activation on.
void SetVisibleFlag(HWND window, bool visible);

// ---- Queue and timers ------------------------------------------------------

void DropPostedMessages(HWND window);
void KillWindowTimers(HWND window);

// The WM_TIMER of the earliest due timer that passes the filter. With
// remove, the timer's next due time is one period from now.
bool TakeDueTimer(HWND filter, UINT first, UINT last, bool remove, MSG* msg);
// The earliest due time among the timers that pass the filter.
bool NextTimerDue(HWND filter, UINT first, UINT last, DWORD* due);

// Calls the window's current procedure (0 when the window or its procedure
// is gone). The one path every sent message takes.
LRESULT CallCurrentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure behind an id, 0 for an unknown id.
LRESULT CallProcId(FARPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace wm

#endif
