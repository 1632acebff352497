// Snapshot tables: base tables shaped like the result of a relational
// expression, filled afterwards with DB_IMPORTFROM and erased with
// DB_ERASESNAPSHOTTABLE (the report writer's working tables).
//
// A snapshot table definition (own data format only):
//   table file name   the first 8 characters of the table name + ".DAT"
//   index base name   the first 8 characters of the table name
//   columns           the expression's visible columns in order, each with
//                     its name, type, width, decimals and default, Id = its
//                     position; a column that is AutoKey in the result is
//                     defined as Numeric of the same width (its values come
//                     from the result and an AutoKey column refuses given
//                     values)
//   primary key       the result's primary-key columns when every one of
//                     them is a column of the new table; otherwise (also
//                     when the result has none) an added AutoKey column
//                     "VN_RowNo" (width 5, Id = columns + 1)
//   snapshot flag     set: only such tables have their files erased
// No data file is written when the table is defined: files left at its paths
// by an earlier snapshot of the same name are erased, and the first
// DB_OPENTABLE makes the data file empty.
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>

namespace vn::engine {

struct SessionRecord;
struct TableDef;

// The temporary derived table that holds the expression while a snapshot is
// defined (and while DB_IMPORTFROM runs).
constexpr const char* kSnapshotWorkTable = "@@@VN@@5";
constexpr const char* kSnapshotRowNumberColumn = "VN_RowNo";

// DB_CREATESNAPSHOTTABLE's steps with every message, the export's own
// error lines included: on failure nothing of the call is left in the
// catalog (neither the temporary derived table nor the new table).
bool CreateSnapshotTable(SessionRecord& session, const char* catalogName, const char* tableName,
                         const char* expression, int16_t dataFormat);

// DB_ERASESNAPSHOTTABLE's steps: the table is looked up in catalogs loaded
// but not open, then in open ones (none: "Error in
// \"DB_EraseSnapshotTable\"." and false); a snapshot table's files are
// erased, any other table is left alone (true in both cases).
bool EraseSnapshotTable(SessionRecord& session, const char* tableName);

// The erase step of a snapshot table (also the one of dropping it): when
// the table carries the snapshot flag, its data file and every index file
// are deleted (errors ignored), its header counters are reset so that a new
// empty file starts afresh, and its indexes are left to be rebuilt when the
// table is next opened. The definition stays. Nothing for other tables.
void EraseSnapshotFiles(TableDef& table);

}  // namespace vn::engine
