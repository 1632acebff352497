// What every row-write export shares: refusals for derived tables, the
// transaction of its own or the caller's, and a failure inside the caller's
// transaction that leaves that transaction as it was.
#include "chain_catalog.h"

namespace vn::engine::testing {
namespace {

using WriteFrameTest = ChainTest;

// Every write export is tried on a derived table, and each refusal must queue its own sentence
// plus a closing line naming that export and the table. TakeErrors after each call keeps one
// refusal's text out of the next comparison.
TEST_F(WriteFrameTest, DerivedTablesTakeNoWrites) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    ASSERT_EQ(DB_CREATEDERIVEDTABLE(user(), "SHOP", "Sours", "Drink RESTRICT (Kind = ^SOUR^)"), 1)
        << TakeErrors();
    TableHandle sours = Open("Sours");
    EXPECT_EQ(DB_ADDROW(user(), sours, "Drink = Fizz, Kind = SOUR"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Adding rows to derived tables is not allowed.", Closing("DB_AddRow", "Sours")}));
    // Standing on a real row first means the single-row update and delete below cannot be refused
    // merely for want of a current row.
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), sours, &found), 1) << TakeErrors();
    ASSERT_EQ(found, 1);
    EXPECT_EQ(DB_UPDATEROW(user(), sours, "Price = 1"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Updating rows from derived tables is not allowed.", Closing("DB_UpdateRow", "Sours")}));
    EXPECT_EQ(DB_DELETEROW(user(), sours, nullptr), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Deleting rows from derived tables is not allowed.", Closing("DB_DeleteRow", "Sours")}));
    EXPECT_EQ(DB_DELETEROWS(user(), sours, ""), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Deleting rows from derived tables is not allowed.", Closing("DB_DeleteRows", "Sours")}));
    EXPECT_EQ(DB_UPDATEROWS(user(), sours, "", "Price = 1"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Updating rows from derived tables is not allowed.", Closing("DB_UpdateRows", "Sours")}));
    // The base table is read by name. All three of its rows must still be there, since a delete
    // let through would have removed the SOUR drinks.
    EXPECT_EQ(Rows("Drink").size(), 3u);
}

// The second BuildChain argument is restrict here, so deleting a kind cascades to its drinks but
// stops at a drink that has a recipe.
TEST_F(WriteFrameTest, FailureInsideTheCallersTransactionLeavesItAsItWas) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteRestrict));
    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    ASSERT_EQ(DB_ADDROW(user(), kind_, "Kind = HOT"), 1) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), drink_, "Drink = Toddy, Kind = HOT, Price = 1"), 1) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), drink_, "Drink = Grog, Kind = HOT, Price = 2"), 1) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), recipe_, "Drink = Grog, Step = 1"), 1) << TakeErrors();
    // Taken after the four uncommitted adds, so the comparisons below fail both if part of a
    // refused call remains and if the refusal rolls back the caller's whole transaction.
    const Snapshot before = Take();
    // The cascade deletes Toddy (no recipe) before Grog's recipe stops it.
    EXPECT_EQ(DB_DELETEROWS(user(), kind_, "Kind = ^HOT^"), 0);
    EXPECT_NE(TakeErrors().find("specifies deletions restricted"), std::string::npos);
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1);
    // Several rows, the last one refused.
    EXPECT_EQ(DB_UPDATEROWS(user(), drink_, "", "Price = Price * 30"), 0);
    TakeErrors();
    EXPECT_EQ(Take(), before);
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|SOUR|FLUTE| 3.00", "Ale|FIZZ|STD| 2.50",
                                                       "Rum|SOUR|FLUTE| 4.00", "Toddy|HOT|STD| 1.00",
                                                       "Grog|HOT|STD| 2.00"}));
    ExpectAllSound();
}

TEST_F(WriteFrameTest, EveryExportChecksItsHandles) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // The copy is taken before Close, so the calls below pass a handle that was valid a moment
    // ago.
    const TableHandle stale = drink_;
    Close(drink_);
    // Both flags start non-zero so that the later checks prove the exports write 0 into them even
    // when the handle is refused.
    uint8_t moved = 5;
    int16_t wide = 5;
    EXPECT_EQ(DB_ADDROW(user(), stale, "Drink = X, Kind = SOUR"), 0);
    EXPECT_EQ(DB_UPDATEROW(user(), stale, "Price = 1"), 0);
    EXPECT_EQ(DB_DELETEROW(user(), stale, &moved), 0);
    EXPECT_EQ(DB_DELETEROW_C(user(), stale, &wide), 0);
    EXPECT_EQ(DB_DELETEROWS(user(), stale, ""), 0);
    EXPECT_EQ(DB_UPDATEROWS(user(), stale, "", "Price = 1"), 0);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(wide, 0);
    // Nothing takes the errors between the six calls, so the queue must hold the same message six
    // times, with no closing line.
    EXPECT_EQ(TakeErrors(), Joined(std::vector<std::string>(6, "Invalid table handle or table is not open.")));
    EXPECT_EQ(Rows("Drink").size(), 3u);
}

}  // namespace
}  // namespace vn::engine::testing
