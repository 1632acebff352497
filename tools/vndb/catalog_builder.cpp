/*
 * Derives a catalog's name and creates its file from a parsed schema script by driving the
 * engine's definition calls. BuildCatalog refuses incomplete scripts first, then creates the
 * catalog, defines the base tables and the derived ones, and writes it last. The first failure
 * ends the work, leaving a script line in the BuildProblem with either a message made here or an
 * empty one, meaning that the engine's own messages wait in the session.
 */
#include "tools/vndb/catalog_builder.h"

#include "tools/vndb/catalog_file_name.h"

namespace vndb {

std::string CatalogNameFor(const SchemaScript& script, const std::string& path) {
    // A name given in the script is binding: when it is invalid the result is "", with no fallback
    // to the path.
    if (!script.catalogName.empty())
        return IsValidCatalogName(script.catalogName) ? script.catalogName : "";
    std::size_t slash = path.find_last_of("\\/:");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The first "." ends the name, so "C:\data\shop.old.cat" gives "shop"; without a "." find
    // returns npos and the whole file name stays.
    std::string stem = file.substr(0, file.find('.'));
    return IsValidCatalogName(stem) ? stem : "";
}

namespace {

bool Refuse(BuildProblem& problem, int line, std::string message) {
    problem.line = line;
    problem.message = std::move(message);
    return false;
}

// Engine refusals leave their messages in the session; the problem only
// points at the script line.
bool EngineRefused(BuildProblem& problem, int line) { return Refuse(problem, line, ""); }

bool DefineBaseTable(UserHandle user, CatalogHandle catalog, const ScriptTable& table,
                     BuildProblem& problem) {
    TableDefHandle def = DB_DEFINETABLE(user, catalog, table.name.c_str(), table.fileName.c_str(),
                                        table.indexBase.c_str(), table.format);
    if (!def) return EngineRefused(problem, table.line);
    // Raised before each use, so the Ids start at 1 in every table.
    int32_t id = 0;
    for (const ScriptColumn& column : table.columns) {
        if (!DB_DEFINECOLUMN(user, def, column.name.c_str(), static_cast<int16_t>(column.kind),
                             column.width, column.decimals, column.defaultText.c_str(), ++id))
            return EngineRefused(problem, column.line);
    }
    if (table.primaryKey && !DB_DEFINEPK(user, def, table.primaryKey->columns.c_str()))
        return EngineRefused(problem, table.primaryKey->line);
    for (const ScriptForeignKey& key : table.foreignKeys)
        if (!DB_DEFINEFK(user, def, key.columns.c_str(), key.referencedTable.c_str(), key.options))
            return EngineRefused(problem, key.line);
    for (const ScriptKey& index : table.indexes)
        if (!DB_DEFINEINDEX(user, def, index.columns.c_str()))
            return EngineRefused(problem, index.line);
    return true;
}

}  // namespace

bool BuildCatalog(UserHandle user, const SchemaScript& script, const std::string& catalogName,
                  const std::string& dosPath, BuildProblem& problem) {
    problem = BuildProblem();
    if (script.tables.empty()) return Refuse(problem, 0, "the script defines no table");
    // Checked before DB_CREATECATALOG, so this refusal leaves no new file behind.
    for (const ScriptTable& table : script.tables)
        if (table.derived && table.expression.empty())
            return Refuse(problem, table.line,
                          "the derived table \"" + table.name +
                              "\" needs an \"Expression (...)\" line (the schema text does not "
                              "hold a derived table's expression)");
    CatalogHandle catalog = DB_CREATECATALOG(user, catalogName.c_str(), dosPath.c_str());
    if (!catalog) return EngineRefused(problem, 0);
    // DefineBaseTable has already filled in the problem when it fails.
    for (const ScriptTable& table : script.tables)
        if (!table.derived && !DefineBaseTable(user, catalog, table, problem)) return false;
    for (const ScriptTable& table : script.tables)
        if (table.derived &&
            !DB_DEFINEDERIVEDTABLE(user, catalog, table.name.c_str(), table.expression.c_str()))
            return EngineRefused(problem, table.line);
    if (!DB_WRITECATALOG(user, catalog)) return EngineRefused(problem, 0);
    return true;
}

}  // namespace vndb
