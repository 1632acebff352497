// HandleList: 1-based positions, growth by the step, freeing entries.
#include <gtest/gtest.h>
#include <win/kernel.h>

#include "common/handle_object.h"
#include "engine/core/handle_list.h"

namespace vn::engine {
namespace {

// Position 0 doubles as the answer for "not in the list", so Get(0) must give 0 and no entry can
// ever be reported at 0. Get(4), one past the count of 3, gives the same 0.
TEST(HandleListTest, PositionsAreOneBasedAndZeroMeansNone) {
    HandleList list;
    ASSERT_TRUE(list.Init(3));
    for (uint16_t h : {11, 22, 33}) ASSERT_TRUE(list.Append(h));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), 0);
    EXPECT_EQ(list.Get(1), 11);
    EXPECT_EQ(list.Get(3), 33);
    EXPECT_EQ(list.Get(4), 0);
    EXPECT_EQ(list.Find(22), 2);
    EXPECT_EQ(list.Find(44), 0);
    // Searching for handle 0 finds nothing here, as no entry holds 0.
    EXPECT_EQ(list.Find(0), 0);
}

// With 5, 7, 5 the search stops at position 1. Deleting that entry leaves 7, 5, so the second 5
// has moved from position 3 to 2.
TEST(HandleListTest, FindGivesTheFirstOfEqualEntries) {
    HandleList list;
    ASSERT_TRUE(list.Init(10));
    for (uint16_t h : {5, 7, 5}) list.Append(h);
    EXPECT_EQ(list.Find(5), 1);
    list.Delete(1);
    EXPECT_EQ(list.Find(5), 2);
}

// The step given to Init is both the first capacity and the amount added when an append finds the
// array full: 2 becomes 4 at the third entry, then 6, 8 and 10 at the fifth, seventh and ninth.
TEST(HandleListTest, GrowsByItsStepWhenFull) {
    HandleList list;
    ASSERT_TRUE(list.Init(2));
    EXPECT_EQ(list.Capacity(), 2);
    list.Append(1);
    list.Append(2);
    EXPECT_EQ(list.Capacity(), 2);
    list.Append(3);
    EXPECT_EQ(list.Capacity(), 4);
    for (uint16_t h = 4; h <= 9; ++h) list.Append(h);
    EXPECT_EQ(list.Capacity(), 10);
    for (uint16_t i = 1; i <= 9; ++i) EXPECT_EQ(list.Get(i), i);
}

TEST(HandleListTest, DeleteShiftsLaterEntriesDownAndIgnoresBadPositions) {
    HandleList list;
    ASSERT_TRUE(list.Init(5));
    for (uint16_t h : {1, 2, 3, 4}) list.Append(h);
    list.Delete(0);
    // Four entries are held, so 5 is the nearest position past the end.
    list.Delete(5);
    EXPECT_EQ(list.Count(), 4);
    list.Delete(2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(1), 1);
    EXPECT_EQ(list.Get(2), 3);
    EXPECT_EQ(list.Get(3), 4);
    EXPECT_EQ(list.Get(4), 0);
    // The list is 1, 3, 4 here. Deleting the last position first leaves position 1 unmoved, and 3
    // is what remains.
    list.Delete(3);
    list.Delete(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(1), 3);
}

TEST(HandleListTest, ClearKeepsTheArrayAndFreeArrayDropsIt) {
    HandleList list;
    ASSERT_TRUE(list.Init(4));
    list.Append(9);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.HasArray());
    EXPECT_EQ(list.Get(1), 0);
    list.Append(8);
    EXPECT_EQ(list.Get(1), 8);
    list.FreeArray();
    EXPECT_FALSE(list.HasArray());
    EXPECT_EQ(list.Get(1), 0);
    EXPECT_EQ(list.Find(8), 0);
    list.Delete(1);  // harmless
    // Append works without a new Init, just as it does on a list that was never initialised.
    EXPECT_TRUE(list.Append(7));  // starts a new array
    EXPECT_EQ(list.Get(1), 7);
}

TEST(HandleListTest, AnUninitialisedListIsEmptyAndStillUsable) {
    HandleList list;
    EXPECT_EQ(list.Get(1), 0);
    EXPECT_EQ(list.Find(1), 0);
    EXPECT_TRUE(list.Append(3));
    EXPECT_EQ(list.Get(1), 3);
}

struct Record {
    static constexpr uint32_t kHandleKind = HandleKind("HLTR");
};

TEST(HandleListTest, FreeAllEntriesFreesBlocksAndObjectsAndZeroesThem) {
    // Counted before the block and the object exist, so the equal count at the end shows that both
    // were freed.
    DWORD before = PlatformGlobalLiveCount();
    HandleList list;
    ASSERT_TRUE(list.Init(4));
    HGLOBAL block = GlobalAlloc(GHND, 10);
    auto object = NewHandleObject<Record>();
    list.Append(block);
    // The 0 between two real handles checks that an empty entry does not stop the run before the
    // third one. The entries are zeroed but not removed, so the count stays 3.
    list.Append(0);
    list.Append(object.handle);
    list.FreeAllEntries();
    EXPECT_FALSE(PlatformGlobalIsValid(block));
    EXPECT_FALSE(PlatformGlobalIsValid(object.handle));
    EXPECT_EQ(Lock<Record>(object.handle), nullptr);
    EXPECT_EQ(list.Count(), 3);
    for (uint16_t i = 1; i <= 3; ++i) EXPECT_EQ(list.Get(i), 0);
    EXPECT_EQ(PlatformGlobalLiveCount(), before);
}

TEST(HandleListTest, HoldsAtMost65535Entries) {
    HandleList list;
    // The second step of 50000 would lead to 100000, more than a 16-bit position can name. The
    // list must still accept entries up to 65535, then refuse the next one and leave its count
    // alone.
    ASSERT_TRUE(list.Init(50000));
    for (uint32_t i = 0; i < 65535; ++i) ASSERT_TRUE(list.Append(1));
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_FALSE(list.Append(1));
    EXPECT_EQ(list.Count(), 65535);
    EXPECT_EQ(list.Get(65535), 1);
}

}  // namespace
}  // namespace vn::engine
