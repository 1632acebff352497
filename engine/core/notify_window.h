// The session's hidden notify window.
//
// During long operations the engine sends the session's NotifyWindow
// DBN_BUSY, DBN_PROGRESS and DBN_DONE. The window each session creates for
// itself answers them with the wait indicator in its computer form; an
// application may install its own window instead (DB_SETNOTIFYWINDOW).
#pragma once

#include <win/wintypes.h>

#include <string_view>

namespace vn::engine {

constexpr const char* kNotifyClassName = "VN DB Notify Class";
constexpr const char* kBusyText = "The database is busy.";

// The instance the engine registers its window class under.
HINSTANCE EngineInstance();

// Registers the notify window class (a failure is not checked).
void RegisterNotifyWindowClass();
// A new hidden notify window (never shown); 0 when it cannot be created.
HWND CreateNotifyWindow();

LRESULT NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vn::engine
