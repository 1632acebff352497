// Where a table's data file and index files live.
#include <cstdio>

#include "engine/core/catalog.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

const CatalogRecord* CatalogOf(const TableDef& table) { return LockCatalog(table.catalog); }

}  // namespace

std::string DataDirectory(const CatalogRecord& catalog, const TableDef& table) {
    // The table's own path takes precedence over the catalog's directory.
    std::string directory = table.tablePath.empty() ? catalog.directory : table.tablePath;
    // Callers append a file name directly, so the result must end in a backslash: "C:\DATA"
    // becomes "C:\DATA\", while "C:\DATA\" stays as it is.
    if (directory.empty() || directory.back() != '\\') directory += '\\';
    return directory;
}

std::string DataFilePath(const CatalogRecord& catalog, const TableDef& table) {
    return DataDirectory(catalog, table) + table.fileName;
}

// The first path that is set wins: the table's index path, then its data path, then the catalog's
// directory.
std::string IndexDirectory(const CatalogRecord& catalog, const TableDef& table) {
    if (!table.indexPath.empty()) return table.indexPath;
    if (!table.tablePath.empty()) return table.tablePath;
    return catalog.directory;
}

std::string IndexFilePath(const CatalogRecord& catalog, const TableDef& table,
                          uint16_t sequenceNumber) {
    // Three digits are a minimum: 7 gives ".007", and the largest uint16_t, 65535, gives ".65535",
    // which with its terminator takes 7 of the 8 bytes.
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(sequenceNumber));
    return IndexDirectory(catalog, table) + table.indexBaseName + extension;
}

std::string DataFilePath(const TableDef& table) {
    // Stands in when the table's catalog handle does not resolve, so a path set on the table
    // itself still counts.
    static const CatalogRecord kNoCatalog;
    const CatalogRecord* catalog = CatalogOf(table);
    return DataFilePath(catalog ? *catalog : kNoCatalog, table);
}

std::string IndexFilePath(const TableDef& table, uint16_t sequenceNumber) {
    static const CatalogRecord kNoCatalog;
    const CatalogRecord* catalog = CatalogOf(table);
    return IndexFilePath(catalog ? *catalog : kNoCatalog, table, sequenceNumber);
}

}  // namespace vn::engine
