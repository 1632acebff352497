// Check and rebuild of a base table's index files.
//
// After a catalog open has committed its data files, and again whenever a
// cursor is opened, each index of an own-format base table is checked in
// index order (CheckAndRebuildIndexes, declared with the catalog open):
//   1. an index file that cannot be opened, or an index flagged for
//      rebuilding, is created afresh and filled with the key of every live
//      row (MakeKey); the flag is cleared. Any failure deletes the index file
//      and fails with "Error rebuilding Indexes & Btrees for table
//      \"<table>\".";
//   2. otherwise an index not yet attached is attached (its header read).
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/btree_bulk.h"

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;
struct IndexDef;

// The tag word every index file operation of the engine passes.
constexpr uint16_t kIndexTag = 3;

// True when the index's B-tree descriptor has been bound to its file
// (created or opened) and not lost since.
bool IndexAttached(const IndexDef& index);

// Step 1 for one index at `path`: creates the file and adds the key of every
// live row of the table's data file. False after the messages; the file may
// then be half written (the caller deletes it).
bool RebuildIndexFile(SessionRecord& session, TableDef& table, IndexDef& index,
                      const std::string& path);

// Creates the index file at `path` afresh, with the order and row-reference
// count its tree has now, and fills it with `keys` (BuildBtreeFromKeys, which
// consumes them). False after the messages; the file may then be half
// written.
bool WriteIndexFileFromKeys(SessionRecord& session, IndexDef& index, const std::string& path,
                            BulkKeys& keys);

}  // namespace vn::engine
