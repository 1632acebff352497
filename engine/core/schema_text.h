// The lines that describe one table of a loaded catalog, shared by the
// schema text file (DB_WRITESCHEMATEXTFILE) and the printed schema
// (DB_PRINTSCHEMATEXT). The two forms differ only in details:
//
//   detail                      text file            printed
//   title file name             as defined           upper case
//   Numeric 6.2 column          "Numeric    6 2"     "Numeric     6.2"
//   AutoKey 5 column            "AutoKey    5"       "AutoKey     5"
//   before the user indexes     nothing              an empty line
//   after the table             one empty line       two empty lines
#pragma once

#include <string>
#include <vector>

#include "engine/core/table_def.h"

namespace vn::engine {

enum class SchemaForm { TextFile, Printed };

// The table's lines in order, without line ends; an empty line is "".
std::vector<std::string> TableSchemaLines(const TableDef& table, SchemaForm form);

}  // namespace vn::engine
