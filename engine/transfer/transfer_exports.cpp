// The import and export exports: DB_IMPORTASCII, DB_IMPORTASCIIDELIMITED,
// DB_IMPORTDBASE, DB_EXPORTASCII, DB_EXPORTASCIIDELIMITED, DB_IMPORTFROM and
// DB_IMPORTROW. Each checks its handles, runs its worker and on failure
// closes with "Error in \"<display name>\"." (DB_IMPORTFROM's first checks
// and its expression failure carry their own closing text).
#include <vn/vnrdbms.h>

#include <string>

#include "engine/core/cursor_exports.h"
#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/transfer/transfer.h"

namespace vn::engine {

namespace {

// Steps: 1. the catalog name and the expression are given; 2. the derived
// table "@@@VN@@5" of the expression; 3. a cursor on it; 4. every row of it
// imported. The cursor is closed and the derived table dropped on every path
// after step 2.
bool ImportFrom(ExportCall& call, OpenTable& target, const char* catalog,
                const char* expression) {
    SessionRecord& session = call.session();
    if (TextOf(catalog).empty()) {
        AppendError(session, "\"DB_ImportFrom\" must specify a catalog name.");
        // The message above is the closing text here, so the frame's standard "Error in" line is
        // held back.
        call.CloseSilently();
        return false;
    }
    if (TextOf(expression).empty()) {
        AppendError(session, "\"DB_ImportFrom\" must specify a relational expression.");
        call.CloseSilently();
        return false;
    }
    // The handle is kept because the calls below go through exports that take it, and the session
    // and cursor are looked up from handles again afterwards instead of relying on earlier
    // references.
    const UserHandle user = call.user();
    if (!DB_CREATEDERIVEDTABLE(user, catalog, kImportFromTableName, expression)) {
        if (SessionRecord* still = FindSession(user))
            AppendError(*still, "Invalid relational expression in \"DB_ImportFrom\".");
        call.CloseSilently();
        return false;
    }
    // A zero handle leaves ok false and skips the import, but control still reaches the drop
    // below.
    const TableHandle source = DB_OPENTABLE(user, kImportFromTableName);
    bool ok = false;
    if (source) {
        OpenTable* open = FindOpenTable(source);
        SessionRecord* still = FindSession(user);
        // Both lookups must succeed before either pointer is followed; the && stops at the first
        // null.
        ok = open && still && ImportRows(*still, target, *open);
        // The cursor is closed before the table it reads is dropped. Its result does not depend on
        // ok, so a failed import is cleaned up the same way.
        CloseOpenTable(source);
    }
    // The name is the same for every import, so a definition left behind would still hold it at
    // the next call. The drop's own result does not change the outcome.
    DB_DROPTABLE(user, kImportFromTableName);
    return ok;
}

// The frame has been given the target only, so the source handle gets its checks here: valid for
// this user, its table and row source present, and standing on a row. Those failures close
// silently; a failure of ImportRow itself does not, and so gets the frame's standard closing line.
bool ImportRowExport(ExportCall& call, OpenTable& target, TableHandle source) {
    OpenTable* open = CheckTableHandle(call.user(), source);
    if (!open) {
        call.CloseSilently();
        return false;
    }
    if (!FindTableDef(open->tableDef) || !open->object) {
        AppendError(call.session(), kInvalidTableHandle);
        call.CloseSilently();
        return false;
    }
    // ImportRow copies the source's current row, so there must be one.
    if (!open->OnRow()) {
        AppendError(call.session(),
                    NotOnRowMessage("DB_ImportRow", "Before importing data from a table row, "));
        call.CloseSilently();
        return false;
    }
    return ImportRow(call.session(), target, *open);
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

// Passes the blank as delimiter, which ImportText takes as the sign for fixed width.
int16_t DB_IMPORTASCII(UserHandle user, TableHandle table, const char* file) {
    return RunCursorExport(user, table, "DB_ImportAscii",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ImportText(call.session(), open, kFixedWidthDelimiter,
                                                 TextOf(file));
                           });
}

// The delimiter goes through unchanged, so a caller passing 32, the blank, gets the same
// fixed-width import as DB_IMPORTASCII.
int16_t DB_IMPORTASCIIDELIMITED(UserHandle user, TableHandle table, int16_t delimiter,
                                const char* file) {
    return RunCursorExport(user, table, "DB_ImportAsciiDelimited",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ImportText(call.session(), open, delimiter, TextOf(file));
                           });
}

int16_t DB_IMPORTDBASE(UserHandle user, TableHandle table, const char* file) {
    return RunCursorExport(user, table, "DB_ImportDbase",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ImportDbase(call.session(), open, TextOf(file));
                           });
}

int16_t DB_EXPORTASCII(UserHandle user, TableHandle table, const char* file) {
    return RunCursorExport(user, table, "DB_ExportAscii",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ExportText(call.session(), open, kFixedWidthDelimiter,
                                                 TextOf(file));
                           });
}

// With delimiter 9 the values "ab" and "c" leave as ab, a tab, c and CR LF; 32 selects the
// fixed-width layout instead.
int16_t DB_EXPORTASCIIDELIMITED(UserHandle user, TableHandle table, int16_t delimiter,
                                const char* file) {
    return RunCursorExport(user, table, "DB_ExportAsciiDelimited",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ExportText(call.session(), open, delimiter, TextOf(file));
                           });
}

// The table handle names the target. The catalog and expression go on as raw pointers, and
// ImportFrom refuses empty ones with messages of its own.
int16_t DB_IMPORTFROM(UserHandle user, TableHandle table, const char* catalog,
                      const char* expression) {
    return RunCursorExport(user, table, "DB_ImportFrom",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ImportFrom(call, open, catalog, expression);
                           });
}

// The target goes through the frame and arrives as an open table; the source is passed on as a
// bare handle for ImportRowExport to resolve.
int16_t DB_IMPORTROW(UserHandle user, TableHandle target, TableHandle source) {
    return RunCursorExport(user, target, "DB_ImportRow",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               return ImportRowExport(call, open, source);
                           });
}

}  // extern "C"
