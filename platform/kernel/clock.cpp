// The system clock: milliseconds since the platform started.
//
// The real clock follows the host's steady clock. The manual clock stands
// still until PlatformAdvanceClock moves it, so that tests see timers fire at
// exact times. Switching between the two never moves the time backwards: the
// value continues from where the other clock left it.
#include <win/kernel.h>
#include <win/platform.h>

#include <chrono>
#include <cstdint>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct ClockState {
    SteadyClock::time_point start = SteadyClock::now();
    bool manual = false;
    uint64_t manualNow = 0;   // the value while the clock is manual
    uint64_t realOffset = 0;  // added to the real elapsed time
};

ClockState& state() {
    static ClockState* instance = new ClockState();  // used until exit
    return *instance;
}

uint64_t realElapsed(const ClockState& c) {
    auto elapsed = SteadyClock::now() - c.start;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t now(const ClockState& c) {
    return c.manual ? c.manualNow : realElapsed(c) + c.realOffset;
}

}  // namespace

extern "C" {

DWORD GetTickCount(void) {
    // Wraps after 49.7 days as the 32-bit Windows counter does.
    return static_cast<DWORD>(now(state()));
}

DWORD GetCurrentTime(void) { return GetTickCount(); }

void PlatformUseManualClock(BOOL manual) {
    ClockState& c = state();
    bool wanted = manual != FALSE;
    if (wanted == c.manual) return;
    uint64_t current = now(c);
    if (wanted) {
        c.manualNow = current;
    } else {
        uint64_t real = realElapsed(c);
        c.realOffset = current > real ? current - real : 0;
    }
    c.manual = wanted;
}

void PlatformAdvanceClock(DWORD milliseconds) {
    ClockState& c = state();
    if (c.manual)
        c.manualNow += milliseconds;
    else
        c.realOffset += milliseconds;
}

BOOL PlatformIsManualClock(void) { return state().manual ? TRUE : FALSE; }

}  // extern "C"
