// EvaluateNumeric: the arithmetic value of a value expression.
//
// Column values and literal dates are fetched first, then the atoms are
// reduced with an operator stack: parentheses first, then * and /, then + and
// -, each level from left to right. The stacks live on the heap, so the depth
// of an expression costs no native stack.

#include <string>
#include <vector>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/session.h"
#include "engine/query/column_values.h"
#include "engine/query/condition.h"

namespace vn::engine {

namespace {

constexpr std::size_t kLiteralDateMax = 100;

// Gives a column's value as a double, with 0 left in *value when there is no table or column or
// the column can't be read. A date column skips the text-to-real conversion and becomes a day
// number, so subtracting one date from another gives a count of days.
bool ColumnValue(SessionRecord& session, ConditionTable* table, const ColumnRef* column,
                 double* value) {
    *value = 0;
    std::string stored;
    if (!table || !column) {
        AppendError(session, kMissingColumnText);
        return false;
    }
    std::string_view view;
    if (!table->ColumnView(session, *column, &stored, &view)) return false;
    if (column->kind == ColumnType::Date) {
        // An empty date is 0, as is every text that is no date.
        *value = date::DateToDayNumber(text::TrimWhite(view));
        return true;
    }
    return ColumnTextToReal(session, *column, view, value);
}

// A literal is a date in the session's default format; ^^ is 0.
bool LiteralValue(SessionRecord& session, std::string_view literal, double* value) {
    *value = 0;
    std::string_view trimmed = text::TrimRight(literal);
    // The cut comes after trimming, so trailing blanks don't use up the limit. The error text
    // below quotes the shortened literal too.
    if (trimmed.size() > kLiteralDateMax) trimmed = trimmed.substr(0, kLiteralDateMax);
    if (trimmed.empty()) return true;
    std::string message;
    std::string canonical =
        date::ParseDate(trimmed, session.defaultDateFormat, session.centuryPivot, &message);
    // The calendar check runs only on text the parser accepted. The next line supplies a message
    // when the parser returned neither text nor a reason, so past the error branch canonical is
    // never empty.
    if (message.empty() && !canonical.empty()) date::CheckCanonicalDate(canonical, &message);
    if (message.empty() && canonical.empty()) message = "The date could not be read.";
    if (!message.empty()) {
        AppendError(session, "\"" + std::string(trimmed) + "\" is not a valid date in format " +
                                 session.defaultDateFormat + ".");
        AppendError(session, message);
        return false;
    }
    *value = date::DateToDayNumber(canonical);
    return true;
}

// Ranks anything except * and / as 1, including '(', so callers must test for a parenthesis before
// asking.
int Precedence(char op) { return op == '*' || op == '/' ? 2 : 1; }

// An entry of the operator stack. The sign of a negated group waits here until its ')' arrives,
// because the group has no value before then.
struct Pending {
    char symbol;   // '(' or an operator
    bool negated;  // '(' only
};

}  // namespace

// Returns false with an error appended to the session on failure, and *value is then 0, since the
// result is stored only at the very end. Fetching precedes the syntax checks, so an unreadable
// column is reported even when the expression is also malformed.
bool EvaluateNumeric(SessionRecord& session, ConditionTable* table, const AtomList& atoms,
                     double* value) {
    *value = 0;
    if (atoms.empty()) {
        AppendError(session, "Atom list is empty.");
        return false;
    }
    // Operand values by atom position: columns first, then literals.
    std::vector<double> operand(atoms.size(), 0.0);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Atom& atom = atoms[k];
        if (atom.kind != AtomKind::Column) continue;
        if (!ColumnValue(session, table, atom.column, &operand[k])) return false;
        if (atom.negated) operand[k] = -operand[k];
    }
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Atom& atom = atoms[k];
        if (atom.kind != AtomKind::Literal) continue;
        if (!LiteralValue(session, atom.literal, &operand[k])) return false;
        if (atom.negated) operand[k] = -operand[k];
    }

    constexpr std::string_view kMalformed = "Attempt to calculate a partial calc record";
    std::vector<double> values;
    std::vector<Pending> pending;
    // Applies the top operator to the top two values and leaves the result in place of the left
    // one: values 7, 2 with '-' become 5. The right operand was pushed last, so it is popped
    // first.
    auto reduce = [&]() {
        // A '(' on top can't be reduced. This is how an unclosed parenthesis is caught when the
        // final loop drains the stack.
        if (values.size() < 2 || pending.empty() || pending.back().symbol == '(') {
            AppendError(session, kMalformed);
            return false;
        }
        const char op = pending.back().symbol;
        pending.pop_back();
        const double right = values.back();
        values.pop_back();
        double& left = values.back();
        switch (op) {
            case '+': left += right; break;
            case '-': left -= right; break;
            case '*': left *= right; break;
            default:
                if (right == 0) {
                    AppendError(session, "Division by zero in expression.");
                    return false;
                }
                left /= right;
        }
        return true;
    };

    // True at the start, after an operator and after '('; false after an operand or ')'. This
    // alternation guarantees that each operator has a left operand.
    bool expectOperand = true;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Atom& atom = atoms[k];
        switch (atom.kind) {
            case AtomKind::Number:
            case AtomKind::Literal:
            case AtomKind::Column:
                if (!expectOperand) {
                    AppendError(session, "Two numbers in sequence");
                    return false;
                }
                // Column and literal operands already carry their sign from the fetch loops.
                values.push_back(atom.kind == AtomKind::Number ? atom.number : operand[k]);
                expectOperand = false;
                break;
            case AtomKind::Symbol:
                if (atom.symbol == '(') {
                    if (!expectOperand) {
                        AppendError(session, kMalformed);
                        return false;
                    }
                    // expectOperand stays true, so "()" is rejected at the ')'.
                    pending.push_back({'(', atom.negated});
                } else if (atom.symbol == ')') {
                    if (expectOperand) {
                        AppendError(session, kMalformed);
                        return false;
                    }
                    while (!pending.empty() && pending.back().symbol != '(')
                        if (!reduce()) return false;
                    if (pending.empty()) {
                        AppendError(session, kMalformed);
                        return false;
                    }
                    // The group is down to one value by now, so for -(2 + 3) the 5 on top becomes
                    // -5.
                    if (pending.back().negated) values.back() = -values.back();
                    pending.pop_back();
                } else if (atom.symbol == '+' || atom.symbol == '-' || atom.symbol == '*' ||
                           atom.symbol == '/') {
                    if (expectOperand) {
                        AppendError(session, "Operator is nil");
                        return false;
                    }
                    // Reducing on equal rank gives left-to-right order: in 8 - 3 - 2 the second
                    // '-' first turns 8 - 3 into 5, giving 3 rather than 7. In 2 + 3 * 4 the '*'
                    // outranks the waiting '+', which stays until 12 is ready.
                    while (!pending.empty() && pending.back().symbol != '(' &&
                           Precedence(pending.back().symbol) >= Precedence(atom.symbol))
                        if (!reduce()) return false;
                    pending.push_back({atom.symbol, false});
                    expectOperand = true;
                } else {
                    AppendError(session, "Invalid atom type in atom list");
                    return false;
                }
                break;
            default:
                AppendError(session, "Invalid atom type in atom list");
                return false;
        }
    }
    // Catches an expression that stops after an operator or an opening parenthesis, such as "2 +".
    if (expectOperand) {
        AppendError(session, kMalformed);
        return false;
    }
    while (!pending.empty())
        if (!reduce()) return false;
    if (values.size() != 1) {
        AppendError(session, kMalformed);
        return false;
    }
    *value = values.back();
    return true;
}

}  // namespace vn::engine
