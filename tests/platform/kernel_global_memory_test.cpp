// Global memory: handle validity, the delayed reuse of freed handles,
// reallocation and the rules for locked blocks.
#include <win/kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// A freed handle fails differently in each call: null from GlobalLock, 0 from GlobalSize and
// GlobalReAlloc, and the handle itself from GlobalFree, where 0 means success.
TEST(GlobalMemory, HandlesAreDistinctAndAFreedHandleIsInvalid) {
    std::set<HGLOBAL> handles;
    for (int i = 0; i < 8; ++i) {
        HGLOBAL h = GlobalAlloc(GHND, 16);
        ASSERT_NE(h, 0);
        EXPECT_TRUE(handles.insert(h).second) << "handle " << h << " given twice";
    }
    HGLOBAL freed = *handles.begin();
    ASSERT_EQ(GlobalFree(freed), 0);

    EXPECT_FALSE(PlatformGlobalIsValid(freed));
    EXPECT_EQ(GlobalLock(freed), nullptr);
    EXPECT_FALSE(GlobalUnlock(freed));
    EXPECT_EQ(GlobalSize(freed), 0u);
    EXPECT_EQ(GlobalReAlloc(freed, 64, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalFree(freed), freed) << "a second free must fail";
    EXPECT_EQ(GlobalLock(0), nullptr);
    EXPECT_EQ(GlobalFree(0), 0) << "freeing 0 reports the handle, which is 0";

    for (HGLOBAL h : handles) {
        if (h != freed) {
            EXPECT_EQ(GlobalFree(h), 0);
        }
    }
}

// A freed handle comes back only when every never-used handle is gone, and
// freed handles come back oldest first. At the moment the first freed one
// returns, every other handle but the second is live.
TEST(GlobalMemory, FreedHandlesAreReusedOnlyWhenTheTableRunsOutOldestFirst) {
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 1);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_EQ(GlobalFree(first), 0);
    ASSERT_EQ(GlobalFree(second), 0);

    // Handles freed by earlier tests in the same process may turn up before these two, so the loop
    // judges only the order of first and second and collects everything it gets for the clean-up
    // at the end.
    std::vector<HGLOBAL> taken;
    bool sawFirst = false;
    for (;;) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
        if (h == 0) break;
        taken.push_back(h);
        if (h == second) {
            ADD_FAILURE() << "the later freed handle came back before the earlier one";
            break;
        }
        if (h == first) {
            sawFirst = true;
            // Once second is taken as well, the table is full at 65534 + 1 = 65535 live blocks,
            // the number of non-zero 16-bit values.
            EXPECT_EQ(PlatformGlobalLiveCount(), 65534u) << "freed handle reused while others were free";
            EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), second);
            taken.push_back(second);
            EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), 0) << "the table is full";
            break;
        }
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_EQ(std::set<HGLOBAL>(taken.begin(), taken.end()).size(), taken.size());
    for (HGLOBAL h : taken) GlobalFree(h);
}

TEST(GlobalMemory, ReAllocKeepsContentAndZeroFillsNewBytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::memset(p, 0xAB, 16);
    GlobalUnlock(h);

    // Shrink, then grow again within the old capacity: the bytes cut off
    // must not come back.
    ASSERT_EQ(GlobalReAlloc(h, 4, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 4u);
    // This call passes no GMEM_ZEROINIT, yet bytes 4 to 15 must read 0. Growth within the old
    // capacity has to clear them, or the 0xAB written before the shrink would show again.
    ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), h);
    p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], 0xAB) << i;
    for (int i = 4; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
    GlobalUnlock(h);

    // Grow beyond the capacity (the block moves).
    ASSERT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[3], 0xAB);
    for (int i = 4; i < 100000; ++i) {
        if (p[i] != 0) {
            ADD_FAILURE() << "byte " << i << " not zero";
            break;
        }
    }
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST(GlobalMemory, ALockedBlockMovesOnlyWhenTheCallerAllowsIt) {
    struct Case {
        UINT allocFlags;
        bool lock;
    };
    // The two cases pin the block in different ways: the moveable one by a lock that stays held,
    // the fixed one by its flag alone, with the lock released. Flags of 0 refuse to move either,
    // while GMEM_MOVEABLE in the reallocation permits it.
    for (Case c : {Case{GMEM_MOVEABLE, true}, Case{GMEM_FIXED, false}}) {
        SCOPED_TRACE(c.allocFlags);
        HGLOBAL h = GlobalAlloc(c.allocFlags, 8);
        ASSERT_NE(h, 0);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, "abcdefgh", 8);
        if (!c.lock) GlobalUnlock(h);

        EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), 0) << "a pinned block must not move";
        EXPECT_EQ(GlobalSize(h), 8u);
        EXPECT_EQ(GlobalLock(h), p) << "the failed call left the block where it was";
        GlobalUnlock(h);

        ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
        EXPECT_EQ(GlobalSize(h), 1u << 20);
        void* moved = GlobalLock(h);
        EXPECT_EQ(std::memcmp(moved, "abcdefgh", 8), 0);
        EXPECT_EQ(GlobalHandle(moved), h);
        // GlobalUnlock returns true while locks remain, so the loop runs the count down to zero.
        // The moveable case arrives with two locks, the one held from the start and the one behind
        // moved, and GlobalFree would refuse the block otherwise.
        while (GlobalUnlock(h)) {
        }
        EXPECT_EQ(GlobalFree(h), 0);
    }
}

TEST(GlobalMemory, LocksAreCountedAndALockedBlockIsNotFreed) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(h, 0);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalLock(h), p);
    // The low byte of GlobalFlags is the lock count: two GlobalLock calls give 2, and two unlocks
    // bring it back to 0.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalHandle(static_cast<char*>(p) + 1), 0) << "only the start of a block names it";

    EXPECT_EQ(GlobalFree(h), h) << "a locked block is not freed";
    EXPECT_TRUE(PlatformGlobalIsValid(h));
    EXPECT_TRUE(GlobalUnlock(h)) << "one lock remains";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalHandle(p), 0);
}

TEST(GlobalMemory, RefusesBlocksTooLargeAndCountsLiveOnes) {
    // The later counts are compared with this starting value, so blocks left live elsewhere in the
    // process do not matter.
    const DWORD before = PlatformGlobalLiveCount();
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), 0);
    // GPTR asks for a fixed block, so the lock taken below needs no unlock before GlobalFree
    // succeeds, unlike the moveable block in the test above.
    HGLOBAL h = GlobalAlloc(GPTR, 0);
    ASSERT_NE(h, 0);
    EXPECT_NE(GlobalLock(h), nullptr) << "an empty block still has an address";
    EXPECT_EQ(PlatformGlobalLiveCount(), before + 1);
    EXPECT_EQ(GlobalReAlloc(h, 0xFFFFFFFFu, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(PlatformGlobalLiveCount(), before);
}

}  // namespace

TEST(GlobalMemory, ReadCopiesOnlyALiveBlockOfTheExactSize) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, 0);
    std::memcpy(GlobalLock(h), "ABCD", 4);
    GlobalUnlock(h);
    // A read of 4 bytes leaves the closing NUL in place, so the result compares as a string. Sizes
    // 3 and 5, one either side of the real 4, must leave the dots untouched.
    char out[5] = "....";
    EXPECT_FALSE(PlatformGlobalRead(h, out, 3));
    EXPECT_FALSE(PlatformGlobalRead(h, out, 5));
    EXPECT_STREQ(out, "....");
    EXPECT_TRUE(PlatformGlobalRead(h, out, 4));
    EXPECT_STREQ(out, "ABCD");
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0u) << "no lock is left behind";
    GlobalFree(h);
    EXPECT_FALSE(PlatformGlobalRead(h, out, 4));
    EXPECT_FALSE(PlatformGlobalRead(0, out, 4));
}
