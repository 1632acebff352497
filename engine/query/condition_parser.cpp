// ParsePredicate, ExpressionType and ParseRestrictCondition: predicates, their
// type rules, and the parenthesised conditions of RESTRICT.

#include <new>
#include <string>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/query/condition.h"

namespace vn::engine {

namespace {

bool IsBlank(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool IsComparisonChar(char c) { return c == '<' || c == '=' || c == '>' || c == '~'; }

bool IsWordChar(char c) {
    return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '#' || c == '.' || c == '_';
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// Parentheses are symbol atoms as well but compute nothing, so (A) keeps the type of A.
bool IsArithmeticSymbol(const Atom& atom) {
    return atom.kind == AtomKind::Symbol &&
           (atom.symbol == '+' || atom.symbol == '-' || atom.symbol == '*' || atom.symbol == '/');
}

// Arithmetic is present when there is an operator or a unary minus that the
// parser could not fold into a number.
bool HasArithmetic(const AtomList& atoms) {
    // A negated number never shows up here, because its sign is already in the value; a negated
    // column, literal or '(' does count.
    for (const Atom& atom : atoms)
        if (IsArithmeticSymbol(atom) || atom.negated) return true;
    return false;
}

bool HasKind(const AtomList& atoms, AtomKind kind) {
    for (const Atom& atom : atoms)
        if (atom.kind == kind) return true;
    return false;
}

bool HasDateColumn(const AtomList& atoms) {
    for (const Atom& atom : atoms)
        if (atom.kind == AtomKind::Column && atom.column && atom.column->kind == ColumnType::Date)
            return true;
    return false;
}

// The mixed-type check of one side; `at` is the 0-based position reported.
bool CheckMixedTypes(SessionRecord& session, std::string_view text, std::size_t at,
                     const AtomList& atoms) {
    const bool literal = HasKind(atoms, AtomKind::Literal);
    // A minus before a literal counts as arithmetic, so -^A^ is refused just like ^A^ + 1. The
    // callers pass the position where the side ended, not where the literal stands: "^A^ + 1 = 2"
    // reports position 9, the '='.
    if (literal && HasArithmetic(atoms)) {
        AppendError(session,
                    SyntaxErrorText(text, at + 1,
                                    "Mixed numeric expressions must not contain character "
                                    "literals (i.e. ^ symbols)."));
        return false;
    }
    // The remaining rule concerns dates only; without a date column the side passes.
    if (!HasDateColumn(atoms)) return true;
    bool foreign = literal;
    for (const Atom& atom : atoms) {
        // Number atoms are always allowed beside a date, so a date column plus 30 passes. A
        // character or auto-key column beside it does not.
        if (atom.kind != AtomKind::Column || !atom.column) continue;
        if (atom.column->kind != ColumnType::Numeric && atom.column->kind != ColumnType::Date)
            foreign = true;
    }
    if (foreign) {
        AppendError(session,
                    SyntaxErrorText(text, at + 1,
                                    "Date expressions must contain date columns and numeric "
                                    "values only."));
        return false;
    }
    return true;
}

// Checks what the type rules do not cover for a Like predicate. It needs both sides parsed and
// reports the position where the right side ended.
bool CheckLikeRules(SessionRecord& session, std::string_view text, std::size_t at,
                    const AtomList& left, const AtomList& right) {
    auto fail = [&](std::string_view message) {
        AppendError(session, SyntaxErrorText(text, at + 1, message));
        return false;
    };
    // Parentheses are atoms too, so even (^A^) counts as three and is refused.
    if (right.size() != 1)
        return fail("Predicates containing the Like (~) operator must have only a single value "
                    "on the right-hand-side of the operator.");
    const Atom& pattern = right.front();
    const bool characterColumn = pattern.kind == AtomKind::Column && pattern.column &&
                                 pattern.column->kind == ColumnType::Character;
    if (pattern.kind != AtomKind::Literal && !characterColumn)
        return fail("Predicates containing the Like (~) operator must have a character column "
                    "or a character literal on the right-hand-side of the operator.");
    // The column may be part of a larger expression on the left; a left side of literals or
    // numbers alone is refused.
    if (!HasKind(left, AtomKind::Column))
        return fail("Predicates containing the Like (~) operator must have at least one column "
                    "on the left-hand-side of the operator.");
    return true;
}

}  // namespace

// The order of the tests decides the type: a date column wins over arithmetic, and arithmetic wins
// over the kind of its operands. A date column plus 30 is thus a date, while a numeric column plus
// 30 is numeric. On failure *type stays 0.
bool ExpressionType(SessionRecord& session, const AtomList& atoms, int16_t* type) {
    *type = 0;
    if (HasDateColumn(atoms)) {
        *type = kDateType;
        return true;
    }
    if (HasArithmetic(atoms)) {
        *type = kNumericType;
        return true;
    }
    // Without an operator ParseExpression yields just one operand, perhaps in parentheses, so this
    // loop finds that column or none.
    for (auto atom = atoms.rbegin(); atom != atoms.rend(); ++atom) {
        if (atom->kind == AtomKind::Column && atom->column) {
            *type = atom->column->kind == ColumnType::Character ? kCharacterType
                    : atom->column->kind == ColumnType::AutoKey ? kAutoKeyType
                                                                : kNumericType;
            return true;
        }
    }
    if (HasKind(atoms, AtomKind::Literal)) {
        *type = kCharacterType;
        return true;
    }
    if (HasKind(atoms, AtomKind::Number)) {
        *type = kNumericType;
        return true;
    }
    // Reached when the list holds no operand, for example when it is empty.
    AppendError(session, "Could not determine expression type.");
    return false;
}

// Parses left side, operator and right side in turn, with `i` carrying the place from one step to
// the next. Each side goes through ParseExpression, the mixed-type check and ExpressionType. A
// failure resets the item, so a caller never sees a half-filled predicate. Positions in messages
// count from the start of the text passed in, which for RESTRICT is one predicate and not the
// whole condition.
bool ParsePredicate(SessionRecord& session, ConditionTable* table, std::string_view text,
                    ConditionItem* item) {
    *item = ConditionItem{};
    std::size_t i = SkipBlanks(text, 0);
    if (i >= text.size()) {
        AppendError(session, "Unexpected end of expression (expression is empty).");
        return false;
    }
    auto fail = [&] {
        *item = ConditionItem{};
        return false;
    };

    if (!ParseExpression(session, table, text, &i, &item->left)) return fail();
    if (!CheckMixedTypes(session, text, i, item->left)) return fail();
    if (!ExpressionType(session, item->left, &item->leftType)) return fail();

    i = SkipBlanks(text, i);
    // A lone value expression is a success with an empty operator. Callers that need a comparison
    // must test `op`, as ParseRestrictCondition does.
    if (i >= text.size()) return true;  // no operator
    if (!IsComparisonChar(text[i])) {
        AppendError(session, SyntaxErrorText(text, i + 1, "Comparison operator expected."));
        return fail();
    }
    item->op.assign(1, text[i++]);
    // The two characters of an operator must touch. "A < = 5" takes '<' alone, and the right side
    // then fails because it starts with '=' where an operand is due.
    if (i < text.size() && IsComparisonChar(text[i])) item->op += text[i++];

    if (!ParseExpression(session, table, text, &i, &item->right)) return fail();
    if (!CheckMixedTypes(session, text, i, item->right)) return fail();
    // Only a lone '~' gets the Like rules. They come after the parse of the right side because
    // they look at its atoms.
    if (item->op == "~" && !CheckLikeRules(session, text, i, item->left, item->right))
        return fail();
    if (!ExpressionType(session, item->right, &item->rightType)) return fail();

    // The right side stops at a further comparison character; what follows
    // it would otherwise be dropped unseen.
    i = SkipBlanks(text, i);
    // "A = B = C" parses B as the right side and fails here at position 7.
    if (i < text.size()) {
        AppendError(session,
                    SyntaxErrorText(text, i + 1,
                                    "cannot use a comparison operator here - end of predicate "
                                    "expected."));
        return fail();
    }
    return true;
}

namespace {

// Matched in upper case only; ParseRestrictCondition converts the text before it looks for them.
constexpr std::string_view kAnd = ".AND.";
constexpr std::string_view kOr = ".OR.";

// Where the predicate starting at `i` ends: the first ".AND.", ".OR." or ')'
// outside a literal, before `close`. `keyword` tells which kind ended it.
std::size_t PredicateEnd(std::string_view text, std::size_t i, std::size_t close, bool* keyword) {
    bool inLiteral = false;
    for (; i < close; ++i) {
        const char c = text[i];
        // Keywords and parentheses between carets belong to the literal: in "A = ^X .OR. Y^" the
        // predicate runs on to `close`.
        if (c == '^') {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral) continue;
        // The first ')' ends the predicate, since parentheses in RESTRICT group predicates and not
        // values.
        if (c == ')') break;
        // Cut at `close`, so that a keyword cannot be matched partly beyond the condition.
        const std::string_view rest = text.substr(i, close - i);
        if (rest.starts_with(kAnd) || rest.starts_with(kOr)) {
            *keyword = true;
            return i;
        }
    }
    *keyword = false;
    return i;
}

}  // namespace

// Finds the ')' that matches the first '(', then appends the content to `condition` as a flat list
// in text order. "(A = 1 .AND. (B = 2 .OR. C = 3))" gives seven items: A = 1, And, Open, B = 2,
// Or, C = 3, Close. The outermost pair is not stored. On success *pos is just after that pair, so
// text behind it is left to the caller; on failure *pos does not move.
bool ParseRestrictCondition(SessionRecord& session, ConditionTable& table, std::string& text,
                            std::size_t* pos, Condition* condition) {
    const std::size_t n = text.size();
    std::size_t i = SkipBlanks(text, *pos);
    if (i >= n || text[i] != '(') {
        AppendError(session, "\"(\" expected in RESTRICT expression.");
        return false;
    }
    const std::size_t open = i;
    std::size_t close = std::string::npos;
    {
        bool inLiteral = false;
        std::size_t depth = 0;
        for (std::size_t j = open; j < n; ++j) {
            const char c = text[j];
            // A literal that never closes hides every later ')', so it is reported as a missing
            // parenthesis.
            if (c == '^') inLiteral = !inLiteral;
            if (inLiteral) continue;
            if (c == '(') ++depth;
            // The scan starts on a '(', so the depth is at least 1 whenever a ')' is met, and the
            // first return to 0 is the partner of `open`.
            if (c == ')' && --depth == 0) {
                close = j;
                break;
            }
        }
    }
    if (close == std::string::npos) {
        AppendError(session, "Unbalanced parentheses in RESTRICT expression (missing \")\").");
        return false;
    }
    // Changes the caller's string itself, literals included, and the change stays even when
    // parsing fails later. It makes .and. and .AND. the same for the comparisons below. Text
    // outside the outermost pair is untouched.
    for (std::size_t j = open + 1; j < close; ++j) text[j] = text::UpperChar(text[j]);

    // The list may already hold items from the caller; a failure removes only those added by this
    // call.
    const std::size_t itemsBefore = condition->size();
    auto fail = [&](std::string_view message) {
        if (!message.empty()) AppendError(session, message);
        condition->resize(itemsBefore);
        return false;
    };
    auto control = [](ControlKind kind) {
        ConditionItem item;
        item.kind = ItemKind::Control;
        item.control = kind;
        return item;
    };
    constexpr std::string_view kUnbalanced =
        "Unbalanced parentheses in RESTRICT expression (missing \")\").";

    try {
        // Groups opened inside the outermost pair and not yet closed.
        std::size_t groups = 0;
        i = open + 1;
        for (;;) {
            // An element: opening parentheses, then a predicate.
            i = SkipBlanks(text, i);
            if (text[i] == '(') {
                condition->push_back(control(ControlKind::Open));
                ++groups;
                ++i;
                continue;
            }
            // Catches "()" and a connective with nothing after it, as in "(A = 1 .AND. )".
            if (text[i] == ')') return fail("\"(\" or column name expected in RESTRICT expression.");

            bool keyword = false;
            const std::size_t end = PredicateEnd(text, i, close, &keyword);
            std::size_t length = end - i;
            // The character before a keyword (normally a blank) is not part
            // of the predicate.
            if (keyword && length > 0) --length;
            ConditionItem item;
            // ParsePredicate has already appended the detailed message; the general one follows
            // it. The predicate gets a view of the text, with no copy made.
            if (!ParsePredicate(session, &table, std::string_view(text).substr(i, length), &item))
                return fail("Syntax error in RESTRICT expression.");
            if (item.op.empty()) return fail("Conditional operator expected in RESTRICT expression.");
            condition->push_back(std::move(item));
            // Continue from the real end, not from the shortened length, so that the keyword is
            // read next.
            i = end;

            // After a predicate: closing parentheses, then a connective.
            for (;;) {
                i = SkipBlanks(text, i);
                if (i < n && text[i] == ')') {
                    // Only the ')' found by the first scan ends the condition, and by then every
                    // inner group must be closed.
                    if (i == close) {
                        if (groups != 0) return fail(kUnbalanced);
                        *pos = close + 1;
                        return true;
                    }
                    if (groups == 0) return fail(kUnbalanced);
                    condition->push_back(control(ControlKind::Close));
                    --groups;
                    ++i;
                    continue;
                }
                break;
            }
            if (i >= n) return fail("Unexpected end of text in RESTRICT expression.");
            // Two groups without a connective, as in "((A = 1) (B = 2))", end up here.
            if (text[i] == '(')
                return fail("\")\" or conditional operator (\".and.\", \".or.\") expected in "
                            "RESTRICT expression.");
            // The word takes in letters that follow the keyword directly, so ".AND.B" is refused
            // as one unknown word. A blank or a '(' after the keyword separates it.
            std::size_t wordEnd = i;
            while (wordEnd < close && IsWordChar(text[wordEnd])) ++wordEnd;
            // A character that cannot start a word is named as the word.
            if (wordEnd == i) ++wordEnd;
            const std::string_view word = std::string_view(text).substr(i, wordEnd - i);
            if (word == kAnd) {
                condition->push_back(control(ControlKind::And));
            } else if (word == kOr) {
                condition->push_back(control(ControlKind::Or));
            } else {
                return fail("\"" + std::string(word) +
                            "\" is not a valid conditional operator in RESTRICT expression.");
            }
            i = wordEnd;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while the list grows is reported like any other failure, and the
        // items added so far are removed.
        return fail("Out of memory.");
    }
}

}  // namespace vn::engine
