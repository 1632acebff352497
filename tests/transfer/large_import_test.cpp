// An import large enough for the file layer to cache the table's files and
// hold their writes until the import ends leaves the data file that the same
// import leaves inside a transaction, whose commit writes every change
// straight, and (the table starting empty) index files that hold its keys as
// the catalog's index rebuild writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/storage/btree_check.h"
#include "transfer/transfer_test_support.h"

namespace vn::engine::testing {
namespace {

constexpr int kRows = 12000;  // about 450 KB of rows

class LargeImportTest : public TransferTest {
protected:
    void WriteLines(bool withBadLine) {
        std::string text;
        for (int i = 0; i < kRows; ++i) {
            char name[16], price[16];
            std::snprintf(name, sizeof name, "Drink %05d", (i * 7919) % kRows);
            std::snprintf(price, sizeof price, "%6.2f", (i % 977) / 10.0);
            text += DrinkLine(name, price, "19930327", i % 3 ? "Highball" : "");
            text += "\r\n";
            // A repeated name stops the import part of the way through.
            if (withBadLine && i == kRows - 10) text += DrinkLine("Drink 00000", "1", "", "") + "\r\n";
        }
        WriteText(Host("in.txt"), text);
    }
};

TEST_F(LargeImportTest, HeldWritesLeaveTheFilesOfPlainWrites) {
    for (bool withBadLine : {false, true}) {
        SCOPED_TRACE(withBadLine ? "stopped by a refused line" : "every line");
        WriteLines(withBadLine);
        const auto held = ImportIntoEmptyDrink(false, !withBadLine);
        const std::string heldErrors = TakeErrors();
        const auto rebuilt = RebuiltIndexes();
        const auto plain = ImportIntoEmptyDrink(true, !withBadLine);
        EXPECT_EQ(TakeErrors(), heldErrors);
        ASSERT_EQ(held.size(), plain.size());
        ASSERT_EQ(held.size(), 3u);
        EXPECT_GT(held.at("drink.dat").size(), 256u * 1024);
        EXPECT_TRUE(held.at("drink.dat") == plain.at("drink.dat"));
        for (const char* index : {"drink.001", "drink.002"}) {
            EXPECT_TRUE(held.at(index) == rebuilt.at(index)) << index;
            EXPECT_EQ(CheckBtreeImage(held.at(index)), std::vector<std::string>()) << index;
            EXPECT_EQ(CheckBtreeImage(plain.at(index)), std::vector<std::string>()) << index;
        }
    }
}

}  // namespace
}  // namespace vn::engine::testing
