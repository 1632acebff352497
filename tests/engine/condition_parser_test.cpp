// Predicates and RESTRICT conditions: structure, type rules, the Like rules,
// the cursor, upper-casing in place, and every message.

#include <gtest/gtest.h>

#include <string>

#include "condition_fixture.h"

namespace vn::engine::testing {
namespace {

using ParserTest = ConditionTest;

// Checks both levels of parsing. ParseRestrictCondition splits a parenthesised text into predicate
// and control items, and ParsePredicate turns a single predicate into two atom lists, an operator
// and a type for each side. A fault within a predicate yields its own message followed by the
// general one held here, while a fault in the structure around it yields a single message. The
// condition parser upper-cases its text in place even when it fails, but moves the cursor and adds
// items only on success.
constexpr const char* kRestrictSyntax = "Syntax error in RESTRICT expression.";

TEST_F(ParserTest, ConditionBecomesItemsInSourceOrder) {
    std::string text = "  (a = 1 .or. (b = 2 .AND. drink ~ ^*x*^)) rest";
    std::size_t pos = 0;
    Condition condition;
    ASSERT_TRUE(ParseRestrictCondition(session, table, text, &pos, &condition)) << session.errorText;
    EXPECT_EQ(text, "  (A = 1 .OR. (B = 2 .AND. DRINK ~ ^*X*^)) rest");
    // The cursor stops directly behind the closing parenthesis, so a caller can go on with the
    // rest of the text.
    EXPECT_EQ(pos, text.find(" rest"));
    std::string shape;
    for (const ConditionItem& item : condition) {
        if (item.kind == ItemKind::Predicate) {
            shape += "P[" + item.op + "]";
            continue;
        }
        // Indexed by the numeric value of the control kind, so the order of these strings has to
        // follow that of the enumeration.
        static const char* kNames[] = {"&", "|", "(", ")"};
        shape += kNames[static_cast<int>(item.control)];
    }
    // The outermost parentheses are required in the text but leave no item; just the inner pair
    // appears.
    EXPECT_EQ(shape, "P[=]|(P[=]&P[~])");
    // Item 5 is the Like predicate, after P, |, (, P and &. Its literal was upper-cased together
    // with the rest of the text.
    EXPECT_EQ(condition[5].right[0].literal, "*X*");
}

TEST_F(ParserTest, FailureKeepsEarlierItemsAndCursor) {
    // One item is already present, to show that a failed parse neither removes it nor leaves
    // behind the part read before the error, here a = 1 and .AND.
    Condition condition(1);
    std::string text = "(a = 1 .AND. b = )";
    std::size_t pos = 0;
    EXPECT_FALSE(ParseRestrictCondition(session, table, text, &pos, &condition));
    EXPECT_EQ(condition.size(), 1u);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(text, "(A = 1 .AND. B = )");  // upper-cased even so
}

TEST_F(ParserTest, OnlyTheParenthesisedTextIsUpperCased) {
    std::string text = "x (drink = ^gin^) y (z)";
    // The cursor starts at the blank before the parenthesis; leading blanks are skipped.
    std::size_t pos = 1;
    Condition condition;
    ASSERT_TRUE(ParseRestrictCondition(session, table, text, &pos, &condition));
    EXPECT_EQ(text, "x (DRINK = ^GIN^) y (z)");
    // The closing parenthesis has index 16, so the cursor stands one behind it.
    EXPECT_EQ(pos, 17u);
}

struct ConditionCase {
    std::string text;
    std::string errors;
};

class ConditionMessageTest : public ConditionTest,
                             public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionMessageTest, FailsWithMessages) {
    EXPECT_EQ(ParseFailure(GetParam().text), GetParam().errors);
}

// A ')' between carets does not close anything, which is why "(drink = ^)^" still lacks one. A
// connective is read up to the next blank, so ".and.b" is taken as one unknown word. A predicate
// without an operator, as in "(drink)", is refused at this level, although ParsePredicate alone
// accepts it.
INSTANTIATE_TEST_SUITE_P(
    Messages, ConditionMessageTest,
    ::testing::Values(
        ConditionCase{"drink = ^X^", "\"(\" expected in RESTRICT expression."},
        ConditionCase{"", "\"(\" expected in RESTRICT expression."},
        ConditionCase{"  (a = 1", "Unbalanced parentheses in RESTRICT expression (missing \")\")."},
        ConditionCase{"(drink = ^)^", "Unbalanced parentheses in RESTRICT expression (missing \")\")."},
        ConditionCase{"()", "\"(\" or column name expected in RESTRICT expression."},
        ConditionCase{"(a = 1 .AND. )", "\"(\" or column name expected in RESTRICT expression."},
        ConditionCase{"(drink)", "Conditional operator expected in RESTRICT expression."},
        ConditionCase{"((a = 1) (b = 2))",
                      "\")\" or conditional operator (\".and.\", \".or.\") expected in RESTRICT "
                      "expression."},
        ConditionCase{"((a = 1) xor (b = 2))",
                      "\"XOR\" is not a valid conditional operator in RESTRICT expression."},
        ConditionCase{"(a = 1 .and.b = 2)",
                      "\".AND.B\" is not a valid conditional operator in RESTRICT expression."},
        ConditionCase{"((a = 1) ! b = 2)",
                      "\"!\" is not a valid conditional operator in RESTRICT expression."},
        // The character before ".AND." is not part of the predicate.
        ConditionCase{"(drink = ^X^.AND. glass = ^Y^)",
                      Messages({Syntax("DRINK = ^X", 9,
                                       "^ symbol expected (unterminated literal string)."),
                                kRestrictSyntax})},
        // Without the points AND is an operand where an operator belongs.
        ConditionCase{"(drink = ^X^ AND glass = ^Y^)",
                      Messages({Syntax("DRINK = ^X^ AND GLASS = ^Y^", 13,
                                       "cannot use an operand here - operator expected."),
                                kRestrictSyntax})},
        ConditionCase{"(.AND. a = 1)",
                      Messages({"Unexpected end of expression (expression is empty).",
                                kRestrictSyntax})},
        ConditionCase{"(drink ~ ^A^ + ^B^)",
                      Messages({Syntax("DRINK ~ ^A^ + ^B^", 18,
                                       "Mixed numeric expressions must not contain character "
                                       "literals (i.e. ^ symbols)."),
                                kRestrictSyntax})},
        // A '(' lost as the character before a keyword leaves a ')' over.
        ConditionCase{"(a = 1 (.AND. b = 2))",
                      "Unbalanced parentheses in RESTRICT expression (missing \")\")."}));

// For a rule about a whole side the position is where that side ends: the comparison operator for
// the left side, one past the text for the right. "^A^ + 1 = 2" therefore reports 9, the place of
// '='.
struct PredicateCase {
    std::string text;
    std::size_t position;
    std::string message;
};

class PredicateRuleTest : public ConditionTest,
                          public ::testing::WithParamInterface<PredicateCase> {};

TEST_P(PredicateRuleTest, RejectsWithSyntaxError) {
    const PredicateCase& c = GetParam();
    EXPECT_EQ(PredicateFailure(c.text), Syntax(c.text, c.position, c.message));
}

constexpr const char* kMixed =
    "Mixed numeric expressions must not contain character literals (i.e. ^ symbols).";
constexpr const char* kDateMix = "Date expressions must contain date columns and numeric values only.";
constexpr const char* kLikeSingle =
    "Predicates containing the Like (~) operator must have only a single value on the "
    "right-hand-side of the operator.";
constexpr const char* kLikeCharacter =
    "Predicates containing the Like (~) operator must have a character column or a character "
    "literal on the right-hand-side of the operator.";
constexpr const char* kLikeColumn =
    "Predicates containing the Like (~) operator must have at least one column on the "
    "left-hand-side of the operator.";

// A minus before a literal already counts as arithmetic, so -^19600101^ is refused as mixed. ID
// has the auto-key type and may not join a date expression, unlike QTY. Parentheses are atoms too,
// which makes (^A^) more than the single value that Like allows on its right. The Like rules are
// reported at the end of the text even when the left side is at fault, as in "5 ~ ^5^" with
// position 8.
INSTANTIATE_TEST_SUITE_P(
    Rules, PredicateRuleTest,
    ::testing::Values(
        PredicateCase{"^A^ + 1 = 2", 9, kMixed},
        PredicateCase{"A = (^X^) * 2", 14, kMixed},
        PredicateCase{"A = -^19600101^", 16, kMixed},
        PredicateCase{"BORN + DRINK = 1", 14, kDateMix},
        PredicateCase{"BORN + ID = 1", 11, kDateMix},
        PredicateCase{"BORN ^X^ = 1", 6, "cannot use an operand here - operator expected."},
        PredicateCase{"DRINK ~ (^A^)", 14, kLikeSingle},
        PredicateCase{"DRINK ~ GLASS + MEMO", 21, kLikeSingle},
        PredicateCase{"DRINK ~ 5", 10, kLikeCharacter},
        PredicateCase{"DRINK ~ PRICE", 14, kLikeCharacter},
        PredicateCase{"^A^ ~ ^A^", 10, kLikeColumn},
        PredicateCase{"5 ~ ^5^", 8, kLikeColumn}));

TEST_F(ParserTest, DateSidesMayHoldNumbersAndNumericColumns) {
    ConditionItem item;
    EXPECT_TRUE(ParsePredicate(session, &table, "BORN + QTY - 2 = ^19600101^", &item)) << session.errorText;
    EXPECT_EQ(item.leftType, kDateType);
    // The literal keeps the character type although it faces a date. It is turned into a date
    // during evaluation, so an invalid one is not noticed here.
    EXPECT_EQ(item.rightType, kCharacterType);
}

TEST_F(ParserTest, LikeRulesApplyOnlyToTheSingleTilde) {
    ConditionItem item;
    // As a Like predicate this would break two rules: no column on the left and more than one
    // value on the right. The operator is "~=", so neither applies.
    ASSERT_TRUE(ParsePredicate(session, &table, "5 ~= 5 + 1", &item)) << session.errorText;
    EXPECT_EQ(item.op, "~=");
    ASSERT_TRUE(ParsePredicate(session, &table, "DRINK ~ GLASS", &item)) << session.errorText;
}

TEST_F(ParserTest, PredicateWithoutOperatorIsAcceptedHere) {
    ConditionItem item;
    ASSERT_TRUE(ParsePredicate(session, &table, "  DRINK  ", &item));
    // Success does not promise an operator, so a caller has to look at it before using the right
    // side. The condition parser does so and refuses such a predicate.
    EXPECT_TRUE(item.op.empty());
    EXPECT_TRUE(item.right.empty());
    EXPECT_EQ(item.leftType, kCharacterType);
}

TEST_F(ParserTest, EmptyPredicateIsAPlainMessage) {
    // With nothing to point at, the message has neither the quoted text nor a position. Tabs count
    // as blanks here.
    EXPECT_EQ(PredicateFailure(" \t "), "Unexpected end of expression (expression is empty).");
}

struct TypeCase {
    std::string expression;
    int16_t type;
};

class ExpressionTypeTest : public ConditionTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ExpressionTypeTest, TypesByTheRules) {
    ConditionItem item;
    ASSERT_TRUE(ParsePredicate(session, &table, GetParam().expression, &item)) << session.errorText;
    EXPECT_EQ(item.leftType, GetParam().type) << GetParam().expression;
}

// A date column makes the whole expression a date, wherever it stands. Without one, arithmetic
// makes it numeric even on character columns, and a lone minus is enough: -DRINK is numeric.
// Parentheses alone change nothing, and a single column keeps its own type, as ID does.
INSTANTIATE_TEST_SUITE_P(
    Types, ExpressionTypeTest,
    ::testing::Values(TypeCase{"BORN", kDateType}, TypeCase{"QTY + BORN", kDateType},
                      TypeCase{"A + 1", kNumericType}, TypeCase{"DRINK + A", kNumericType},
                      TypeCase{"-DRINK", kNumericType}, TypeCase{"(DRINK)", kCharacterType},
                      TypeCase{"DRINK", kCharacterType}, TypeCase{"PRICE", kNumericType},
                      TypeCase{"ID", kAutoKeyType}, TypeCase{"^X^", kCharacterType},
                      TypeCase{"7", kNumericType}, TypeCase{"-7", kNumericType}));

TEST_F(ParserTest, ExpressionTypeNeedsAnOperand) {
    // The list is built by hand because the parser already refuses "()" and would not produce it.
    AtomList parentheses(2);
    parentheses[0].kind = parentheses[1].kind = AtomKind::Symbol;
    parentheses[0].symbol = '(';
    parentheses[1].symbol = ')';
    int16_t type = 9;
    // Parentheses carry no type, so a list without an operand gives nothing to decide from and has
    // to fail.
    EXPECT_FALSE(ExpressionType(session, parentheses, &type));
    EXPECT_EQ(session.errorText, "Could not determine expression type.");
}

}  // namespace
}  // namespace vn::engine::testing
