// The operator table: its 13 entries and the keyword lookup.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/operator_table.h"

namespace vn::engine {
namespace {

// Compares the engine's operator table, row by row, with a copy written out here, and checks that
// looking up a keyword gives back the number of its row. Numbers run from 1 to 13, which leaves 0
// free to mean "not found".
TEST(OperatorTableTest, HoldsTheThirteenOperatorsInOrder) {
    struct Row {
        const char* keyword;
        const char* display;
        const char* templ;
        int operands, flagA, flagB;
    };
    const Row expected[] = {
        {"RESTRICT", "Restrict ( )", "RESTRICT (  )", 1, 0, 0},
        {"PROJECT", "Project", "PROJECT", 1, 0, 0},
        {"PRODUCT", "Product", "PRODUCT", 2, 0, 0},
        {"UNION", "Union", "UNION", 2, 0, 0},
        {"DIFFERENCE", "Difference", "DIFFERENCE", 2, 1, 0},
        {"INTERSECT", "Intersect", "INTERSECT", 2, 1, 1},
        {"DIVIDE", "Divide", "DIVIDE", 2, 1, 1},
        {"NJOIN", "Natural Join", "NJOIN", 2, 1, 1},
        {"INNERJOIN", "Inner Join", "INNERJOIN", 2, 0, 1},
        {"LOJOIN", "Left Outer Join", "LOJOIN", 2, 0, 1},
        {"ROJOIN", "Right Outer Join", "ROJOIN", 2, 0, 1},
        {"FULLOUTERJOIN", "Full Outer Join", "FULLOUTERJOIN", 2, 0, 1},
        {"ORDER", "Set Order ( )", "SET ORDER (  )", 1, 0, 0},
    };
    ASSERT_EQ(kOperatorCount, 13);
    // The operator's number is one more than its index in the array: NJOIN is expected[7] and
    // number 8.
    for (int n = 1; n <= 13; ++n) {
        const Row& row = expected[n - 1];
        const OperatorEntry* entry = OperatorAt(n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->keyword, row.keyword) << n;
        EXPECT_EQ(entry->displayName, row.display) << n;
        EXPECT_EQ(entry->templateText, row.templ) << n;
        EXPECT_EQ(entry->operands, row.operands) << n;
        EXPECT_EQ(entry->flagA, row.flagA) << n;
        EXPECT_EQ(entry->flagB, row.flagB) << n;
        EXPECT_LE(entry->keyword.size(), kOperatorTextMax);
        EXPECT_LE(entry->displayName.size(), kOperatorTextMax);
        EXPECT_EQ(FindOperator(row.keyword), n);
    }
    // Just outside either end the answer is null, so callers can test a number by looking it up.
    EXPECT_EQ(OperatorAt(0), nullptr);
    EXPECT_EQ(OperatorAt(14), nullptr);
}

TEST(OperatorTableTest, KeywordsAreFoundWithoutRegardToCaseAndOnlyWhole) {
    EXPECT_EQ(FindOperator("restrict"), 1);
    EXPECT_EQ(FindOperator("NJoin"), 8);
    EXPECT_EQ(FindOperator("fullOuterJoin"), 12);
    EXPECT_EQ(FindOperator("order"), 13);
    // Near misses: the empty string, parts of keywords, keywords with something added, template
    // and display texts, and a first byte of 0xD2, which must not be taken for a plain O.
    for (const char* miss : {"", "JOIN", "RESTRICTX", "RESTRIC", "SET ORDER", "Restrict ( )",
                             "ORDER ", "\xd2RDER"})
        EXPECT_EQ(FindOperator(miss), 0) << miss;
}

}  // namespace
}  // namespace vn::engine
