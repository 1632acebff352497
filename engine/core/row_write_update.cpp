// UpdateRow and UpdateRows: new values for rows already stored.
//
// UpdateRow on the cursor's current row:
//   1. refusals: derived and dBASE tables, an empty expression, no row;
//   2. the row read again from the file, so that keys and values start from
//      what is stored; the indexes the expression touches and their keys;
//   3. each value evaluated on the row, in order, and laid into its field
//      (so B = A after A = 1 sees the new A);
//   4. checks: a changed primary key must be new; unless cascaded, every
//      foreign key without "nulls allowed" must exist;
//   5. a changed primary key runs the update rules of the foreign keys that
//      reference the table (restricted, cascade, set to default);
//   6. only then the writes: old keys out, the row, new keys in.
// Everything that can refuse the update comes before the first write of
// this row. A failure puts the buffer back as it was.
//
// UpdateRows collects the rows for which the condition holds first and then
// updates each one that still satisfies it: a row that moves forward in the
// search index is not met (and updated) again.
#include <cmath>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/row_write_steps.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/core/values_expression.h"

namespace vn::engine {

namespace {

constexpr std::string_view kNoUpdateValues =
    "A values expression must be specified when updating a table row.";

constexpr std::string_view kUpdateDerived = "Updating rows from derived tables is not allowed.";

using text::Quoted;

// The refusals before a values text is read: a derived table, then a blank
// text, then a dBASE-format table. True after the message.
bool UpdateTextRefused(SessionRecord& session, const TableDef& def, std::string_view values) {
    if (!def.IsDerived() && text::TrimWhite(values).empty()) {
        AppendError(session, kNoUpdateValues);
        return true;
    }
    return RowWriteRefused(session, def, kUpdateDerived);
}

// The stored form of one update value; false after the messages.
bool EvaluateUpdateValue(SessionRecord& session, OpenTable& table, const SetPair& pair,
                         std::string& stored) {
    const ColumnDef& column = *pair.column;
    if (column.type == ColumnType::AutoKey) {
        AppendError(session, "Attempt to update the AutoKey column " + Quoted(column.name) +
                                 ". AutoKeys cannot be modified.");
        return false;
    }
    if (pair.kind != SetPair::Kind::Expression) {
        stored = pair.text;
        return true;
    }
    bool ok = true;
    switch (column.type) {
    case ColumnType::Character:
        ok = EvaluateText(session, &table.conditions, pair.atoms, &stored);
        break;
    case ColumnType::Numeric: {
        double value = 0;
        ok = EvaluateNumeric(session, &table.conditions, pair.atoms, &value) && std::isfinite(value);
        if (ok) stored = FormatNumber(value, column.Width(), column.Decimals());
        break;
    }
    case ColumnType::Date: {
        double value = 0;
        ok = EvaluateNumeric(session, &table.conditions, pair.atoms, &value) && std::isfinite(value) &&
             std::fabs(value) < 1e9;
        if (ok) {
            const auto day = static_cast<int32_t>(std::lround(value));
            stored = date::DayNumberToDate(day);
            // A day outside the calendar would silently empty the date.
            ok = day == 0 || !stored.empty();
        }
        break;
    }
    case ColumnType::AutoKey:
        break;
    }
    if (!ok) {
        AppendError(session, "Error updating column " + Quoted(column.name) + ".");
        return false;
    }
    return true;
}

// Step 4; false after the messages (the closing "would violate" line added).
bool CheckUpdatedRow(SessionRecord& session, OpenTable& table, const TableDef& def,
                     const BaseTableObject& row, bool primaryKeyChanged, bool cascaded) {
    auto violated = [&] {
        AppendError(session, "Updating this row in " + Quoted(def.name) +
                                 " would violate database integrity restrictions.");
        return false;
    };
    if (primaryKeyChanged && def.primaryKeyIndex) {
        const std::string key = KeyPrefix(row, def.primaryKey);
        if (key.find_first_not_of(' ') == std::string::npos) {
            AppendError(session, "The Primary Key of a row must not be blank.");
            return violated();
        }
        IndexAccess access;
        bool found = false;
        if (!AccessIndex(session, def, *def.primaryKeyIndex, &table, access) ||
            !HasKeyWithPrefix(session, access, key, found))
            return violated();
        if (found) {
            AppendError(session, "Updated Primary Key value " + Quoted(KeyForMessage(key)) +
                                     " already exists in the table.");
            return violated();
        }
    }
    if (cascaded) return true;
    for (const auto& fk : def.foreignKeys) {
        if (fk->options & kFkNullsAllowed) continue;
        bool exists = false;
        std::string key;
        if (!ForeignKeyExists(session, def, row, *fk, exists, key)) return violated();
        if (!exists) {
            AppendError(session, "The updated Foreign Key value " + Quoted(KeyForMessage(key)) +
                                     " does not exist in the referenced table " +
                                     Quoted(fk->referencedTable) + ".");
            return violated();
        }
    }
    return true;
}

bool Names(const SetPairList& pairs, const ColumnDef* column) {
    for (const SetPair& pair : pairs)
        if (pair.column == column) return true;
    return false;
}

}  // namespace

bool UpdateRowWith(SessionRecord& session, OpenTable& table, const SetPairList& pairs,
                   bool cascaded, WriteState& state) {
    TableDef* def = WrittenTable(session, table);
    if (!def) return false;
    if (RowWriteRefused(session, *def, kUpdateDerived)) return false;
    if (pairs.empty()) {
        AppendError(session, kNoUpdateValues);
        return false;
    }
    BaseTableObject* base = table.LeftmostBase();
    const RowRef current = base ? base->CurrentRow() : 0;
    if (current < 1) {
        AppendError(session, "Error updating row in table " + Quoted(def->name) + ".");
        return false;
    }
    RowRead read;
    if (!base->ReadRow(session, current, read)) return false;
    if (!read.found || read.deleted) {
        AppendError(session, "Attempt to read a deleted row.");
        AppendError(session, "Error updating row in table " + Quoted(def->name) + ".");
        return false;
    }
    if (state.TopLevel()) KeepFilesOpen(table);
    if (!state.Enter(session, *def, current)) return false;
    ActiveRowScope active(state);

    // The indexes the expression touches, with their keys as stored.
    struct Affected {
        const IndexDef* index;
        std::string oldKey;
        bool changed = false;
    };
    std::vector<Affected> affected;
    for (const auto& index : def->indexes) {
        bool touched = false;
        for (const ColumnDef* column : index->columns) touched = touched || Names(pairs, column);
        if (!touched) continue;
        std::string key;
        if (!base->MakeKey(session, *index, key)) {
            AppendError(session, "Fatal error in update.");
            return false;
        }
        affected.push_back({index.get(), std::move(key)});
    }
    bool primaryKeyNamed = false;
    for (const ColumnDef* column : def->primaryKey) primaryKeyNamed = primaryKeyNamed || Names(pairs, column);
    // Only a named primary key can change, and only a change reads it again.
    const std::string oldPrimaryKey =
        primaryKeyNamed ? KeyPrefix(*base, def->primaryKey) : std::string();

    const std::vector<uint8_t> stored = base->Buffer();
    auto fail = [&] {
        base->Buffer() = stored;
        return false;
    };

    std::string value;
    for (const SetPair& pair : pairs) {
        if (!EvaluateUpdateValue(session, table, pair, value)) return fail();
        if (!PutField(base->Buffer(), table.columns[pair.position].offset, *pair.column, value)) {
            AppendError(session, TooWideMessage(*pair.column));
            return fail();
        }
    }

    const bool primaryKeyChanged =
        primaryKeyNamed && KeyPrefix(*base, def->primaryKey) != oldPrimaryKey;
    if (!CheckUpdatedRow(session, table, *def, *base, primaryKeyChanged, cascaded)) return fail();
    if (primaryKeyChanged && HasWritingRules(*def, ReferencedChange::Update))
        state.Guard(session, *def);
    if (primaryKeyChanged &&
        !ApplyReferencingRules(session, *def, *base, oldPrimaryKey, ReferencedChange::Update, state))
        return fail();

    // Only the keys that changed leave and re-enter their index.
    std::string key;
    for (Affected& entry : affected) {
        if (!base->MakeKey(session, *entry.index, key)) {
            AppendError(session, "Fatal error in update.");
            return fail();
        }
        if (key == entry.oldKey) continue;
        if (!DeleteKeyText(session, table, *entry.index, entry.oldKey)) return fail();
        entry.changed = true;
    }
    if (!base->RewriteCurrentRow(session)) return fail();
    for (const Affected& entry : affected)
        if (entry.changed && !AddKeys(session, table, *entry.index)) return fail();
    return true;
}

bool UpdateRowTextWith(SessionRecord& session, OpenTable& table, std::string_view values,
                       bool cascaded, WriteState& state) {
    TableDef* def = WrittenTable(session, table);
    if (!def) return false;
    if (UpdateTextRefused(session, *def, values)) return false;
    SetPairList pairs;
    if (!ParseValuesExpression(session, table, def->name, values, ValuesForm::Update, pairs))
        return false;
    return UpdateRowWith(session, table, pairs, cascaded, state);
}

bool UpdateRow(SessionRecord& session, OpenTable& table, std::string_view values, bool cascaded) {
    WriteState state;
    if (UpdateRowTextWith(session, table, values, cascaded, state)) return true;
    state.Undo(session);
    return false;
}

// ---- Every row for which a condition holds ----------------------------------

bool UpdateRowsWith(SessionRecord& session, OpenTable& table, std::string_view condition,
                    std::string_view values, WriteState& state) {
    SetPairList pairs;
    return WriteRowsWhere(
        session, table, condition, state,
        [&](const TableDef& def) { return UpdateTextRefused(session, def, values); },
        [&](OpenTable& work, const TableDef& def) {
            return ParseValuesExpression(session, work, def.name, values, ValuesForm::Update, pairs);
        },
        [&](OpenTable& work) { return UpdateRowWith(session, work, pairs, false, state); });
}

bool UpdateRows(SessionRecord& session, OpenTable& table, std::string_view condition,
                std::string_view values) {
    WriteState state;
    if (UpdateRowsWith(session, table, condition, values, state)) return true;
    state.Undo(session);
    return false;
}

}  // namespace vn::engine
