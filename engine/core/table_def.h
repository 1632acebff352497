// TableDef: the definition of one table of a catalog, behind a
// TableDefHandle.
//
// A base table (kind 1) has columns, a primary key, foreign keys and
// indexes, and one data file; a derived table (kind 2) is defined by a
// relational expression over other tables of its catalog. The definition owns
// its columns, keys and indexes; keys and indexes point at its columns.
//
// Tables are made by DB_DEFINETABLE (and, replaying the same rules, by the
// catalog loader) and live until their catalog is destroyed.
#pragma once

#include <vn/vnrdbms.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/handle_object.h"
#include "engine/core/column_def.h"
#include "engine/core/key_defs.h"

namespace vn::engine {

struct SessionRecord;
class FileRecord;
class TableObject;

// The version of every catalog and table entry this engine makes.
constexpr uint32_t kCatalogVersion = 10000001;

constexpr int16_t kBaseTable = 1;
constexpr int16_t kDerivedTable = 2;

// Data formats.
constexpr int16_t kVornFormat = 1;
constexpr int16_t kDbaseFormat = 2;

// Name limits (the catalog and data-file fields hold one byte more).
constexpr std::size_t kTableNameMax = 40;
constexpr std::size_t kTableFileNameMax = 12;
constexpr std::size_t kIndexBaseNameMax = 8;

constexpr std::size_t kTableReservedSize = 110;
constexpr std::size_t kHeaderImageSize = 10;

// The conversion policies used when rows are converted by a restructure.
struct RestructureOptions {
    int16_t characterOverflows = 3;  // any value is stored
    int16_t numericOverflows = 1;    // 1 or 2
    int16_t conversionErrors = 1;    // 1 or 2
};

struct TableDef {
    static constexpr uint32_t kHandleKind = HandleKind("TDEF");

    int16_t kind = kBaseTable;
    uint32_t version = kCatalogVersion;
    // Carried to and from the catalog file unchanged; zero when made here.
    std::array<uint8_t, kTableReservedSize> reserved{};
    // kVornFormat or kDbaseFormat; 0 for a derived table.
    int16_t dataFormat = kVornFormat;
    // A dBASE-format table: the file name its format object holds (the
    // table's own file name is then the table name + ".vns").
    std::string foreignFileName;
    bool foreignFormat = false;  // true when a format object is present
    // The format object of a dBASE-format table (null for the others).
    std::shared_ptr<class DbaseFormatObject> formatObject;

    // Equals the TableDefHandle while the handle may be used (the table
    // definition handle test).
    TableDefHandle ownHandle = 0;
    CatalogHandle catalog = 0;

    std::string name;           // up to 40 characters
    std::string tablePath;      // DB_SETTABLEPATH; empty, or ends in "\"
    std::string fileName;       // 8.3 name of the data file
    std::string indexBaseName;  // up to 8 characters: stem of the index files
    std::string indexPath;      // DB_SETINDEXPATH; empty, or ends in "\"

    IndexDef* primaryKeyIndex = nullptr;
    // The first 10 bytes of the data file: deleted-row count (32-bit), last
    // AutoKey issued (32-bit), header size H (16-bit), little-endian.
    std::array<uint8_t, kHeaderImageSize> headerImage{};

    // Columns in storage order (the row layout and the catalog file order);
    // the definition owns them.
    std::vector<std::unique_ptr<ColumnDef>> columns;
    // The same columns in definition order; name lookups walk this list.
    std::vector<ColumnDef*> definitionOrder;
    ColumnList primaryKey;  // in key order; empty when none
    std::vector<std::unique_ptr<ForeignKeyDef>> foreignKeys;
    std::vector<std::unique_ptr<IndexDef>> indexes;

    // A derived table's relational expression as defined (and stored).
    std::string expression;
    // The row source: the base-table object, or the root node of a derived
    // table's tree. Shared with the catalog's table-file list.
    std::shared_ptr<TableObject> rowSource;

    int16_t createdFlag = 1;  // set to 1 at creation
    RestructureOptions options;
    bool snapshot = false;

    bool IsDerived() const { return kind == kDerivedTable; }
    bool HasPrimaryKey() const { return primaryKeyIndex != nullptr; }

    // The column of that name (compared without regard to case), or null.
    ColumnDef* FindColumn(std::string_view columnName) const;
    // The column with that Id, or null.
    ColumnDef* FindColumnById(int32_t id) const;
    // The first index whose columns begin with exactly `key`, or null.
    IndexDef* FindIndexBeginningWith(const ColumnList& key) const;
    // The user-defined indexes in index-list order.
    std::vector<const IndexDef*> UserIndexes() const;
    // 1 + the sum of the column widths in storage order.
    int64_t RowSize() const;
};

// A new, empty table definition with its own handle set; {0, null} when out
// of memory.
HandleObject<TableDef> NewTableDef();
// Destroys the definition (its columns, keys, indexes, expression and row
// source) and frees it, handle and all.
void FreeTableDef(TableDefHandle tableDef);

// ---- Where the table's files live --------------------------------------
//
// The path rules of catalog.h, with the catalog found through the table's
// catalog handle (a table whose catalog is gone counts as one with an empty
// directory): the data file, and the index file of sequence number n
// ("BASE.001").
std::string DataFilePath(const TableDef& table);
std::string IndexFilePath(const TableDef& table, uint16_t sequenceNumber);

// ---- The table's entry in the system catalog file ----------------------
//
// The same bytes are embedded in the header of the table's data file (after
// its first 10 bytes); the layout is documented in catalog_file.cpp.

// Writes the whole entry (leading fields, version and reserved bytes, and for
// a base table its options, columns, keys and indexes) at the file's current
// position through FileRecord::CheckedWrite. False after the checked
// writer's message.
bool WriteCatalogEntry(SessionRecord& session, FileRecord& file, const TableDef& table);

// The six leading fields of an entry (and a derived table's expression).
struct CatalogEntryHead {
    int16_t kind = 0;
    int16_t dataFormat = 0;
    std::string name;
    std::string indexBaseName;
    std::string fileName;
    std::string expression;  // kind 2 only
};

// Reads the leading fields at the file's current position: kind, data
// format, the three names, the expression length L and (for kind 2) the
// expression. A derived entry with L = 0 gives "Error reading system catalog
// (6).". No rule is applied.
bool ReadCatalogEntryHead(SessionRecord& session, FileRecord& file, CatalogEntryHead& head);

// Reads the rest of the entry into a table already made from its head: the
// version ("Attempt to read a table with a version that is not the same as
// the Catalog system."), the reserved bytes, and for a base table the
// options, the columns, the primary key, the foreign keys and the
// user-defined indexes, each defined through the rule its export uses. False
// after the messages of the first read or rule that failed; the table may
// then hold part of the entry and is to be destroyed.
bool ReadCatalogEntry(SessionRecord& session, FileRecord& file, TableDef& table);

}  // namespace vn::engine
