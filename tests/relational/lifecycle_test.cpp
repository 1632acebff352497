// The life of a derived table: stored in the catalog file and rebuilt when
// the catalog loads, destroyed with its drop or its catalog, and given up
// when a table it reads goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/table_def.h"
#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows = std::vector<std::string>;

// Follows derived tables through reloading, dropping, the end of a session and a change of path.
// There is no SetUp here, since some tests must reload or alter the catalog before the data is
// opened; the others call OpenWith themselves.
class DerivedLifecycleTest : public RelationalTest {};

TEST_F(DerivedLifecycleTest, StoredDerivedTablesAreRebuiltWhenTheCatalogLoads) {
    // Shelved reads Gins, so on loading the rebuilt tree of one derived table has to serve as an
    // operand of another.
    ASSERT_TRUE(ReloadBarWith(
        {{"Gins", "drink NJOIN ingred RESTRICT (item = ^gin^) PROJECT (drink, item)"},
         {"Shelved", "Gins PRODUCT shelf"}}))
        << TakeErrors();
    EXPECT_EQ(Def("Gins").expression,
              "drink NJOIN ingred RESTRICT (item = ^gin^) PROJECT (drink, item)");
    OpenWith(SmallBar());
    TableHandle gins = Open("Gins");
    EXPECT_EQ(Walk(gins), (Rows{"Martini|Gin", "Gin Fizz|Gin"}));
    TableHandle shelved = Open("Shelved");
    EXPECT_EQ(Walk(shelved),
              (Rows{"Martini|Gin|A1", "Martini|Gin|B2", "Gin Fizz|Gin|A1", "Gin Fizz|Gin|B2"}));
    // Gins counts as its two base tables, Drink and Ingred. With Shelf that makes three row
    // numbers of four bytes and one further byte, 13.
    EXPECT_EQ(DB_GETREFSIZE(user(), shelved), 13);
}

TEST_F(DerivedLifecycleTest, CatalogWithABadStoredExpressionDoesNotLoad) {
    ASSERT_TRUE(ReloadBarWith({{"Odd", "drink NJOIN ingred"}})) << TakeErrors();
    // The catalog has to leave memory first, so that the load below reads the altered file.
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
    // The stored expression now names a table the catalog does not have.
    const fs::path file = folder().Host("bar.sc");
    Bytes bytes = ReadBytes(file);
    const std::string stored = "drink NJOIN ingred";
    auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    ASSERT_NE(at, bytes.end());
    // "drink NJOIN " is 12 characters long, so the copy starts at the table name, which the
    // message calls position 13. Both names have six letters, so nothing else in the file shifts.
    std::copy_n("nobody", 6, at + 12);
    WriteBytes(file, bytes);
    EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", CatalogPath().c_str()), 0);
    EXPECT_NE(TakeErrors().find("Syntax error at posn 13: Table Name \"nobody\" in relational "
                                "expression does not exist."),
              std::string::npos);
    // A failed load must not leave a partly built catalog behind.
    EXPECT_EQ(FindLoadedCatalog("BAR"), 0);
}

TEST_F(DerivedLifecycleTest, DroppingADerivedTableClosesItsCursors) {
    OpenWith(SmallBar());
    ASSERT_TRUE(Create("V", "drink NJOIN ingred")) << TakeErrors();
    TableHandle mine = DB_OPENTABLE(user(), "V");
    ASSERT_NE(mine, 0);
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    TableHandle theirs = DB_OPENTABLE(other, "V");
    ASSERT_NE(theirs, 0) << TakeErrors(other);
    uint8_t found = 0;
    // The other session's cursor stands on a row when the table is dropped. The drop still
    // succeeds, and both old handles are refused afterwards.
    ASSERT_EQ(DB_GETFIRSTROW(other, theirs, &found), 1);
    ASSERT_EQ(DB_DROPTABLE(user(), "V"), 1) << TakeErrors();
    EXPECT_EQ(DB_GETNEXTROW(other, theirs, &found), 0);
    EXPECT_NE(TakeErrors(other).find("Invalid table handle"), std::string::npos);
    EXPECT_EQ(DB_GETNEXTROW(user(), mine, &found), 0);
    TakeErrors();
    EXPECT_EQ(DB_OPENTABLE(user(), "V"), 0);
    TakeErrors();
    // The name is free again.
    EXPECT_TRUE(Create("V", "glass")) << TakeErrors();
}

// V reads Ingred directly and X reads it through V, so both lose their trees. V's definition stays
// in the catalog, where it can still be dropped but neither opened nor used in a new expression.
TEST_F(DerivedLifecycleTest, DroppingABaseTableGivesUpTheTreesThatReadIt) {
    OpenWith(SmallBar());
    ASSERT_TRUE(Create("V", "drink NJOIN ingred")) << TakeErrors();
    ASSERT_TRUE(Create("W", "glass PRODUCT shelf")) << TakeErrors();
    ASSERT_TRUE(Create("X", "v PROJECT (item)")) << TakeErrors();
    TableHandle v = DB_OPENTABLE(user(), "V");
    ASSERT_NE(v, 0);
    ASSERT_EQ(DB_DROPTABLE(user(), "Ingred"), 1) << TakeErrors();
    uint8_t found = 0;
    EXPECT_EQ(DB_GETFIRSTROW(user(), v, &found), 0);
    TakeErrors();
    EXPECT_EQ(DB_OPENTABLE(user(), "V"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Invalid join tree in \"GetLeftTable\".",
                                    "Error in \"DB_OpenTable\"."}));
    EXPECT_EQ(DB_OPENTABLE(user(), "X"), 0);
    TakeErrors();
    EXPECT_FALSE(Create("Y", "v RESTRICT (item = ^gin^)"));
    EXPECT_NE(TakeErrors().find("can not be used"), std::string::npos);
    // A tree over other tables is untouched.
    EXPECT_EQ(RowsOf("w").size(), 6u);
    // Dropping the derived table that lost its tree still works.
    EXPECT_EQ(DB_DROPTABLE(user(), "V"), 1);
}

TEST_F(DerivedLifecycleTest, EndingTheSessionReleasesOpenTrees) {
    OpenWith(SmallBar());
    // Nests a restriction inside an outer join, so that releasing V has more than one level to
    // free.
    ASSERT_TRUE(Create("V", "drink LOJOIN (ingred RESTRICT (amount > 1))")) << TakeErrors();
    ASSERT_TRUE(Create("U", "drink UNION menu")) << TakeErrors();
    UserHandle other = DB_INIT("Other", 0);
    ASSERT_NE(other, 0);
    for (const char* name : {"V", "U"}) {
        TableHandle table = DB_OPENTABLE(other, name);
        ASSERT_NE(table, 0);
        uint8_t found = 0;
        // Moves the cursor first, so the trees are released while standing on a row.
        ASSERT_EQ(DB_GETLASTROW(other, table, &found), 1);
        ASSERT_TRUE(found);
    }
    // Left open: DB_EXIT (and then the unload) release the cursors and the
    // trees; the sanitizer build checks that nothing leaks.
    DB_EXIT(other);
    // With the other session gone, its open cursors must not stop the catalog from being closed
    // and unloaded.
    ASSERT_EQ(DB_CLOSECATALOG(user(), "BAR"), 1) << TakeErrors();
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
}

// The tree exists before Glass gets its new path, so opening Sized must use the path in force at
// that time. The rows are supplied after the change: Pint, with 20, passes the condition, while
// Shot, with 1, does not.
TEST_F(DerivedLifecycleTest, PathsSetAfterTheDefinitionAreFollowed) {
    ASSERT_TRUE(ReloadBarWith({{"Sized", "glass RESTRICT (size > 5)"}})) << TakeErrors();
    std::filesystem::create_directory(folder().Host("glasses"));
    ASSERT_EQ(DB_SETTABLEPATH(user(), "Glass", folder().Dos("glasses").c_str()), 1) << TakeErrors();
    OpenWith({{"Glass", {{"Pint", "20"}, {"Shot", "1"}}}});
    TableHandle table = Open("Sized");
    EXPECT_EQ(Walk(table), (Rows{"Pint|20"}));
}

}  // namespace
}  // namespace vn::engine::testing
