// Rows of derived tables: each operator's rows in both directions, the own
// conditions of RESTRICT copies, moves that change direction, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/table_object.h"
#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows = std::vector<std::string>;

// Walks derived tables over the small bar data and compares their rows, printed as text with a bar
// between columns. SetUp opens the data, a test creates its table and opens a cursor, and the
// moves then go forward, backward, by row reference or by index key. The keyed tests go below the
// API to the table object, and the index tests write to the stored definition before opening it.
// Expected rows depend on the stored order of the base tables, so changing the small bar data
// changes many of the lists.
class DerivedRowsTest : public RelationalTest {
protected:
    void SetUp() override {
        RelationalTest::SetUp();
        OpenWith(SmallBar());
    }
};

// Rows are listed in the order of delivery. A blank column leaves its place empty, so Water, which
// has no glass, reads Water||0.50.
struct RowsCase {
    const char* expression;
    Rows rows;
};

class OperatorRowsTest : public DerivedRowsTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(OperatorRowsTest, DeliversItsRowsInBothDirections) {
    EXPECT_EQ(RowsOf(GetParam().expression), GetParam().rows);
}

// Shared by NJOIN and INNERJOIN, which must deliver the same rows. Water has no ingredient and Rum
// no drink, so neither appears. Martini's Gin precedes its Vermouth although Vermouth is stored
// earlier in Ingred: matches follow the item, not the stored order.
const Rows kNJoin = {"Martini|Cocktail|4.00|Gin|3", "Martini|Cocktail|4.00|Vermouth|1",
                     "Gin Fizz|Highball|3.50|Gin|2", "Gin Fizz|Highball|3.50|Soda|4",
                     "Bellini|Flute|5.25|Peach|2"};

// LOJOIN follows the left operand and fills the right side with blanks where nothing matches.
// ROJOIN follows the stored order of Ingred, so it starts with the Gin of Gin Fizz. FULLOUTERJOIN
// gives the LOJOIN rows and then the unmatched right rows, here Rum. UNION gives the left rows and
// then those right rows whose key the left lacks: with drinks above 3 on the left, Water comes
// from Menu and moves behind Bellini. Text comparison ignores case and trailing blanks, as ^gin
// fizz   ^ shows.
INSTANTIATE_TEST_SUITE_P(
    Operators, OperatorRowsTest,
    ::testing::Values(
        RowsCase{"drink RESTRICT (price > 3.6)",
                 {"Martini|Cocktail|4.00", "Bellini|Flute|5.25"}},
        RowsCase{"drink RESTRICT (drink = ^gin fizz   ^)", {"Gin Fizz|Highball|3.50"}},
        RowsCase{"drink RESTRICT (price > 1) RESTRICT (glass = ^Flute^ .OR. glass = ^Cocktail^)",
                 {"Martini|Cocktail|4.00", "Bellini|Flute|5.25"}},
        RowsCase{"drink RESTRICT (glass = ^Highball^ .OR. glass = ^Flute^) RESTRICT (price < 5)",
                 {"Gin Fizz|Highball|3.50"}},
        RowsCase{"glass PRODUCT shelf",
                 {"Highball|12|A1", "Highball|12|B2", "Cocktail|5|A1", "Cocktail|5|B2",
                  "Flute|6|A1", "Flute|6|B2"}},
        RowsCase{"glass PRODUCT (shelf RESTRICT (code = ^none^))", {}},
        // One row per matching ingredient; a drink without any is left out.
        RowsCase{"drink NJOIN ingred", kNJoin},
        RowsCase{"drink INNERJOIN ingred", kNJoin},
        RowsCase{"drink LOJOIN ingred",
                 {"Martini|Cocktail|4.00|Gin|3", "Martini|Cocktail|4.00|Vermouth|1",
                  "Gin Fizz|Highball|3.50|Gin|2", "Gin Fizz|Highball|3.50|Soda|4", "Water||0.50||",
                  "Bellini|Flute|5.25|Peach|2"}},
        RowsCase{"drink ROJOIN ingred",
                 {"Gin Fizz|Highball|3.50|Gin|2", "Martini|Cocktail|4.00|Vermouth|1",
                  "Gin Fizz|Highball|3.50|Soda|4", "Martini|Cocktail|4.00|Gin|3",
                  "Bellini|Flute|5.25|Peach|2", "|||Rum|1"}},
        RowsCase{"drink FULLOUTERJOIN ingred",
                 {"Martini|Cocktail|4.00|Gin|3", "Martini|Cocktail|4.00|Vermouth|1",
                  "Gin Fizz|Highball|3.50|Gin|2", "Gin Fizz|Highball|3.50|Soda|4", "Water||0.50||",
                  "Bellini|Flute|5.25|Peach|2", "|||Rum|1"}},
        // The link held by the left operand: each ingredient finds its drink.
        RowsCase{"ingred NJOIN drink",
                 {"Gin|2|Gin Fizz|Highball|3.50", "Vermouth|1|Martini|Cocktail|4.00",
                  "Soda|4|Gin Fizz|Highball|3.50", "Gin|3|Martini|Cocktail|4.00",
                  "Peach|2|Bellini|Flute|5.25"}},
        RowsCase{"ingred LOJOIN drink PROJECT (item, drink)",
                 {"Gin|Gin Fizz", "Vermouth|Martini", "Soda|Gin Fizz", "Gin|Martini",
                  "Peach|Bellini", "Rum|"}},
        // Each left row at most once, however many right rows share its key.
        RowsCase{"drink INTERSECT ingred",
                 {"Martini|Cocktail|4.00", "Gin Fizz|Highball|3.50", "Bellini|Flute|5.25"}},
        RowsCase{"drink DIFFERENCE ingred", {"Water||0.50"}},
        RowsCase{"drink INTERSECT (ingred RESTRICT (item = ^gin^))",
                 {"Martini|Cocktail|4.00", "Gin Fizz|Highball|3.50"}},
        RowsCase{"drink UNION menu",
                 {"Martini|Cocktail|4.00", "Gin Fizz|Highball|3.50", "Water||0.50",
                  "Bellini|Flute|5.25", "Mojito|Highball|4.50"}},
        RowsCase{"(drink RESTRICT (price > 3)) UNION menu",
                 {"Martini|Cocktail|4.00", "Gin Fizz|Highball|3.50", "Bellini|Flute|5.25",
                  "Water||0.50", "Mojito|Highball|4.50"}},
        RowsCase{"drink NJOIN (ingred RESTRICT (amount > 2))",
                 {"Martini|Cocktail|4.00|Gin|3", "Gin Fizz|Highball|3.50|Soda|4"}},
        RowsCase{"drink LOJOIN (ingred RESTRICT (amount > 2))",
                 {"Martini|Cocktail|4.00|Gin|3", "Gin Fizz|Highball|3.50|Soda|4", "Water||0.50||",
                  "Bellini|Flute|5.25||"}},
        RowsCase{"drink NJOIN ingred RESTRICT (item = ^gin^ .OR. amount = 2) PROJECT (drink)",
                 {"Martini", "Gin Fizz", "Bellini"}},
        RowsCase{"(drink NJOIN glass) NJOIN ingred RESTRICT (size > 5)",
                 {"Gin Fizz|3.50|Highball|12|Gin|2", "Gin Fizz|3.50|Highball|12|Soda|4",
                  "Bellini|5.25|Flute|6|Peach|2"}},
        RowsCase{"ingred NJOIN (drink NJOIN glass) PROJECT (item, size)",
                 {"Gin|12", "Vermouth|5", "Soda|12", "Gin|5", "Peach|6"}},
        RowsCase{"shelf PRODUCT shelf", {"A1|A1", "A1|B2", "B2|A1", "B2|B2"}}));

// The six rows include Water with a blank right side, so turning round there tests a row without a
// match as well as ordinary ones.
TEST_F(DerivedRowsTest, MovesChangeDirectionFromWhereTheyAre) {
    ASSERT_TRUE(Create("L", "drink LOJOIN ingred")) << TakeErrors();
    TableHandle table = Open("L");
    uint8_t found = 0;
    // Clears found first, so a value left from the move before cannot pass for a row. Reaching
    // either end is not an error: the call still returns 1 and reports the end through found.
    auto step = [&](bool next) {
        found = 0;
        EXPECT_EQ(next ? DB_GETNEXTROW(user(), table, &found) : DB_GETPREVROW(user(), table, &found),
                  1)
            << TakeErrors();
        return found ? RowText(table) : std::string("<end>");
    };
    // Before the first move the cursor is on no row; next gives the first.
    char buffer[64];
    EXPECT_EQ(DB_GETTEXT(user(), table, "drink", buffer), 0);
    TakeErrors();
    // Going back from a fresh cursor finds nothing, and the next forward move still gives the
    // first row.
    EXPECT_EQ(step(false), "<end>");
    EXPECT_EQ(step(true), "Martini|Cocktail|4.00|Gin|3");
    // Four more steps from row one reach row five, Water.
    for (int i = 0; i < 4; ++i) step(true);
    EXPECT_EQ(RowText(table), "Water||0.50||");
    EXPECT_EQ(step(false), "Gin Fizz|Highball|3.50|Soda|4");
    EXPECT_EQ(step(true), "Water||0.50||");
    EXPECT_EQ(step(true), "Bellini|Flute|5.25|Peach|2");
    EXPECT_EQ(step(true), "<end>");
    EXPECT_EQ(step(true), "<end>");
    // From beyond the end the way back starts at the last row.
    EXPECT_EQ(step(false), "Bellini|Flute|5.25|Peach|2");
}

TEST_F(DerivedRowsTest, CursorReadsEveryColumnOfAJoinRow) {
    ASSERT_TRUE(Create("J", "drink NJOIN ingred")) << TakeErrors();
    TableHandle table = Open("J");
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_TRUE(found);
    char buffer[64] = "";
    EXPECT_EQ(DB_GETTEXT(user(), table, "Ingred.Item", buffer), 1);
    // The API returns the value padded to the column's ten characters, while RowText shows it
    // without the padding.
    EXPECT_STREQ(buffer, "Gin       ");
    int32_t amount = 0;
    EXPECT_EQ(DB_GETINT(user(), table, "amount", &amount), 1);
    EXPECT_EQ(amount, 3);
    int16_t width = 0;
    EXPECT_EQ(DB_GETTEXTLENGTH(user(), table, "drink", &width), 1);
    EXPECT_EQ(width, 12);
    // The foreign-key column of the link is not a column of the join.
    EXPECT_EQ(DB_GETTEXT(user(), table, "Ingred.Drink", buffer), 0);
    EXPECT_NE(TakeErrors().find("does not exist in the table"), std::string::npos);
}

TEST_F(DerivedRowsTest, FailingConditionFailsTheMove) {
    ASSERT_TRUE(Create("Z", "drink RESTRICT (price / 0 > 1)")) << TakeErrors();
    TableHandle table = Open("Z");
    // Starts at 1 so that the later check for 0 proves the failing call cleared it.
    uint8_t found = 1;
    EXPECT_EQ(DB_GETFIRSTROW(user(), table, &found), 0);
    EXPECT_EQ(found, 0);
    const std::string errors = TakeErrors();
    const std::size_t evaluator = errors.find("Division by zero in expression.");
    const std::size_t move = errors.find("Error evaluating condition.");
    EXPECT_NE(evaluator, std::string::npos) << errors;
    EXPECT_NE(move, std::string::npos) << errors;
    // The cause has to come before its consequence: first the division, then the condition that
    // could not be evaluated.
    EXPECT_LT(evaluator, move);
    EXPECT_NE(errors.find("Error in \"DB_GetFirstRow\"."), std::string::npos);

    // The same failure inside a join, reached from the last row instead of the first.
    ASSERT_TRUE(Create("ZJ", "drink NJOIN ingred RESTRICT (amount / 0 > 1)")) << TakeErrors();
    TableHandle join = Open("ZJ");
    EXPECT_EQ(DB_GETLASTROW(user(), join, &found), 0);
    EXPECT_NE(TakeErrors().find("Error evaluating condition."), std::string::npos);
}

// A reference here takes nine bytes, of which the first eight are compared: a four-byte row number
// for Drink and one for Ingred, low byte first. Martini with Gin gives 1 and 4, Water gives 3 and
// 0.
TEST_F(DerivedRowsTest, RowReferencesNameEachBaseTableLeftToRight) {
    ASSERT_TRUE(Create("L", "drink LOJOIN ingred")) << TakeErrors();
    TableHandle table = Open("L");
    EXPECT_EQ(DB_GETREFSIZE(user(), table), 9);
    std::vector<std::string> refs;
    std::vector<std::string> texts;
    uint8_t found = 0;
    for (int16_t ok = DB_GETFIRSTROW(user(), table, &found); ok && found;
         ok = DB_GETNEXTROW(user(), table, &found)) {
        char ref[16] = {};
        ASSERT_EQ(DB_MAKEROWREF(user(), table, ref), 1) << TakeErrors();
        // References contain zero bytes, so the length is passed explicitly; as a plain C string
        // the copy would end at the first zero.
        refs.emplace_back(ref, 9);
        texts.push_back(RowText(table));
    }
    ASSERT_EQ(refs.size(), 6u);
    // Martini is row 1 of Drink; its Gin is row 4 of Ingred.
    EXPECT_EQ(refs[0].substr(0, 8), std::string("\x01\0\0\0\x04\0\0\0", 8));
    // Water's right side is blank: no row.
    EXPECT_EQ(refs[4].substr(0, 8), std::string("\x03\0\0\0\0\0\0\0", 8));
    // Reading back from last to first means that a row cannot come out right merely because the
    // cursor was advancing. The decrement sits in the condition because the index is unsigned.
    for (std::size_t i = refs.size(); i-- > 0;) {
        ASSERT_EQ(DB_GETROWBYREF(user(), table, refs[i].data()), 1) << TakeErrors();
        EXPECT_EQ(RowText(table), texts[i]);
    }
    // Moves continue from the row read back.
    ASSERT_EQ(DB_GETROWBYREF(user(), table, refs[2].data()), 1);
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    EXPECT_EQ(RowText(table), texts[3]);
    // Water's reference has no right row to resume from, yet the next move must reach Bellini and
    // the one back must return to Water.
    ASSERT_EQ(DB_GETROWBYREF(user(), table, refs[4].data()), 1);
    ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
    EXPECT_EQ(RowText(table), texts[5]);
    ASSERT_EQ(DB_GETPREVROW(user(), table, &found), 1);
    EXPECT_EQ(RowText(table), texts[4]);
    // A reference to a row that does not exist reads nothing and leaves the
    // cursor where it was.
    const std::string missing("\x09\0\0\0\x01\0\0\0", 9);
    EXPECT_EQ(DB_GETROWBYREF(user(), table, missing.data()), 0);
    EXPECT_NE(TakeErrors().find("Missing row in GetRowByRef."), std::string::npos);
    EXPECT_EQ(RowText(table), texts[4]);
}

// These operators can deliver rows that come from the right operand alone or have no right
// partner. A reference must bring such a row back and also let the next move continue from it.
TEST_F(DerivedRowsTest, RowReferencesOfUnionAndOuterJoinRowsComeBack) {
    for (const char* expression : {"drink UNION menu", "drink FULLOUTERJOIN ingred",
                                   "drink ROJOIN ingred", "drink DIFFERENCE ingred"}) {
        SCOPED_TRACE(expression);
        ASSERT_TRUE(Create("R", expression)) << TakeErrors();
        TableHandle table = Open("R");
        // The size is asked for instead of assumed, since the four expressions need not have
        // references of equal length.
        const int16_t size = DB_GETREFSIZE(user(), table);
        std::vector<std::string> refs;
        std::vector<std::string> texts;
        uint8_t found = 0;
        for (int16_t ok = DB_GETFIRSTROW(user(), table, &found); ok && found;
             ok = DB_GETNEXTROW(user(), table, &found)) {
            char ref[32] = {};
            ASSERT_EQ(DB_MAKEROWREF(user(), table, ref), 1) << TakeErrors();
            refs.emplace_back(ref, static_cast<std::size_t>(size));
            texts.push_back(RowText(table));
        }
        for (std::size_t i = 0; i < refs.size(); ++i) {
            ASSERT_EQ(DB_GETROWBYREF(user(), table, refs[i].data()), 1) << TakeErrors();
            EXPECT_EQ(RowText(table), texts[i]);
            if (i + 1 < refs.size()) {
                ASSERT_EQ(DB_GETNEXTROW(user(), table, &found), 1);
                ASSERT_TRUE(found);
                EXPECT_EQ(RowText(table), texts[i + 1]);
            }
        }
        // The name R is used again in the next round, so the cursor is closed and the table
        // dropped first.
        Close(table);
        ASSERT_EQ(DB_DROPTABLE(user(), "R"), 1);
    }
}

// Price belongs to Drink, the leftmost table, so its order carries over to the join: 3.50, 4.00,
// 5.25. Rows of one drink keep their item order within it. The backward walk must be the exact
// mirror image.
TEST_F(DerivedRowsTest, OrderOfTheLeftmostBaseTableOrdersAJoin) {
    ASSERT_TRUE(Create("J", "drink NJOIN ingred PROJECT (drink, item, price)")) << TakeErrors();
    TableHandle table = Open("J");
    ASSERT_EQ(DB_SETORDER(user(), table, "price"), 1) << TakeErrors();
    const Rows ordered = {"Gin Fizz|3.50|Gin", "Gin Fizz|3.50|Soda", "Martini|4.00|Gin",
                          "Martini|4.00|Vermouth", "Bellini|5.25|Peach"};
    EXPECT_EQ(Walk(table), ordered);
    Rows backward = Walk(table, true);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, ordered);
    // Only the leftmost base table's indexes can order the table.
    EXPECT_EQ(DB_SETORDER(user(), table, "item"), 0);
    EXPECT_NE(TakeErrors().find("cannot be satisfied by an existing index in the table \"Drink\""),
              std::string::npos);
    EXPECT_EQ(DB_SETORDER(user(), table, ""), 1);
    EXPECT_EQ(Walk(table).front(), "Martini|4.00|Gin");
}

// Calls the table object directly, because the index is passed in by pointer. A join offers the
// indexes of both operands, and the one passed decides which operand leads. Glass is not part of
// this tree, so its index is refused.
TEST_F(DerivedRowsTest, KeyedNavigationOfAJoinIsDrivenByTheOperandWithTheIndex) {
    ASSERT_TRUE(Create("J", "drink NJOIN ingred PROJECT (drink, item)")) << TakeErrors();
    TableHandle table = Open("J");
    OpenTable& open = *FindOpenTable(table);
    SessionRecord& session = Session(user());
    const IndexDef* byDrink = Def("Drink").primaryKeyIndex;
    // Takes the last index defined on Ingred, so adding another one after it in the test catalog
    // would make this pick the wrong index.
    const IndexDef* byItem = Def("Ingred").indexes.back().get();  // the user index on Item
    ASSERT_TRUE(open.object->HasIndex(byDrink));
    ASSERT_TRUE(open.object->HasIndex(byItem));
    EXPECT_FALSE(open.object->HasIndex(Def("Glass").primaryKeyIndex));

    // First starts the walk and Next continues it with the same key and index, until found turns
    // false.
    auto walk = [&](std::string_view key, const IndexDef* index) {
        Rows rows;
        bool found = false;
        EXPECT_TRUE(open.object->KeyedNavigation(session, KeyedMode::First, key, index, found))
            << TakeErrors();
        while (found) {
            rows.push_back(RowText(table));
            EXPECT_TRUE(open.object->KeyedNavigation(session, KeyedMode::Next, key, index, found));
        }
        return rows;
    };
    // The key acts as a leading part of the value: GIN finds Gin Fizz, which contributes one row
    // for each of its two ingredients.
    EXPECT_EQ(walk("GIN", byDrink), (Rows{"Gin Fizz|Gin", "Gin Fizz|Soda"}));
    // The right operand drives: each Gin ingredient finds its drink.
    EXPECT_EQ(walk("GIN", byItem), (Rows{"Gin Fizz|Gin", "Martini|Gin"}));
    // Set to true beforehand to show that the failing call resets it.
    bool found = true;
    EXPECT_FALSE(open.object->KeyedNavigation(session, KeyedMode::First, "A",
                                              Def("Glass").primaryKeyIndex, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(TakeErrors(), "Join Error - Btree not found.");
}

// The index passed belongs to Drink, yet rows of Menu must obey the key too: M gives Martini from
// the left and then Mojito from the right. Water is in both tables and comes once. In the longest
// list the left rows follow the index, from Bellini to Water, and Mojito comes after them.
TEST_F(DerivedRowsTest, KeyedNavigationOfAUnionKeepsOnlyRowsWithTheKey) {
    ASSERT_TRUE(Create("U", "drink UNION menu")) << TakeErrors();
    TableHandle table = Open("U");
    OpenTable& open = *FindOpenTable(table);
    SessionRecord& session = Session(user());
    const IndexDef* byDrink = Def("Drink").primaryKeyIndex;
    for (const char* key : {"M", "W", ""}) {
        Rows rows;
        bool found = false;
        ASSERT_TRUE(open.object->KeyedNavigation(session, KeyedMode::First, key, byDrink, found));
        while (found) {
            // Keeps the text before the first bar, which is the drink's name.
            rows.push_back(RowText(table).substr(0, RowText(table).find('|')));
            ASSERT_TRUE(open.object->KeyedNavigation(session, KeyedMode::Next, key, byDrink, found));
        }
        const std::string k = key;
        const Rows expected = k == "M" ? Rows{"Martini", "Mojito"}
                              : k == "W" ? Rows{"Water"}
                                         : Rows{"Bellini", "Gin Fizz", "Martini", "Water", "Mojito"};
        EXPECT_EQ(rows, expected) << k;
    }
}

}  // namespace
}  // namespace vn::engine::testing

namespace vn::engine::testing {
namespace {

// A RESTRICT copy moves by keyed navigation in the index chosen for its
// condition; whatever the index, the rows are those of a scan.
struct IndexedCase {
    const char* expression;
    const char* table;  // whose primary-key index the copy is given
    // Leading characters, in upper case, of the values to visit. They must not be narrower than
    // the condition, or rows that satisfy it would be missed.
    const char* key;
};

class RestrictIndexTest : public DerivedRowsTest,
                          public ::testing::WithParamInterface<IndexedCase> {};

// The reference rows are taken first, from a separate definition with its index left as the engine
// chose it. Both sides are sorted for the comparison, because an index delivers in key order and
// the reference rows may come in another.
TEST_P(RestrictIndexTest, RowsThroughTheIndexEqualTheScan) {
    const Rows scanned = Sorted(RowsOf(GetParam().expression));
    ASSERT_TRUE(Create("I", GetParam().expression)) << TakeErrors();
    // A reference into the stored definition, so the two assignments change the table itself. They
    // must come before Open.
    RowWhereState& own = Def("I").rowSource->RowWhere();
    own.index = Def(GetParam().table).primaryKeyIndex;
    own.keyText = GetParam().key;
    TableHandle table = Open("I");
    const Rows forward = Walk(table);
    Rows backward = Walk(table, true);
    std::reverse(backward.begin(), backward.end());
    // Compared unsorted, since the way back has to be the exact reverse of the way forward.
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(Sorted(forward), scanned);
    // Two empty results would agree as well, so a case must find at least one row.
    EXPECT_FALSE(forward.empty());
}

// The condition still applies to what the index delivers. The LOJOIN case leads to Water, whose
// right side is blank, and the UNION case needs Mojito from the operand that does not own the
// index.
INSTANTIATE_TEST_SUITE_P(
    Restricts, RestrictIndexTest,
    ::testing::Values(IndexedCase{"drink RESTRICT (drink ~ ^M*^ .OR. drink ~ ^W*^)", "Drink", ""},
                      IndexedCase{"drink RESTRICT (drink ~ ^G*^)", "Drink", "G"},
                      IndexedCase{"drink NJOIN ingred RESTRICT (drink.drink ~ ^M*^)", "Drink", "M"},
                      IndexedCase{"drink LOJOIN ingred RESTRICT (drink.drink ~ ^W*^)", "Drink", "W"},
                      IndexedCase{"drink INTERSECT ingred RESTRICT (drink ~ ^B*^)", "Drink", "B"},
                      IndexedCase{"ingred NJOIN drink RESTRICT (item = ^gin^)", "Ingred", ""},
                      IndexedCase{"drink UNION menu RESTRICT (drink ~ ^M*^)", "Drink", "M"},
                      IndexedCase{"drink PRODUCT shelf RESTRICT (drink ~ ^M*^)", "Drink", "M"}));

}  // namespace
}  // namespace vn::engine::testing

namespace vn::engine::testing {
namespace {

// The two names have no single key value in common, so index must stay null and the rows come in
// stored order.
TEST_F(DerivedRowsTest, ConditionWithAnOrScansInsteadOfUsingAnIndex) {
    ASSERT_TRUE(Create("O", "drink RESTRICT (drink = ^Martini^ .OR. drink = ^Water^)"))
        << TakeErrors();
    EXPECT_EQ(Def("O").rowSource->RowWhere().index, nullptr);
    // This condition is a plain equality, but it is laid over a table whose own condition contains
    // .OR., and the result must scan too.
    ASSERT_TRUE(Create("O2", "o RESTRICT (drink = ^Martini^)")) << TakeErrors();
    EXPECT_EQ(Def("O2").rowSource->RowWhere().index, nullptr);
    EXPECT_EQ(RowsOf("o"), (Rows{"Martini|Cocktail|4.00", "Water||0.50"}));
    EXPECT_EQ(RowsOf("o2"), (Rows{"Martini|Cocktail|4.00"}));
}

}  // namespace
}  // namespace vn::engine::testing
