// Condition expressions: the row-selection language of RESTRICT, the
// row-where searches and the command language.
//
// A condition is a sequence of predicates joined by .AND. and .OR. (equal
// precedence, strictly left to right) with parenthesised groups; a predicate
// compares two value expressions, or matches a value against a wildcard
// pattern with the Like operator ~. Value expressions are built from numbers,
// ^quoted^ literals (no escape: a literal cannot hold a caret), column names
// and + - * / with parentheses.
//
// Parsed forms are plain objects: an AtomList per value expression, a
// ConditionItem per element, a Condition holding the items in source order.
// Column atoms point at the ColumnRef objects of the table the condition was
// parsed against (see condition_table.h); they are not owned.
//
// Every failure appends its message to the session's error text
// (AppendError) and returns false; the caller adds its own context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/condition_table.h"

namespace vn::engine {

struct SessionRecord;

// One token of a value expression.
enum class AtomKind : uint8_t { Number = 0, Literal = 1, Symbol = 2, Column = 3 };

struct Atom {
    AtomKind kind = AtomKind::Number;
    double number = 0;                  // Number: the value, unary minus applied
    std::string literal;                // Literal: the text between the carets
    char symbol = 0;                    // Symbol: one of ( ) + - * /
    const ColumnRef* column = nullptr;  // Column
    // A unary minus before a Column or an opening parenthesis: the column's
    // value, or the value of the group, is negated.
    bool negated = false;
};

using AtomList = std::vector<Atom>;

// Expression types share the column kind codes; 2 and 4 are both numeric.
constexpr int16_t kCharacterType = 1;
constexpr int16_t kNumericType = 2;
constexpr int16_t kDateType = 3;
constexpr int16_t kAutoKeyType = 4;

enum class ItemKind : uint8_t { Predicate = 0, Control = 1 };
enum class ControlKind : uint8_t { And = 0, Or = 1, Open = 2, Close = 3 };

// One element of a condition: a predicate or a control item (a connective or
// a parenthesis of a group).
struct ConditionItem {
    ItemKind kind = ItemKind::Predicate;
    ControlKind control = ControlKind::And;  // control items
    // Predicates: both sides, the operator (up to two of < = > ~; empty when
    // there is none) and the types of the sides.
    AtomList left;
    std::string op;
    AtomList right;
    int16_t leftType = 0;
    int16_t rightType = 0;
};

// The items of a condition in source order. An empty condition is true for
// every row.
using Condition = std::vector<ConditionItem>;

// Deepest nesting of parentheses a value expression may have.
constexpr int kMaxExpressionDepth = 200;

// "Syntax error in expression" CR LF CR LF "\"" text "\"" CR LF CR LF
// "at position " n ": " message, n being the 1-based position in `text`.
std::string SyntaxErrorText(std::string_view text, std::size_t position,
                            std::string_view message);

// --- Parsing ------------------------------------------------------------------

// Reads one value expression of `text` from `*pos` (0-based) up to the end or
// the first comparison character (< = > ~), where `*pos` is left. Syntax
// errors quote the whole `text` and give positions in it. `table` may be null
// for a stand-alone expression (no column references then). On failure
// `atoms` is empty and `*pos` is unchanged.
bool ParseExpression(SessionRecord& session, ConditionTable* table, std::string_view text,
                     std::size_t* pos, AtomList* atoms);

// The type of a parsed expression: 3 with a Date column; else 2 with an
// arithmetic symbol (or a unary minus on a column or group); else the kind of
// the last column; else 1 with a literal; else 2 with a number. Failure:
// "Could not determine expression type.".
bool ExpressionType(SessionRecord& session, const AtomList& atoms, int16_t* type);

// Parses one predicate (left expression, optional operator, right
// expression) into `item` with its types. A predicate without an operator is
// accepted here (item->op empty, no right side). `table` may be null.
bool ParsePredicate(SessionRecord& session, ConditionTable* table, std::string_view text,
                    ConditionItem* item);

// Parses the parenthesised condition at `*pos` in `text`, appending its items
// to `condition`. The text between the parentheses is upper-cased in place,
// literals included (also when the parse then fails). On success `*pos` is
// just behind the closing parenthesis; on failure it is unchanged and the
// items this call added are removed.
bool ParseRestrictCondition(SessionRecord& session, ConditionTable& table, std::string& text,
                            std::size_t* pos, Condition* condition);

// --- Evaluation on the table's current row ------------------------------------

// The truth of the condition; false with a message when any predicate cannot
// be evaluated (every predicate is evaluated, in order). `table` may be null
// when no item refers to a column.
bool EvaluateCondition(SessionRecord& session, ConditionTable* table, const Condition& condition,
                       bool* result);

bool EvaluatePredicate(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                       bool* result);

// The arithmetic value of an expression: columns by the numeric getters
// (dates as day numbers, an empty date 0), literals as dates in the session's
// default format (their day numbers, ^^ 0). Division by zero fails with
// "Division by zero in expression.".
bool EvaluateNumeric(SessionRecord& session, ConditionTable* table, const AtomList& atoms,
                     double* value);

// The text of an expression's first atom: a literal's text or a column's
// value, trailing characters of codes up to 32 removed.
bool EvaluateText(SessionRecord& session, ConditionTable* table, const AtomList& atoms,
                  std::string* text);

// --- Copy and release ---------------------------------------------------------

// A deep copy (atom lists and literal texts; column atoms keep pointing at the
// same ColumnRef).
ConditionItem CopyCondition(const ConditionItem& item);
Condition CopyCondition(const Condition& condition);
// Releases the items' atom lists and literals; the condition is then empty.
void FreeCondition(Condition& condition);

}  // namespace vn::engine
