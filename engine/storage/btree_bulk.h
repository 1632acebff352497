// BuildBtreeFromKeys: an index file written bottom-up from all of its keys at
// once, for rebuilding an index from the rows.
//
// The keys are sorted in the tree's key order (unsigned bytes of the stored,
// upper-cased key) and laid out level by level: the leaves first, then each
// level of separators above them, the root last. Every page is written once
// and holds d to 2d keys (the root 1 to 2d), so the file is one that AddKey
// could have produced and every reader works on it unchanged.
//
// Memory: the keys of the one index being built (as given, then side by
// side in one buffer with their sort order) plus one level of separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

struct Btree;
struct SessionRecord;
class FileRecord;

// One key as MakeKey built it, with the row it belongs to.
struct BulkKey {
    std::string key;
    uint32_t rowRef = 0;
};

// Keys side by side as the tree stores them, each w bytes (blank-padded or
// cut, upper-cased over the key text; for a non-unique tree not over the
// trailing RowRef), with their rows: key i is bytes [i * w, (i + 1) * w).
struct BulkKeys {
    uint32_t width = 0;      // w of the tree they were started for
    uint32_t textWidth = 0;  // the part that is upper-cased
    std::vector<char> bytes;
    std::vector<uint32_t> rowRefs;

    // Empties the list for the keys of `btree` (its header read).
    void Start(const Btree& btree);
    // A key as MakeKey built it, with its row.
    void Add(std::string_view key, uint32_t rowRef);
    // A key already in its stored form (w bytes, upper-cased), with its row.
    void AddStored(std::string_view key, uint32_t rowRef);
    std::string_view Key(uint32_t i) const {
        return {bytes.data() + static_cast<std::size_t>(i) * width, width};
    }
};

// Keys of one width (the first key added sets it) with an open-addressed
// table of their numbers (plus one; 0 is a free slot) and hashes (kept, so
// that growing the table hashes nothing again): whether a key was added,
// without a tree to search.
class KeySet {
public:
    // False when the key is there already or has another width (it is not
    // added then).
    bool Insert(std::string_view key);
    bool Contains(std::string_view key) const;
    // The memory the keys and the table take.
    uint64_t Bytes() const { return bytes_.size() + slots_.size() * sizeof(Slot); }

private:
    struct Slot {
        uint32_t number = 0;
        uint32_t hash = 0;
    };
    std::string_view At(uint32_t number) const {
        return std::string_view(bytes_.data() + (number - 1) * width_, width_);
    }
    static uint32_t Hash(std::string_view key);
    // The slot of the key, or the free one where it would go.
    std::size_t Find(std::string_view key, uint32_t hash) const;

    std::size_t width_ = 0;
    std::vector<char> bytes_;
    std::vector<Slot> slots_;
};

// Fills the index file that CreateBtreeFile has just created empty for
// `btree` (and that the caller keeps open) with `keys`, given in the order
// AddKey would have received them. Fails as that run of AddKey calls would,
// with the same message, at the first key it would have refused: a key of
// blanks ("Btree error - attempt to add an empty key.") or a key equal to an
// earlier one ("Btree error - attempt to add a duplicate key "...".");
// nothing is written then. A write that fails ends the build (the file then
// needs rebuilding). `keys` is consumed.
bool BuildBtreeFromKeys(SessionRecord& session, FileRecord& file, Btree& btree,
                        std::vector<BulkKey>& keys);
// The same for keys already side by side (started for this tree: a list
// started for another width gives "Btree file is damaged.").
bool BuildBtreeFromKeys(SessionRecord& session, FileRecord& file, Btree& btree, BulkKeys& keys);

}  // namespace vn::engine
