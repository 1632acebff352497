// DB_CREATEINDEX, DB_DROPINDEX, DB_CREATESNAPSHOTTABLE and
// DB_ERASESNAPSHOTTABLE: run-time changes to a loaded catalog's tables.
//
// Indexes made here are named, allow duplicates and are not user-defined:
// they live as long as the loaded catalog and are never written to the
// catalog file (only DB_DEFINEINDEX's indexes are). Their files:
//   1. In an open catalog a new index of an own-format table is built at
//      once from every live row (the index check and rebuild), so that it is
//      kept up to date from the first row written after it. Inside a
//      transaction it is refused: the rows seen there may still be rolled
//      back, and the file could not follow them.
//   2. Renumbering after a creation moves only the named indexes behind a
//      dropped one (the catalog's own indexes come first and are never
//      dropped); each index whose number changes loses its old file and is
//      rebuilt under its new number.
//   3. Every cursor open on the table, in any session, has its index list
//      brought in line: it keeps the new index up to date and stops using a
//      dropped one (an order by it falls back to file order).
//   4. A dropped index's record is retired rather than freed, so that no
//      pointer a row source still holds to it can dangle or be mistaken for
//      a later index at the same address.
#include <vn/vnrdbms.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/catalog_open.h"
#include "engine/core/engine_state.h"
#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/file_layer.h"
#include "engine/core/key_defs.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/snapshot.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"

namespace vn::engine {

namespace {

using text::Quoted;

std::vector<std::unique_ptr<IndexDef>>& RetiredIndexes() {
    static std::vector<std::unique_ptr<IndexDef>> retired;
    return retired;
}

// Step 1 of both exports: each text given and not empty, in order.
bool TextsGiven(SessionRecord& session, std::string_view exportName,
                std::initializer_list<std::pair<const char*, const char*>> texts) {
    for (const auto& [text, what] : texts)
        if (text::IsEmpty(text)) {
            AppendError(session, Quoted(exportName) + " must specify " + what + ".");
            return false;
        }
    return true;
}

// Step 2: the catalog among those loaded by any session, the table in it.
TableDef* FindTableIn(SessionRecord& session, const char* catalogName, const char* tableName,
                      CatalogRecord*& catalog) {
    catalog = LockCatalog(FindLoadedCatalog(catalogName));
    if (!catalog) {
        AppendError(session, "Catalog " + Quoted(catalogName) + " has not been loaded.");
        return nullptr;
    }
    TableDef* table = catalog->FindTable(tableName);
    if (!table)
        AppendError(session, "Table " + Quoted(tableName) + " does not exist in catalog " +
                                 Quoted(catalogName) + ".");
    return table;
}

// The columns named by the column expression, in order.
std::optional<ColumnList> IndexColumns(SessionRecord& session, const TableDef& table,
                                       const char* expression) {
    ColumnList columns;
    std::string_view cursor(expression);
    while (!cursor.empty()) {
        std::optional<std::string> name = text::NextItem(cursor, '+');
        if (!name) continue;
        ColumnDef* column = table.FindColumn(*name);
        if (!column) {
            AppendError(session, "Column " + Quoted(*name) +
                                     " in index does not exist in the table " + Quoted(table.name) +
                                     ".");
            return std::nullopt;
        }
        columns.push_back(column);
    }
    if (columns.empty()) {
        AppendError(session, "Index column names in table " + Quoted(table.name) +
                                 " have not been specified.");
        return std::nullopt;
    }
    return columns;
}

const IndexDef* IndexWithColumns(const TableDef& table, const ColumnList& columns) {
    for (const auto& index : table.indexes)
        if (index->columns == columns) return index.get();
    return nullptr;
}

// The width checks of the key rules, then a prepared descriptor.
std::unique_ptr<IndexDef> MakeNamedIndex(SessionRecord& session, const TableDef& table,
                                         std::string_view name, const ColumnList& columns) {
    int keyWidth = 0;
    for (const ColumnDef* column : columns) {
        if (column->Width() > kKeyColumnWidthMax) {
            AppendError(session, "Column " + Quoted(column->name) +
                                     " is too wide to be part of a key or index.");
            return nullptr;
        }
        keyWidth += column->Width();
    }
    if (keyWidth >= kIndexKeyWidthLimit) {
        AppendError(session, "Btree key width in table " + Quoted(table.name) + " is too wide.");
        return nullptr;
    }
    auto index = std::make_unique<IndexDef>();
    index->name = std::string(name);
    index->duplicatesAllowed = true;
    index->userDefined = false;
    index->columns = columns;
    index->sequenceNumber = static_cast<uint16_t>(table.indexes.size() + 1);
    if (!PrepareBtree(session, *index)) return nullptr;
    return index;
}

bool ServesKey(const TableDef& table, const IndexDef* index) {
    if (table.primaryKeyIndex == index) return true;
    return std::any_of(table.foreignKeys.begin(), table.foreignKeys.end(),
                       [&](const auto& key) { return key->index == index; });
}

bool DataFileThere(SessionRecord& session, const TableDef& table) {
    FileRecordPtr file = MakeFileRecord(session, DataFilePath(table));
    if (!file) return false;
    const bool there = file->Open();
    file->Close();
    return there;
}

bool NumbersChange(const TableDef& table) {
    for (std::size_t n = 0; n < table.indexes.size(); ++n)
        if (table.indexes[n]->sequenceNumber != n + 1) return true;
    return false;
}

// Note 2: the indexes are numbered 1, 2, 3 ... in list order; an index whose
// number changes gives up its old file and is flagged for rebuilding, and
// its descriptor is detached from the old file. The old files are erased
// before anything is built under the new numbers.
void RenumberIndexes(TableDef& table) {
    uint16_t n = 0;
    for (auto& index : table.indexes) {
        ++n;
        if (index->sequenceNumber == n) continue;
        if (!table.IsDerived() && !index->needsRebuild)
            EraseTableFile(IndexFilePath(table, index->sequenceNumber));
        index->sequenceNumber = n;
        index->needsRebuild = true;
        if (index->btree) index->btree->header = BtreeHeader();
    }
}

// Note 3 for one cursor: an entry per index of the table in its order,
// entries whose index and file still fit kept as they are.
void RefreshCursor(SessionRecord& session, OpenTable& open, const TableDef& table,
                   const IndexDef* dropped) {
    BaseTableObject* base = open.LeftmostBase();
    std::vector<IndexListEntry> fresh;
    fresh.reserve(table.indexes.size());
    for (const auto& owned : table.indexes) {
        const IndexDef* index = owned.get();
        const std::string path = IndexFilePath(table, index->sequenceNumber);
        auto kept = std::find_if(open.indexes.begin(), open.indexes.end(), [&](const auto& entry) {
            return entry.index == index && entry.file && entry.file->Path() == path;
        });
        IndexListEntry entry;
        if (kept != open.indexes.end()) {
            entry = std::move(*kept);
        } else {
            entry.index = owned.get();
            entry.file = MakeFileRecord(session, path);
            for (const ColumnDef* column : index->columns)
                for (std::size_t i = 0; i < open.columns.size(); ++i)
                    if (open.columns[i].column == column) entry.keyColumns.push_back(i);
            if (base) base->AttachIndexFile(index, entry.file);
        }
        fresh.push_back(std::move(entry));
    }
    if (dropped && base) base->AttachIndexFile(dropped, nullptr);
    for (IndexListEntry& old : open.indexes)
        if (old.file) ReleaseFileRecord(session, std::move(old.file));
    open.indexes = std::move(fresh);
    if (dropped) {
        if (open.orderIndex == dropped) open.orderIndex = nullptr;
        if (open.rowWhereIndex == dropped) open.rowWhereIndex = nullptr;
        if (base && base->RowWhere().index == dropped) base->RowWhere().index = nullptr;
    }
}

// Note 3 for every cursor of every session open on the table.
void RefreshCursors(const TableDef& table, const IndexDef* dropped) {
    const HandleList& sessions = Engine().sessions;
    for (uint16_t s = 1; s <= sessions.Count(); ++s) {
        SessionRecord* session = FindSession(sessions.Get(s));
        if (!session) continue;
        for (uint16_t i = 1; i <= session->openTables.Count(); ++i) {
            OpenTable* open = FindOpenTable(session->openTables.Get(i));
            if (open && open->tableDef == table.ownHandle)
                RefreshCursor(*session, *open, table, dropped);
        }
    }
}

// Takes an index out of the table's list: its file is erased (errors
// ignored), cursors stop using it, its columns and descriptor are released
// and the record is retired (note 4).
void RemoveIndex(TableDef& table, const IndexDef* index) {
    auto owned = std::find_if(table.indexes.begin(), table.indexes.end(),
                              [&](const auto& own) { return own.get() == index; });
    if (owned == table.indexes.end()) return;
    std::unique_ptr<IndexDef> taken = std::move(*owned);
    table.indexes.erase(owned);
    if (!table.IsDerived()) EraseTableFile(IndexFilePath(table, taken->sequenceNumber));
    RefreshCursors(table, taken.get());
    taken->columns.clear();
    DisposeBtree(taken->btree);
    RetiredIndexes().push_back(std::move(taken));
}

bool CreateIndex(ExportCall& call, const char* catalogName, const char* tableName,
                 const char* indexName, const char* expression) {
    SessionRecord& session = call.session();
    // 1 and 2 carry no closing line.
    CatalogRecord* catalog = nullptr;
    TableDef* table = nullptr;
    if (TextsGiven(session, "DB_CreateIndex",
                   {{catalogName, "a catalog name"},
                    {tableName, "a table name"},
                    {indexName, "an index name"},
                    {expression, "a column expression"}}))
        table = FindTableIn(session, catalogName, tableName, catalog);
    if (!table) {
        call.CloseSilently();
        return false;
    }
    // 3. The definition, as DB_DEFINEINDEX makes it.
    if (table->IsDerived()) {
        AppendError(session,
                    "Indexes can not be created on derived tables (" + Quoted(table->name) + ").");
        return false;
    }
    std::optional<ColumnList> columns = IndexColumns(session, *table, expression);
    if (!columns) return false;
    const bool exists = IndexWithColumns(*table, *columns) != nullptr;
    if (exists && !NumbersChange(*table)) return true;
    const bool build = catalog->open && !table->foreignFormat;
    if (build && TransactionInProgress(session)) {
        AppendError(session, "Indexes can not be created while a transaction is in progress.");
        return false;
    }
    const IndexDef* added = nullptr;
    if (!exists) {
        std::unique_ptr<IndexDef> made = MakeNamedIndex(session, *table, indexName, *columns);
        if (!made) return false;
        // A file already at the new number is not this index's: it is built
        // afresh (now, or when the catalog opens).
        made->needsRebuild = !table->foreignFormat;
        added = made.get();
        table->indexes.reserve(table->indexes.size() + 1);
        table->indexes.push_back(std::move(made));
    }
    // 4. Numbers, then the files.
    RenumberIndexes(*table);
    if (build && DataFileThere(session, *table) &&
        !CheckAndRebuildIndexes(session, *catalog, *table)) {
        if (added) RemoveIndex(*table, added);
        RefreshCursors(*table, nullptr);
        return false;
    }
    RefreshCursors(*table, nullptr);
    return true;
}

bool DropIndex(ExportCall& call, const char* catalogName, const char* tableName,
               const char* indexName) {
    SessionRecord& session = call.session();
    call.CloseSilently();
    if (!TextsGiven(session, "DB_DropIndex",
                    {{catalogName, "a catalog name"},
                     {tableName, "a table name"},
                     {indexName, "an index name"}}))
        return false;
    CatalogRecord* catalog = nullptr;
    TableDef* table = FindTableIn(session, catalogName, tableName, catalog);
    if (!table) return false;
    // A derived table's indexes are its operands' own.
    if (table->IsDerived()) return true;
    auto named = std::find_if(table->indexes.begin(), table->indexes.end(),
                              [&](const auto& index) { return SameName(index->name, indexName); });
    if (named == table->indexes.end()) return true;
    const IndexDef* index = named->get();
    if (ServesKey(*table, index)) {
        AppendError(session, "Index " + Quoted(indexName) + " serves a key of table " +
                                 Quoted(table->name) + " and can not be dropped.");
        return false;
    }
    RemoveIndex(*table, index);
    return true;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_CREATEINDEX(UserHandle user, const char* catalog, const char* table, const char* index,
                       const char* columns) {
    return RunExport(user, "DB_CreateIndex", [&](ExportCall& call) {
        return CreateIndex(call, catalog, table, index, columns);
    });
}

int16_t DB_DROPINDEX(UserHandle user, const char* catalog, const char* table, const char* index) {
    return RunExport(user, "DB_DropIndex",
                     [&](ExportCall& call) { return DropIndex(call, catalog, table, index); });
}

int16_t DB_CREATESNAPSHOTTABLE(UserHandle user, const char* catalog, const char* table,
                               const char* expression, int16_t dataFormat) {
    return RunExport(user, "DB_CreateSnapshotTable", [&](ExportCall& call) {
        call.CloseSilently();
        return CreateSnapshotTable(call.session(), catalog, table, expression, dataFormat);
    });
}

int16_t DB_ERASESNAPSHOTTABLE(UserHandle user, const char* table) {
    return RunExport(user, "DB_EraseSnapshotTable", [&](ExportCall& call) {
        call.CloseSilently();
        return EraseSnapshotTable(call.session(), table);
    });
}

}  // extern "C"
