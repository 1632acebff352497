// The row-write exports: DB_ADDROW, DB_DELETEROW(_C), DB_UPDATEROW,
// DB_DELETEROWS and DB_UPDATEROWS.
//
// Frame, in order:
//   1. the UserHandle and the TableHandle;
//   2. DB_DELETEROW only: the cursor must be on a row;
//   3. a transaction of its own when none is open: committed when the work
//      succeeds, rolled back when it fails (an open one is its owner's);
//   4. the work; on failure the updates read the current row again (after
//      the rollback, so the buffer shows what is stored), then the closing
//      line "Error in \"<export>\" for table \"<table>\"." and ReportErrors.
#include <vn/vnrdbms.h>

#include "engine/core/cursor_exports.h"
#include "engine/core/integrity.h"
#include "engine/core/row_write.h"
#include "engine/core/table_object.h"

using namespace vn::engine;

namespace {

constexpr std::string_view kBeforeDeleting = "Before deleting a table row, ";

template <class Work>
bool RunRowWrite(ExportCall& call, const TableDef& def, Work&& work) {
    call.CloseForTable(def.name);
    return RunAllOrNothing(call.session(), work);
}

// The current row read again into the buffer.
void RereadCurrentRow(SessionRecord& session, OpenTable& open) {
    BaseTableObject* base = open.LeftmostBase();
    if (!base || base->CurrentRow() < 1) return;
    RowRead read;
    base->ReadRow(session, base->CurrentRow(), read);
}

}  // namespace

extern "C" {

int16_t DB_ADDROW(UserHandle user, TableHandle table, const char* values) {
    return RunCursorExport(user, table, "DB_AddRow", [&](ExportCall& call, OpenTable& open, TableDef& def) {
        return RunRowWrite(call, def, [&](WriteState& state) {
            return AddRowWith(call.session(), open, TextOf(values), true, true, state);
        });
    });
}

int16_t DB_DELETEROW(UserHandle user, TableHandle table, uint8_t* moved) {
    if (moved) *moved = 0;
    return RunCursorExport(user, table, "DB_DeleteRow", [&](ExportCall& call, OpenTable& open, TableDef& def) {
        if (!CheckOnRow(call, open, kBeforeDeleting)) return false;
        bool movedOn = false;
        const bool ok = RunRowWrite(call, def, [&](WriteState& state) {
            return DeleteRowWith(call.session(), open, true, movedOn, state);
        });
        if (moved) *moved = ok && movedOn ? 1 : 0;
        return ok;
    });
}

int16_t DB_DELETEROW_C(UserHandle user, TableHandle table, int16_t* moved) {
    uint8_t flag = 0;
    const int16_t ok = DB_DELETEROW(user, table, &flag);
    if (moved) *moved = flag ? 1 : 0;
    return ok;
}

int16_t DB_UPDATEROW(UserHandle user, TableHandle table, const char* values) {
    return RunCursorExport(user, table, "DB_UpdateRow", [&](ExportCall& call, OpenTable& open, TableDef& def) {
        const bool ok = RunRowWrite(call, def, [&](WriteState& state) {
            return UpdateRowTextWith(call.session(), open, TextOf(values), false, state);
        });
        if (!ok) RereadCurrentRow(call.session(), open);
        return ok;
    });
}

int16_t DB_DELETEROWS(UserHandle user, TableHandle table, const char* condition) {
    return RunCursorExport(user, table, "DB_DeleteRows", [&](ExportCall& call, OpenTable& open, TableDef& def) {
        return RunRowWrite(call, def, [&](WriteState& state) {
            return DeleteRowsWith(call.session(), open, TextOf(condition), state);
        });
    });
}

int16_t DB_UPDATEROWS(UserHandle user, TableHandle table, const char* condition, const char* values) {
    return RunCursorExport(user, table, "DB_UpdateRows", [&](ExportCall& call, OpenTable& open, TableDef& def) {
        const bool ok = RunRowWrite(call, def, [&](WriteState& state) {
            return UpdateRowsWith(call.session(), open, TextOf(condition), TextOf(values), state);
        });
        if (!ok) RereadCurrentRow(call.session(), open);
        return ok;
    });
}

}  // extern "C"
