// The entry-by-entry scan that SearchPage's halving stands for, for tests
// that hold the halving to it, and the pages they search.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/storage/btree_page.h"

namespace vn::engine {

// Entries 1, 2, ... up to the first empty one; an entry that begins with a
// non-empty key matches and stops; otherwise the position moves on over
// every stored key below the search key.
inline PageSearchResult ScanPage(const BtreePageView& page, std::string_view key) {
    PageSearchResult result;
    for (uint32_t slot = 1; slot <= page.Geometry().Slots(); ++slot) {
        if (page.IsEmptyEntry(slot)) break;
        const std::string_view stored = page.KeyBytes(slot);
        if (!key.empty() && stored.starts_with(key)) return {slot, true};
        if (stored.compare(key) >= 0) break;
        result.position = slot;
    }
    return result;
}

// The page holding the keys in ascending order from entry 1 (each with its
// slot number as row reference), every other entry empty.
inline void FillPage(BtreePage& page, const std::set<std::string>& keys) {
    page.FillEmpty();
    uint32_t slot = 1;
    for (const std::string& key : keys) {
        BtreeEntry entry;
        entry.key = key;
        entry.rowRefs = {slot};
        page.WriteEntry(slot++, entry);
    }
}

}  // namespace vn::engine
