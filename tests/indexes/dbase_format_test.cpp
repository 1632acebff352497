// The dBASE format object: what it holds, its column rule, the query it
// would hand to a data source, and its fetched-row readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dbase_format.h"
#include "engine/core/schema_rules.h"
#include "indexes_test_support.h"

namespace vn::engine::testing {
namespace {

// The tables here are built directly on a TableDef, without the DB_ calls, so that the format
// object can be tried on its own. MakeTable returns a reference that stays good until TearDown
// frees the definition behind it.
class DbaseFormatTest : public StoreTest {
protected:
    // A dBASE-format table made by hand in the loaded catalog.
    TableDef& MakeTable(const std::string& fileName) {
        auto created = NewTableDef();
        EXPECT_TRUE(created.object);
        TableDef& table = *created.object;
        table.name = "Stock";
        table.dataFormat = kDbaseFormat;
        table.catalog = Store().handle;
        // This is the table's own file name, not the dBASE one. Attaching must leave it alone,
        // which the first test checks.
        table.fileName = "Stock.vns";
        // The handle is recorded before the attach, so a definition whose attach fails is freed as
        // well.
        handles_.push_back(created.handle);
        EXPECT_TRUE(AttachDbaseFormat(Session(user()), table, fileName)) << TakeErrors();
        return table;
    }

    // The definitions are freed first, while the loaded catalog that their catalog field refers to
    // is still there. The base class takes the store down after them.
    void TearDown() override {
        for (TableDefHandle handle : handles_) FreeTableDef(handle);
        StoreTest::TearDown();
    }

private:
    // Holds only what MakeTable created. A test that calls NewTableDef itself must also free the
    // result itself.
    std::vector<TableDefHandle> handles_;
};

TEST_F(DbaseFormatTest, HoldsItsFileNameAndDescription) {
    TableDef& table = MakeTable("STOCK.DBF");
    ASSERT_TRUE(table.formatObject);
    const DbaseFormatObject& format = *table.formatObject;
    EXPECT_EQ(format.FileName(), "STOCK.DBF");
    EXPECT_EQ(format.Description(), "dBASE II,III,IV");
    EXPECT_EQ(DbaseFormatObject::kRowIdColumn, "RowId");
    EXPECT_EQ(format.Owner(), table.ownHandle);
    EXPECT_TRUE(table.foreignFormat);
    EXPECT_EQ(table.foreignFileName, "STOCK.DBF");
    EXPECT_EQ(table.fileName, "Stock.vns");
}

// The limit counts the whole name with its dot and extension: "ABCDEFGH.DBF" is 8 + 1 + 3 = 12
// characters and passes, while one more letter makes 13 and is refused.
TEST_F(DbaseFormatTest, FileNamesOverTwelveCharactersAreRefused) {
    auto created = NewTableDef();
    ASSERT_TRUE(created.object);
    TableDef& table = *created.object;
    EXPECT_TRUE(AttachDbaseFormat(Session(user()), table, "ABCDEFGH.DBF"));
    EXPECT_EQ(TakeErrors(), "");
    // The accepted attach set these three fields. They are put back by hand so that the checks
    // after the refused attach show that it set none of them.
    table.formatObject.reset();
    table.foreignFormat = false;
    table.foreignFileName.clear();
    EXPECT_FALSE(AttachDbaseFormat(Session(user()), table, "ABCDEFGHI.DBF"));
    EXPECT_EQ(TakeErrors(), "Name is too long. Maximum of 12 characters.");
    EXPECT_FALSE(table.formatObject);
    EXPECT_FALSE(table.foreignFormat);
    EXPECT_EQ(table.foreignFileName, "");
    FreeTableDef(created.handle);
}

TEST_F(DbaseFormatTest, AutoKeyColumnsAreNotAccepted) {
    TableDef& table = MakeTable("STOCK.DBF");
    SessionRecord& s = Session(user());
    // The error text is read once after all three types, so accepting a column must also be
    // silent.
    for (int16_t type : {1, 2, 3}) EXPECT_TRUE(table.formatObject->AcceptsColumnType(s, type));
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_FALSE(table.formatObject->AcceptsColumnType(s, 4));
    EXPECT_EQ(TakeErrors(), "AutoKey columns are not allowed for tables in dBASE format.");
}

TEST_F(DbaseFormatTest, OpeningBuildsTheQueryAndFails) {
    TableDef& table = MakeTable("STOCK.DBF");
    SessionRecord& s = Session(user());
    ASSERT_TRUE(DefineColumn(s, table, "Part", 1, 10, 0, "", 1));
    ASSERT_TRUE(DefineColumn(s, table, "Count", 2, 5, 0, "", 2));
    // The columns come in the order they were defined, with the row id column added last. As long
    // as tablePath is empty, the file is looked for in the store's folder.
    EXPECT_EQ(table.formatObject->QueryText(table),
              "SELECT Part,Count,RowId FROM " + folder().Dos() + "STOCK.DBF");
    // A table path replaces that folder. It is put directly in front of the file name, so it has
    // to bring its own closing backslash.
    table.tablePath = "D:\\DATA\\";
    EXPECT_EQ(table.formatObject->QueryText(table),
              "SELECT Part,Count,RowId FROM D:\\DATA\\STOCK.DBF");
    // The format object reports just this one line. The closing line that names the DB_ function
    // is added further up, as TableCannotBeOpened shows.
    EXPECT_FALSE(table.formatObject->Open(s, table));
    EXPECT_EQ(TakeErrors(), "No data source is available for the dBASE table \"Stock\".");
}

TEST_F(DbaseFormatTest, FetchedRowIsReadByPosition) {
    TableDef& table = MakeTable("STOCK.DBF");
    SessionRecord& s = Session(user());
    DbaseFormatObject& format = *table.formatObject;
    std::string text = "unchanged";
    int length = -1;
    // No row fetched: every position is out of range and the row id is 0.
    EXPECT_FALSE(format.ColumnText(s, 1, text));
    EXPECT_EQ(TakeErrors(), "Column position out of range.");
    EXPECT_EQ(format.RowId(), 0);

    // The last value of a fetched row is the row id and the ones before it are the columns, so
    // this row has columns 1 and 2. The id "  42" is read as 42 in spite of its leading blanks.
    format.SetFetchedRow({"Cork", "", "  42"});
    EXPECT_TRUE(format.ColumnText(s, 1, text));
    EXPECT_EQ(text, "Cork");
    EXPECT_TRUE(format.ColumnTextLength(s, 1, length));
    EXPECT_EQ(length, 4);
    // An empty column is a successful read of length 0, unlike a position out of range, which
    // returns false.
    EXPECT_TRUE(format.ColumnTextLength(s, 2, length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(format.RowId(), 42);
    EXPECT_EQ(TakeErrors(), "");
    // The row id is not a column; neither is anything outside 1 to 2.
    for (int position : {0, -1, 3, 30000}) {
        SCOPED_TRACE(position);
        // Set again for each position, so that the check below proves that this very call left the
        // caller's text untouched.
        text = "unchanged";
        EXPECT_FALSE(format.ColumnText(s, position, text));
        EXPECT_EQ(text, "unchanged");
        EXPECT_FALSE(format.ColumnTextLength(s, position, length));
        EXPECT_EQ(TakeErrors(),
                  Joined({"Column position out of range.", "Column position out of range."}));
    }
    // Now there is one column, and "x12" stands in the row id's place. Text that is not a number
    // gives 0, the same answer as when no row has been fetched.
    format.SetFetchedRow({"Cork", "x12"});
    EXPECT_EQ(format.RowId(), 0);
}

TEST_F(DbaseFormatTest, EveryOtherOperationFails) {
    TableDef& table = MakeTable("STOCK.DBF");
    EXPECT_FALSE(table.formatObject->Unsupported(Session(user())));
    EXPECT_EQ(TakeErrors(), "The operation is not available for a table in dBASE format.");
}

// The format object as the definition rules and the cursors meet it.
class DbaseTableTest : public CatalogTest {
protected:
    // Builds the table through the public calls, writes the catalog and loads it again by name, so
    // the tests meet a definition that has been through the catalog file.
    void SetUp() override {
        CatalogTest::SetUp();
        const std::string path = folder().Dos("shop.sc");
        CatalogHandle catalog = DB_CREATECATALOG(user(), "SHOP", path.c_str());
        ASSERT_NE(catalog, 0) << TakeErrors();
        TableDefHandle stock = DB_DEFINETABLE(user(), catalog, "Stock", "STOCK.DBF", "stock", 2);
        ASSERT_NE(stock, 0) << TakeErrors();
        ASSERT_EQ(DB_DEFINECOLUMN(user(), stock, "Part", 1, 10, 0, "", 1), 1) << TakeErrors();
        // The refused column is a failure of this call alone: the table can still be given its
        // key, written and loaded with Part as its only column.
        EXPECT_EQ(DB_DEFINECOLUMN(user(), stock, "Num", 4, 5, 0, "", 2), 0);
        EXPECT_EQ(TakeErrors(), "AutoKey columns are not allowed for tables in dBASE format.");
        ASSERT_EQ(DB_DEFINEPK(user(), stock, "Part"), 1) << TakeErrors();
        ASSERT_EQ(DB_WRITECATALOG(user(), catalog), 1) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "SHOP", path.c_str()), 1) << TakeErrors();
    }
};

TEST_F(DbaseTableTest, DefinedTableCarriesItsFormatObject) {
    TableDef* stock = FindTableDefNotOpened("Stock");
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(stock->formatObject);
    EXPECT_EQ(stock->formatObject->FileName(), "STOCK.DBF");
    EXPECT_EQ(stock->formatObject->Owner(), stock->ownHandle);
    EXPECT_EQ(stock->fileName, "Stock.vns");
}

// A dBASE table does not keep its catalog from opening; only opening the table itself fails. The
// format's own message comes first, then the closing line of the DB_ call, and no cursor stays
// behind in the session.
TEST_F(DbaseTableTest, TableCannotBeOpened) {
    ASSERT_EQ(DB_OPENCATALOG(user(), "SHOP"), 1) << TakeErrors();
    EXPECT_EQ(DB_OPENTABLE(user(), "Stock"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"No data source is available for the dBASE table \"Stock\".",
                                    "Error in \"DB_OpenTable\"."}));
    EXPECT_EQ(Session(user()).openTables.Count(), 0);
}

}  // namespace
}  // namespace vn::engine::testing
