// The cursor moves (DB_GETFIRSTROW, LAST, NEXT, PREV and their _C twins) and
// the row counts (DB_GETNUMROWS, DB_GETNUMDELETIONS).
#include <vn/vnrdbms.h>

#include "engine/core/cursor_exports.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"

namespace vn::engine {

namespace {

constexpr std::string_view kNotOnDerived = "Operation not allowed on derived tables.";

// Selects which TableObject method MoveCursor calls; the exports below differ only in this value,
// their display name and the type of their flag.
enum class Move { First, Last, Next, Prev };

// Clears the flag, moves the cursor's object with its order index, and sets
// the flag when a row was reached.
template <class Flag>
int16_t MoveCursor(UserHandle user, TableHandle table, std::string_view displayName, Move move,
                   Flag* found) {
    // Cleared ahead of the frame, since a bad handle returns without running the worker and must
    // not leave an old flag behind.
    if (found) *found = 0;
    // The return value tells whether the move ran, the flag whether it reached a row. A result of
    // 1 with the flag at 0 therefore means that there was no row to go to.
    return RunCursorExport(user, table, displayName,
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               SessionRecord& session = call.session();
                               // RunCursorExport has already refused a cursor without an object,
                               // so the pointer can be dereferenced here.
                               TableObject& object = *open.object;
                               bool reached = false;
                               bool ok = false;
                               switch (move) {
                               case Move::First:
                                   ok = object.FirstRow(session, open.orderIndex, reached);
                                   break;
                               case Move::Last:
                                   ok = object.LastRow(session, open.orderIndex, reached);
                                   break;
                               case Move::Next:
                                   ok = object.NextRow(session, open.orderIndex, reached);
                                   break;
                               case Move::Prev:
                                   ok = object.PrevRow(session, open.orderIndex, reached);
                                   break;
                               }
                               // reached counts only when the move itself succeeded, so a failed
                               // move leaves the flag at 0 whatever it set.
                               if (ok && reached && found) *found = 1;
                               return ok;
                           });
}

// (file size - H) / R - deleted rows, from a fresh look at the data file.
bool NumRows(SessionRecord& session, TableDef& def, int32_t* count) {
    // Derived tables are turned away before a data file path is asked for.
    if (def.IsDerived()) {
        AppendError(session, kNotOnDerived);
        return false;
    }
    FileRecordPtr file = MakeFileRecord(session, DataFilePath(def));
    if (!file) return false;
    if (!file->Open()) {
        AppendError(session, "Error opening file.");
        // Once made, the record has to be released on every path, the failed open included. The
        // move gives it up, so file must not be used afterwards.
        ReleaseFileRecord(session, std::move(file));
        return false;
    }
    const RowLayout layout = LayoutOf(def);
    // The deleted count comes from the header image held in the definition; the data file
    // contributes its size.
    const uint32_t deleted = TableHeader::Decode(def.headerImage).deletedCount;
    // The size has to be taken before the record is released. With H = 100, R = 20, a file of 200
    // bytes and one deleted row, the result is 100 / 20 - 1 = 4.
    const int64_t rows = layout.RowCount(file->Size(session), deleted);
    ReleaseFileRecord(session, std::move(file));
    // The count is kept in 64 bits and capped: 3,000,000,000 rows are reported as 2,147,483,647,
    // where a bare cast would turn negative.
    if (count) *count = rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
    return true;
}

bool NumDeletions(SessionRecord& session, TableDef& def, int32_t* count) {
    if (def.IsDerived()) {
        AppendError(session, kNotOnDerived);
        return false;
    }
    // The header is read before headerImage is decoded; in the other order the count would miss
    // whatever this read brings in.
    if (!ReadTableHeader(session, def)) return false;
    if (count) *count = static_cast<int32_t>(TableHeader::Decode(def.headerImage).deletedCount);
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_GETFIRSTROW(UserHandle user, TableHandle table, uint8_t* found) {
    return MoveCursor(user, table, "DB_GetFirstRow", Move::First, found);
}
int16_t DB_GETLASTROW(UserHandle user, TableHandle table, uint8_t* found) {
    return MoveCursor(user, table, "DB_GetLastRow", Move::Last, found);
}
int16_t DB_GETNEXTROW(UserHandle user, TableHandle table, uint8_t* found) {
    return MoveCursor(user, table, "DB_GetNextRow", Move::Next, found);
}
int16_t DB_GETPREVROW(UserHandle user, TableHandle table, uint8_t* found) {
    return MoveCursor(user, table, "DB_GetPrevRow", Move::Prev, found);
}

// The _C moves take a 16-bit flag where the plain ones take a single byte. They call MoveCursor
// themselves for that reason: a flag written through the plain export would fill only one of the
// two bytes.
int16_t DB_GETFIRSTROW_C(UserHandle user, TableHandle table, int16_t* found) {
    return MoveCursor(user, table, "DB_GetFirstRow", Move::First, found);
}
int16_t DB_GETLASTROW_C(UserHandle user, TableHandle table, int16_t* found) {
    return MoveCursor(user, table, "DB_GetLastRow", Move::Last, found);
}
int16_t DB_GETNEXTROW_C(UserHandle user, TableHandle table, int16_t* found) {
    return MoveCursor(user, table, "DB_GetNextRow", Move::Next, found);
}
int16_t DB_GETPREVROW_C(UserHandle user, TableHandle table, int16_t* found) {
    return MoveCursor(user, table, "DB_GetPrevRow", Move::Prev, found);
}

int16_t DB_GETNUMROWS(UserHandle user, TableHandle table, int32_t* count) {
    // A failed call leaves 0 here, so only the return value separates an empty table from an
    // error.
    if (count) *count = 0;
    return RunCursorExport(user, table, "DB_GetNumRows",
                           [&](ExportCall& call, OpenTable&, TableDef& def) {
                               return NumRows(call.session(), def, count);
                           });
}
int16_t DB_GETNUMROWS_C(UserHandle user, TableHandle table, int32_t* count) {
    // The count has the same type in both forms, so this twin can simply forward.
    return DB_GETNUMROWS(user, table, count);
}

int16_t DB_GETNUMDELETIONS(UserHandle user, TableHandle table, int32_t* count) {
    if (count) *count = 0;
    return RunCursorExport(user, table, "DB_GetNumDeletions",
                           [&](ExportCall& call, OpenTable&, TableDef& def) {
                               return NumDeletions(call.session(), def, count);
                           });
}
int16_t DB_GETNUMDELETIONS_C(UserHandle user, TableHandle table, int32_t* count) {
    return DB_GETNUMDELETIONS(user, table, count);
}

}  // extern "C"
