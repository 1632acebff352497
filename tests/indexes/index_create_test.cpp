// DB_CREATEINDEX: its checks in order, the index it adds, the file built from
// the live rows, and cursors that were open before it.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <string>
#include <vector>

#include "indexes_test_support.h"

namespace vn::engine::testing {
namespace {

using IndexCreateTest = StoreTest;

// One call and the error it must give. The pointers are handed to DB_CREATEINDEX as they stand, so
// a null and an empty string are separate cases.
struct CreateCase {
    const char* catalog;
    const char* table;
    const char* index;
    const char* columns;
    const char* message;  // the whole error text
};

// Several rows have more than one thing wrong, and the message shows which check comes first. In
// the last row neither the table "Bottle" nor the column "Nothing" exists, and only the table is
// reported.
TEST_F(IndexCreateTest, ChecksComeInOrderWithoutAClosingLine) {
    const CreateCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "\"DB_CreateIndex\" must specify a catalog name."},
        {"", "Item", "ByPrice", "Price", "\"DB_CreateIndex\" must specify a catalog name."},
        {"STORE", nullptr, nullptr, nullptr, "\"DB_CreateIndex\" must specify a table name."},
        {"STORE", "", "ByPrice", "Price", "\"DB_CreateIndex\" must specify a table name."},
        {"STORE", "Item", nullptr, "Price", "\"DB_CreateIndex\" must specify an index name."},
        {"STORE", "Item", "", "Price", "\"DB_CreateIndex\" must specify an index name."},
        {"STORE", "Item", "ByPrice", nullptr,
         "\"DB_CreateIndex\" must specify a column expression."},
        {"STORE", "Item", "ByPrice", "", "\"DB_CreateIndex\" must specify a column expression."},
        {"NOSUCH", "Item", "ByPrice", "Price", "Catalog \"NOSUCH\" has not been loaded."},
        {"STORE", "Bottle", "ByPrice", "Nothing",
         "Table \"Bottle\" does not exist in catalog \"STORE\"."},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_CREATEINDEX(user(), c.catalog, c.table, c.index, c.columns), 0);
        EXPECT_EQ(TakeErrors(), c.message);
    }
    // The three are the indexes of Name, Code and Maker that the table starts with.
    EXPECT_EQ(Item().indexes.size(), 3u);
}

// These calls pass the argument checks and fail while the index is being defined, so a second line
// naming the function follows. "store" and "item" are found in any case, but the messages spell
// the table as it was defined. " + + " holds only separators and blanks and so names no column.
// "Note + Memo" fails on the width of the whole key, not on that of a single column.
TEST_F(IndexCreateTest, DefinitionFailuresCloseWithTheExportLine) {
    const CreateCase cases[] = {
        {"store", "item", "X", "Price + Colour",
         "Column \"Colour\" in index does not exist in the table \"Item\"."},
        {"STORE", "Item", "X", " + + ",
         "Index column names in table \"Item\" have not been specified."},
        {"STORE", "Item", "X", "Wide", "Column \"Wide\" is too wide to be part of a key or index."},
        {"STORE", "Item", "X", "Note + Memo", "Btree key width in table \"Item\" is too wide."},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_CREATEINDEX(user(), c.catalog, c.table, c.index, c.columns), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, "Error in \"DB_CreateIndex\"."}));
    }
    // A definition that fails part of the way must not stay in the table's list.
    EXPECT_EQ(Item().indexes.size(), 3u);
}

// The other session never loads the catalog. It finds the one loaded by user(), with all three
// names in a different case, and the index appears in the definition that Item() returns.
TEST_F(IndexCreateTest, FindsCatalogsLoadedByAnotherSession) {
    UserHandle other = Start("Other");
    DB_ENABLEERRORHANDLING(other, 0);
    EXPECT_EQ(DB_CREATEINDEX(other, "Store", "ITEM", "ByPrice", "price"), 1) << TakeErrors(other);
    ASSERT_NE(NamedIndex(Item(), "ByPrice"), nullptr);
}

TEST_F(IndexCreateTest, ColumnsThatAlreadyFormAnIndexAddNothing) {
    // The user index Name, the primary key Code and the foreign key Maker.
    for (const char* columns : {"Name", " name ", "CODE", "Maker"}) {
        SCOPED_TRACE(columns);
        // The call reports success although nothing is added: the existing index serves, and the
        // name "Again" is dropped.
        EXPECT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "Again", columns), 1);
        EXPECT_EQ(TakeErrors(), "");
        EXPECT_EQ(Item().indexes.size(), 3u);
        EXPECT_EQ(NamedIndex(Item(), "Again"), nullptr);
    }
}

// Maker and Name each have an index of their own, yet the pair is new: it is the whole column list
// that must match for an index to count as already there.
TEST_F(IndexCreateTest, NewIndexIsNamedNonUniqueAndNumberedLast) {
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMakerName", "Maker + Name"), 1)
        << TakeErrors();
    ASSERT_EQ(Item().indexes.size(), 4u);
    const IndexDef& index = *Item().indexes.back();
    EXPECT_EQ(index.name, "ByMakerName");
    EXPECT_TRUE(index.duplicatesAllowed);
    EXPECT_FALSE(index.userDefined);
    ASSERT_EQ(index.columns.size(), 2u);
    EXPECT_EQ(index.columns[0]->name, "Maker");
    EXPECT_EQ(index.columns[1]->name, "Name");
    // Sequence numbers start at 1 and follow the list order, so the new index gets 4. The number
    // also names the index file: the tests below find the fourth index in item.004.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(Item().indexes[n]->sequenceNumber, n + 1);
    ASSERT_TRUE(index.btree);
    EXPECT_FALSE(index.btree->unique);
    // Only DB_DEFINEINDEX's indexes are user-defined, so the schema and the
    // catalog file do not list this one.
    EXPECT_EQ(Item().UserIndexes().size(), 1u);
}

TEST_F(IndexCreateTest, IndexOfAnOpenCatalogIsBuiltFromTheLiveRows) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    IndexDef* index = NamedIndex(Item(), "ByPrice");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->sequenceNumber, 4);
    EXPECT_TRUE(FileThere(IndexFilePath(Item(), 4)));
    EXPECT_FALSE(index->needsRebuild);
    // The keys read back from the index are compared with keys worked out from the standard rows.
    // Five rows give five keys, and the count in the tree's header must agree with them.
    const auto keys = StoredKeys(Item(), *index);
    EXPECT_EQ(keys, ExpectedKeys(*index, StandardItems(), &ItemField));
    EXPECT_EQ(keys.size(), 5u);
    EXPECT_EQ(index->btree->header.keyCount, 5u);

    // A cursor opened afterwards reads in its order at once.
    TableHandle table = DB_OPENTABLE(user(), "Item");
    ASSERT_NE(table, 0) << TakeErrors();
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1) << TakeErrors();
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"C3", "A1", "E5", "F6", "B2"}));
}

TEST_F(IndexCreateTest, AFileLeftAtTheNewNumberIsReplaced) {
    OpenStandardStore();
    // These 700 bytes are no index file. The name is the one the fourth index will get, so the
    // build has to replace the file instead of reading it.
    WriteBytes(HostOf("item.004"), Bytes(700, 'J'));
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMade", "Made"), 1) << TakeErrors();
    IndexDef* index = NamedIndex(Item(), "ByMade");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(StoredKeys(Item(), *index), ExpectedKeys(*index, StandardItems(), &ItemField));
}

TEST_F(IndexCreateTest, IndexOfALoadedCatalogIsBuiltWhenItOpens) {
    // The catalog is loaded but not open here. The rows are put in place first, so that the later
    // open has something to build the index from.
    WriteItems(StandardItems());
    WriteBytes(HostOf("item.004"), Bytes(700, 'J'));
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    IndexDef* index = NamedIndex(Item(), "ByPrice");
    ASSERT_NE(index, nullptr);
    // Creating the index has only added its definition; its file is attached when the catalog
    // opens.
    EXPECT_FALSE(IndexAttached(*index));
    // The new index is no part of the stored definition: the open takes the
    // data file as it is (rows keep their numbers) and builds the index.
    const Bytes data = ReadBytes(HostOf("item.dat"));
    OpenStore();
    EXPECT_EQ(ReadBytes(HostOf("item.dat")), data);
    EXPECT_EQ(StoredKeys(Item(), *index), ExpectedKeys(*index, StandardItems(), &ItemField));
}

// The index is added to the loaded definition alone. The catalog file stays the same byte for
// byte, so unloading and loading brings back the three stored indexes, and the store must still
// open after that.
TEST_F(IndexCreateTest, IndexLastsAsLongAsTheLoadedCatalog) {
    OpenStandardStore();
    const Bytes catalogBefore = ReadBytes(HostOf("store.sc"));
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    EXPECT_EQ(ReadBytes(HostOf("store.sc")), catalogBefore);
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "STORE"), 1) << TakeErrors();
    ASSERT_EQ(DB_LOADCATALOG(user(), "STORE", CatalogPath().c_str()), 1) << TakeErrors();
    EXPECT_EQ(Item().indexes.size(), 3u);
    EXPECT_EQ(NamedIndex(Item(), "ByPrice"), nullptr);
    OpenStore();
}

// The refusal must leave neither a definition nor a file behind. The same call succeeds once the
// transaction has been rolled back.
TEST_F(IndexCreateTest, RefusedInsideATransactionOfAnOpenCatalog) {
    OpenStandardStore();
    ASSERT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
    EXPECT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Indexes can not be created while a transaction is in progress.",
                      "Error in \"DB_CreateIndex\"."}));
    EXPECT_EQ(Item().indexes.size(), 3u);
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 4)));
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
}

TEST_F(IndexCreateTest, CursorsAlreadyOpenTakeTheNewIndexIntoTheirLists) {
    OpenStandardStore();
    TableHandle table = DB_OPENTABLE(user(), "Item");
    ASSERT_NE(table, 0) << TakeErrors();
    UserHandle other = Start("Other");
    TableHandle elsewhere = DB_OPENTABLE(other, "Item");
    ASSERT_NE(elsewhere, 0) << TakeErrors(other);
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMade", "Made + Price"), 1) << TakeErrors();
    // The list is checked in the cursor of the creating session and in that of another one,
    // because each open table keeps its own.
    for (TableHandle handle : {table, elsewhere}) {
        OpenTable& open = *FindOpenTable(handle);
        ASSERT_EQ(open.indexes.size(), 4u);
        const IndexListEntry& entry = open.indexes.back();
        // The entry points at the table's own IndexDef, not at a copy of it.
        EXPECT_EQ(entry.index, NamedIndex(Item(), "ByMade"));
        ASSERT_TRUE(entry.file);
        EXPECT_EQ(entry.file->Path(), IndexFilePath(Item(), 4));
        // Made and Price are the fourth and third columns.
        EXPECT_EQ(entry.keyColumns, (std::vector<std::size_t>{3, 2}));
        // The older entries keep their places, so a cursor's list still runs parallel to the
        // table's list.
        for (std::size_t n = 0; n < 3; ++n)
            EXPECT_EQ(open.indexes[n].index, Item().indexes[n].get());
    }
    // The order is asked for by Made alone, while the new index only begins with Made and goes on
    // with Price.
    ASSERT_EQ(DB_SETORDER(user(), table, "Made"), 1) << TakeErrors();
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"E5", "A1", "B2", "C3", "F6"}));
}

TEST_F(IndexCreateTest, IndexIsKeptUpToDateByRowsWrittenAfterwards) {
    OpenStandardStore();
    TableHandle table = DB_OPENTABLE(user(), "Item");
    ASSERT_NE(table, 0) << TakeErrors();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    // The cursor was opened before the index existed, so this shows that its writes reach the
    // index as well. The ^ signs enclose text values.
    ASSERT_EQ(DB_ADDROW(user(), table, "Code = ^G7^, Name = ^Flask^, Price = 1.5"), 1)
        << TakeErrors();
    IndexDef* index = NamedIndex(Item(), "ByPrice");
    ASSERT_NE(index, nullptr);
    std::vector<ItemRow> rows = StandardItems();
    // The price is given as the column stores it: 1.5 becomes "   1.50", with two decimals and set
    // to the right in seven characters. The empty strings are the columns that DB_ADDROW was not
    // given.
    rows.push_back({"G7", "Flask", "   1.50", "", ""});
    EXPECT_EQ(StoredKeys(Item(), *index), ExpectedKeys(*index, rows, &ItemField));
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1) << TakeErrors();
    // G7 comes first because 1.50 is the lowest price; the others keep the order they have without
    // it.
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"G7", "C3", "A1", "E5", "F6", "B2"}));
}

TEST_F(IndexCreateTest, FailedBuildLeavesNoIndexAndNoFile) {
    OpenStandardStore();
    // A write of the new index file fails half way.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 3, 0);
    EXPECT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 0);
    // The fault is cleared before anything is checked, so that it can not strike a later write.
    PlatformDosClearFaults();
    const std::string errors = TakeErrors();
    // Only the end of the text is compared, since lines about the failed write itself may come
    // before it.
    EXPECT_TRUE(errors.ends_with(Joined(
        {"Error rebuilding Indexes & Btrees for table \"Item\".", "Error in \"DB_CreateIndex\"."})))
        << errors;
    // The definition is taken out again and the partly written file removed, which leaves number 4
    // free for the next index.
    EXPECT_EQ(Item().indexes.size(), 3u);
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 4)));
}

}  // namespace
}  // namespace vn::engine::testing
