// DB_OPENPHYSICALFILES and DB_CLOSEPHYSICALFILES: keep a table's data file
// and index files open across row operations (each operation otherwise
// opens what is closed and closes it again), or close them again.
#include <vn/vnrdbms.h>

#include <string>

#include "engine/core/cursor_exports.h"
#include "engine/core/error_text.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

// A table in kDbaseFormat succeeds at once with nothing opened. Otherwise the data file comes
// first, then each index file, and one failure makes the whole result false.
bool OpenPhysicalFiles(SessionRecord& session, OpenTable& open, const TableDef& def) {
    if (def.dataFormat == kDbaseFormat) return true;
    bool ok = open.object->OpenFiles(session, kDataFileMask);
    // The loop goes on after a failure, so the remaining indexes are still tried. Files that did
    // open are not closed again here, even when the result is false.
    for (IndexListEntry& entry : open.indexes) {
        if (!entry.file || !entry.file->Open()) ok = false;
    }
    // One message covers the table, however many of its files failed.
    if (!ok)
        AppendError(session, "Could not open all physical files for the table \"" + def.name + "\".");
    return ok;
}

// Mirrors OpenPhysicalFiles, with the same early exit for kDbaseFormat. An index entry without a
// file is skipped here, whereas opening counts it as a failure.
bool ClosePhysicalFiles(OpenTable& open, const TableDef& def) {
    if (def.dataFormat == kDbaseFormat) return true;
    open.object->CloseFiles(kDataFileMask);
    for (IndexListEntry& entry : open.indexes) {
        if (entry.file) entry.file->Close();
    }
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

VNRDBMS_API int16_t DB_OPENPHYSICALFILES(UserHandle user, TableHandle table) {
    return RunCursorExport(user, table, "DB_OpenPhysicalFiles",
                           [&](ExportCall& call, OpenTable& open, TableDef& def) {
                               return OpenPhysicalFiles(call.session(), open, def);
                           });
}

VNRDBMS_API int16_t DB_CLOSEPHYSICALFILES(UserHandle user, TableHandle table) {
    return RunCursorExport(user, table, "DB_ClosePhysicalFiles",
                           [&](ExportCall&, OpenTable& open, TableDef& def) {
                               return ClosePhysicalFiles(open, def);
                           });
}

}  // extern "C"
