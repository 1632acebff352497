// CatalogRecord: a catalog of table definitions in memory, behind a
// CatalogHandle.
//
// A session lists the catalogs it has loaded and the catalogs it is defining
// (DB_CREATECATALOG, not yet written); a loaded catalog may be listed by
// several sessions and lives until no session lists it. The record owns its
// TableDefs (handle objects listed in `tables`, in definition order).
#pragma once

#include <vn/vnrdbms.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/handle_object.h"
#include "engine/core/handle_list.h"

namespace vn::engine {

struct SessionRecord;
struct TableDef;
class TableObject;

constexpr std::size_t kCatalogNameMax = 8;
constexpr std::size_t kCatalogDescriptionSize = 101;
constexpr uint16_t kCatalogTableListStep = 100;

struct CatalogRecord {
    static constexpr uint32_t kHandleKind = HandleKind("CATL");

    // Equals the CatalogHandle while the handle may be used (the catalog
    // handle test): from DB_CREATECATALOG until the definition ends. A
    // loaded catalog keeps 0 here: it is named by text, never by handle.
    CatalogHandle ownHandle = 0;
    // The record's handle, whatever its state.
    CatalogHandle handle = 0;

    std::string name;  // 1 to 8 characters
    uint32_t version = 0;
    // Carried to and from the catalog file unchanged; zero when made here.
    std::array<uint8_t, kCatalogDescriptionSize> description{};
    // The catalog file path up to and including its last "\" (or, failing
    // that, its last ":"); empty when it has neither. The data files of
    // tables without a path of their own live here.
    std::string directory;
    std::string fileName;  // the rest of the path

    HandleList tables;  // TableDef handles, in definition order
    // The base-table row sources of the base tables.
    std::vector<std::shared_ptr<TableObject>> tableFiles;
    bool open = false;  // set once DB_OPENCATALOG has succeeded

    std::string Path() const { return directory + fileName; }
    // The table of that name (without regard to case), or null.
    TableDef* FindTable(std::string_view tableName) const;
    // The table with that data file name (without regard to case), or null.
    TableDef* FindTableByFileName(std::string_view fileName) const;
    // The TableDef at position i (1-based), or null.
    TableDef* TableAt(uint16_t i) const;
};

// A new, empty catalog record (version 10000001, table list ready) with its
// handle and own handle set. {0, null} when out of memory.
HandleObject<CatalogRecord> NewCatalogRecord();

// The record behind a catalog handle, whatever its state; null when the
// handle is not a live catalog.
CatalogRecord* LockCatalog(CatalogHandle catalog);

// Destroys every table of the catalog and frees the record, handle and all.
void DestroyCatalog(CatalogHandle catalog);
// Closes a loaded catalog (its open state, its files) and frees it, handle
// and all. DB_EXIT calls it for each catalog that no other session lists.
void CloseAndFreeCatalog(CatalogHandle catalog);
// Frees a catalog that was being defined and never written.
void FreeCatalogBeingDefined(CatalogHandle catalog);

// ---- Lookups across sessions ---------------------------------------------

// The first catalog of that name loaded by any live session; 0 if none.
CatalogHandle FindLoadedCatalog(std::string_view catalogName);
// The first table of that name in an opened catalog of any session.
TableDef* FindOpenTableDef(std::string_view tableName);
// The first table of that name in a loaded catalog that is not open yet.
TableDef* FindTableDefNotOpened(std::string_view tableName);

// ---- File locations --------------------------------------------------------

// The table path if set, else the catalog's directory, ending in "\" (an
// empty result is "\", the root of the current drive).
std::string DataDirectory(const CatalogRecord& catalog, const TableDef& table);
// DataDirectory + the table file name.
std::string DataFilePath(const CatalogRecord& catalog, const TableDef& table);
// The index path if set, else the table path if set, else the catalog's
// directory; no separator is added.
std::string IndexDirectory(const CatalogRecord& catalog, const TableDef& table);
// IndexDirectory + index base name + "." + the sequence number in three
// digits ("BASE.001").
std::string IndexFilePath(const CatalogRecord& catalog, const TableDef& table,
                          uint16_t sequenceNumber);
// DataFilePath(table) and IndexFilePath(table, n), which find the catalog
// through the table, are declared in table_def.h.

}  // namespace vn::engine
