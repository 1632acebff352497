// Cursor moves in file order and in index order over tables with deleted
// rows, the order choice of DB_SETORDER, and keyed navigation.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/core/key_defs.h"

namespace vn::engine::testing {
namespace {

using Names = std::vector<std::string>;

// Adds Walk to the shared cursor fixture, so a test can state the row sequence of an order as a
// list of names. The move calls return 1 for success and tell through found whether a row was
// reached, so running out of rows is no error.
class CursorMovesTest : public CursorTest {
protected:
    // The trimmed names met by first/next (or last/prev) until the end.
    Names Walk(TableHandle table, bool forward) {
        Names names;
        uint8_t found = 0;
        EXPECT_EQ(forward ? DB_GETFIRSTROW(user(), table, &found)
                          : DB_GETLASTROW(user(), table, &found),
                  1)
            << TakeErrors();
        // The limit of 50 ends the walk, and so fails the comparison, if a cursor goes round
        // instead of reaching an end.
        while (found && names.size() < 50) {
            std::string text = Text(table, "Name");
            // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, which
            // leaves an empty string.
            names.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
            EXPECT_EQ(forward ? DB_GETNEXTROW(user(), table, &found)
                              : DB_GETPREVROW(user(), table, &found),
                      1)
                << TakeErrors();
        }
        return names;
    }
};

TEST_F(CursorMovesTest, FileOrderStepsOverDeletedRowsBothWays) {
    TableHandle table = OpenStandardDrink();
    EXPECT_EQ(Walk(table, true), (Names{"Martini", "Gin Fizz", "Ale", "Bloody", "Gin", "Blank"}));
    EXPECT_EQ(Walk(table, false), (Names{"Blank", "Gin", "Bloody", "Ale", "Gin Fizz", "Martini"}));
}

TEST_F(CursorMovesTest, IndexOrderFollowsTheKeys) {
    TableHandle table = OpenStandardDrink();
    ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1) << TakeErrors();
    EXPECT_EQ(Walk(table, true), (Names{"Ale", "Blank", "Bloody", "Gin", "Gin Fizz", "Martini"}));
    EXPECT_EQ(Walk(table, false), (Names{"Martini", "Gin Fizz", "Gin", "Bloody", "Blank", "Ale"}));
    ASSERT_EQ(DB_SETORDER(user(), table, "price"), 1) << TakeErrors();
    EXPECT_EQ(Walk(table, true), (Names{"Blank", "Ale", "Gin", "Bloody", "Gin Fizz", "Martini"}));
}

TEST_F(CursorMovesTest, IndexOrderStepsOverRowsDeletedBehindTheIndex) {
    TableHandle table = OpenStandardDrink();
    MarkDeletedByHand(6);  // Gin: its key stays in every index
    ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1);
    // Name order still meets Gin's key, so the move has to look at the row itself and go on to Gin
    // Fizz, or back to Bloody, when it is marked deleted.
    EXPECT_EQ(Walk(table, true), (Names{"Ale", "Blank", "Bloody", "Gin Fizz", "Martini"}));
    EXPECT_EQ(Walk(table, false), (Names{"Martini", "Gin Fizz", "Bloody", "Blank", "Ale"}));
}

TEST_F(CursorMovesTest, RunningOffAnEndLeavesNoRowAndTheOppositeMoveComesBack) {
    TableHandle table = OpenStandardDrink();
    for (const char* order : {"", "Name"}) {
        SCOPED_TRACE(order);
        ASSERT_EQ(DB_SETORDER(user(), table, order), 1);
        uint8_t found = 1;
        ASSERT_EQ(DB_GETLASTROW(user(), table, &found), 1);
        const std::string last = Text(table, "Name");
        EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
        EXPECT_EQ(found, 0);
        EXPECT_FALSE(FindOpenTable(table)->OnRow());
        // A second step beyond the end stays there, so a single step back returns to the last row
        // and not to the one before it.
        EXPECT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(DB_GETPREVROW(user(), table, &found), 1);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(Text(table, "Name"), last);
    }
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(CursorMovesTest, EmptyTableAndFreshCursor) {
    // The only row is written as deleted, so the file has a row but the cursor must see none.
    WriteDrinkRows({{"Gone", "  1.00", "19930101", 1, true}});
    OpenCellar();
    TableHandle table = DB_OPENTABLE(user(), "Drink");
    ASSERT_NE(table, 0);
    uint8_t found = 1;
    int16_t found16 = 1;
    EXPECT_EQ(DB_GETPREVROW(user(), table, &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(DB_GETLASTROW_C(user(), table, &found16), 1);
    EXPECT_EQ(found16, 0);
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(CursorMovesTest, CTwinsGiveSixteenBitFlags) {
    TableHandle table = OpenStandardDrink();
    // 7 is neither possible answer, so a call that left the flag alone would fail the check.
    int16_t found = 7;
    EXPECT_EQ(DB_GETFIRSTROW_C(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(DB_GETNEXTROW_C(user(), table, &found), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Text(table, "Name"), "Gin Fizz  ");
    EXPECT_EQ(DB_GETPREVROW_C(user(), table, &found), 1);
    EXPECT_EQ(Text(table, "Name"), "Martini   ");
}

TEST_F(CursorMovesTest, SetOrderChangesOrderWithoutMovingTheCursor) {
    TableHandle table = OpenStandardDrink();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);  // Martini, file order
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);   // Gin Fizz
    ASSERT_EQ(DB_SETORDER(user(), table, " Name "), 1);
    EXPECT_EQ(Text(table, "Name"), "Gin Fizz  ");
    // From Gin Fizz the Name order leads to Martini, while file order would lead to Ale, so the
    // row tells which order was used.
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);  // Name order from Gin Fizz
    EXPECT_EQ(Text(table, "Name"), "Martini   ");
    ASSERT_EQ(DB_SETORDER(user(), table, nullptr), 1);
    // Null picked file order again; in Name order Martini is the last row and this move would find
    // nothing.
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);  // file order from Martini (row 1)
    EXPECT_EQ(Text(table, "Name"), "Gin Fizz  ");
}

struct OrderCase {
    const char* text;
    int index;  // 1-based index chosen; 0 file order; -1 refused
    const char* message;
};

// Column order counts: Price + NAME fits index 3, which begins with those two, but Name + Price is
// refused because no index begins with Name and then Price. Upper and lower case are alike in
// column names.
TEST_F(CursorMovesTest, SetOrderChoosesTheFirstIndexBeginningWithTheColumns) {
    TableHandle table = OpenStandardDrink();
    const OrderCase cases[] = {
        {"Name", 2, ""},
        {"num", 1, ""},
        {"Price", 3, ""},
        {"Price + NAME", 3, ""},
        {"", 0, ""},
        {"Name + Price", -1,
         "The order expression \"Name + Price\" cannot be satisfied by an existing index in the "
         "table \"Drink\".\r\n-----------------------------------------------\r\nError in "
         "\"DB_SetOrder\"."},
        {"Price + Colour", -1,
         "Column \"Colour\" in order specification does not exist in the table \"Drink\"."
         "\r\n-----------------------------------------------\r\nError in \"DB_SetOrder\"."},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the Name order, index 2, so a refused order can be seen to leave
        // it in place.
        ASSERT_EQ(DB_SETORDER(user(), table, "Name"), 1);
        EXPECT_EQ(DB_SETORDER(user(), table, c.text), c.index >= 0 ? 1 : 0);
        EXPECT_EQ(TakeErrors(), c.message);
        const IndexDef* chosen = FindOpenTable(table)->orderIndex;
        if (c.index > 0) {
            EXPECT_EQ(chosen, &DrinkIndex(static_cast<std::size_t>(c.index)));
        } else if (c.index == 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            EXPECT_EQ(chosen, &DrinkIndex(2)) << "a refused order keeps the old one";
        }
    }
}

// ---- Keyed navigation --------------------------------------------------------

class KeyedNavigationTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        table_ = OpenStandardDrink();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use table_
        // without checking it again.
        ASSERT_NE(table_, 0);
    }
    struct Step {
        KeyedMode mode;
        const char* key;
        bool found;
        const char* name;  // the row reached (when found)
    };
    // The steps share one cursor, so Next and Previous go on from the row an earlier step reached,
    // and the list cannot be reordered freely.
    void Run(const std::vector<Step>& steps, IndexDef& index) {
        BaseTableObject& base = BaseOf(table_);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::to_string(static_cast<int>(step.mode)) + " " + step.key);
            // Starts as the opposite of the expected answer, so the call must write it. A true
            // return with found false means no matching key, not a failure.
            bool found = !step.found;
            ASSERT_TRUE(base.KeyedNavigation(Session(user()), step.mode, step.key, &index, found))
                << TakeErrors();
            EXPECT_EQ(found, step.found);
            if (found) {
                EXPECT_EQ(Text(table_, "Name"), step.name);
            }
        }
    }
    TableHandle table_ = 0;
};

// The key is a prefix matched without regard to case. GIN covers Gin and Gin Fizz, so the second
// Next stops rather than going on to Martini; H finds nothing rather than the next higher key; an
// empty key covers the whole index.
TEST_F(KeyedNavigationTest, ModesOneToFourStayWithinThePrefix) {
    Run({{KeyedMode::First, "GIN", true, "Gin       "},
         {KeyedMode::Next, "GIN", true, "Gin Fizz  "},
         {KeyedMode::Next, "GIN", false, ""},
         {KeyedMode::Last, "gin", true, "Gin Fizz  "},
         {KeyedMode::Previous, "GIN", true, "Gin       "},
         {KeyedMode::Previous, "GIN", false, ""},
         {KeyedMode::First, "H", false, ""},
         {KeyedMode::First, "", true, "Ale       "},
         {KeyedMode::Last, "", true, "Martini   "},
         {KeyedMode::Previous, "", true, "Gin Fizz  "},
         {KeyedMode::Last, "BL", true, "Bloody    "}},
        DrinkIndex(2));
    EXPECT_EQ(TakeErrors(), "");
}

// Four blanks are a prefix of every one-digit number in a five-wide key, so Last reaches the
// highest of them.
TEST_F(KeyedNavigationTest, UniqueIndexKeys) {
    // Num is AutoKey 5: keys are the right-aligned numbers.
    Run({{KeyedMode::First, "    3", true, "Ale       "},
         {KeyedMode::Next, "", true, "Bloody    "},
         {KeyedMode::Last, "    ", true, "Blank     "}},
        DrinkIndex(1));
}

TEST_F(KeyedNavigationTest, RefusesForeignAndUnattachedIndexesAndDeletedRows) {
    BaseTableObject& base = BaseOf(table_);
    SessionRecord& s = Session(user());
    bool found = true;
    EXPECT_FALSE(base.KeyedNavigation(s, KeyedMode::First, "", Glass().indexes[0].get(), found));
    EXPECT_FALSE(found);
    EXPECT_EQ(TakeErrors(), "Join error - Btree not matched.");
    auto copy = base.Clone(s);  // a copy without index files
    ASSERT_NE(copy, nullptr);
    // The index belongs to the right table here, but the copy has no index file behind it, which
    // gives a different error.
    EXPECT_FALSE(copy->KeyedNavigation(s, KeyedMode::First, "", &DrinkIndex(2), found));
    EXPECT_EQ(TakeErrors(), "Missing Btree instance.");
    copy->Release(s);
    MarkDeletedByHand(6);
    // Gin's key is still in the index, so GIN leads to a deleted row. Keyed navigation reports
    // that as an error, whereas DB_GETNEXTROW in index order steps over it.
    EXPECT_FALSE(base.KeyedNavigation(s, KeyedMode::First, "GIN", &DrinkIndex(2), found));
    EXPECT_FALSE(found);
    EXPECT_EQ(TakeErrors(), "Attempt to read a deleted row.");
}

}  // namespace
}  // namespace vn::engine::testing
