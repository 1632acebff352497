// B-tree index files: the Btree descriptor and its operations.
//
// A B-tree of order d (Bayer-McCreight) stores fixed-width key texts, each
// with r 32-bit row references (r is always 1), in pages of 2d entries
// (btree_page.cpp has the file layout). Keys compare as unsigned bytes; they
// are stored upper-cased and every search key is upper-cased for the letters
// a to z, so lookups ignore their case. A non-unique tree carries the 4-byte
// RowRef at the end of each key, so its stored keys are all different.
//
// Contract shared by every operation:
// - failures add their messages to the session's error text (the file
//   layer's own message first where a transfer failed) and return false;
// - FindKey, AddKey and DeleteKey open the index file when it is not open
//   and close it again before returning; a file the caller opened stays open;
// - a page write that fails ends the operation; pages already written stay
//   written and the index needs rebuilding;
// - a damaged file (child pointers that loop or leave the file's pages,
//   self references that disagree with where a page lies, a header that lies)
//   gives "Btree file is damaged." and a clean failure: every descent is
//   bounded and nothing is read or written outside the page area.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/btree_bulk.h"
#include "engine/storage/btree_page.h"

namespace vn::engine {

struct SessionRecord;
class FileRecord;

// No tree is deeper than this: a descent that would go further meets a loop.
constexpr std::size_t kBtreeMaxDepth = 64;

// One key column as the schema layer gives it: "TABLE.COLUMN" and its width
// in the key (a Date column counts 8).
struct BtreeKeyColumn {
    std::string qualifiedName;
    uint16_t width = 0;
};

// What a set of page copies was read under. They are the file's pages as
// long as the same session reads through the same file record and the
// file's change count (FileRecord::ChangeCount) is still the one they were
// read at.
struct PageCopiesStamp {
    const SessionRecord* session = nullptr;
    const FileRecord* file = nullptr;
    uint64_t changeCount = 0;

    bool Holds(const SessionRecord& s, const FileRecord& f, uint64_t count) const {
        return file == &f && session == &s && changeCount == count;
    }
};

// The pages on the path of the last search, root first. An element is a
// copy of its own, or a view of a copy the tree's InnerPageCache keeps
// (inner pages are not copied on every descent); At gives an element its
// own copy before anything changes it, and the cache has the views take
// their own copies (OwnViews) before it changes or reuses a copy they view.
// Buffers are kept for reuse between searches.
//
// A find that ends with the file unchanged stamps the path (Stamp): while
// the stamp holds, the path is still a path of the file, so the next find
// for the key it settled on (the keyed step to the next or previous key)
// continues from it instead of descending again. Clearing the stack and
// every add or delete end the stamp.
//
// The stack may also remember the stored key and the file of a search that
// found nothing, so that an insert of that key can start from the path
// instead of searching again (AddKeyAfterFind). Clearing the stack, as every
// search does first, forgets it.
class PageStack {
public:
    PageStack() = default;
    // A copy owns a copy of every page, the viewed ones too.
    PageStack(const PageStack& other);
    PageStack& operator=(const PageStack& other);
    PageStack(PageStack&&) = default;
    PageStack& operator=(PageStack&&) = default;

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        size_ = 0;
        Forget();
        Unstamp();
    }
    // Keeps the first `size` elements (no more than there are).
    void Truncate(std::size_t size) { size_ = std::min(size, size_); }
    // A new element of `pageSize` bytes at the top, a copy of its own.
    uint8_t* Push(std::size_t pageSize);
    // A new element at the top that views `pageSize` bytes kept elsewhere.
    void PushView(const uint8_t* bytes, std::size_t pageSize);
    void Pop() {
        if (size_ > 0) --size_;
    }
    // The bytes of an element, to read.
    const uint8_t* View(std::size_t element) const { return elements_[element].view; }
    // The bytes of an element, to change: its own copy (made now for a view).
    uint8_t* At(std::size_t element);
    // Every element below the size that views bytes kept elsewhere takes a
    // copy of its own.
    void OwnViews();
    // Frees the buffers as well.
    void Release() {
        elements_.clear();
        size_ = 0;
        Forget();
        Unstamp();
    }

    void Stamp(const PageCopiesStamp& stamp) {
        stamp_ = stamp;
        stamped_ = true;
    }
    void Unstamp() { stamped_ = false; }
    bool Current(const SessionRecord& session, const FileRecord& file, uint64_t count) const {
        return stamped_ && stamp_.Holds(session, file, count);
    }

    // The path is that of a search for `storedKey` in `file` that found
    // nothing (the insert position of the key).
    void Remember(std::string_view storedKey, const FileRecord* file) {
        searchedKey_.assign(storedKey);
        searchedFile_ = file;
    }
    bool Holds(std::string_view storedKey, const FileRecord* file) const {
        return searchedFile_ && searchedFile_ == file && size_ > 0 && searchedKey_ == storedKey;
    }
    void Forget() { searchedFile_ = nullptr; }

private:
    struct Element {
        std::vector<uint8_t> own;
        const uint8_t* view = nullptr;  // own.data(), or bytes kept elsewhere
        std::size_t size = 0;
        bool Owned() const { return view == own.data(); }
    };
    std::vector<Element> elements_;
    std::size_t size_ = 0;
    std::string searchedKey_;
    const FileRecord* searchedFile_ = nullptr;
    PageCopiesStamp stamp_;
    bool stamped_ = false;
};

// Copies of the tree's inner (non-leaf) pages, so that a search reads from
// the file only the leaf at the end of its path. Bounded: at most kPages
// pages and kBytes bytes; when full, the oldest copy makes room. Every copy
// holds under one stamp; an operation under another one drops them all.
// The tree's own writes keep them (Wrote): a write to the file by anyone
// else changes its count and so empties the cache.
//
// The tree's PageStack may view the copies: every call that changes or
// reuses a copy is given the stack (`viewers`) and has its views take their
// own copies first.
class InnerPageCache {
public:
    static constexpr std::size_t kPages = 64;
    static constexpr std::size_t kBytes = 128 * 1024;

    // Drops the copies unless they hold under `stamp`, which the cache then
    // takes.
    void Validate(const PageCopiesStamp& stamp, PageStack& viewers);
    // The copies hold: the file's count is still the stamp's.
    bool Current() const;
    // The copy of the page at `position`, or null.
    const uint8_t* Find(uint32_t position) const;
    // Keeps a copy of an inner page just read or written (pageSize bytes at
    // `bytes`), when the copies hold.
    void Keep(uint32_t position, const uint8_t* bytes, std::size_t pageSize, PageStack& viewers);
    // The tree wrote `count` bytes at `position` while the copies held, and
    // nothing else changed the file since: `page` is the page written there
    // (null for bytes that are no page, such as the header). The copy of
    // the page follows it (an inner page is kept, a leaf or deleted page
    // drops the copies), and the cache takes the file's new count
    // `changeCount`.
    void Wrote(uint32_t position, const uint8_t* page, std::size_t pageSize, uint64_t changeCount,
               PageStack& viewers);
    // Drops the copies and frees their memory (the PageStack must view none
    // of them: release it first).
    void Release();

private:
    // The slot that holds the copy of the page at `position`, or the number
    // of copies when none does.
    std::size_t IndexOf(uint32_t position) const;
    // One bit per group of positions, set for every position kept (and
    // perhaps for some no longer kept): a clear bit means no copy.
    static std::size_t MarkBit(uint32_t position);
    void Mark(uint32_t position);
    void RemarkAll();

    PageCopiesStamp stamp_;
    bool valid_ = false;
    std::size_t pageSize_ = 0;
    std::size_t next_ = 0;  // the slot the next copy takes once full
    std::vector<uint32_t> positions_;
    std::array<uint64_t, 4> marks_{};
    std::vector<uint8_t> bytes_;
};

// The PageStack element and slot of the key the last FindKey settled on.
struct FoundPosition {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t element = kNone;
    uint32_t slot = 0;
};

// What FindKey settled on.
struct FindResult {
    bool found = false;
    std::string key;                // w characters, or empty
    std::vector<uint32_t> rowRefs;  // r of them (at most 100); none with an empty key
};

struct Btree;

// A descriptor's place in the list of live descriptors (btree.cpp). It
// belongs to the object, not to its value: copying a descriptor copies
// nothing of it.
struct BtreeLiveLink {
    Btree* previous = nullptr;
    Btree* next = nullptr;

    BtreeLiveLink() = default;
    BtreeLiveLink(const BtreeLiveLink&) {}
    BtreeLiveLink& operator=(const BtreeLiveLink&) { return *this; }
};

// Keys added to an empty tree inside a transaction, held back instead of
// inserted one by one (AddKey): the session that added them, the keys in
// the order they came, and for a unique tree the same keys in a set, which
// refuses a duplicate as the tree would.
struct HeldKeys {
    const SessionRecord* session = nullptr;
    BulkKeys keys;
    KeySet unique;
};

// A descriptor's held keys. They belong to the object, not to its value: a
// copy of a descriptor holds none. The slots that hold keys are counted
// (AnyHeldKeys).
class HeldKeysSlot {
public:
    HeldKeysSlot() = default;
    HeldKeysSlot(const HeldKeysSlot&) {}
    HeldKeysSlot& operator=(const HeldKeysSlot&) { return *this; }
    HeldKeysSlot(HeldKeysSlot&& other) noexcept : keys_(std::move(other.keys_)) {}
    HeldKeysSlot& operator=(HeldKeysSlot&& other) noexcept;
    ~HeldKeysSlot() { Reset(); }

    HeldKeys* get() const { return keys_.get(); }
    explicit operator bool() const { return keys_ != nullptr; }
    HeldKeys* operator->() const { return keys_.get(); }
    void Set(std::unique_ptr<HeldKeys> keys);
    std::unique_ptr<HeldKeys> Take();
    void Reset() { Take(); }

private:
    std::unique_ptr<HeldKeys> keys_;
};

// Whether any descriptor holds keys back, for any session.
bool AnyHeldKeys();

// The in-memory descriptor of one index (owned by its IndexDef).
//
// The header is a copy of the file's, updated by AddKey and DeleteKey as
// they write it. Inside a transaction those writes are only pending, so a
// rollback would leave the copy describing pages the file never got: every
// live descriptor is therefore listed with the file it was created or opened
// on, and the rollback has the headers of the files it wrote read again
// (RereadBtreeHeaders).
struct Btree {
    BtreeHeader header;                     // all 0 until created or opened
    std::vector<BtreeKeyColumn> keyColumns; // key order; filled by the schema layer
    bool unique = true;                     // false: keys end with their RowRef
    PageStack pageStack;
    FoundPosition foundPosition;
    InnerPageCache innerPages;
    std::vector<uint8_t> pageBuffer;        // one page; allocated by ComputeLayout
    uint16_t tag = 0;                       // the caller's tag word, never interpreted
    // The index file last created or opened: its DOS path and FileIdentity
    // (both empty until then).
    std::string fileName;
    std::string fileIdentity;
    // The header could not be read again after a rollback: the next find,
    // add or delete opens the file first.
    bool reopenNeeded = false;
    // Buffers reused from one operation to the next: the stored form of the
    // key in hand, the entry an insert carries up the path, and a result
    // for callers that only ask whether a key is there.
    std::string keyBuffer;
    BtreeEntry entryBuffer;
    FindResult lookupResult;
    // The siblings a delete balances with, and the entry bytes a split
    // divides or a rotation moves.
    std::vector<uint8_t> leftSibling;
    std::vector<uint8_t> rightSibling;
    std::vector<uint8_t> splitRun;
    BtreeLiveLink live;
    HeldKeysSlot held;

    Btree();
    Btree(const Btree& other);
    Btree(Btree&& other);
    Btree& operator=(const Btree& other) = default;
    Btree& operator=(Btree&& other) = default;
    ~Btree();

    BtreeGeometry Geometry() const {
        return {header.order, header.keyWidth, header.rowRefCount};
    }
};

// Null when memory is short.
std::unique_ptr<Btree> NewBtree();
void DisposeBtree(std::unique_ptr<Btree>& btree);

// Fills key width, column count, order (only when 0), page size and magic
// from the key columns; clears the PageStack and found position; allocates
// the page buffer. "The column list has not yet been created", "Size of a
// Btree key must be less than 250 bytes" (a width of exactly 250 is taken).
bool ComputeLayout(SessionRecord& session, Btree& btree);

// Creates (truncates) the index file with its header, the column names and
// one empty root page. `rowRefCount` is r (1). `presetOrder` 0 computes the
// order from the entry size; any other value forces it (tests and
// benchmarks build deep trees that way).
bool CreateBtreeFile(SessionRecord& session, std::string_view fileName, Btree& btree,
                     uint16_t rowRefCount, uint16_t tag, uint8_t presetOrder = 0);

// Reads the header of an existing index file into the descriptor and runs
// ComputeLayout. A header that does not fit the key columns or the file
// (magic, column count, order, width, page size, root) gives "Btree file is
// damaged." and false; the descriptor is then unusable until opened again.
bool OpenBtreeFile(SessionRecord& session, std::string_view fileName, Btree& btree,
                   uint16_t tag);

// Looks a key up. Actions: "=" the first key beginning with the search key
// ("=" on a non-unique tree compares the key text without the RowRef);
// ">=" that one or else the next greater; ">" the key after; "<=" and "<"
// likewise backwards; ":=" as ">=", found only when the result begins with
// the search key. The action is cut to 10 characters.
// True when the search ran: `result` holds found and the key and row
// references of the entry the search settled on (for ":=" and a non-unique
// "=" that may be the next key, with found false; empty when there is none),
// and the descriptor's found position and PageStack are left on it. False
// (messages added) when it failed; `result` is then empty and not found.
bool FindKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view action,
             std::string_view searchKey, FindResult& result);

// Inserts a key (w bytes as MakeKey builds them; a shorter key is padded with
// blanks, a longer one cut) with its row references (fewer than r: zeros).
//
// Inside a transaction, a key added to a tree that is empty as
// CreateBtreeFile made it (one empty root, nothing deleted, r = 1) is held
// back, and so are the session's next keys for the tree: they are written as
// a whole tree (BuildBtreeFromKeys), each page once, when anything else uses
// the tree in that session (a find, a delete), when the transaction commits,
// when a write guards itself, or when they pass a bound on their memory.
// Refusals come when the key is added, as without holding (a key of blanks,
// a duplicate in a unique tree). Other sessions, which do not see the
// transaction's writes, see the empty tree; a rollback forgets the keys.
// The tree written holds the same keys, its pages filled as the index
// rebuild fills them.
bool AddKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key,
            std::span<const uint32_t> rowRefs);

// AddKey for the key of the last FindKey on this descriptor and file, made
// with the key's full width on a unique tree and finding nothing: the insert
// takes over that search's path instead of descending again. The caller
// promises that nothing has written the file since that search (the
// descriptor's own operations forget the path themselves); in any other
// case this is AddKey.
bool AddKeyAfterFind(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key,
                     std::span<const uint32_t> rowRefs);

// Removes a key (padded or cut to w bytes as for AddKey).
bool DeleteKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key);

// Whether the tree holds a key that begins with `prefix`: FindKey ":=" and
// its found. Where held keys can tell (a unique tree, a prefix of the full
// width) they answer without writing them; the descriptor's path and found
// position are then cleared, so the next find searches afresh.
bool HasKeyBeginning(SessionRecord& session, FileRecord& file, Btree& btree,
                     std::string_view prefix, bool& found);

// Writes the keys every live descriptor holds back for the session into
// their trees, through the transaction's log; false after the messages (a
// tree may then be partly written: the transaction must be rolled back).
bool WriteHeldKeys(SessionRecord& session);
// Forgets the keys held back for the session (its transaction ends without
// them).
void DropHeldKeys(const SessionRecord& session);
// The bound on the memory one descriptor's held keys may take before they
// are written (0: the default, 32 MB). For the tests.
void SetHeldKeyLimit(uint64_t bytes);

// For the transaction unit, once per file a rolled-back transaction wrote:
// every live descriptor bound to the file (by FileIdentity) reads its header
// again from the disk, as OpenBtreeFile does, without adding messages
// anywhere. A descriptor whose file cannot be opened or whose header no
// longer fits is marked for a re-open at its next operation, which then
// fails with OpenBtreeFile's messages ("Btree file not found.", "Btree file
// is damaged.") when it still cannot. Descriptors bound to other files are
// not touched.
void RereadBtreeHeaders(const std::string& fileIdentity);

}  // namespace vn::engine
