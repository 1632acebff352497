/*
 * Tracks one import from construction to destruction through the session's progressInterval and
 * progressTimeStamp. Construction starts the wait indicator only for a session without a
 * notifyWindow; Step then feeds either the indicator or the time stamp. End does its work once,
 * whether called directly or by the destructor. Times count from local midnight, so they wrap
 * daily.
 */
#include "engine/transfer/import_progress.h"

#include <ctime>

#include "common/wait_indicator.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

constexpr uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

// The result is in hundredths, not seconds: 01:02:03 gives 360000 + 12000 + 300 = 372300.
uint32_t LocalSecondOfDay(time_t seconds) {
    tm local{};
    localtime_r(&seconds, &local);
    return static_cast<uint32_t>(local.tm_hour * 360000 + local.tm_min * 6000 +
                                 local.tm_sec * 100);
}

}  // namespace

uint32_t HundredthsSinceMidnight() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalSecondOfDay(now.tv_sec) + static_cast<uint32_t>(now.tv_nsec / 10000000);
}

uint32_t TimeOfDayClock::Hundredths() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != second_) {
        second_ = now.tv_sec;
        secondOfDay_ = LocalSecondOfDay(now.tv_sec);
    }
    return secondOfDay_ + static_cast<uint32_t>(now.tv_nsec / 10000000);
}

ImportProgress::ImportProgress(SessionRecord& session, const char* text) : session_(session) {
    session_.progressInterval = 1;
    if (session_.notifyWindow) {
        session_.progressTimeStamp = clock_.Hundredths();
    } else {
        wait::StartWait(text, wait::WaitForm::Mascot);
        indicatorStarted_ = true;
    }
}

void ImportProgress::Step(int32_t tenthsOfPercent) {
    if (ended_ || session_.progressInterval == 0) return;
    if (!session_.notifyWindow) {
        // Clamped to -1..1000 first, so the narrowing to int16_t cannot change the value.
        const int32_t value = tenthsOfPercent < -1 ? -1 : tenthsOfPercent > 1000 ? 1000
                                                                                  : tenthsOfPercent;
        wait::TimerCheck(static_cast<int16_t>(value));
        return;
    }
    // Across midnight, a stamp of 8639990 and a reading of 50 give 50 + 8640000 - 8639990 = 60
    // hundredths passed.
    const uint32_t now = clock_.Hundredths();
    // Past midnight the clock starts again from 0.
    const uint32_t passed = now >= session_.progressTimeStamp
                                ? now - session_.progressTimeStamp
                                : now + kHundredthsPerDay - session_.progressTimeStamp;
    if (passed > static_cast<uint32_t>(session_.progressInterval) * 100u)
        session_.progressTimeStamp = now;
}

void ImportProgress::End() {
    if (ended_) return;
    ended_ = true;
    session_.progressInterval = 0;
    // Tests the flag, not notifyWindow, so EndWait pairs with the constructor's StartWait.
    if (indicatorStarted_) wait::EndWait();
}

}  // namespace vn::engine
