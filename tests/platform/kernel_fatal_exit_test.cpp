// FatalAppExit ends the program with status 3 after writing the message.
#include <win/kernel.h>

#include <gtest/gtest.h>

namespace {

TEST(FatalAppExit, WritesTheMessageAndExitsWithStatusThree) {
    EXPECT_EXIT(FatalAppExit(0, "Run-time error 204: invalid pointer operation"), ::testing::ExitedWithCode(3),
                "Run-time error 204: invalid pointer operation");
    EXPECT_EXIT(FatalAppExit(0, nullptr), ::testing::ExitedWithCode(3), "");
}

}  // namespace
