// Cursor calls on a table whose definitions go away while it is open: a
// cursor and its table objects remember the definitions they reach on every
// row, and must still notice that one was dropped, unloaded or freed, with
// the same messages as a fresh look-up gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows = std::vector<std::string>;

class CursorCallsTest : public RelationalTest {
protected:
    // A cursor on the table, moved to its first row and read, so that every
    // look-up on the way has been made once.
    TableHandle OpenOnFirstRow(const std::string& name) {
        TableHandle table = Open(name);
        uint8_t found = 0;
        EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1) << TakeErrors();
        EXPECT_TRUE(found);
        RowText(table);
        return table;
    }
};

struct GoneCase {
    const char* what;
    const char* table;  // the cursor's
    const char* drop;   // the table dropped; null: the catalog is unloaded
};

TEST_F(CursorCallsTest, ADefinitionThatGoesIsNoticedByTheNextCall) {
    const std::string invalidCursor = "Invalid table handle or table is not open.";
    const std::vector<GoneCase> cases = {
        {"base table, catalog unloaded", "Drink", nullptr},
        {"base table dropped", "Drink", "Drink"},
        {"join, catalog unloaded", "V", nullptr},
        {"join, its right table dropped", "V", "Ingred"},
        {"join, its left table dropped", "V", "Drink"},
        {"join dropped", "V", "V"},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReloadBarWith({{"V", "drink NJOIN ingred"}})) << TakeErrors();
        OpenWith(SmallBar());
        TableHandle table = OpenOnFirstRow(c.table);
        uint8_t found = 0;
        ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1) << TakeErrors();
        if (c.drop) {
            ASSERT_EQ(DB_DROPTABLE(user(), c.drop), 1) << TakeErrors();
        } else {
            ASSERT_EQ(DB_UNLOADCATALOG(user(), "BAR"), 1) << TakeErrors();
        }
        TakeErrors();
        EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 0);
        EXPECT_FALSE(found);
        EXPECT_EQ(TakeErrors(), invalidCursor);
        char buffer[256] = "x";
        EXPECT_EQ(DB_GETTEXT(user(), table, "Drink", buffer), 0);
        EXPECT_EQ(TakeErrors(), invalidCursor);
        EXPECT_STREQ(buffer, "");
        Close(table);
        TakeErrors();
        if (FindLoadedCatalog("BAR") == 0) {
            ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", CatalogPath().c_str()), 1) << TakeErrors();
        }
    }
}

// A cursor closed and opened again (its handle freed, new handle objects
// made) works as a new one; the old handle is refused.
TEST_F(CursorCallsTest, AReopenedCursorSeesItsRowsAndTheOldHandleIsRefused) {
    ASSERT_TRUE(ReloadBarWith({{"V", "drink NJOIN ingred"}})) << TakeErrors();
    OpenWith(SmallBar());
    for (const char* name : {"Drink", "V"}) {
        SCOPED_TRACE(name);
        TableHandle first = OpenOnFirstRow(name);
        const Rows rows = Walk(first);
        Close(first);
        TableHandle second = Open(name);
        EXPECT_EQ(Walk(second), rows);
        if (second != first) {
            uint8_t found = 0;
            EXPECT_EQ(DB_GETNEXTROW(user(), first, &found), 0);
            EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
        }
        Close(second);
    }
}

}  // namespace
}  // namespace vn::engine::testing
