// An import into an empty table holds its index keys back and writes each
// index whole at the end. Whatever the lines, it must end as the same import
// inside a transaction ends (which inserts every key as its row goes in):
// the same result, messages and rows in key order, with sound indexes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/deferred_keys.h"
#include "engine/storage/btree_check.h"
#include "engine/storage/btree_page.h"
#include "transfer/transfer_test_support.h"

namespace vn::engine::testing {
namespace {

class ImportDeferredKeysTest : public TransferTest {
protected:
    void TearDown() override {
        SetDeferredKeyLimit(0);
        TransferTest::TearDown();
    }

    // `count` lines named out of order, prices repeating; `extra` lines are
    // put in after the line of their index.
    void WriteLines(int count, const std::vector<std::pair<int, std::string>>& extra = {}) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char name[16], price[16];
            std::snprintf(name, sizeof name, "Drink %05d", (i * 7919) % count);
            std::snprintf(price, sizeof price, "%6.2f", (i % 37) / 4.0);
            text += DrinkLine(name, price, "19930327", i % 2 ? "Highball" : "") + "\r\n";
            for (const auto& [after, line] : extra)
                if (after == i) text += line + "\r\n";
        }
        WriteText(Host("in.txt"), text);
    }

    struct Outcome {
        int16_t result = 0;
        std::string errors;
        std::vector<std::string> rows;  // in primary key order
        std::map<std::string, std::string> files;
    };

    Outcome Import(bool inTransaction) {
        EmptyDrink();
        const TableHandle drink = Open("Drink");
        if (inTransaction) {
            EXPECT_EQ(DB_BEGINWORK(user()), 1) << TakeErrors();
        }
        Outcome outcome;
        outcome.result = DB_IMPORTASCII(user(), drink, Dos("in.txt").c_str());
        outcome.errors = TakeErrors();
        if (inTransaction) {
            EXPECT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        }
        outcome.rows = Rows(drink);
        DB_CLOSETABLE(user(), drink);
        outcome.files = DrinkFiles();
        return outcome;
    }

    static uint32_t KeyCount(const std::string& indexFile) {
        if (indexFile.size() < kBtreeHeaderSize) return 0;
        return DecodeBtreeHeader(reinterpret_cast<const uint8_t*>(indexFile.data())).keyCount;
    }

    void ExpectSoundIndexes(const Outcome& outcome, uint32_t keys) {
        for (const char* index : {"drink.001", "drink.002"}) {
            ASSERT_EQ(outcome.files.count(index), 1u) << index;
            EXPECT_EQ(CheckBtreeImage(outcome.files.at(index)), std::vector<std::string>()) << index;
            EXPECT_EQ(KeyCount(outcome.files.at(index)), keys) << index;
        }
    }
};

TEST_F(ImportDeferredKeysTest, EndsAsTheImportThatInsertsEveryKey) {
    const std::string duplicate = DrinkLine("drink 00002", "1.00", "", "");
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> extra;
    } cases[] = {
        {"every line", {}},
        {"a name repeated in other case", {{300, duplicate}}},
        {"the first name repeated last", {{599, DrinkLine("Drink 00000", "2.00", "", "")}}},
        {"a blank name", {{10, DrinkLine("", "3.00", "", "")}}},
        {"a date that is no date", {{450, DrinkLine("Late", "4.00", "19931345", "")}}},
        {"a price that is no number", {{0, DrinkLine("Early", "x", "", "")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLines(600, c.extra);
        const Outcome held = Import(false);
        const Outcome plain = Import(true);
        EXPECT_EQ(held.result, plain.result);
        EXPECT_EQ(held.errors, plain.errors);
        EXPECT_EQ(held.rows, plain.rows);
        EXPECT_TRUE(held.files.at("drink.dat") == plain.files.at("drink.dat"));
        ExpectSoundIndexes(held, static_cast<uint32_t>(held.rows.size()));
    }
}

// Keys past the memory bound are written when it is reached; the rest of the
// run adds its keys row by row, checked against those written before.
TEST_F(ImportDeferredKeysTest, KeysPastTheBoundAreWrittenAndTheRunGoesOnRowByRow) {
    SetDeferredKeyLimit(16 * 1024);
    WriteLines(2000, {{1500, DrinkLine("Drink 00005", "1.00", "", "")}});
    const Outcome held = Import(false);
    EXPECT_EQ(held.result, 0);
    EXPECT_NE(held.errors.find("is not unique"), std::string::npos) << held.errors;
    EXPECT_EQ(held.rows.size(), 1501u);
    ExpectSoundIndexes(held, 1501);
    const Outcome plain = Import(true);
    EXPECT_EQ(held.errors, plain.errors);
    EXPECT_EQ(held.rows, plain.rows);
}

TEST_F(ImportDeferredKeysTest, TheIndexesServeTheRowsAddedAfterTheImport) {
    WriteLines(300);
    EmptyDrink();
    // The cursor the import ran through goes on with the trees it wrote.
    const TableHandle drink = Open("Drink");
    ASSERT_EQ(DB_IMPORTASCII(user(), drink, Dos("in.txt").c_str()), 1) << TakeErrors();
    uint8_t found = 0;
    EXPECT_EQ(DB_GETFIRSTROWWHERE(user(), drink, "Name = ^drink 00200^", &found), 1) << TakeErrors();
    EXPECT_EQ(found, 1);
    char name[32] = "";
    EXPECT_EQ(DB_GETTEXT(user(), drink, "Name", name), 1) << TakeErrors();
    EXPECT_EQ(std::string(name), "Drink 00200 ");
    EXPECT_EQ(DB_ADDROW(user(), drink, "Name = ^DRINK 00123^, Price = 1"), 0);
    EXPECT_NE(TakeErrors().find("is not unique"), std::string::npos);
    EXPECT_EQ(DB_ADDROW(user(), drink, "Name = ^Drink 99999^, Price = 1"), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink).size(), 301u);
    DB_CLOSETABLE(user(), drink);
    Outcome after;
    after.files = DrinkFiles();
    ExpectSoundIndexes(after, 301);
}

// A table that already has rows takes its keys row by row.
TEST_F(ImportDeferredKeysTest, ATableWithRowsTakesItsKeysRowByRow) {
    EmptyDrink();
    const TableHandle drink = Open("Drink");
    AddRows(drink, {"Name = ^Drink 00007^, Price = 1"});
    WriteLines(300);
    EXPECT_EQ(DB_IMPORTASCII(user(), drink, Dos("in.txt").c_str()), 0);
    EXPECT_NE(TakeErrors().find("is not unique"), std::string::npos);
    const std::size_t rows = Rows(drink).size();
    DB_CLOSETABLE(user(), drink);
    Outcome after;
    after.files = DrinkFiles();
    ExpectSoundIndexes(after, static_cast<uint32_t>(rows));
}

}  // namespace
}  // namespace vn::engine::testing
