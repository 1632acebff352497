// The row-where search tests: the catalog "CELLAR" of the cursor tests
// (Drink: Name C10, Price N6.2, Made Date, Num AutoKey 5; index 1 the primary
// key Num, index 2 Name, index 3 Price + Name), rows written by hand, walks
// with the row-where exports and a full-scan oracle.
#pragma once

#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/open_table.h"
#include "engine/cursor_test_support.h"
#include "engine/query/condition.h"

namespace vn::engine::testing {

using Nums = std::vector<int>;

// A row of Drink by name and price (stored text, 6 characters); Made is
// fixed.
inline HandRow Row(int num, const std::string& name, const std::string& price,
                   bool deleted = false) {
    return {name, price, "19930101", num, deleted};
}

class SearchTest : public CursorTest {
protected:
    TableHandle OpenDrinkWith(const std::vector<HandRow>& rows) {
        WriteDrinkRows(rows);
        OpenCellar();
        TableHandle table = DB_OPENTABLE(user(), "Drink");
        EXPECT_NE(table, 0) << TakeErrors();
        return table;
    }

    int CurrentNum(TableHandle table) { return std::atoi(Text(table, "Num").c_str()); }
    bool OnRow(TableHandle table) { return FindOpenTable(table)->OnRow(); }

    // The Nums of the rows a search visits as found: first (or last) with the
    // condition, then next (or previous) until nothing is found. Fails the
    // test when a call fails.
    Nums Search(TableHandle table, const std::string& condition, bool backward = false) {
        Nums nums;
        uint8_t found = 0;
        const int16_t first =
            backward ? DB_GETLASTROWWHERE(user(), table, condition.c_str(), &found)
                     : DB_GETFIRSTROWWHERE(user(), table, condition.c_str(), &found);
        EXPECT_EQ(first, 1) << condition << "\n" << TakeErrors();
        while (first == 1 && found) {
            nums.push_back(CurrentNum(table));
            const int16_t next = backward ? DB_GETPREVROWWHERE(user(), table, &found)
                                          : DB_GETNEXTROWWHERE(user(), table, &found);
            EXPECT_EQ(next, 1) << condition << "\n" << TakeErrors();
            if (next != 1 || nums.size() > 10000) break;
        }
        return nums;
    }

    // The Nums of the rows for which the condition holds, by a walk through
    // every row of the table (in its own order) that evaluates it on each.
    Nums Scan(TableHandle table, const std::string& condition) {
        SessionRecord& session = Session(user());
        OpenTable& open = *FindOpenTable(table);
        Condition parsed;
        if (!condition.empty()) {
            std::string text = "(" + condition + ")";
            std::size_t pos = 0;
            EXPECT_TRUE(ParseRestrictCondition(session, open.conditions, text, &pos, &parsed))
                << condition << "\n" << TakeErrors();
        }
        Nums nums;
        const IndexDef* order = open.orderIndex;
        open.orderIndex = nullptr;
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        while (found) {
            bool holds = false;
            EXPECT_TRUE(EvaluateCondition(session, &open.conditions, parsed, &holds))
                << condition << "\n" << TakeErrors();
            if (holds) nums.push_back(CurrentNum(table));
            EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        }
        open.orderIndex = order;
        return nums;
    }

    const IndexDef* SearchIndexOf(TableHandle table) { return FindOpenTable(table)->rowWhereIndex; }
};

}  // namespace vn::engine::testing
