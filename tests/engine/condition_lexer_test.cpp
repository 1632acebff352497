// Value expressions: tokens, unary minus, and every lexical message in the
// syntax-error form with its position.

#include <gtest/gtest.h>

#include <string>

#include "condition_fixture.h"

namespace vn::engine::testing {
namespace {

using LexerTest = ConditionTest;

// Feeds predicates and value expressions to the parser and checks the atoms that come out, where
// the cursor stops and which message a bad character or a misplaced token gives. Positions in
// messages count from 1, while the cursor of ParseExpression counts from 0. Most expected errors
// come from the Syntax helper; this first test spells out the whole layout by hand, so the helper
// is not the sole witness of it.
TEST_F(LexerTest, SyntaxErrorLayoutIsExact) {
    EXPECT_EQ(PredicateFailure("A = !1"),
              "Syntax error in expression\r\n\r\n\"A = !1\"\r\n\r\nat position 5: "
              "! is an invalid character.");
}

// When the text ends too early, the position is one past its last character: "A = " has four
// characters and reports 5.
struct LexCase {
    std::string text;
    std::size_t position;
    std::string message;
};

class LexicalMessageTest : public ConditionTest, public ::testing::WithParamInterface<LexCase> {};

TEST_P(LexicalMessageTest, ReportsMessageAtPosition) {
    const LexCase& c = GetParam();
    // The text is expected back exactly as it was passed; upper-casing belongs to the condition
    // parser, not to ParsePredicate.
    EXPECT_EQ(PredicateFailure(c.text), Syntax(c.text, c.position, c.message));
}

// A character that touches a number or a name is judged as part of it: in "A = 1, 2" the comma is
// an invalid numeric character, but after a blank it is simply an invalid one. A malformed number
// is reported at its start, so 1.2.3 gives position 5. Unequal counts of parentheses are reported
// at position 1, whereas a ')' that comes too early gives its own position. Bytes are examined
// singly, so a two-byte UTF-8 letter is reported by its first byte.
INSTANTIATE_TEST_SUITE_P(
    Messages, LexicalMessageTest,
    ::testing::Values(
        LexCase{"DRINK = ^X", 9, "^ symbol expected (unterminated literal string)."},
        LexCase{"DRINK = ^A^ + ^B", 15, "^ symbol expected (unterminated literal string)."},
        LexCase{"(A + 1 = 2", 1, "unbalanced parentheses."},
        LexCase{"A = 1 )", 1, "unbalanced parentheses."},
        // Counts balance but the ')' comes first.
        LexCase{"A = 5 ) + ( 3", 7, "unbalanced parentheses."},
        LexCase{"A + = 2", 5, "unexpected end of expression - operand expected."},
        LexCase{"A = ", 5, "unexpected end of expression - operand expected."},
        LexCase{"A = -", 6, "unexpected end of expression - operand expected."},
        LexCase{"A = (1 + )", 10, "cannot use ) here - operand expected."},
        LexCase{"A (B) = 1", 3, "cannot use ( here - operator expected."},
        LexCase{"A = ()", 6, "cannot use ) here - operand expected."},
        LexCase{"* A = 1", 1, "cannot use an operator here - operand expected."},
        LexCase{"A = 1 + / 2", 9, "cannot use an operator here - operand expected."},
        LexCase{"A = - + 2", 7, "cannot use an operator here - operand expected."},
        LexCase{"A ^X^ = 1", 3, "cannot use an operand here - operator expected."},
        LexCase{"A = 1 2", 7, "cannot use an operand here - operator expected."},
        LexCase{"A = 1 B", 7, "cannot use an operand here - operator expected."},
        LexCase{"A = 12X", 7, "X is an invalid numeric character."},
        LexCase{"A = 1^X^", 6, "^ is an invalid numeric character."},
        LexCase{"A = 1.2.3", 5, "1.2.3 is an invalid number."},
        LexCase{"A = .", 5, ". is an invalid number."},
        LexCase{"A$ = 1", 2, "$ is an invalid character for a column name."},
        LexCase{"DRINK^X^ = 1", 6, "^ is an invalid character for a column name."},
        LexCase{"NOPE = 1", 1, "column \"NOPE\" does not exist in specified table."},
        LexCase{"A = !1", 5, "! is an invalid character."},
        LexCase{"A = \"X\"", 5, "\" is an invalid character."},
        LexCase{"A = 1, 2", 6, ", is an invalid numeric character."},
        LexCase{"A = 1 , 2", 7, ", is an invalid character."},
        LexCase{"A = \xC3\xA9", 5, "\xC3 is an invalid character."},
        LexCase{"A = 1 = 2", 7,
                "cannot use a comparison operator here - end of predicate expected."}));

TEST_F(LexerTest, NulByteIsAnInvalidCharacter) {
    // The length is given explicitly because a string built from the bare literal would end before
    // the NUL byte.
    const std::string text("A = \0", 5);
    EXPECT_EQ(PredicateFailure(text), Syntax(text, 5, std::string(1, '\0') + " is an invalid character."));
}

TEST_F(LexerTest, AmbiguousNameAppendsBothMessages) {
    // An ambiguous name counts as not found, so the lookup's own message is followed by the usual
    // one about a missing column.
    EXPECT_EQ(PredicateFailure("NAME = ^X^"),
              Messages({"Column name \"NAME\" is ambiguous (two or more columns in the table have "
                        "the same name. Use the \"TableName . ColumnName\" format.",
                        Syntax("NAME = ^X^", 1, "column \"NAME\" does not exist in specified table.")}));
}

TEST_F(LexerTest, QualifiedNamesResolveCaseInsensitively) {
    for (std::string_view text : {"MIXER.NAME = ^X^", "bar.name = ^X^", "Drinks.Drink = ^X^"}) {
        ClearErrors(session);
        ConditionItem item;
        ASSERT_TRUE(ParsePredicate(session, &table, text, &item)) << text << session.errorText;
        ASSERT_EQ(item.left.size(), 1u);
        EXPECT_EQ(item.left[0].kind, AtomKind::Column);
    }
    ConditionItem item;
    ASSERT_TRUE(ParsePredicate(session, &table, "bar.name = ^X^", &item));
    // Comparing addresses shows which of the columns called NAME was chosen. The index depends on
    // the order of the fixture's columns and must follow when that order changes.
    EXPECT_EQ(item.left[0].column, &table.Columns()[12]);
    EXPECT_EQ(PredicateFailure("CELLAR.NAME = ^X^"),
              Syntax("CELLAR.NAME = ^X^", 1, "column \"CELLAR.NAME\" does not exist in specified table."));
}

TEST_F(LexerTest, StandAloneExpressionRefusesColumns) {
    ClearErrors(session);
    AtomList atoms;
    std::size_t pos = 0;
    // A null table marks the expression as stand-alone.
    EXPECT_FALSE(ParseExpression(session, nullptr, "2 * PRICE", &pos, &atoms));
    EXPECT_EQ(session.errorText,
              Syntax("2 * PRICE", 5, "cannot use a direct column reference in a stand-alone expression"));
    // A failed parse hands out no partial list, though "2 *" was already read, and leaves the
    // cursor where it was.
    EXPECT_TRUE(atoms.empty());
    EXPECT_EQ(pos, 0u);
}

TEST_F(LexerTest, ExpressionStopsAtComparisonCharacter) {
    AtomList atoms;
    std::size_t pos = 2;
    ASSERT_TRUE(ParseExpression(session, &table, "  A + 2.5 * (B - 1) >= 3", &pos, &atoms));
    // This is the index of '>': the blank before the comparison is consumed, the operator itself
    // is left for the caller.
    EXPECT_EQ(pos, 20u);
    std::string shape;
    for (const Atom& atom : atoms) {
        switch (atom.kind) {
            case AtomKind::Number: shape += "N"; break;
            case AtomKind::Literal: shape += "L"; break;
            // Operators and parentheses are both symbol atoms and appear as themselves in the
            // shape.
            case AtomKind::Symbol: shape += atom.symbol; break;
            case AtomKind::Column: shape += "C"; break;
        }
    }
    EXPECT_EQ(shape, "C+N*(C-N)");
    EXPECT_DOUBLE_EQ(atoms[2].number, 2.5);
}

TEST_F(LexerTest, UnaryMinusFoldsIntoNumbersAndMarksColumnsAndGroups) {
    AtomList atoms;
    std::size_t pos = 0;
    // The nine atoms are -5, -, A, *, 2, +, (, B and ). A minus in operand position produces no
    // atom of its own: it changes the sign of a number or sets a flag on a column or an opening
    // parenthesis.
    ASSERT_TRUE(ParseExpression(session, &table, "-5 - -A * - -2 + -(B)", &pos, &atoms));
    ASSERT_EQ(atoms.size(), 9u);
    EXPECT_DOUBLE_EQ(atoms[0].number, -5);
    EXPECT_EQ(atoms[1].symbol, '-');
    EXPECT_TRUE(atoms[2].negated);  // -A
    EXPECT_DOUBLE_EQ(atoms[4].number, 2);  // two minuses cancel
    EXPECT_EQ(atoms[6].symbol, '(');
    EXPECT_TRUE(atoms[6].negated);
    // The minus of a group is held by its parenthesis alone; a second mark on B would cancel it.
    EXPECT_FALSE(atoms[7].negated);
}

TEST_F(LexerTest, LiteralsKeepEverythingBetweenCarets) {
    AtomList atoms;
    std::size_t pos = 0;
    const std::string text = "^ a(b)+c = \x01\xFF ^";
    ASSERT_TRUE(ParseExpression(session, &table, text, &pos, &atoms));
    ASSERT_EQ(atoms.size(), 1u);
    // Outer blanks survive in the atom, and signs, parentheses and bytes outside ASCII have no
    // meaning between the carets.
    EXPECT_EQ(atoms[0].literal, " a(b)+c = \x01\xFF ");
    EXPECT_EQ(pos, text.size());
}

TEST_F(LexerTest, NestingIsBounded) {
    // Exactly the permitted depth must pass, and the evaluator has to cope with it as well as the
    // parser.
    const std::string ok = std::string(kMaxExpressionDepth, '(') + "1" +
                           std::string(kMaxExpressionDepth, ')') + " = 1";
    ConditionItem item;
    EXPECT_TRUE(ParsePredicate(session, &table, ok, &item)) << session.errorText;
    bool truth = false;
    EXPECT_TRUE(EvaluatePredicate(session, &table, item, &truth));
    EXPECT_TRUE(truth);

    // Far beyond the limit: a parser that recursed at every parenthesis without a bound could
    // exhaust the stack here.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')') + " = 1";
    // The error points at the first parenthesis over the limit. The parentheses balance, so the
    // depth is the sole complaint.
    EXPECT_EQ(PredicateFailure(deep),
              Syntax(deep, kMaxExpressionDepth + 1, "expression is too deeply nested."));
}

}  // namespace
}  // namespace vn::engine::testing
