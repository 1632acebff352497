#include "engine/core/open_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/catalog.h"
#include "engine/core/catalog_open.h"
#include "engine/core/dbase_format.h"
#include "engine/core/engine_state.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"
#include "common/text.h"

namespace vn::engine {

namespace {

using text::Quoted;

bool FileExists(SessionRecord& session, const std::string& path) {
    FileRecordPtr file = MakeFileRecord(session, path);
    if (!file) return false;
    const bool present = file->Open();
    file->Close();
    return present;
}

// Step 3: a snapshot table whose data file is missing gets an empty one and
// its indexes are numbered. (Filling snapshots belongs to index management.)
bool PrepareSnapshotFile(SessionRecord& session, TableDef& def) {
    if (!def.snapshot || def.IsDerived()) return true;
    const std::string path = DataFilePath(def);
    if (FileExists(session, path)) return true;
    if (!CreateEmptyTableFile(session, def, path)) {
        AppendError(session, "Error creating snapshot file.");
        return false;
    }
    uint16_t n = 0;
    for (auto& index : def.indexes) index->sequenceNumber = ++n;
    return true;
}

constexpr std::string_view kInvalidJoinTree = "Invalid join tree in \"GetLeftTable\".";

// The cursor's own row source: a clone of the table's (for a derived table
// its whole evaluation tree), or for a base table without one, a base-table
// object attached to the definition. A derived table whose tree is gone (a
// table it reads was dropped) cannot be opened.
std::shared_ptr<TableObject> CursorObject(SessionRecord& session, const TableDef& def) {
    if (def.IsDerived() && (!def.rowSource || !def.rowSource->Shape())) {
        AppendError(session, kInvalidJoinTree);
        return nullptr;
    }
    if (def.rowSource) return def.rowSource->Clone(session);
    return BaseTableObject::Attach(session, def.ownHandle);
}

ColumnRef RefOf(const ColumnDef& column, bool visible) {
    ColumnRef ref;
    ref.kind = column.type;
    ref.name = column.name;
    ref.qualifiedName = column.QualifiedName();
    ref.width = column.Width();
    ref.decimals = column.Decimals();
    ref.visible = visible;
    ref.owner = &column;
    ref.id = column.id;
    return ref;
}

// Step 4 for a derived table: each column lies in the row buffer of the
// base table under the tree that holds it; the index list holds every index
// of every base table under it, left to right, each attached to its table.
bool BuildDerivedMaps(SessionRecord& session, OpenTable& open, TableDef& def) {
    std::vector<BaseTableObject*> leaves;
    open.object->CollectLeaves(leaves);
    const NodeShape* shape = open.object->Shape().get();
    if (!shape || shape->columns.size() != def.columns.size() ||
        shape->leaves.size() != leaves.size()) {
        AppendError(session, kInvalidJoinTree);
        return false;
    }
    open.columns.reserve(def.columns.size());
    open.columnRefs.reserve(def.columns.size());
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ShapeColumn& source = shape->columns[i];
        const ColumnSlot slot = SlotOf(source, leaves);
        const bool visible = i < shape->visible.size() && shape->visible[i];
        ColumnMapEntry entry;
        entry.column = def.columns[i].get();
        entry.base = slot.base;
        entry.offset = slot.offset;
        entry.visible = visible;
        open.columns.push_back(entry);
        ColumnRef ref = RefOf(*def.columns[i], visible);
        // The base table's own column: what a search over the leftmost base
        // table recognises.
        ref.owner = source.column;
        open.columnRefs.push_back(std::move(ref));
    }
    for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        TableDef* table = FindTableDef(leaves[leaf]->TableDefinition());
        if (!table) {
            AppendError(session, kInvalidTableDefHandle);
            return false;
        }
        for (const auto& index : table->indexes) {
            IndexListEntry entry;
            entry.index = index.get();
            entry.file = MakeFileRecord(session, IndexFilePath(*table, index->sequenceNumber));
            if (!entry.file) return false;
            for (const ColumnDef* column : index->columns) {
                const int at = shape->Find({column, static_cast<uint16_t>(leaf)});
                if (at >= 0) entry.keyColumns.push_back(static_cast<std::size_t>(at));
            }
            leaves[leaf]->AttachIndexFile(index.get(), entry.file);
            open.indexes.push_back(std::move(entry));
        }
    }
    return true;
}

// Step 4: column map and index list.
bool BuildMaps(SessionRecord& session, OpenTable& open, TableDef& def) {
    if (def.IsDerived()) return BuildDerivedMaps(session, open, def);
    return BuildBaseTableMaps(session, open, def, ColumnVisibility::DefinitionOrder);
}

// A new cursor record of the session on the definition; {0, null} after
// "Out of memory.".
HandleObject<OpenTable> NewCursorRecord(SessionRecord& session, TableDefHandle def) {
    auto created = NewOpenTable();
    if (!created.object) {
        AppendError(session, "Out of memory.");
        return created;
    }
    created.object->tableDef = def;
    created.object->owner = session.ownHandle;
    return created;
}

// Runs the building of a cursor's row source and maps; running out of memory
// is a failure with "Out of memory.".
template <class Build>
bool BuildGuarded(SessionRecord& session, Build&& build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return false;
    }
}

bool AlreadyOpenIn(const SessionRecord& session, TableDefHandle def) {
    for (uint16_t i = 1; i <= session.openTables.Count(); ++i) {
        const OpenTable* open = FindOpenTable(session.openTables.Get(i));
        if (open && open->tableDef == def) return true;
    }
    return false;
}

}  // namespace

bool BuildBaseTableMaps(SessionRecord& session, OpenTable& open, const TableDef& def,
                        ColumnVisibility visibility) {
    BaseTableObject* base = open.object ? open.object->LeftmostBase() : nullptr;
    open.columns.reserve(def.columns.size());
    open.columnRefs.reserve(def.columns.size());
    for (const auto& column : def.columns) {
        const bool visible =
            visibility == ColumnVisibility::Every ||
            std::find(def.definitionOrder.begin(), def.definitionOrder.end(), column.get()) !=
                def.definitionOrder.end();
        ColumnMapEntry entry;
        entry.column = column.get();
        entry.base = base;
        entry.offset = base ? base->ColumnLocation(*column) : -1;
        entry.visible = visible;
        open.columns.push_back(entry);
        open.columnRefs.push_back(RefOf(*column, visible));
    }
    open.indexes.reserve(def.indexes.size());
    for (const auto& index : def.indexes) {
        IndexListEntry entry;
        entry.index = index.get();
        entry.file = MakeFileRecord(session, IndexFilePath(def, index->sequenceNumber));
        if (!entry.file) return false;
        for (const ColumnDef* column : index->columns)
            for (std::size_t i = 0; i < open.columns.size(); ++i)
                if (open.columns[i].column == column) entry.keyColumns.push_back(i);
        if (base) base->AttachIndexFile(index.get(), entry.file);
        open.indexes.push_back(std::move(entry));
    }
    return true;
}

// ---- The record -------------------------------------------------------------

HandleObject<OpenTable> NewOpenTable() {
    auto created = NewHandleObject<OpenTable>();
    if (created.object) created.object->ownHandle = created.handle;
    return created;
}

BaseTableObject* OpenTable::LeftmostBase() const {
    return object ? object->LeftmostBase() : nullptr;
}

// For a base table: its current RowRef is non-zero. A derived table is on
// a row while its tree shows one (the leftmost base table may show the blank
// side of an outer join).
bool OpenTable::OnRow() const { return object && object->HasCurrentRow(); }

std::string_view OpenTable::ColumnView(std::size_t position) const {
    if (position >= columns.size()) return {};
    const ColumnMapEntry& entry = columns[position];
    if (!entry.base || entry.offset < 0) return {};
    const std::vector<uint8_t>& row = entry.base->Buffer();
    const std::size_t offset = static_cast<std::size_t>(entry.offset);
    if (offset >= row.size()) return {};
    const std::size_t width =
        std::min<std::size_t>(static_cast<std::size_t>(entry.column->Width()), row.size() - offset);
    const auto* begin = reinterpret_cast<const char*>(row.data() + offset);
    const void* zero = std::memchr(begin, 0, width);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : width;
    return {begin, n};
}

std::vector<std::size_t> OpenTable::VisibleColumns() const {
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].visible) visible.push_back(i);
    return visible;
}

const ColumnRef* CursorConditionTable::FindColumn(SessionRecord& session, std::string_view name) {
    return FindColumnByName(session, table_.columnRefs, name, true);
}

bool CursorConditionTable::Holds(SessionRecord& session, const ColumnRef& column) const {
    const ColumnRef* begin = table_.columnRefs.data();
    const ColumnRef* end = begin + table_.columnRefs.size();
    if (&column >= begin && &column < end) return true;
    AppendError(session, kMissingColumnText);
    return false;
}

bool CursorConditionTable::ColumnText(SessionRecord& session, const ColumnRef& column,
                                      std::string* text) {
    if (!Holds(session, column)) return false;
    if (text) *text = table_.ColumnText(table_.PositionOf(column));
    return true;
}

bool CursorConditionTable::ColumnView(SessionRecord& session, const ColumnRef& column,
                                      std::string*, std::string_view* view) {
    if (!Holds(session, column)) return false;
    *view = table_.ColumnView(table_.PositionOf(column));
    return true;
}

const ColumnRef* FindCursorColumn(SessionRecord& session, OpenTable& table,
                                  std::string_view name) {
    for (const OpenTable::RecentColumn& recent : table.recentColumns)
        if (recent.ref && recent.name == name) return recent.ref;
    const ColumnRef* ref = table.conditions.FindColumn(session, name);
    if (ref && name.size() <= kOpenTableScratchSize) {
        OpenTable::RecentColumn& slot = table.recentColumns[table.nextRecentColumn];
        slot.name.assign(name);
        slot.ref = ref;
        table.nextRecentColumn = (table.nextRecentColumn + 1) % OpenTable::kRecentColumns;
    }
    return ref;
}

// ---- Opening and closing ------------------------------------------------------

// Steps:
//   1. the table is in an opened catalog of some session;
//   2. this session has no cursor on it yet;
//   3. a snapshot table's missing data file is made empty;
//   4. the record: check words and handles, the cloned row source, the
//      column map and the index list;
//   5. the handle joins the session's open tables; an own-format table's
//      indexes are checked (and rebuilt) now.
TableHandle OpenTableFor(SessionRecord& session, std::string_view tableName) {
    TableDef* def = FindOpenTableDef(tableName);
    if (!def) {
        AppendError(session, "The table " + Quoted(tableName) +
                                 " does not exist in any of the opened catalogs.");
        return 0;
    }
    if (AlreadyOpenIn(session, def->ownHandle)) {
        AppendError(session, "The table " + Quoted(tableName) + " is already open.");
        return 0;
    }
    if (def->formatObject && !def->formatObject->Open(session, *def)) return 0;
    if (!PrepareSnapshotFile(session, *def)) return 0;

    auto created = NewCursorRecord(session, def->ownHandle);
    if (!created.object) return 0;
    OpenTable& open = *created.object;
    const bool ok = BuildGuarded(session, [&] {
        open.object = CursorObject(session, *def);
        return open.object && BuildMaps(session, open, *def);
    });
    if (!ok || !session.openTables.Append(created.handle)) {
        if (ok) AppendError(session, "Out of memory.");
        CloseOpenTable(created.handle);
        return 0;
    }
    if (!def->IsDerived() && !def->foreignFormat) {
        CatalogRecord* catalog = LockCatalog(def->catalog);
        if (!catalog || !CheckAndRebuildIndexes(session, *catalog, *def)) {
            AppendError(session, "Error opening table.");
            CloseOpenTable(created.handle);
            return 0;
        }
    }
    return created.handle;
}

TableHandle OpenCursorOnDefinition(SessionRecord& session, const TableDef& def) {
    auto created = NewCursorRecord(session, def.ownHandle);
    if (!created.object) return 0;
    OpenTable& open = *created.object;
    const bool ok = BuildGuarded(session, [&] {
        std::shared_ptr<BaseTableObject> base = BaseTableObject::Attach(session, def.ownHandle);
        if (!base) return false;
        base->SetSequentialAccess(true);
        open.object = base;
        return BuildBaseTableMaps(session, open, def, ColumnVisibility::Every);
    });
    if (!ok) {
        CloseOpenTable(created.handle);
        return 0;
    }
    return created.handle;
}

void CloseOpenTable(TableHandle table) {
    OpenTable* open = FindOpenTable(table);
    if (!open) return;
    open->checkWords[0] = 0;
    open->checkWords[1] = 0;
    SessionRecord* session = FindSession(open->owner);
    if (session) session->openTables.Delete(session->openTables.Find(table));
    for (IndexListEntry& entry : open->indexes) {
        if (entry.file && session)
            ReleaseFileRecord(*session, std::move(entry.file));
        else if (entry.file)
            entry.file->Close();
        entry.file.reset();
    }
    open->indexes.clear();
    if (open->object) {
        if (session) {
            open->object->Release(*session);
        } else {
            open->object->CloseFiles(kDataFileMask);
        }
        open->object.reset();
    }
    open->columns.clear();
    for (OpenTable::RecentColumn& recent : open->recentColumns) recent = OpenTable::RecentColumn();
    open->columnRefs.clear();
    FreeCondition(open->rowWhereCondition);
    open->rowWhereIndex = nullptr;
    open->rowWhereKey.clear();
    FreeHandleObject(table);
}

void CloseCursorsOnTable(TableDefHandle tableDef) {
    std::vector<TableHandle> doomed;
    const HandleList& sessions = Engine().sessions;
    for (uint16_t s = 1; s <= sessions.Count(); ++s) {
        SessionRecord* session = FindSession(sessions.Get(s));
        if (!session) continue;
        for (uint16_t i = 1; i <= session->openTables.Count(); ++i) {
            TableHandle handle = session->openTables.Get(i);
            const OpenTable* open = FindOpenTable(handle);
            if (open && open->tableDef == tableDef) doomed.push_back(handle);
        }
    }
    for (TableHandle handle : doomed) CloseOpenTable(handle);
}

}  // namespace vn::engine
