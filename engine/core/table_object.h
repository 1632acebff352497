// TableObject: a row source. The base-table object reads and writes the rows
// of one data file; the evaluation nodes of derived tables answer the same
// operations by forwarding them to their inputs.
//
// A TableDef holds its row source; each cursor (OpenTable) works on a clone
// with its own row buffer, file record and current row. Every operation takes
// the session whose error text receives its messages and returns false after
// them.
//
// The data file stays closed between operations: each row operation opens
// it when it is not open, does its work and closes it again only if it had
// to open it. Two things keep it open across operations: OpenFiles (the
// DB_OPENPHYSICALFILES way) and sequential access, which a caller stepping
// through the rows sets so that the file is not reopened for every row.
// Writes are never buffered: the file on disk is the same after every call
// either way.
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/handle_object.h"
#include "engine/core/file_layer.h"
#include "engine/core/table_file.h"
#include "engine/query/condition.h"
#include "engine/query/derived_shape.h"
#include "engine/storage/btree.h"

namespace vn::engine {

struct SessionRecord;
struct TableDef;
struct ColumnDef;
struct IndexDef;

// Bit 0 of a file mask names the data file.
constexpr uint16_t kDataFileMask = 0x0001;

// What a read found.
struct RowRead {
    bool found = false;
    bool deleted = false;
};

// Keyed navigation modes.
enum class KeyedMode : int16_t { First = 1, Last = 2, Next = 3, Previous = 4 };

// The key text that stands for the position after the last key (one
// character 255); the empty key stands for the position before the first.
inline constexpr std::string_view kKeyAfterLast = "\xFF";

// An object's own RESTRICT state: the condition it applies to every row it
// delivers (empty: none), the index chosen for it and its key text. The
// condition's column atoms point at ColumnRefs the object owns, so a clone
// re-binds them to its own.
struct RowWhereState {
    Condition condition;
    const IndexDef* index = nullptr;
    std::string keyText;  // up to 255 characters
};

class BaseTableObject;

class TableObject {
public:
    virtual ~TableObject() = default;

    // Opens (or closes) the files named by the mask and leaves them so.
    virtual bool OpenFiles(SessionRecord& session, uint16_t fileMask) = 0;
    virtual void CloseFiles(uint16_t fileMask) = 0;
    // While on, a file opened by a row operation stays open until access is
    // switched off again (which closes what it kept open).
    virtual void SetSequentialAccess(bool on) = 0;

    // A new object on the same definition with its own buffer and state, the
    // row-where state copied. Null with "Out of memory.".
    virtual std::shared_ptr<TableObject> Clone(SessionRecord& session) const = 0;

    virtual void BlankBuffer() = 0;
    // Blank buffer, then each column's default text at its offset when the
    // default fits the width; sets the blank-row flag.
    virtual bool NewRow(SessionRecord& session) = 0;
    // Reads row n (a RowRef, or kLastRow); n = 0 succeeds with nothing read.
    virtual bool ReadRow(SessionRecord& session, RowRef n, RowRead& read) = 0;
    virtual bool AppendRow(SessionRecord& session) = 0;
    virtual bool RewriteCurrentRow(SessionRecord& session) = 0;
    virtual bool MarkCurrentRowDeleted(SessionRecord& session) = 0;

    // The offset of a column of this table within the row; -1 for any other.
    virtual int32_t ColumnLocation(const ColumnDef& column) const = 0;
    // Appends the current RowRef to the list ("Out of memory.").
    virtual bool RememberCurrentRow(SessionRecord& session, std::vector<RowRef>& list) const = 0;
    // Reads the row whose RowRef is at the 1-based position of the list.
    virtual bool ReadRowByReference(SessionRecord& session, const std::vector<RowRef>& list,
                                    std::size_t position, RowRead& read) = 0;

    // Gives up the buffer and the files (inside a transaction the file
    // records go to the transaction) and the row-where condition.
    virtual void Release(SessionRecord& session) = 0;

    // ---- Moves ------------------------------------------------------------
    // Every move clears `found` and sets it when a row was reached; reaching
    // either end is no failure. `order` is the cursor's order index (null:
    // the object's own order). Deleted rows, and rows for which the object's
    // own condition is false, are stepped over.
    virtual bool FirstRow(SessionRecord& session, const IndexDef* order, bool& found) = 0;
    virtual bool LastRow(SessionRecord& session, const IndexDef* order, bool& found) = 0;
    virtual bool NextRow(SessionRecord& session, const IndexDef* order, bool& found) = 0;
    virtual bool PrevRow(SessionRecord& session, const IndexDef* order, bool& found) = 0;
    // Keyed navigation in an index of the table (mode First: the first key
    // at or after `key`; Last: the last key that begins with `key`; Next and
    // Previous: from the current key). Keys that do not begin with `key`
    // count as not found; rows the object's own condition rejects are
    // stepped over in the direction of the mode.
    virtual bool KeyedNavigation(SessionRecord& session, KeyedMode mode, std::string_view key,
                                 const IndexDef* index, bool& found) = 0;
    // The key text of the current row buffer for that index (MakeKey).
    virtual bool MakeKey(SessionRecord& session, const IndexDef& index, std::string& key) const = 0;
    // The number of base tables under the object, and the current RowRef of
    // each, left to right.
    virtual std::size_t BaseTableCount() const = 0;
    virtual void CurrentRowRefs(std::vector<RowRef>& refs) const = 0;
    // Reads the rows named by `refs` (one per base table, left to right);
    // with an order index the current key in it is rebuilt from the row, so
    // that next and previous continue from there. On failure the object's
    // row and position are as before.
    virtual bool ReadRowsByRef(SessionRecord& session, std::span<const RowRef> refs,
                               const IndexDef* order) = 0;
    // The leftmost base-table object.
    virtual BaseTableObject* LeftmostBase() = 0;

    // ---- Derived tables ---------------------------------------------------
    // Shows a row whose columns are all blank (the missing side of an outer
    // join); the object then has no current row.
    virtual bool SetBlankRow(SessionRecord& session) = 0;
    // True when keyed navigation with the index can be asked of this object
    // (its own table's index, or one its driving operand holds).
    virtual bool HasIndex(const IndexDef* index) const = 0;
    // True while the object shows a row that its last move delivered.
    virtual bool HasCurrentRow() const = 0;
    // The base-table objects under this one, left to right, appended.
    virtual void CollectLeaves(std::vector<BaseTableObject*>& leaves) = 0;

    // The object's place in a derived table: its shape (null for the row
    // source of a plain base table), the columns its condition is parsed
    // against, and its own RESTRICT state.
    const std::shared_ptr<const NodeShape>& Shape() const { return shape_; }
    // Takes the shape and binds the object's columns to it; a condition the
    // object holds is re-bound to the new columns.
    void SetShape(std::shared_ptr<const NodeShape> shape);
    ObjectColumns& Columns() { return columns_; }
    RowWhereState& RowWhere() { return rowWhere_; }
    const RowWhereState& RowWhere() const { return rowWhere_; }

protected:
    // A clone's copy of the shape, columns and RESTRICT state of `from`
    // (whose tree it mirrors): the condition is copied and its column atoms
    // point at this object's columns. An index this object cannot navigate
    // any longer (dropped since) is given up: the rows are then scanned.
    void CopyDerivedState(const TableObject& from);
    // Whether the current row passes the object's own condition; false (with
    // the evaluator's messages) when it cannot be evaluated.
    bool RowPassesOwnCondition(SessionRecord& session, bool& passes);

    std::shared_ptr<const NodeShape> shape_;
    ObjectColumns columns_;
    RowWhereState rowWhere_;
};

class BaseTableObject final : public TableObject {
public:
    // attach: R from the definition, a file record for the data file (path
    // rules of the catalog), a row buffer of R bytes. Null with "Out of
    // memory." (or "Invalid table handle." for a definition that is gone).
    static std::shared_ptr<BaseTableObject> Attach(SessionRecord& session, TableDefHandle table);
    ~BaseTableObject() override;

    bool OpenFiles(SessionRecord& session, uint16_t fileMask) override;
    void CloseFiles(uint16_t fileMask) override;
    void SetSequentialAccess(bool on) override;
    std::shared_ptr<TableObject> Clone(SessionRecord& session) const override;
    void BlankBuffer() override;
    bool NewRow(SessionRecord& session) override;
    bool ReadRow(SessionRecord& session, RowRef n, RowRead& read) override;
    bool AppendRow(SessionRecord& session) override;
    bool RewriteCurrentRow(SessionRecord& session) override;
    bool MarkCurrentRowDeleted(SessionRecord& session) override;
    int32_t ColumnLocation(const ColumnDef& column) const override;
    bool RememberCurrentRow(SessionRecord& session, std::vector<RowRef>& list) const override;
    bool ReadRowByReference(SessionRecord& session, const std::vector<RowRef>& list,
                            std::size_t position, RowRead& read) override;
    void Release(SessionRecord& session) override;

    bool FirstRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool LastRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool NextRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool PrevRow(SessionRecord& session, const IndexDef* order, bool& found) override;
    bool KeyedNavigation(SessionRecord& session, KeyedMode mode, std::string_view key,
                         const IndexDef* index, bool& found) override;
    bool MakeKey(SessionRecord& session, const IndexDef& index, std::string& key) const override;
    std::size_t BaseTableCount() const override { return 1; }
    void CurrentRowRefs(std::vector<RowRef>& refs) const override { refs.push_back(currentRow_); }
    bool ReadRowsByRef(SessionRecord& session, std::span<const RowRef> refs,
                       const IndexDef* order) override;
    BaseTableObject* LeftmostBase() override { return this; }
    bool SetBlankRow(SessionRecord& session) override;
    bool HasIndex(const IndexDef* index) const override;
    bool HasCurrentRow() const override { return currentRow_ != 0; }
    void CollectLeaves(std::vector<BaseTableObject*>& leaves) override { leaves.push_back(this); }

    // The index files the moves search: the cursor hands over the record of
    // each index file it keeps (shared with its index list).
    void AttachIndexFile(const IndexDef* index, FileRecordPtr file);
    bool SequentialAccess() const { return sequential_; }
    // Under sequential access: an index file a move opened stays open until
    // access is switched off.
    void HoldIndexFileOpen(FileRecord* file);
    // The key text of the current position in the index the last move used.
    const std::string& CurrentKey() const { return currentKey_; }

    TableDefHandle TableDefinition() const { return tableDef_; }
    UserHandle User() const { return user_; }
    // The row buffer: R bytes.
    std::vector<uint8_t>& Buffer() { return buffer_; }
    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    RowRef CurrentRow() const { return currentRow_; }
    int64_t RowSize() const { return rowSize_; }
    bool BlankRow() const { return blankRow_; }
    const FileRecordPtr& DataFile() const { return file_; }

private:
    BaseTableObject() = default;
    class FileUse;

    // The definition and the file's row layout now; null with "Invalid table
    // handle." when the definition is gone.
    const TableDef* Definition(SessionRecord& session) const;
    // The positions of this object's rows in the data file of the definition.
    RowLayout Layout(const TableDef& def) const;
    // ReadRow with the definition looked up once for a whole move.
    bool ReadRowIn(SessionRecord& session, const RowLayout& layout, RowRef n, RowRead& read);
    std::string TableName() const;

    TableDefHandle tableDef_ = 0;
    mutable RememberedRecord<TableDef> definition_;  // behind tableDef_
    UserHandle user_ = 0;
    FileRecordPtr file_;
    std::vector<uint8_t> buffer_;
    RowRef currentRow_ = 0;
    int64_t rowSize_ = 1;  // R
    bool blankRow_ = false;
    // Columns of the table (storage order) and their offsets.
    std::vector<std::pair<const ColumnDef*, int32_t>> offsets_;
    std::string tableName_;
    bool sequential_ = false;
    bool keptOpen_ = false;  // opened by a row operation under sequential access
    std::vector<FileRecord*> heldIndexFiles_;  // index files kept open the same way

    // ---- Navigation (base_moves.cpp) ----
    // Design notes:
    //  1. A position is kept in two forms: fileRow_ for file order (0 before
    //     the first row, kAfterLastRow after the last) and currentKey_ for
    //     index order ("" before the first key, kKeyAfterLast after the
    //     last), the latter valid for the index keyIndex_ only.
    //  2. A move in another order than the last one rebuilds the position
    //     from the current row (its row number, or its key made afresh), so
    //     that changing the order does not move the cursor.
    //  3. A move that runs off either end leaves no current row (RowRef 0)
    //     and the position just beyond that end: the opposite move then
    //     reaches the row at that end.
    static constexpr int64_t kAfterLastRow = INT64_MAX;
    enum class Direction { Forward, Backward };
    bool Step(SessionRecord& session, const IndexDef* order, Direction direction, bool& found);
    bool StepInFileOrder(SessionRecord& session, Direction direction, bool& found);
    bool StepInIndex(SessionRecord& session, const IndexDef& index, Direction direction,
                     bool& found);
    bool StepByKeyedNavigation(SessionRecord& session, const IndexDef& index,
                               Direction direction, bool& found);
    // Step 1 of keyed navigation: the index's file record, or null with
    // "Join error - Btree not matched." / "Missing Btree instance.".
    // The definition it checked against goes to `definition` when asked for.
    FileRecord* IndexFileFor(SessionRecord& session, const IndexDef* index,
                             const TableDef** definition = nullptr);
    // Makes the position in `index` agree with the current row (note 2).
    bool SyncKey(SessionRecord& session, const IndexDef& index);
    // Whether the current row passes the object's own condition; false (and
    // the move fails) when it cannot be evaluated.
    bool RowPassesCondition(SessionRecord& session, bool& passes);
    // Keyed navigation without the object's own condition; KeyedNavigation
    // repeats it past the rows the condition rejects.
    bool KeyedStep(SessionRecord& session, KeyedMode mode, std::string_view key,
                   const IndexDef* index, bool& found);
    void RunOffEnd(Direction direction, const IndexDef* index);

    int64_t fileRow_ = 0;
    std::string currentKey_;
    const IndexDef* keyIndex_ = nullptr;
    std::vector<std::pair<const IndexDef*, FileRecordPtr>> indexFiles_;
    // The result of the last index search, kept so that its key and row
    // list keep their memory from one search to the next.
    FindResult searchResult_;
};

}  // namespace vn::engine
