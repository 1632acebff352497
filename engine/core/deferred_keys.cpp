/*
 * Collects index keys in memory while rows are appended, then writes each index file in one go.
 * Start decides whether a run qualifies; after that Add takes the keys of each appended row, and
 * Finish writes the trees and ends the run. keys_ runs parallel to the definition's index list, so
 * that list must keep its order between Start and Finish. The caller has to ask Full itself, since
 * Add does not stop at the limit.
 */
#include "engine/core/deferred_keys.h"

#include <utility>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/index_check.h"
#include "engine/core/integrity.h"
#include "engine/core/key_defs.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"
#include "engine/storage/make_key.h"

namespace vn::engine {

namespace {

constexpr uint64_t kDefaultLimit = 48u << 20;
// One limit for the whole process, shared by every DeferredKeys object.
uint64_t g_limit = kDefaultLimit;

}  // namespace

void SetDeferredKeyLimit(uint64_t bytes) { g_limit = bytes == 0 ? kDefaultLimit : bytes; }

bool DeferredKeys::Full() const { return bytes_ > g_limit; }

// False means "insert the keys row by row", not an error, and no message is added here. The
// members change only after every test has passed.
bool DeferredKeys::Start(SessionRecord& session, OpenTable& table, const TableDef& def) {
    if (active_) return true;
    if (TransactionInProgress(session) || def.IsDerived() || def.formatObject || def.indexes.empty())
        return false;
    BaseTableObject* base = table.LeftmostBase();
    if (!base || !base->DataFile() || !base->DataFile()->IsOpen()) return false;
    // The row count is worked out from the size of the data file, so it does not depend on any
    // index.
    if (LayoutOf(def).RowsIn(base->DataFile()->Size(session)) != 0) return false;
    for (const auto& index : def.indexes) {
        if (!IndexAttached(*index) || index->btree->header.keyCount != 0) return false;
        if (index->btree->unique && index.get() != def.primaryKeyIndex) return false;
    }
    for (const auto& fk : def.foreignKeys)
        if (SameName(fk->referencedTable, def.name)) return false;
    session_ = &session;
    keys_.assign(def.indexes.size(), {});
    for (std::size_t i = 0; i < def.indexes.size(); ++i) keys_[i].Start(*def.indexes[i]->btree);
    primary_ = KeySet();
    bytes_ = 0;
    active_ = true;
    return true;
}

bool DeferredKeys::HasPrimaryKey(std::string_view key) const {
    return active_ && primary_.Contains(key);
}

bool DeferredKeys::Add(SessionRecord& session, const TableDef& def, const BaseTableObject& row) {
    // Taken from the cursor, so Add must be called while it still stands on the row just appended.
    const auto rowRef = static_cast<uint32_t>(row.CurrentRow());
    for (std::size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef& index = *def.indexes[i];
        if (!row.MakeKey(session, index, scratch_)) {
            AppendError(session, "Error adding keys.");
            return false;
        }
        // A unique key of blanks has no entry, as AddKeys leaves it.
        if (index.btree->unique && IsBlankKey(*index.btree, scratch_)) continue;
        keys_[i].Add(scratch_, rowRef);
        // Counts the key plus its four-byte row reference. One index with 20-byte keys takes 24
        // bytes a row, so the default limit is reached after 2,097,152 rows and Full turns true on
        // the next.
        bytes_ += keys_[i].width + sizeof(uint32_t);
    }
    if (def.primaryKeyIndex) {
        bool fits = true;
        KeyPrefixInto(row, def.primaryKey, nullptr, fits, scratch_);
        // Insert is true only for a key not yet in the set, so a repeated key adds nothing to the
        // count.
        if (primary_.Insert(scratch_)) bytes_ += scratch_.size() + 2 * sizeof(uint32_t);
    }
    return true;
}

bool DeferredKeys::Finish(SessionRecord& session, TableDef& def) {
    if (!active_) return true;
    // Cleared before the writing starts, so Active, Session and HasPrimaryKey already answer as if
    // no run were going on.
    active_ = false;
    bool ok = true;
    for (std::size_t i = 0; i < def.indexes.size() && i < keys_.size(); ++i) {
        IndexDef& index = *def.indexes[i];
        const std::string path = IndexFilePath(def, index.sequenceNumber);
        if (WriteIndexFileFromKeys(session, index, path, keys_[i])) continue;
        EraseTableFile(path);
        // With the file deleted, the tree in memory must read as empty too. The loop then goes on,
        // so one failed index does not cost the others their trees.
        if (index.btree) index.btree->header = BtreeHeader();
        index.needsRebuild = true;
        ok = false;
    }
    keys_ = {};
    primary_ = KeySet();
    scratch_ = {};
    bytes_ = 0;
    if (!ok) AppendError(session, "Error adding keys.");
    return ok;
}

}  // namespace vn::engine
