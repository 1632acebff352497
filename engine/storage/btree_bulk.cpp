// The bottom-up build of an index file (btree_bulk.h).
//
// A level of n entries in sorted order becomes k pages and k - 1 separators
// that go up to the next level. A level that fits one page (n <= 2d) is the
// root; otherwise k = ceil((n + 1) / (f + 1)), the pages that hold the
// n - (k - 1) remaining entries at f = max(d, 3/4 of 2d) a page, kept
// between ceil((n + 1) / (2d + 1)) (no page over 2d) and
// floor((n + 1) / (d + 1)) (n - k + 1 >= dk: none under d). Those entries
// are spread evenly. A separator carries the page after it as its right
// child; the page's leftmost child is the right child the separator had on
// the level below, as a split leaves it. The level with one page is the
// root.
//
// Pages are placed in the order they are made, from the start of the page
// area (the empty root CreateBtreeFile wrote is overwritten by the first
// leaf); the header is written last.
#include "engine/storage/btree_bulk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/storage/btree.h"

namespace vn::engine {

namespace {

// The largest position a 32-bit page reference can hold.
constexpr int64_t kMaxPosition = 0xFFFFFFFFLL;
// Pages written in one transfer.
constexpr uint32_t kPagesPerWrite = 64;

bool AllBlanks(std::string_view key) { return key.find_first_not_of(' ') == std::string_view::npos; }

// One entry of a level: its key, its row reference and the page to its
// right (0 on the leaf level).
struct LevelEntry {
    uint32_t keyIndex = 0;
    uint32_t rightChild = 0;
};

// A key's place in the sort: its first sixteen bytes as two unsigned
// numbers (so that most comparisons need no look at the keys themselves:
// sixteen bytes tell most names apart, and hold all of a short key), then
// the key, then the order it came in.
struct SortEntry {
    uint64_t high = 0;
    uint64_t low = 0;
    uint32_t index = 0;
};

// Bytes [from, from + 8) of the key, big-endian, zeros past its end.
uint64_t KeyWord(std::string_view key, std::size_t from) {
    uint64_t word = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        word = (word << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return word;
}

// Sorts the entries by (high, low), keeping the order of equal ones: a
// least-significant-first radix sort, one pass per byte of the sixteen,
// leaving out the bytes that are the same in every entry (the blanks that
// pad short keys, a common first letter).
void RadixSortByWords(std::vector<SortEntry>& entries) {
    const std::size_t n = entries.size();
    if (n < 2) return;
    auto byteOf = [](const SortEntry& e, unsigned pass) {
        return static_cast<uint8_t>(pass < 8 ? e.low >> (8 * pass) : e.high >> (8 * (pass - 8)));
    };
    std::vector<std::array<uint32_t, 256>> counts(16);
    for (auto& c : counts) c.fill(0);
    for (const SortEntry& e : entries)
        for (unsigned pass = 0; pass < 16; ++pass) ++counts[pass][byteOf(e, pass)];
    std::vector<SortEntry> other(n);
    for (unsigned pass = 0; pass < 16; ++pass) {
        std::array<uint32_t, 256>& count = counts[pass];
        if (count[byteOf(entries[0], pass)] == n) continue;
        uint32_t next = 0;
        for (uint32_t& c : count) next += std::exchange(c, next);
        for (const SortEntry& e : entries) other[count[byteOf(e, pass)]++] = e;
        entries.swap(other);
    }
}

// The order of the keys: ascending, equal keys by the order they came in.
std::vector<uint32_t> SortedOrder(const BulkKeys& keys) {
    const uint32_t count = static_cast<uint32_t>(keys.rowRefs.size());
    std::vector<SortEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view key = keys.Key(i);
        entries[i] = {KeyWord(key, 0), KeyWord(key, 8), i};
    }
    // The entries start in arrival order, which the stable sort keeps for
    // equal first sixteen bytes; a run of those is put in order by the
    // rest of the key (equal keys still by arrival).
    RadixSortByWords(entries);
    const std::size_t rest = keys.width > 16 ? keys.width - 16u : 0u;
    if (rest > 0) {
        auto byRest = [&keys, rest](const SortEntry& a, const SortEntry& b) {
            const int c = std::memcmp(keys.Key(a.index).data() + 16, keys.Key(b.index).data() + 16, rest);
            return c != 0 ? c < 0 : a.index < b.index;
        };
        for (std::size_t from = 0; from < entries.size();) {
            std::size_t to = from + 1;
            while (to < entries.size() && entries[to].high == entries[from].high &&
                   entries[to].low == entries[from].low)
                ++to;
            if (to - from > 1) std::sort(entries.begin() + static_cast<std::ptrdiff_t>(from),
                                         entries.begin() + static_cast<std::ptrdiff_t>(to), byRest);
            from = to;
        }
    }
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = entries[i].index;
    return order;
}

class BulkBuilder {
public:
    BulkBuilder(SessionRecord& session, FileRecord& file, Btree& btree, const BulkKeys& keys)
        : session_(session), file_(file), bt_(btree), g_(btree.Geometry()), keys_(keys) {}

    // Writes the tree of keys_[order[0]], keys_[order[1]], ... (ascending).
    bool Build(const std::vector<uint32_t>& order);

private:
    bool WriteLevel(const std::vector<LevelEntry>& entries, uint32_t firstChild,
                    std::vector<LevelEntry>& separators);
    bool Flush();

    SessionRecord& session_;
    FileRecord& file_;
    Btree& bt_;
    BtreeGeometry g_;
    const BulkKeys& keys_;
    std::vector<uint8_t> pending_;     // pages made but not yet written
    int64_t pendingPosition_ = 0;      // where the first of them goes
    int64_t nextPosition_ = 0;         // where the next page goes
    uint32_t lastPage_ = 0;            // the page made last
};

bool BulkBuilder::Flush() {
    if (pending_.empty()) return true;
    if (!file_.WriteAt(session_, pendingPosition_, pending_.data(),
                       static_cast<uint32_t>(pending_.size()))) {
        AppendError(session_, "File error writing to Btree.");
        return false;
    }
    pendingPosition_ += static_cast<int64_t>(pending_.size());
    pending_.clear();
    return true;
}

bool BulkBuilder::WriteLevel(const std::vector<LevelEntry>& entries, uint32_t firstChild,
                             std::vector<LevelEntry>& separators) {
    const uint64_t n = entries.size();
    const uint64_t slots = g_.Slots();
    const uint64_t d = g_.order;
    // The pages are filled to about three quarters, so that the adds after
    // a rebuild or an import find room in the leaves instead of splitting
    // them at once: as many pages as that takes, but no fewer than hold the
    // level at 2d a page, and no more than leave each at least d.
    const uint64_t fill = std::max<uint64_t>(d, slots * 3 / 4);
    const uint64_t fewest = std::max<uint64_t>(1, (n + slots + 1) / (slots + 1));
    const uint64_t most = (n + 1) / (d + 1);
    const uint64_t filled = n <= slots ? 1 : (n + fill + 1) / (fill + 1);
    const uint64_t pages = std::max(fewest, std::min(filled, most));
    const uint64_t kept = n - (pages - 1);
    const uint64_t base = kept / pages;
    const uint64_t extra = kept % pages;
    separators.clear();
    separators.reserve(static_cast<std::size_t>(pages - 1));

    std::size_t next = 0;
    uint32_t leftmost = firstChild;
    for (uint64_t p = 0; p < pages; ++p) {
        if (nextPosition_ + g_.PageSize() > kMaxPosition) {
            AppendError(session_, "Btree file is too large.");
            return false;
        }
        const std::size_t offset = pending_.size();
        pending_.resize(offset + g_.PageSize());
        BtreePage page(pending_.data() + offset, g_);
        page.FillEmpty();
        const uint32_t position = static_cast<uint32_t>(nextPosition_);
        page.SetSelfReference(position);
        page.SetLeftmostChild(leftmost);
        const uint64_t count = base + (p < extra ? 1 : 0);
        BtreeEntry entry;
        for (uint32_t slot = 1; slot <= count; ++slot, ++next) {
            const uint32_t key = entries[next].keyIndex;
            entry.key.assign(keys_.Key(key));
            entry.rightChild = entries[next].rightChild;
            entry.rowRefs.assign(1, keys_.rowRefs[key]);
            page.WriteEntry(slot, entry);
        }
        if (p + 1 < pages) {
            // The separator between this page and the next one.
            separators.push_back({entries[next].keyIndex, 0});
            leftmost = entries[next].rightChild;
            ++next;
        }
        if (p > 0) separators[p - 1].rightChild = position;
        lastPage_ = position;
        nextPosition_ += g_.PageSize();
        if (pending_.size() >= static_cast<std::size_t>(kPagesPerWrite) * g_.PageSize() &&
            !Flush())
            return false;
    }
    return Flush();
}

bool BulkBuilder::Build(const std::vector<uint32_t>& order) {
    nextPosition_ = pendingPosition_ = bt_.header.columnAreaSize;
    std::vector<LevelEntry> level;
    level.reserve(order.size());
    for (uint32_t index : order) level.push_back({index, 0});
    std::vector<LevelEntry> separators;
    uint32_t firstChild = 0;
    for (;;) {
        const int64_t levelStart = nextPosition_;
        if (!WriteLevel(level, firstChild, separators)) return false;
        if (separators.empty()) break;
        firstChild = static_cast<uint32_t>(levelStart);
        level.swap(separators);
    }

    BtreeHeader header = bt_.header;
    header.rootPosition = lastPage_;
    header.keyCount = static_cast<uint32_t>(order.size());
    header.firstDeleted = 0;
    uint8_t bytes[kBtreeHeaderSize];
    EncodeBtreeHeader(header, bytes);
    if (!file_.WriteAt(session_, 0, bytes, sizeof bytes)) {
        AppendError(session_, "Error writing to Btree.");
        return false;
    }
    bt_.header = header;
    return true;
}

}  // namespace

uint32_t KeySet::Hash(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
}

std::size_t KeySet::Find(std::string_view key, uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot].number != 0 && (slots_[slot].hash != hash || At(slots_[slot].number) != key))
        slot = (slot + 1) & mask;
    return slot;
}

bool KeySet::Contains(std::string_view key) const {
    if (slots_.empty() || key.size() != width_) return false;
    return slots_[Find(key, Hash(key))].number != 0;
}

bool KeySet::Insert(std::string_view key) {
    constexpr std::size_t kFirstSlots = 1024;
    if (width_ == 0) width_ = key.size();
    if (key.size() != width_ || width_ == 0) return false;
    const std::size_t count = bytes_.size() / width_;
    if ((count + 1) * 2 > slots_.size()) {
        // Grown to twice the size, every key placed again by its hash.
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max(kFirstSlots, old.size() * 2), Slot());
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.number == 0) continue;
            std::size_t slot = s.hash & mask;
            while (slots_[slot].number != 0) slot = (slot + 1) & mask;
            slots_[slot] = s;
        }
    }
    const uint32_t hash = Hash(key);
    const std::size_t slot = Find(key, hash);
    if (slots_[slot].number != 0) return false;
    bytes_.insert(bytes_.end(), key.begin(), key.end());
    slots_[slot] = {static_cast<uint32_t>(count + 1), hash};
    return true;
}

void BulkKeys::Start(const Btree& btree) {
    width = btree.header.keyWidth;
    const uint32_t refs = 4u * btree.header.rowRefCount;
    textWidth = btree.unique ? width : (refs <= width ? width - refs : 0);
    bytes.clear();
    rowRefs.clear();
}

void BulkKeys::AddStored(std::string_view key, uint32_t rowRef) {
    bytes.insert(bytes.end(), key.begin(), key.begin() + std::min<std::size_t>(key.size(), width));
    bytes.resize(static_cast<std::size_t>(rowRefs.size() + 1) * width, ' ');
    rowRefs.push_back(rowRef);
}

void BulkKeys::Add(std::string_view key, uint32_t rowRef) {
    const std::size_t at = bytes.size();
    bytes.resize(at + width, ' ');
    std::memcpy(bytes.data() + at, key.data(), std::min<std::size_t>(key.size(), width));
    for (uint32_t i = 0; i < textWidth; ++i) bytes[at + i] = text::UpperChar(bytes[at + i]);
    rowRefs.push_back(rowRef);
}

bool BuildBtreeFromKeys(SessionRecord& session, FileRecord& file, Btree& btree,
                        std::vector<BulkKey>& keys) {
    BulkKeys stored;
    stored.Start(btree);
    stored.bytes.reserve(keys.size() * stored.width);
    stored.rowRefs.reserve(keys.size());
    for (const BulkKey& key : keys) stored.Add(key.key, key.rowRef);
    std::vector<BulkKey>().swap(keys);
    return BuildBtreeFromKeys(session, file, btree, stored);
}

bool BuildBtreeFromKeys(SessionRecord& session, FileRecord& file, Btree& btree, BulkKeys& keys) {
    if (btree.header.magic != kBtreeMagic || btree.pageBuffer.size() != btree.header.pageSize ||
        btree.header.order == 0 || keys.width != btree.header.keyWidth) {
        AppendError(session, "Btree file is damaged.");
        return false;
    }
    btree.pageStack.Clear();
    btree.foundPosition = {};
    if (keys.rowRefs.empty()) return true;
    if (static_cast<int64_t>(keys.rowRefs.size()) > kMaxPosition) {
        AppendError(session, "Btree file is too large.");
        return false;
    }
    const BulkKeys stored = std::move(keys);
    keys = BulkKeys();

    const std::vector<uint32_t> order = SortedOrder(stored);

    // The first key in arrival order that AddKey would have refused: the
    // second of each run of equal keys, or a key of blanks.
    const uint32_t count = static_cast<uint32_t>(stored.rowRefs.size());
    uint32_t refused = count;
    bool refusedBlank = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const uint32_t at = order[i];
        if (at >= refused) continue;
        if (AllBlanks(stored.Key(at))) {
            refused = at;
            refusedBlank = true;
        } else if (i > 0 && stored.Key(order[i - 1]) == stored.Key(at)) {
            refused = at;
            refusedBlank = false;
        }
    }
    if (refused < count) {
        if (refusedBlank) {
            AppendError(session, "Btree error - attempt to add an empty key.");
        } else {
            AppendError(session, "Btree error - attempt to add a duplicate key \"" +
                                     std::string(stored.Key(refused)) + "\".");
        }
        return false;
    }
    return BulkBuilder(session, file, btree, stored).Build(order);
}

}  // namespace vn::engine
