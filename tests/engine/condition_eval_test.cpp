// Conditions on the current row: the three comparison modes, the Like test,
// strict left-to-right connectives, dates, unary minus and every evaluation
// message.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/date.h"
#include "condition_fixture.h"

namespace vn::engine::testing {
namespace {

using EvalTest = ConditionTest;

// Runs conditions against one fixture row and checks either the truth value or the error text. In
// the parameterised suites a case may first change the row; Run then parses and evaluates the
// condition and hands back both results with the collected messages. Other tests call the parser
// and the evaluator separately, which lets them change the table or the parsed items in between,
// or evaluate predicates and expressions that stand outside a RESTRICT condition. Messages pile up
// in the session, so a test that provokes several failures clears them before it compares the next
// text.
struct RowCase {
    std::string condition;
    std::function<void(FakeTable&)> row;  // changes to the default row
    bool expected;
};

// The fixture is constructed anew for each case, so a row changed by one case does not carry over
// to the next.
class ConditionValueTest : public ConditionTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ConditionValueTest, Selects) {
    const RowCase& c = GetParam();
    // A nullptr in the case table becomes an empty std::function, and calling that would throw, so
    // such cases keep the default row.
    if (c.row) c.row(table);
    Outcome outcome = Run(c.condition);
    // Both steps must succeed before the value counts: Outcome starts with value false, so a
    // failed run could otherwise pass as a case that expects false.
    ASSERT_TRUE(outcome.parsed && outcome.evaluated) << c.condition << "\n" << outcome.errors;
    EXPECT_EQ(outcome.value, c.expected) << c.condition;
}

// The strings are captured by value because the case tables are built when the tests are
// registered, long before the lambda runs.
auto Row(std::string column, std::string value) {
    return [column, value](FakeTable& t) { t.Set(column, value); };
}

auto Rows(std::vector<std::pair<std::string, std::string>> values) {
    return [values](FakeTable& t) {
        for (const auto& [column, value] : values) t.Set(column, value);
    };
}

// With character values on both sides the comparison is textual and ignores case and trailing
// blanks. The parser upper-cases the literal but not the stored "Bloody Mary", so equality has to
// hold across case. When one text is the beginning of the other, the shorter is the smaller:
// "Bloody" sorts before "Bloody Mary", which sorts before "Bloody Mary X".
INSTANTIATE_TEST_SUITE_P(
    TextMode, ConditionValueTest,
    ::testing::Values(
        RowCase{"(drink = ^BLOODY MARY^)", nullptr, true},
        RowCase{"(drink = ^bloody mary   ^)", nullptr, true},
        RowCase{"(drink = ^Bloody^)", nullptr, false},
        RowCase{"(drink > ^Bloody^)", nullptr, true},  // a prefix is smaller
        RowCase{"(drink < ^Bloody Mary X^)", nullptr, true},
        RowCase{"(drink <> ^Gimlet^)", nullptr, true},
        RowCase{"(drink <= ^BLOODY MARY^ .AND. drink >= ^bloody mary^)", nullptr, true},
        RowCase{"(drink = glass)", Row("GLASS", "BLOODY MARY"), true},
        RowCase{"(memo = ^^)", nullptr, true},
        // Codes above 127 compare by code, not as negative bytes.
        RowCase{"(memo > ^Z^)", Row("MEMO", "\xE9t\xE9"), true},
        // Operators the parser lets through but that compare nothing.
        RowCase{"(drink == ^Bloody Mary^)", nullptr, false},
        RowCase{"(drink =< ^Z^)", nullptr, false},
        RowCase{"(drink >< ^Z^)", nullptr, false}));

// An asterisk stands for any run of characters, also an empty one, and a question mark for exactly
// one, so an empty memo matches * but not ?. Numbers become text first: PRICE 12.50 is matched as
// "12.50", which "12.5" misses, and QTY + PRICE gives 3 + 12.50 = "15.50" with the two decimals of
// PRICE. For 13.05 the pattern 1?.5* fails at the first decimal, 0 instead of 5. Dates are matched
// in the session's format, and 1 January 1960 plus 31 days is 19600201.
INSTANTIATE_TEST_SUITE_P(
    Like, ConditionValueTest,
    ::testing::Values(
        RowCase{"(ingred ~^*Gin*^ .AND. glass ~^*Highball*^)", nullptr, true},
        RowCase{"(ingred ~^*Rum*^ .AND. glass ~^*Highball*^)", nullptr, false},
        RowCase{"(drink ~^*^)", nullptr, true},
        RowCase{"(memo ~^*^)", nullptr, true},
        RowCase{"(memo ~^?^)", nullptr, false},
        RowCase{"(drink ~ ^b?oody*^)", nullptr, true},
        RowCase{"(drink ~ ^*MARY ^)", nullptr, true},  // trailing blanks of the pattern go
        RowCase{"(drink ~ glass)", Row("GLASS", "*mary"), true},
        RowCase{"(drink ~ glass)", Row("GLASS", "mary*"), false},
        RowCase{"(price ~^1?.5*^)", nullptr, true},
        RowCase{"(price ~^1?.5*^)", Row("PRICE", "19.55"), true},
        RowCase{"(price ~^1?.5*^)", Row("PRICE", "13.05"), false},
        RowCase{"(price ~^12.5^)", nullptr, false},  // always two decimals
        RowCase{"(qty ~^3.0000^)", nullptr, true},   // no decimals: four
        RowCase{"(id ~^17.0000^)", nullptr, true},
        RowCase{"(qty + price ~^15.50^)", nullptr, true},
        RowCase{"(-price ~^-12.50^)", nullptr, true},
        RowCase{"(born ~^1960*^)", nullptr, true},
        RowCase{"(born ~^*^)", Row("BORN", ""), false},  // no date: false
        RowCase{"(born + 31 ~^19600201^)", nullptr, true}));

// Operators of equal rank group from the left: 8 / 4 / 2 is 2 / 2 = 1, where grouping from the
// right would give 4. Unary minus binds tighter than the operators, so 10 / -a / 2 is -10 / 2 =
// -5. A character value compared with a number is read as a number, as in a = ^1^. There is no
// rounding tolerance: as doubles 0.1 + 0.2 lies slightly above 0.3.
INSTANTIATE_TEST_SUITE_P(
    NumericMode, ConditionValueTest,
    ::testing::Values(
        RowCase{"(2 + 3 * 4 = 14)", nullptr, true},
        RowCase{"(10 - 2 * 3 + 1 = 5)", nullptr, true},
        RowCase{"(8 / 4 / 2 = 1)", nullptr, true},
        RowCase{"(2 * 3 - 4 / 2 = 4)", nullptr, true},
        RowCase{"(a + b * c = 7)", nullptr, true},
        RowCase{"(10 - a - b = 7)", nullptr, true},
        RowCase{"(price = 12.5)", nullptr, true},
        RowCase{"(price > 12.49 .AND. price < 12.51)", nullptr, true},
        RowCase{"(id = 17)", nullptr, true},
        RowCase{"(a = ^1^)", nullptr, true},
        RowCase{"(memo = 5)", Row("MEMO", " 5  "), true},
        RowCase{"(qty = 0)", Row("QTY", ""), true},  // a blank number is 0
        RowCase{"(0.1 + 0.2 > 0.3)", nullptr, true},  // reals are doubles
        RowCase{"(-a = -1)", nullptr, true},
        RowCase{"(5 - -a = 6)", nullptr, true},
        RowCase{"(-a * -b = 2)", nullptr, true},
        RowCase{"(10 / -a / 2 = -5)", nullptr, true},
        RowCase{"(- -a = 1)", nullptr, true}));

INSTANTIATE_TEST_SUITE_P(
    DateMode, ConditionValueTest,
    ::testing::Values(
        RowCase{"(born > ^19591231^)", nullptr, true},
        RowCase{"(born = ^19600101^)", nullptr, true},
        RowCase{"(born > ^19600101^)", nullptr, false},
        RowCase{"(born = ^^)", Row("BORN", ""), true},
        RowCase{"(born = ^^)", nullptr, false},
        RowCase{"(born = 0)", Row("BORN", ""), true},
        // 4 October 1582 (Julian) is followed by 15 October (Gregorian).
        RowCase{"(born - 1 = ^15821004^)", Row("BORN", "15821015"), true},
        RowCase{"(born + 1 = ^15821015^)", Row("BORN", "15821004"), true},
        RowCase{"(born > ^15821004^)", Row("BORN", "15821015"), true},
        // Whole days: fractions are rounded away.
        RowCase{"(born + 0.4 = ^19600101^)", nullptr, true},
        RowCase{"(born + 0.6 = ^19600101^)", nullptr, false},
        RowCase{"(born = born + qty - 3)", nullptr, true},
        RowCase{"(born > 99999999999999)", nullptr, false}));

// With B and C at 0 the first case is (true .OR. false) .AND. false, hence false; giving .AND. the
// higher rank would make it true. The second case forces that other grouping with parentheses and
// does come out true. The third is (false .AND. true) .OR. true.
INSTANTIATE_TEST_SUITE_P(
    Connectives, ConditionValueTest,
    ::testing::Values(
        // Strictly left to right: ((a = 1 .OR. b = 2) .AND. c = 3).
        RowCase{"(a = 1 .OR. b = 2 .AND. c = 3)", Rows({{"B", "0"}, {"C", "0"}}), false},
        RowCase{"(a = 1 .OR. (b = 2 .AND. c = 3))", Rows({{"B", "0"}, {"C", "0"}}), true},
        RowCase{"(a = 9 .AND. b = 2 .OR. c = 3)", nullptr, true},
        RowCase{"((a = 9) .OR. ((b = 2)) .AND. (c = 3 .OR. a = 5))", nullptr, true},
        RowCase{"(((((a = 1)))))", nullptr, true},
        RowCase{"((a = 1 .AND. b = 9) .OR. (c = 3 .AND. a = 1))", nullptr, true},
        RowCase{"((a = 1 .AND. b = 9) .OR. (c = 3 .AND. a = 2))", nullptr, false}));

TEST_F(EvalTest, DateFormatsOfTheSession) {
    // The session's format governs both directions: how a date literal is read for the equality
    // and how the column is written out for Like.
    session.defaultDateFormat = "DD/MM/YYYY";
    for (const char* text : {"(born = ^01/01/1960^)", "(born ~ ^01/01/*^)", "(born ~ ^?" "?/?" "?/1960^)"}) {
        Outcome outcome = Run(text);
        EXPECT_TRUE(outcome.evaluated && outcome.value) << text << outcome.errors;
    }
}

TEST_F(EvalTest, InvalidDateLiteralFailsWithBothMessages) {
    std::string dateMessage;
    // The second expected message is fetched from the date functions themselves, so its wording is
    // not repeated here. If the parse leaves no message, the check of the canonical form supplies
    // it.
    date::ParseDate("1960-13-45", "YYYYMMDD", session.centuryPivot, &dateMessage);
    if (dateMessage.empty()) date::CheckCanonicalDate("1960-13-45", &dateMessage);
    ASSERT_FALSE(dateMessage.empty());
    // The blanks after the date are not part of the quoted text in the expected message.
    Outcome outcome = Run("(born > ^1960-13-45  ^)");
    // A bad date literal passes the parser; it is read as a date only when the condition is
    // evaluated.
    ASSERT_TRUE(outcome.parsed);
    EXPECT_FALSE(outcome.evaluated);
    EXPECT_EQ(outcome.errors,
              Messages({"\"1960-13-45\" is not a valid date in format YYYYMMDD.", dateMessage}));
}

TEST_F(EvalTest, ImpossibleCanonicalDateIsRefused) {
    Outcome outcome = Run("(born > ^19601345^)");
    ASSERT_TRUE(outcome.parsed);
    EXPECT_FALSE(outcome.evaluated);
    // A search from position 0 that returns 0 means the text starts with this message. The wording
    // of the second message is left open, and the count below proves that there is one.
    EXPECT_EQ(outcome.errors.rfind("\"19601345\" is not a valid date in format YYYYMMDD.", 0), 0u)
        << outcome.errors;
    EXPECT_EQ(session.messageCount, 2);
}

struct FailureCase {
    std::string condition;
    std::function<void(FakeTable&)> row;
    std::string errors;
};

class EvaluationFailureTest : public ConditionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EvaluationFailureTest, FailsTheEvaluation) {
    const FailureCase& c = GetParam();
    if (c.row) c.row(table);
    Outcome outcome = Run(c.condition);
    // If parsing failed, the messages would be the parser's and would say nothing about the
    // evaluator.
    ASSERT_TRUE(outcome.parsed) << outcome.errors;
    EXPECT_FALSE(outcome.evaluated);
    EXPECT_EQ(outcome.errors, c.errors);
}

constexpr const char* kDivision = "Division by zero in expression.";

// A zero divisor is refused even when the dividend is 0: 5 / a * 0 / 0 arrives at 0 / 0 and fails
// instead of giving a NaN. The conversion message depends on the place of the text: a character
// column compared directly with a number is a "character value", while one used in arithmetic, as
// in drink + 1, is reported like a faulty real.
INSTANTIATE_TEST_SUITE_P(
    Messages, EvaluationFailureTest,
    ::testing::Values(
        FailureCase{"(a / 0 = 1)", nullptr, kDivision},
        FailureCase{"(a / b / 0 = 1)", nullptr, kDivision},
        FailureCase{"(1 = 5 / a * 0 / 0)", nullptr, kDivision},
        FailureCase{"(born / 0 = ^^)", nullptr, kDivision},
        FailureCase{"(price / 0 ~ ^*^)", nullptr, kDivision},
        FailureCase{"(memo = 5)", Row("MEMO", "abc"),
                    "Could not convert character value \"abc\" to a numeric value."},
        FailureCase{"(price = 5)", Row("PRICE", "1.2.3"),
                    "Could not convert \"1.2.3\" to a real number."},
        FailureCase{"(drink + 1 = 5)", nullptr,
                    "Could not convert \"Bloody Mary\" to a real number."},
        // Every predicate is evaluated, even when the result is settled.
        FailureCase{"(a = 9 .AND. memo = 5)", Row("MEMO", "x"),
                    "Could not convert character value \"x\" to a numeric value."},
        FailureCase{"(a = 1 .OR. b / 0 = 1)", nullptr, kDivision},
        FailureCase{"((a = 1) .OR. (b = 1 .AND. c / 0 = 1))", nullptr, kDivision}));

TEST_F(EvalTest, MissingColumnFails) {
    std::string text = "(a = 1 .OR. drink = ^X^)";
    std::size_t pos = 0;
    Condition condition;
    ASSERT_TRUE(ParseRestrictCondition(session, table, text, &pos, &condition));
    // The column is lost after parsing, so the parsed atoms name a column that evaluation can no
    // longer find.
    table.LoseColumn("A");
    bool value = true;
    EXPECT_FALSE(EvaluateCondition(session, &table, condition, &value));
    EXPECT_EQ(session.errorText, "Missing column in table instance.");
    // Without this the second message would be joined to the first and the comparison below would
    // fail.
    ClearErrors(session);
    // No table at all gives the same message as a lost column.
    EXPECT_FALSE(EvaluateCondition(session, nullptr, condition, &value));
    EXPECT_EQ(session.errorText, "Missing column in table instance.");
}

TEST_F(EvalTest, EmptyConditionIsTrue) {
    bool value = false;
    // No item means no restriction. The table may be null here because no column has to be read.
    EXPECT_TRUE(EvaluateCondition(session, nullptr, Condition{}, &value));
    EXPECT_TRUE(value);
}

TEST_F(EvalTest, DamagedItemListIsRefused) {
    std::string text = "(a = 1 .AND. b = 2)";
    std::size_t pos = 0;
    Condition condition;
    ASSERT_TRUE(ParseRestrictCondition(session, table, text, &pos, &condition));
    // Item 1 is the .AND. between the two predicates. Its new value matches none of the
    // connectives or parentheses, and the evaluator must refuse the list instead of passing over
    // the item.
    condition[1].control = static_cast<ControlKind>(7);
    bool value = true;
    EXPECT_FALSE(EvaluateCondition(session, &table, condition, &value));
    EXPECT_EQ(session.errorText, "Error in conditional clause.");
}

TEST_F(EvalTest, ParenthesisedArithmeticInAPredicate) {
    // With A = 1, B = 2 and C = 3 the third text is 1 + -(2 * (3 - 1)) = 1 - 4 = -3. In the last
    // one the minus before the parenthesis applies before the division: 10 / -1 / 2 = -5.
    for (const char* text : {"(2 + 3) * 4 = 20", "20 = (2 + 3) * 4", "((A)) + -(B * (C - 1)) = -3",
                             "-(A + B) = -3", "-(-(A)) * 3 = 3", "10 / -(A) / 2 = -5"}) {
        ConditionItem item;
        ASSERT_TRUE(ParsePredicate(session, &table, text, &item)) << session.errorText;
        bool value = false;
        ASSERT_TRUE(EvaluatePredicate(session, &table, item, &value)) << session.errorText;
        EXPECT_TRUE(value) << text;
    }
}

TEST_F(EvalTest, DivisionByZeroInsideParentheses) {
    // The divisors are B - 2 and A - 1, which come to 0 only with the values of this row, so
    // parsing cannot detect them.
    for (const char* text : {"A / (B - 2) = 1", "1 = 5 / (A - 1)", "BORN / (A - 1) = ^^"}) {
        ConditionItem item;
        ASSERT_TRUE(ParsePredicate(session, &table, text, &item)) << session.errorText;
        ClearErrors(session);
        bool value = true;
        EXPECT_FALSE(EvaluatePredicate(session, &table, item, &value)) << text;
        EXPECT_EQ(session.errorText, "Division by zero in expression.");
    }
}

// In a condition the first ')' outside a literal ends a predicate, so
// arithmetic parentheses belong to predicates parsed on their own (as in
// value expressions); inside RESTRICT they are refused, never misread.
TEST_F(EvalTest, ParenthesisEndsAPredicateInsideACondition) {
    Outcome outcome = Run("(-(a + b) = -3)");
    EXPECT_FALSE(outcome.parsed);
    // The predicate was cut off before its ')', which leaves "-(A + B" with an open parenthesis.
    // It is quoted in upper case because the condition parser has already converted the text.
    EXPECT_EQ(outcome.errors,
              Messages({Syntax("-(A + B", 1, "unbalanced parentheses."),
                        "Syntax error in RESTRICT expression."}));
}

TEST_F(EvalTest, StandAloneArithmetic) {
    struct Case {
        const char* expression;
        double value;
    };
    // The nested case is 2 * (3 + 4 * 4) / 19 = 2 * 19 / 19 = 2. In the last one an empty literal
    // counts as 0; ParseExpression accepts such a mix, whereas ParsePredicate refuses a literal
    // within arithmetic.
    for (const Case& c : {Case{"2 + 3 * 4", 14}, Case{"(2 + 3) * 4", 20}, Case{"10 - 2 * 3 + 1", 5},
                          Case{"7 / 2", 3.5}, Case{"-(1 - 4) * -2", -6}, Case{"1 - 2 - 3", -4},
                          Case{"2 * (3 + 4 * (5 - 1)) / 19", 2}, Case{"^^ + 1", 1}}) {
        AtomList atoms;
        std::size_t pos = 0;
        ASSERT_TRUE(ParseExpression(session, nullptr, c.expression, &pos, &atoms)) << session.errorText;
        double value = 0;
        ASSERT_TRUE(EvaluateNumeric(session, nullptr, atoms, &value)) << session.errorText;
        EXPECT_DOUBLE_EQ(value, c.value) << c.expression;
    }
}

TEST_F(EvalTest, EvaluateTextTakesTheFirstAtom) {
    std::string text;
    EXPECT_FALSE(EvaluateText(session, &table, AtomList{}, &text));
    EXPECT_EQ(session.errorText, "Atom list is empty.");

    ClearErrors(session);
    AtomList atoms;
    std::size_t pos = 0;
    ASSERT_TRUE(ParseExpression(session, &table, "(DRINK)", &pos, &atoms));
    // The first atom is the parenthesis, not the column, so the text is refused although the
    // expression as a whole has the character type.
    EXPECT_FALSE(EvaluateText(session, &table, atoms, &text));
    EXPECT_EQ(session.errorText, "Character atom expected.");

    // The position is both input and output and now stands behind the first expression. The atom
    // list needs no clearing: the parse replaces its content, otherwise the parenthesis would
    // still come first.
    pos = 0;
    ASSERT_TRUE(ParseExpression(session, &table, "GLASS", &pos, &atoms));
    // The value is set after the parse and is still found, since the atom refers to the column and
    // not to its text. Tabs and line ends at the end are dropped.
    table.Set("GLASS", "Flute\t\r\n");
    ASSERT_TRUE(EvaluateText(session, &table, atoms, &text));
    EXPECT_EQ(text, "Flute");
}

TEST_F(EvalTest, CopiesAreIndependentOfTheOriginal) {
    std::string text = "(drink ~ ^*mary*^ .AND. (a = 1))";
    std::size_t pos = 0;
    Condition original;
    ASSERT_TRUE(ParseRestrictCondition(session, table, text, &pos, &original));
    Condition copy = CopyCondition(original);
    ConditionItem single = CopyCondition(original[0]);
    // If the copies shared this literal, the drink would be tested against *GIN* and the copied
    // condition would turn false.
    original[0].right[0].literal = "*GIN*";
    FreeCondition(original);
    EXPECT_TRUE(original.empty());
    bool value = false;
    ASSERT_TRUE(EvaluateCondition(session, &table, copy, &value));
    EXPECT_TRUE(value);
    EXPECT_EQ(single.right[0].literal, "*MARY*");
    // Copies still point to the table's own column, so the table has to outlive them.
    EXPECT_EQ(single.left[0].column, &table.Column("DRINK"));
}

}  // namespace
}  // namespace vn::engine::testing
