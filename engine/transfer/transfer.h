// Moving rows between base tables and outside data: fixed-width and
// delimited text files, dBASE III files, relational expressions and other
// open tables. Every imported row goes through AddRow with checks and index
// maintenance on.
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

bool ImportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName);
bool ImportDbase(SessionRecord& session, OpenTable& table, std::string_view fileName);
bool ExportText(SessionRecord& session, OpenTable& table, int16_t delimiter,
                std::string_view fileName);

}  // namespace vn::engine
