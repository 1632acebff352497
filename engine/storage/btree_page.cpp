// B-tree index file format. All integers are little-endian; positions are
// byte offsets from the start of the file.
//
// BtreeHeader (23 bytes at offset 0):
//
//   OFFSET  SIZE  FIELD
//        0     2  magic number 10001 (0x2711)
//        2     2  size of the column-name area: 256 x key columns
//        4     1  order d (a page holds at most 2d entries)
//        5     1  key width w (a non-unique tree counts its trailing RowRef)
//        6     2  page size
//        8     2  r, row references per entry (always 1)
//       10     4  position of the root page
//       14     4  number of keys in the tree
//       18     4  position of the first deleted page, 0 when none
//       22     1  number of key columns
//
// Column-name area: from offset 23, one length byte and "TABLE.COLUMN" per
// key column, back to back, in key order; written for information and never
// read back. The bytes up to the page area are undefined.
//
// Page area: begins at 256 x key columns with the first root page; every
// further page is appended at the end of the file, so pages lie at
//   P + k x page size,   P = 256 x key columns.
//
// Sizes:  entry size  e = w + 4 + 4r
//         page size     = 2d x e + 8
//         computed d    = 1991 div (2e)   (a page never exceeds 1999 bytes)
//
// BtreePage (page size bytes):
//
//   OFFSET  SIZE    FIELD
//        0     4    self reference: the page's own position (never 0 once
//                   written)
//        4     4    leftmost child: the subtree of keys below entry 1; 0 in a
//                   leaf; -1 (FF FF FF FF) marks a deleted page
//        8  2d x e  entries 1 to 2d
//
// BtreeEntry (e bytes):
//
//   OFFSET  SIZE  FIELD
//        0     w  key, padded with blanks (0x20)
//        w     4  right child: the subtree of keys between this key and the
//                 next; 0 in a leaf
//    w + 4    4r  row references
//
// Used entries are 1 to n in ascending key order; entries n + 1 to 2d are
// empty: w blanks, right child 0, zero row references. A key of blanks only
// reads as empty, so it cannot be stored.
//
// Deleted page: bytes 4-7 hold -1, bytes 8-11 the next deleted page (0 at the
// end of the chain); the self reference stays, the rest is stale.
#include "engine/storage/btree_page.h"

#include <algorithm>
#include <cstring>

namespace vn::engine {

void EncodeBtreeHeader(const BtreeHeader& h, uint8_t out[kBtreeHeaderSize]) {
    StoreLe16(out + 0, h.magic);
    StoreLe16(out + 2, h.columnAreaSize);
    out[4] = h.order;
    out[5] = h.keyWidth;
    StoreLe16(out + 6, h.pageSize);
    StoreLe16(out + 8, h.rowRefCount);
    StoreLe32(out + 10, h.rootPosition);
    StoreLe32(out + 14, h.keyCount);
    StoreLe32(out + 18, h.firstDeleted);
    out[22] = h.columnCount;
}

BtreeHeader DecodeBtreeHeader(const uint8_t in[kBtreeHeaderSize]) {
    BtreeHeader h;
    h.magic = LoadLe16(in + 0);
    h.columnAreaSize = LoadLe16(in + 2);
    h.order = in[4];
    h.keyWidth = in[5];
    h.pageSize = LoadLe16(in + 6);
    h.rowRefCount = LoadLe16(in + 8);
    h.rootPosition = LoadLe32(in + 10);
    h.keyCount = LoadLe32(in + 14);
    h.firstDeleted = LoadLe32(in + 18);
    h.columnCount = in[22];
    return h;
}

void EncodeBtreeEntry(const BtreeEntry& entry, const BtreeGeometry& g, uint8_t* out) {
    std::size_t n = std::min<std::size_t>(entry.key.size(), g.keyWidth);
    std::memcpy(out, entry.key.data(), n);
    std::memset(out + n, ' ', g.keyWidth - n);
    StoreLe32(out + g.keyWidth, entry.rightChild);
    for (uint32_t j = 0; j < g.rowRefCount; ++j) {
        uint32_t ref = j < entry.rowRefs.size() ? entry.rowRefs[j] : 0;
        StoreLe32(out + g.keyWidth + 4 + 4 * j, ref);
    }
}

BtreeEntry DecodeBtreeEntry(const uint8_t* in, const BtreeGeometry& g) {
    BtreeEntry entry;
    std::string_view key(reinterpret_cast<const char*>(in), g.keyWidth);
    if (key.find_first_not_of(' ') != std::string_view::npos) entry.key = key;
    entry.rightChild = LoadLe32(in + g.keyWidth);
    entry.rowRefs.resize(g.rowRefCount);
    for (uint32_t j = 0; j < g.rowRefCount; ++j)
        entry.rowRefs[j] = LoadLe32(in + g.keyWidth + 4 + 4 * j);
    return entry;
}

void BtreePage::MarkDeleted(uint32_t next) {
    StoreLe32(mutableBytes_ + 4, kBtreeDeletedMark);
    StoreLe32(mutableBytes_ + 8, next);
}

void BtreePage::FillEmpty() {
    SetSelfReference(kBtreeUnplacedPage);
    SetLeftmostChild(0);
    for (uint32_t slot = 1; slot <= Geometry().Slots(); ++slot) ClearEntry(slot);
}

namespace {

// A key of blanks, the longest a page holds.
const uint8_t* Blanks() {
    static const auto* blanks = [] {
        auto* b = new uint8_t[256];
        std::memset(b, ' ', 256);
        return b;
    }();
    return blanks;
}

}  // namespace

bool BtreePageView::IsBlankKey(const uint8_t* key) const {
    return std::memcmp(key, Blanks(), g_.keyWidth) == 0;
}

namespace {

uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// <0, 0, >0 as std::string_view::compare: unsigned bytes, then a prefix
// first.
int CompareKeys(const uint8_t* a, std::size_t an, const uint8_t* b, std::size_t bn) {
    const std::size_t n = std::min(an, bn);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t x = LoadBigEndian64(a + i), y = LoadBigEndian64(b + i);
        if (x != y) return x < y ? -1 : 1;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return an < bn ? -1 : (an > bn ? 1 : 0);
}

bool BeginsWith(const uint8_t* stored, std::size_t storedSize, const uint8_t* key, std::size_t n) {
    return n <= storedSize && CompareKeys(stored, n, key, n) == 0;
}

}  // namespace

void BtreePage::ClearEntry(uint32_t slot) {
    uint8_t* entry = EntryBytes(slot);
    std::memset(entry, ' ', Geometry().keyWidth);
    std::memset(entry + Geometry().keyWidth, 0, Geometry().EntrySize() - Geometry().keyWidth);
}

void BtreePage::MoveEntries(uint32_t from, uint32_t to, uint32_t count) {
    if (count == 0 || from == to) return;
    std::memmove(EntryBytes(to), EntryBytes(from), static_cast<std::size_t>(count) * Geometry().EntrySize());
}

uint32_t BtreePageView::KeyCount() const {
    if (g_.keyWidth == 0) return 0;  // every entry reads as empty
    // A key that does not begin or does not end with a blank is used: only
    // the others need the full look (as in IsEmptyEntry).
    const uint32_t slots = g_.Slots();
    const uint32_t size = g_.EntrySize();
    const uint32_t last = g_.keyWidth - 1;
    const uint8_t* key = bytes_ + kBtreePageHeadSize;
    uint32_t n = 0;
    for (; n < slots; ++n, key += size)
        if (key[0] == ' ' && key[last] == ' ' && IsBlankKey(key)) break;
    return n;
}

uint32_t BtreePageView::GuessKeyCount() const {
    if (g_.keyWidth == 0) return 0;
    uint32_t low = 1, high = g_.Slots() + 1;  // the first empty entry is in [low, high]
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const uint8_t* key = EntryBytes(middle);
        if (key[0] == ' ' && key[g_.keyWidth - 1] == ' ') high = middle;
        else low = middle + 1;
    }
    return low - 1;
}

bool BtreePageView::SameEntriesFrom(uint32_t slot) const {
    if (slot >= g_.Slots()) return true;
    // Entry i against entry i + 1 for every i from slot on, in one pass.
    return std::memcmp(EntryBytes(slot), EntryBytes(slot + 1),
                       static_cast<std::size_t>(g_.Slots() - slot) * g_.EntrySize()) == 0;
}

bool BtreePageView::IsClearEntry(uint32_t slot) const {
    const uint8_t* entry = EntryBytes(slot);
    if (!IsBlankKey(entry)) return false;
    for (uint32_t i = g_.keyWidth; i < g_.EntrySize(); ++i)
        if (entry[i] != 0) return false;
    return true;
}

// The last entry the insert can change is the one after the used ones:
// when the entries from there to 2d are alike, moving them up one leaves
// their bytes as they are, so only slot..used + 1 move. The count is only
// a guess that the comparison confirms: whatever count it gives, entries
// that compare alike from used + 1 on make the result that of the full move;
// a page whose entries are not so moves and reports its whole tail.
uint32_t BtreePage::MakeRoom(uint32_t slot) {
    const uint32_t slots = Geometry().Slots();
    const uint32_t used = GuessKeyCount();
    uint32_t last = slots;
    if (used + 1 < slots && SameEntriesFrom(used + 1)) last = std::max(slot, used + 1);
    MoveEntries(slot, slot + 1, last - slot);
    return last;
}

PageRange BtreePage::InsertEntry(uint32_t slot, const BtreeEntry& entry) {
    const uint32_t last = MakeRoom(slot);
    WriteEntry(slot, entry);
    return Entries(slot, last);
}

PageRange BtreePage::InsertEntryBytes(uint32_t slot, const uint8_t* entry) {
    const uint32_t last = MakeRoom(slot);
    std::memcpy(EntryBytes(slot), entry, Geometry().EntrySize());
    return Entries(slot, last);
}

// Entries from used + 1 on that are all cleared ones stay so when they move
// down one and entry 2d is cleared: only slot..used change (the last of
// them takes a cleared entry).
PageRange BtreePage::RemoveEntry(uint32_t slot) {
    const uint32_t slots = Geometry().Slots();
    const uint32_t used = GuessKeyCount();
    if (slot < slots && used < slots && SameEntriesFrom(used + 1) && IsClearEntry(slots)) {
        const uint32_t last = std::max(slot, used);
        MoveEntries(slot + 1, slot, last - slot + 1);
        return Entries(slot, last);
    }
    MoveEntries(slot + 1, slot, slots - slot);
    ClearEntry(slots);
    return Entries(slot, slots);
}

// The used entries are in ascending order and all different, and the empty
// ones follow them, so the entry the scan stops at is the first one not
// below k: found by halving, an empty entry counting as above every key. A
// key that begins with k is not below k, and it comes before every other key
// that is not below k (one that differs from k in its first |k| bytes by a
// greater byte), so that entry matches exactly when any entry does.
//
// Unsigned bytes in order compare as one big-endian number, so where the
// stored key and k both have eight bytes a probe first compares those as two
// integers: a greater head decides (an empty entry is not below k either),
// a smaller one decides unless it is eight blanks (the entry may be empty),
// and equal heads that are not blanks leave only the bytes after them.
PageSearchResult SearchPage(const BtreePageView& page, std::string_view key) {
    PageSearchResult result;
    const auto* k = reinterpret_cast<const uint8_t*>(key.data());
    const std::size_t n = key.size();
    const std::size_t w = page.Geometry().keyWidth;
    const uint32_t slots = page.Geometry().Slots();
    auto below = [&](uint32_t slot) {
        return !page.IsEmptyEntry(slot) && CompareKeys(page.EntryBytes(slot), w, k, n) < 0;
    };
    uint32_t low = 1, high = slots + 1;  // the first entry not below k is in [low, high]
    if (w >= 8 && n >= 8) {
        constexpr uint64_t kBlankHead = 0x2020202020202020u;
        const uint64_t head = LoadBigEndian64(k);
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const uint8_t* stored = page.EntryBytes(middle);
            const uint64_t storedHead = LoadBigEndian64(stored);
            bool isBelow;
            if (storedHead > head) isBelow = false;
            else if (storedHead == kBlankHead) isBelow = below(middle);
            else if (storedHead < head) isBelow = true;
            else isBelow = CompareKeys(stored + 8, w - 8, k + 8, n - 8) < 0;
            if (isBelow) low = middle + 1;
            else high = middle;
        }
    } else {
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            if (below(middle)) low = middle + 1;
            else high = middle;
        }
    }
    if (low <= slots && n > 0 && !page.IsEmptyEntry(low) && BeginsWith(page.EntryBytes(low), w, k, n)) {
        result.position = low;
        result.match = true;
    } else {
        result.position = low - 1;
    }
    return result;
}

}  // namespace vn::engine
