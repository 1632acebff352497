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
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/integrity.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/row_write_steps.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

constexpr std::string_view kDeleteFailed = "Error deleting row from physical file.";
constexpr std::string_view kDeleteFromDerived = "Deleting rows from derived tables is not allowed.";

}  // namespace

bool DeleteRowWith(SessionRecord& session, OpenTable& table, bool moveOn, bool& movedOn,
                   WriteState& state) {
    movedOn = false;
    TableDef* def = WrittenTable(session, table);
    if (!def) return false;
    if (RowWriteRefused(session, *def, kDeleteFromDerived)) return false;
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
    ActiveRowScope active(state);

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
    return WriteRowsWhere(
        session, table, condition, state,
        [&](const TableDef& def) { return RowWriteRefused(session, def, kDeleteFromDerived); },
        nullptr,
        [&](OpenTable& work) {
            bool moved = false;
            return DeleteRowWith(session, work, false, moved, state);
        });
}

bool DeleteRows(SessionRecord& session, OpenTable& table, std::string_view condition) {
    WriteState state;
    if (DeleteRowsWith(session, table, condition, state)) return true;
    state.Undo(session);
    return false;
}

}  // namespace vn::engine
