// The handles a program passes on every call (its session, the cursor it
// walks) are found again through what the last look-up found: cursors used
// in turn must each still reach their own rows, and a cursor whose block is
// freed behind the engine's back must be refused on the next call, as a
// fresh look-up refuses it.
#include <gtest/gtest.h>
#include <win/kernel.h>

#include <cstring>
#include <string>
#include <vector>

#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows = std::vector<std::string>;

class CursorHandleRecheckTest : public RelationalTest {};

TEST_F(CursorHandleRecheckTest, CursorsUsedInTurnEachReachTheirOwnRows) {
    ASSERT_TRUE(ReloadBarWith({{"V", "drink NJOIN ingred"}})) << TakeErrors();
    OpenWith(SmallBar());
    const std::vector<std::string> names = {"Drink", "Glass", "V", "Ingred"};
    std::vector<TableHandle> tables;
    std::vector<Rows> alone;
    for (const std::string& name : names) {
        tables.push_back(Open(name));
        alone.push_back(Walk(tables.back()));
    }
    // One step of each cursor in turn.
    std::vector<Rows> inTurn(names.size());
    std::vector<bool> more(names.size(), true);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        uint8_t found = 0;
        ASSERT_EQ(DB_GETFIRSTROW(user(), tables[i], &found), 1) << TakeErrors();
        more[i] = found != 0;
    }
    for (bool any = true; any;) {
        any = false;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            if (!more[i]) continue;
            inTurn[i].push_back(RowText(tables[i]));
            uint8_t found = 0;
            ASSERT_EQ(DB_GETNEXTROW(user(), tables[i], &found), 1) << TakeErrors();
            more[i] = found != 0;
            any = any || more[i];
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(alone[i].empty());
        EXPECT_EQ(inTurn[i], alone[i]);
    }
}

TEST_F(CursorHandleRecheckTest, ACursorWhoseBlockIsFreedBehindTheEngineIsRefused) {
    OpenWith(SmallBar());
    TableHandle table = DB_OPENTABLE(user(), "Drink");
    ASSERT_NE(table, 0) << TakeErrors();
    uint8_t found = 0;
    char buffer[256] = "";
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
    ASSERT_TRUE(found);
    ASSERT_EQ(DB_GETTEXT(user(), table, "Drink", buffer), 1) << TakeErrors();
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
    ASSERT_EQ(GlobalFree(table), 0);  // behind the engine's back

    EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    std::strcpy(buffer, "x");
    EXPECT_EQ(DB_GETTEXT(user(), table, "Drink", buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
}

}  // namespace
}  // namespace vn::engine::testing
