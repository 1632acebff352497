/*
 * Walks a B-tree index file without changing it and returns its structural faults as text, an
 * empty list when none is found. Both entry points supply a way to read bytes, one from memory and
 * one from an open file, so the same walk serves either. The header is judged first, because page
 * size and positions come from it and the rest is skipped if it is unsound. A recursive in-order
 * walk from the root then checks pages and keys while recording the positions it reaches. The
 * chain of deleted pages is followed last, as it is compared with those positions.
 */
#include "engine/storage/btree_check.h"

#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>

#include "engine/core/file_layer.h"
#include "engine/storage/btree.h"
#include "engine/storage/btree_page.h"

namespace vn::engine {

namespace {

// Further problems are dropped once the list is this long, but the walk itself goes on, so a badly
// damaged file still gives a bounded report.
constexpr std::size_t kMaxProblems = 100;

// Reads `count` bytes at a position; false when they cannot be read.
using ReadBytes = std::function<bool(int64_t position, uint8_t* buffer, uint32_t count)>;

// Serves a single Run: the visited pages, last key and key count build up and are not reset, so a
// second Run would report the root as reached twice.
class Checker {
public:
    Checker(int64_t fileSize, ReadBytes read) : fileSize_(fileSize), read_(std::move(read)) {}

    std::vector<std::string> Run();

private:
    void Problem(std::string text) {
        if (problems_.size() < kMaxProblems) problems_.push_back(std::move(text));
    }
    static std::string At(int64_t position) { return "page " + std::to_string(position); }
    // True only for a page boundary with a whole page inside the file. With an area start of 1000,
    // pages of 200 and a file of 1600 bytes, 1400 passes, 1500 is off the boundary and 1600 would
    // end at 1800. It divides by the page size, so it is called only after the header fields have
    // passed.
    bool Placed(int64_t position) const {
        return position >= areaStart_ && (position - areaStart_) % g_.PageSize() == 0 &&
               position + g_.PageSize() <= fileSize_;
    }
    bool HeaderSound();
    void Visit(int64_t position, std::size_t depth);
    void CheckKey(std::string_view key, int64_t position, uint32_t slot);
    void CheckDeletedChain();

    int64_t fileSize_;
    ReadBytes read_;
    std::vector<std::string> problems_;
    BtreeHeader header_;
    BtreeGeometry g_;
    int64_t areaStart_ = 0;
    std::unordered_set<int64_t> live_;
    // Empty until the first key is met, which has nothing before it to compare with.
    std::optional<std::string> lastKey_;
    // Set by the first leaf reached; later leaves must lie at the same depth.
    std::optional<std::size_t> leafDepth_;
    uint64_t keys_ = 0;
};

bool Checker::HeaderSound() {
    if (fileSize_ < static_cast<int64_t>(kBtreeHeaderSize)) {
        Problem("the file is shorter than its header");
        return false;
    }
    uint8_t bytes[kBtreeHeaderSize];
    if (!read_(0, bytes, sizeof bytes)) {
        Problem("the header cannot be read");
        return false;
    }
    header_ = DecodeBtreeHeader(bytes);
    // Built from the unchecked fields because the page size check below compares the stored size
    // with the one this geometry gives.
    g_ = {header_.order, header_.keyWidth, header_.rowRefCount};
    areaStart_ = header_.columnAreaSize;
    bool sound = true;
    // Records a failure without returning, so one run reports all the bad header fields together.
    auto require = [&](bool condition, std::string text) {
        if (!condition) {
            Problem(std::move(text));
            sound = false;
        }
    };
    require(header_.magic == kBtreeMagic, "magic number " + std::to_string(header_.magic));
    require(header_.columnCount >= 1, "no key columns");
    require(header_.columnAreaSize == kBtreeColumnAreaPerColumn * header_.columnCount,
            "column area of " + std::to_string(header_.columnAreaSize) + " bytes for " +
                std::to_string(header_.columnCount) + " columns");
    require(header_.order >= 1, "order 0");
    require(header_.keyWidth <= kBtreeMaxKeyWidth,
            "key width " + std::to_string(header_.keyWidth));
    require(header_.rowRefCount >= 1 && header_.rowRefCount <= kBtreeMaxRowRefs,
            std::to_string(header_.rowRefCount) + " row references per entry");
    require(header_.pageSize == g_.PageSize(),
            "page size " + std::to_string(header_.pageSize) + " where order and width give " +
                std::to_string(g_.PageSize()));
    if (!sound) return false;
    if (!Placed(header_.rootPosition)) {
        Problem("root " + At(header_.rootPosition) + " is not a page of the file");
        return false;
    }
    return true;
}

// Relies on being called in tree order across page borders: a left leaf ending in K, the separator
// M, then a right leaf starting with P. The order is strict, so an equal key is reported too.
void Checker::CheckKey(std::string_view key, int64_t position, uint32_t slot) {
    ++keys_;
    if (lastKey_ && !(*lastKey_ < key))
        Problem(At(position) + " entry " + std::to_string(slot) + ": key \"" + std::string(key) +
                "\" does not follow \"" + *lastKey_ + "\"");
    // A copy, since the key's bytes lie in a page buffer that is freed when its Visit returns.
    lastKey_ = std::string(key);
}

// Checks the page and then its subtree, going down to a child between the keys that surround it. A
// page that fails one of the early tests is left with its subtree, while the caller carries on
// with the next entry.
void Checker::Visit(int64_t position, std::size_t depth) {
    if (depth >= kBtreeMaxDepth) {
        Problem(At(position) + " lies deeper than " + std::to_string(kBtreeMaxDepth) + " levels");
        return;
    }
    if (!Placed(position)) {
        Problem(At(position) + " is not a page of the file");
        return;
    }
    // Entered before the page is read, so an unreadable page still counts as live. Stopping here
    // ends cycles and keeps a shared subtree's keys from being counted twice.
    if (!live_.insert(position).second) {
        Problem(At(position) + " is reached twice");
        return;
    }
    // Each level of the recursion needs its own buffer, as the remaining entries are read after
    // the child visits return.
    std::vector<uint8_t> bytes(g_.PageSize());
    if (!read_(position, bytes.data(), g_.PageSize())) {
        Problem(At(position) + " cannot be read");
        return;
    }
    BtreePage page(bytes.data(), g_);
    if (page.IsDeleted()) {
        Problem(At(position) + " is live but marked deleted");
        return;
    }
    if (page.SelfReference() != position)
        Problem(At(position) + " has self reference " + std::to_string(page.SelfReference()));

    const uint32_t count = page.KeyCount();
    // Slots past the counted keys must be empty, with zeros in the bytes after the key. Each flag
    // limits its kind of fault to one report per page: with 3 keys and slots 6 and 7 in use, only
    // slot 6 is named.
    bool gap = false, dirty = false;
    for (uint32_t slot = count + 1; slot <= g_.Slots(); ++slot) {
        if (!page.IsEmptyEntry(slot)) {
            if (!gap) Problem(At(position) + " entry " + std::to_string(slot) + " is used after an empty one");
            gap = true;
            continue;
        }
        const uint8_t* entry = page.EntryBytes(slot);
        bool clean = true;
        for (uint32_t i = g_.keyWidth; i < g_.EntrySize(); ++i) clean = clean && entry[i] == 0;
        if (!clean && !dirty)
            Problem(At(position) + " empty entry " + std::to_string(slot) +
                    " has a child or row reference");
        dirty = dirty || !clean;
    }

    const bool isRoot = position == header_.rootPosition;
    const bool leaf = page.IsLeaf();
    // The root may hold fewer keys than the order, and none at all if it is a leaf, which is how
    // an empty tree looks.
    if (isRoot) {
        if (count == 0 && !leaf) Problem("the root " + At(position) + " is an inner page without keys");
    } else if (count < g_.order) {
        Problem(At(position) + " holds " + std::to_string(count) + " keys, fewer than the order " +
                std::to_string(g_.order));
    }

    if (leaf) {
        if (!leafDepth_) leafDepth_ = depth;
        if (*leafDepth_ != depth)
            Problem("leaf " + At(position) + " lies at depth " + std::to_string(depth) +
                    ", another leaf at " + std::to_string(*leafDepth_));
        for (uint32_t slot = 1; slot <= count; ++slot) {
            if (page.RightChild(slot) != 0)
                Problem("leaf " + At(position) + " entry " + std::to_string(slot) + " has a child");
            CheckKey(page.KeyBytes(slot), position, slot);
        }
        return;
    }
    Visit(page.LeftmostChild(), depth + 1);
    for (uint32_t slot = 1; slot <= count; ++slot) {
        CheckKey(page.KeyBytes(slot), position, slot);
        if (page.RightChild(slot) == 0) {
            Problem("inner " + At(position) + " entry " + std::to_string(slot) + " has no child");
            continue;
        }
        Visit(page.RightChild(slot), depth + 1);
    }
}

// Needs the live positions gathered by Visit. Position 0 ends the chain. A bad position, a loop, a
// failed read or a missing mark stops the walk, since the next link could not be relied on; a live
// page or a wrong self reference is only reported.
void Checker::CheckDeletedChain() {
    std::unordered_set<int64_t> chain;
    for (int64_t position = header_.firstDeleted; position != 0;) {
        if (!Placed(position)) {
            Problem("deleted chain: " + At(position) + " is not a page of the file");
            return;
        }
        if (!chain.insert(position).second) {
            Problem("deleted chain loops at " + At(position));
            return;
        }
        if (live_.count(position)) Problem(At(position) + " is both live and on the deleted chain");
        // Only the start of the page is read: self reference at byte 0, deleted mark at 4, next
        // page of the chain at 8.
        uint8_t head[12];
        if (!read_(position, head, sizeof head)) {
            Problem("deleted chain: " + At(position) + " cannot be read");
            return;
        }
        if (LoadLe32(head + 4) != kBtreeDeletedMark) {
            Problem("deleted chain: " + At(position) + " is not marked deleted");
            return;
        }
        if (LoadLe32(head) != position)
            Problem("deleted chain: " + At(position) + " has self reference " +
                    std::to_string(LoadLe32(head)));
        position = LoadLe32(head + 8);
    }
}

std::vector<std::string> Checker::Run() {
    if (!HeaderSound()) return problems_;
    Visit(header_.rootPosition, 0);
    // Keys under a page that was not walked are missing from this count, so a mismatch can follow
    // from a problem already listed.
    if (keys_ != header_.keyCount)
        Problem("the header counts " + std::to_string(header_.keyCount) + " keys, the tree holds " +
                std::to_string(keys_));
    CheckDeletedChain();
    return problems_;
}

}  // namespace

std::vector<std::string> CheckBtreeImage(std::string_view fileBytes) {
    const int64_t size = static_cast<int64_t>(fileBytes.size());
    return Checker(size, [fileBytes, size](int64_t position, uint8_t* buffer, uint32_t count) {
               // The sum is made in 64 bits, so a large position plus the count does not wrap
               // round past the size test.
               if (position < 0 || position + count > size) return false;
               std::memcpy(buffer, fileBytes.data() + position, count);
               return true;
           })
        .Run();
}

std::vector<std::string> CheckBtree(SessionRecord& session, FileRecord& file) {
    // A file that was already open stays open for its owner; only one opened here is closed again.
    const bool opened = !file.IsOpen();
    if (opened && !file.Open()) return {"the file cannot be opened"};
    std::vector<std::string> problems =
        Checker(file.Size(session), [&](int64_t position, uint8_t* buffer, uint32_t count) {
            return file.ReadAt(session, position, buffer, count);
        }).Run();
    if (opened) file.Close();
    return problems;
}

}  // namespace vn::engine
