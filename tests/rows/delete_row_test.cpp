// DB_DELETEROW and DB_DELETEROWS: the cursor rule, the deletion rules of
// the foreign keys that reference a table (restricted, cascade, set to
// default) through a chain of three tables, and the counters.
#include "chain_catalog.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

// Deletes rows from the chain of tables, singly at the cursor or by a condition, and checks what
// is left in the tables the foreign keys reach. Each test first builds the chain with the rules it
// needs, as the table handles are not open before that. Expected rows are written as column values
// joined by bars, in the order the rows were added, with numbers padded to their width. Refused
// deletions are checked against the exact message, a snapshot or the rows that remain.
const std::vector<std::string> kDrinks = {"Gin|SOUR|FLUTE| 3.00", "Ale|FIZZ|STD| 2.50",
                                          "Rum|SOUR|FLUTE| 4.00"};
const std::vector<std::string> kRecipes = {"Gin| 1|shake", "Gin| 2|pour", "Rum| 1|stir"};

using DeleteRowTest = ChainTest;

TEST_F(DeleteRowTest, CursorMustBeOnARow) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // A copy of the handle, so it moves the same cursor as drink_ and not one of its own.
    TableHandle fresh = drink_;
    uint8_t found = 1;
    ASSERT_EQ(DB_GETLASTROW(user(), fresh, &found), 1);
    // Stepping on from the last row leaves the cursor on no row, which the call reports as found =
    // 0 and not as an error.
    ASSERT_EQ(DB_GETNEXTROW(user(), fresh, &found), 1);
    ASSERT_EQ(found, 0);
    // Neither 0 nor 1, so the check below proves that a refused call still clears the flag.
    uint8_t moved = 7;
    EXPECT_EQ(DB_DELETEROW(user(), fresh, &moved), 0);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(TakeErrors(),
              "Error in \"DB_DeleteRow\". Before deleting a table row, you must move the table cursor "
              "to point to a particular row (e.g. by calling one of the \"DB_Get...\" routines).");
    EXPECT_EQ(Rows(drink_), kDrinks);
}

TEST_F(DeleteRowTest, FlagTellsWhetherTheCursorMovedOnAndCountersFollow) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    ASSERT_TRUE(Seek(drink_, "Drink", "Ale"));
    int16_t moved = 9;
    // Behind Ale comes Rum, so the cursor moves on and the flag is 1. Rum is the last row, so
    // deleting it next gives 0.
    ASSERT_EQ(DB_DELETEROW_C(user(), drink_, &moved), 1) << TakeErrors();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Current(drink_), "Rum|SOUR|FLUTE| 4.00");
    ASSERT_EQ(DB_DELETEROW_C(user(), drink_, &moved), 1) << TakeErrors();
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|SOUR|FLUTE| 3.00"}));
    EXPECT_EQ(Count(drink_), 1);
    int32_t deletions = 0;
    ASSERT_EQ(DB_GETNUMDELETIONS(user(), drink_, &deletions), 1);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(Rows(recipe_), (std::vector<std::string>{"Gin| 1|shake", "Gin| 2|pour"}));
    ExpectAllSound();
}

TEST_F(DeleteRowTest, RestrictedDeletionLeavesEveryTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteRestrict, kDeleteCascade));
    const Snapshot before = Take();
    // SOUR is used by Gin and Rum, so the restriction stops the deletion at the first step, before
    // the cascade rule on recipes matters.
    EXPECT_EQ(DeleteWhere(kind_, "Kind", "SOUR"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Row with Primary Key \"SOUR\" in table \"Kind\" has a linked row in table "
                      "\"Drink\" but the Foreign Key integrity rule specifies deletions restricted.",
                      Closing("DB_DeleteRow", "Kind")}));
    EXPECT_EQ(Take(), before);
    // A kind nobody uses goes.
    ASSERT_EQ(DB_ADDROW(user(), kind_, "Kind = HOT"), 1) << TakeErrors();
    EXPECT_EQ(DeleteWhere(kind_, "Kind", "HOT"), 1) << TakeErrors();
    ExpectAllSound();
}

TEST_F(DeleteRowTest, CascadeRunsThroughTheChain) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // SOUR takes Gin and Rum with it, and they take their three recipe steps. Ale belongs to FIZZ
    // and stays.
    EXPECT_EQ(DeleteWhere(kind_, "Kind", "SOUR"), 1) << TakeErrors();
    EXPECT_EQ(Rows(kind_), (std::vector<std::string>{"FIZZ"}));
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Ale|FIZZ|STD| 2.50"}));
    EXPECT_TRUE(Rows(recipe_).empty());
    int32_t deletions = 0;
    ASSERT_EQ(DB_GETNUMDELETIONS(user(), recipe_, &deletions), 1);
    // Rows removed by a cascade count as deletions of their own table, though the call was made on
    // Kind.
    EXPECT_EQ(deletions, 3);
    ExpectAllSound();
}

TEST_F(DeleteRowTest, RestrictionFurtherDownTheCascadeUndoesItAll) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteRestrict));
    const Snapshot before = Take();
    EXPECT_EQ(DeleteWhere(kind_, "Kind", "SOUR"), 0);
    // The reason names the drink whose recipes stopped the cascade, with its key in capitals,
    // while the closing line names Kind, the table the call was made on.
    EXPECT_EQ(TakeErrors(),
              Joined({"Row with Primary Key \"GIN\" in table \"Drink\" has a linked row in table "
                      "\"Recipe\" but the Foreign Key integrity rule specifies deletions restricted.",
                      Closing("DB_DeleteRow", "Kind")}));
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(Rows(drink_), kDrinks);
    ExpectAllSound();
}

TEST_F(DeleteRowTest, SetToDefaultKeepsTheReferencingRows) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // The drinks are changed, not deleted: Gin and Rum take the column default STD, which exists
    // as a glass, and their recipes are left alone.
    EXPECT_EQ(DeleteWhere(glass_, "Glass", "FLUTE"), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (std::vector<std::string>{"Gin|SOUR|STD| 3.00", "Ale|FIZZ|STD| 2.50",
                                                       "Rum|SOUR|STD| 4.00"}));
    EXPECT_EQ(Rows(recipe_), kRecipes);
    ExpectAllSound();
}

TEST_F(DeleteRowTest, ForeignKeyWithoutADeletionRuleRefusesTheDeletion) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade, kNullsAllowed));
    // STD is in use because Ale was added without a glass and got the default. The key allows
    // nulls but names no deletion rule, so the linked row makes the call fail.
    EXPECT_EQ(DeleteWhere(glass_, "Glass", "STD"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Invalid integrity code in FK.", Closing("DB_DeleteRow", "Glass")}));
    EXPECT_EQ(Rows(glass_).size(), 2u);
}

// A deletion moves the cursor on to the next row, so a loop that then stepped forward again would
// pass over the second of two neighbours.
TEST_F(DeleteRowTest, DeleteRowsTakesEveryMatchingRowAdjacentOnesIncluded) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // Gin 1 and Gin 2 are adjacent.
    ASSERT_EQ(DB_DELETEROWS(user(), recipe_, "Drink = ^Gin^"), 1) << TakeErrors();
    EXPECT_EQ(Rows(recipe_), (std::vector<std::string>{"Rum| 1|stir"}));
    // Adjacent rows found through an index.
    ASSERT_EQ(DB_DELETEROWS(user(), drink_, "Price > 2"), 1) << TakeErrors();
    // The prices 3, 2.5 and 4 are all above 2. Rum's recipe step, the last one left, goes by the
    // cascade.
    EXPECT_TRUE(Rows(drink_).empty());
    EXPECT_TRUE(Rows(recipe_).empty());
    EXPECT_EQ(Rows(kind_).size(), 2u);
    ExpectAllSound();
}

TEST_F(DeleteRowTest, DeleteRowsWithoutConditionEmptiesTheTable) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteCascade, kDeleteCascade));
    // An empty condition matches every row, and the deletions still cascade to the recipes.
    ASSERT_EQ(DB_DELETEROWS(user(), drink_, ""), 1) << TakeErrors();
    EXPECT_EQ(Count(drink_), 0);
    EXPECT_EQ(Count(recipe_), 0);
    uint8_t found = 1;
    ASSERT_EQ(DB_GETFIRSTROW(user(), drink_, &found), 1);
    EXPECT_EQ(found, 0);
    ExpectAllSound();
}

TEST_F(DeleteRowTest, DeleteRowsThatFailsPartWayDeletesNothing) {
    ASSERT_NO_FATAL_FAILURE(BuildChain(kDeleteRestrict, kDeleteRestrict));
    const Snapshot before = Take();
    // Ale has no recipe and goes first in the search order; Gin is restricted.
    EXPECT_EQ(DB_DELETEROWS(user(), drink_, "Price > 1"), 0);
    EXPECT_NE(TakeErrors().find(Closing("DB_DeleteRows", "Drink")), std::string::npos);
    EXPECT_EQ(Take(), before);
    ExpectAllSound();
}

}  // namespace
}  // namespace vn::engine::testing
