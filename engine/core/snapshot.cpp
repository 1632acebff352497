#include "engine/core/snapshot.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/key_defs.h"
#include "engine/core/open_table.h"
#include "engine/core/schema_rules.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/query/relational.h"
#include "engine/storage/btree.h"

namespace vn::engine {

namespace {

constexpr std::string_view kCreateFailed = "Error in \"DB_CreateSnapshotTable\".";
constexpr std::size_t kSnapshotStemMax = 8;
constexpr int16_t kRowNumberWidth = 5;

using text::Quoted;

// A column of the result, copied before the temporary table goes.
struct ResultColumn {
    std::string name;
    int16_t type = 0;
    int16_t width = 0;
    int16_t decimals = 0;
    std::string defaultText;
};

struct ResultShape {
    std::vector<ResultColumn> columns;
    std::vector<std::string> keyNames;  // the result's primary key, key order
};

// The columns the derived table presents, in order (its definition-order
// list, the one the column functions number), and its primary-key column
// names.
ResultShape ShapeOf(const TableDef& derived) {
    ResultShape shape;
    for (const ColumnDef* column : derived.definitionOrder) {
        if (!column) continue;
        ResultColumn copy;
        copy.name = column->name;
        copy.type = column->TypeCode();
        copy.width = column->Width();
        copy.decimals = column->Decimals();
        copy.defaultText = column->defaultText;
        // The snapshot holds the result's values: an AutoKey column would
        // refuse them when the rows are imported.
        if (column->type == ColumnType::AutoKey)
            copy.type = static_cast<int16_t>(ColumnType::Numeric);
        shape.columns.push_back(std::move(copy));
    }
    for (const ColumnDef* column : derived.primaryKey) shape.keyNames.push_back(column->name);
    return shape;
}

// Takes a table definition out of its catalog and destroys it (cursors on it
// are closed first). Used for the temporary table and for a snapshot whose
// definition failed; neither has files of its own.
void DiscardTable(SessionRecord& session, CatalogRecord& catalog, TableDefHandle handle) {
    TableDef* def = FindTableDef(handle);
    if (!def) return;
    CloseCursorsOnTable(handle);
    catalog.tables.Delete(catalog.tables.Find(handle));
    if (def->rowSource) {
        auto& files = catalog.tableFiles;
        files.erase(std::remove(files.begin(), files.end(), def->rowSource), files.end());
        def->rowSource->Release(session);
    }
    FreeTableDef(handle);
}

// The temporary derived table, dropped when the definition ends whatever
// its outcome.
class WorkTable {
public:
    WorkTable(SessionRecord& session, CatalogRecord& catalog)
        : session_(session), catalog_(catalog) {}
    ~WorkTable() { Drop(); }
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    bool Define(std::string_view expression) {
        TableDef* def = DefineDerivedTable(session_, catalog_, kSnapshotWorkTable, expression);
        handle_ = def ? def->ownHandle : 0;
        return def != nullptr;
    }
    void Drop() {
        if (handle_) DiscardTable(session_, catalog_, handle_);
        handle_ = 0;
    }

private:
    SessionRecord& session_;
    CatalogRecord& catalog_;
    TableDefHandle handle_ = 0;
};

// Steps 7 and 8 on the new table: its columns, the snapshot flag and the
// primary key. False after the messages.
bool DefineShape(SessionRecord& session, TableDef& table, const ResultShape& shape) {
    int32_t id = 0;
    for (const ResultColumn& column : shape.columns)
        if (!DefineColumn(session, table, column.name.c_str(), column.type, column.width,
                          column.decimals, column.defaultText.c_str(), ++id))
            return false;
    table.snapshot = true;
    bool keyKept = !shape.keyNames.empty();
    for (const std::string& name : shape.keyNames)
        if (!table.FindColumn(name)) keyKept = false;
    std::string keyText;
    if (keyKept) {
        keyText.reserve(51 * shape.keyNames.size() + 50);
        for (const std::string& name : shape.keyNames) {
            if (!keyText.empty()) keyText += " + ";
            keyText += name;
        }
    } else {
        if (!DefineColumn(session, table, kSnapshotRowNumberColumn,
                          static_cast<int16_t>(ColumnType::AutoKey), kRowNumberWidth, 0, "", ++id))
            return false;
        keyText = kSnapshotRowNumberColumn;
    }
    return DefinePrimaryKey(session, table, keyText.c_str());
}

bool CreateSnapshot(SessionRecord& session, const char* catalogName, const char* tableName,
                    const char* expression, int16_t dataFormat) {
    // 1 and 2. The texts and the format.
    if (text::IsEmpty(catalogName)) {
        AppendError(session, "\"DB_CreateSnapshotTable\" must specify a catalog name.");
        return false;
    }
    if (text::IsEmpty(tableName)) {
        AppendError(session, "\"DB_CreateSnapshotTable\" must specify a table name.");
        return false;
    }
    if (text::IsEmpty(expression)) {
        AppendError(session, "\"DB_CreateSnapshotTable\" must specify a relational expression.");
        return false;
    }
    if (dataFormat != kVornFormat) {
        AppendError(session, "\"DB_CreateSnapshotTable\" - Data Format must be VNFormat_Vorn.");
        return false;
    }
    // 3. The catalog.
    CatalogRecord* catalog = LockCatalog(FindLoadedCatalog(catalogName));
    if (!catalog) {
        AppendError(session, "Catalog " + Quoted(catalogName) + " has not been loaded.");
        return false;
    }
    // 4. The expression, as a temporary derived table.
    WorkTable work(session, *catalog);
    if (!work.Define(expression)) {
        AppendError(session, "Invalid relational expression in \"DB_CreateSnapshotTable\".");
        return false;
    }
    // 5. The table.
    const std::string name(tableName);
    const std::string stem = name.substr(0, kSnapshotStemMax);
    const std::string fileName = stem + ".DAT";
    TableDef* table =
        DefineTable(session, *catalog, name.c_str(), fileName.c_str(), stem.c_str(), kVornFormat);
    if (!table) {
        AppendError(session, kCreateFailed);
        return false;
    }
    const TableDefHandle created = table->ownHandle;
    // 6. The temporary table's shape.
    const TableDef* derived = catalog->FindTable(kSnapshotWorkTable);
    if (!derived) {
        AppendError(session, "Internal error in \"DB_CreateSnapshotTable\".");
        DiscardTable(session, *catalog, created);
        return false;
    }
    // 7 and 8. Columns, flag and key; on failure nothing of the call stays.
    bool ok = false;
    try {
        ok = DefineShape(session, *table, ShapeOf(*derived));
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
    }
    if (!ok) {
        AppendError(session, kCreateFailed);
        DiscardTable(session, *catalog, created);
        return false;
    }
    // 9. The temporary table goes; the indexes are numbered. Files left at
    // the new table's paths (a snapshot is never stored in the catalog file,
    // so they are an earlier snapshot's) are erased, so that the first open
    // starts from an empty data file.
    work.Drop();
    uint16_t n = 0;
    for (auto& index : table->indexes) index->sequenceNumber = ++n;
    EraseSnapshotFiles(*table);
    return true;
}

}  // namespace

bool CreateSnapshotTable(SessionRecord& session, const char* catalogName, const char* tableName,
                         const char* expression, int16_t dataFormat) {
    return CreateSnapshot(session, catalogName, tableName, expression, dataFormat);
}

void EraseSnapshotFiles(TableDef& table) {
    if (!table.snapshot || table.IsDerived()) return;
    EraseTableFile(DataFilePath(table));
    for (auto& index : table.indexes) {
        EraseTableFile(IndexFilePath(table, index->sequenceNumber));
        index->needsRebuild = true;
        if (index->btree) index->btree->header = BtreeHeader();
    }
    TableHeader header = TableHeader::Decode(table.headerImage);
    header.deletedCount = 0;
    header.lastAutoKey = 0;
    header.EncodeInto(table.headerImage);
}

bool EraseSnapshotTable(SessionRecord& session, const char* tableName) {
    TableDef* table = nullptr;
    if (tableName) {
        table = FindTableDefNotOpened(tableName);
        if (!table) table = FindOpenTableDef(tableName);
    }
    if (!table) {
        AppendError(session, "Error in \"DB_EraseSnapshotTable\".");
        return false;
    }
    EraseSnapshotFiles(*table);
    return true;
}

}  // namespace vn::engine
