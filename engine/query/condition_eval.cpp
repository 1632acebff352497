// EvaluateCondition, EvaluatePredicate and EvaluateText: conditions on the
// current row, and the copy and release of parsed conditions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/session.h"
#include "engine/query/condition.h"
#include "engine/query/wildcard.h"

namespace vn::engine {

namespace {

constexpr std::string_view kBadClause = "Error in conditional clause.";
// Numbers in the Like test are written with this many decimals when no
// Numeric column of the left side has any.
constexpr int kDefaultLikeDecimals = 4;

std::string_view TrimTrailingWhite(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// Case-insensitive, by character code; a prefix is smaller.
int CompareTexts(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        const auto x = static_cast<unsigned char>(text::UpperChar(a[k]));
        const auto y = static_cast<unsigned char>(text::UpperChar(b[k]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The comparison by operator text; any text but the six operators is false.
template <typename T>
bool Compare(std::string_view op, const T& a, const T& b) {
    if (op == "=") return a == b;
    if (op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    return false;
}

// A day number from a real: rounded half away from zero and held to the
// 32-bit range (out-of-range values are no dates anyway).
int32_t RoundToDay(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

bool IsCharacterType(int16_t type) { return type == kCharacterType; }

// A side of a numeric comparison: a character side is converted from its
// text, any other side is evaluated.
bool SideAsReal(SessionRecord& session, ConditionTable* table, const AtomList& atoms,
                int16_t type, double* value) {
    if (!IsCharacterType(type)) return EvaluateNumeric(session, table, atoms, value);
    std::string textValue;
    if (!EvaluateText(session, table, atoms, &textValue)) return false;
    const std::string_view trimmed = text::Trim(textValue);
    if (text::TextToReal(trimmed, value)) return true;
    AppendError(session, "Could not convert character value \"" + std::string(trimmed) +
                             "\" to a numeric value.");
    return false;
}

std::string FixedPoint(double value, int decimals) {
    const int needed = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (needed <= 0) return {};
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
    out.resize(static_cast<std::size_t>(needed));
    const std::size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

// The text of an expression's first atom as EvaluateText gives it, shown in
// place where it can be (a literal, a column of the row buffer); otherwise
// it is read into `storage`. `trim` removes the trailing characters of codes
// up to 32; the Like test leaves them to the matcher.
bool TextView(SessionRecord& session, ConditionTable* table, const AtomList& atoms, bool trim,
              std::string* storage, std::string_view* view) {
    *view = {};
    if (atoms.empty()) {
        AppendError(session, "Atom list is empty.");
        return false;
    }
    const Atom& first = atoms.front();
    if (first.kind == AtomKind::Literal) {
        *view = trim ? TrimTrailingWhite(first.literal) : std::string_view(first.literal);
        return true;
    }
    if (first.kind != AtomKind::Column) {
        AppendError(session, "Character atom expected.");
        return false;
    }
    if (!table || !first.column) {
        AppendError(session, kMissingColumnText);
        return false;
    }
    if (!table->ColumnView(session, *first.column, storage, view)) {
        *view = {};
        return false;
    }
    if (trim) *view = TrimTrailingWhite(*view);
    return true;
}

// The subject of the Like test, by the type of the left side: a character
// side untrimmed (`trimmed` false), a number or a date as its text. `none`
// is set when the predicate is false without a match (a left date of 0).
bool LikeSubject(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                 std::string* storage, std::string_view* subject, bool* none) {
    *none = false;
    if (IsCharacterType(item.leftType)) return TextView(session, table, item.left, false, storage, subject);
    double value = 0;
    if (!EvaluateNumeric(session, table, item.left, &value)) return false;
    if (item.leftType != kDateType) {
        int decimals = 0;
        for (const Atom& atom : item.left)
            if (atom.kind == AtomKind::Column && atom.column &&
                atom.column->kind == ColumnType::Numeric)
                decimals = std::max<int>(decimals, atom.column->decimals);
        if (decimals <= 0) decimals = kDefaultLikeDecimals;
        *storage = FixedPoint(value, decimals);
        *subject = *storage;
        return true;
    }
    const int32_t day = RoundToDay(value);
    if (day == 0) {
        *none = true;
        return true;
    }
    const std::string canonical = date::DayNumberToDate(day);
    if (canonical.empty()) {
        AppendError(session, "Error converting date to Julian format.");
        return false;
    }
    std::string message;
    *storage = date::FormatDate(canonical, session.defaultDateFormat, &message);
    if (!message.empty()) {
        AppendError(session, "Error converting date - " + message + ".");
        return false;
    }
    *subject = *storage;
    return true;
}

// The Like test through the general path: both sides as EvaluateText and
// LikeSubject give them.
bool EvaluateLikeGeneral(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                         bool* result) {
    std::string patternStorage;
    std::string subjectStorage;
    std::string_view pattern;
    std::string_view subject;
    if (!TextView(session, table, item.right, true, &patternStorage, &pattern)) return false;
    bool none = false;
    if (!LikeSubject(session, table, item, &subjectStorage, &subject, &none)) return false;
    if (none) {
        *result = false;
    } else if (IsCharacterType(item.leftType)) {
        *result = WildcardMatchUpperTrimmed(subject, pattern);
    } else {
        *result = WildcardMatchUpper(subject, pattern);
    }
    return true;
}

// Scans evaluate this once per row. The usual form, a character column
// against a literal, is matched in one step, in place, with the case folded
// as the match compares and the stored value's trailing blanks left to the
// matcher; the general path gives the same answer and messages for it.
bool EvaluateLike(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                  bool* result) {
    if (!IsCharacterType(item.leftType) || !table || item.left.empty() || item.right.empty() ||
        item.left.front().kind != AtomKind::Column || !item.left.front().column ||
        item.right.front().kind != AtomKind::Literal)
        return EvaluateLikeGeneral(session, table, item, result);
    std::string storage;
    std::string_view subject;
    if (!table->ColumnView(session, *item.left.front().column, &storage, &subject)) return false;
    *result = WildcardMatchUpperTrimmed(subject, TrimTrailingWhite(item.right.front().literal));
    return true;
}

// A comparison of two sides by the operator: texts without regard to case,
// dates by day, anything else as numbers.
bool EvaluateComparison(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                        bool* result) {
    if (IsCharacterType(item.leftType) && IsCharacterType(item.rightType)) {
        std::string leftStorage, rightStorage;
        std::string_view left, right;
        if (!TextView(session, table, item.left, true, &leftStorage, &left)) return false;
        if (!TextView(session, table, item.right, true, &rightStorage, &right)) return false;
        *result = Compare(item.op, CompareTexts(left, right), 0);
        return true;
    }
    if (item.leftType == kDateType || item.rightType == kDateType) {
        double left = 0, right = 0;
        if (!EvaluateNumeric(session, table, item.left, &left)) return false;
        if (!EvaluateNumeric(session, table, item.right, &right)) return false;
        *result = Compare(item.op, RoundToDay(left), RoundToDay(right));
        return true;
    }
    double left = 0, right = 0;
    if (!SideAsReal(session, table, item.left, item.leftType, &left)) return false;
    if (!SideAsReal(session, table, item.right, item.rightType, &right)) return false;
    *result = Compare(item.op, left, right);
    return true;
}

bool Combine(bool value, ControlKind connective, bool next) {
    return connective == ControlKind::Or ? (value || next) : (value && next);
}

}  // namespace

bool EvaluateText(SessionRecord& session, ConditionTable* table, const AtomList& atoms,
                  std::string* text) {
    std::string storage;
    std::string_view view;
    const bool ok = TextView(session, table, atoms, true, &storage, &view);
    text->assign(view.data(), view.size());
    return ok;
}

bool EvaluatePredicate(SessionRecord& session, ConditionTable* table, const ConditionItem& item,
                       bool* result) {
    *result = false;
    if (item.kind != ItemKind::Predicate) {
        AppendError(session, kBadClause);
        return false;
    }
    if (item.op.size() == 1 && item.op[0] == '~') return EvaluateLike(session, table, item, result);
    return EvaluateComparison(session, table, item, result);
}

// Groups are kept on a heap stack, so nesting costs no native stack.
bool EvaluateCondition(SessionRecord& session, ConditionTable* table, const Condition& condition,
                       bool* result) {
    *result = true;
    // A scan's usual condition, a single predicate, is its own value.
    if (condition.size() == 1 && condition.front().kind == ItemKind::Predicate) {
        bool truth = false;
        if (!EvaluatePredicate(session, table, condition.front(), &truth)) return false;
        *result = truth;
        return true;
    }
    struct Group {
        bool value;
        ControlKind connective;
    };
    std::vector<Group> outer;
    bool value = true;
    ControlKind connective = ControlKind::And;
    auto closeGroup = [&] {
        const bool inner = value;
        value = Combine(outer.back().value, outer.back().connective, inner);
        connective = outer.back().connective;
        outer.pop_back();
    };
    for (const ConditionItem& item : condition) {
        if (item.kind == ItemKind::Predicate) {
            bool truth = false;
            if (!EvaluatePredicate(session, table, item, &truth)) return false;
            value = Combine(value, connective, truth);
            continue;
        }
        if (item.kind != ItemKind::Control) {
            AppendError(session, kBadClause);
            return false;
        }
        switch (item.control) {
            case ControlKind::And:
            case ControlKind::Or:
                connective = item.control;
                break;
            case ControlKind::Open:
                outer.push_back({value, connective});
                value = true;
                connective = ControlKind::And;
                break;
            case ControlKind::Close:
                if (outer.empty()) {  // a closing item ends the outermost group too
                    *result = value;
                    return true;
                }
                closeGroup();
                break;
            default:
                AppendError(session, kBadClause);
                return false;
        }
    }
    // Groups left open run to the end of the list.
    while (!outer.empty()) closeGroup();
    *result = value;
    return true;
}

ConditionItem CopyCondition(const ConditionItem& item) { return item; }

Condition CopyCondition(const Condition& condition) { return condition; }

void FreeCondition(Condition& condition) {
    condition.clear();
    condition.shrink_to_fit();
}

}  // namespace vn::engine
