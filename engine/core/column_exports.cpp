// Column descriptions of a cursor (DB_NUMCOLUMNS, DB_COLUMNNAME,
// DB_QUALIFIEDCOLUMNNAME, DB_COLUMNPOS, DB_COLUMNTYPE, DB_COLUMNWIDTH and
// their _C twins) and of a table definition (the DB_VN functions, which
// check no session and report nothing).
//
// DB_NUMCOLUMNS, DB_COLUMNNAME and DB_QUALIFIEDCOLUMNNAME count the visible
// columns from 1; DB_COLUMNPOS, DB_COLUMNTYPE, DB_COLUMNWIDTH and the DB_VN
// functions count the table's definition-order list from 1.
#include <vn/vnrdbms.h>

#include <algorithm>
#include <string>

#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/cursor_exports.h"
#include "engine/core/names.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

// The column at a 1-based position of the definition-order list, or null.
const ColumnDef* DefinitionColumn(const TableDef& def, int16_t position) {
    // The lower bound is tested before the cast: a negative position turned into size_t would
    // become a huge number, and 0 would make the index below wrap. With three columns, 1 to 3 pass
    // and 0 or 4 gives null.
    if (position < 1 || static_cast<std::size_t>(position) > def.definitionOrder.size())
        return nullptr;
    return def.definitionOrder[static_cast<std::size_t>(position) - 1];
}

// Compares pointers, not names, so the column must be the very object held in the list. A null
// column, as FindDefinitionColumn returns for no match, is not found either and gives 0, which no
// real position can be.
int16_t DefinitionPosition(const TableDef& def, const ColumnDef* column) {
    auto it = std::find(def.definitionOrder.begin(), def.definitionOrder.end(), column);
    if (it == def.definitionOrder.end()) return 0;
    return static_cast<int16_t>(it - def.definitionOrder.begin() + 1);
}

// The visible column of that number, or null with "Error in
// \"<display name>\" - column number is out of range.".
const ColumnDef* VisibleColumn(ExportCall& call, const OpenTable& open, int16_t number) {
    // Holds indexes into open.columns, so the number is resolved in two steps. With visible = {0,
    // 2}, number 2 picks visible[1] = 2 and so open.columns[2]; number 3 is out of range although
    // a third cursor column exists.
    const std::vector<std::size_t> visible = open.VisibleColumns();
    if (number >= 1 && static_cast<std::size_t>(number) <= visible.size())
        return open.columns[visible[static_cast<std::size_t>(number) - 1]].column;
    AppendError(call.session(), "Error in \"" + std::string(call.displayName()) +
                                    "\" - column number is out of range.");
    // The message above already names the export, so the call closes without a further line.
    call.CloseSilently();
    return nullptr;
}

// The counterpart of VisibleColumn for the definition-order list: same message, other numbering. A
// column that the cursor does not show still has a valid position here.
const ColumnDef* PositionColumn(ExportCall& call, const TableDef& def, int16_t position) {
    if (const ColumnDef* column = DefinitionColumn(def, position)) return column;
    AppendError(call.session(), "Error in \"" + std::string(call.displayName()) +
                                    "\" - column number is out of range.");
    call.CloseSilently();
    return nullptr;
}

// The common body of the type and width exports. The position is checked before describe runs, so
// describe can rely on a real column. With a null out the call still tells whether the position
// exists.
template <class Describe>
int16_t DescribeAt(UserHandle user, TableHandle table, std::string_view displayName,
                   int16_t position, int16_t* out, Describe describe) {
    // Cleared before the frame runs, because a refused handle never reaches the worker and must
    // still leave 0.
    if (out) *out = 0;
    return RunCursorExport(user, table, displayName,
                           [&](ExportCall& call, OpenTable&, TableDef& def) {
                               const ColumnDef* column = PositionColumn(call, def, position);
                               if (!column) return false;
                               if (out) *out = describe(*column);
                               return true;
                           });
}

// The definition-level lookup by name: a qualified name matches the first
// qualified name; a plain name must match exactly one column.
const ColumnDef* FindDefinitionColumn(const TableDef& def, std::string_view name) {
    // One dot anywhere selects the comparison with the qualified names; the plain names are then
    // not tried.
    const bool qualified = name.find('.') != std::string_view::npos;
    const ColumnDef* found = nullptr;
    for (const ColumnDef* column : def.definitionOrder) {
        if (qualified) {
            if (SameName(column->QualifiedName(), name)) return column;
            continue;
        }
        if (!SameName(column->name, name)) continue;
        // A second match makes a plain name ambiguous, and the caller sees the same null as for a
        // missing column. With A.ID and B.ID in the list, "ID" gives null while "A.ID" gives the
        // first.
        if (found) return nullptr;
        found = column;
    }
    return found;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

// The result of the frame is dropped, so 0 stands both for a failed call and for a cursor without
// visible columns.
int16_t DB_NUMCOLUMNS(UserHandle user, TableHandle table) {
    int16_t count = 0;
    RunCursorExport(user, table, "DB_NumColumns", [&](ExportCall&, OpenTable& open, TableDef&) {
        // Capped before the cast: 40000 columns would otherwise come out as -25536 instead of
        // 32767.
        count = static_cast<int16_t>(std::min<std::size_t>(open.VisibleColumns().size(), INT16_MAX));
        return true;
    });
    return count;
}

// CopyOut gets no buffer size, so the caller must provide room for the name and its NUL. With a
// null buffer the call only checks the column number.
int16_t DB_COLUMNNAME(UserHandle user, TableHandle table, int16_t column, char* buffer) {
    CopyOut(buffer, "");
    return RunCursorExport(user, table, "DB_ColumnName",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               const ColumnDef* c = VisibleColumn(call, open, column);
                               if (c) CopyOut(buffer, c->name);
                               return c != nullptr;
                           });
}

int16_t DB_QUALIFIEDCOLUMNNAME(UserHandle user, TableHandle table, int16_t column,
                               char* buffer) {
    // Emptied first, so that each failure, a bad handle included, leaves an empty text and not the
    // caller's old content.
    CopyOut(buffer, "");
    return RunCursorExport(user, table, "DB_QualifiedColumnName",
                           [&](ExportCall& call, OpenTable& open, TableDef&) {
                               const ColumnDef* c = VisibleColumn(call, open, column);
                               if (c) CopyOut(buffer, c->QualifiedName());
                               return c != nullptr;
                           });
}

// Translates a name known to the cursor into a definition position. The result suits DB_COLUMNTYPE
// and DB_COLUMNWIDTH, but not DB_COLUMNNAME, which counts the visible columns.
int16_t DB_COLUMNPOS(UserHandle user, TableHandle table, const char* column, int16_t* position) {
    if (position) *position = 0;
    return RunCursorExport(user, table, "DB_ColumnPos",
                           [&](ExportCall& call, OpenTable& open, TableDef& def) {
                               const ColumnRef* ref =
                                   FindCursorColumn(call.session(), open, TextOf(column));
                               if (!ref) return false;
                               // PositionOf gives an index into open.columns, which is not the
                               // number to hand out. The ColumnDef found there is looked up again
                               // in the definition list; if it is not in it, the position stays 0
                               // and the call fails.
                               const int16_t at = DefinitionPosition(
                                   def, open.columns[open.PositionOf(*ref)].column);
                               if (position) *position = at;
                               return at != 0;
                           });
}

int16_t DB_COLUMNPOS_C(UserHandle user, TableHandle table, const char* column,
                       int16_t* position) {
    // Forwards the whole call, so error messages name DB_ColumnPos for this twin too.
    return DB_COLUMNPOS(user, table, column, position);
}

int16_t DB_COLUMNTYPE(UserHandle user, TableHandle table, int16_t position, int16_t* type) {
    return DescribeAt(user, table, "DB_ColumnType", position, type,
                      [](const ColumnDef& c) { return c.TypeCode(); });
}

int16_t DB_COLUMNTYPE_C(UserHandle user, TableHandle table, int16_t position, int16_t* type) {
    return DB_COLUMNTYPE(user, table, position, type);
}

int16_t DB_COLUMNWIDTH(UserHandle user, TableHandle table, int16_t position, int16_t* width) {
    return DescribeAt(user, table, "DB_ColumnWidth", position, width,
                      [](const ColumnDef& c) { return c.Width(); });
}

int16_t DB_COLUMNWIDTH_C(UserHandle user, TableHandle table, int16_t position, int16_t* width) {
    return DB_COLUMNWIDTH(user, table, position, width);
}

// ---- Definition level ---------------------------------------------------------

TableDefHandle DB_VNTABLEHANDLE(const char* table) {
    // An exception must not leave through the C interface; it ends as 0, the same answer as for an
    // unknown table.
    try {
        if (!table) return 0;
        const TableDef* def = FindOpenTableDef(table);
        // The second lookup runs only when no open definition has the name, so an open one takes
        // precedence.
        if (!def) def = FindTableDefNotOpened(table);
        return def ? def->ownHandle : 0;
    } catch (...) {
        return 0;
    }
}

int16_t DB_VNNUMCOLUMNS(TableDefHandle table) {
    const TableDef* def = FindTableDef(table);
    return def ? static_cast<int16_t>(std::min<std::size_t>(def->definitionOrder.size(), INT16_MAX))
               : 0;
}

// The user handle is not used. An unknown table, a null name, a missing column and an ambiguous
// plain name all give 0.
int16_t DB_VNCOLPOS(UserHandle, TableDefHandle table, const char* column) {
    try {
        const TableDef* def = FindTableDef(table);
        if (!def || !column) return 0;
        return DefinitionPosition(*def, FindDefinitionColumn(*def, column));
    } catch (...) {
        return 0;
    }
}

int16_t DB_VNCOLNAME(TableDefHandle table, int16_t position, char* buffer) {
    CopyOut(buffer, "");
    const TableDef* def = FindTableDef(table);
    // An unknown table and a position out of range both end as a null column, so one test below
    // covers the two.
    const ColumnDef* column = def ? DefinitionColumn(*def, position) : nullptr;
    if (!column) return 0;
    CopyOut(buffer, column->name);
    return 1;
}

int16_t DB_VNQUALIFIEDCOLNAME(TableDefHandle table, int16_t position, char* buffer) {
    CopyOut(buffer, "");
    try {
        const TableDef* def = FindTableDef(table);
        const ColumnDef* column = def ? DefinitionColumn(*def, position) : nullptr;
        if (!column) return 0;
        CopyOut(buffer, column->QualifiedName());
        return 1;
    } catch (...) {
        return 0;
    }
}

// With no session to report to, 0 is the only sign of a bad handle or position.
int16_t DB_VNCOLTYPE(UserHandle, TableDefHandle table, int16_t position) {
    const TableDef* def = FindTableDef(table);
    const ColumnDef* column = def ? DefinitionColumn(*def, position) : nullptr;
    return column ? column->TypeCode() : 0;
}

int16_t DB_VNCOLWIDTH(TableDefHandle table, int16_t position) {
    const TableDef* def = FindTableDef(table);
    const ColumnDef* column = def ? DefinitionColumn(*def, position) : nullptr;
    return column ? column->Width() : 0;
}

// 0 answers for a column without decimals as well as for a bad table or position. A caller that
// must tell them apart can check the position against DB_VNNUMCOLUMNS first.
int16_t DB_VNCOLDECIMALS(TableDefHandle table, int16_t position) {
    const TableDef* def = FindTableDef(table);
    const ColumnDef* column = def ? DefinitionColumn(*def, position) : nullptr;
    return column ? column->Decimals() : 0;
}

}  // extern "C"
