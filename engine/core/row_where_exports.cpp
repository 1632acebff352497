// The row-where search exports.
#include <vn/vnrdbms.h>

#include "engine/core/cursor_exports.h"
#include "engine/query/row_where.h"

namespace vn::engine {
namespace {

// Flag is the width of the caller's found flag: uint8_t for the plain exports, int16_t for the _C
// ones. One body serves both, so the two forms cannot drift apart.
template <class Flag>
int16_t First(UserHandle user, TableHandle table, std::string_view name, const char* condition,
              bool last, Flag* found) {
    // Cleared before the frame runs, so a call that ends before or during the search still leaves
    // 0 here. A null pointer is accepted and simply gets no answer.
    if (found) *found = 0;
    return RunCursorExport(user, table, name, [&](ExportCall& call, OpenTable& open, TableDef&) {
        bool reached = false;
        bool ok = RowWhereFirst(call.session(), open, TextOf(condition), last, reached);
        // The result and the flag are separate answers: a search that succeeds without reaching a
        // row returns ok as true and leaves found at 0.
        if (ok && reached && found) *found = 1;
        return ok;
    });
}

// Takes no condition: RowWhereNext is given only the session, the open table and the direction.
template <class Flag>
int16_t Next(UserHandle user, TableHandle table, std::string_view name, bool previous,
             Flag* found) {
    if (found) *found = 0;
    return RunCursorExport(user, table, name, [&](ExportCall& call, OpenTable& open, TableDef&) {
        bool reached = false;
        bool ok = RowWhereNext(call.session(), open, previous, reached);
        // Set only when the step both succeeded and reached a row, so a failed step never reports
        // 1.
        if (ok && reached && found) *found = 1;
        return ok;
    });
}

}  // namespace
}  // namespace vn::engine

using namespace vn::engine;

int16_t DB_GETFIRSTROWWHERE(UserHandle user, TableHandle table, const char* condition,
                            uint8_t* found) {
    return First(user, table, "DB_GetFirstRowWhere", condition, false, found);
}
int16_t DB_GETLASTROWWHERE(UserHandle user, TableHandle table, const char* condition,
                           uint8_t* found) {
    return First(user, table, "DB_GetLastRowWhere", condition, true, found);
}
int16_t DB_GETNEXTROWWHERE(UserHandle user, TableHandle table, uint8_t* found) {
    return Next(user, table, "DB_GetNextRowWhere", false, found);
}
int16_t DB_GETPREVROWWHERE(UserHandle user, TableHandle table, uint8_t* found) {
    return Next(user, table, "DB_GetPrevRowWhere", true, found);
}
// Passes the same name as the uint8_t form, so the frame cannot tell the two apart.
int16_t DB_GETFIRSTROWWHERE_C(UserHandle user, TableHandle table, const char* condition,
                              int16_t* found) {
    return First(user, table, "DB_GetFirstRowWhere", condition, false, found);
}
int16_t DB_GETLASTROWWHERE_C(UserHandle user, TableHandle table, const char* condition,
                             int16_t* found) {
    return First(user, table, "DB_GetLastRowWhere", condition, true, found);
}
int16_t DB_GETNEXTROWWHERE_C(UserHandle user, TableHandle table, int16_t* found) {
    return Next(user, table, "DB_GetNextRowWhere", false, found);
}
int16_t DB_GETPREVROWWHERE_C(UserHandle user, TableHandle table, int16_t* found) {
    return Next(user, table, "DB_GetPrevRowWhere", true, found);
}
