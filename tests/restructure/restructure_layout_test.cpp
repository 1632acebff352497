// A catalog whose table changed between runs, opened over existing data:
// which changes copy the rows, and what the new data file holds.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "engine/core/index_check.h"
#include "engine/core/key_defs.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

class RestructureLayoutTest : public RestructureTest {
protected:
    // The new data file's header: no deleted rows, the old AutoKey counter,
    // and exactly the table's catalog entry of the second run between byte
    // 10 and H.
    void ExpectNewHeader(uint32_t counter) {
        const TableHeader header = ItemHeader();
        EXPECT_EQ(header.deletedCount, 0u);
        EXPECT_EQ(header.lastAutoKey, counter);
        const Bytes bytes = ItemBytes();
        ASSERT_GE(bytes.size(), header.headerSize);
        ASSERT_GT(header.headerSize, 10);
        const Bytes embedded(bytes.begin() + 10, bytes.begin() + header.headerSize);
        const Bytes entry = ItemCatalogEntry(embedded.size());
        ASSERT_EQ(entry.size(), embedded.size());
        for (std::size_t i = 0; i < entry.size(); ++i)
            ASSERT_EQ(embedded[i], entry[i]) << "entry byte " << i << " (file byte " << i + 10 << ")";
        ASSERT_NE(Item(), nullptr);
        EXPECT_EQ(Item()->headerImage[8] | Item()->headerImage[9] << 8, header.headerSize);
    }

    // Every index of Item is attached, sound, and holds one key per row.
    void ExpectIndexesOfRows(std::size_t rows) {
        TableDef* item = Item();
        ASSERT_NE(item, nullptr);
        for (const auto& index : item->indexes) {
            SCOPED_TRACE("index " + std::to_string(index->sequenceNumber));
            EXPECT_FALSE(index->needsRebuild);
            ASSERT_TRUE(IndexAttached(*index));
            EXPECT_EQ(index->btree->header.keyCount, rows);
            char name[16];
            std::snprintf(name, sizeof name, "item.%03u", index->sequenceNumber);
            const Bytes file = FileBytes(name);
            EXPECT_EQ(CheckBtreeImage(std::string_view(reinterpret_cast<const char*>(file.data()),
                                                       file.size())),
                      std::vector<std::string>{});
        }
    }

    // The rows of a first-version table after the change, through a cursor.
    std::vector<std::string> ColumnThroughCursor(const char* column) {
        std::vector<std::string> values;
        TableHandle table = DB_OPENTABLE(user(), "Item");
        EXPECT_NE(table, 0) << TakeErrors();
        if (!table) return values;
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found && values.size() < 10) {
            char text[256] = {};
            EXPECT_EQ(DB_GETTEXT(user(), table, column, text), 1) << TakeErrors();
            values.emplace_back(text::TrimRight(text));
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        DB_CLOSETABLE(user(), table);
        return values;
    }
};

// Names, defaults and policies are not part of the row layout: the data and
// index files stay exactly as they were.
TEST_F(RestructureLayoutTest, RenamedColumnLeavesEveryFileAsItWas) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    const auto before = DataFiles();
    TableLayout after = ItemV1();
    ColumnById(after, 2).name = "Title";
    ColumnById(after, 2).defaultText = "none";
    after.characterOverflows = 1;
    after.indexes = {"Title"};
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    EXPECT_EQ(DataFiles(), before);
    EXPECT_EQ(ColumnThroughCursor("Title"), (std::vector<std::string>{"Gin", "Martini", "Negroni"}));
}

TEST_F(RestructureLayoutTest, WidenedCharacterColumnPadsEveryLiveRow) {
    MakeData(ItemV1(), ItemRowsV1(), 7);
    const Bytes note = FileBytes("note.dat");
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 20;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();

    auto row = [](const char* code, const char* name, const char* price, const char* made,
                  const char* num) {
        return " " + Left(code, 6) + Left(name, 20) + Right(price, 6) + Left(made, 8) +
               Right(num, 4);
    };
    EXPECT_EQ(ItemRows(), (std::vector<std::string>{row("A1", "Gin", "3.50", "19930101", "1"),
                                                    row("B2", "Martini", "14.00", "19930202", "2"),
                                                    row("D4", "Negroni", "", "", "4")}));
    ExpectNewHeader(7);
    ExpectIndexesOfRows(3);
    EXPECT_EQ(FileBytes("note.dat"), note) << "an unchanged table was rewritten";
    EXPECT_TRUE(PendingFilesLeft().empty());
}

// Storage order decides where each value lies in a row: a change of order
// alone must move the values.
TEST_F(RestructureLayoutTest, PureChangeOfColumnOrderMovesTheValues) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    TableLayout after = ItemV1();
    std::swap(after.columns[0], after.columns[1]);  // Name, Code, ...
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    auto row = [](const char* name, const char* code, const char* price, const char* made,
                  const char* num) {
        return " " + Left(name, 10) + Left(code, 6) + Right(price, 6) + Left(made, 8) +
               Right(num, 4);
    };
    EXPECT_EQ(ItemRows(), (std::vector<std::string>{row("Gin", "A1", "3.50", "19930101", "1"),
                                                    row("Martini", "B2", "14.00", "19930202", "2"),
                                                    row("Negroni", "D4", "", "", "4")}));
    ExpectNewHeader(4);
    ExpectIndexesOfRows(3);
    EXPECT_EQ(ColumnThroughCursor("Code"), (std::vector<std::string>{"A1", "B2", "D4"}));
}

TEST_F(RestructureLayoutTest, NewColumnTakesItsDefaultAndDroppedColumnGoes) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    TableLayout after = ItemV1();
    after.columns.erase(after.columns.begin() + 3);                      // Made
    after.columns.push_back({"Glass", kCharacter, 8, 0, "tumbler", 6});  // new
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    auto row = [](const char* code, const char* name, const char* price, const char* num) {
        return " " + Left(code, 6) + Left(name, 10) + Right(price, 6) + Right(num, 4) +
               Left("tumbler", 8);
    };
    EXPECT_EQ(ItemRows(), (std::vector<std::string>{row("A1", "Gin", "3.50", "1"),
                                                    row("B2", "Martini", "14.00", "2"),
                                                    row("D4", "Negroni", "", "4")}));
    ExpectNewHeader(4);
}

// A column keeps its data through a change of name together with a change of
// position: columns are matched by Id.
TEST_F(RestructureLayoutTest, ColumnsAreMatchedByIdNotByName) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    TableLayout after = ItemV1();
    // "Code" now names a new column; the old Code (Id 1) is called "Ref".
    after.columns = {{"Ref", kCharacter, 6, 0, "", 1},
                     {"Code", kCharacter, 3, 0, "x", 9},
                     {"Name", kCharacter, 10, 0, "", 2},
                     {"Price", kNumeric, 6, 2, "", 3},
                     {"Made", kDate, 0, 0, "", 4},
                     {"Num", kAutoKey, 4, 0, "", 5}};
    after.primaryKey = "Ref";
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    const std::vector<std::string> rows = ItemRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], " " + Left("A1", 6) + Left("x", 3) + Left("Gin", 10) + Right("3.50", 6) +
                           "19930101" + Right("1", 4));
}

TEST_F(RestructureLayoutTest, AddedIndexCopiesTheRowsAndRebuildsEveryIndex) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    const Bytes rowsBefore = [&] {
        Bytes bytes = ItemBytes();
        return Bytes(bytes.begin() + ItemHeader().headerSize, bytes.end());
    }();
    TableLayout after = ItemV1();
    after.indexes.push_back("Price");
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    ASSERT_NE(Item(), nullptr);
    EXPECT_EQ(Item()->indexes.size(), 3u);
    ExpectNewHeader(4);
    ExpectIndexesOfRows(3);
    // The same layout: the live rows are copied unchanged, the deleted one
    // left behind.
    std::vector<std::string> expected = ItemRowsV1();
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(ItemRows(), expected);
    EXPECT_NE(rowsBefore.size(), 0u);
}

TEST_F(RestructureLayoutTest, TableWithoutRowsIsRebuiltEmpty) {
    MakeData(ItemV1(), {}, 0);
    TableLayout after = ItemV1();
    ColumnById(after, 3).type = kAutoKey;  // refused only for a value
    ColumnById(after, 3).decimals = 0;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    EXPECT_TRUE(ItemRows().empty());
    ExpectNewHeader(0);
    EXPECT_EQ(ItemBytes().size(), ItemHeader().headerSize);
}

// Dates go across as they are stored, whatever the session's date format.
TEST_F(RestructureLayoutTest, DatesSurviveUnderAnotherSessionDateFormat) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DD/MM/YYYY"), 1) << TakeErrors();
    TableLayout after = ItemV1();
    ColumnById(after, 1).width = 8;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    const std::vector<std::string> rows = ItemRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(1 + 8 + 10 + 6, 8), "19930101");
    EXPECT_EQ(rows[1].substr(1 + 8 + 10 + 6, 8), "19930202");
    EXPECT_EQ(Session(user()).defaultDateFormat, "DD/MM/YYYY");
}

// A row that gives no value to any column of the new layout is still copied:
// every column takes what a new row takes.
TEST_F(RestructureLayoutTest, RowWithNoValueKeptIsCopiedWithDefaults) {
    MakeData(ItemV1(), {ItemRow("A1", "Gin", "", "", "1")}, 1);
    TableLayout after;
    after.columns = {{"Glass", kCharacter, 8, 0, "tumbler", 10},
                     {"Size", kNumeric, 4, 0, "", 11}};
    after.primaryKey = "Glass";
    after.indexes.clear();
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    EXPECT_EQ(ItemRows(), (std::vector<std::string>{" " + Left("tumbler", 8) + "    "}));
}

// Values go across through a values expression: blanks in front, commas and
// bytes outside ASCII must come out as they went in.
TEST_F(RestructureLayoutTest, ValuesKeepLeadingBlanksCommasAndOtherBytes) {
    MakeData(ItemV1(), {ItemRow("A1", "  Ale", "3.50", "", "1"),
                        ItemRow("B2", "Gin, dry", "4.00", "", "2"),
                        ItemRow("C3", "Caf\xE9 = x", "1.00", "", "3")},
             3);
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 12;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    std::vector<std::string> names;
    for (const std::string& row : ItemRows()) names.push_back(FieldOf(after, row, 2));
    EXPECT_EQ(names, (std::vector<std::string>{Left("  Ale", 12), Left("Gin, dry", 12),
                                               Left("Caf\xE9 = x", 12)}));
}

// The catalog opened again after a restructure finds nothing to do.
TEST_F(RestructureLayoutTest, SecondOpenOfTheChangedCatalogTouchesNothing) {
    MakeData(ItemV1(), ItemRowsV1(), 4);
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 12;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "SHOP"), 1) << TakeErrors();
    const auto files = DataFiles();
    ASSERT_EQ(DB_LOADCATALOG(user(), "SHOP", folder().Dos("shop2.sc").c_str()), 1) << TakeErrors();
    ASSERT_EQ(DB_OPENCATALOG(user(), "SHOP"), 1) << TakeErrors();
    EXPECT_EQ(DataFiles(), files);
}

}  // namespace
}  // namespace vn::engine::testing
