/*
 * Moves fixed-size rows between a one-row buffer and a base table's data file, and binds the
 * condition state that derived tables put on a row source. A row transfer looks up the definition,
 * opens the file through FileUse, and works out the byte position from the definition's header
 * size and the object's own row size. The current row number ties the calls together: reading or
 * appending sets it, and rewriting, deleting and remembering act on it. After Release the file
 * record is gone and row transfers fail.
 */
#include "engine/core/table_object.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/catalog.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "common/text.h"

namespace vn::engine {

namespace {

using text::Quoted;

// Row buffers are transferred in one piece.
constexpr int64_t kMaxRowSize = INT32_MAX;

}  // namespace

// The data file for the length of one row operation: opened if it is not
// open and closed again at the end if it was opened here (unless sequential
// access keeps it).
class BaseTableObject::FileUse {
public:
    explicit FileUse(BaseTableObject& object) : object_(object) {}
    ~FileUse() {
        if (opened_) object_.file_->Pause();
    }
    FileUse(const FileUse&) = delete;
    FileUse& operator=(const FileUse&) = delete;

    // A file already open is left to whoever opened it. Under sequential access a file opened here
    // is marked keptOpen_ and stays open until SetSequentialAccess(false); otherwise opened_ is
    // set and the destructor pauses it on whichever path the operation returns.
    bool Open() {
        FileRecord* file = object_.file_.get();
        if (!file) return false;
        if (file->IsOpen()) return true;
        if (!file->Open()) return false;
        if (object_.sequential_)
            object_.keptOpen_ = true;
        else
            opened_ = true;
        return true;
    }

private:
    BaseTableObject& object_;
    bool opened_ = false;
};

std::shared_ptr<BaseTableObject> BaseTableObject::Attach(SessionRecord& session,
                                                         TableDefHandle table) {
    const TableDef* def = FindTableDef(table);
    if (!def) {
        AppendError(session, kInvalidTableDefHandle);
        return nullptr;
    }
    try {
        std::shared_ptr<BaseTableObject> object(new BaseTableObject());
        object->tableDef_ = table;
        object->user_ = session.ownHandle;
        object->tableName_ = def->name;
        object->rowSize_ = def->RowSize();
        if (object->rowSize_ < 1 || object->rowSize_ > kMaxRowSize) {
            AppendError(session, "Out of memory.");
            return nullptr;
        }
        // Byte 0 is the status byte, so columns begin at 1: widths 4 and 10 give offsets 1 and 5,
        // and R is 15.
        int32_t offset = 1;
        for (const auto& column : def->columns) {
            object->offsets_.emplace_back(column.get(), offset);
            offset += column->Width();
        }
        object->buffer_.assign(static_cast<std::size_t>(object->rowSize_), ' ');
        object->file_ = MakeFileRecord(session, DataFilePath(*def));
        if (!object->file_) return nullptr;
        return object;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return nullptr;
    }
}

BaseTableObject::~BaseTableObject() = default;

// ---- The object's place in a derived table ------------------------------------

void TableObject::SetShape(std::shared_ptr<const NodeShape> shape) {
    // The old columns must live until Rebind has run, because the condition's atoms still point at
    // them. Swapping also leaves columns_ empty when the new shape is null.
    ObjectColumns previous;
    previous.Swap(columns_);
    shape_ = std::move(shape);
    if (shape_) {
        std::vector<BaseTableObject*> leaves;
        CollectLeaves(leaves);
        columns_.Bind(*shape_, leaves);
    }
    columns_.Rebind(rowWhere_.condition, previous);
}

void TableObject::CopyDerivedState(const TableObject& from) {
    shape_ = from.shape_;
    columns_.Clear();
    if (shape_) {
        std::vector<BaseTableObject*> leaves;
        CollectLeaves(leaves);
        columns_.Bind(*shape_, leaves);
    }
    rowWhere_.condition = CopyCondition(from.rowWhere_.condition);
    // The copied condition still refers to the columns of the source object and is redirected here
    // to this object's own, which must already be bound.
    columns_.Rebind(rowWhere_.condition, from.columns_);
    rowWhere_.index = from.rowWhere_.index;
    rowWhere_.keyText = from.rowWhere_.keyText;
    if (rowWhere_.index && !HasIndex(rowWhere_.index)) {
        rowWhere_.index = nullptr;
        rowWhere_.keyText.clear();
    }
}

// The return value says whether evaluation worked, and passes holds the verdict. Test the return
// value first: after a failed evaluation passes is still true.
bool TableObject::RowPassesOwnCondition(SessionRecord& session, bool& passes) {
    passes = true;
    if (rowWhere_.condition.empty()) return true;
    bool result = false;
    if (!columns_.Evaluate(session, rowWhere_.condition, &result)) return false;
    passes = result;
    return true;
}

const TableDef* BaseTableObject::Definition(SessionRecord& session) const {
    const TableDef* def = FindTableDef(tableDef_, definition_);
    if (!def) AppendError(session, kInvalidTableDefHandle);
    return def;
}

std::string BaseTableObject::TableName() const { return tableName_; }

bool BaseTableObject::OpenFiles(SessionRecord&, uint16_t fileMask) {
    if (!(fileMask & kDataFileMask)) return true;
    if (!file_ || !file_->Open()) return false;
    keptOpen_ = false;  // held open now by request, not by sequential access
    return true;
}

void BaseTableObject::CloseFiles(uint16_t fileMask) {
    if (!(fileMask & kDataFileMask) || !file_) return;
    file_->Close();
    keptOpen_ = false;
}

// Switching on opens nothing by itself; the next row operation does. Switching off pauses only
// files that row operations left open, so a data file opened through OpenFiles stays open.
void BaseTableObject::SetSequentialAccess(bool on) {
    sequential_ = on;
    if (on) return;
    if (keptOpen_) {
        if (file_) file_->Pause();
        keptOpen_ = false;
    }
    for (FileRecord* file : heldIndexFiles_) file->Pause();
    heldIndexFiles_.clear();
}

// Without sequential access the file is paused at once. The list holds plain pointers, so a record
// must outlive its entry, which SetSequentialAccess(false) or Release removes.
void BaseTableObject::HoldIndexFileOpen(FileRecord* file) {
    if (!file) return;
    if (!sequential_) {
        file->Pause();
        return;
    }
    if (std::find(heldIndexFiles_.begin(), heldIndexFiles_.end(), file) == heldIndexFiles_.end())
        heldIndexFiles_.push_back(file);
}

// The clone begins with a blank buffer, no current row, no attached index files and sequential
// access off, whatever the state of the source.
std::shared_ptr<TableObject> BaseTableObject::Clone(SessionRecord& session) const {
    try {
        std::shared_ptr<BaseTableObject> copy(new BaseTableObject());
        copy->tableDef_ = tableDef_;
        copy->user_ = session.ownHandle;
        copy->tableName_ = tableName_;
        copy->rowSize_ = rowSize_;
        copy->offsets_ = offsets_;
        copy->buffer_.assign(static_cast<std::size_t>(rowSize_), ' ');
        if (!file_) {
            AppendError(session, "Out of memory.");
            return nullptr;
        }
        std::string path = file_->Path();
        if (shape_) {
            // A table of a derived table's tree: its definition must still be
            // there, and its file is where the definition says now (paths
            // may have been set since the tree was made).
            const TableDef* def = FindTableDef(tableDef_);
            if (!def) {
                AppendError(session, kInvalidTableDefHandle);
                return nullptr;
            }
            path = DataFilePath(*def);
        }
        copy->file_ = MakeFileRecord(session, path);
        if (!copy->file_) return nullptr;
        // Must follow the assignment of tableDef_: the new object has no index files yet, so
        // HasIndex looks the chosen index up in the definition.
        copy->CopyDerivedState(*this);
        return copy;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return nullptr;
    }
}

// Covers byte 0 as well, where a blank is the live mark, so the buffer counts as a live row even
// after a deleted one was read.
void BaseTableObject::BlankBuffer() { std::fill(buffer_.begin(), buffer_.end(), ' '); }

bool BaseTableObject::SetBlankRow(SessionRecord&) {
    BlankBuffer();
    currentRow_ = 0;
    blankRow_ = true;
    return true;
}

// The index files a cursor attached name every index of the table; before
// that (a tree being defined) the definition is asked.
bool BaseTableObject::HasIndex(const IndexDef* index) const {
    if (!index) return false;
    for (const auto& [known, record] : indexFiles_)
        if (known == index) return true;
    if (!indexFiles_.empty()) return false;
    const TableDef* def = FindTableDef(tableDef_);
    return def && std::any_of(def->indexes.begin(), def->indexes.end(),
                              [&](const auto& own) { return own.get() == index; });
}

// Unlike SetBlankRow, this leaves currentRow_ alone: AppendRow stores the buffer as a new row,
// while RewriteCurrentRow would put it over the row that was current before.
bool BaseTableObject::NewRow(SessionRecord& session) {
    const TableDef* def = Definition(session);
    if (!def) return false;
    BlankBuffer();
    for (const auto& [column, offset] : offsets_) {
        const std::string& text = column->defaultText;
        // A default that is too long is skipped, not cut: in a width of 5, abc leaves two blanks,
        // while a text of six leaves the column blank. The second test also stops the copy when
        // Release has emptied the buffer.
        if (!text.empty() && text.size() <= static_cast<std::size_t>(column->Width()) &&
            offset + text.size() <= buffer_.size())
            std::memcpy(buffer_.data() + offset, text.data(), text.size());
    }
    blankRow_ = true;
    return true;
}

// Steps:
//   1. n below -1: failure; n = 0: success with nothing read.
//   2. Open the data file if needed.
//   3. The row: n, or for -1 the last whole row (none when the file holds
//      only its header).
//   4. A row that lies wholly within the file is found: R bytes are read,
//      its deleted flag is byte 0 = "*" and it becomes the current row.
//      Otherwise nothing is found, which is no error.
//   5. Close the file if step 2 opened it; clear the blank-row flag.
bool BaseTableObject::ReadRow(SessionRecord& session, RowRef n, RowRead& read) {
    read = RowRead();
    if (n < kLastRow) return false;
    if (n == 0) return true;
    const TableDef* def = Definition(session);
    if (!def) return false;
    return ReadRowIn(session, Layout(*def), n, read);
}

// The object's own R (fixed when it was made) and the definition's H now.
RowLayout BaseTableObject::Layout(const TableDef& def) const {
    RowLayout layout;
    layout.headerSize = TableHeader::Decode(def.headerImage).headerSize;
    // The buffer was sized from rowSize_ and transfers use that length, so R must not follow the
    // definition.
    layout.rowSize = rowSize_;
    return layout;
}

bool BaseTableObject::ReadRowIn(SessionRecord& session, const RowLayout& layout, RowRef n,
                                RowRead& read) {
    read = RowRead();
    if (n < kLastRow) return false;
    if (n == 0) return true;
    FileUse use(*this);
    if (!use.Open()) return false;
    const int64_t rows = layout.RowsIn(file_->Size(session));
    // With H 100, R 20 and a file of 165 bytes there are (165 - 100) / 20 = 3 whole rows: kLastRow
    // reads row 3 at 140, and row 4 is not found. When nothing is found, the buffer and
    // currentRow_ keep their values.
    const int64_t row = n == kLastRow ? rows : n;
    if (row >= 1 && row <= rows) {
        if (!file_->ReadAt(session, layout.RowPosition(row), buffer_.data(),
                           static_cast<uint32_t>(rowSize_)))
            return false;
        read.found = true;
        read.deleted = buffer_[0] == kDeletedMark;
        currentRow_ = static_cast<RowRef>(row);
    }
    blankRow_ = false;
    return true;
}

// The buffer goes after the last whole row. A row number beyond the 32-bit
// RowRef is refused with its own message.
bool BaseTableObject::AppendRow(SessionRecord& session) {
    const TableDef* def = Definition(session);
    if (!def) return false;
    // Made only for a message: most writes need none.
    auto name = [this] { return Quoted(TableName()); };
    FileUse use(*this);
    if (!use.Open()) {
        AppendError(session, "Error opening table " + name() + ".");
        return false;
    }
    RowLayout layout = LayoutOf(*def);
    layout.rowSize = rowSize_;
    // With H 100, R 20 and 165 bytes there are 3 whole rows, so the new row is number 4 at 160,
    // over the 5 leftover bytes.
    const int64_t row = layout.RowsIn(file_->Size(session)) + 1;
    if (row > kMaxRowRef) {
        AppendError(session, "Table " + name() + " is full: a data file holds at most 2147483647 rows.");
        AppendError(session, "Error adding row to table " + name() + ".");
        return false;
    }
    if (!file_->WriteAt(session, layout.RowPosition(row), buffer_.data(),
                        static_cast<uint32_t>(rowSize_))) {
        AppendError(session, "Error adding row to table " + name() + ".");
        return false;
    }
    currentRow_ = static_cast<RowRef>(row);
    return true;
}

bool BaseTableObject::RewriteCurrentRow(SessionRecord& session) {
    const TableDef* def = Definition(session);
    if (!def) return false;
    // Made only for a message: most writes need none.
    auto name = [this] { return Quoted(TableName()); };
    FileUse use(*this);
    if (!use.Open()) {
        AppendError(session, "Error opening table " + name() + ".");
        return false;
    }
    RowLayout layout = LayoutOf(*def);
    layout.rowSize = rowSize_;
    // The row test must come first: row 0 would give position H - R, which with H 100 and R 20 is
    // byte 80, inside the header.
    if (currentRow_ < 1 || !file_->WriteAt(session, layout.RowPosition(currentRow_),
                                           buffer_.data(), static_cast<uint32_t>(rowSize_))) {
        AppendError(session, "Error updating row in table " + name() + ".");
        return false;
    }
    return true;
}

// Writes the status byte alone. The column bytes stay in the file, the row keeps its number, and
// neither buffer_ nor the header's deleted count is changed here.
bool BaseTableObject::MarkCurrentRowDeleted(SessionRecord& session) {
    const TableDef* def = Definition(session);
    if (!def) return false;
    FileUse use(*this);
    if (!use.Open()) {
        AppendError(session, "Missing table file.");
        return false;
    }
    RowLayout layout = LayoutOf(*def);
    layout.rowSize = rowSize_;
    const int64_t position = layout.RowPosition(currentRow_);
    if (currentRow_ < 1 || position >= file_->Size(session)) {
        AppendError(session, "Seek beyond end of file.");
        return false;
    }
    const uint8_t mark = kDeletedMark;
    return file_->WriteAt(session, position, &mark, 1);
}

// Columns are matched by address, so a column of the same name in another table gives -1, which
// cannot be mistaken for an offset since those start at 1.
int32_t BaseTableObject::ColumnLocation(const ColumnDef& column) const {
    for (const auto& [c, offset] : offsets_)
        if (c == &column) return offset;
    return -1;
}

// With no current row this stores 0, which ReadRowByReference later refuses.
bool BaseTableObject::RememberCurrentRow(SessionRecord& session, std::vector<RowRef>& list) const {
    try {
        list.push_back(currentRow_);
        return true;
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return false;
    }
}

bool BaseTableObject::ReadRowByReference(SessionRecord& session, const std::vector<RowRef>& list,
                                         std::size_t position, RowRead& read) {
    read = RowRead();
    // The position counts from 1 and must be checked before the list is indexed. Entries below 1
    // are refused, so kLastRow has no special meaning in a list.
    if (position < 1 || position > list.size() || list[position - 1] < 1) {
        AppendError(session, "Missing row in GetRowByRef.");
        return false;
    }
    if (!ReadRow(session, list[position - 1], read)) return false;
    if (!read.found) {
        AppendError(session, "Missing row in GetRowByRef.");
        return false;
    }
    // By now ReadRow has loaded the deleted row and made it current, so the position has moved
    // although the call fails.
    if (read.deleted) {
        AppendError(session, "Attempt to read a deleted row in GetRowByRef.");
        return false;
    }
    return true;
}

// With file_ empty, row transfers stop at FileUse::Open before they touch the emptied buffer, and
// Clone fails too.
void BaseTableObject::Release(SessionRecord& session) {
    sequential_ = false;
    keptOpen_ = false;
    if (file_) ReleaseFileRecord(session, std::move(file_));
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
    FreeCondition(rowWhere_.condition);
    rowWhere_ = RowWhereState();
    currentRow_ = 0;
    // The held pointers do not own their records, so the files are closed before indexFiles_ gives
    // up its references.
    for (FileRecord* file : heldIndexFiles_) file->Close();
    heldIndexFiles_.clear();
    indexFiles_.clear();
    currentKey_.clear();
    keyIndex_ = nullptr;
    fileRow_ = 0;
}

}  // namespace vn::engine
