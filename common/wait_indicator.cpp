/*
 * Keeps the one state record that the code doing long work and the indicator's dialog share.
 * StartWait fills it and shows the hourglass, TimerCheck and ChangeWaitMessage update it as the
 * work proceeds, and EndWait restores the cursor. Until SetIndicatorWindows supplies windows,
 * messages and progress are only stored.
 */
#include "common/wait_indicator.h"

#include <win/user.h>

namespace vn::wait {

namespace {

WaitState& Mutable() {
    static auto* state = new WaitState();  // used until exit
    return *state;
}

}  // namespace

const WaitState& State() { return Mutable(); }

void StartWait(const char* message, WaitForm form) {
    WaitState& s = Mutable();
    s.message = message ? message : "";
    s.form = form;
    s.progress = -1;
    s.frame = 0;
    if (!s.shown) {
        s.waitCursor = LoadCursor(0, IDC_WAIT);
        s.previousCursor = SetCursor(s.waitCursor);
        // Raises the cursor's display count once per shown indicator; the ShowCursor(FALSE) in
        // EndWait balances it.
        ShowCursor(TRUE);
        s.shown = true;
    } else {
        SetCursor(s.waitCursor);
    }
}

void ChangeWaitMessage(const char* message) {
    WaitState& s = Mutable();
    s.message = message ? message : "";
    if (s.dialog) SendMessage(s.dialog, WM_PAINT, 0, 0);
}

void TimerCheck(int16_t progress) {
    WaitState& s = Mutable();
    s.progress = progress;
    if (!s.timerWindow) return;
    MSG msg;
    // The window filter leaves messages for the program's other windows in the queue.
    if (PeekMessage(&msg, s.timerWindow, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void EndWait() {
    WaitState& s = Mutable();
    if (!s.shown) return;
    ShowCursor(FALSE);
    SetCursor(s.previousCursor);
    s.shown = false;
    s.message.clear();
    s.progress = -1;
    s.frame = 0;
    s.previousCursor = 0;
}

void SetIndicatorWindows(HWND dialog, HWND timerWindow, UINT timerInterval) {
    WaitState& s = Mutable();
    s.dialog = dialog;
    s.timerWindow = timerWindow;
    s.timerInterval = timerInterval;
}

void SetFrame(int frame) { Mutable().frame = frame; }

}  // namespace vn::wait
