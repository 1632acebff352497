// The procedure registry: stable ids and procedure instances.
#include <win/kernel.h>
#include <win/platform.h>

#include <gtest/gtest.h>

namespace {

int Seven() { return 7; }
int Eight() { return 8; }

// The id, not the pointer, is what callers keep, so asking again for a function must give the same
// id. 0 and an id that was not given out resolve to null instead of a callable pointer.
TEST(Procedures, AFunctionKeepsOneIdThatResolvesBack) {
    FARPROC seven = ProcId(Seven);
    FARPROC eight = ProcId(Eight);
    ASSERT_NE(seven, 0u);
    EXPECT_NE(seven, eight);
    EXPECT_EQ(ProcId(Seven), seven);
    EXPECT_GT(seven, 0xFFFFu) << "ids must not look like 16-bit values";
    EXPECT_EQ(ProcPointer<int (*)()>(seven)(), 7);
    EXPECT_EQ(PlatformProcId(nullptr), 0u);
    EXPECT_EQ(PlatformProcPointer(0), nullptr);
    EXPECT_EQ(PlatformProcPointer(0x7FFFFFF0u), nullptr);
}

TEST(Procedures, AFreedInstanceResolvesToNullAndLeavesTheProcedure) {
    FARPROC seven = ProcId(Seven);
    FARPROC instance = MakeProcInstance(seven, 1);
    // The arguments are the same as for the first instance, yet the id must differ: with a shared
    // id, freeing the first instance would take this one away too.
    FARPROC other = MakeProcInstance(seven, 1);
    ASSERT_NE(instance, 0u);
    EXPECT_NE(instance, seven);
    EXPECT_NE(instance, other);
    EXPECT_EQ(ProcPointer<int (*)()>(instance)(), 7);

    FreeProcInstance(instance);
    EXPECT_EQ(PlatformProcPointer(instance), nullptr);
    EXPECT_NE(PlatformProcPointer(other), nullptr) << "another instance stays";
    EXPECT_NE(PlatformProcPointer(seven), nullptr);

    FreeProcInstance(seven);  // not an instance: ignored
    EXPECT_NE(PlatformProcPointer(seven), nullptr);
    EXPECT_EQ(MakeProcInstance(0x7FFFFFF0u, 1), 0u) << "unknown id";
    FreeProcInstance(other);
}

}  // namespace
