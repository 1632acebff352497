// ParseExpression: the tokens of a value expression.
//
// The lexer alternates between expecting an operand and expecting an
// operator, starting with an operand. Blanks and control characters (codes 1
// to 32) separate tokens; the end of the text or a comparison character
// (< = > ~) ends the expression.

#include <string>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/query/condition.h"

namespace vn::engine {

namespace {

// Code 0 and the codes from 33 up are not separators, so a NUL byte standing between tokens gets
// the invalid-character message.
bool IsSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

// Parentheses are symbols too, so (A+B)*2 splits into tokens without blanks.
bool IsSymbolChar(char c) {
    return c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/';
}

bool IsComparisonChar(char c) { return c == '<' || c == '=' || c == '>' || c == '~'; }

// Where a number or a column name ends.
bool EndsToken(char c) { return IsSeparator(c) || IsSymbolChar(c) || IsComparisonChar(c); }

// A digit or '.' starts a number instead, and '.' is accepted only further on, which keeps a
// qualified name such as T.C in one token.
bool IsNameStart(char c) { return text::IsAsciiLetter(c) || c == '#' || c == '_'; }

bool IsNameChar(char c) {
    return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '#' || c == '.' || c == '_';
}

Atom MakeAtom(AtomKind kind, bool negated) {
    Atom atom;
    atom.kind = kind;
    atom.negated = negated;
    return atom;
}

Atom SymbolAtom(char symbol, bool negated = false) {
    Atom atom = MakeAtom(AtomKind::Symbol, negated);
    atom.symbol = symbol;
    return atom;
}

constexpr std::string_view kOperandHere = "cannot use an operand here - operator expected.";

}  // namespace

// The position is printed as given and counts from 1. An error at the end of the text points one
// past it: "A +" has three characters and reports position 4.
std::string SyntaxErrorText(std::string_view text, std::size_t position,
                            std::string_view message) {
    std::string out = "Syntax error in expression\r\n\r\n\"";
    out += text;
    out += "\"\r\n\r\nat position ";
    out += std::to_string(position);
    out += ": ";
    out += message;
    return out;
}

// One scan checks carets and parentheses, then a loop emits atoms in text order, without
// precedence or grouping. On success *pos stands on the comparison character that ended the
// expression, or at the end of the text. On failure a message is appended, the atoms are emptied
// and *pos keeps its old value.
bool ParseExpression(SessionRecord& session, ConditionTable* table, std::string_view text,
                     std::size_t* pos, AtomList* atoms) {
    atoms->clear();
    const std::size_t n = text.size();
    // A start beyond the text is treated as the end, which then fails as a missing operand.
    std::size_t i = *pos < n ? *pos : n;
    // `at` is 0-based; the message gives it 1-based.
    auto fail = [&](std::size_t at, std::string_view message) {
        AppendError(session, SyntaxErrorText(text, at + 1, message));
        atoms->clear();
        return false;
    };

    // Carets and parentheses of the whole remaining text first, so that an
    // open literal or a lost parenthesis is named before anything else.
    {
        // The scan does not stop at a comparison character. For "(A = B)" the call for the left
        // side therefore passes, and the call for the right side, which starts after the '=',
        // counts -1 and fails. Parentheses inside a literal do not count.
        bool inLiteral = false;
        std::size_t literalStart = i;
        long depth = 0;
        for (std::size_t j = i; j < n; ++j) {
            const char c = text[j];
            if (c == '^') {
                if (!inLiteral) literalStart = j;
                inLiteral = !inLiteral;
            } else if (!inLiteral) {
                if (c == '(') ++depth;
                if (c == ')') --depth;
            }
        }
        if (inLiteral) return fail(literalStart, "^ symbol expected (unterminated literal string).");
        if (depth != 0) return fail(i, "unbalanced parentheses.");
    }

    // Set after a binary operator and cleared after a number, literal or column. An opening
    // parenthesis leaves it set and a closing one leaves it clear.
    bool expectOperand = true;
    bool negate = false;  // a unary minus waits for its operand
    int depth = 0;
    auto take = [&](Atom atom) {
        atoms->push_back(std::move(atom));
    };
    for (;;) {
        while (i < n && IsSeparator(text[i])) ++i;
        if (i >= n || IsComparisonChar(text[i])) {
            // This also catches an operator or a unary minus with nothing after it.
            if (expectOperand) return fail(i, "unexpected end of expression - operand expected.");
            break;
        }
        const char c = text[i];
        if (c == '(') {
            if (!expectOperand) return fail(i, "cannot use ( here - operator expected.");
            // Only parentheses open at the same time count, because each closing one lowers the
            // depth again.
            if (++depth > kMaxExpressionDepth) return fail(i, "expression is too deeply nested.");
            // A minus before a parenthesis stays on the '(' atom: -(A+B) becomes a negated '(',
            // then A, +, B and ')'.
            take(SymbolAtom(c, negate));
            negate = false;
            ++i;
            continue;
        }
        if (c == ')') {
            // An empty pair "()" fails here, since '(' still waits for an operand.
            if (expectOperand) return fail(i, "cannot use ) here - operand expected.");
            // The counts balance, but this one closes before its partner opens.
            if (depth == 0) return fail(i, "unbalanced parentheses.");
            --depth;
            take(SymbolAtom(c));
            ++i;
            continue;
        }
        if (c == '+' || c == '-' || c == '*' || c == '/') {
            if (expectOperand) {
                if (c != '-') return fail(i, "cannot use an operator here - operand expected.");
                // Each further minus flips the sign, so - -5 is 5. No atom is emitted until the
                // operand arrives.
                negate = !negate;
                ++i;
                continue;
            }
            // After an operand a '-' is binary, so "A - -3" gives the three atoms A, '-' and -3.
            take(SymbolAtom(c));
            expectOperand = true;
            ++i;
            continue;
        }
        if (c == '^') {
            if (!expectOperand) return fail(i, kOperandHere);
            // A literal cannot contain a caret, as there is no escape for it: ^A^^B^ reads the
            // literal A, then fails at position 4 because a second operand follows without an
            // operator.
            const std::size_t close = text.find('^', i + 1);
            if (close == std::string_view::npos)
                return fail(i, "no closing ^ symbol for string literal");
            Atom atom = MakeAtom(AtomKind::Literal, negate);
            // The carets are left out and blanks inside are kept; ^^ gives an empty literal.
            atom.literal = std::string(text.substr(i + 1, close - i - 1));
            take(std::move(atom));
            negate = false;
            expectOperand = false;
            i = close + 1;
            continue;
        }
        if (text::IsAsciiDigit(c) || c == '.') {
            if (!expectOperand) return fail(i, kOperandHere);
            const std::size_t start = i;
            // Every character up to the end of the token must be a digit or '.', so 12AB is
            // refused at the A rather than read as 12. The loop lets several points through, and
            // TextToReal decides whether the token is a number.
            for (; i < n && !EndsToken(text[i]); ++i) {
                if (!text::IsAsciiDigit(text[i]) && text[i] != '.')
                    return fail(i, std::string(1, text[i]) + " is an invalid numeric character.");
            }
            const std::string_view token = text.substr(start, i - start);
            double value = 0;
            if (!text::TextToReal(token, &value))
                return fail(start, std::string(token) + " is an invalid number.");
            Atom atom = MakeAtom(AtomKind::Number, false);
            // The sign goes into the value and the atom stays unnegated, so -5 counts as a plain
            // number and not as arithmetic in the type rules.
            atom.number = negate ? -value : value;
            take(std::move(atom));
            negate = false;
            expectOperand = false;
            continue;
        }
        if (IsNameStart(c)) {
            if (!expectOperand) return fail(i, kOperandHere);
            const std::size_t start = i;
            for (; i < n && !EndsToken(text[i]); ++i) {
                if (!IsNameChar(text[i]))
                    return fail(i, std::string(1, text[i]) +
                                       " is an invalid character for a column name.");
            }
            const std::string name(text.substr(start, i - start));
            // Without a table only numbers and literals can be operands.
            if (!table)
                return fail(start, "cannot use a direct column reference in a stand-alone expression");
            const ColumnRef* column = table->FindColumn(session, name);
            // Null also stands for an ambiguous name. The lookup has then appended its own
            // message, and this one follows it.
            if (!column)
                return fail(start, "column \"" + name + "\" does not exist in specified table.");
            Atom atom = MakeAtom(AtomKind::Column, negate);
            // The atom keeps the table's pointer, not a copy, so the table must outlive the atoms.
            atom.column = column;
            take(std::move(atom));
            negate = false;
            expectOperand = false;
            continue;
        }
        return fail(i, std::string(1, c) + " is an invalid character.");
    }
    *pos = i;
    return true;
}

}  // namespace vn::engine
