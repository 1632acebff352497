// Making a catalog file from a schema script through the engine's
// definition calls (DB_CREATECATALOG ... DB_WRITECATALOG).
#pragma once

#include <vn/vnrdbms.h>

#include <string>

#include "tools/vndb/schema_script.h"

namespace vndb {

// The catalog name to use: the script's, else the catalog file's name up to
// its first "." (the part after the last "\", "/" or ":"). "" when neither
// gives a valid name.
std::string CatalogNameFor(const SchemaScript& script, const std::string& path);

struct BuildProblem {
    int line = 0;         // the script line, 0 when none
    std::string message;  // the shell's own reason; "" when the engine refused
};

// Defines every table of the script (base tables first, in script order,
// then derived tables, which may name any base table and the derived tables
// before them) in a new catalog whose file is created at `dosPath` (which
// must not exist) and writes it. Column Ids are the columns' positions. On
// failure the engine's messages wait in the session and the file is left
// to the caller to remove.
bool BuildCatalog(UserHandle user, const SchemaScript& script, const std::string& catalogName,
                  const std::string& dosPath, BuildProblem& problem);

}  // namespace vndb
