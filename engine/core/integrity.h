// The integrity machinery of the row writes: key texts, index maintenance,
// the key checks, the rules a foreign key carries out when a referenced row
// is deleted or its primary key changes, and the state one write keeps
// while its cascades run through other tables.
//
// Key texts. Every lookup here is made with the full-width text of the key's
// own columns (each column's stored text, blank-padded to its width, a-z
// upper-cased) and finds the index entries that begin with exactly that
// text. So "GIN" never matches "GIN FIZZ", an index with more columns than
// the key still serves it, and a non-unique index is searched without its
// RowRef. Messages show the text with its trailing blanks removed.
//
// Cascades. A delete or a primary-key update runs the rules of every foreign
// key of the catalog that references its table, in catalog order; cascade
// and set-to-default rules change the referencing rows through a cursor
// opened on their table for the purpose (WorkCursor) and closed after it.
// The rows a rule reaches are collected from the foreign key's index before
// any of them is changed, so a rule never walks an index it is changing.
// A cascade that comes back to a row it is already deleting or updating (a
// cycle of cascading foreign keys), or that goes deeper than
// kMaxCascadeDepth rows, fails with a message; the write's transaction then
// undoes everything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vn/vnrdbms.h>

#include "engine/core/deferred_keys.h"
#include "engine/core/file_layer.h"
#include "engine/core/key_defs.h"
#include "engine/core/table_file.h"
#include "engine/core/values_expression.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

struct SessionRecord;
struct OpenTable;
struct TableDef;
struct ForeignKeyDef;
class BaseTableObject;
struct IndexListEntry;
struct Btree;

// The most rows one cascade may be changing at a time (each level recurses).
constexpr std::size_t kMaxCascadeDepth = 200;

// ---- Key texts ------------------------------------------------------------

// The stored text of a column in the row buffer: exactly its width.
std::string_view FieldOf(const BaseTableObject& row, const ColumnDef& column);

// The columns' stored texts laid out one after the other, each cut or
// blank-padded to the width of the column of `layout` at the same place
// (`layout` null: to its own width), then upper-cased. `fits` is cleared
// when a value holds more than blanks beyond the width it is laid into:
// such a value cannot equal any key of that layout.
std::string KeyPrefix(const BaseTableObject& row, const ColumnList& columns,
                      const ColumnList* layout, bool& fits);
// The same into `key` (its storage reused).
void KeyPrefixInto(const BaseTableObject& row, const ColumnList& columns,
                   const ColumnList* layout, bool& fits, std::string& key);
std::string KeyPrefix(const BaseTableObject& row, const ColumnList& columns);

// The key text of a message: trailing blanks removed.
std::string KeyForMessage(std::string_view key);

// ---- Index files ----------------------------------------------------------

// The record of an index of a table, and the B-tree descriptor; false with
// "Missing Btree instance." when the index is not attached. The record is
// the one of `cursor` when it holds the index, else that of a cursor the
// session has open on the table (opened if need be and left open: a
// cursor's files close with it), else a new record of the file.
struct IndexAccess {
    FileRecordPtr file;
    Btree* btree = nullptr;
};
bool AccessIndex(SessionRecord& session, const TableDef& table, const IndexDef& index,
                 const OpenTable* cursor, IndexAccess& access);

// Whether an entry of the index begins with `prefix`.
bool HasKeyWithPrefix(SessionRecord& session, IndexAccess& access, std::string_view prefix,
                      bool& found);
// The RowRefs of every entry that begins with `prefix`, in key order.
bool RowsWithPrefix(SessionRecord& session, IndexAccess& access, std::string_view prefix,
                    std::vector<RowRef>& rows);

// AddKeys / DeleteKeys: the current row's key for the index (MakeKey) added
// to or removed from its B-tree ("Error adding keys." / "Error deleting
// keys." when the key cannot be made). A unique index holds no entry for a
// key of blanks, as the index rebuild leaves it: nothing is added or removed.
// `def`: the cursor's table definition when the caller has it (null: looked
// up).
bool AddKeys(SessionRecord& session, OpenTable& table, const IndexDef& index,
             const TableDef* def = nullptr);
// AddKeys for the unique index an add's check has just searched for this
// row's key (HasKeyWithPrefix through the cursor's record of the index),
// with nothing written to the index file since: the insert starts from
// that search's path.
bool AddKeysAfterCheck(SessionRecord& session, OpenTable& table, const IndexDef& index,
                       const TableDef* def = nullptr);
bool DeleteKeys(SessionRecord& session, OpenTable& table, const IndexDef& index);
// The same with a key made beforehand (MakeKey of the row as it was).
bool DeleteKeyText(SessionRecord& session, OpenTable& table, const IndexDef& index,
                   const std::string& key);

// The cursor's entry for an index, null when it has none.
const IndexListEntry* IndexEntryOf(const OpenTable& table, const IndexDef& index);

// Opens the cursor's data file and index files, if they are not open, and
// leaves them open: they close with the cursor. A run of writes through one
// cursor then opens each file once.
void KeepFilesOpen(OpenTable& table);

// Writes the table's header image through the cursor's data file record
// (WriteTableHeader when it has none): "File error writing table header for
// \"<table>\"." on failure.
bool WriteHeaderThrough(SessionRecord& session, OpenTable& table, const TableDef& def);

// ---- Checks ---------------------------------------------------------------

// The referenced table of a foreign key, in the catalog of `table`; null
// after "Missing PK table.".
TableDef* ReferencedTable(SessionRecord& session, const TableDef& table, const ForeignKeyDef& fk);

// Whether the row's foreign-key value exists as a primary key of the
// referenced table. False after the messages ("Error in Integrity Checks.",
// "Missing PK table.", "Missing Btree instance.").
bool ForeignKeyExists(SessionRecord& session, const TableDef& table, const BaseTableObject& row,
                      const ForeignKeyDef& fk, bool& exists, std::string& key);

// ---- One write and its cascades --------------------------------------------

// What a write and its cascades have touched: the rows being changed (for
// the cycle check) and the header images of the tables whose counters they
// moved, kept so that a failed write can put them back.
//
// A write that can fail after its first write (a cascade, or several rows)
// inside a transaction it did not begin first guards itself: the pending
// writes of the transaction and the B-tree headers of the catalog are copied,
// and a failure puts them back, so that the caller's transaction goes on as
// if the call had not been made. Inside a transaction of its own a write is
// guarded by that transaction's rollback.
class WriteState {
public:
    WriteState();
    ~WriteState();
    WriteState(const WriteState&) = delete;
    WriteState& operator=(const WriteState&) = delete;

    // As a new state, its lists' storage kept: a run of writes (the
    // imports) starts each write from here.
    void Reset();

    // Enters a row being deleted or updated; false after the cycle or
    // depth message.
    bool Enter(SessionRecord& session, const TableDef& table, RowRef row);
    void Leave() { if (!active_.empty()) active_.pop_back(); }
    // No row has been entered yet: the call's own cursor is at work.
    bool TopLevel() const { return active_.empty(); }

    // The write runs in a transaction of its own: its rollback undoes it.
    void SetGuarded() { guarded_ = true; }
    // Before the first write that a refusal may follow. Without an open
    // transaction (or without memory for the copy) the write goes on
    // unguarded.
    void Guard(SessionRecord& session, const TableDef& table);

    // Before a table's header image changes.
    void NoteHeader(const TableDef& table);
    // A failed write: the noted header images as they were, and the pending
    // writes and B-tree headers as the guard found them.
    void Undo(SessionRecord& session);
    // A write whose transaction ended in failure: each noted table's header
    // read again from its file (the file holds what the transaction left),
    // or put back when it cannot be read.
    void ReloadHeaders(SessionRecord& session) const;

private:
    struct ActiveRow {
        TableDefHandle table;
        RowRef row;
    };
    struct SavedHeader {
        TableDefHandle table;
        std::array<uint8_t, 10> image;
    };
    struct SavedLog;
    std::vector<ActiveRow> active_;
    std::vector<SavedHeader> saved_;
    bool guarded_ = false;
    std::unique_ptr<SavedLog> savedLog_;
};

// Whether a foreign key of the catalog references the table with a rule that
// writes (cascade or set to default) for that kind of change.
enum class ReferencedChange { Delete, Update };
bool HasWritingRules(const TableDef& table, ReferencedChange change);

// A cursor on a table that belongs to no session's list and has no handle:
// what cascades and the many-row writes work through. Its files are opened
// per operation, as for any cursor, unless KeepFilesOpen holds them open.
class WorkCursor {
public:
    // Null after the messages ("Out of memory.", "Invalid table handle.").
    static std::unique_ptr<WorkCursor> Open(SessionRecord& session, TableDef& table);
    ~WorkCursor();
    WorkCursor(const WorkCursor&) = delete;
    WorkCursor& operator=(const WorkCursor&) = delete;

    OpenTable& table() { return *table_; }
    BaseTableObject& base();
    // Reads a row; `live` is false for a row that is missing or deleted.
    bool Read(RowRef row, bool& live);

private:
    WorkCursor(SessionRecord& session) : session_(session) {}
    SessionRecord& session_;
    std::unique_ptr<OpenTable> table_;
};

// The rules of every foreign key of the catalog that references `table`,
// for the deletion of the row in `row` (deletion bits) or for the change of
// its primary key (update bits; `row` then holds the updated values).
// `oldKey` is the primary key's full-width text before the change.
bool ApplyReferencingRules(SessionRecord& session, const TableDef& table,
                           const BaseTableObject& row, const std::string& oldKey,
                           ReferencedChange change, WriteState& state);

// ---- Rows for which a condition holds ----------------------------------------

// The RowRefs of the rows the row-where search reaches, first to last, with
// the cursor's row-where state replaced by the condition (RowWhereFirst).
bool CollectRowsWhere(SessionRecord& session, OpenTable& table, std::string_view condition,
                      std::vector<RowRef>& rows);
// The condition (without its outer parentheses; blank: every row) parsed
// against a cursor's columns, and its truth on that cursor's current row.
bool ParseConditionFor(SessionRecord& session, OpenTable& table, std::string_view condition,
                       Condition& parsed);
bool StillSatisfies(SessionRecord& session, OpenTable& table, const Condition& condition,
                    bool& holds);

// ---- One write, all or nothing ------------------------------------------------

// Runs a write (work: bool(WriteState&)) in a transaction of its own when
// none is open: committed when it succeeds, rolled back when it fails. In a
// caller's transaction the write guards itself (WriteState::Guard). A
// failure puts the table counters back; when the write's own transaction
// ended in failure they are read again from the files, which then hold
// whatever that transaction left there.
template <class Work>
bool RunAllOrNothing(SessionRecord& session, Work&& work) {
    const bool own = !TransactionInProgress(session);
    ImplicitTransaction transaction(session);
    if (!transaction.Begin()) return false;
    WriteState state;
    if (own) state.SetGuarded();
    bool ok = work(state);
    if (!ok) state.Undo(session);
    ok = transaction.Finish(ok);
    if (!ok && own) state.ReloadHeaders(session);
    return ok;
}

// ---- The workers with their state -------------------------------------------
//
// The routines of row_write.h run these with a fresh WriteState (inside a
// caller's transaction a failure then leaves it as it was; outside any
// transaction the writes go to the files as they are made); cascades and
// the exports pass theirs. Each restores the buffer of the row it failed on.

bool AddRowWith(SessionRecord& session, OpenTable& table, std::string_view values, bool checks,
                bool indexes, WriteState& state);

// AddRow with the values already in their columns' stored forms (what
// ConvertValue gives) instead of a values expression: nothing is parsed, so
// a value may hold any character (a caret too), and a date is taken as the
// CanonicalDate it is, whatever the session's date format. Numbers are laid
// out again in their column's width and decimals.
struct StoredValue {
    const ColumnDef* column = nullptr;
    std::string text;
};
bool AddRowStored(SessionRecord& session, OpenTable& table, const std::vector<StoredValue>& values,
                  bool checks, bool indexes);

// What one add works in, kept from row to row by a run of adds so that a
// row costs no allocation: the buffer as it was (put back when the add
// fails), the named columns, a stored form, a key.
struct AddWork {
    std::vector<uint8_t> bufferBefore;
    std::vector<bool> named;
    std::string stored;
    std::string key;
};

// A run of adds through one cursor (the imports). Each row is added exactly
// as AddRow adds the add form "NAME = ^text^, ..." of its literals, with the
// same messages in the same order, without the expression being written and
// parsed again. The caller makes sure that the expression would have parsed:
// every literal's column passes NamesItsColumn and no text holds a caret
// (such a row is refused before AddRow, by the caller). The table header is
// written after every row that numbered an AutoKey, as AddRow writes it, so
// that whatever part of the run reaches the disk never holds a number above
// the header's counter.
class RowAdder {
public:
    struct Literal {
        std::size_t position = 0;  // the column's place in the cursor's map
        std::string_view text;     // the text between the carets
    };

    explicit RowAdder(OpenTable& table);
    // Writes the keys a run left held back (its messages go to the run's
    // session).
    ~RowAdder();
    RowAdder(const RowAdder&) = delete;
    RowAdder& operator=(const RowAdder&) = delete;

    // One row, with checks and index maintenance; an empty list is refused
    // as an empty values expression is. False after the messages. A run
    // into an empty table may hold its index keys back (DeferredKeys):
    // Finish writes them.
    bool Add(SessionRecord& session, const std::vector<Literal>& literals);
    // Ends the run: the index keys held back are written. False after the
    // messages.
    bool Finish(SessionRecord& session);

private:
    OpenTable& table_;
    AddWork work_;
    SetPairList pairs_;
    WriteState state_;
    DeferredKeys deferred_;
    bool keysChecked_ = false;
};

// `moveOn`: move the cursor to the following row after the delete (what
// DeleteRow does); a cascade's cursor does not move.
bool DeleteRowWith(SessionRecord& session, OpenTable& table, bool moveOn, bool& movedOn,
                   WriteState& state);
bool UpdateRowWith(SessionRecord& session, OpenTable& table, const SetPairList& pairs,
                   bool cascaded, WriteState& state);
bool UpdateRowTextWith(SessionRecord& session, OpenTable& table, std::string_view values,
                       bool cascaded, WriteState& state);
bool DeleteRowsWith(SessionRecord& session, OpenTable& table, std::string_view condition,
                    WriteState& state);
bool UpdateRowsWith(SessionRecord& session, OpenTable& table, std::string_view condition,
                    std::string_view values, WriteState& state);

}  // namespace vn::engine
