// Moves of a base-table object: first, last, next and previous row in file
// order or in the order of an index, keyed navigation, make key and reading
// rows back by reference.
//
//   first     position before the first row/key, then next
//   last      position after the last row/key, then previous
//   next/prev with the object's own (row-where) index: keyed navigation
//             modes 3/4 from the current key, 1/2 when there is no current
//             row; with another index: the first key greater (">") or less
//             ("<") than the current key, ">=" the empty key from the start;
//             without an index: the row number plus or minus one.
//
// Deleted rows and rows failing the object's own condition are stepped over.
// The data file and the index file are kept open while one move steps.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "common/text.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/key_defs.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_object.h"
#include "engine/storage/btree.h"
#include "engine/storage/make_key.h"

namespace vn::engine {

namespace {

constexpr std::string_view kBtreeNotMatched = "Join error - Btree not matched.";
constexpr std::string_view kMissingBtree = "Missing Btree instance.";
constexpr std::string_view kDeletedRowReached = "Attempt to read a deleted row.";
constexpr std::string_view kConditionFailed = "Error evaluating condition.";

// Sequential access on the data file, and the index file open, for the
// length of one move; what was open before stays open.
class MoveScope {
public:
    explicit MoveScope(BaseTableObject& object, FileRecord* indexFile = nullptr)
        : object_(object), wasSequential_(object.SequentialAccess()), indexFile_(indexFile) {
        object_.SetSequentialAccess(true);
        if (indexFile_ && !indexFile_->IsOpen()) openedIndex_ = indexFile_->Open();
    }
    ~MoveScope() {
        // Under an enclosing sequential scan (a derived table's move) the
        // index file stays open until that scan ends.
        if (openedIndex_) {
            if (wasSequential_)
                object_.HoldIndexFileOpen(indexFile_);
            else
                indexFile_->Pause();
        }
        if (!wasSequential_) object_.SetSequentialAccess(false);
    }
    MoveScope(const MoveScope&) = delete;
    MoveScope& operator=(const MoveScope&) = delete;

private:
    BaseTableObject& object_;
    bool wasSequential_;
    FileRecord* indexFile_;
    bool openedIndex_ = false;
};

// The search key of mode 2: k with its last character increased by one, so
// that "<" finds the last key beginning with k. An empty k (or one ending in
// 255) searches from after every key that begins with it.
std::string AfterPrefix(std::string_view k) {
    std::string key(k);
    if (key.empty() || static_cast<uint8_t>(key.back()) == 0xFF) return key + std::string(kKeyAfterLast);
    key.back() = static_cast<char>(static_cast<uint8_t>(key.back()) + 1);
    return key;
}

// Stored keys are upper case; so is the prefix compared with them. Every
// character is compared (no early exit), which lets the loop run on many
// characters at a time: a join key is as long as the index key.
bool BeginsWithPrefix(std::string_view key, std::string_view prefix) {
    if (key.size() < prefix.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        differ |= static_cast<unsigned char>(key[i] ^ text::UpperChar(prefix[i]));
    return differ == 0;
}

// Every key of a tree is w characters long, so a search key of w or more
// characters begins no key but itself: from a current key that begins with
// it there is no next or previous key that does (a unique key's matches
// are found without a second search).
bool NoOtherKeyBegins(const Btree& btree, std::string_view currentKey, std::string_view k) {
    const std::size_t width = btree.header.keyWidth;
    return width > 0 && k.size() >= width && BeginsWithPrefix(currentKey, k);
}

RowRef RowOfEntry(const FindResult& result) {
    return result.rowRefs.empty() ? 0 : static_cast<RowRef>(result.rowRefs.front());
}

}  // namespace

void BaseTableObject::AttachIndexFile(const IndexDef* index, FileRecordPtr file) {
    for (auto& [known, record] : indexFiles_)
        if (known == index) {
            record = std::move(file);
            return;
        }
    indexFiles_.emplace_back(index, std::move(file));
}

FileRecord* BaseTableObject::IndexFileFor(SessionRecord& session, const IndexDef* index,
                                          const TableDef** definition) {
    const TableDef* def = Definition(session);
    if (!def) return nullptr;
    if (definition) *definition = def;
    const bool belongs =
        index && std::any_of(def->indexes.begin(), def->indexes.end(),
                             [&](const auto& own) { return own.get() == index; });
    if (!belongs) {
        AppendError(session, kBtreeNotMatched);
        return nullptr;
    }
    if (index->btree && index->btree->header.magic == kBtreeMagic)
        for (const auto& [known, record] : indexFiles_)
            if (known == index && record) return record.get();
    AppendError(session, kMissingBtree);
    return nullptr;
}

// The object's own condition (the working copy of a RESTRICT node carries
// one), evaluated on the row buffer; an empty condition accepts every row.
bool BaseTableObject::RowPassesCondition(SessionRecord& session, bool& passes) {
    return RowPassesOwnCondition(session, passes);
}

bool BaseTableObject::MakeKey(SessionRecord& session, const IndexDef& index,
                              std::string& key) const {
    if (!index.btree) {
        AppendError(session, kMissingBtree);
        return false;
    }
    // Keys of a few columns, the usual ones, need no list of their own.
    constexpr std::size_t kInlineColumns = 8;
    std::array<std::string_view, kInlineColumns> inlineTexts;
    std::vector<std::string_view> moreTexts;
    const std::size_t count = index.columns.size();
    if (count > kInlineColumns) moreTexts.resize(count);
    const std::span<std::string_view> texts =
        count > kInlineColumns ? std::span<std::string_view>(moreTexts)
                               : std::span<std::string_view>(inlineTexts).first(count);
    const std::string_view row(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnDef* column = index.columns[i];
        const int32_t offset = ColumnLocation(*column);
        if (offset < 0 || static_cast<std::size_t>(offset) > buffer_.size()) {
            AppendError(session, "Missing column in table instance.");
            return false;
        }
        texts[i] = row.substr(static_cast<std::size_t>(offset),
                              static_cast<std::size_t>(column->Width()));
    }
    MakeKeyInto(*index.btree, texts, static_cast<uint32_t>(currentRow_), key);
    return true;
}

bool BaseTableObject::SyncKey(SessionRecord& session, const IndexDef& index) {
    if (keyIndex_ == &index) return true;
    if (currentRow_ > 0) {
        if (!MakeKey(session, index, currentKey_)) return false;
    } else {
        currentKey_ = fileRow_ == kAfterLastRow ? std::string(kKeyAfterLast) : std::string();
    }
    keyIndex_ = &index;
    return true;
}

void BaseTableObject::RunOffEnd(Direction direction, const IndexDef* index) {
    currentRow_ = 0;
    const bool forward = direction == Direction::Forward;
    fileRow_ = forward ? kAfterLastRow : 0;
    currentKey_ = forward ? std::string(kKeyAfterLast) : std::string();
    keyIndex_ = index;
}

bool BaseTableObject::FirstRow(SessionRecord& session, const IndexDef* order, bool& found) {
    currentRow_ = 0;
    fileRow_ = 0;
    currentKey_.clear();
    keyIndex_ = order ? order : rowWhere_.index;
    return NextRow(session, order, found);
}

bool BaseTableObject::LastRow(SessionRecord& session, const IndexDef* order, bool& found) {
    currentRow_ = 0;
    fileRow_ = kAfterLastRow;
    currentKey_ = std::string(kKeyAfterLast);
    keyIndex_ = order ? order : rowWhere_.index;
    return PrevRow(session, order, found);
}

bool BaseTableObject::NextRow(SessionRecord& session, const IndexDef* order, bool& found) {
    return Step(session, order, Direction::Forward, found);
}

bool BaseTableObject::PrevRow(SessionRecord& session, const IndexDef* order, bool& found) {
    return Step(session, order, Direction::Backward, found);
}

bool BaseTableObject::Step(SessionRecord& session, const IndexDef* order, Direction direction,
                           bool& found) {
    found = false;
    const IndexDef* index = order ? order : rowWhere_.index;
    if (!index) return StepInFileOrder(session, direction, found);
    if (index == rowWhere_.index) return StepByKeyedNavigation(session, *index, direction, found);
    return StepInIndex(session, *index, direction, found);
}

bool BaseTableObject::StepInFileOrder(SessionRecord& session, Direction direction, bool& found) {
    const bool forward = direction == Direction::Forward;
    // Note 2: continue from the current row, whatever order reached it.
    if (currentRow_ > 0) fileRow_ = currentRow_;
    keyIndex_ = nullptr;
    MoveScope scope(*this);
    // The definition and the row layout, looked up at the first read.
    const TableDef* def = nullptr;
    RowLayout layout;
    for (;;) {
        RowRead read;
        RowRef next = 0;
        if (forward) {
            if (fileRow_ == kAfterLastRow || fileRow_ >= kMaxRowRef) break;
            next = static_cast<RowRef>(fileRow_ + 1);
        } else {
            if (fileRow_ <= 1) break;
            next = fileRow_ == kAfterLastRow ? kLastRow : static_cast<RowRef>(fileRow_ - 1);
        }
        if (!def) {
            def = Definition(session);
            if (!def) return false;
            layout = Layout(*def);
        }
        if (!ReadRowIn(session, layout, next, read)) return false;
        if (!read.found) break;
        fileRow_ = currentRow_;
        if (read.deleted) continue;
        bool passes = false;
        if (!RowPassesCondition(session, passes)) {
            AppendError(session, kConditionFailed);
            return false;
        }
        if (passes) {
            found = true;
            return true;
        }
    }
    RunOffEnd(direction, nullptr);
    return true;
}

bool BaseTableObject::StepInIndex(SessionRecord& session, const IndexDef& index,
                                  Direction direction, bool& found) {
    const bool forward = direction == Direction::Forward;
    FileRecord* file = IndexFileFor(session, &index);
    if (!file) return false;
    if (!SyncKey(session, index)) return false;
    MoveScope scope(*this, file);
    FindResult& result = searchResult_;
    for (;;) {
        if (forward) {
            if (currentKey_ == kKeyAfterLast) break;
            const bool fromStart = currentKey_.empty();
            if (!FindKey(session, *file, *index.btree, fromStart ? ">=" : ">", currentKey_,
                         result))
                return false;
        } else {
            // From the start there is nothing before.
            if (currentKey_.empty()) break;
            if (!FindKey(session, *file, *index.btree, "<", currentKey_, result)) return false;
        }
        if (!result.found || result.key.empty()) break;
        currentKey_ = result.key;
        RowRead read;
        if (!ReadRow(session, RowOfEntry(result), read)) return false;
        if (!read.found || read.deleted) continue;
        fileRow_ = currentRow_;
        bool passes = false;
        if (!RowPassesCondition(session, passes)) {
            AppendError(session, kConditionFailed);
            return false;
        }
        if (passes) {
            found = true;
            return true;
        }
    }
    RunOffEnd(direction, &index);
    return true;
}

bool BaseTableObject::StepByKeyedNavigation(SessionRecord& session, const IndexDef& index,
                                            Direction direction, bool& found) {
    const bool forward = direction == Direction::Forward;
    if (!SyncKey(session, index)) return false;
    KeyedMode mode = forward ? KeyedMode::Next : KeyedMode::Previous;
    if (currentRow_ == 0) {
        // Beyond the end in the direction of the move: nothing more.
        if (forward ? currentKey_ == kKeyAfterLast : currentKey_.empty()) {
            RunOffEnd(direction, &index);
            return true;
        }
        mode = forward ? KeyedMode::First : KeyedMode::Last;
    }
    // Keyed navigation steps over the rows the condition rejects.
    if (!KeyedNavigation(session, mode, rowWhere_.keyText, &index, found)) return false;
    if (!found) RunOffEnd(direction, &index);
    return true;
}

// Steps:
//   1. the index belongs to the table and has an open instance;
//   2. the search: mode 1 ">=" k, mode 2 "<" k with its last character
//      raised by one, mode 3 ">" and mode 4 "<" the current key;
//   3. a key that does not begin with k is not found; otherwise its row is
//      read (a deleted one is a failure) and its key becomes the current key.
bool BaseTableObject::KeyedNavigation(SessionRecord& session, KeyedMode mode, std::string_view k,
                                      const IndexDef* index, bool& found) {
    found = false;
    if (rowWhere_.condition.empty()) return KeyedStep(session, mode, k, index, found);
    // One scope for the whole walk, so that the files are opened once.
    const bool wasSequential = sequential_;
    SetSequentialAccess(true);
    bool ok = true;
    for (;;) {
        ok = KeyedStep(session, mode, k, index, found);
        if (!ok || !found) break;
        bool passes = false;
        if (!RowPassesCondition(session, passes)) {
            found = false;
            AppendError(session, kConditionFailed);
            ok = false;
            break;
        }
        if (passes) break;
        found = false;
        if (mode == KeyedMode::First) mode = KeyedMode::Next;
        if (mode == KeyedMode::Last) mode = KeyedMode::Previous;
    }
    if (!wasSequential) SetSequentialAccess(false);
    return ok;
}

bool BaseTableObject::KeyedStep(SessionRecord& session, KeyedMode mode, std::string_view k,
                                const IndexDef* index, bool& found) {
    found = false;
    const TableDef* def = nullptr;
    FileRecord* file = IndexFileFor(session, index, &def);
    if (!file) return false;
    if (mode == KeyedMode::Next || mode == KeyedMode::Previous) {
        if (!SyncKey(session, *index)) return false;
        if (NoOtherKeyBegins(*index->btree, currentKey_, k)) return true;
    }
    MoveScope scope(*this, file);
    FindResult& result = searchResult_;
    bool searched = false;
    switch (mode) {
    case KeyedMode::First:
        searched = FindKey(session, *file, *index->btree, ">=", k, result);
        break;
    case KeyedMode::Last:
        searched = FindKey(session, *file, *index->btree, "<", AfterPrefix(k), result);
        break;
    case KeyedMode::Next:
        searched = FindKey(session, *file, *index->btree, ">", currentKey_, result);
        break;
    case KeyedMode::Previous:
        searched = FindKey(session, *file, *index->btree, "<", currentKey_, result);
        break;
    }
    if (!searched) return false;
    if (!result.found || result.key.empty() || !BeginsWithPrefix(result.key, k)) return true;
    RowRead read;
    if (!ReadRowIn(session, Layout(*def), RowOfEntry(result), read)) return false;
    if (!read.found || read.deleted) {
        AppendError(session, kDeletedRowReached);
        return false;
    }
    currentKey_ = result.key;
    keyIndex_ = index;
    fileRow_ = currentRow_;
    found = true;
    return true;
}

bool BaseTableObject::ReadRowsByRef(SessionRecord& session, std::span<const RowRef> refs,
                                    const IndexDef* order) {
    const std::vector<uint8_t> savedBuffer = buffer_;
    const RowRef savedRow = currentRow_;
    const std::vector<RowRef> list(refs.begin(), refs.begin() + std::min<std::size_t>(1, refs.size()));
    RowRead read;
    bool ok = ReadRowByReference(session, list, 1, read);
    if (ok) {
        fileRow_ = currentRow_;
        keyIndex_ = nullptr;
        if (order) {
            ok = MakeKey(session, *order, currentKey_);
            if (ok) keyIndex_ = order;
        }
    }
    if (!ok) {
        buffer_ = savedBuffer;
        currentRow_ = savedRow;
    }
    return ok;
}

}  // namespace vn::engine
