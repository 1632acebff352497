// Key texts, index maintenance, the key checks, the write state and the
// work cursor of the row writes.
#include "engine/core/integrity.h"

#include <algorithm>
#include <array>
#include <new>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/index_check.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/query/pending_writes.h"
#include "engine/query/transaction_record.h"
#include "engine/storage/btree.h"
#include "engine/storage/make_key.h"

namespace vn::engine {

namespace {

constexpr std::string_view kMissingBtree = "Missing Btree instance.";
constexpr std::string_view kIntegrityChecksFailed = "Error in Integrity Checks.";

using text::Quoted;

// Only spaces count as blank, and an empty text is blank too.
bool AllBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// ---- Key texts ------------------------------------------------------------

std::string_view FieldOf(const BaseTableObject& row, const ColumnDef& column) {
    // The result is a view into the row's buffer and holds only until that buffer changes. A
    // column located outside the buffer gives an empty view, and one that runs over the end is
    // cut: at offset 16 with width 8 in a 20-byte buffer, 4 bytes are returned.
    const std::vector<uint8_t>& buffer = row.Buffer();
    const int32_t offset = row.ColumnLocation(column);
    if (offset < 0 || static_cast<std::size_t>(offset) >= buffer.size()) return {};
    const std::size_t width = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<int16_t>(column.Width(), 0)),
        buffer.size() - static_cast<std::size_t>(offset));
    return std::string_view(reinterpret_cast<const char*>(buffer.data()) + offset, width);
}

// Builds the key text column by column at fixed widths, taken from the layout if there is one and
// otherwise from the columns themselves. With a layout width of 3, the field "abc " gives "ABC"
// and fits, while "abcd" also gives "ABC" but clears fits; with a layout width of 6, "abcd"
// becomes "ABCD" and two blanks.
void KeyPrefixInto(const BaseTableObject& row, const ColumnList& columns,
                   const ColumnList* layout, bool& fits, std::string& key) {
    fits = true;
    key.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // More columns than the layout has can never match; the key then holds just the columns
        // handled so far. Fewer columns are fine and give a leading part of the full key.
        if (layout && i >= layout->size()) {
            fits = false;
            break;
        }
        const ColumnDef& column = *columns[i];
        const std::size_t width = static_cast<std::size_t>(
            std::max<int16_t>(layout ? (*layout)[i]->Width() : column.Width(), 0));
        std::string_view text = FieldOf(row, column);
        if (text.size() > width) {
            // Cutting off blanks loses nothing, so only other characters make the value unfit.
            if (!AllBlank(text.substr(width))) fits = false;
            text = text.substr(0, width);
        }
        key.append(text);
        // Padding keeps the next column at its fixed place in the key, also when FieldOf returned
        // a short or empty view.
        key.append(width - text.size(), ' ');
    }
    for (char& c : key) c = text::UpperChar(c);
}

std::string KeyPrefix(const BaseTableObject& row, const ColumnList& columns,
                      const ColumnList* layout, bool& fits) {
    std::string key;
    KeyPrefixInto(row, columns, layout, fits, key);
    return key;
}

// Without a layout each field is at most as wide as its own column, so fits stays true and need
// not be passed on.
std::string KeyPrefix(const BaseTableObject& row, const ColumnList& columns) {
    bool fits = true;
    return KeyPrefix(row, columns, nullptr, fits);
}

std::string KeyForMessage(std::string_view key) { return std::string(text::TrimRight(key)); }

// ---- Index files ----------------------------------------------------------

const IndexListEntry* IndexEntryOf(const OpenTable& table, const IndexDef& index) {
    // Entries are matched by the address of the index definition, not by name or number.
    for (const IndexListEntry& entry : table.indexes)
        if (entry.index == &index) return &entry;
    return nullptr;
}

// Finds the descriptor and a file record for an index, preferring a record already in use: first
// the given cursor's, then that of another cursor this session has on the table, and last a new
// one made from the path. The descriptor is the definition's own in all three cases, so a header
// change made through one is seen by the others.
bool AccessIndex(SessionRecord& session, const TableDef& table, const IndexDef& index,
                 const OpenTable* cursor, IndexAccess& access) {
    access = IndexAccess();
    // An unbound descriptor has no valid header to search or change the tree with, so it is
    // refused before any file is chosen.
    if (!index.btree || !IndexAttached(index)) {
        AppendError(session, kMissingBtree);
        return false;
    }
    access.btree = index.btree.get();
    auto held = [&](const OpenTable* open, bool keepOpen) {
        const IndexListEntry* entry = open ? IndexEntryOf(*open, index) : nullptr;
        if (!entry || !entry->file) return false;
        access.file = entry->file;
        // A record borrowed from another cursor is opened if it is closed; the given cursor's own
        // record is handed out in whatever state it is.
        if (keepOpen && !access.file->IsOpen()) access.file->Open();
        return true;
    };
    if (held(cursor, false)) return true;
    for (uint16_t i = 1; i <= session.openTables.Count(); ++i) {
        const OpenTable* open = FindOpenTable(session.openTables.Get(i));
        if (open && open->tableDef == table.ownHandle && held(open, true)) return true;
    }
    // The new record is not opened here, and null is the only failure at this point.
    access.file = MakeFileRecord(session, IndexFilePath(table, index.sequenceNumber));
    return access.file != nullptr;
}

// Opens the data file and the index files that are closed and leaves open ones alone. The results
// of Open are not looked at, so a return does not promise that each file is open.
void KeepFilesOpen(OpenTable& table) {
    if (BaseTableObject* base = table.LeftmostBase())
        if (const FileRecordPtr& file = base->DataFile(); file && !file->IsOpen()) file->Open();
    for (IndexListEntry& entry : table.indexes)
        if (entry.file && !entry.file->IsOpen()) entry.file->Open();
}

bool WriteHeaderThrough(SessionRecord& session, OpenTable& table, const TableDef& def) {
    BaseTableObject* base = table.LeftmostBase();
    FileRecord* file = base ? base->DataFile().get() : nullptr;
    // The whole header image goes to offset 0 through the cursor's own data file. Only when there
    // is no such file or it will not open does WriteTableHeader take over; a failed write is
    // reported, not tried again that way.
    if (!file || (!file->IsOpen() && !file->Open())) return WriteTableHeader(session, def);
    if (file->WriteAt(session, 0, def.headerImage.data(), static_cast<uint32_t>(def.headerImage.size())))
        return true;
    AppendError(session, "File error writing table header for " + Quoted(def.name) + ".");
    return false;
}

bool HasKeyWithPrefix(SessionRecord& session, IndexAccess& access, std::string_view prefix,
                      bool& found) {
    found = false;
    // Every key begins with the empty text, so an empty prefix is answered as not found instead of
    // matching whatever the index holds.
    if (prefix.empty()) return true;
    return HasKeyBeginning(session, *access.file, *access.btree, prefix, found);
}

// Collects the first row reference of each key that begins with the prefix. Keys ascend, so the
// matching ones lie together and the walk stops at the first other key: for prefix "AB" and keys
// "AB1", "AB2" and "AC1", two rows are returned. After a false result the list may hold part of
// the rows.
bool RowsWithPrefix(SessionRecord& session, IndexAccess& access, std::string_view prefix,
                    std::vector<RowRef>& rows) {
    rows.clear();
    if (prefix.empty()) return true;
    FileRecord& file = *access.file;
    // One open for the whole walk.
    const bool opened = !file.IsOpen() && file.Open();
    struct CloseAfter {
        FileRecord& file;
        bool opened;
        ~CloseAfter() {
            if (opened) file.Pause();
        }
    } closeAfter{file, opened};
    FindResult result;
    if (!FindKey(session, file, *access.btree, ":=", prefix, result)) return false;
    while (result.found && !result.key.empty() && result.key.starts_with(prefix)) {
        // Row numbers start at 1, so a reference of 0 names no row and is passed over.
        if (!result.rowRefs.empty() && result.rowRefs.front() > 0)
            rows.push_back(static_cast<RowRef>(result.rowRefs.front()));
        // Copied because the next FindKey overwrites result, while the old key is still needed as
        // the starting point and for the test that the walk has moved on.
        const std::string after = result.key;
        if (!FindKey(session, file, *access.btree, ">", after, result)) return false;
        if (!result.key.empty() && result.key <= after) break;  // keys only ascend
    }
    return true;
}

namespace {

enum class KeyChange { Add, Delete };

// `afterFind`: an add whose key the index was just searched for
// (AddKeyAfterFind).
// `known`: the table's definition when the caller has it (null: looked up).
bool ChangeKey(SessionRecord& session, OpenTable& table, const IndexDef& index,
               const std::string& key, KeyChange change, bool afterFind = false,
               const TableDef* known = nullptr) {
    // The caller's definition saves a handle lookup on each key change.
    const TableDef* def = known ? known : FindTableDef(table.tableDef);
    BaseTableObject* base = table.LeftmostBase();
    if (!def || !base) {
        AppendError(session, kInvalidTableDefHandle);
        return false;
    }
    IndexAccess access;
    if (!AccessIndex(session, *def, index, &table, access)) return false;
    // Blank keys are never stored in a unique index, and the rebuild skips them too, so both
    // adding and deleting one succeed without touching the file.
    if (access.btree->unique && IsBlankKey(*access.btree, key)) return true;
    // Deletion goes by the key text alone; the current row plays no part in it.
    if (change == KeyChange::Delete) return DeleteKey(session, *access.file, *access.btree, key);
    // The reference written is the row the base object stands on, so an add must run while the
    // cursor is at the row the key belongs to.
    const std::array<uint32_t, 1> refs{static_cast<uint32_t>(base->CurrentRow())};
    if (afterFind) return AddKeyAfterFind(session, *access.file, *access.btree, key, refs);
    return AddKey(session, *access.file, *access.btree, key, refs);
}

bool AddKeysOf(SessionRecord& session, OpenTable& table, const IndexDef& index, bool afterCheck,
               const TableDef* def) {
    BaseTableObject* base = table.LeftmostBase();
    // The key's storage is kept from one add to the next.
    thread_local std::string kept;
    // Moving the string out leaves the kept one empty, so a nested call on the same thread cannot
    // overwrite this key. It is moved back after the change to reuse its storage.
    std::string key = std::move(kept);
    if (!base || !base->MakeKey(session, index, key)) {
        AppendError(session, "Error adding keys.");
        return false;
    }
    const bool ok = ChangeKey(session, table, index, key, KeyChange::Add, afterCheck, def);
    kept = std::move(key);
    return ok;
}

}  // namespace

bool AddKeys(SessionRecord& session, OpenTable& table, const IndexDef& index,
             const TableDef* def) {
    return AddKeysOf(session, table, index, false, def);
}

// Only for a key this index was just searched for; AddKeyAfterFind builds on that search, so no
// other change to the index may come between the two.
bool AddKeysAfterCheck(SessionRecord& session, OpenTable& table, const IndexDef& index,
                       const TableDef* def) {
    return AddKeysOf(session, table, index, true, def);
}

// The key is made from the row as the base object holds it now, so this must run while the old
// values are still there. Once they are overwritten, DeleteKeyText with a key kept from before is
// the way to remove the entry.
bool DeleteKeys(SessionRecord& session, OpenTable& table, const IndexDef& index) {
    BaseTableObject* base = table.LeftmostBase();
    std::string key;
    if (!base || !base->MakeKey(session, index, key)) {
        AppendError(session, "Error deleting keys.");
        return false;
    }
    return ChangeKey(session, table, index, key, KeyChange::Delete);
}

bool DeleteKeyText(SessionRecord& session, OpenTable& table, const IndexDef& index,
                   const std::string& key) {
    return ChangeKey(session, table, index, key, KeyChange::Delete);
}

// ---- Checks ---------------------------------------------------------------

TableDef* ReferencedTable(SessionRecord& session, const TableDef& table, const ForeignKeyDef& fk) {
    // The referenced table is looked up in the same catalog as the referring one. A derived table
    // is refused like an absent one, and the message is added here, so callers just return.
    CatalogRecord* catalog = LockCatalog(table.catalog);
    TableDef* referenced = catalog ? catalog->FindTable(fk.referencedTable) : nullptr;
    if (!referenced || referenced->IsDerived()) {
        AppendError(session, "Missing PK table.");
        return nullptr;
    }
    return referenced;
}

// The return value tells whether the check could be made, and exists tells its outcome. The key
// text is handed back as well.
bool ForeignKeyExists(SessionRecord& session, const TableDef& table, const BaseTableObject& row,
                      const ForeignKeyDef& fk, bool& exists, std::string& key) {
    exists = false;
    key.clear();
    if (fk.columns.empty()) {
        AppendError(session, kIntegrityChecksFailed);
        return false;
    }
    TableDef* referenced = ReferencedTable(session, table, fk);
    if (!referenced) return false;
    // The search runs on the referenced table's primary key index, and the key columns supply the
    // widths, so both are needed.
    if (!referenced->primaryKeyIndex || referenced->primaryKey.empty()) {
        AppendError(session, kMissingBtree);
        return false;
    }
    bool fits = true;
    // The text is laid out in the widths of the primary key, since the stored keys have those; in
    // the foreign key's own widths equal values could differ in padding.
    KeyPrefixInto(row, fk.columns, &referenced->primaryKey, fits, key);
    // A value too long for the primary key cannot be in it, so the answer is no without a search.
    // The key is made again uncut: "ABC123" against a 4-wide key column comes back as "ABC123",
    // not "ABC1".
    if (!fits) {
        KeyPrefixInto(row, fk.columns, nullptr, fits, key);
        return true;
    }
    IndexAccess access;
    // No cursor is passed, because the one being written is on the referring table; AccessIndex
    // then looks for a cursor on the referenced table or makes a file record.
    if (!AccessIndex(session, *referenced, *referenced->primaryKeyIndex, nullptr, access))
        return false;
    return HasKeyWithPrefix(session, access, key, exists);
}

// ---- WriteState -----------------------------------------------------------

struct WriteState::SavedLog {
    PendingWriteLog log;
    // Tree headers live in the descriptors, outside the log, so they are copied beside it. The
    // Btree pointers are borrowed from the index definitions, which must outlive this copy.
    std::vector<std::pair<Btree*, BtreeHeader>> trees;
};

// The constructor and destructor are defined here because SavedLog is a complete type only in this
// source.
WriteState::WriteState() = default;
WriteState::~WriteState() = default;

// Forgets the previous write without restoring anything, and lets Guard take a new copy.
void WriteState::Reset() {
    active_.clear();
    saved_.clear();
    guarded_ = false;
    savedLog_.reset();
}

// Puts a row on the list of those being written, or refuses it. If deleting row 5 cascades through
// another table back to row 5, the second entry finds the first and fails, where the cascade would
// otherwise go round in a circle.
bool WriteState::Enter(SessionRecord& session, const TableDef& table, RowRef row) {
    for (const ActiveRow& active : active_) {
        if (active.table == table.ownHandle && active.row == row) {
            AppendError(session, "The Foreign Key rules cascade back to row " +
                                     std::to_string(row) + " of table " + Quoted(table.name) +
                                     ", which is already being deleted or updated (the "
                                     "cascading Foreign Keys form a cycle).");
            return false;
        }
    }
    // Tested before the push, so the list never grows beyond kMaxCascadeDepth through this method.
    if (active_.size() >= kMaxCascadeDepth) {
        AppendError(session, "The Foreign Key rules cascade through more than " +
                                 std::to_string(kMaxCascadeDepth) + " rows in a chain (at table " +
                                 Quoted(table.name) + ").");
        return false;
    }
    active_.push_back({table.ownHandle, row});
    return true;
}

// Copies the transaction's pending writes and the tree headers so that Undo can take back one
// write without ending the transaction. It has to run before the write changes anything, as
// whatever is already changed becomes part of the copy.
void WriteState::Guard(SessionRecord& session, const TableDef& table) {
    if (guarded_) return;
    // Set before the steps that can fail, so there is one attempt per write; a later one would
    // copy a half-done state.
    guarded_ = true;
    TransactionRecord* transaction = session.transaction;
    CatalogRecord* catalog = LockCatalog(table.catalog);
    if (!TransactionInProgress(session) || !transaction || !catalog) return;
    // Keys held back are written first, so that the copy has them all; a
    // failure leaves the write unguarded.
    if (!WriteHeldKeys(session)) return;
    try {
        auto saved = std::make_unique<SavedLog>();
        // Each pending extent is added to a log of the copy's own. If an add fails, the partial
        // copy is dropped and savedLog_ stays empty.
        for (const PendingFileWrites* file : transaction->log.Files())
            for (const auto& [position, bytes] : file->extents.Extents())
                if (!saved->log.Add(file->identity, file->dosPath, position, bytes.data(),
                                    static_cast<uint32_t>(bytes.size())))
                    return;
        // Headers of the whole catalog are kept, not just this table's, since cascades reach other
        // tables of the same catalog. Table numbers start at 1.
        for (uint16_t i = 1; i <= catalog->tables.Count(); ++i)
            if (TableDef* def = catalog->TableAt(i))
                for (const auto& index : def->indexes)
                    if (index->btree) saved->trees.emplace_back(index->btree.get(), index->btree->header);
        // Handed over only when complete, so Undo finds either a full copy or none.
        savedLog_ = std::move(saved);
    } catch (const std::bad_alloc&) {
        savedLog_.reset();
    }
}

// Puts the noted table headers back in memory in every case, and the pending writes and tree
// headers only if Guard made a copy and the transaction is still in progress.
void WriteState::Undo(SessionRecord& session) {
    for (const SavedHeader& saved : saved_)
        if (TableDef* def = FindTableDef(saved.table)) def->headerImage = saved.image;
    if (!savedLog_) return;
    if (TransactionInProgress(session) && session.transaction) {
        // The guard wrote every held key, so any held now came after it.
        DropHeldKeys(session);
        // The log is moved out of the copy, so a copy serves for one undo.
        session.transaction->log = std::move(savedLog_->log);
        PendingWritesChanged();
        // The headers must go back together with the log, or they would describe pages that the
        // restored log no longer holds.
        for (auto& [tree, header] : savedLog_->trees) tree->header = header;
    }
    savedLog_.reset();
}

// Only the first image per table is kept, so this must be called before the header is changed;
// further calls during the same write leave that first image in place.
void WriteState::NoteHeader(const TableDef& table) {
    for (const SavedHeader& saved : saved_)
        if (saved.table == table.ownHandle) return;
    saved_.push_back({table.ownHandle, table.headerImage});
}

void WriteState::ReloadHeaders(SessionRecord& session) const {
    for (const SavedHeader& saved : saved_) {
        // A table whose handle no longer resolves is skipped.
        TableDef* def = FindTableDef(saved.table);
        if (!def) continue;
        // A header that cannot be read is put back as it was, without adding
        // to the messages of the failure being reported.
        const std::string text = session.errorText;
        const uint16_t count = session.messageCount;
        if (!ReadTableHeader(session, *def)) {
            def->headerImage = saved.image;
            session.errorText = text;
            session.messageCount = count;
        }
    }
}

// ---- WorkCursor -----------------------------------------------------------

std::unique_ptr<WorkCursor> WorkCursor::Open(SessionRecord& session, TableDef& table) {
    // The cursor owns everything attached from here on, so the early returns below release it
    // through the destructor.
    std::unique_ptr<WorkCursor> cursor(new WorkCursor(session));
    cursor->table_ = std::make_unique<OpenTable>();
    OpenTable& open = *cursor->table_;
    open.tableDef = table.ownHandle;
    open.owner = session.ownHandle;
    // A table with a row source gets its own clone of it and any other a fresh base object, so the
    // work cursor moves without disturbing cursors already open on the table.
    open.object = table.rowSource ? table.rowSource->Clone(session)
                                  : BaseTableObject::Attach(session, table.ownHandle);
    BaseTableObject* base = open.object ? open.object->LeftmostBase() : nullptr;
    if (!base) {
        // The message is for an object without a base table; when there is no object at all, none
        // is added here.
        if (open.object) AppendError(session, kInvalidTableDefHandle);
        return nullptr;
    }
    open.columns.reserve(table.columns.size());
    open.columnRefs.reserve(table.columns.size());
    for (const auto& column : table.columns) {
        // Columns outside the definition order are listed too, but as not visible, so that index
        // columns among them can still be found below.
        const bool visible = std::find(table.definitionOrder.begin(), table.definitionOrder.end(),
                                       column.get()) != table.definitionOrder.end();
        ColumnMapEntry entry;
        entry.column = column.get();
        entry.base = base;
        entry.offset = base->ColumnLocation(*column);
        entry.visible = visible;
        open.columns.push_back(entry);
        ColumnRef ref;
        ref.kind = column->type;
        ref.name = column->name;
        ref.qualifiedName = column->QualifiedName();
        ref.width = column->Width();
        ref.decimals = column->Decimals();
        ref.visible = visible;
        ref.owner = column.get();
        ref.id = column->id;
        open.columnRefs.push_back(std::move(ref));
    }
    open.indexes.reserve(table.indexes.size());
    for (const auto& index : table.indexes) {
        IndexListEntry entry;
        entry.index = index.get();
        entry.file = MakeFileRecord(session, IndexFilePath(table, index->sequenceNumber));
        if (!entry.file) return nullptr;
        // Key columns are recorded as positions in open.columns, in the order of the index, so the
        // column list must be complete by now.
        for (const ColumnDef* column : index->columns)
            for (std::size_t i = 0; i < open.columns.size(); ++i)
                if (open.columns[i].column == column) entry.keyColumns.push_back(i);
        // The row object and the list entry share one file record, so both work on the same open
        // file.
        base->AttachIndexFile(index.get(), entry.file);
        open.indexes.push_back(std::move(entry));
    }
    return cursor;
}

WorkCursor::~WorkCursor() {
    if (!table_) return;
    // File records and the row object are released while the session reference is at hand;
    // dropping the pointers alone would bypass the session. The list is cleared afterwards because
    // its records have been moved out.
    for (IndexListEntry& entry : table_->indexes)
        if (entry.file) ReleaseFileRecord(session_, std::move(entry.file));
    table_->indexes.clear();
    if (table_->object) table_->object->Release(session_);
    table_->object.reset();
    FreeCondition(table_->rowWhereCondition);
}

// Open returns no cursor without a base object, so the pointer is not tested here.
BaseTableObject& WorkCursor::base() { return *table_->LeftmostBase(); }

// False means the read failed. A row number past the end and a deleted row both count as success
// with live unset, so callers must look at live before using the buffer.
bool WorkCursor::Read(RowRef row, bool& live) {
    live = false;
    RowRead read;
    if (!base().ReadRow(session_, row, read)) return false;
    live = read.found && !read.deleted;
    return true;
}

}  // namespace vn::engine
