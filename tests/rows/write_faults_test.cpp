// A write that fails part-way leaves every table and index as it was: the
// platform fails the Nth write or flush of an add with four
// indexes and of a delete that cascades through two more tables, for N = 1,
// 2, ... until the operation gets through (RunWithFaults has the oracle).
// Afterwards the tables go on working: the counters and B-tree headers in
// memory are the ones in the files.
#include "chain_catalog.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

struct FaultKind {
    int16_t operation;
    const char* name;
};

constexpr FaultKind kFaults[] = {
    {DOS_FAULT_WRITE, "write"},
    {DOS_FAULT_FLUSH, "flush"},
};

using AddFaultsTest = ShopTest;

TEST_F(AddFaultsTest, FailedAddLeavesNothingBehind) {
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR, Price = 3"), 1) << TakeErrors();
    int next = 0;
    for (const FaultKind& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        const std::string values =
            "Name = Drink" + std::to_string(++next) + ", Kind = FIZZ, Glass = FLUTE, Price = 2.5";
        RunWithFaults(fault.operation, [] {}, [&] { return AddDrink(values); });
        if (HasFailure()) return;
    }
    // The AutoKey counter went on from the rows really added.
    ASSERT_EQ(AddDrink("Name = Last, Kind = HOT"), 1) << TakeErrors();
    EXPECT_EQ(Current(drink_), "Last|0|||    4|HOT|STD|none");
    ExpectAllSound();
}

using CascadeFaultsTest = ChainTest;

TEST_F(CascadeFaultsTest, FailedCascadingDeleteLeavesEveryTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    for (const FaultKind& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // Each round deletes one kind with its drinks and their recipes.
        ASSERT_EQ(DB_ADDROW(user(), kind_, "Kind = HOT"), 1) << TakeErrors();
        ASSERT_EQ(DB_ADDROW(user(), drink_, "Drink = Toddy, Kind = HOT, Price = 1"), 1) << TakeErrors();
        ASSERT_EQ(DB_ADDROW(user(), recipe_, "Drink = Toddy, Step = 1"), 1) << TakeErrors();
        ASSERT_EQ(DB_ADDROW(user(), recipe_, "Drink = Toddy, Step = 2"), 1) << TakeErrors();
        RunWithFaults(
            fault.operation, [&] { ASSERT_TRUE(Seek(kind_, "Kind", "HOT")); },
            [&] { return DB_DELETEROW(user(), kind_, nullptr); });
        if (HasFailure()) return;
    }
    EXPECT_EQ(DB_DELETEROWS(user(), kind_, "Kind = ^SOUR^"), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Ale|FIZZ|STD| 2.50"}));
    EXPECT_TRUE(Rows(recipe_).empty());
    ExpectAllSound();
}

TEST_F(CascadeFaultsTest, FailedPrimaryKeyCascadeLeavesEveryTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kUpdateCascade | kDeleteRestrict, kUpdateCascade | kDeleteRestrict));
    int round = 0;
    for (const FaultKind& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        const std::string values = "Kind = ^K" + std::to_string(++round) + "^";
        RunWithFaults(
            fault.operation, [&] { ASSERT_TRUE(Seek(kind_, "Kind", round == 1 ? "SOUR" : "K" + std::to_string(round - 1))); },
            [&] { return DB_UPDATEROW(user(), kind_, values.c_str()); });
        if (HasFailure()) return;
    }
    const std::string last = "K" + std::to_string(round);
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|" + last + "|FLUTE| 3.00", "Ale|FIZZ|STD| 2.50",
                                                       "Rum|" + last + "|FLUTE| 4.00"}));
    ExpectAllSound();
}

}  // namespace
}  // namespace vn::engine::testing
