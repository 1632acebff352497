// The index check of a catalog open and of DB_OPENTABLE: missing or flagged
// index files are rebuilt from the live rows; a rebuild that fails leaves no
// index file behind.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <set>
#include <string>

#include "cursor_test_support.h"
#include "engine/core/catalog_open.h"
#include "engine/core/index_check.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "engine/storage/make_key.h"

namespace vn::engine::testing {
namespace {

// Each test writes rows to the Drink data file, opens the catalog or the table, and then looks at
// the index files and at the key counts held in memory. The shared helper works out the expected
// keys from the standard rows without using the index, so it only suits tests that wrote exactly
// those rows. Tests with rows of their own check error texts, file presence or key counts instead.
// Damage is done between two opens, since the open is what triggers the check.
class IndexCheckTest : public CursorTest {
protected:
    // CheckBtree passes, and the tree holds exactly the key of every live
    // row of the standard rows (walked with FindKey).
    void ExpectIndexOfLiveRows(std::size_t n) {
        SCOPED_TRACE("index " + std::to_string(n));
        SessionRecord& s = Session(user());
        IndexDef& index = DrinkIndex(n);
        // A failed ASSERT here leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(IndexAttached(index));
        FileRecordPtr file = MakeFileRecord(s, IndexPath(n));
        ASSERT_TRUE(file);
        EXPECT_EQ(CheckBtree(s, *file), std::vector<std::string>{});
        std::set<std::string> expected;
        for (const HandRow& row : StandardRows()) {
            // Deleted rows must have no key, so one left in the tree shows up as a difference
            // between the two sets.
            if (row.deleted) continue;
            std::string bytes = RowBytes(row);
            std::vector<std::string_view> texts;
            for (const ColumnDef* column : index.columns) {
                // Byte 0 of a row belongs to no column, so the first column starts at 1. With a
                // Name 10 wide, the column after it starts at 1 + 10 = 11.
                int offset = 1;
                for (const auto& c : Drink().columns) {
                    if (c.get() == column) break;
                    offset += c->Width();
                }
                texts.push_back(std::string_view(bytes).substr(offset, column->Width()));
            }
            expected.insert(MakeKey(*index.btree, texts, static_cast<uint32_t>(row.num)));
        }
        std::set<std::string> stored;
        FindResult result;
        ASSERT_TRUE(FindKey(s, *file, *index.btree, ">=", "", result)) << TakeErrors();
        // The limit of 100 stops the walk once a faulty tree has yielded that many different keys.
        while (result.found && !result.key.empty() && stored.size() < 100) {
            stored.insert(result.key);
            // The key is copied because FindKey gets result as its output while still reading the
            // key to search from.
            std::string key = result.key;
            ASSERT_TRUE(FindKey(s, *file, *index.btree, ">", key, result));
        }
        EXPECT_EQ(stored, expected);
        // The set would hide a key stored twice; the header's own count would not.
        EXPECT_EQ(index.btree->header.keyCount, expected.size());
    }
};

TEST_F(IndexCheckTest, CatalogOpenBuildsEveryIndexFromTheRows) {
    WriteDrinkRows(StandardRows());
    OpenCellar();
    for (std::size_t n = 1; n <= 3; ++n) ExpectIndexOfLiveRows(n);
}

TEST_F(IndexCheckTest, MissingIndexFileIsRebuiltWhenTheCatalogOpensAgain) {
    WriteDrinkRows(StandardRows());
    OpenCellar();
    ASSERT_EQ(EraseTableFile(IndexPath(2)), 0);
    // Proves the file is really gone, so that finding it later can only mean a rebuild.
    ASSERT_FALSE(FileThere(IndexPath(2)));
    ASSERT_EQ(DB_UNLOADCATALOG(user(), "CELLAR"), 1);
    ASSERT_EQ(DB_LOADCATALOG(user(), "CELLAR", CatalogPath().c_str()), 1) << TakeErrors();
    OpenCellar();
    EXPECT_TRUE(FileThere(IndexPath(2)));
    ExpectIndexOfLiveRows(2);
}

TEST_F(IndexCheckTest, OpenTableRebuildsAMissingOrFlaggedIndex) {
    WriteDrinkRows(StandardRows());
    OpenCellar();
    ASSERT_EQ(EraseTableFile(IndexPath(3)), 0);
    // Index 1 is flagged and its file damaged: the flag forces the rebuild.
    DrinkIndex(1).needsRebuild = true;
    {
        FileRecordPtr file = MakeFileRecord(Session(user()), IndexPath(1));
        ASSERT_TRUE(file && file->Open());
        const std::string junk(64, 'J');
        // Overwrites bytes 23 to 86 of the index file.
        ASSERT_TRUE(file->WriteAt(Session(user()), 23, junk.data(), 64));
        file->Close();
    }
    TableHandle table = DB_OPENTABLE(user(), "Drink");
    ASSERT_NE(table, 0) << TakeErrors();
    EXPECT_FALSE(DrinkIndex(1).needsRebuild);
    ExpectIndexOfLiveRows(1);
    ExpectIndexOfLiveRows(3);
    ASSERT_EQ(DB_SETORDER(user(), table, "Price"), 1);
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    // Text comes back at the full column width, here padded to 10 characters.
    EXPECT_EQ(Text(table, "Name"), "Blank     ");
}

TEST_F(IndexCheckTest, FailedRebuildDeletesTheIndexFileAndFailsTheOpen) {
    // Two rows with the same primary key value.
    WriteDrinkRows({{"Ale", "  1.00", "19930101", 1}, {"Bock", "  2.00", "19930101", 1}});
    // Called directly because the open is expected to fail.
    EXPECT_EQ(DB_OPENCATALOG(user(), "CELLAR"), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Error rebuilding Indexes & Btrees for table \"Drink\"."),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Could not open system catalog."), std::string::npos);
    EXPECT_FALSE(FileThere(IndexPath(1)));
}

TEST_F(IndexCheckTest, OpenTableFailsWhenItsRebuildFails) {
    WriteDrinkRows({{"Ale", "  1.00", "19930101", 1}});
    OpenCellar();
    // The duplicate Num 1 is added only after the catalog has opened, so the failure falls to
    // DB_OPENTABLE, which must rebuild the index erased below.
    AppendDrinkRows({{"Bock", "  2.00", "19930101", 1}});
    ASSERT_EQ(EraseTableFile(IndexPath(1)), 0);
    EXPECT_EQ(DB_OPENTABLE(user(), "Drink"), 0);
    const std::string errors = TakeErrors();
    const std::string tail =
        "Error rebuilding Indexes & Btrees for table \"Drink\".\r\n"
        "-----------------------------------------------\r\nError opening table.\r\n"
        "-----------------------------------------------\r\nError in \"DB_OpenTable\".";
    // Only the end is compared, so messages reported before the rebuild error may vary.
    EXPECT_TRUE(errors.ends_with(tail)) << errors;
    EXPECT_FALSE(FileThere(IndexPath(1)));
    // The failed open must not leave a table registered in the session.
    EXPECT_EQ(Session(user()).openTables.Count(), 0);
}

TEST_F(IndexCheckTest, RowsWithABlankUniqueKeyAreLeftOutOfTheIndex) {
    WriteDrinkRows({{"Ale", "  1.00", "19930101", 1}});
    AppendDrinkRows({{"", "  2.00", "19930101", 2}});
    // Row 3: a blank Num; its Name is kept in the non-unique index.
    SessionRecord& s = Session(user());
    FileRecordPtr file = MakeFileRecord(s, DataFilePath(Drink()));
    ASSERT_TRUE(file && file->Open());
    // 1 leading byte, Name 10, price 6, date 8 and a blank Num of 5 make the 30 bytes written.
    const std::string row = " Cider       1.0019930101     ";
    ASSERT_TRUE(file->WriteAt(s, file->Size(s), row.data(), 30));
    file->Close();
    OpenCellar();
    // Rows 1 and 2 have a Num; row 3 has none and is left out.
    EXPECT_EQ(DrinkIndex(1).btree->header.keyCount, 2u);
    // All three rows count here, even row 2 with its blank Name.
    EXPECT_EQ(DrinkIndex(2).btree->header.keyCount, 3u);
}

}  // namespace
}  // namespace vn::engine::testing
