// The progress of the two file imports, in three steps.
//
//   start  the session's progress interval becomes 1. With a NotifyWindow
//          only the time stamp is taken; without one the wait indicator is
//          started with the import's text.
//   step   a value in tenths of a percent (-1 when unknown). Nothing while
//          the interval is 0. Without a NotifyWindow the indicator's check
//          routine receives the value; with one the time stamp is renewed
//          once more than interval x 100 hundredths have passed, and nothing
//          is sent.
//   end    the interval goes back to 0 and an indicator this import started
//          is removed (also when the import fails: the destructor ends it).
#pragma once

#include <cstdint>

namespace vn::engine {

struct SessionRecord;

constexpr const char* kImportingAscii = "Importing Ascii file...";
constexpr const char* kImportingDbase = "Importing dBASE file...";

// Hundredths of a second since midnight, local time.
uint32_t HundredthsSinceMidnight();

// The same clock for a caller that reads it often: the local time of day is
// worked out once per second of the system clock, the hundredths in between
// come from the clock alone.
class TimeOfDayClock {
public:
    uint32_t Hundredths();

private:
    int64_t second_ = -1;      // the system clock's second last converted
    uint32_t secondOfDay_ = 0;  // its local time of day, in hundredths
};

class ImportProgress {
public:
    ImportProgress(SessionRecord& session, const char* text);
    ~ImportProgress() { End(); }
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    void Step(int32_t tenthsOfPercent);
    void End();

private:
    SessionRecord& session_;
    TimeOfDayClock clock_;
    bool indicatorStarted_ = false;
    bool ended_ = false;
};

}  // namespace vn::engine
