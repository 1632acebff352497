/*
 * Brings the index files of a base table in line with its rows. For each index the check either
 * rebuilds the file, attaches the descriptor to a file that opens, or leaves an attached one
 * alone. A build creates the file first, then opens it, then hands a whole set of keys to
 * BuildBtreeFromKeys; the keys come from a scan of the rows or from the caller. The descriptor in
 * index.btree has to exist beforehand, as creating, key making and building all work from it. File
 * records and the row object sit in scope guards, so early returns give them back to the session.
 */
#include "engine/core/index_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/catalog_open.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/key_defs.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_bulk.h"
#include "engine/storage/make_key.h"

namespace vn::engine {

namespace {

// The result of Open is kept before Close, which runs whether or not the open succeeded. No
// content is looked at here, so true says only that the file opens, not that it holds a usable
// tree.
bool CanOpenIndexFile(SessionRecord& session, const std::string& path) {
    FileRecordPtr file = MakeFileRecord(session, path);
    if (!file) return false;
    const bool opened = file->Open();
    file->Close();
    return opened;
}

// The index file open for the length of the rebuild.
class OpenIndexFile {
public:
    OpenIndexFile(SessionRecord& session, FileRecordPtr file) : session_(session), file_(std::move(file)) {}
    ~OpenIndexFile() {
        // The record goes back through the session, which a plain pointer destructor could not
        // name.
        if (file_) ReleaseFileRecord(session_, std::move(file_));
    }
    // A copy would release the same record a second time.
    OpenIndexFile(const OpenIndexFile&) = delete;
    OpenIndexFile& operator=(const OpenIndexFile&) = delete;
    FileRecord* get() const { return file_.get(); }

private:
    SessionRecord& session_;
    FileRecordPtr file_;
};

// The table's rows read in file order through a base-table object of its
// own (not a cursor: the session may have the table open already).
class RowScan {
public:
    // Attach may yield null; the guard accepts that and the caller tests get() before reading.
    RowScan(SessionRecord& session, TableDef& table)
        : session_(session), object_(BaseTableObject::Attach(session, table.ownHandle)) {
        if (object_) object_->SetSequentialAccess(true);
    }
    ~RowScan() {
        if (object_) object_->Release(session_);
    }
    RowScan(const RowScan&) = delete;
    RowScan& operator=(const RowScan&) = delete;
    BaseTableObject* get() const { return object_.get(); }

private:
    SessionRecord& session_;
    std::shared_ptr<BaseTableObject> object_;
};

}  // namespace

// A descriptor alone is not enough: its header must carry the magic and its page buffer must be
// allocated. Replacing the header with a fresh BtreeHeader, as a failed rebuild does, is how an
// index is marked as detached again.
bool IndexAttached(const IndexDef& index) {
    return index.btree && index.btree->header.magic == kBtreeMagic &&
           !index.btree->pageBuffer.empty();
}

bool RebuildIndexFile(SessionRecord& session, TableDef& table, IndexDef& index,
                      const std::string& path) {
    if (!index.btree) {
        AppendError(session, "Missing Btree instance.");
        return false;
    }
    Btree& btree = *index.btree;
    if (!CreateBtreeFile(session, path, btree, 1, kIndexTag)) return false;
    OpenIndexFile file(session, MakeFileRecord(session, path));
    if (!file.get()) return false;
    if (!file.get()->Open()) {
        AppendError(session, "Btree file not found.");
        return false;
    }
    RowScan scan(session, table);
    BaseTableObject* rows = scan.get();
    if (!rows) return false;
    // The keys of every live row, in file order, are written as one tree.
    BulkKeys keys;
    keys.Start(btree);
    std::string key;
    // Row numbers start at 1 and follow file positions, so a deleted row uses up its number. With
    // rows 1 and 3 live, 2 deleted and nothing at 4, the keys carry references 1 and 3.
    for (RowRef n = 1;; ++n) {
        RowRead read;
        // False means the read itself failed; the end of the file comes back as true with found
        // unset.
        if (!rows->ReadRow(session, n, read)) return false;
        if (!read.found) break;
        if (read.deleted) continue;
        // The key is made from the row just read into the object, so this must follow ReadRow.
        if (!rows->MakeKey(session, index, key)) return false;
        // A unique key of blanks cannot be stored (it reads as an empty
        // entry); such a row has no entry in the index.
        if (btree.unique && IsBlankKey(btree, key)) continue;
        keys.Add(key, static_cast<uint32_t>(n));
        // Tested after the add, so the highest row number is still indexed, and before the
        // increment, so n does not go beyond it.
        if (n == kMaxRowRef) break;
    }
    return BuildBtreeFromKeys(session, *file.get(), btree, keys);
}

bool WriteIndexFileFromKeys(SessionRecord& session, IndexDef& index, const std::string& path,
                            BulkKeys& keys) {
    if (!index.btree) {
        AppendError(session, "Missing Btree instance.");
        return false;
    }
    Btree& btree = *index.btree;
    // A count of 0 becomes 1, while 4 stays 4. It is taken before CreateBtreeFile, which is handed
    // this same descriptor.
    const uint16_t rowRefs = btree.header.rowRefCount > 0 ? btree.header.rowRefCount : 1;
    if (!CreateBtreeFile(session, path, btree, rowRefs, kIndexTag, btree.header.order)) return false;
    OpenIndexFile file(session, MakeFileRecord(session, path));
    if (!file.get()) return false;
    if (!file.get()->Open()) {
        AppendError(session, "Btree file not found.");
        return false;
    }
    return BuildBtreeFromKeys(session, *file.get(), btree, keys);
}

bool CheckAndRebuildIndexes(SessionRecord& session, CatalogRecord& catalog, TableDef& table) {
    for (const auto& owned : table.indexes) {
        IndexDef& index = *owned;
        const std::string path = IndexFilePath(catalog, table, index.sequenceNumber);
        // The flag is tested first, so a flagged index is rebuilt even if its old file would open.
        if (index.needsRebuild || !CanOpenIndexFile(session, path)) {
            if (!RebuildIndexFile(session, table, index, path)) {
                // A half-written file could pass the open test at the next check and be taken as
                // good, so it is erased and the descriptor detached. The flag is cleared only
                // after success.
                EraseTableFile(path);
                if (index.btree) index.btree->header = BtreeHeader();
                AppendError(session, "Error rebuilding Indexes & Btrees for table \"" +
                                         table.name + "\".");
                return false;
            }
            index.needsRebuild = false;
            continue;
        }
        if (!IndexAttached(index)) {
            if (!index.btree) {
                AppendError(session, "Missing Btree instance.");
                return false;
            }
            // The file opens but this descriptor is not bound to it yet, so only the binding is
            // done and the keys stay as they are.
            if (!OpenBtreeFile(session, path, *index.btree, kIndexTag)) return false;
        }
    }
    return true;
}

}  // namespace vn::engine
