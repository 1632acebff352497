/*
 * Turns the engine's progress messages into wait indicator calls through a window. The class must
 * be registered before CreateNotifyWindow, which finds it by name; messages sent to that window
 * then reach NotifyWindowProc.
 */
#include "engine/core/notify_window.h"

#include <vn/vnrdbms.h>
#include <win/user.h>

#include "common/wait_indicator.h"

namespace vn::engine {

HINSTANCE EngineInstance() { return 0; }

void RegisterNotifyWindowClass() {
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = NotifyWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = EngineInstance();
    windowClass.hIcon = LoadIcon(0, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    // WNDCLASS accepts a system colour index plus one in place of a brush handle.
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = "";
    windowClass.lpszClassName = kNotifyClassName;
    RegisterClass(&windowClass);
}

HWND CreateNotifyWindow() {
    // The style lacks WS_VISIBLE, so creation alone does not show the window.
    return CreateWindow(kNotifyClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, EngineInstance(), nullptr);
}

LRESULT NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case DBN_BUSY:
        wait::StartWait(kBusyText, wait::WaitForm::Computer);
        return 0;
    case DBN_PROGRESS:
        // Keeps only the low 16 bits, as signed: 65535 arrives as -1.
        wait::TimerCheck(static_cast<int16_t>(lParam));
        return 0;
    case DBN_DONE:
        wait::EndWait();
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace vn::engine
