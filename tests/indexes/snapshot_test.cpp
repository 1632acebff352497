// DB_CREATESNAPSHOTTABLE and DB_ERASESNAPSHOTTABLE: the checks, the shape of
// the new table, clean-up after a failure, the files of a snapshot, and a
// snapshot filled from a join.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "engine/core/snapshot.h"
#include "indexes_test_support.h"

namespace vn::engine::testing {
namespace {

// Builds on the loaded but unopened STORE catalog. Tests of definitions alone work in that state;
// those that need rows call OpenStandardStore, and the join test calls WriteMakers before it so
// that both data files are in place when the catalog opens.
class SnapshotTest : public StoreTest {
protected:
    // A plain copy of what defines a column. The defaulted comparison covers each field, so one
    // EXPECT_EQ on two vectors checks names, types, sizes, defaults, ids and order together.
    struct Column {
        std::string name;
        ColumnType type;
        int width;
        int decimals;
        std::string defaultText;
        int32_t id;
        bool operator==(const Column&) const = default;
    };

    // Keeps the order of table.columns, so a column at the wrong position fails the comparison
    // even when its fields are right.
    static std::vector<Column> ColumnsOf(const TableDef& table) {
        std::vector<Column> columns;
        for (const auto& c : table.columns)
            columns.push_back({c->name, c->type, c->Width(), c->Decimals(), c->defaultText, c->id});
        return columns;
    }
    // The primary key is a list of pointers to columns; their names are taken in key order, which
    // matters for keys of several columns.
    static std::vector<std::string> KeyOf(const TableDef& table) {
        std::vector<std::string> names;
        for (const ColumnDef* c : table.primaryKey) names.push_back(c->name);
        return names;
    }
    // No trace of the temporary table in the catalog.
    void ExpectNoWorkTable() { EXPECT_EQ(Store().FindTable(kSnapshotWorkTable), nullptr); }

    // Format 1 is the one the engine accepts here; ChecksComeInOrder shows 0 and 2 refused. The
    // result is the engine's own, 1 for success and 0 for failure.
    int16_t Create(const char* name, const char* expression, int16_t format = 1) {
        return DB_CREATESNAPSHOTTABLE(user(), "STORE", name, expression, format);
    }

    // Maker's data file with three makers (one deleted).
    void WriteMakers() {
        SessionRecord& s = Session(user());
        TableDef& def = Table("Maker");
        // A failed ASSERT returns from this helper only, so the calling test would run on with an
        // incomplete Maker file.
        ASSERT_TRUE(CreateEmptyTableFile(s, def, DataFilePath(def))) << TakeErrors();
        FileRecordPtr file = MakeFileRecord(s, DataFilePath(def));
        ASSERT_TRUE(file && file->Open());
        // The first character is the row mark, a blank for a live row and an asterisk for a
        // deleted one. WOD is therefore stored but must not take part in a join.
        for (const std::string row : {" GLS Glassworks          ", " STL Steelworks          ",
                                      "*WOD Woodworks           "}) {
            // One mark, four characters of Maker and twenty of Title make 25. A row of another
            // length would shift the rows written after it.
            ASSERT_EQ(row.size(), 25u);
            // Writing at the current size appends, so the rows land in the order listed, after
            // what CreateEmptyTableFile wrote.
            ASSERT_TRUE(file->WriteAt(s, file->Size(s), row.data(), 25));
        }
        file->Close();
        // The header is decoded, changed and encoded back so that its other fields keep their
        // values. The count of 1 has to agree with the one row marked deleted above.
        TableHeader header = TableHeader::Decode(def.headerImage);
        header.deletedCount = 1;
        header.EncodeInto(def.headerImage);
        ASSERT_TRUE(WriteTableHeader(s, def)) << TakeErrors();
    }
};

TEST_F(SnapshotTest, ChecksComeInOrder) {
    struct Case {
        const char* catalog;
        const char* table;
        const char* expression;
        int16_t format;
        const char* message;
    };
    // Rows with two faults fix the order: an empty expression with format 2 gets the expression
    // message, and an unknown catalog with format 2 gets the format message. The catalog is looked
    // up last, as the final row shows with a valid format.
    const Case cases[] = {
        {nullptr, "Snap", "Item", 1, "\"DB_CreateSnapshotTable\" must specify a catalog name."},
        {"", nullptr, nullptr, 2, "\"DB_CreateSnapshotTable\" must specify a catalog name."},
        {"STORE", "", "Item", 1, "\"DB_CreateSnapshotTable\" must specify a table name."},
        {"STORE", "Snap", nullptr, 1,
         "\"DB_CreateSnapshotTable\" must specify a relational expression."},
        {"STORE", "Snap", "", 2,
         "\"DB_CreateSnapshotTable\" must specify a relational expression."},
        {"NOSUCH", "Snap", "Item", 2,
         "\"DB_CreateSnapshotTable\" - Data Format must be VNFormat_Vorn."},
        {"STORE", "Snap", "Item", 0,
         "\"DB_CreateSnapshotTable\" - Data Format must be VNFormat_Vorn."},
        {"NOSUCH", "Snap", "Item", 1, "Catalog \"NOSUCH\" has not been loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_CREATESNAPSHOTTABLE(user(), c.catalog, c.table, c.expression, c.format), 0);
        EXPECT_EQ(TakeErrors(), c.message);
    }
    // MaybeTable is used because Table records a test failure when the name is not found.
    EXPECT_EQ(MaybeTable("Snap"), nullptr);
}

TEST_F(SnapshotTest, SnapshotOfATableKeepsItsColumnsAndPrimaryKey) {
    ASSERT_EQ(Create("ItemCopy", "Item"), 1) << TakeErrors();
    EXPECT_EQ(TakeErrors(), "");
    // For a missing table this yields an empty definition after a recorded failure, so the checks
    // below fail instead of following a null pointer.
    TableDef& copy = Table("ItemCopy");
    EXPECT_EQ(copy.kind, kBaseTable);
    EXPECT_EQ(copy.dataFormat, kVornFormat);
    EXPECT_TRUE(copy.snapshot);
    EXPECT_EQ(copy.fileName, "ItemCopy.DAT");
    EXPECT_EQ(copy.indexBaseName, "ItemCopy");
    // Names, defaults and ids match Item's definition. Made was defined with width 0 and reports
    // 8, the length of a stored date.
    const std::vector<Column> expected = {
        {"Code", ColumnType::Character, 6, 0, "", 1},
        {"Name", ColumnType::Character, 20, 0, "nameless", 2},
        {"Price", ColumnType::Numeric, 7, 2, "0", 3},
        {"Made", ColumnType::Date, 8, 0, "", 4},
        {"Maker", ColumnType::Character, 4, 0, "", 5},
        {"Note", ColumnType::Character, 200, 0, "", 6},
        {"Memo", ColumnType::Character, 60, 0, "", 7},
        {"Wide", ColumnType::Character, 255, 0, "", 8},
    };
    EXPECT_EQ(ColumnsOf(copy), expected);
    EXPECT_EQ(KeyOf(copy), std::vector<std::string>{"Code"});
    // Item has three indexes, but only the one for its primary key is made for the copy. The
    // foreign key to Maker and the user index on Name are not carried over.
    ASSERT_EQ(copy.indexes.size(), 1u);
    EXPECT_EQ(copy.indexes[0]->sequenceNumber, 1);
    EXPECT_FALSE(copy.indexes[0]->duplicatesAllowed);
    EXPECT_TRUE(copy.foreignKeys.empty());
    ExpectNoWorkTable();
    // Nothing is written to disk for it.
    EXPECT_FALSE(FileThere(folder().Dos("ItemCopy.DAT")));
}

TEST_F(SnapshotTest, FileNameIsTheFirstEightCharactersOfTheName) {
    ASSERT_EQ(Create("SNAPSHOTTABLE1", "Maker"), 1) << TakeErrors();
    TableDef& snapshot = Table("SNAPSHOTTABLE1");
    // The file name is cut to eight characters and given the extension DAT, and the index files
    // use the same eight. The table keeps its full name, so two different table names can still
    // clash on disk.
    EXPECT_EQ(snapshot.fileName, "SNAPSHOT.DAT");
    EXPECT_EQ(snapshot.indexBaseName, "SNAPSHOT");
    EXPECT_EQ(snapshot.name, "SNAPSHOTTABLE1");
    // A second name with the same first eight characters has the same file.
    EXPECT_EQ(Create("SNAPSHOTTABLE2", "Maker"), 0);
    // The first line gives the cause and the second names the call that failed. The clash is found
    // on the file name, since the two table names differ.
    EXPECT_EQ(TakeErrors(),
              Joined({"A table with file name \"SNAPSHOT.DAT\" already exists in the Catalog.",
                      "Error in \"DB_CreateSnapshotTable\"."}));
    EXPECT_EQ(MaybeTable("SNAPSHOTTABLE2"), nullptr);
    ExpectNoWorkTable();
}

TEST_F(SnapshotTest, ResultWithoutItsKeyColumnsGetsARowNumber) {
    ASSERT_EQ(Create("Prices", "Item PROJECT (Price, Name)"), 1) << TakeErrors();
    TableDef& prices = Table("Prices");
    // Code, the key of Item, is not in the projection, so VN_RowNo is added at the end as an
    // AutoKey and becomes the key. The columns come in Item's order, Name before Price, although
    // the projection lists Price first, and ids are given afresh from 1.
    const std::vector<Column> expected = {
        {"Name", ColumnType::Character, 20, 0, "nameless", 1},
        {"Price", ColumnType::Numeric, 7, 2, "0", 2},
        {"VN_RowNo", ColumnType::AutoKey, 5, 0, "", 3},
    };
    EXPECT_EQ(ColumnsOf(prices), expected);
    EXPECT_EQ(KeyOf(prices), std::vector<std::string>{"VN_RowNo"});
    ASSERT_EQ(prices.indexes.size(), 1u);
    EXPECT_EQ(prices.primaryKeyIndex, prices.indexes[0].get());
    ExpectNoWorkTable();
}

TEST_F(SnapshotTest, AutoKeyColumnsOfTheResultHoldItsValues) {
    ASSERT_EQ(Create("Counts", "Counter"), 1) << TakeErrors();
    // Num is an AutoKey in Counter but a plain five-digit number here. It is still the key, and
    // since the result contains it no VN_RowNo is added.
    const std::vector<Column> expected = {
        {"Num", ColumnType::Numeric, 5, 0, "", 1},
        {"Label", ColumnType::Character, 10, 0, "", 2},
    };
    EXPECT_EQ(ColumnsOf(Table("Counts")), expected);
    EXPECT_EQ(KeyOf(Table("Counts")), std::vector<std::string>{"Num"});
}

TEST_F(SnapshotTest, InvalidExpressionLeavesNothingBehind) {
    // Counted before the call so that a table left behind under an unexpected name would show up
    // as well.
    const std::size_t tables = Store().tables.Count();
    EXPECT_EQ(Create("Snap", "Bottle RESTRICT (Code = ^A1^)"), 0);
    const std::string errors = TakeErrors();
    // Only the closing lines are compared in full. The text before them comes from the expression
    // itself and is merely required to name the unknown table Bottle.
    EXPECT_TRUE(
        errors.ends_with("\r\n-----------------------------------------------\r\n"
                         "Invalid relational expression in \"DB_CreateSnapshotTable\"."))
        << errors;
    EXPECT_NE(errors.find("Bottle"), std::string::npos) << errors;
    EXPECT_EQ(Store().tables.Count(), tables);
    EXPECT_EQ(MaybeTable("Snap"), nullptr);
    ExpectNoWorkTable();
}

TEST_F(SnapshotTest, ExistingTableNameFailsAndDropsTheWorkTable) {
    const std::size_t tables = Store().tables.Count();
    // The name differs from the existing Maker only in letter case, which is enough for a clash.
    // The existing table must come through unchanged, hence the look at its snapshot flag.
    EXPECT_EQ(Create("maker", "Item"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Table \"maker\" already exists in the Catalog.",
                                    "Error in \"DB_CreateSnapshotTable\"."}));
    EXPECT_EQ(Store().tables.Count(), tables);
    EXPECT_FALSE(Table("Maker").snapshot);
    ExpectNoWorkTable();
}

TEST_F(SnapshotTest, ColumnThatCannotBeDefinedRemovesTheNewTable) {
    const std::size_t tables = Store().tables.Count();
    // Both operands have a column named Maker.
    EXPECT_EQ(Create("Pairs", "Item PRODUCT Maker"), 0);
    // The message names Pairs as the table holding the first Maker column, so the new table
    // already exists when the second one is refused. It has to be taken out again along with the
    // work table, or the count below would be higher.
    EXPECT_EQ(TakeErrors(), Joined({"Column \"Maker\" already exists in table \"Pairs\".",
                                    "Error in \"DB_CreateSnapshotTable\"."}));
    EXPECT_EQ(Store().tables.Count(), tables);
    EXPECT_EQ(MaybeTable("Pairs"), nullptr);
    ExpectNoWorkTable();
    // The name and file are free again.
    EXPECT_EQ(Create("Pairs", "Maker"), 1) << TakeErrors();
}

TEST_F(SnapshotTest, DefinitionInAnOpenCatalogErasesFilesLeftAtItsPaths) {
    OpenStandardStore();
    // Filler bytes are put where the data file and first index of Makers will be. With the catalog
    // open, defining the snapshot has to delete both, so that old content can not pass for the new
    // table's rows.
    WriteBytes(HostOf("Makers.DAT"), Bytes(40, 'J'));
    WriteBytes(HostOf("Makers.001"), Bytes(40, 'J'));
    ASSERT_EQ(Create("Makers", "Maker"), 1) << TakeErrors();
    EXPECT_FALSE(FileThere(folder().Dos("Makers.DAT")));
    EXPECT_FALSE(FileThere(folder().Dos("Makers.001")));
    // The first open makes an empty data file and its index.
    TableHandle table = DB_OPENTABLE(user(), "Makers");
    ASSERT_NE(table, 0) << TakeErrors();
    // Starts at -1 so that a call that succeeds without setting the count is not taken for an
    // empty table.
    int32_t rows = -1;
    ASSERT_EQ(DB_GETNUMROWS(user(), table, &rows), 1) << TakeErrors();
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(FileThere(folder().Dos("Makers.001")));
}

TEST_F(SnapshotTest, EraseFindsTheTableOrFails) {
    // Unknown and null names fail alike, with the closing line alone and no line that names the
    // table.
    EXPECT_EQ(DB_ERASESNAPSHOTTABLE(user(), "Bottle"), 0);
    EXPECT_EQ(TakeErrors(), "Error in \"DB_EraseSnapshotTable\".");
    EXPECT_EQ(DB_ERASESNAPSHOTTABLE(user(), nullptr), 0);
    EXPECT_EQ(TakeErrors(), "Error in \"DB_EraseSnapshotTable\".");
}

TEST_F(SnapshotTest, EraseLeavesAnOrdinaryTableAlone) {
    OpenStandardStore();
    const Bytes data = ReadBytes(HostOf("item.dat"));
    // Erasing a table that is not a snapshot succeeds and does nothing, so a result of 1 does not
    // mean that files were deleted. The data file is compared byte by byte, the index files only
    // for being there.
    EXPECT_EQ(DB_ERASESNAPSHOTTABLE(user(), "item"), 1);
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(ReadBytes(HostOf("item.dat")), data);
    for (const char* file : {"item.001", "item.002", "item.003"})
        EXPECT_TRUE(FileThere(folder().Dos(file)));
}

TEST_F(SnapshotTest, EraseDeletesTheFilesAndKeepsTheDefinition) {
    OpenStandardStore();
    // The projection leaves out Code, so Names gets a VN_RowNo key, which the end of the test
    // relies on.
    ASSERT_EQ(Create("Names", "Item PROJECT (Name)"), 1) << TakeErrors();
    TableHandle table = DB_OPENTABLE(user(), "Names");
    ASSERT_NE(table, 0) << TakeErrors();
    ASSERT_EQ(DB_ADDROW(user(), table, "Name = ^Cork^"), 1) << TakeErrors();
    // Closed before the erase, so this cursor is not holding the files when they are deleted.
    ASSERT_EQ(DB_CLOSETABLE(user(), table), 1);
    ASSERT_TRUE(FileThere(folder().Dos("Names.DAT")));
    ASSERT_TRUE(FileThere(folder().Dos("Names.001")));
    // The table is found by name alone, without a catalog, and in other letter case than it was
    // created with.
    EXPECT_EQ(DB_ERASESNAPSHOTTABLE(user(), "NAMES"), 1);
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_FALSE(FileThere(folder().Dos("Names.DAT")));
    EXPECT_FALSE(FileThere(folder().Dos("Names.001")));
    ASSERT_NE(MaybeTable("Names"), nullptr);
    // Opened again it starts empty, and its row numbers start from 1.
    table = DB_OPENTABLE(user(), "Names");
    ASSERT_NE(table, 0) << TakeErrors();
    int32_t rows = -1;
    ASSERT_EQ(DB_GETNUMROWS(user(), table, &rows), 1) << TakeErrors();
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(DB_ADDROW(user(), table, "Name = ^Cap^"), 1) << TakeErrors();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_EQ(found, 1);
    // Cork had taken number 1 before the erase, so a counter that lived on would give Cap 2. The
    // text is right-aligned in the AutoKey's width of five, hence the four blanks.
    EXPECT_EQ(Text(table, "VN_RowNo"), "    1");
}

TEST_F(SnapshotTest, SnapshotIsFilledFromAJoin) {
    // Done before the catalog is opened, so Maker's rows are in place for the join.
    WriteMakers();
    OpenStandardStore();
    const char* expression = "Item NJOIN Maker PROJECT (Code, Name, Maker, Title)";
    ASSERT_EQ(Create("Catalogue", expression), 1) << TakeErrors();
    TableDef& catalogue = Table("Catalogue");
    // The result holds the keys of both operands, Code from Item and Maker from Maker, and
    // together they become the snapshot's key. No row number is needed.
    EXPECT_EQ(KeyOf(catalogue), (std::vector<std::string>{"Code", "Maker"}));
    TableHandle table = DB_OPENTABLE(user(), "Catalogue");
    ASSERT_NE(table, 0) << TakeErrors();
    // The same expression that shaped the table now supplies its rows; creating the snapshot
    // copied none.
    ASSERT_EQ(DB_IMPORTFROM(user(), table, "STORE", expression), 1) << TakeErrors();
    ExpectNoWorkTable();
    // Items with a live maker, in key order.
    std::vector<std::string> rows;
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
    // The limit of ten ends the loop even if the cursor fails to reach an end, and the comparison
    // below then reports the surplus rows.
    while (found && rows.size() < 10) {
        rows.push_back(std::string(vn::text::TrimRight(Text(table, "Code"))) + " " +
                       std::string(vn::text::TrimRight(Text(table, "Title"))));
        ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
    }
    // A1 and F6 have maker GLS, B2 and C3 have STL. E5 has a blank maker and D4 is deleted, so
    // neither appears.
    EXPECT_EQ(rows, (std::vector<std::string>{"A1 Glassworks", "B2 Steelworks", "C3 Steelworks",
                                              "F6 Glassworks"}));
    // One key for each of the four imported rows, counted in the index file itself and not through
    // the cursor.
    EXPECT_EQ(StoredKeys(catalogue, *catalogue.indexes[0]).size(), 4u);
    ASSERT_EQ(DB_CLOSETABLE(user(), table), 1);
    // Dropped like the report writer drops it: the files go with it.
    EXPECT_EQ(DB_DROPINDEX(user(), "STORE", "Catalogue", "Catalogue"), 1) << TakeErrors();
    EXPECT_EQ(DB_DROPTABLE(user(), "Catalogue"), 1) << TakeErrors();
    // Catalogue has nine characters, so its files carry the first eight, Catalogu.
    EXPECT_FALSE(FileThere(folder().Dos("Catalogu.DAT")));
    EXPECT_FALSE(FileThere(folder().Dos("Catalogu.001")));
}

TEST_F(SnapshotTest, RowNumbersCountFromOneAsRowsAreImported) {
    OpenStandardStore();
    const char* expression = "Item PROJECT (Name, Price)";
    ASSERT_EQ(Create("Prices", expression), 1) << TakeErrors();
    TableHandle table = DB_OPENTABLE(user(), "Prices");
    ASSERT_NE(table, 0) << TakeErrors();
    ASSERT_EQ(DB_IMPORTFROM(user(), table, "STORE", expression), 1) << TakeErrors();
    std::vector<std::string> rows;
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
    while (found && rows.size() < 10) {
        // The number is kept with its leading blanks, five characters wide, while the name loses
        // its padding.
        rows.push_back(Text(table, "VN_RowNo") + " " +
                       std::string(vn::text::TrimRight(Text(table, "Name"))));
        ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
    }
    // Numbers are given as rows arrive, not copied from their place in Item. Strainer is deleted
    // and uses none, so Muddler, the fifth stored row, becomes 4.
    EXPECT_EQ(rows, (std::vector<std::string>{"    1 Tumbler", "    2 Shaker", "    3 Jigger",
                                              "    4 Muddler", "    5 Coupe"}));
}

}  // namespace
}  // namespace vn::engine::testing
