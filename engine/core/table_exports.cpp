// DB_OPENTABLE, DB_CLOSETABLE, DB_DROPTABLE, DB_SETORDER and DB_TABLETYPE.
//
// Dropping a table closes every cursor on it in every session (not only the
// caller's), so that no handle is left pointing at a destroyed definition:
// a later call on such a handle fails with "Invalid table handle or table
// is not open.".
#include <vn/vnrdbms.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/cursor_exports.h"
#include "engine/core/file_layer.h"
#include "engine/core/key_defs.h"
#include "engine/core/names.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/relational.h"

namespace vn::engine {

namespace {

using text::Quoted;

// A table of a loaded catalog that is not open, else of an opened one.
TableDef* FindTableToDrop(std::string_view name) {
    if (TableDef* def = FindTableDefNotOpened(name)) return def;
    return FindOpenTableDef(name);
}

bool DropTable(ExportCall& call, const char* name) {
    SessionRecord& session = call.session();
    TableDef* def = name ? FindTableToDrop(name) : nullptr;
    if (!def) return false;
    const TableDefHandle handle = def->ownHandle;
    CloseCursorsOnTable(handle);
    if (def->snapshot && !def->IsDerived()) {
        EraseTableFile(DataFilePath(*def));
        for (const auto& index : def->indexes)
            EraseTableFile(IndexFilePath(*def, index->sequenceNumber));
    }
    if (CatalogRecord* catalog = LockCatalog(def->catalog)) {
        // Derived tables that read this table lose their trees.
        ForgetTreesOver(*catalog, handle);
        catalog->tables.Delete(catalog->tables.Find(handle));
        if (def->rowSource) {
            auto& files = catalog->tableFiles;
            files.erase(std::remove(files.begin(), files.end(), def->rowSource), files.end());
        }
    }
    if (def->rowSource) def->rowSource->Release(session);
    FreeTableDef(handle);
    return true;
}

// Steps: 1. empty: file order; 2. the column names, each in the table's
// definition; 3. the first index of the base table that begins with exactly
// those columns; 4. it becomes the order index unless the row-where search
// already uses it.
bool SetOrder(ExportCall& call, OpenTable& open, TableDef& def, const char* order) {
    SessionRecord& session = call.session();
    std::string_view cursor = TextOf(order);
    ColumnList columns;
    while (!cursor.empty()) {
        std::optional<std::string> name = text::NextItem(cursor, '+');
        if (!name) continue;
        ColumnDef* named = def.FindColumn(*name);
        if (!named) {
            AppendError(session, "Column " + Quoted(*name) +
                                     " in order specification does not exist in the table " +
                                     Quoted(def.name) + ".");
            return false;
        }
        // A derived table orders by its leftmost base table's own columns.
        ColumnDef* column = const_cast<ColumnDef*>(LeftmostBaseColumn(def, named));
        columns.push_back(column ? column : named);
    }
    if (columns.empty()) {
        open.orderIndex = nullptr;
        return true;
    }
    BaseTableObject* base = open.LeftmostBase();
    const TableDef* baseDef = base ? FindTableDef(base->TableDefinition()) : nullptr;
    if (!baseDef) {
        AppendError(session, "Invalid join tree in \"GetLeftTable\".");
        return false;
    }
    const IndexDef* chosen = baseDef->FindIndexBeginningWith(columns);
    if (!chosen) {
        AppendError(session, "The order expression " + Quoted(TextOf(order)) +
                                 " cannot be satisfied by an existing index in the table " +
                                 Quoted(baseDef->name) + ".");
        return false;
    }
    if (chosen != open.object->RowWhere().index) open.orderIndex = chosen;
    return true;
}

bool TableType(SessionRecord& session, const char* name, int16_t* type) {
    std::string_view table = TextOf(name);
    TableDef* def = FindOpenTableDef(table);
    if (!def) def = FindTableDefNotOpened(table);
    if (!def) {
        AppendError(session,
                    "The table " + Quoted(table) + " does not exist in any loaded catalog.");
        return false;
    }
    if (type) *type = def->kind;
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

TableHandle DB_OPENTABLE(UserHandle user, const char* table) {
    TableHandle opened = 0;
    RunExport(user, "DB_OpenTable", [&](ExportCall& call) {
        opened = OpenTableFor(call.session(), TextOf(table));
        return opened != 0;
    });
    return opened;
}

int16_t DB_CLOSETABLE(UserHandle user, TableHandle table) {
    return RunTableExport(user, table, "DB_CloseTable", [&](ExportCall&, OpenTable&) {
        CloseOpenTable(table);
        return true;
    });
}

int16_t DB_DROPTABLE(UserHandle user, const char* table) {
    return RunExport(user, "DB_DropTable", [&](ExportCall& call) { return DropTable(call, table); });
}

int16_t DB_SETORDER(UserHandle user, TableHandle table, const char* order) {
    return RunCursorExport(user, table, "DB_SetOrder",
                           [&](ExportCall& call, OpenTable& open, TableDef& def) {
                               return SetOrder(call, open, def, order);
                           });
}

int16_t DB_TABLETYPE(UserHandle user, const char* table, int16_t* type) {
    return RunExport(user, "DB_TableType",
                     [&](ExportCall& call) { return TableType(call.session(), table, type); });
}

int16_t DB_TABLETYPE_C(UserHandle user, const char* table, int16_t* type) {
    return DB_TABLETYPE(user, table, type);
}

}  // extern "C"
