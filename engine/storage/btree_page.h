// The bytes of a B-tree index file: the 23-byte BtreeHeader, the pages and
// their entries. The layout tables are at the top of btree_page.cpp; every
// reader and writer of an index file goes through the encode/decode pairs
// declared here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

constexpr uint16_t kBtreeMagic = 10001;
constexpr std::size_t kBtreeHeaderSize = 23;
// The column-name area takes this many bytes per key column; the first root
// page lies right after it.
constexpr uint32_t kBtreeColumnAreaPerColumn = 256;
constexpr uint32_t kBtreeMaxKeyWidth = 250;
// The page budget that a computed order fills: 1999 bytes less the 8-byte
// page head.
constexpr uint32_t kBtreeOrderBudget = 1991;
constexpr std::size_t kBtreePageHeadSize = 8;
// Bytes 4-7 of a deleted page.
constexpr uint32_t kBtreeDeletedMark = 0xFFFFFFFFu;
// The most row references an entry may carry (and FindKey returns).
constexpr uint16_t kBtreeMaxRowRefs = 100;
// The self reference of a page buffer that has not been placed yet.
constexpr uint32_t kBtreeUnplacedPage = 0xFFFFFFFFu;

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first 23 bytes of an index file, field for field.
struct BtreeHeader {
    uint16_t magic = 0;
    uint16_t columnAreaSize = 0;  // 256 x key columns: where the page area begins
    uint8_t order = 0;            // d: a page holds at most 2d entries
    uint8_t keyWidth = 0;         // w, for a non-unique tree including the RowRef
    uint16_t pageSize = 0;
    uint16_t rowRefCount = 0;     // r
    uint32_t rootPosition = 0;
    uint32_t keyCount = 0;
    uint32_t firstDeleted = 0;    // head of the deleted-page chain, 0 when none
    uint8_t columnCount = 0;

    bool operator==(const BtreeHeader&) const = default;
};

void EncodeBtreeHeader(const BtreeHeader& header, uint8_t out[kBtreeHeaderSize]);
BtreeHeader DecodeBtreeHeader(const uint8_t in[kBtreeHeaderSize]);

// The sizes that follow from d, w and r.
struct BtreeGeometry {
    uint32_t order = 0;
    uint32_t keyWidth = 0;
    uint32_t rowRefCount = 0;

    uint32_t Slots() const { return 2 * order; }
    uint32_t EntrySize() const { return keyWidth + 4 + 4 * rowRefCount; }
    uint32_t PageSize() const { return Slots() * EntrySize() + kBtreePageHeadSize; }
};

// One entry as read: the key is w characters with trailing blanks kept, or
// empty when every key byte is a blank (the entry is then empty).
struct BtreeEntry {
    std::string key;
    uint32_t rightChild = 0;
    std::vector<uint32_t> rowRefs;
};

// Entry bytes <-> BtreeEntry. Encoding pads (or cuts) the key to w bytes
// with blanks and writes exactly r row references, zeros where fewer are
// given.
void EncodeBtreeEntry(const BtreeEntry& entry, const BtreeGeometry& geometry, uint8_t* out);
BtreeEntry DecodeBtreeEntry(const uint8_t* in, const BtreeGeometry& geometry);

// A read-only view over the bytes of one page (PageSize() bytes, owned by
// the caller). Slots are numbered 1 to 2d; callers keep slot numbers within
// that range (btree.cpp checks them and reports "Key count greater than the
// Btree order").
class BtreePageView {
public:
    BtreePageView(const uint8_t* bytes, const BtreeGeometry& geometry) : bytes_(bytes), g_(geometry) {}

    const uint8_t* Bytes() const { return bytes_; }
    const BtreeGeometry& Geometry() const { return g_; }

    uint32_t SelfReference() const { return LoadLe32(bytes_); }
    uint32_t LeftmostChild() const { return LoadLe32(bytes_ + 4); }
    bool IsLeaf() const { return LeftmostChild() == 0; }
    bool IsDeleted() const { return LeftmostChild() == kBtreeDeletedMark; }
    // Of a deleted page: the next page of the chain.
    uint32_t NextDeleted() const { return LoadLe32(bytes_ + 8); }

    const uint8_t* EntryBytes(uint32_t slot) const {
        return bytes_ + kBtreePageHeadSize + (slot - 1) * g_.EntrySize();
    }
    // The w key bytes of a slot, as stored.
    std::string_view KeyBytes(uint32_t slot) const {
        return {reinterpret_cast<const char*>(EntryBytes(slot)), g_.keyWidth};
    }
    bool IsEmptyEntry(uint32_t slot) const {
        const uint8_t* key = EntryBytes(slot);
        // Most used keys do not begin with a blank, and right-aligned
        // numbers and RowRefs do not end with one.
        if (g_.keyWidth > 0 && (key[0] != ' ' || key[g_.keyWidth - 1] != ' ')) return false;
        return IsBlankKey(key);
    }
    uint32_t RightChild(uint32_t slot) const { return LoadLe32(EntryBytes(slot) + g_.keyWidth); }
    // The child between slot and slot + 1: the leftmost child for slot 0.
    uint32_t ChildAt(uint32_t slot) const { return slot == 0 ? LeftmostChild() : RightChild(slot); }

    BtreeEntry ReadEntry(uint32_t slot) const { return DecodeBtreeEntry(EntryBytes(slot), g_); }

    // Used entries: the slots before the first empty one.
    uint32_t KeyCount() const;
    // KeyCount as a guess for callers that confirm it: found by halving,
    // with an entry taken as empty when its key begins and ends with a
    // blank. Exact on a page whose empty entries follow the used ones and
    // whose keys do not begin and end with blanks.
    uint32_t GuessKeyCount() const;
    // Entries `slot` to 2d are byte for byte alike (true from 2d on).
    bool SameEntriesFrom(uint32_t slot) const;
    // The slot holds exactly the bytes ClearEntry gives it.
    bool IsClearEntry(uint32_t slot) const;
    // Entry 2d is used.
    bool IsFull() const { return g_.Slots() > 0 && !IsEmptyEntry(g_.Slots()); }

private:
    bool IsBlankKey(const uint8_t* key) const;

    const uint8_t* bytes_;
    BtreeGeometry g_;
};

// The bytes of a page that an edit may have changed: `count` bytes from
// `offset` into the page. Every other byte is as it was before the edit.
struct PageRange {
    uint32_t offset = 0;
    uint32_t count = 0;
};

// A view over the bytes of one page that may change them.
class BtreePage : public BtreePageView {
public:
    BtreePage(uint8_t* bytes, const BtreeGeometry& geometry)
        : BtreePageView(bytes, geometry), mutableBytes_(bytes) {}

    uint8_t* Bytes() const { return mutableBytes_; }

    void SetSelfReference(uint32_t position) { StoreLe32(mutableBytes_, position); }
    void SetLeftmostChild(uint32_t position) { StoreLe32(mutableBytes_ + 4, position); }
    // Marks the page deleted, linked in front of `next`; the self reference
    // stays.
    void MarkDeleted(uint32_t next);

    // Self reference "not placed", leftmost child 0, 2d empty entries.
    void FillEmpty();

    uint8_t* EntryBytes(uint32_t slot) const {
        return mutableBytes_ + kBtreePageHeadSize + (slot - 1) * Geometry().EntrySize();
    }
    void SetRightChild(uint32_t slot, uint32_t position) {
        StoreLe32(EntryBytes(slot) + Geometry().keyWidth, position);
    }
    void WriteEntry(uint32_t slot, const BtreeEntry& entry) {
        EncodeBtreeEntry(entry, Geometry(), EntryBytes(slot));
    }
    void ClearEntry(uint32_t slot);
    // Moves `count` entries starting at `from` to start at `to` (the ranges
    // may overlap).
    void MoveEntries(uint32_t from, uint32_t to, uint32_t count);

    // Entries slot..2d-1 move up one (entry 2d is lost) and the entry goes
    // to slot; the bytes this changed. Empty entries that are alike are not
    // moved over each other, which changes no byte.
    PageRange InsertEntry(uint32_t slot, const BtreeEntry& entry);
    // The same with the entry's e bytes as stored.
    PageRange InsertEntryBytes(uint32_t slot, const uint8_t* entry);
    // Entries slot+1..2d move down one and entry 2d is cleared; the bytes
    // this changed, found as for InsertEntry.
    PageRange RemoveEntry(uint32_t slot);
    // The bytes of entries first to last.
    PageRange Entries(uint32_t first, uint32_t last) const {
        const uint32_t size = Geometry().EntrySize();
        return {static_cast<uint32_t>(kBtreePageHeadSize + (first - 1) * size), (last - first + 1) * size};
    }
    // Every byte of the page.
    PageRange Whole() const { return {0, Geometry().PageSize()}; }

private:
    // InsertEntry's move: the last entry it changed.
    uint32_t MakeRoom(uint32_t slot);

    uint8_t* mutableBytes_;
};

// The smallest range that holds both.
inline PageRange Cover(PageRange x, PageRange y) {
    const uint32_t begin = std::min(x.offset, y.offset);
    const uint32_t end = std::max(x.offset + x.count, y.offset + y.count);
    return {begin, end - begin};
}

// The in-page search of one search key k: entries 1, 2, ... up to the first
// empty one; an entry whose first |k| bytes equal k (k not empty) matches and
// stops the scan; otherwise position moves on over every key <= k (unsigned
// bytes) and stops at the first greater one. Position 0: every key is
// greater than k.
struct PageSearchResult {
    uint32_t position = 0;
    bool match = false;
};
PageSearchResult SearchPage(const BtreePageView& page, std::string_view key);

}  // namespace vn::engine
