// An explicit rollback puts the table header's counters back: the AutoKey
// counter, the deleted-row count and with them the row count.
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

using RollbackHeaderTest = ShopTest;

TEST_F(RollbackHeaderTest, CountersFollowTheDataFileAgainAfterARollback) {
    ASSERT_EQ(AddDrink("Name = Gin Fizz, Kind = FIZZ"), 1) << TakeErrors();
    ASSERT_EQ(AddDrink("Name = Sour, Kind = SOUR"), 1) << TakeErrors();
    const uint32_t autoKey = LastAutoKey("Drink");

    ASSERT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
    ASSERT_EQ(AddDrink("Name = Mule, Kind = SOUR"), 1) << TakeErrors();
    ASSERT_TRUE(Seek(drink_, "Name", "Gin Fizz"));
    uint8_t moved = 0;
    ASSERT_EQ(DB_DELETEROW(user(), drink_, &moved), 1) << TakeErrors();
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1) << TakeErrors();

    EXPECT_EQ(LastAutoKey("Drink"), autoKey);
    int32_t deletions = -1;
    ASSERT_EQ(DB_GETNUMDELETIONS(user(), drink_, &deletions), 1) << TakeErrors();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(Count(drink_), 2);
    // The next add numbers on from the committed counter.
    ASSERT_EQ(AddDrink("Name = Mule, Kind = SOUR"), 1) << TakeErrors();
    EXPECT_EQ(LastAutoKey("Drink"), autoKey + 1);
    ExpectAllSound();
}

}  // namespace
}  // namespace vn::engine::testing
