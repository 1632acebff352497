// Table restructuring at catalog open: a data file made with an older
// definition of its table is copied into a file of the current layout.
//
// The data file's header embeds the catalog entry the file was made with.
// When a catalog opens, that stored definition is compared with the table's
// definition in the catalog; if the columns or the indexes differ, every live
// row is copied, value by value through the column conversion of the row
// writes, into a pending file that replaces the data file only when the whole
// open succeeds (catalog_open.cpp). The indexes are then rebuilt.
//
// Design notes:
//  1. A restructure writes nothing under the data file's own name: the new
//     rows go to the pending file "@@@VN@@@.nnn" in the same directory, so
//     a failed restructure (or a failed open) leaves every data file as it
//     was.
//  2. The copy is not part of the session's transaction: its writes go
//     straight to the pending file, which the open commits by renaming.
//  3. The new file's AutoKey counter starts at the old file's counter; the
//     rows keep their AutoKey values. Its deleted-row count is 0: deleted
//     rows are not copied.
//  4. Columns are matched by Id. Column order counts as a change, since the
//     row layout follows it.
#pragma once

#include <vn/vnrdbms.h>

#include <string_view>

#include "engine/core/catalog_open.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;
struct ColumnDef;

// ---- Comparison (restructure_compare.cpp) ---------------------------------

// True when the column lists, in storage order, hold columns of the same Ids,
// type codes, widths and decimals at the same positions.
bool SameColumns(const TableDef& stored, const TableDef& current);
// True when the index lists hold, position by position, indexes with the
// same duplicates-allowed flag and the same columns (as SameColumns compares
// them). Indexes made by name on a loaded catalog (DB_CREATEINDEX) are in no
// stored entry and are left out.
bool SameIndexes(const TableDef& stored, const TableDef& current);
// Columns or indexes differ: the rows must be copied.
bool LayoutChanged(const TableDef& stored, const TableDef& current);

// The definition a data file was made with, held in a table definition of
// its own that is no part of the catalog and is freed with this object.
class StoredDefinition {
public:
    StoredDefinition() = default;
    ~StoredDefinition();
    StoredDefinition(const StoredDefinition&) = delete;
    StoredDefinition& operator=(const StoredDefinition&) = delete;

    // Reads the header image and the entry embedded in the table's data
    // file; the entry must end exactly at the header size. The stored
    // definition gets the table's catalog, name, paths and data file, and the
    // image, format, columns, keys and indexes as stored. False after the
    // messages, ending with "Error restructuring table \"<table>\"." or, when
    // the data file cannot be opened, "Error restructuring table \"<table>\"
    // - could not find file".
    bool Read(SessionRecord& session, const TableDef& table);

    TableDef* get() const { return table_; }

private:
    TableDefHandle handle_ = 0;
    TableDef* table_ = nullptr;
};

// ---- Copy (restructure_copy.cpp) ------------------------------------------

// Copies every live row of the data file described by `stored` into a new
// pending file of `table`'s layout, converting each value to its new column
// (matched by Id) under the table's conversion policies. Sends DBN_PROGRESS
// to the session's notify window for each row. On success the table's header
// image is the new file's; on failure the table is as before and the pending
// file is left for the open to discard. False after the messages, ending
// with "Error restructuring table \"<table>\".".
bool CopyRows(SessionRecord& session, const CatalogRecord& catalog, const TableDef& stored,
              TableDef& table, PendingFileList& pending);

// True when ConvertValue would give `value` (a stored value of `from`,
// without trailing blanks, not empty) back unchanged and without a message,
// whatever the table's policies: a Character value that fits the new
// Character column, a Date or AutoKey value kept in a column of its kind, or
// a Numeric value already in the new Numeric column's formatted form.
// The copy passes such values on as they are.
bool ConversionKeepsValue(const ColumnDef& from, const ColumnDef& to, std::string_view value);

// ---- The step of the catalog open -----------------------------------------

// Compares the table's data file with its definition and copies the rows when
// they differ; a restructured table has every index flagged for rebuilding.
RestructureResult RestructureTable(SessionRecord& session, CatalogRecord& catalog,
                                   TableDef& table, PendingFileList& pending);

}  // namespace vn::engine
