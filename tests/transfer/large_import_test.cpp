// An import large enough for the file layer to cache the table's files and
// hold their writes until the import ends leaves exactly the files that the
// same import leaves inside a transaction, whose commit writes every change
// straight.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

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

    // The Drink files in the folder, by lower-case name.
    std::map<std::string, std::string> DrinkFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Host(""))) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.rfind("drink.", 0) == 0) files[name] = ReadText(entry.path());
        }
        return files;
    }

    // Imports the file into an empty Drink, outside or inside a transaction.
    std::map<std::string, std::string> Import(bool inTransaction, bool expectOk) {
        EmptyDrink();
        const TableHandle drink = Open("Drink");
        if (inTransaction) {
            EXPECT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
        }
        EXPECT_EQ(DB_IMPORTASCII(user(), drink, Dos("in.txt").c_str()), expectOk ? 1 : 0);
        if (inTransaction) {
            EXPECT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        }
        DB_CLOSETABLE(user(), drink);
        return DrinkFiles();
    }

    void EmptyDrink() {
        // Back to the empty table the catalog open made.
        EXPECT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
        for (const auto& [name, bytes] : DrinkFiles()) fs::remove(Host(name));
        EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", Dos("bar.sc").c_str()), 1) << TakeErrors();
        EXPECT_EQ(DB_OPENCATALOG(user(), "BAR"), 1) << TakeErrors();
    }
};

TEST_F(LargeImportTest, HeldWritesLeaveTheFilesOfPlainWrites) {
    for (bool withBadLine : {false, true}) {
        SCOPED_TRACE(withBadLine ? "stopped by a refused line" : "every line");
        WriteLines(withBadLine);
        const auto held = Import(false, !withBadLine);
        TakeErrors();
        const auto plain = Import(true, !withBadLine);
        TakeErrors();
        ASSERT_EQ(held.size(), plain.size());
        ASSERT_GE(held.size(), 2u);
        EXPECT_GT(held.at("drink.dat").size(), 256u * 1024);
        for (const auto& [name, bytes] : plain) EXPECT_TRUE(held.at(name) == bytes) << name;
    }
}

}  // namespace
}  // namespace vn::engine::testing
