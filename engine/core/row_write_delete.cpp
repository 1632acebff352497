// DeleteRow and DeleteRows.
//
// DeleteRow on the cursor's current row:
//   1. refusals: derived and dBASE tables, no row;
//   2. the row read again from the file; its primary key;
//   3. the deletion rules of every foreign key that references the table
//      (restricted, cascade, set to default);
//   4. the row marked deleted, its keys removed from every index;
//   5. the cursor moved on to the following row (the flag says whether
//      there was one);
//   6. the deleted-row count raised and the header written.
//
// DeleteRows collects the rows for which the condition holds first and then
// deletes each one that is still there and still satisfies it (a cascade of
// an earlier delete may have deleted or changed it). Deleting through a
// cursor of its own leaves the caller's cursor where the search left it:
// past the last row found.
#include <string>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "engine/core/dbase_format.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/query/condition.h"
#include "engine/query/row_where.h"

namespace vn::engine {

namespace {

constexpr std::string_view kDeleteFailed = "Error deleting row from physical file.";

bool Refused(SessionRecord& session, const TableDef& def) {
    if (def.IsDerived()) {
        AppendError(session, "Deleting rows from derived tables is not allowed.");
        return true;
    }
    if (def.formatObject) {
        def.formatObject->Unsupported(session);
        return true;
    }
    return false;
}

struct ActiveRowScope {
    WriteState& state;
    ~ActiveRowScope() { state.Leave(); }
};

}  // namespace

bool DeleteRowWith(SessionRecord& session, OpenTable& table, bool moveOn, bool& movedOn,
                   WriteState& state) {
    movedOn = false;
    TableDef* def = FindTableDef(table.tableDef);
    if (!def || !table.object) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    if (Refused(session, *def)) return false;
    BaseTableObject* base = table.LeftmostBase();
    const RowRef current = base ? base->CurrentRow() : 0;
    if (current < 1) {
        AppendError(session, kDeleteFailed);
        return false;
    }
    const std::vector<uint8_t> buffer = base->Buffer();
    RowRead read;
    if (!base->ReadRow(session, current, read)) return false;
    if (!read.found || read.deleted) {
        base->Buffer() = buffer;
        AppendError(session, "Attempt to read a deleted row.");
        AppendError(session, kDeleteFailed);
        return false;
    }
    if (state.TopLevel()) KeepFilesOpen(table);
    if (!state.Enter(session, *def, current)) return false;
    ActiveRowScope active{state};

    const std::string oldPrimaryKey = KeyPrefix(*base, def->primaryKey);
    if (HasWritingRules(*def, ReferencedChange::Delete)) state.Guard(session, *def);
    if (!ApplyReferencingRules(session, *def, *base, oldPrimaryKey, ReferencedChange::Delete,
                               state))
        return false;

    if (!base->MarkCurrentRowDeleted(session)) {
        AppendError(session, kDeleteFailed);
        return false;
    }
    for (const auto& index : def->indexes)
        if (!DeleteKeys(session, table, *index)) return false;

    if (moveOn) {
        bool found = false;
        if (!table.object->NextRow(session, table.orderIndex, found)) return false;
        movedOn = found;
    }

    state.NoteHeader(*def);
    TableHeader header = TableHeader::Decode(def->headerImage);
    ++header.deletedCount;
    header.EncodeInto(def->headerImage);
    return WriteHeaderThrough(session, table, *def);
}

bool DeleteRow(SessionRecord& session, OpenTable& table, bool& movedOn) {
    WriteState state;
    if (DeleteRowWith(session, table, true, movedOn, state)) return true;
    state.Undo(session);
    return false;
}

bool DeleteRowsWith(SessionRecord& session, OpenTable& table, std::string_view condition,
                    WriteState& state) {
    std::vector<RowRef> rows;
    if (!CollectRowsWhere(session, table, condition, rows)) return false;
    if (rows.empty()) return true;
    TableDef* def = FindTableDef(table.tableDef);
    if (!def) {
        AppendError(session, kInvalidTableHandle);
        return false;
    }
    if (Refused(session, *def)) return false;

    if (rows.size() > 1) state.Guard(session, *def);
    std::unique_ptr<WorkCursor> work = WorkCursor::Open(session, *def);
    if (!work) return false;
    KeepFilesOpen(work->table());
    Condition parsed;
    bool ok = ParseConditionFor(session, work->table(), condition, parsed);
    work->base().SetSequentialAccess(true);
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        bool live = false;
        bool holds = true;
        ok = work->Read(rows[i], live);
        if (!ok || !live) continue;
        ok = StillSatisfies(session, work->table(), parsed, holds);
        bool moved = false;
        if (ok && holds) ok = DeleteRowWith(session, work->table(), false, moved, state);
    }
    work->base().SetSequentialAccess(false);
    FreeCondition(parsed);
    return ok;
}

bool DeleteRows(SessionRecord& session, OpenTable& table, std::string_view condition) {
    WriteState state;
    if (DeleteRowsWith(session, table, condition, state)) return true;
    state.Undo(session);
    return false;
}

// ---- Rows for which a condition holds ---------------------------------------

bool CollectRowsWhere(SessionRecord& session, OpenTable& table, std::string_view condition,
                      std::vector<RowRef>& rows) {
    rows.clear();
    bool found = false;
    if (!RowWhereFirst(session, table, condition, false, found)) return false;
    std::unordered_set<RowRef> seen;
    while (found) {
        BaseTableObject* base = table.LeftmostBase();
        const RowRef row = base ? base->CurrentRow() : 0;
        // A search that meets a row twice has nothing new to give.
        if (row < 1 || !seen.insert(row).second) break;
        rows.push_back(row);
        if (!RowWhereNext(session, table, false, found)) return false;
    }
    return true;
}

bool ParseConditionFor(SessionRecord& session, OpenTable& table, std::string_view condition,
                       Condition& parsed) {
    FreeCondition(parsed);
    if (text::TrimWhite(condition).empty()) return true;
    std::string text = "(" + std::string(condition) + ")";
    std::size_t pos = 0;
    return ParseRestrictCondition(session, table.conditions, text, &pos, &parsed);
}

bool StillSatisfies(SessionRecord& session, OpenTable& table, const Condition& condition,
                    bool& holds) {
    holds = true;
    if (condition.empty()) return true;
    return EvaluateCondition(session, &table.conditions, condition, &holds);
}

}  // namespace vn::engine
