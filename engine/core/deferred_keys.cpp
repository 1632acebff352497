#include "engine/core/deferred_keys.h"

#include <algorithm>
#include <functional>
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

constexpr std::size_t kFirstSlots = 1024;
constexpr uint64_t kDefaultLimit = 48u << 20;
uint64_t g_limit = kDefaultLimit;

}  // namespace

void SetDeferredKeyLimit(uint64_t bytes) { g_limit = bytes == 0 ? kDefaultLimit : bytes; }

bool DeferredKeys::Full() const { return bytes_ > g_limit; }

uint32_t DeferredKeys::PrimaryKeys::Hash(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

std::size_t DeferredKeys::PrimaryKeys::Find(std::string_view key, uint32_t hash) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = hash & mask;
    while (slots[slot].number != 0 && (slots[slot].hash != hash || At(slots[slot].number) != key))
        slot = (slot + 1) & mask;
    return slot;
}

void DeferredKeys::PrimaryKeys::Insert(std::string_view key) {
    const std::size_t count = width > 0 ? bytes.size() / width : 0;
    if ((count + 1) * 2 > slots.size()) {
        // Grown to twice the size, every key placed again by its hash.
        std::vector<Slot> old = std::move(slots);
        slots.assign(std::max(kFirstSlots, old.size() * 2), Slot());
        const std::size_t mask = slots.size() - 1;
        for (const Slot& s : old) {
            if (s.number == 0) continue;
            std::size_t slot = s.hash & mask;
            while (slots[slot].number != 0) slot = (slot + 1) & mask;
            slots[slot] = s;
        }
    }
    const uint32_t hash = Hash(key);
    const std::size_t slot = Find(key, hash);
    if (slots[slot].number != 0) return;
    bytes.insert(bytes.end(), key.begin(), key.end());
    slots[slot] = {static_cast<uint32_t>(count + 1), hash};
}

bool DeferredKeys::Start(SessionRecord& session, OpenTable& table, const TableDef& def) {
    if (active_) return true;
    if (TransactionInProgress(session) || def.IsDerived() || def.formatObject || def.indexes.empty())
        return false;
    BaseTableObject* base = table.LeftmostBase();
    if (!base || !base->DataFile() || !base->DataFile()->IsOpen()) return false;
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
    primary_ = PrimaryKeys();
    bytes_ = 0;
    active_ = true;
    return true;
}

bool DeferredKeys::HasPrimaryKey(std::string_view key) const {
    if (!active_ || primary_.slots.empty() || key.size() != primary_.width) return false;
    return primary_.slots[primary_.Find(key, PrimaryKeys::Hash(key))].number != 0;
}

bool DeferredKeys::Add(SessionRecord& session, const TableDef& def, const BaseTableObject& row) {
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
        bytes_ += keys_[i].width + sizeof(uint32_t);
    }
    if (def.primaryKeyIndex) {
        bool fits = true;
        KeyPrefixInto(row, def.primaryKey, nullptr, fits, scratch_);
        if (primary_.width == 0) primary_.width = scratch_.size();
        if (scratch_.size() == primary_.width) {
            primary_.Insert(scratch_);
            bytes_ += scratch_.size() + 2 * sizeof(uint32_t);
        }
    }
    return true;
}

bool DeferredKeys::Finish(SessionRecord& session, TableDef& def) {
    if (!active_) return true;
    active_ = false;
    bool ok = true;
    for (std::size_t i = 0; i < def.indexes.size() && i < keys_.size(); ++i) {
        IndexDef& index = *def.indexes[i];
        const std::string path = IndexFilePath(def, index.sequenceNumber);
        if (WriteIndexFileFromKeys(session, index, path, keys_[i])) continue;
        EraseTableFile(path);
        if (index.btree) index.btree->header = BtreeHeader();
        index.needsRebuild = true;
        ok = false;
    }
    keys_ = {};
    primary_ = PrimaryKeys();
    scratch_ = {};
    bytes_ = 0;
    if (!ok) AppendError(session, "Error adding keys.");
    return ok;
}

}  // namespace vn::engine
