// The Like test of a character column against a literal pattern is taken in
// one step; with the pattern held in another column it goes the general way.
// Both must give the same answers and the same messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/condition_fixture.h"

namespace vn::engine::testing {
namespace {

struct LikeCase {
    std::string value;    // INGRED (60 wide, blank-padded)
    std::string pattern;  // as the literal, and as GLASS (20 wide)
    bool expected;
};

TEST_F(ConditionTest, ALiteralPatternMatchesAsTheSamePatternInAColumn) {
    const std::vector<LikeCase> cases = {
        {"Vodka, tomato juice, gin", "*gin*", true},
        {"Vodka, tomato juice, gin", "*GIN", true},
        {"Vodka, tomato juice, gin", "*gin ", true},  // the pattern's blanks go
        {"Vodka, tomato juice, gin", "vodka*", true},
        {"Vodka, tomato juice, gin", "*rum*", false},
        {"Vodka, tomato juice, gin", "?odka*", true},
        {"Vodka, tomato juice, gin", "Vodka", false},
        {"Gin", "gin", true},  // the value's padding goes
        {"Gin", "gin?", false},
        {"Gin", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"gin", "", false},
        {"Gin and gin", "*gin*gin*", true},
        {"Gin and tonic", "*gin*gin*", false},
        {"Caf\xE9 cr\xE8me", "*\xC9*", false},  // only a to z fold
        {"Caf\xE9 cr\xE8me", "*\xE9 CR*", true},
        {std::string(59, 'x') + "g", "*G", true},
        {std::string(59, 'x') + "g", "*G*", true},
    };
    for (const LikeCase& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\" ~ \"" + c.pattern + "\"");
        table.Set("INGRED", c.value);
        table.Set("GLASS", c.pattern);
        const Outcome literal = Run("(ingred ~ ^" + c.pattern + "^)");
        const Outcome column = Run("(ingred ~ glass)");
        ASSERT_TRUE(literal.parsed && literal.evaluated) << literal.errors;
        ASSERT_TRUE(column.parsed && column.evaluated) << column.errors;
        EXPECT_EQ(literal.value, c.expected);
        EXPECT_EQ(column.value, c.expected);
    }
}

TEST_F(ConditionTest, ALiteralPatternOnAColumnThatCannotBeReadFailsAsTheGeneralWay) {
    ClearErrors(session);
    std::string literalText = "(ingred ~ ^*gin*^)";
    std::string columnText = "(ingred ~ glass)";
    std::size_t pos = 0;
    Condition literal;
    ASSERT_TRUE(ParseRestrictCondition(session, table, literalText, &pos, &literal));
    pos = 0;
    Condition column;
    ASSERT_TRUE(ParseRestrictCondition(session, table, columnText, &pos, &column));
    table.LoseColumn("INGRED");
    for (const Condition* condition : {&literal, &column}) {
        ClearErrors(session);
        bool value = true;
        EXPECT_FALSE(EvaluateCondition(session, &table, *condition, &value));
        EXPECT_EQ(session.errorText, "Missing column in table instance.");
        ClearErrors(session);
        EXPECT_FALSE(EvaluateCondition(session, nullptr, *condition, &value));
        EXPECT_EQ(session.errorText, "Missing column in table instance.");
    }
}

}  // namespace
}  // namespace vn::engine::testing
