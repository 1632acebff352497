// The rules a foreign key carries out when a row of the table it references
// is deleted or gets a new primary key.
//
// For every base table T of the catalog, in catalog order, and every foreign
// key of T naming the changed table, its option bits decide, tested in this
// order:
//   deletion  0x20 restricted   0x08 cascade (delete)   0x10 set to default
//   update    0x04 restricted   0x01 cascade (new key)  0x02 set to default
// and none of them is "Invalid integrity code in FK.". The referencing rows
// are those whose foreign-key columns hold the old primary key, found in the
// foreign key's index; cascades change them through a WorkCursor on T.
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/integrity.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

constexpr int16_t kCascadeOnUpdate = 0x01;
constexpr int16_t kRestrictUpdates = 0x04;
constexpr int16_t kCascadeOnDelete = 0x08;
constexpr int16_t kRestrictDeletions = 0x20;

using text::Quoted;

enum class Rule { Restrict, Cascade, SetDefault, Invalid };

Rule RuleOf(int16_t options, ReferencedChange change) {
    if (change == ReferencedChange::Delete) {
        if (options & kRestrictDeletions) return Rule::Restrict;
        if (options & kCascadeOnDelete) return Rule::Cascade;
        if (options & kFkSetDefaultOnDelete) return Rule::SetDefault;
        return Rule::Invalid;
    }
    if (options & kRestrictUpdates) return Rule::Restrict;
    if (options & kCascadeOnUpdate) return Rule::Cascade;
    if (options & kFkSetDefaultOnUpdate) return Rule::SetDefault;
    return Rule::Invalid;
}

// The primary-key text (laid out in the primary key's column widths)
// relaid in the widths of the foreign key's columns: the text its index
// entries begin with. Pairs beyond the shorter of the two keys are left out.
// `fits` is cleared when a value cannot be held by the foreign-key column.
std::string ReferencingPrefix(std::string_view primaryKey, const ColumnList& keyColumns,
                              const ColumnList& fkColumns, bool& fits) {
    fits = true;
    std::string prefix;
    std::size_t at = 0;
    const std::size_t n = std::min(keyColumns.size(), fkColumns.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = static_cast<std::size_t>(std::max<int16_t>(keyColumns[i]->Width(), 0));
        const std::size_t to = static_cast<std::size_t>(std::max<int16_t>(fkColumns[i]->Width(), 0));
        std::string_view piece = at < primaryKey.size() ? primaryKey.substr(at, from) : std::string_view();
        at += from;
        if (piece.size() > to) {
            if (piece.substr(to).find_first_not_of(' ') != std::string_view::npos) fits = false;
            piece = piece.substr(0, to);
        }
        prefix.append(piece);
        prefix.append(to - piece.size(), ' ');
    }
    return prefix;
}

// The first `count` foreign-key columns of the row, as ReferencingPrefix
// lays them out.
std::string RowPrefix(const BaseTableObject& row, const ColumnList& fkColumns, std::size_t count) {
    ColumnList first(fkColumns.begin(), fkColumns.begin() + std::min(count, fkColumns.size()));
    return KeyPrefix(row, first);
}

// The value a cascade writes into a foreign-key column: the new primary-key
// value in the column's own stored form.
bool CascadedValue(SessionRecord& session, const ColumnDef& target, std::string_view source,
                   std::string& value) {
    switch (target.type) {
    case ColumnType::Numeric:
    case ColumnType::AutoKey:
        if (!NumericStoredForm(source, target, value)) {
            AppendError(session, "Error updating column " + Quoted(target.name) + ".");
            return false;
        }
        return true;
    case ColumnType::Character:
    case ColumnType::Date:
        break;
    }
    value.assign(text::TrimRight(source));
    return true;
}

// The assignments of a set-to-default or cascade rule for T's foreign key.
bool RulePairs(SessionRecord& session, OpenTable& work, const ForeignKeyDef& fk, Rule rule,
               const TableDef& referenced, const BaseTableObject& newRow, SetPairList& pairs) {
    pairs.clear();
    const std::size_t n =
        rule == Rule::Cascade ? std::min(fk.columns.size(), referenced.primaryKey.size())
                              : fk.columns.size();
    for (std::size_t i = 0; i < n; ++i) {
        SetPair pair;
        pair.kind = SetPair::Kind::Stored;
        pair.column = fk.columns[i];
        bool mapped = false;
        for (std::size_t p = 0; p < work.columns.size(); ++p)
            if (work.columns[p].column == pair.column) {
                pair.position = p;
                mapped = true;
            }
        if (!mapped) {
            AppendError(session, kMissingColumnText);
            return false;
        }
        if (rule == Rule::Cascade) {
            if (!CascadedValue(session, *pair.column, FieldOf(newRow, *referenced.primaryKey[i]),
                               pair.text))
                return false;
        } else {
            pair.text.assign(text::TrimRight(pair.column->defaultText));
        }
        pairs.push_back(std::move(pair));
    }
    return true;
}

// One foreign key of T that references the changed table.
bool ApplyRule(SessionRecord& session, TableDef& referencing, const ForeignKeyDef& fk,
               const TableDef& changed, const BaseTableObject& row, const std::string& oldKey,
               ReferencedChange change, WriteState& state) {
    const Rule rule = RuleOf(fk.options, change);
    if (rule == Rule::Invalid) {
        AppendError(session, "Invalid integrity code in FK.");
        return false;
    }
    bool fits = true;
    const std::string prefix = ReferencingPrefix(oldKey, changed.primaryKey, fk.columns, fits);
    if (!fits || prefix.empty()) return true;  // no row of T can hold that key
    const std::size_t keyColumns = std::min(fk.columns.size(), changed.primaryKey.size());

    IndexAccess access;
    if (!fk.index || !AccessIndex(session, referencing, *fk.index, nullptr, access)) {
        if (!fk.index) AppendError(session, "Missing Btree instance.");
        if (rule == Rule::Restrict) AppendError(session, "Error in Restrict Check.");
        return false;
    }

    if (rule == Rule::Restrict) {
        bool found = false;
        if (!HasKeyWithPrefix(session, access, prefix, found)) {
            AppendError(session, "Error in Restrict Check.");
            return false;
        }
        if (!found) return true;
        AppendError(session, "Row with Primary Key " + Quoted(KeyForMessage(oldKey)) +
                                 " in table " + Quoted(changed.name) +
                                 " has a linked row in table " + Quoted(referencing.name) +
                                 " but the Foreign Key integrity rule specifies deletions "
                                 "restricted.");
        return false;
    }

    std::vector<RowRef> rows;
    if (!RowsWithPrefix(session, access, prefix, rows)) return false;
    if (rows.empty()) return true;

    std::unique_ptr<WorkCursor> work = WorkCursor::Open(session, referencing);
    if (!work) return false;
    SetPairList pairs;
    if (!(change == ReferencedChange::Delete && rule == Rule::Cascade) &&
        !RulePairs(session, work->table(), fk, rule, changed, row, pairs))
        return false;

    for (RowRef ref : rows) {
        bool live = false;
        if (!work->Read(ref, live)) {
            AppendError(session, "Fatal error getting next matching key.");
            return false;
        }
        // An earlier step of the cascade may have deleted or changed it.
        if (!live || RowPrefix(work->base(), fk.columns, keyColumns) != prefix) continue;
        bool ok = false;
        if (change == ReferencedChange::Delete && rule == Rule::Cascade) {
            bool moved = false;
            ok = DeleteRowWith(session, work->table(), false, moved, state);
        } else {
            ok = UpdateRowWith(session, work->table(), pairs, true, state);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool HasWritingRules(const TableDef& table, ReferencedChange change) {
    CatalogRecord* catalog = LockCatalog(table.catalog);
    if (!catalog) return false;
    for (uint16_t i = 1; i <= catalog->tables.Count(); ++i) {
        const TableDef* referencing = catalog->TableAt(i);
        if (!referencing || referencing->IsDerived()) continue;
        for (const auto& fk : referencing->foreignKeys) {
            if (!SameName(fk->referencedTable, table.name)) continue;
            const Rule rule = RuleOf(fk->options, change);
            if (rule == Rule::Cascade || rule == Rule::SetDefault) return true;
        }
    }
    return false;
}

bool ApplyReferencingRules(SessionRecord& session, const TableDef& table,
                           const BaseTableObject& row, const std::string& oldKey,
                           ReferencedChange change, WriteState& state) {
    CatalogRecord* catalog = LockCatalog(table.catalog);
    if (!catalog) return true;
    for (uint16_t i = 1; i <= catalog->tables.Count(); ++i) {
        TableDef* referencing = catalog->TableAt(i);
        if (!referencing || referencing->IsDerived()) continue;
        for (std::size_t k = 0; k < referencing->foreignKeys.size(); ++k) {
            const ForeignKeyDef& fk = *referencing->foreignKeys[k];
            if (!SameName(fk.referencedTable, table.name)) continue;
            if (!ApplyRule(session, *referencing, fk, table, row, oldKey, change, state))
                return false;
        }
    }
    return true;
}

}  // namespace vn::engine
