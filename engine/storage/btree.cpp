// B-tree operations: create, open, find, add, delete.
//
// Design notes:
// 1. Pages are reached only through stored positions. Before a page is read
//    its position is checked: at or after the page area start, a whole
//    number of pages into the page area, and the page wholly inside the
//    file; after the read its self reference must equal the position. A
//    page is written only at such a position or at the first page position
//    at or after the end of the file (a new page).
// 2. Every search starts from the root and pushes one page per level on the
//    PageStack; no descent passes kBtreeMaxDepth levels, so a child pointer
//    that loops ends in "Btree file is damaged.", never in a hang. Inner
//    pages come from the descriptor's InnerPageCache when it holds them (the
//    stack views the cached copy); only the leaf is read from the file.
// 3. AddKey and DeleteKey work on the PageStack pages of the path that
//    their "=" search left, so they walk back up without reading again; only
//    the siblings of an underflowing page are read afresh. A page is changed
//    only in a copy of its own (PageStack::At) and reaches the file through
//    WritePage.
// 4. The in-memory header is the truth between operations; AddKey and
//    DeleteKey write it back at their end (a root collapse writes it at
//    once).
// 5. Inside a transaction that header write is only pending. Every live
//    descriptor sits on one list with the identity of its file, so that a
//    rollback can have the descriptors of the files it wrote read their
//    headers again (RereadBtreeHeaders); a commit needs nothing, the file
//    then holds what the descriptor says. The list is a linked list through
//    the descriptors themselves: joining and leaving it never fails.
// 6. Page copies kept between operations (the stamped path, the inner
//    pages) are trusted only while the file's change count, the session and
//    the file record are those they were read under: any write to the file,
//    a commit or rollback, the file opened afresh changes the count. The
//    tree's own writes keep the inner pages: each one that finds them
//    current updates the copy of the page written and takes the new count
//    (Write). AddKey and DeleteKey change the path's copies in place, so
//    they end the path's stamp before they start.
#include "engine/storage/btree.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

constexpr std::string_view kDamaged = "Btree file is damaged.";
constexpr std::string_view kFindError = "Btree error in find.";
constexpr std::string_view kOrderExceeded = "Key count greater than the Btree order";
constexpr std::string_view kPageStackEmpty = "Page stack is empty";
constexpr std::string_view kWriteHeaderError = "Error writing to Btree.";
constexpr std::string_view kWritePageError = "File error writing to Btree.";
constexpr std::string_view kFileNotFound = "Btree file not found.";
// Column names are cut to this length so that they always end before the
// page area (23 + 233 bytes per column never pass 256 per column).
constexpr std::size_t kColumnNameMax = 232;
// The largest position a 32-bit page reference can hold.
constexpr int64_t kMaxPosition = 0xFFFFFFFFLL;

void UpperCaseFirst(std::string& key, std::size_t count) {
    count = std::min(count, key.size());
    for (std::size_t i = 0; i < count; ++i) key[i] = text::UpperChar(key[i]);
}

std::string TrimBlanks(std::string_view key) {
    std::size_t first = key.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = key.find_last_not_of(' ');
    return std::string(key.substr(first, last - first + 1));
}

using text::Quoted;

// The structural failures of DeleteKey: "DeleteKey" : "<text>".
std::string DeletePrefixed(std::string_view text) { return "\"DeleteKey\" : " + Quoted(text); }

bool AllBlanks(std::string_view key) { return key.find_first_not_of(' ') == std::string_view::npos; }

// Opens the caller's file for the length of one operation when it is not
// open, and closes it again.
class OpenForOperation {
public:
    explicit OpenForOperation(FileRecord& file) : file_(file) {
        if (file_.IsOpen()) ok_ = true;
        else ok_ = opened_ = file_.Open();
    }
    ~OpenForOperation() {
        if (opened_) file_.Pause();
    }
    bool Ok() const { return ok_; }

private:
    FileRecord& file_;
    bool opened_ = false;
    bool ok_ = false;
};

// Releases a file record made by create or open, whatever the outcome.
class ReleaseOnExit {
public:
    ReleaseOnExit(SessionRecord& session, FileRecordPtr& file) : session_(session), file_(file) {}
    ~ReleaseOnExit() { ReleaseFileRecord(session_, std::move(file_)); }

private:
    SessionRecord& session_;
    FileRecordPtr& file_;
};

// The descriptor's layout is whole: created or opened, and ComputeLayout
// has allocated its page buffer.
bool LayoutUsable(const Btree& btree) {
    const BtreeHeader& h = btree.header;
    BtreeGeometry g = btree.Geometry();
    return h.magic == kBtreeMagic && h.order >= 1 && h.rowRefCount >= 1 &&
           h.rowRefCount <= kBtreeMaxRowRefs && h.columnCount >= 1 &&
           h.columnAreaSize == kBtreeColumnAreaPerColumn * h.columnCount &&
           h.pageSize == g.PageSize() && btree.pageBuffer.size() == h.pageSize;
}

bool WriteHeader(SessionRecord& session, FileRecord& file, const BtreeHeader& header) {
    uint8_t bytes[kBtreeHeaderSize];
    EncodeBtreeHeader(header, bytes);
    return file.WriteAt(session, 0, bytes, sizeof bytes);
}

// One find, add or delete on a usable descriptor and an open file.
class BtreeOperation {
public:
    // The result goes to `result` (the descriptor's own lookup result when
    // none is given).
    BtreeOperation(SessionRecord& session, FileRecord& file, Btree& btree,
                   FindResult* result = nullptr)
        : session_(session), file_(file), bt_(btree), g_(btree.Geometry()),
          stamp_{&session, &file, file.ChangeCount()},
          result_(result ? *result : btree.lookupResult) {
        bt_.innerPages.Validate(stamp_, bt_.pageStack);
        ClearResult();
    }

    // The stamp of what this operation reads; the file must not have
    // changed since the operation began for it to hold.
    bool Unchanged() const { return file_.ChangeCount() == stamp_.changeCount; }
    const PageCopiesStamp& Stamp() const { return stamp_; }

    // ">" (forward) or "<" from the entry the last find settled on, when
    // that entry holds `key` and the path to it is stamped for this
    // operation: Search's result, without descending again.
    enum class Step { kNotTaken, kDone, kFailed };
    Step StepFromFound(std::string_view key, bool forward);

    // The descent and the choice of the result key (FindKey's search).
    bool Search(std::string_view action, std::string_view key);
    const FindResult& Result() const { return result_; }
    // Empty and not found; the buffers are kept.
    void ClearResult() {
        result_.found = false;
        result_.key.clear();
        result_.rowRefs.clear();
    }

    // `searched`: the PageStack already holds the path of a search for
    // this key that found nothing.
    bool Insert(const std::string& key, std::span<const uint32_t> rowRefs, bool searched = false);
    bool Remove(const std::string& key);

private:
    enum class Balance { kDone, kSkipped, kFailed };

    void Fail(std::string_view text) { AppendError(session_, text); }
    bool FailPrefixed(std::string_view text) {
        Fail(DeletePrefixed(text));
        return false;
    }
    BtreePage Page(uint8_t* bytes) const { return BtreePage(bytes, g_); }
    // A page of the path, to read.
    BtreePageView StackPage(std::size_t element) const {
        return BtreePageView(bt_.pageStack.View(element), g_);
    }
    // A page of the path, to change (its own copy).
    BtreePage MutableStackPage(std::size_t element) { return Page(bt_.pageStack.At(element)); }
    int64_t PageAreaStart() const { return bt_.header.columnAreaSize; }
    bool IsRoot(const BtreePageView& page) const {
        return page.SelfReference() == bt_.header.rootPosition;
    }

    bool PageAligned(int64_t position) const {
        return position >= PageAreaStart() && (position - PageAreaStart()) % g_.PageSize() == 0;
    }
    // A page wholly inside the file.
    bool PagePlaced(int64_t position) const {
        return PageAligned(position) && position + g_.PageSize() <= file_.Size(session_);
    }
    // The first page position at or after the end of the file.
    int64_t EndOfPages() const {
        int64_t used = std::max<int64_t>(file_.Size(session_) - PageAreaStart(), 0);
        int64_t pages = (used + g_.PageSize() - 1) / g_.PageSize();
        return PageAreaStart() + pages * g_.PageSize();
    }

    bool ReadPage(int64_t position, uint8_t* bytes);
    // Writes bytes to the file; the inner-page cache follows (`page`: the
    // page at `pagePosition` that the bytes belong to, or null for the
    // header).
    bool Write(int64_t position, const uint8_t* bytes, uint32_t count, const uint8_t* page,
               uint32_t pagePosition);
    bool WriteTreeHeader() {
        uint8_t bytes[kBtreeHeaderSize];
        EncodeBtreeHeader(bt_.header, bytes);
        return Write(0, bytes, sizeof bytes, nullptr, 0);
    }
    // Writes the bytes of the page in `range`; the caller guarantees that
    // the file already holds every other byte of it (the page was read from
    // the file, or is a copy the tree keeps current, and only `range`
    // changed since).
    bool WritePage(const BtreePage& page, PageRange range);
    bool WritePage(const BtreePage& page) { return WritePage(page, page.Whole()); }
    bool WritePage(const BtreePage& page, std::string_view failure) {
        if (WritePage(page)) return true;
        Fail(failure);
        return false;
    }
    bool WritePage(const BtreePage& page, PageRange range, std::string_view failure) {
        if (WritePage(page, range)) return true;
        Fail(failure);
        return false;
    }
    bool NewPagePosition(uint32_t& position);
    bool CheckSlot(uint32_t slot) {
        if (slot >= 1 && slot <= g_.Slots()) return true;
        Fail(kOrderExceeded);
        return false;
    }
    // Entries slot..2d-1 move up one; the entry goes to slot. `changed`:
    // the bytes that changed.
    bool InsertEntry(BtreePage& page, uint32_t slot, const BtreeEntry& entry,
                     PageRange* changed = nullptr) {
        if (!CheckSlot(slot)) return false;
        const PageRange range = page.InsertEntry(slot, entry);
        if (changed) *changed = range;
        return true;
    }
    // Entries slot+1..2d move down one; entry 2d becomes empty. Returns the
    // bytes that changed.
    PageRange RemoveEntry(BtreePage& page, uint32_t slot) { return page.RemoveEntry(slot); }

    // Pushes pages from `position` down to a leaf along the leftmost (or
    // rightmost) children and settles on that leaf's first (or last) entry.
    bool DescendToEdge(uint32_t position, bool leftmost);
    // Settles on the next (or previous) key above the PageStack element
    // `from`, climbing towards the root.
    bool Climb(std::size_t from, std::string_view key, bool forward);
    bool PushPage(uint32_t position);
    void Settle(std::size_t element, uint32_t slot);

    bool Split(BtreePage& full, uint32_t slot, const BtreeEntry& entry, BtreeEntry& promoted);
    Balance Rotate(BtreePage& a, BtreePage& b, BtreePage& parent, uint32_t separator);
    bool Merge(BtreePage& a, BtreePage& b, BtreePage& parent, uint32_t separator);

    // Search's end once the page holding the match is the top of the stack
    // (the match in slot `slot`).
    bool FromMatch(uint32_t slot, std::string_view key, bool forward);

    SessionRecord& session_;
    FileRecord& file_;
    Btree& bt_;
    BtreeGeometry g_;
    PageCopiesStamp stamp_;
    FindResult& result_;
    // The page search of the last page the last descent read (the top of
    // the PageStack), for the insert that follows it.
    PageSearchResult topSearch_;
    std::size_t topSearchElement_ = FoundPosition::kNone;
    // The element and slot of the first page on the last descent's path
    // (root first) that matched the key, for the delete that follows it.
    FoundPosition firstMatch_;
};

bool BtreeOperation::ReadPage(int64_t position, uint8_t* bytes) {
    if (!PagePlaced(position)) {
        Fail(kDamaged);
        return false;
    }
    if (!file_.ReadAt(session_, position, bytes, g_.PageSize())) return false;
    BtreePage page = Page(bytes);
    if (page.IsDeleted()) {
        Fail("Attempt to read a deleted page");
        return false;
    }
    if (page.SelfReference() != position) {
        Fail(kDamaged);
        return false;
    }
    return true;
}

bool BtreeOperation::Write(int64_t position, const uint8_t* bytes, uint32_t count,
                           const uint8_t* page, uint32_t pagePosition) {
    const bool current = bt_.innerPages.Current();
    if (!file_.WriteAt(session_, position, bytes, count)) return false;
    if (current)
        bt_.innerPages.Wrote(page ? pagePosition : static_cast<uint32_t>(position), page, g_.PageSize(),
                             file_.ChangeCount(), bt_.pageStack);
    return true;
}

bool BtreeOperation::WritePage(const BtreePage& page, PageRange range) {
    uint32_t position = page.SelfReference();
    if (position == 0) {
        Fail("Btree error - page has no self reference");
        return false;
    }
    if (!PageAligned(position) || position > EndOfPages()) {
        Fail(kDamaged);
        return false;
    }
    if (range.offset > g_.PageSize() || range.count > g_.PageSize() - range.offset) {
        Fail(kDamaged);
        return false;
    }
    if (!Write(static_cast<int64_t>(position) + range.offset, page.Bytes() + range.offset, range.count,
               page.Bytes(), position)) {
        Fail(kWritePageError);
        return false;
    }
    return true;
}

bool BtreeOperation::NewPagePosition(uint32_t& position) {
    BtreeHeader& h = bt_.header;
    if (h.firstDeleted != 0) {
        uint8_t head[12];
        if (PagePlaced(h.firstDeleted)) {
            if (!file_.ReadAt(session_, h.firstDeleted, head, sizeof head)) return false;
            if (LoadLe32(head) == h.firstDeleted && LoadLe32(head + 4) == kBtreeDeletedMark) {
                position = h.firstDeleted;
                h.firstDeleted = LoadLe32(head + 8);
                return true;
            }
        }
        // Taking it would overwrite a live page (or leave the file's pages):
        // the chain is abandoned and the file grows instead.
        Fail("First deleted page is not a deleted page");
        h.firstDeleted = 0;
    }
    int64_t end = EndOfPages();
    if (end + g_.PageSize() > kMaxPosition) {
        Fail("Btree file is too large.");
        return false;
    }
    position = static_cast<uint32_t>(end);
    return true;
}

bool BtreeOperation::PushPage(uint32_t position) {
    if (bt_.pageStack.Size() >= kBtreeMaxDepth) {
        Fail(kDamaged);
        return false;
    }
    if (const uint8_t* kept = bt_.innerPages.Find(position)) {
        bt_.pageStack.PushView(kept, g_.PageSize());
        return true;
    }
    uint8_t* bytes = bt_.pageStack.Push(g_.PageSize());
    if (!ReadPage(position, bytes)) {
        bt_.pageStack.Pop();
        Fail(kFindError);
        return false;
    }
    if (!Page(bytes).IsLeaf()) bt_.innerPages.Keep(position, bytes, g_.PageSize(), bt_.pageStack);
    return true;
}

void BtreeOperation::Settle(std::size_t element, uint32_t slot) {
    bt_.foundPosition = {element, slot};
    // The entry as DecodeBtreeEntry reads it, into the result's buffers.
    const BtreePageView page = StackPage(element);
    ClearResult();
    if (page.IsEmptyEntry(slot)) return;
    result_.found = true;
    result_.key.assign(page.KeyBytes(slot));
    const uint8_t* refs = page.EntryBytes(slot) + g_.keyWidth + 4;
    result_.rowRefs.resize(g_.rowRefCount);
    for (uint32_t j = 0; j < g_.rowRefCount; ++j) result_.rowRefs[j] = LoadLe32(refs + 4 * j);
}

bool BtreeOperation::Search(std::string_view action, std::string_view key) {
    bt_.pageStack.Clear();
    bt_.foundPosition = {};
    firstMatch_ = {};
    ClearResult();
    const bool keepsFirstMatch = action == "=" || action == ">=" || action == "<=";
    FoundPosition recorded;
    PageSearchResult last;
    uint32_t position = bt_.header.rootPosition;
    for (;;) {
        if (!PushPage(position)) return false;
        BtreePageView page = StackPage(bt_.pageStack.Size() - 1);
        last = SearchPage(page, key);
        topSearch_ = last;
        topSearchElement_ = bt_.pageStack.Size() - 1;
        if (last.match && last.position == 0) {
            Fail("Key was found but key position is zero");
            return false;
        }
        if (last.match && firstMatch_.element == FoundPosition::kNone)
            firstMatch_ = {bt_.pageStack.Size() - 1, last.position};
        if (keepsFirstMatch && last.match) {
            // An equal key further left may lie in the subtree before it.
            recorded = {bt_.pageStack.Size() - 1, last.position};
            if (page.IsLeaf()) break;
            position = page.ChildAt(last.position - 1);
        } else if (last.match || page.IsLeaf()) {
            break;
        } else {
            position = page.ChildAt(last.position);
        }
        if (position == 0) {
            Fail("no key found but not stopped on a leaf page");
            return false;
        }
    }

    const std::size_t top = bt_.pageStack.Size() - 1;
    if (action == "=" || ((action == ">=" || action == "<=") &&
                          recorded.element != FoundPosition::kNone)) {
        if (recorded.element != FoundPosition::kNone) Settle(recorded.element, recorded.slot);
        return true;
    }
    const bool forward = !action.empty() && action[0] == '>';
    if (!forward && (action.empty() || action[0] != '<')) {
        Fail("Invalid ActionIn " + Quoted(action));
        return false;
    }
    if (last.match) return FromMatch(last.position, key, forward);
    BtreePageView page = StackPage(top);
    if (forward) {
        uint32_t next = last.position + 1;
        if (next <= g_.Slots() && !page.IsEmptyEntry(next)) {
            Settle(top, next);
            return true;
        }
        return Climb(top, key, true);
    }
    if (last.position >= 1) {
        Settle(top, last.position);
        return true;
    }
    return Climb(top, key, false);
}

bool BtreeOperation::FromMatch(uint32_t slot, std::string_view key, bool forward) {
    const std::size_t top = bt_.pageStack.Size() - 1;
    BtreePageView page = StackPage(top);
    if (forward) {
        if (!page.IsLeaf()) return DescendToEdge(page.RightChild(slot), true);
        uint32_t next = slot + 1;
        if (next <= g_.Slots() && !page.IsEmptyEntry(next)) {
            Settle(top, next);
            return true;
        }
        return Climb(top, key, true);
    }
    if (!page.IsLeaf()) return DescendToEdge(page.ChildAt(slot - 1), false);
    if (slot - 1 >= 1) {
        Settle(top, slot - 1);
        return true;
    }
    return Climb(top, key, false);
}

BtreeOperation::Step BtreeOperation::StepFromFound(std::string_view key, bool forward) {
    PageStack& stack = bt_.pageStack;
    const FoundPosition at = bt_.foundPosition;
    if (at.element == FoundPosition::kNone || at.element >= stack.Size() ||
        !stack.Current(session_, file_, stamp_.changeCount) || at.slot < 1 ||
        at.slot > g_.Slots() || key.size() != g_.keyWidth ||
        StackPage(at.element).KeyBytes(at.slot) != key)
        return Step::kNotTaken;
    // The elements above the settled one are the path to its page, as a
    // descent for `key` would push them; the search goes on from the match.
    stack.Truncate(at.element + 1);
    stack.Forget();
    stack.Unstamp();
    bt_.foundPosition = {};
    ClearResult();
    return FromMatch(at.slot, key, forward) ? Step::kDone : Step::kFailed;
}

bool BtreeOperation::DescendToEdge(uint32_t position, bool leftmost) {
    for (;;) {
        if (position == 0) {
            Fail("no key found but not stopped on a leaf page");
            return false;
        }
        if (!PushPage(position)) return false;
        std::size_t element = bt_.pageStack.Size() - 1;
        BtreePageView page = StackPage(element);
        uint32_t count = page.KeyCount();
        if (page.IsLeaf()) {
            uint32_t slot = leftmost ? 1 : count;
            if (slot >= 1 && slot <= count) Settle(element, slot);
            return true;
        }
        position = leftmost ? page.LeftmostChild() : page.ChildAt(count);
    }
}

bool BtreeOperation::Climb(std::size_t from, std::string_view key, bool forward) {
    if (bt_.pageStack.Empty()) {
        Fail(kPageStackEmpty);
        return false;
    }
    for (std::size_t element = from; element-- > 0;) {
        BtreePageView parent = StackPage(element);
        PageSearchResult found = SearchPage(parent, key);
        if (found.match) {
            Fail("Should not have found a key");
            return false;
        }
        if (forward) {
            uint32_t next = found.position + 1;
            if (next <= g_.Slots() && !parent.IsEmptyEntry(next)) {
                Settle(element, next);
                return true;
            }
        } else if (found.position >= 1) {
            Settle(element, found.position);
            return true;
        }
    }
    return true;  // no key beyond this one
}

// The 2d entries of `full` and the new one form a run of 2d + 1; the page
// keeps the d smallest, a new page takes the d largest and the middle one
// is promoted with the new page as its right child.
bool BtreeOperation::Split(BtreePage& full, uint32_t slot, const BtreeEntry& entry,
                           BtreeEntry& promoted) {
    const uint32_t d = g_.order;
    const std::size_t size = g_.EntrySize();
    // The run as entry bytes: the full page's entries with the new one
    // encoded in its place.
    const uint32_t at = std::min<uint32_t>(slot - 1, g_.Slots());
    bt_.splitRun.resize((g_.Slots() + 1) * size);
    uint8_t* run = bt_.splitRun.data();
    std::memcpy(run, full.EntryBytes(1), at * size);
    EncodeBtreeEntry(entry, g_, run + at * size);
    std::memcpy(run + (at + 1) * size, full.EntryBytes(at + 1), (g_.Slots() - at) * size);

    BtreePage added = Page(bt_.pageBuffer.data());
    added.FillEmpty();
    std::memcpy(full.EntryBytes(1), run, d * size);
    for (uint32_t s = d + 1; s <= g_.Slots(); ++s) full.ClearEntry(s);
    promoted = DecodeBtreeEntry(run + d * size, g_);
    std::memcpy(added.EntryBytes(1), run + (d + 1) * size, d * size);

    uint32_t position = 0;
    if (!NewPagePosition(position)) return false;
    added.SetSelfReference(position);
    added.SetLeftmostChild(promoted.rightChild);
    promoted.rightChild = position;
    if (!WritePage(added) || !WritePage(full)) return false;

    if (!IsRoot(full)) return true;
    // The root split: a new root above the two halves.
    BtreePage root = Page(bt_.pageBuffer.data());
    root.FillEmpty();
    if (!NewPagePosition(position)) return false;
    root.SetSelfReference(position);
    root.SetLeftmostChild(full.SelfReference());
    root.WriteEntry(1, promoted);
    if (!WritePage(root)) return false;
    bt_.header.rootPosition = position;
    return true;
}

bool BtreeOperation::Insert(const std::string& key, std::span<const uint32_t> rowRefs,
                            bool searched) {
    bt_.pageStack.Unstamp();
    if (searched) {
        // The copies on the stack are about to change.
        bt_.pageStack.Forget();
        bt_.foundPosition = {};
        ClearResult();
    } else if (!Search("=", key)) {
        return false;
    }
    if (result_.found) {
        Fail("Btree error - attempt to add a duplicate key " + Quoted(key) + ".");
        return false;
    }
    PageStack& stack = bt_.pageStack;
    if (stack.Empty()) {
        Fail(kPageStackEmpty);
        return false;
    }
    // The descent ended on the leaf with this key's search (for the leaf
    // nothing has changed since).
    const std::size_t leafElement = stack.Size() - 1;
    const bool leafSearched = topSearchElement_ == leafElement;
    {
        BtreePageView leaf = StackPage(leafElement);
        if (!leaf.IsFull() &&
            (leafSearched ? topSearch_ : SearchPage(leaf, key)).position + 1 > g_.Slots()) {
            Fail("Error trying to add a key to a full page");
            return false;
        }
    }

    BtreeEntry& entry = bt_.entryBuffer;
    entry.key.assign(key);
    entry.rightChild = 0;
    std::size_t refs = std::min<std::size_t>(rowRefs.size(), g_.rowRefCount);
    entry.rowRefs.assign(rowRefs.begin(), rowRefs.begin() + refs);
    for (std::size_t element = stack.Size();;) {
        if (element == 0) {
            Fail("Unexpected end of Page stack");
            return false;
        }
        BtreePage page = MutableStackPage(--element);
        PageSearchResult found =
            element == leafElement && leafSearched ? topSearch_ : SearchPage(page, entry.key);
        if (found.match) {
            Fail("Duplicate Key " + Quoted(TrimBlanks(entry.key)) + ".");
            return false;
        }
        uint32_t slot = found.position + 1;
        if (!page.IsFull()) {
            PageRange changed;
            if (!InsertEntry(page, slot, entry, &changed) || !WritePage(page, changed)) return false;
            break;
        }
        bool wasRoot = IsRoot(page);
        BtreeEntry promoted;
        if (!Split(page, slot, entry, promoted)) return false;
        if (wasRoot) break;
        entry = std::move(promoted);
    }

    ++bt_.header.keyCount;
    if (!WriteTreeHeader()) {
        Fail(kWriteHeaderError);
        return false;
    }
    return true;
}

// Moves one key through the parent from the page with a surplus to the one
// with too few. A is the left page, B the right one, the parent's entry
// `separator` lies between them.
BtreeOperation::Balance BtreeOperation::Rotate(BtreePage& a, BtreePage& b, BtreePage& parent,
                                               uint32_t separator) {
    const uint32_t d = g_.order;
    const uint32_t countA = a.KeyCount();
    const uint32_t countB = b.KeyCount();
    if (countA >= d && countB >= d) {
        Fail(DeletePrefixed("undeflow page expected for balancing"));
        ReportErrors(session_.ownHandle);
        return Balance::kSkipped;
    }
    const bool rightIsShort = countB < d;
    BtreePage& shortPage = rightIsShort ? b : a;
    if ((rightIsShort ? countA : countB) <= d) {
        FailPrefixed("can only balance pages with surplus keys");
        return Balance::kFailed;
    }
    if (separator < 1 || separator > g_.Slots() || parent.IsEmptyEntry(separator)) {
        FailPrefixed("ancestor key is empty");
        return Balance::kFailed;
    }
    // The separator goes down into the short page and the neighbouring
    // entry of the other page comes up in its place: moved as entry bytes.
    const uint32_t size = g_.EntrySize();
    bt_.splitRun.resize(2 * static_cast<std::size_t>(size));
    uint8_t* moved = bt_.splitRun.data();
    uint8_t* lifted = moved + size;
    std::memcpy(moved, parent.EntryBytes(separator), size);
    PageSearchResult found = SearchPage(shortPage, parent.KeyBytes(separator));
    if (shortPage.IsFull()) {
        FailPrefixed("underflow page is full");
        return Balance::kFailed;
    }
    if (found.match) {
        FailPrefixed("underflow page contains a duplicate ancestor key");
        return Balance::kFailed;
    }
    if (found.position + 1 > g_.Slots()) {
        FailPrefixed("insert position for balancing is out of range");
        return Balance::kFailed;
    }
    StoreLe32(moved + g_.keyWidth, b.LeftmostChild());
    PageRange changedA, changedB;
    if (rightIsShort) {
        if (countA <= d) {
            FailPrefixed("to balance, smaller page should have surplus keys");
            return Balance::kFailed;
        }
        changedB = b.InsertEntryBytes(found.position + 1, moved);
        std::memcpy(lifted, a.EntryBytes(countA), size);
        a.ClearEntry(countA);
        changedA = a.Entries(countA, countA);
    } else {
        changedA = a.InsertEntryBytes(found.position + 1, moved);
        std::memcpy(lifted, b.EntryBytes(1), size);
        changedB = RemoveEntry(b, 1);
    }
    uint32_t bPosition = parent.RightChild(separator);
    b.SetLeftmostChild(LoadLe32(lifted + g_.keyWidth));
    changedB = Cover(changedB, {4, 4});  // the leftmost child
    StoreLe32(lifted + g_.keyWidth, bPosition);
    std::memcpy(parent.EntryBytes(separator), lifted, size);
    // In a damaged file a sibling may be its own parent: the copies are then
    // written whole, the last one winning.
    const bool distinct =
        a.SelfReference() != parent.SelfReference() && b.SelfReference() != parent.SelfReference();
    if (!WritePage(a, distinct ? changedA : a.Whole(), "Btree delete error 1.") ||
        !WritePage(b, distinct ? changedB : b.Whole(), "Btree delete error 2.") ||
        !WritePage(parent, distinct ? parent.Entries(separator, separator) : parent.Whole(),
                   "Btree delete error 3."))
        return Balance::kFailed;
    return Balance::kDone;
}

// Merges B into A together with the parent's separator between them; B goes
// onto the deleted-page chain. A parent root left empty hands the root to A.
bool BtreeOperation::Merge(BtreePage& a, BtreePage& b, BtreePage& parent, uint32_t separator) {
    if (separator < 1 || separator > g_.Slots() || parent.IsEmptyEntry(separator))
        return FailPrefixed("ancestor key is empty");
    BtreeEntry moved = parent.ReadEntry(separator);
    RemoveEntry(parent, separator);
    PageSearchResult found = SearchPage(a, moved.key);
    if (a.IsFull()) return FailPrefixed("merge - underflow page is full");
    if (found.match) return FailPrefixed("merge - underflow page contains a duplicate ancestor key");
    uint32_t slot = found.position + 1;
    if (slot > g_.Slots()) return FailPrefixed("merge - insert position for balancing is out of range");
    moved.rightChild = b.LeftmostChild();
    InsertEntry(a, slot, moved);
    const uint32_t countB = b.KeyCount();
    for (uint32_t from = 1; from <= countB; ++from) {
        uint32_t to = slot + from;
        if (to > g_.Slots()) return FailPrefixed("merge insert position in small page out of range");
        if (from > g_.Slots()) return FailPrefixed("merge insert position in large page out of range");
        a.WriteEntry(to, b.ReadEntry(from));
    }

    b.MarkDeleted(bt_.header.firstDeleted);
    if (!WritePage(b, "Btree delete error 4.")) return false;
    bt_.header.firstDeleted = b.SelfReference();
    if (!WritePage(a, "Btree delete error 5.")) return false;
    if (!WritePage(b, "Btree delete error 6.") || !WritePage(parent, "Btree delete error 6."))
        return false;

    if (IsRoot(parent) && parent.IsEmptyEntry(1)) {
        // The tree shrinks by one level; the old root page is left as it is.
        bt_.header.rootPosition = a.SelfReference();
        if (!WriteTreeHeader()) {
            Fail(kWriteHeaderError);
            return false;
        }
    }
    return true;
}

bool BtreeOperation::Remove(const std::string& key) {
    bt_.pageStack.Unstamp();
    if (!Search("=", key)) return false;
    if (!result_.found) {
        Fail("Deleting a key that does not exist");
        return false;
    }
    bt_.foundPosition = {};
    PageStack& stack = bt_.pageStack;
    if (stack.Empty()) {
        Fail("Page list is empty");
        return false;
    }
    const uint32_t d = g_.order;

    // The first page of the path that holds the key: the search has found
    // it on its way down, and the path is unchanged since.
    const std::size_t target = firstMatch_.element;
    const uint32_t targetSlot = firstMatch_.slot;
    if (target == FoundPosition::kNone || target >= stack.Size())
        return FailPrefixed("could not find target page in page stack");

    std::size_t check = target;  // the page that may have underflowed
    BtreePage targetPage = MutableStackPage(target);
    if (targetPage.IsLeaf()) {
        const PageRange changed = RemoveEntry(targetPage, targetSlot);
        if (!WritePage(targetPage, changed, "Btree delete error 7.")) return false;
    } else {
        // The key before it in key order, the last entry of the leaf at the
        // end of the path, takes its place.
        const std::size_t leafElement = stack.Size() - 1;
        BtreePage leaf = MutableStackPage(leafElement);
        if (leafElement <= target || !leaf.IsLeaf()) {
            Fail(kDamaged);
            return false;
        }
        const uint32_t last = leaf.KeyCount();
        if (last < d) return FailPrefixed("smaller leaf page has underflow");
        BtreeEntry replaced = targetPage.ReadEntry(targetSlot);
        if (replaced.key != key) return FailPrefixed("have got the wrong target page");
        BtreeEntry predecessor = leaf.ReadEntry(last);
        predecessor.rightChild = replaced.rightChild;
        targetPage.WriteEntry(targetSlot, predecessor);
        const PageRange changed = RemoveEntry(leaf, last);
        if (!WritePage(targetPage, targetPage.Entries(targetSlot, targetSlot), "Btree delete error 6.") ||
            !WritePage(leaf, changed, "Btree delete error 7."))
            return false;
        check = leafElement;
        if (leaf.KeyCount() >= d) check = FoundPosition::kNone;
    }

    std::vector<uint8_t>& leftBuffer = bt_.leftSibling;
    std::vector<uint8_t>& rightBuffer = bt_.rightSibling;
    leftBuffer.resize(g_.PageSize());
    rightBuffer.resize(g_.PageSize());
    while (check != FoundPosition::kNone) {
        BtreePage page = MutableStackPage(check);
        if (IsRoot(page) || !page.IsEmptyEntry(d)) break;
        if (check == 0) {  // not the root, yet no parent on the path
            Fail(kDamaged);
            return false;
        }
        BtreePage parent = MutableStackPage(check - 1);
        const uint32_t parentCount = parent.KeyCount();
        uint32_t k = 0;
        if (parent.LeftmostChild() != page.SelfReference()) {
            while (k < parentCount && parent.RightChild(k + 1) != page.SelfReference()) ++k;
            if (k == parentCount) {
                FailPrefixed("could not find the ancestor key for target");
                ReportErrors(session_.ownHandle);
                return false;
            }
            ++k;
        }

        const bool hasLeft = k >= 1;
        const bool hasRight = k + 1 <= g_.Slots() && !parent.IsEmptyEntry(k + 1);
        BtreePage left = Page(leftBuffer.data());
        BtreePage right = Page(rightBuffer.data());
        if (hasLeft && !ReadPage(parent.ChildAt(k - 1), leftBuffer.data())) return false;
        if (hasRight && !ReadPage(parent.RightChild(k + 1), rightBuffer.data())) return false;
        // Siblings are other pages on the same level.
        if ((hasLeft && (left.SelfReference() == page.SelfReference() ||
                         left.IsLeaf() != page.IsLeaf())) ||
            (hasRight && (right.SelfReference() == page.SelfReference() ||
                          right.IsLeaf() != page.IsLeaf() ||
                          (hasLeft && right.SelfReference() == left.SelfReference()))) ||
            (!hasLeft && !hasRight)) {
            Fail(kDamaged);
            return false;
        }

        if (hasLeft && !left.IsEmptyEntry(d + 1)) {
            if (Rotate(left, page, parent, k) == Balance::kFailed) return false;
            break;
        }
        if (hasRight && !right.IsEmptyEntry(d + 1)) {
            if (Rotate(page, right, parent, k + 1) == Balance::kFailed) return false;
            break;
        }
        const bool parentWasRoot = IsRoot(parent);
        bool merged = hasLeft ? Merge(left, page, parent, k) : Merge(page, right, parent, 1);
        if (!merged) return false;
        if (parentWasRoot) break;
        check = check - 1;
    }

    if (bt_.header.keyCount > 0) --bt_.header.keyCount;
    if (!WriteTreeHeader()) {
        Fail(kWriteHeaderError);
        return false;
    }
    return true;
}

// The descriptor and its file are ready for one operation; "Btree file is
// damaged." or "Btree file not found." otherwise. A descriptor a rollback
// could not refresh is opened again first (through the session, so that it
// sees the session's own pending writes).
bool Ready(SessionRecord& session, Btree& btree, const OpenForOperation& open) {
    if (btree.reopenNeeded) {
        bool reopened = false;
        try {
            const std::string name = btree.fileName;
            reopened = OpenBtreeFile(session, name, btree, btree.tag);
        } catch (const std::bad_alloc&) {
            AppendError(session, "Out of memory.");
        }
        if (!reopened) {
            btree.reopenNeeded = true;
            return false;
        }
    }
    if (!LayoutUsable(btree)) {
        AppendError(session, kDamaged);
        return false;
    }
    if (!open.Ok()) {
        AppendError(session, kFileNotFound);
        return false;
    }
    return true;
}

// A key as the tree stores it: w bytes, upper-cased over the key text (for
// a non-unique tree not over the trailing RowRef).
void StoreKeyInto(const Btree& btree, std::string_view key, std::string& stored) {
    const uint32_t w = btree.header.keyWidth;
    stored.assign(key.substr(0, w));
    stored.resize(w, ' ');
    UpperCaseFirst(stored, btree.unique ? w : w - 4u * btree.header.rowRefCount);
}

// The live descriptors (design note 5).
struct LiveBtrees {
    std::mutex mutex;
    Btree* first = nullptr;
};

LiveBtrees& Live() {
    static LiveBtrees live;
    return live;
}

void Join(Btree& btree) {
    LiveBtrees& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    btree.live.previous = nullptr;
    btree.live.next = live.first;
    if (live.first) live.first->live.previous = &btree;
    live.first = &btree;
}

void Leave(Btree& btree) {
    LiveBtrees& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    if (btree.live.previous) btree.live.previous->live.next = btree.live.next;
    else if (live.first == &btree) live.first = btree.live.next;
    if (btree.live.next) btree.live.next->live.previous = btree.live.previous;
    btree.live.previous = btree.live.next = nullptr;
}

// Binds the descriptor to the file it is created or opened on; "Out of
// memory." when it cannot (it is then bound to none).
bool Bind(SessionRecord& session, Btree& btree, const FileRecord& file) {
    try {
        btree.fileName = file.Path();
        btree.fileIdentity = file.Identity();
        return true;
    } catch (const std::bad_alloc&) {
        btree.fileName.clear();
        btree.fileIdentity.clear();
        AppendError(session, "Out of memory.");
        return false;
    }
}

// ---- Held keys (AddKey) ------------------------------------------------------

constexpr uint64_t kDefaultHeldLimit = 32u << 20;
uint64_t g_heldLimit = kDefaultHeldLimit;
// The slots that hold keys, of every descriptor.
std::atomic<int64_t> g_heldSlots{0};

// The descriptor holds keys back for the session, and its transaction is the
// one they belong to (not set aside for a catalog open).
bool HeldFor(const Btree& btree, const SessionRecord& session) {
    return btree.held && btree.held->session == &session && TransactionInProgress(session);
}

// The tree as CreateBtreeFile left it: no key, nothing deleted, the empty
// root its only page.
bool EmptyAsCreated(SessionRecord& session, FileRecord& file, const Btree& btree) {
    const BtreeHeader& h = btree.header;
    return h.keyCount == 0 && h.firstDeleted == 0 && h.rowRefCount == 1 &&
           h.rootPosition == h.columnAreaSize &&
           file.Size(session) == static_cast<int64_t>(h.columnAreaSize) + h.pageSize;
}

// Writes the held keys into the tree and stops holding. The tree is still
// empty unless someone else wrote it since (another session, outside the
// transaction): the keys then go in one by one, in the order they came.
bool WriteHeld(SessionRecord& session, FileRecord& file, Btree& btree) {
    std::unique_ptr<HeldKeys> held = btree.held.Take();
    if (!held) return true;
    if (EmptyAsCreated(session, file, btree)) return BuildBtreeFromKeys(session, file, btree, held->keys);
    std::string stored;
    for (uint32_t i = 0; i < held->keys.rowRefs.size(); ++i) {
        stored.assign(held->keys.Key(i));
        const uint32_t rowRef = held->keys.rowRefs[i];
        if (!BtreeOperation(session, file, btree).Insert(stored, std::span(&rowRef, 1))) return false;
    }
    return true;
}

// The held keys of this session written before anything else uses the tree.
bool WriteHeldFirst(SessionRecord& session, FileRecord& file, Btree& btree) {
    return !HeldFor(btree, session) || WriteHeld(session, file, btree);
}

enum class Hold { kNotHeld, kHeld, kFailed };

// AddKey's holding back of a key in its stored form (not blank).
Hold HoldKey(SessionRecord& session, FileRecord& file, Btree& btree, const std::string& stored,
             std::span<const uint32_t> rowRefs) {
    if (!btree.held) {
        if (!TransactionInProgress(session) || !EmptyAsCreated(session, file, btree))
            return Hold::kNotHeld;
        try {
            auto held = std::make_unique<HeldKeys>();
            held->session = &session;
            held->keys.Start(btree);
            btree.held.Set(std::move(held));
        } catch (const std::bad_alloc&) {
            return Hold::kNotHeld;
        }
    } else if (!HeldFor(btree, session)) {
        return Hold::kNotHeld;
    }
    HeldKeys& held = *btree.held.get();
    try {
        if (btree.unique && !held.unique.Insert(stored)) {
            AppendError(session, "Btree error - attempt to add a duplicate key " + Quoted(stored) + ".");
            return Hold::kFailed;
        }
        held.keys.AddStored(stored, rowRefs.empty() ? 0 : rowRefs[0]);
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return Hold::kFailed;
    }
    const uint64_t bytes = held.keys.bytes.size() + held.keys.rowRefs.size() * sizeof(uint32_t) +
                           held.unique.Bytes();
    if (bytes > g_heldLimit && !WriteHeld(session, file, btree)) return Hold::kFailed;
    return Hold::kHeld;
}

}  // namespace

bool AnyHeldKeys() { return g_heldSlots.load(std::memory_order_relaxed) > 0; }

HeldKeysSlot& HeldKeysSlot::operator=(HeldKeysSlot&& other) noexcept {
    if (this != &other) {
        Reset();
        keys_ = std::move(other.keys_);
    }
    return *this;
}

void HeldKeysSlot::Set(std::unique_ptr<HeldKeys> keys) {
    Reset();
    if (keys) g_heldSlots.fetch_add(1, std::memory_order_relaxed);
    keys_ = std::move(keys);
}

std::unique_ptr<HeldKeys> HeldKeysSlot::Take() {
    if (keys_) g_heldSlots.fetch_sub(1, std::memory_order_relaxed);
    return std::move(keys_);
}

void SetHeldKeyLimit(uint64_t bytes) { g_heldLimit = bytes == 0 ? kDefaultHeldLimit : bytes; }

bool WriteHeldKeys(SessionRecord& session) {
    if (!AnyHeldKeys()) return true;
    std::vector<Btree*> holding;
    {
        LiveBtrees& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        for (Btree* btree = live.first; btree; btree = btree->live.next)
            if (HeldFor(*btree, session)) holding.push_back(btree);
    }
    bool ok = true;
    for (Btree* btree : holding) {
        FileRecordPtr file = MakeFileRecord(session, btree->fileName);
        if (!file) {
            ok = false;
            continue;
        }
        ReleaseOnExit release(session, file);
        OpenForOperation open(*file);
        if (!Ready(session, *btree, open) || !WriteHeld(session, *file, *btree)) ok = false;
    }
    return ok;
}

void DropHeldKeys(const SessionRecord& session) {
    if (!AnyHeldKeys()) return;
    LiveBtrees& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (Btree* btree = live.first; btree; btree = btree->live.next)
        if (btree->held && btree->held->session == &session) btree->held.Reset();
}

Btree::Btree() {
    keyColumns.reserve(5);
    Join(*this);
}

// The delegated constructor has joined the list before the copy, so a copy
// that fails leaves it again through the destructor.
Btree::Btree(const Btree& other) : Btree() { *this = other; }

Btree::Btree(Btree&& other) : Btree() { *this = std::move(other); }

Btree::~Btree() { Leave(*this); }

void RereadBtreeHeaders(const std::string& fileIdentity) {
    if (fileIdentity.empty()) return;
    LiveBtrees& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (Btree* btree = live.first; btree; btree = btree->live.next) {
        if (btree->fileIdentity != fileIdentity) continue;
        bool reread = false;
        try {
            // Outside any transaction: the committed bytes. Its messages
            // have no one to go to.
            SessionRecord quiet;
            const std::string name = btree->fileName;
            reread = OpenBtreeFile(quiet, name, *btree, btree->tag);
        } catch (const std::bad_alloc&) {
        }
        if (!reread) btree->reopenNeeded = true;
    }
}

void InnerPageCache::Validate(const PageCopiesStamp& stamp, PageStack& viewers) {
    if (valid_ && stamp_.Holds(*stamp.session, *stamp.file, stamp.changeCount)) return;
    if (!positions_.empty()) viewers.OwnViews();
    positions_.clear();
    marks_ = {};
    next_ = 0;
    stamp_ = stamp;
    valid_ = true;
}

bool InnerPageCache::Current() const {
    return valid_ && stamp_.file->ChangeCount() == stamp_.changeCount;
}

std::size_t InnerPageCache::MarkBit(uint32_t position) {
    // Page positions are evenly spaced; the multiplication spreads them over
    // the bits.
    return (position * 0x9E3779B1u) >> (32 - 8);
}

void InnerPageCache::Mark(uint32_t position) {
    const std::size_t bit = MarkBit(position);
    marks_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void InnerPageCache::RemarkAll() {
    marks_ = {};
    for (uint32_t position : positions_) Mark(position);
}

std::size_t InnerPageCache::IndexOf(uint32_t position) const {
    // Most positions asked for are leaves, which the cache never holds: the
    // marks rule them out without a walk over every copy.
    const std::size_t bit = MarkBit(position);
    if ((marks_[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) return positions_.size();
    for (std::size_t i = 0; i < positions_.size(); ++i)
        if (positions_[i] == position) return i;
    return positions_.size();
}

const uint8_t* InnerPageCache::Find(uint32_t position) const {
    if (!Current()) return nullptr;
    const std::size_t i = IndexOf(position);
    return i < positions_.size() ? bytes_.data() + i * pageSize_ : nullptr;
}

void InnerPageCache::Keep(uint32_t position, const uint8_t* bytes, std::size_t pageSize,
                          PageStack& viewers) {
    if (pageSize == 0 || !Current()) return;
    const std::size_t capacity = std::min(kPages, kBytes / pageSize);
    if (capacity == 0) return;
    if (pageSize != pageSize_) {
        if (!positions_.empty()) viewers.OwnViews();
        positions_.clear();
        marks_ = {};
        next_ = 0;
        pageSize_ = pageSize;
    }
    std::size_t slot = positions_.size();
    if (slot == capacity) {
        viewers.OwnViews();  // the oldest copy makes room
        slot = next_;
        next_ = (next_ + 1) % capacity;
        positions_[slot] = position;
        RemarkAll();
    } else {
        try {
            if (bytes_.size() < capacity * pageSize) {
                // The buffer moves: no view may point into it.
                viewers.OwnViews();
                bytes_.resize(capacity * pageSize);
            }
            positions_.push_back(position);
            Mark(position);
        } catch (const std::bad_alloc&) {
            return;  // a copy less; the page is read when next needed
        }
    }
    std::memcpy(bytes_.data() + slot * pageSize, bytes, pageSize);
}

void InnerPageCache::Wrote(uint32_t position, const uint8_t* page, std::size_t pageSize,
                           uint64_t changeCount, PageStack& viewers) {
    stamp_.changeCount = changeCount;
    if (!page) return;
    const BtreePageView written(page, BtreeGeometry{});
    const bool inner = !written.IsLeaf() && !written.IsDeleted();
    if (pageSize == pageSize_) {
        const std::size_t i = IndexOf(position);
        if (i < positions_.size()) {
            viewers.OwnViews();
            if (inner) {
                std::memcpy(bytes_.data() + i * pageSize_, page, pageSize_);
            } else {
                // A page no longer inner: seldom (a merge); all copies go.
                positions_.clear();
                marks_ = {};
                next_ = 0;
            }
            return;
        }
    }
    if (inner) Keep(position, page, pageSize, viewers);
}

void InnerPageCache::Release() {
    positions_ = {};
    marks_ = {};
    bytes_ = {};
    next_ = 0;
    pageSize_ = 0;
    valid_ = false;
}

PageStack::PageStack(const PageStack& other) { *this = other; }

PageStack& PageStack::operator=(const PageStack& other) {
    if (this == &other) return *this;
    elements_.clear();
    size_ = 0;
    for (std::size_t i = 0; i < other.size_; ++i) {
        uint8_t* bytes = Push(other.elements_[i].size);
        std::memcpy(bytes, other.elements_[i].view, other.elements_[i].size);
    }
    searchedKey_ = other.searchedKey_;
    searchedFile_ = other.searchedFile_;
    stamp_ = other.stamp_;
    stamped_ = other.stamped_;
    return *this;
}

uint8_t* PageStack::Push(std::size_t pageSize) {
    if (size_ == elements_.size()) elements_.emplace_back();
    Element& element = elements_[size_++];
    element.own.resize(pageSize);
    element.view = element.own.data();
    element.size = pageSize;
    return element.own.data();
}

void PageStack::PushView(const uint8_t* bytes, std::size_t pageSize) {
    if (size_ == elements_.size()) elements_.emplace_back();
    Element& element = elements_[size_++];
    element.view = bytes;
    element.size = pageSize;
}

uint8_t* PageStack::At(std::size_t element) {
    Element& e = elements_[element];
    if (!e.Owned()) {
        const uint8_t* viewed = e.view;
        e.own.resize(e.size);
        std::memcpy(e.own.data(), viewed, e.size);
        e.view = e.own.data();
    }
    return e.own.data();
}

void PageStack::OwnViews() {
    for (std::size_t i = 0; i < size_; ++i) At(i);
}

std::unique_ptr<Btree> NewBtree() {
    try {
        return std::make_unique<Btree>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DisposeBtree(std::unique_ptr<Btree>& btree) { btree.reset(); }

bool ComputeLayout(SessionRecord& session, Btree& btree) {
    if (btree.keyColumns.empty()) {
        AppendError(session, "The column list has not yet been created");
        return false;
    }
    BtreeHeader& h = btree.header;
    btree.pageStack.Release();
    btree.innerPages.Release();
    btree.foundPosition = {};
    btree.pageBuffer.clear();
    h.columnCount = 0;
    h.keyWidth = 0;
    if (h.rowRefCount < 1 || h.rowRefCount > kBtreeMaxRowRefs) {
        AppendError(session, "Btree error - invalid number of row references.");
        return false;
    }
    uint32_t width = 0;
    for (const BtreeKeyColumn& column : btree.keyColumns) width += column.width;
    if (!btree.unique) width += 4u * h.rowRefCount;
    if (width > kBtreeMaxKeyWidth || btree.keyColumns.size() > 255) {
        AppendError(session, "Size of a Btree key must be less than 250 bytes");
        return false;
    }
    h.columnCount = static_cast<uint8_t>(btree.keyColumns.size());
    h.keyWidth = static_cast<uint8_t>(width);
    const uint32_t entrySize = width + 4 + 4u * h.rowRefCount;
    if (h.order == 0) h.order = static_cast<uint8_t>(kBtreeOrderBudget / (2 * entrySize));
    const uint32_t pageSize = 2u * h.order * entrySize + kBtreePageHeadSize;
    if (h.order == 0 || pageSize > 0xFFFF) {
        AppendError(session, kDamaged);
        return false;
    }
    h.pageSize = static_cast<uint16_t>(pageSize);
    h.magic = kBtreeMagic;
    btree.pageBuffer.assign(pageSize, ' ');
    return true;
}

bool CreateBtreeFile(SessionRecord& session, std::string_view fileName, Btree& btree,
                     uint16_t rowRefCount, uint16_t tag, uint8_t presetOrder) {
    // The keys held for the file's old tree have no tree to go to.
    btree.held.Reset();
    FileRecordPtr file = MakeFileRecord(session, std::string(fileName));
    if (!file) return false;
    ReleaseOnExit release(session, file);
    if (!Bind(session, btree, *file)) return false;

    BtreeHeader& h = btree.header;
    btree.tag = tag;
    h.order = presetOrder;
    h.keyCount = 0;
    h.firstDeleted = 0;
    h.columnAreaSize = 0;
    h.rootPosition = 0;
    h.rowRefCount = rowRefCount;
    if (!ComputeLayout(session, btree)) {
        AppendError(session, "Create Btree error 5.");
        return false;
    }
    if (!file->Create(session)) {
        AppendError(session, "Create Btree error 1.");
        return false;
    }
    if (!WriteHeader(session, *file, h)) {
        AppendError(session, "Create Btree error 2.");
        return false;
    }
    for (const BtreeKeyColumn& column : btree.keyColumns) {
        std::string_view name = std::string_view(column.qualifiedName).substr(0, kColumnNameMax);
        std::string bytes(1, static_cast<char>(name.size()));
        bytes += name;
        if (!file->WriteAt(session, -1, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
            AppendError(session, "Create Btree error 2.");
            return false;
        }
        h.columnAreaSize = static_cast<uint16_t>(h.columnAreaSize + kBtreeColumnAreaPerColumn);
    }
    h.rootPosition = h.columnAreaSize;
    if (!WriteHeader(session, *file, h)) {
        AppendError(session, "Create Btree error 5");
        return false;
    }
    if (btree.pageBuffer.size() != h.pageSize) {
        AppendError(session, "Create Btree error 3.");
        return false;
    }
    BtreePage root(btree.pageBuffer.data(), btree.Geometry());
    root.FillEmpty();
    root.SetSelfReference(h.rootPosition);
    if (!file->WriteAt(session, h.rootPosition, root.Bytes(), h.pageSize)) {
        AppendError(session, kWritePageError);
        AppendError(session, "Create Btree error 4.");
        return false;
    }
    btree.reopenNeeded = false;
    return true;
}

bool OpenBtreeFile(SessionRecord& session, std::string_view fileName, Btree& btree,
                   uint16_t tag) {
    FileRecordPtr file = MakeFileRecord(session, std::string(fileName));
    if (!file) return false;
    ReleaseOnExit release(session, file);
    if (!Bind(session, btree, *file)) return false;

    btree.tag = tag;
    if (!file->Open()) {
        AppendError(session, kFileNotFound);
        return false;
    }
    uint8_t bytes[kBtreeHeaderSize];
    if (!file->ReadAt(session, 0, bytes, sizeof bytes)) return false;
    const BtreeHeader stored = DecodeBtreeHeader(bytes);
    auto damaged = [&] {
        AppendError(session, kDamaged);
        btree.pageBuffer.clear();
        return false;
    };
    if (stored.magic != kBtreeMagic || stored.order == 0 || stored.rowRefCount < 1 ||
        stored.rowRefCount > kBtreeMaxRowRefs)
        return damaged();
    btree.header = stored;
    if (!ComputeLayout(session, btree)) return false;
    // The width and page size recomputed from the key columns must be the
    // file's, and the root a page of the file.
    const BtreeHeader& h = btree.header;
    const int64_t areaStart = kBtreeColumnAreaPerColumn * h.columnCount;
    if (stored.columnCount != h.columnCount || stored.columnAreaSize != areaStart ||
        stored.keyWidth != h.keyWidth || stored.pageSize != h.pageSize)
        return damaged();
    const int64_t root = h.rootPosition;
    if (root < areaStart || (root - areaStart) % h.pageSize != 0 ||
        root + h.pageSize > file->Size(session))
        return damaged();
    btree.reopenNeeded = false;
    return true;
}

bool FindKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view action,
             std::string_view searchKey, FindResult& result) {
    std::string& key = btree.keyBuffer;
    key.assign(searchKey);  // before the result is cleared: the key may be its text
    result.found = false;
    result.key.clear();
    result.rowRefs.clear();
    OpenForOperation open(file);
    if (!Ready(session, btree, open) || !WriteHeldFirst(session, file, btree)) return false;

    const uint32_t w = btree.header.keyWidth;
    const std::string_view trimmedAction = action.substr(0, 10);
    UpperCaseFirst(key, btree.unique ? key.size() : w - 4u * btree.header.rowRefCount);

    BtreeOperation operation(session, file, btree, &result);
    bool ok = false;
    bool found = false;
    BtreeOperation::Step step = BtreeOperation::Step::kNotTaken;
    if (trimmedAction == ">" || trimmedAction == "<")
        step = operation.StepFromFound(key, trimmedAction == ">");
    if (step != BtreeOperation::Step::kNotTaken) {
        ok = step == BtreeOperation::Step::kDone;
        found = operation.Result().found;
    } else if (trimmedAction == ":=") {
        ok = operation.Search(">=", key);
        const std::string& settled = operation.Result().key;
        found = !settled.empty() && settled.starts_with(key);
    } else if (trimmedAction == "=" && btree.unique) {
        if (key.size() < w) key.resize(w, ' ');
        ok = operation.Search("=", key);
        found = operation.Result().found;
    } else if (trimmedAction == "=") {
        const uint32_t textWidth = w - 4u * btree.header.rowRefCount;
        if (key.size() < textWidth) key.resize(textWidth, ' ');
        ok = operation.Search(">=", key);
        const std::string& settled = operation.Result().key;
        found = !settled.empty() && settled.starts_with(key);
    } else {
        ok = operation.Search(trimmedAction, key);
        found = operation.Result().found;
    }
    if (!ok) {
        operation.ClearResult();
        btree.foundPosition = {};
        btree.pageStack.Unstamp();
        return false;
    }
    if (operation.Unchanged()) btree.pageStack.Stamp(operation.Stamp());
    // A full-width key a unique tree does not hold: the descent went where
    // an insert of it would go (no page matched it on the way down).
    if (!found && btree.unique && key.size() == w &&
        (trimmedAction == ":=" || trimmedAction == "="))
        btree.pageStack.Remember(key, &file);
    result.found = found;
    return true;
}

bool AddKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key,
            std::span<const uint32_t> rowRefs) {
    OpenForOperation open(file);
    if (!Ready(session, btree, open)) return false;
    std::string& stored = btree.keyBuffer;
    StoreKeyInto(btree, key, stored);
    if (AllBlanks(stored)) {
        // A key of blanks would read as an empty entry and cut the page short.
        AppendError(session, "Btree error - attempt to add an empty key.");
        return false;
    }
    if (const Hold hold = HoldKey(session, file, btree, stored, rowRefs); hold != Hold::kNotHeld)
        return hold == Hold::kHeld;
    return BtreeOperation(session, file, btree).Insert(stored, rowRefs);
}

bool AddKeyAfterFind(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key,
                     std::span<const uint32_t> rowRefs) {
    OpenForOperation open(file);
    if (!Ready(session, btree, open)) return false;
    std::string& stored = btree.keyBuffer;
    StoreKeyInto(btree, key, stored);
    if (AllBlanks(stored)) {
        AppendError(session, "Btree error - attempt to add an empty key.");
        return false;
    }
    if (const Hold hold = HoldKey(session, file, btree, stored, rowRefs); hold != Hold::kNotHeld)
        return hold == Hold::kHeld;
    const bool searched = btree.pageStack.Holds(stored, &file);
    return BtreeOperation(session, file, btree).Insert(stored, rowRefs, searched);
}

bool DeleteKey(SessionRecord& session, FileRecord& file, Btree& btree, std::string_view key) {
    OpenForOperation open(file);
    if (!Ready(session, btree, open) || !WriteHeldFirst(session, file, btree)) return false;
    StoreKeyInto(btree, key, btree.keyBuffer);
    return BtreeOperation(session, file, btree).Remove(btree.keyBuffer);
}

bool HasKeyBeginning(SessionRecord& session, FileRecord& file, Btree& btree,
                     std::string_view prefix, bool& found) {
    found = false;
    if (HeldFor(btree, session) && btree.unique && prefix.size() == btree.header.keyWidth) {
        std::string& stored = btree.keyBuffer;
        stored.assign(prefix);
        UpperCaseFirst(stored, stored.size());
        found = btree.held->unique.Contains(stored);
        btree.pageStack.Clear();
        btree.foundPosition = {};
        return true;
    }
    FindResult& result = btree.lookupResult;
    if (!FindKey(session, file, btree, ":=", prefix, result)) return false;
    found = result.found;
    return true;
}

}  // namespace vn::engine
