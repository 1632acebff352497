// DB_DROPINDEX: its checks, the index and its file gone, unknown names
// changing nothing, numbering after drops, and cursors that used the index.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "indexes_test_support.h"

namespace vn::engine::testing {
namespace {

using IndexDropTest = StoreTest;

// Each row has one or more arguments wrong, and the exact comparison with a single message means
// the first failed check ends the call and adds no further line. The fixture has loaded STORE but
// not opened it, so these checks hold before the catalog is open.
TEST_F(IndexDropTest, ChecksComeInOrderWithoutAClosingLine) {
    struct Case {
        const char* catalog;
        const char* table;
        const char* index;
        const char* message;
    };
    // The second row leaves out catalog, table and index together and still gets the catalog
    // message, which fixes the order. Null and empty text count alike as a missing name. Unknown
    // catalogs and tables are looked for only once the three names are present.
    const Case cases[] = {
        {nullptr, "Item", "X", "\"DB_DropIndex\" must specify a catalog name."},
        {"", nullptr, nullptr, "\"DB_DropIndex\" must specify a catalog name."},
        {"STORE", nullptr, "X", "\"DB_DropIndex\" must specify a table name."},
        {"STORE", "", "X", "\"DB_DropIndex\" must specify a table name."},
        {"STORE", "Item", nullptr, "\"DB_DropIndex\" must specify an index name."},
        {"STORE", "Item", "", "\"DB_DropIndex\" must specify an index name."},
        {"CELLAR", "Item", "X", "Catalog \"CELLAR\" has not been loaded."},
        {"STORE", "Glass", "X", "Table \"Glass\" does not exist in catalog \"STORE\"."},
    };
    for (const Case& c : cases) {
        // Rows that differ only in null against empty share a message, so the trace alone does not
        // tell those two apart.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_DROPINDEX(user(), c.catalog, c.table, c.index), 0);
        EXPECT_EQ(TakeErrors(), c.message);
    }
}

TEST_F(IndexDropTest, UnknownNameChangesNothingAndSucceeds) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    // The catalog defines indexes 1 to 3, so ByPrice is number 4 and its keys are in item.004. The
    // bytes are kept to show later that the file was neither deleted nor rewritten.
    const Bytes file = ReadBytes(HostOf("item.004"));
    // The catalog's own indexes have no name: an index named like its
    // table (the report writer drops that one) matches none of them.
    for (const char* name : {"ByPrise", "Item", " ByPrice"}) {
        // An unknown name counts as success with no error text, so callers can not learn from the
        // result whether an index was dropped. The name with a leading blank shows that names are
        // not trimmed before they are compared.
        EXPECT_EQ(DB_DROPINDEX(user(), "STORE", "Item", name), 1);
        EXPECT_EQ(TakeErrors(), "");
        ASSERT_EQ(Item().indexes.size(), 4u);
    }
    for (std::size_t n = 1; n <= 4; ++n) EXPECT_TRUE(FileThere(IndexFilePath(Item(), n)));
    EXPECT_EQ(ReadBytes(HostOf("item.004")), file);
}

TEST_F(IndexDropTest, DropRemovesTheIndexAndDeletesItsFile) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMade", "Made"), 1) << TakeErrors();
    ASSERT_TRUE(FileThere(IndexFilePath(Item(), 4)));
    // The three names are given in other letter case than they were defined with, and must still
    // match.
    EXPECT_EQ(DB_DROPINDEX(user(), "store", "ITEM", "byprice"), 1);
    EXPECT_EQ(TakeErrors(), "");
    // Three catalog indexes plus ByPrice and ByMade make five, less the one dropped. The numbers
    // left are 1, 2, 3 and 5, so position in the list and sequence number may differ after a drop.
    ASSERT_EQ(Item().indexes.size(), 4u);
    EXPECT_EQ(NamedIndex(Item(), "ByPrice"), nullptr);
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 4)));
    // No renumbering: ByMade keeps its number and its file.
    IndexDef* made = NamedIndex(Item(), "ByMade");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sequenceNumber, 5);
    // StoredKeys checks the tree and walks the file on disk, while ExpectedKeys builds keys from
    // the live rows. A match shows that file 5 still holds the Made keys of rows 1, 2, 3, 5 and 6.
    EXPECT_EQ(StoredKeys(Item(), *made), ExpectedKeys(*made, StandardItems(), &ItemField));
    for (std::size_t n = 1; n <= 3; ++n) EXPECT_TRUE(FileThere(IndexFilePath(Item(), n)));
}

TEST_F(IndexDropTest, CreatingAfterADropRenumbersAndRebuildsWhatMoved) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMade", "Made"), 1) << TakeErrors();
    // Opened while there are five indexes and kept open through the drop and the create, so its
    // own index list has to follow both changes.
    TableHandle table = DB_OPENTABLE(user(), "Item");
    ASSERT_NE(table, 0) << TakeErrors();
    ASSERT_EQ(DB_DROPINDEX(user(), "STORE", "Item", "ByPrice"), 1) << TakeErrors();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMaker", "Maker + Price"), 1)
        << TakeErrors();
    // ByMade moved from 5 to 4, ByMaker is 5: each file holds its own keys.
    IndexDef* made = NamedIndex(Item(), "ByMade");
    IndexDef* maker = NamedIndex(Item(), "ByMaker");
    ASSERT_TRUE(made && maker);
    EXPECT_EQ(made->sequenceNumber, 4);
    EXPECT_EQ(maker->sequenceNumber, 5);
    EXPECT_EQ(StoredKeys(Item(), *made), ExpectedKeys(*made, StandardItems(), &ItemField));
    EXPECT_EQ(StoredKeys(Item(), *maker), ExpectedKeys(*maker, StandardItems(), &ItemField));
    // Numbering on from the highest number left would have given the new index 5 + 1 = 6. The gap
    // at 4 is closed first, so no sixth file may appear.
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 6)));
    // The cursor open all along follows the files to their new numbers.
    OpenTable& open = *FindOpenTable(table);
    // Asserted before the subscripts below, which would otherwise run past a shorter list. Entry 3
    // counts from zero and so belongs to index number 4.
    ASSERT_EQ(open.indexes.size(), 5u);
    EXPECT_EQ(open.indexes[3].index, made);
    EXPECT_EQ(open.indexes[3].file->Path(), IndexFilePath(Item(), 4));
    EXPECT_EQ(open.indexes[4].index, maker);
    ASSERT_EQ(DB_SETORDER(user(), table, "Made"), 1) << TakeErrors();
    // E5 has a blank Made and sorts before the dates; the others follow from 19930101 to 19930606.
    // D4 is deleted and does not show up.
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"E5", "A1", "B2", "C3", "F6"}));
}

TEST_F(IndexDropTest, CreatingOnIndexedColumnsAfterADropStillRenumbers) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByMade", "Made"), 1) << TakeErrors();
    ASSERT_EQ(DB_DROPINDEX(user(), "STORE", "Item", "ByPrice"), 1) << TakeErrors();
    // Name already has index 3 from the catalog, so this call succeeds without adding an index:
    // the count stays at 3 + 1 = 4. The renumbering has to happen all the same, taking ByMade from
    // 5 to 4 and leaving no file 5.
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "Again", "Name"), 1) << TakeErrors();
    ASSERT_EQ(Item().indexes.size(), 4u);
    IndexDef* made = NamedIndex(Item(), "ByMade");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sequenceNumber, 4);
    EXPECT_EQ(StoredKeys(Item(), *made), ExpectedKeys(*made, StandardItems(), &ItemField));
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 5)));
}

TEST_F(IndexDropTest, CursorsStopUsingADroppedIndex) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    TableHandle table = DB_OPENTABLE(user(), "Item");
    ASSERT_NE(table, 0) << TakeErrors();
    // The cursor is ordered by ByPrice and stands on a row when the index goes. By price it would
    // deliver C3 first (2.25) and B2 last (12.00), which can not be mistaken for the file order
    // expected below.
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1) << TakeErrors();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
    ASSERT_EQ(DB_DROPINDEX(user(), "STORE", "Item", "ByPrice"), 1) << TakeErrors();
    OpenTable& open = *FindOpenTable(table);
    EXPECT_EQ(open.indexes.size(), 3u);
    EXPECT_EQ(open.orderIndex, nullptr);
    // File order from here on.
    EXPECT_EQ(Codes(table), (std::vector<std::string>{"A1", "B2", "C3", "E5", "F6"}));
    // Ordering by Price now has no index to use.
    EXPECT_EQ(DB_SETORDER(user(), table, "Price"), 0);
    // Takes the message of the expected failure; its wording is not part of this test.
    TakeErrors();
}

TEST_F(IndexDropTest, AnIndexServingAKeyIsNotDropped) {
    OpenStandardStore();
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByTitle", "Name + Price"), 1);
    // A key defined afterwards over the same columns is served by it.
    IndexDef* index = NamedIndex(Item(), "ByTitle");
    ASSERT_NE(index, nullptr);
    // The pointer is set by hand, with no key definition call, so the refusal has to come from
    // what primaryKeyIndex refers to.
    Item().primaryKeyIndex = index;
    EXPECT_EQ(DB_DROPINDEX(user(), "STORE", "Item", "ByTitle"), 0);
    EXPECT_EQ(TakeErrors(),
              "Index \"ByTitle\" serves a key of table \"Item\" and can not be dropped.");
    EXPECT_EQ(NamedIndex(Item(), "ByTitle"), index);
    // Points the key back at index 1, the one on Code, so that the definition is consistent again
    // when the test ends.
    Item().primaryKeyIndex = Item().indexes.front().get();
}

TEST_F(IndexDropTest, DropInALoadedCatalogDeletesALeftOverFile) {
    ASSERT_EQ(DB_CREATEINDEX(user(), "STORE", "Item", "ByPrice", "Price"), 1) << TakeErrors();
    // The catalog is loaded but not open. Ten filler bytes stand where index 4 would be, so the
    // drop has to delete the file by its path and can not depend on a readable tree in it.
    WriteBytes(HostOf("item.004"), Bytes(10, 'J'));
    ASSERT_EQ(DB_DROPINDEX(user(), "STORE", "Item", "ByPrice"), 1) << TakeErrors();
    EXPECT_FALSE(FileThere(IndexFilePath(Item(), 4)));
    // The data file must exist with its rows before the catalog is opened. The open then has to
    // work from the three indexes that are left.
    WriteItems(StandardItems());
    OpenStore();
    EXPECT_EQ(Item().indexes.size(), 3u);
}

}  // namespace
}  // namespace vn::engine::testing
