// The system clock: manual for tests, never moving backwards.
#include <win/windows.h>

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { PlatformUseManualClock(FALSE); }
};

TEST_F(ClockTest, ManualClockMovesOnlyWhenAdvanced) {
    PlatformUseManualClock(TRUE);
    EXPECT_TRUE(PlatformIsManualClock());
    DWORD start = GetTickCount();
    EXPECT_EQ(GetTickCount(), start);
    PlatformAdvanceClock(250);
    EXPECT_EQ(GetTickCount(), start + 250);
    EXPECT_EQ(GetCurrentTime(), start + 250);
    PlatformUseManualClock(TRUE);  // already manual: no jump
    EXPECT_EQ(GetTickCount(), start + 250);
}

TEST_F(ClockTest, SwitchingClocksNeverGoesBackwards) {
    DWORD real = GetTickCount();
    PlatformUseManualClock(TRUE);
    DWORD manual = GetTickCount();
    EXPECT_GE(manual, real);
    PlatformAdvanceClock(100000);
    PlatformUseManualClock(FALSE);
    EXPECT_FALSE(PlatformIsManualClock());
    EXPECT_GE(GetTickCount(), manual + 100000);
    // The real clock can be moved on as well.
    DWORD before = GetTickCount();
    PlatformAdvanceClock(5000);
    EXPECT_GE(GetTickCount(), before + 5000);
}

}  // namespace
