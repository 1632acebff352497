// Moving rows between base tables and outside data: fixed-width and
// delimited text files, dBASE III files, relational expressions and other
// open tables. Every imported row is added with checks and index
// maintenance on: through AddRow, or for the file imports through a RowAdder,
// which adds it exactly as AddRow would.
//
// The workers behind the DB_IMPORT and DB_EXPORT exports, without the export
// frame; the command language calls them too. Each returns false after its
// messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct OpenTable;

// The delimiter value of fixed-width transfers.
constexpr int16_t kFixedWidthDelimiter = ' ';

// One row per line of a text file, fixed width when the delimiter is the
// blank, delimited by its low byte otherwise (the line rules are in
// text_lines.h). Dates in the file are CanonicalDate texts. The first line
// that cannot be added stops the import; the rows before it stay.
bool ImportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName);
// The live records of a dBASE III file (dbase_file.h), fields matched to the
// table's columns by name without regard to case.
bool ImportDbase(SessionRecord& session, OpenTable& table, std::string_view fileName);
// Every row of the cursor's table in the cursor's order, one line each; an
// existing file is replaced.
bool ExportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName);

// The source cursor's current row added to the target: each target column
// takes the text of the source column of the same name (trailing blanks
// removed), when the source has one. "Error adding row." on failure.
bool ImportRow(SessionRecord& session, OpenTable& target, OpenTable& source);
// Every row of the source, from its first, imported as ImportRow does; the
// first failure stops it (the rows added before stay).
bool ImportRows(SessionRecord& session, OpenTable& target, OpenTable& source);

// The derived table DB_IMPORTFROM defines for the duration of the import.
constexpr const char* kImportFromTableName = "@@@VN@@5";

}  // namespace vn::engine
