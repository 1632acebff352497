// DB_IMPORTROW and DB_IMPORTFROM: rows of another open table, columns
// matched by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/engine_state.h"
#include "engine/core/table_object.h"
#include "transfer_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows_ = std::vector<std::string>;

class RowImportTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        drink_ = Open("Drink");
        AddRows(drink_, {"Name = ^Martini^, Price = 4, Made = ^19930101^, Glass = ^Cocktail^",
                         "Name = ^Gin Fizz^, Price = 3.5",
                         "Name = ^Ale^, Price = 2.25, Glass = ^Pint^"});
    }

    bool TemporaryTableThere() {
        return FindOpenTableDef(kTemporary) != nullptr || FindTableDefNotOpened(kTemporary);
    }

    static constexpr const char* kTemporary = "@@@VN@@5";
    TableHandle drink_ = 0;
};

TEST_F(RowImportTest, ImportRowCopiesTheColumnsOfTheSameName) {
    TableHandle menu = Open("Menu");
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), drink_, &found), 1);
    ASSERT_EQ(DB_IMPORTROW(user(), menu, drink_), 1) << TakeErrors();
    // Menu has Name and Made; Note has no source and keeps its default.
    EXPECT_EQ(Rows(menu), (Rows_{"Martini     |19930101|" + std::string(20, ' ')}));
}

TEST_F(RowImportTest, DatesKeepTheirDayWhateverTheSessionFormat) {
    // A Date column's stored text is canonical; a date typed into a
    // Character column is in the session's format. Both reach Menu's Made
    // as the same day.
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DD/MM/YYYY"), 1) << TakeErrors();
    TableHandle plan = Open("Plan");
    AddRows(plan, {"Name = ^Gin^, Made = ^03/02/2001^", "Name = ^Rum^"});
    TableHandle menu = Open("Menu");
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), drink_, &found), 1);
    ASSERT_EQ(DB_IMPORTROW(user(), menu, drink_), 1) << TakeErrors();
    ASSERT_EQ(DB_IMPORTFROM(user(), menu, "BAR", "Plan"), 1) << TakeErrors();
    const std::string note(20, ' ');
    EXPECT_EQ(Rows(menu), (Rows_{"Martini     |19930101|" + note, "Gin         |20010203|" + note,
                                 "Rum         |        |" + note}));
    EXPECT_EQ(Session(user()).defaultDateFormat, "DD/MM/YYYY");

    AddRows(plan, {"Name = ^Ale^, Made = ^31/02/2001^"});
    EXPECT_EQ(DB_GETLASTROW(user(), plan, &found), 1);
    EXPECT_EQ(DB_IMPORTROW(user(), menu, plan), 0);
    const std::string errors = TakeErrors();
    EXPECT_TRUE(errors.starts_with("Error formatting the date in column \"Made\" - ")) << errors;
    EXPECT_TRUE(errors.ends_with(Joined({"Error adding row.", "Error in \"DB_ImportRow\"."})))
        << errors;
}

TEST_F(RowImportTest, ImportRowNeedsTheSourceOnARow) {
    TableHandle copy = Open("DrinkCopy");
    TableHandle source = Open("Menu");  // a fresh cursor is on no row
    EXPECT_EQ(DB_IMPORTROW(user(), copy, source), 0);
    EXPECT_EQ(TakeErrors(),
              "Error in \"DB_ImportRow\". Before importing data from a table row, you must move "
              "the table cursor to point to a particular row (e.g. by calling one of the "
              "\"DB_Get...\" routines).");
    EXPECT_EQ(DB_IMPORTROW(user(), copy, 0), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    EXPECT_TRUE(Rows(copy).empty());
}

TEST_F(RowImportTest, ImportRowReportsAFailedAdd) {
    TableHandle copy = Open("DrinkCopy");
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), drink_, &found), 1);
    ASSERT_EQ(DB_IMPORTROW(user(), copy, drink_), 1) << TakeErrors();
    EXPECT_EQ(DB_IMPORTROW(user(), copy, drink_), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("is not unique."), std::string::npos) << errors;
    EXPECT_TRUE(errors.ends_with(Joined({"Error adding row.", "Error in \"DB_ImportRow\"."})))
        << errors;
}

TEST_F(RowImportTest, ACaretInASourceValueIsRefused) {
    TableHandle copy = Open("DrinkCopy");
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), drink_, &found), 1);
    // A caret in the source row's Glass ("Coc^tail"), as a row written by
    // another program could hold.
    OpenTable* open = FindOpenTable(drink_);
    const ColumnMapEntry& glass = open->columns[3];
    ASSERT_EQ(glass.column->name, "Glass");
    glass.base->Buffer()[static_cast<std::size_t>(glass.offset) + 3] = '^';
    EXPECT_EQ(DB_IMPORTROW(user(), copy, drink_), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Closing ^ character expected in set expression.",
                                    "Error adding row.", "Error in \"DB_ImportRow\"."}));
    EXPECT_TRUE(Rows(copy).empty());
}

TEST_F(RowImportTest, ImportFromAddsEveryRowOfTheExpression) {
    TableHandle copy = Open("DrinkCopy");
    ASSERT_EQ(DB_IMPORTFROM(user(), copy, "BAR", "Drink RESTRICT (Price > 3)"), 1)
        << TakeErrors();
    EXPECT_EQ(Rows(copy), (Rows_{DrinkRow("Martini", "  4.00", "19930101", "Cocktail"),
                                 DrinkRow("Gin Fizz", "  3.50", "", "Rocks")}));
    EXPECT_FALSE(TemporaryTableThere());
}

TEST_F(RowImportTest, ImportFromItsOwnTableTakesOnlyTheRowsThatWereThere) {
    // Tally's key is an AutoKey, so each imported row is new: without a stop
    // the import would meet its own new rows as more source rows and never
    // end.
    TableHandle tally = Open("Tally");
    AddRows(tally, {"Label = ^one^", "Label = ^two^"});
    ASSERT_EQ(DB_IMPORTFROM(user(), tally, "BAR", "Tally PROJECT (Label)"), 1) << TakeErrors();
    EXPECT_EQ(Rows(tally), (Rows_{"   1|one     ", "   2|two     ", "   3|one     ",
                                  "   4|two     "}));
    // With a given key every row comes back as a duplicate.
    EXPECT_EQ(DB_IMPORTFROM(user(), drink_, "BAR", "Drink"), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("is not unique."), std::string::npos) << errors;
    EXPECT_EQ(Rows(drink_).size(), 3u);
    EXPECT_FALSE(TemporaryTableThere());
}

TEST_F(RowImportTest, ImportFromMessages) {
    TableHandle copy = Open("DrinkCopy");
    EXPECT_EQ(DB_IMPORTFROM(user(), copy, "", "Drink"), 0);
    EXPECT_EQ(TakeErrors(), "\"DB_ImportFrom\" must specify a catalog name.");
    EXPECT_EQ(DB_IMPORTFROM(user(), copy, nullptr, "Drink"), 0);
    EXPECT_EQ(TakeErrors(), "\"DB_ImportFrom\" must specify a catalog name.");
    EXPECT_EQ(DB_IMPORTFROM(user(), copy, "BAR", ""), 0);
    EXPECT_EQ(TakeErrors(), "\"DB_ImportFrom\" must specify a relational expression.");
    EXPECT_EQ(DB_IMPORTFROM(user(), copy, "BAR", "Drink NOSUCH"), 0);
    const std::string errors = TakeErrors();
    EXPECT_TRUE(errors.ends_with("Invalid relational expression in \"DB_ImportFrom\"."))
        << errors;
    EXPECT_FALSE(TemporaryTableThere());

    // A failing add: the rows before stay, the temporary table goes.
    AddRows(copy, {"Name = ^Gin Fizz^"});
    EXPECT_EQ(DB_IMPORTFROM(user(), copy, "BAR", "Drink"), 0);
    const std::string failed = TakeErrors();
    EXPECT_TRUE(failed.ends_with(Joined({"Error adding row.", "Error in \"DB_ImportFrom\"."})))
        << failed;
    EXPECT_EQ(Rows(copy).size(), 2u);
    EXPECT_FALSE(TemporaryTableThere());
}

}  // namespace
}  // namespace vn::engine::testing
