// The "Please Wait" indicator's state, one per library.
//
// A long operation starts the indicator (the mascot or the computer form),
// lets it advance between its steps with TimerCheck, and ends it. Starting
// shows the hourglass cursor; ending restores the cursor that was current
// before. The indicator's dialog reads this state to draw itself: the message,
// the animation form and frame, and the progress value (tenths of a percent,
// -1 when none).
//
// Only one indicator is remembered at a time. Starting again while one is
// shown replaces its message and form but keeps the cursor that was current
// before the first start, so that ending restores the right one.
#pragma once

#include <win/wintypes.h>

#include <cstdint>
#include <string>

namespace vn::wait {

enum class WaitForm {
    Mascot,    // "ZORB TIMER" pictures
    Computer,  // "PC_1" to "PC_6"
};

struct WaitState {
    bool shown = false;
    WaitForm form = WaitForm::Mascot;
    std::string message;
    int16_t progress = -1;
    int frame = 0;
    HCURSOR previousCursor = 0;
    HCURSOR waitCursor = 0;
    // The indicator's window and the window owning its animation timer
    // (0 while no dialog exists); TimerCheck dispatches messages of the latter.
    HWND dialog = 0;
    HWND timerWindow = 0;
    UINT timerInterval = 0;
};

// Shows the indicator with the message (a null message counts as empty).
void StartWait(const char* message, WaitForm form);
// Replaces the message of the indicator being shown.
void ChangeWaitMessage(const char* message);
// Records the progress and lets the indicator's window handle one pending
// message, if there is one.
void TimerCheck(int16_t progress);
// Removes the indicator and restores the cursor; nothing when none is shown.
void EndWait();

const WaitState& State();

// For the indicator's dialog: the windows it created (0, 0, 0 when it goes).
void SetIndicatorWindows(HWND dialog, HWND timerWindow, UINT timerInterval);
// For the indicator's dialog: the animation frame it is showing.
void SetFrame(int frame);

}  // namespace vn::wait
