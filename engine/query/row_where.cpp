// Row-where searches: the index choice for a condition, and the first /
// last / next / previous row of an open table satisfying it.
//
// The index only narrows and orders the rows visited; the condition is
// evaluated on every row reached. So an index may be used only where every
// row satisfying the condition carries a key beginning with the search key:
//
//   1. The condition holds no .OR.: it is then the conjunction of its
//      predicates and each predicate is necessary.
//   2. Character column = ^literal^: the comparison is on the texts with
//      trailing white removed, without regard to case, so a matching row's
//      key begins with the literal (trailing white removed, upper case).
//   3. Character column ~ ^pattern^: a match begins with the pattern's text
//      before its first wildcard ('*' or '?').
//   4. Numeric or AutoKey column = number: rows store numbers written with
//      the column's width and decimals (FormatNumber), so a matching row
//      stores exactly that text. Zero is left out: a blank field reads as 0
//      too.
//   5. An empty search key is no narrowing (and rows whose key is all
//      blanks are not in the index at all), so it uses no index.
// Every other combination (dates, a number against a character column, a
// literal against a numeric one, a pattern on a non-character column)
// compares values whose stored text differs from the search text, and
// scans.
#include "engine/query/row_where.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/key_defs.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/core/values_expression.h"

namespace vn::engine {

namespace {

constexpr std::size_t kKeyTextMax = 255;
constexpr std::string_view kBtreeNotMatched = "Join error - Btree not matched.";
constexpr std::string_view kUnmatchedClose =
    "Unbalanced parentheses in RESTRICT expression (missing \"(\").";

std::string_view TrimTrailingWhite(std::string_view text) {
    while (!text.empty() && text::IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

bool SameColumn(const ColumnDef& a, const ColumnDef& b) {
    return &a == &b || (a.owner == b.owner && a.id == b.id);
}

bool FirstColumnIs(const IndexDef& index, const ColumnDef& column) {
    return !index.columns.empty() && index.columns.front() &&
           SameColumn(*index.columns.front(), column);
}

// The column of the table that the predicate's left side names, and the
// search key its right side gives (notes 2 to 5); false when the predicate
// cannot narrow a search.
bool SearchKeyOf(const ConditionItem& item, const TableDef& table, const ColumnDef*& column,
                 std::string& key) {
    if (item.kind != ItemKind::Predicate || item.left.size() != 1 || item.right.size() != 1)
        return false;
    const bool equal = item.op == "=";
    if (!equal && item.op != "~") return false;
    const Atom& left = item.left.front();
    const Atom& right = item.right.front();
    if (left.kind != AtomKind::Column || left.negated || !left.column) return false;
    const auto* def = static_cast<const ColumnDef*>(left.column->owner);
    if (!def || def->owner != table.ownHandle) return false;

    const ColumnType kind = left.column->kind;
    if (right.kind == AtomKind::Literal) {
        if (kind != ColumnType::Character || item.leftType != kCharacterType ||
            item.rightType != kCharacterType)
            return false;
        std::string_view text = TrimTrailingWhite(right.literal);
        if (!equal) text = text.substr(0, text.find_first_of("*?"));
        key = text::UpperCase(text);
    } else if (right.kind == AtomKind::Number) {
        if (!equal || (kind != ColumnType::Numeric && kind != ColumnType::AutoKey)) return false;
        if (!std::isfinite(right.number) || right.number == 0) return false;
        const int width = left.column->width;
        const int decimals = kind == ColumnType::Numeric ? left.column->decimals : 0;
        if (width <= 0 || width > kKeyColumnWidthMax || decimals < 0 || decimals >= width)
            return false;
        key = FormatNumber(right.number, width, decimals);
    } else {
        return false;
    }
    if (key.empty()) return false;
    if (key.size() > kKeyTextMax) key.resize(kKeyTextMax);
    column = def;
    return true;
}

const IndexDef* UsableIndex(const TableDef& table, const ColumnDef& column,
                            const IndexDef* orderIndex) {
    if (orderIndex) return FirstColumnIs(*orderIndex, column) ? orderIndex : nullptr;
    for (const auto& index : table.indexes)
        if (index && FirstColumnIs(*index, column)) return index.get();
    return nullptr;
}

// The definition of the base table that decides a search on the cursor.
const TableDef* LeftmostDefinition(const OpenTable& table) {
    const BaseTableObject* base = table.LeftmostBase();
    return base ? FindTableDef(base->TableDefinition()) : nullptr;
}

bool IndexStillDefined(const TableDef& table, const IndexDef* index) {
    return std::any_of(table.indexes.begin(), table.indexes.end(),
                       [&](const auto& own) { return own.get() == index; });
}

bool Satisfies(SessionRecord& session, OpenTable& table, bool& satisfied) {
    satisfied = true;
    if (table.rowWhereCondition.empty()) return true;
    return EvaluateCondition(session, &table.conditions, table.rowWhereCondition, &satisfied);
}

// One step of the search in its direction: keyed navigation with the kept
// key, or the table's next / previous row in its current order.
bool Step(SessionRecord& session, OpenTable& table, bool forward, bool& found) {
    TableObject& object = *table.object;
    if (table.rowWhereIndex)
        return object.KeyedNavigation(session, forward ? KeyedMode::Next : KeyedMode::Previous,
                                      table.rowWhereKey, table.rowWhereIndex, found);
    return forward ? object.NextRow(session, table.orderIndex, found)
                   : object.PrevRow(session, table.orderIndex, found);
}

// Keyed navigation reports the end of the keys that begin with the search
// key without moving; the search then leaves the table at its end, as a
// scan running off the last row does, so that the cursor is on no row and
// the opposite move starts from that end.
bool PlaceAtEnd(SessionRecord& session, OpenTable& table, bool forward) {
    TableObject& object = *table.object;
    bool found = false;
    if (forward) {
        if (!object.LastRow(session, table.orderIndex, found)) return false;
        return !found || object.NextRow(session, table.orderIndex, found);
    }
    if (!object.FirstRow(session, table.orderIndex, found)) return false;
    return !found || object.PrevRow(session, table.orderIndex, found);
}

// Steps on from a row reached until one satisfies the condition or the rows
// run out (step 4's loop).
bool SeekSatisfying(SessionRecord& session, OpenTable& table, bool forward, bool reached,
                    bool& found) {
    found = false;
    while (reached) {
        bool satisfied = false;
        if (!Satisfies(session, table, satisfied)) return false;
        if (satisfied) {
            found = true;
            return true;
        }
        if (!Step(session, table, forward, reached)) return false;
    }
    return !table.rowWhereIndex || PlaceAtEnd(session, table, forward);
}

// Where the cursor's current row lies against the range of keys that begin
// with the search key: -1 before it, 0 inside, 1 after it.
bool RangePosition(SessionRecord& session, OpenTable& table, int& position) {
    std::string key;
    if (!table.object->MakeKey(session, *table.rowWhereIndex, key)) return false;
    const std::string& prefix = table.rowWhereKey;
    const std::size_t n = std::min(key.size(), prefix.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(key[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (a != b) {
            position = a < b ? -1 : 1;
            return true;
        }
    }
    position = key.size() < prefix.size() ? -1 : 0;
    return true;
}

// The first move of a next / previous search with the index, from wherever
// the cursor stands: inside the key range one key on; before it (moving
// forwards) or after it (moving backwards) the range's first or last key;
// beyond it in the direction of the move nothing, and `over` is set once
// the cursor stands at the end.
bool FirstIndexedStep(SessionRecord& session, OpenTable& table, bool forward, bool& reached,
                      bool& over) {
    reached = false;
    over = false;
    TableObject& object = *table.object;
    const KeyedMode toRange = forward ? KeyedMode::First : KeyedMode::Last;
    if (!table.OnRow()) {
        // A cursor on no row stands before the first key or after the last.
        const BaseTableObject* base = table.LeftmostBase();
        over = base && (forward ? base->CurrentKey() == kKeyAfterLast : base->CurrentKey().empty());
        if (over) return true;
        return object.KeyedNavigation(session, toRange, table.rowWhereKey, table.rowWhereIndex,
                                      reached);
    }
    int position = 0;
    if (!RangePosition(session, table, position)) return false;
    if (position == 0) return Step(session, table, forward, reached);
    const bool rangeAhead = forward ? position < 0 : position > 0;
    if (rangeAhead)
        return object.KeyedNavigation(session, toRange, table.rowWhereKey, table.rowWhereIndex,
                                      reached);
    over = true;
    return PlaceAtEnd(session, table, forward);
}

}  // namespace

SearchIndex ChooseSearchIndex(const Condition& condition, const TableDef& table,
                              const IndexDef* orderIndex) {
    for (const ConditionItem& item : condition)
        if (item.kind == ItemKind::Control && item.control != ControlKind::And &&
            item.control != ControlKind::Open && item.control != ControlKind::Close)
            return {};
    for (const ConditionItem& item : condition) {
        const ColumnDef* column = nullptr;
        std::string key;
        if (!SearchKeyOf(item, table, column, key)) continue;
        if (const IndexDef* index = UsableIndex(table, *column, orderIndex))
            return {index, std::move(key)};
    }
    return {};
}

// Steps:
//   1. the kept condition, index and key are dropped;
//   2. a present, non-blank condition is parsed as "(" + condition + ")"
//      against the cursor's columns; text left after the closing parenthesis
//      means the condition closed a parenthesis it never opened;
//   3. the index choice, on the leftmost base table, when the cursor's
//      object can navigate by that index;
//   4. the first (last) key of the range, or the first (last) row, then on
//      until a row satisfies the condition;
//   5. `found` tells whether one did.
bool RowWhereFirst(SessionRecord& session, OpenTable& table, std::string_view condition,
                   bool last, bool& found) {
    found = false;
    FreeCondition(table.rowWhereCondition);
    table.rowWhereIndex = nullptr;
    table.rowWhereKey.clear();
    if (!table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }

    Condition parsed;
    if (!text::TrimWhite(condition).empty()) {
        std::string text = "(" + std::string(condition) + ")";
        std::size_t pos = 0;
        if (!ParseRestrictCondition(session, table.conditions, text, &pos, &parsed)) return false;
        if (!text::TrimWhite(std::string_view(text).substr(pos)).empty()) {
            AppendError(session, kUnmatchedClose);
            return false;
        }
    }

    SearchIndex search;
    if (const TableDef* baseDef = LeftmostDefinition(table)) {
        search = ChooseSearchIndex(parsed, *baseDef, table.orderIndex);
        if (search.index && !table.object->HasIndex(search.index)) search = SearchIndex();
    }
    table.rowWhereCondition = std::move(parsed);
    table.rowWhereIndex = search.index;
    table.rowWhereKey = std::move(search.keyText);

    TableObject& object = *table.object;
    bool reached = false;
    bool ok = false;
    if (table.rowWhereIndex)
        ok = object.KeyedNavigation(session, last ? KeyedMode::Last : KeyedMode::First,
                                    table.rowWhereKey, table.rowWhereIndex, reached);
    else
        ok = last ? object.LastRow(session, table.orderIndex, reached)
                  : object.FirstRow(session, table.orderIndex, reached);
    return ok && SeekSatisfying(session, table, !last, reached, found);
}

bool RowWhereNext(SessionRecord& session, OpenTable& table, bool previous, bool& found) {
    found = false;
    if (!table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    const bool forward = !previous;
    bool reached = false;
    if (table.rowWhereIndex) {
        // The index may have been dropped since the search began.
        const TableDef* baseDef = LeftmostDefinition(table);
        if (!baseDef || !IndexStillDefined(*baseDef, table.rowWhereIndex)) {
            AppendError(session, kBtreeNotMatched);
            return false;
        }
        bool over = false;
        if (!FirstIndexedStep(session, table, forward, reached, over)) return false;
        if (over) return true;
    } else if (!Step(session, table, forward, reached)) {
        return false;
    }
    return SeekSatisfying(session, table, forward, reached, found);
}

}  // namespace vn::engine
