// A copy large enough for the file layer to cache the pending file and hold
// its writes until the copy ends: every row arrives converted, in order,
// and the rebuilt indexes are sound.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/index_check.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_check.h"
#include "restructure_test_support.h"

namespace vn::engine::testing {
namespace {

// An old row takes 1 + 6 + 10 + 6 + 8 + 4 = 35 bytes, so 9000 rows make 315,000 bytes.
constexpr int kRows = 9000;  // about 320 KB in the old layout

class RestructureLargeCopyTest : public RestructureTest {};

TEST_F(RestructureLargeCopyTest, EveryRowIsCopiedThroughHeldWrites) {
    std::vector<std::string> rows;
    std::vector<std::string> expected;
    for (int i = 1; i <= kRows; ++i) {
        char code[8], name[16], price[16], num[8];
        std::snprintf(code, sizeof code, "C%05d", i);
        // Names run out of order and each of the 1000 occurs nine times, so the rebuilt Name index
        // has to cope with many equal keys.
        std::snprintf(name, sizeof name, "Name %d", (i * 37) % 1000);
        // Quarters are exact in binary, and the largest, 124.75, fits the six places of Price.
        std::snprintf(price, sizeof price, "%.2f", (i % 500) / 4.0);
        std::snprintf(num, sizeof num, "%d", i);
        // Marks 92 rows as deleted, which leaves 8908 to be copied.
        const bool deleted = i % 97 == 0;
        rows.push_back(ItemRow(code, name, price, i % 5 ? "19930327" : "", num, deleted));
        // The expected row differs from the old one only in Name, padded to 14 instead of 10.
        if (!deleted)
            expected.push_back(" " + Left(code, 6) + Left(name, 14) + Right(price, 6) +
                               Left(i % 5 ? "19930327" : "", 8) + Right(num, 4));
    }
    MakeData(ItemV1(), rows, kRows);
    TableLayout after = ItemV1();
    ColumnById(after, 2).width = 14;
    ASSERT_EQ(ReopenWith(after), 1) << TakeErrors();

    // Compared inside EXPECT_TRUE so that a failure does not print thousands of rows.
    EXPECT_TRUE(ItemRows() == expected);
    // The counter is carried over from the old file, not counted from the copied rows.
    EXPECT_EQ(ItemHeader().lastAutoKey, static_cast<uint32_t>(kRows));
    EXPECT_EQ(ItemHeader().deletedCount, 0u);
    TableDef* item = Item();
    ASSERT_NE(item, nullptr);
    for (const auto& index : item->indexes) {
        SCOPED_TRACE("index " + std::to_string(index->sequenceNumber));
        // Must stop the test on failure, since the next line reads through btree.
        ASSERT_TRUE(IndexAttached(*index));
        EXPECT_EQ(index->btree->header.keyCount, expected.size());
        char file[16];
        std::snprintf(file, sizeof file, "item.%03u", index->sequenceNumber);
        const Bytes bytes = FileBytes(file);
        // The check returns a list of problems, so an empty list means a sound index file.
        EXPECT_EQ(CheckBtreeImage(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                   bytes.size())),
                  std::vector<std::string>{});
    }
    EXPECT_TRUE(PendingFilesLeft().empty());
}

}  // namespace
}  // namespace vn::engine::testing
