// DB_GETFIRSTROWWHERE and its sisters on a base table: empty conditions,
// empty tables, index narrowing, .OR., ordered cursors, the ends, messages.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/query/row_where.h"
#include "search_test_support.h"

namespace vn::engine::testing {
namespace {

// Rows whose Price cannot be read as a number make any condition that
// evaluates Price on them fail: a search that reaches one of them fails, so
// these rows show which rows a search visits. Only the three BLOODY rows
// (and MARY ROSE, away from them in Name order) can be read.
//   Name order: ALE, BLOODX, BLOODY, Bloody Joe, BLOODY MAR, BLOODZ, MARY,
//               MARY ROSE, ROSY MARY
std::vector<HandRow> PoisonRows() {
    return {Row(1, "ALE", "bad!!!"),    Row(2, "BLOODY MAR", "  3.50"),
            Row(3, "BLOODX", "bad!!!"), Row(4, "Bloody Joe", "  4.00"),
            Row(5, "BLOODZ", "bad!!!"), Row(6, "MARY", "bad!!!"),
            Row(7, "BLOODY", " 10.25"), Row(8, "ROSY MARY", "bad!!!"),
            Row(9, "bloody sam", "bad!!!", true), Row(10, "MARY ROSE", "  1.00")};
}

Nums Reversed(Nums nums) {
    std::reverse(nums.begin(), nums.end());
    return nums;
}

Nums Sorted(Nums nums) {
    std::sort(nums.begin(), nums.end());
    return nums;
}

class RowWhereTest : public SearchTest {};

TEST_F(RowWhereTest, EmptyOrBlankConditionTakesTheFirstRowReached) {
    TableHandle table = OpenStandardDrink();
    for (const char* condition : {"", "   ", "\t \r\n"}) {
        SCOPED_TRACE(condition);
        uint8_t found = 0;
        ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, condition, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 1);
        EXPECT_EQ(CurrentNum(table), 1);
        ASSERT_EQ(DB_GETLASTROWWHERE(user(), table, condition, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 1);
        EXPECT_EQ(CurrentNum(table), 8);
    }
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, nullptr, &found), 1) << TakeErrors();
    EXPECT_EQ(found, 1);
    // The empty condition is kept: next and previous step over nothing but
    // deleted rows.
    EXPECT_EQ(Search(table, ""), (Nums{1, 2, 3, 5, 6, 8}));
    EXPECT_EQ(Search(table, "", true), (Nums{8, 6, 5, 3, 2, 1}));
}

TEST_F(RowWhereTest, EmptyTableFindsNothingAndSucceeds) {
    TableHandle table = OpenDrinkWith({});
    for (const char* condition : {"", "Name = ^GIN^", "Name ~ ^*GIN^"}) {
        SCOPED_TRACE(condition);
        uint8_t found = 1;
        EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, condition, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 0);
        found = 1;
        EXPECT_EQ(DB_GETLASTROWWHERE(user(), table, condition, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 0);
        found = 1;
        EXPECT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 0);
        EXPECT_FALSE(OnRow(table));
    }
}

TEST_F(RowWhereTest, PrefixPatternVisitsOnlyKeysWithThePrefix) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    // Name order among the BLOODY keys: BLOODY, Bloody Joe, BLOODY MAR.
    EXPECT_EQ(Search(table, "Name ~ ^BLOODY*^ .AND. Price > 0"), (Nums{7, 4, 2}));
    EXPECT_EQ(Search(table, "Name ~ ^BLOODY*^ .AND. Price > 0", true), (Nums{2, 4, 7}));
    EXPECT_EQ(Search(table, "name ~ ^bloody m*^ .and. price > 0"), (Nums{2}));
    EXPECT_EQ(Search(table, "Name = ^BLOODY MAR^ .AND. Price > 0"), (Nums{2}));
    // A range that ends just before an unreadable row, and ranges with no key.
    EXPECT_EQ(Search(table, "Name ~ ^MARY R*^ .AND. Price > 0"), (Nums{10}));
    EXPECT_EQ(Search(table, "Name ~ ^BLOODW*^ .AND. Price > 0"), Nums{});
    EXPECT_EQ(Search(table, "Name ~ ^ZZ*^ .AND. Price > 0"), Nums{});
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(RowWhereTest, WithoutANarrowingPredicateEveryRowIsVisited) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    for (const char* condition :
         {"Name ~ ^*MARY^ .AND. Price > 0", "Name ~ ^?LOODY*^ .AND. Price > 0",
          "Price > 0 .AND. Name <> ^ALE^"}) {
        SCOPED_TRACE(condition);
        uint8_t found = 1;
        EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, condition, &found), 0);
        EXPECT_EQ(found, 0);
        const std::string errors = TakeErrors();
        EXPECT_NE(errors.find("bad!!!"), std::string::npos) << errors;
        EXPECT_TRUE(errors.ends_with("Error in \"DB_GetFirstRowWhere\".")) << errors;
    }
}

TEST_F(RowWhereTest, IndexedAndScannedSearchesGiveTheFullScanRows) {
    TableHandle table = OpenStandardDrink();
    struct Case {
        const char* condition;
        Nums rows;  // in file order
    };
    const Case cases[] = {
        {"Name ~ ^GIN*^", {2, 6}},
        {"Name ~ ^*IN*^", {1, 2, 6}},
        {"Name = ^gin^", {6}},
        {"Name = ^GIN   ^", {6}},
        {"Name ~ ^B*^", {5, 8}},
        {"Name ~ ^BL?ODY^", {5}},
        {"Price = 3.5", {2, 5}},
        {"Price = 0", {8}},
        {"Num = 5", {5}},
        {"Num = 4", {}},
        {"Name = ^Gin^ .OR. Name = ^Ale^", {3, 6}},
        {"Name ~ ^GIN*^ .AND. Price > 3.2", {2}},
        {"(Price = 3.5) .AND. (Name ~ ^B*^ .OR. Name = ^MARTINI^)", {5}},
        {"Name = ^Zombie^", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(Scan(table, c.condition), c.rows);
        const Nums found = Search(table, c.condition);
        EXPECT_EQ(Sorted(found), c.rows);
        EXPECT_EQ(Search(table, c.condition, true), Reversed(found));
    }
}

TEST_F(RowWhereTest, AnOrAnywhereMeansNoIndex) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    // The first predicate alone would pick the Name index and miss MARY ROSE.
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Name = ^BLOODY^ .OR. Name = ^MARY ROSE^", &found),
              1)
        << TakeErrors();
    EXPECT_EQ(SearchIndexOf(table), nullptr);
    EXPECT_EQ(Search(table, "Name = ^BLOODY^ .OR. Name = ^MARY ROSE^"), (Nums{7, 10}));
    EXPECT_EQ(Search(table, "(Name ~ ^BLOODY*^) .AND. (Name = ^BLOODY^ .OR. Name = ^ALE^)"),
              (Nums{7}));
    EXPECT_EQ(SearchIndexOf(table), nullptr);
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Name = ^BLOODY^ .AND. Name = ^BLOODY^", &found), 1);
    EXPECT_NE(SearchIndexOf(table), nullptr);
}

TEST_F(RowWhereTest, NextAfterTheLastMatchLeavesTheTableAtItsEnd) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    // With the Name index, and scanning in Name order.
    for (const char* order : {"", "Name"}) {
        SCOPED_TRACE(order);
        ASSERT_EQ(DB_SETORDER(user(), table, order), 1);
        const char* condition =
            *order ? "Name ~ ^*LOODY*^" : "Name ~ ^BLOODY*^ .AND. Price > 0";
        SCOPED_TRACE(condition);
        ASSERT_EQ(Search(table, condition).size(), 3u);  // ends on a next that finds nothing
        EXPECT_FALSE(OnRow(table));
        uint8_t found = 1;
        EXPECT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 0);
        EXPECT_FALSE(OnRow(table));
        // The opposite move comes back to the last match.
        EXPECT_EQ(DB_GETPREVROWWHERE(user(), table, &found), 1) << TakeErrors();
        EXPECT_EQ(found, 1);
        EXPECT_EQ(CurrentNum(table), 2);
    }
}

TEST_F(RowWhereTest, NextContinuesFromWhereAPlainMoveLeftTheCursor) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    const char* condition = "Name ~ ^BLOODY*^ .AND. Price > 0";
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, condition, &found), 1) << TakeErrors();
    ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1) << TakeErrors();
    // Before the key range: next reaches its first key.
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_EQ(CurrentNum(table), 1);  // ALE
    ASSERT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 7);
    // After it: previous reaches its last key, next nothing.
    ASSERT_EQ(DB_GETLASTROW(user(), table, &found), 1);
    ASSERT_EQ(CurrentNum(table), 8);  // ROSY MARY
    ASSERT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
    EXPECT_EQ(found, 0);
    ASSERT_EQ(DB_GETLASTROW(user(), table, &found), 1);
    ASSERT_EQ(DB_GETPREVROWWHERE(user(), table, &found), 1) << TakeErrors();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 2);
    // Inside it: one key on.
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    ASSERT_EQ(CurrentNum(table), 7);  // BLOODY
    ASSERT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 4);
}

TEST_F(RowWhereTest, OrderedCursorUsesOnlyItsOrderIndex) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    // Ordered by Price + Name the Name index is not usable: the search scans
    // in price order, where the unreadable prices come last.
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1) << TakeErrors();
    uint8_t found = 1;
    EXPECT_EQ(DB_GETLASTROWWHERE(user(), table, "Name ~ ^BLOODY*^ .AND. Price > 0", &found), 0);
    EXPECT_EQ(SearchIndexOf(table), nullptr);
    TakeErrors();
    // Ordered by Name the Name index is the order index.
    ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1) << TakeErrors();
    EXPECT_EQ(Search(table, "Name ~ ^BLOODY*^ .AND. Price > 0"), (Nums{7, 4, 2}));
    EXPECT_EQ(SearchIndexOf(table), &DrinkIndex(2));
}

TEST_F(RowWhereTest, OrderedCursorDeliversRowsInItsOrder) {
    TableHandle table = OpenStandardDrink();
    EXPECT_EQ(Search(table, "Name ~ ^*I*^"), (Nums{1, 2, 6}));
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1) << TakeErrors();
    // Gin 3.00, Gin Fizz 3.50, Martini 4.00.
    EXPECT_EQ(Search(table, "Name ~ ^*I*^"), (Nums{6, 2, 1}));
    EXPECT_EQ(Search(table, "Name ~ ^*I*^", true), (Nums{1, 2, 6}));
    EXPECT_EQ(Search(table, "Price = 3.5"), (Nums{5, 2}));  // Bloody, Gin Fizz
    EXPECT_EQ(SearchIndexOf(table), &DrinkIndex(3));
    EXPECT_EQ(Search(table, "Name = ^Gin^"), (Nums{6}));
    EXPECT_EQ(SearchIndexOf(table), nullptr);
}

TEST_F(RowWhereTest, NewSearchReplacesTheKeptCondition) {
    TableHandle table = OpenStandardDrink();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Name ~ ^GIN*^", &found), 1);
    ASSERT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Price = 3.5", &found), 1);
    ASSERT_EQ(CurrentNum(table), 5);  // index order: Price + Name
    ASSERT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 2);
    // A failed parse leaves no condition: next accepts any row.
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Nope = 1", &found), 0);
    TakeErrors();
    EXPECT_TRUE(FindOpenTable(table)->rowWhereCondition.empty());
    EXPECT_EQ(SearchIndexOf(table), nullptr);
}

TEST_F(RowWhereTest, ConditionClosingAParenthesisItNeverOpenedIsRefused) {
    TableHandle table = OpenStandardDrink();
    uint8_t found = 1;
    // Read as written, the text would search for GIN alone.
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Name = ^GIN^) .OR. (Name = ^ALE^", &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Unbalanced parentheses in RESTRICT expression (missing \"(\").",
                      "Error in \"DB_GetFirstRowWhere\"."}));
    // A parenthesis inside a literal is text.
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Name = ^GIN)^", &found), 1) << TakeErrors();
    EXPECT_EQ(found, 0);
}

TEST_F(RowWhereTest, FailuresCloseWithTheExportsName) {
    TableHandle table = OpenDrinkWith(PoisonRows());
    uint8_t found = 1;
    EXPECT_EQ(DB_GETLASTROWWHERE(user(), table, "Name =", &found), 0);
    EXPECT_TRUE(TakeErrors().ends_with("\r\nError in \"DB_GetLastRowWhere\"."));
    // Next and previous fail where the kept condition cannot be evaluated:
    // in file order backwards MARY ROSE comes before ROSY MARY, in price
    // order the unreadable prices come last.
    ASSERT_EQ(DB_GETLASTROWWHERE(user(), table, "Price > 0", &found), 1) << TakeErrors();
    ASSERT_EQ(CurrentNum(table), 10);
    EXPECT_EQ(DB_GETPREVROWWHERE(user(), table, &found), 0);
    EXPECT_EQ(found, 0);
    std::string errors = TakeErrors();
    EXPECT_NE(errors.find("bad!!!"), std::string::npos) << errors;
    EXPECT_TRUE(errors.ends_with("\r\nError in \"DB_GetPrevRowWhere\".")) << errors;

    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1);
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, "Price > 0", &found), 1) << TakeErrors();
    for (int expected : {2, 4, 7}) {
        ASSERT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 1) << TakeErrors();
        EXPECT_EQ(CurrentNum(table), expected);
    }
    EXPECT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 0);
    errors = TakeErrors();
    EXPECT_TRUE(errors.ends_with("\r\nError in \"DB_GetNextRowWhere\".")) << errors;
}

TEST_F(RowWhereTest, BadHandlesFailCleanly) {
    TableHandle table = OpenStandardDrink();
    uint8_t found = 1;
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), 0, "", &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    int16_t wide = 1;
    EXPECT_EQ(DB_GETNEXTROWWHERE_C(user(), 12345, &wide), 0);
    EXPECT_EQ(wide, 0);
    TakeErrors();
    EXPECT_EQ(DB_GETPREVROWWHERE(0, table, &found), 0);
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), table, "", nullptr), 1);
    ASSERT_EQ(DB_CLOSETABLE(user(), table), 1);
    EXPECT_EQ(DB_GETNEXTROWWHERE(user(), table, &found), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
}

TEST_F(RowWhereTest, WideTwinsReportTheFlagAsSixteenBits) {
    TableHandle table = OpenStandardDrink();
    int16_t found = -1;
    ASSERT_EQ(DB_GETFIRSTROWWHERE_C(user(), table, "Name ~ ^GIN*^", &found), 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(DB_GETNEXTROWWHERE_C(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(DB_GETNEXTROWWHERE_C(user(), table, &found), 1);
    EXPECT_EQ(found, 0);
    ASSERT_EQ(DB_GETLASTROWWHERE_C(user(), table, "Name ~ ^GIN*^", &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 2);
    ASSERT_EQ(DB_GETPREVROWWHERE_C(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CurrentNum(table), 6);
}

// A RESTRICT view moves by its own condition (and index); a search on it
// meets only the rows of the view, whether its own index narrows or not.
TEST_F(RowWhereTest, SearchOnARestrictedViewStaysInsideTheView) {
    WriteDrinkRows(StandardRows());
    OpenCellar();
    ASSERT_EQ(DB_CREATEDERIVEDTABLE(user(), "CELLAR", "Cheap", "Drink RESTRICT (Price < 4)"), 1)
        << TakeErrors();
    ASSERT_EQ(DB_CREATEDERIVEDTABLE(user(), "CELLAR", "Gins", "Drink RESTRICT (Name ~ ^GIN*^)"), 1)
        << TakeErrors();
    for (const char* view : {"Cheap", "Gins"}) {
        SCOPED_TRACE(view);
        TableHandle table = DB_OPENTABLE(user(), view);
        ASSERT_NE(table, 0) << TakeErrors();
        for (const char* condition : {"Name ~ ^GIN*^", "Name ~ ^*I*^", "Price = 3.5", "Num = 1", ""}) {
            SCOPED_TRACE(condition);
            const Nums found = Search(table, condition);
            EXPECT_EQ(Sorted(found), Sorted(Scan(table, condition)));
            EXPECT_EQ(Search(table, condition, true), Reversed(found));
        }
        EXPECT_EQ(Sorted(Search(table, "Name ~ ^GIN*^")), (Nums{2, 6}));
        ASSERT_EQ(DB_CLOSETABLE(user(), table), 1);
    }
}

}  // namespace
}  // namespace vn::engine::testing
