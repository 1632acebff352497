// Keys and indexes of a table definition: ForeignKeyDef and IndexDef.
//
// Both are plain objects owned by their TableDef. Their member columns point
// at the table's own ColumnDefs, in key order. Every primary or foreign key is
// served by one IndexDef of the same table (an index serves a key when its
// columns begin with exactly the key's columns).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vn::engine {

struct ColumnDef;
struct IndexDef;
struct SessionRecord;
struct Btree;

// Integrity options of a foreign key checked by the definition rules (their
// effects belong to the row writes).
constexpr int16_t kFkSetDefaultOnUpdate = 0x02;
constexpr int16_t kFkSetDefaultOnDelete = 0x10;
constexpr int16_t kFkNullsAllowed = 0x40;

// The widest column a key may hold, and the bound (exclusive) on the sum of
// the widths of an index's columns.
constexpr int kKeyColumnWidthMax = 254;
constexpr int kIndexKeyWidthLimit = 252;

using ColumnList = std::vector<ColumnDef*>;

// The column names joined by " + ", in key order.
std::string KeyText(const ColumnList& columns);
// True when `columns` begins with exactly the columns of `key`.
bool BeginsWith(const ColumnList& columns, const ColumnList& key);

struct ForeignKeyDef {
    std::string referencedTable;  // up to 40 characters
    ColumnList columns;           // of this table, in key order
    IndexDef* index = nullptr;    // the index that serves the key
    int16_t options = 0;          // integrity option bits
};

struct IndexDef {
    IndexDef();
    ~IndexDef();
    IndexDef(const IndexDef&) = delete;
    IndexDef& operator=(const IndexDef&) = delete;

    // Empty for indexes of DB_DEFINEINDEX and of the catalog file.
    std::string name;
    bool duplicatesAllowed = true;
    // True only for indexes made by DB_DEFINEINDEX: only these are written
    // to the catalog file.
    bool userDefined = false;
    // 1-based position in the table's index list; renumbered each time the
    // catalog opens. The index file is <index base name>.<nnn>.
    uint16_t sequenceNumber = 0;
    ColumnList columns;  // in key order
    // Set when the index file must be rebuilt from the rows at the next
    // index check (a restructured table).
    bool needsRebuild = false;
    // The B-tree file object, made by PrepareBtree with the index.
    std::unique_ptr<Btree> btree;

    // The sum of the column widths.
    int KeyWidth() const;
};

// Makes the B-tree descriptor of a newly made index: its key columns
// (qualified names and widths, in key order) and unique flag (duplicates not
// allowed). The layout is computed when the index file is created or opened.
// False with "Out of memory." when it cannot.
bool PrepareBtree(SessionRecord& session, IndexDef& index);

}  // namespace vn::engine
