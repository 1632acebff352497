// The system catalog file: one file per catalog holding its header and the
// entries of its tables. The byte layout is documented at the top of
// catalog_file.cpp; a table's entry is read and written through the
// TableDef operations declared in table_def.h.
#pragma once

#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
class FileRecord;

// Writes the header and every table entry of the catalog at the file's
// current position. False after the checked writer's message.
bool WriteCatalogFile(SessionRecord& session, FileRecord& file, const CatalogRecord& catalog);

// Reads an open catalog file from its start into a new, empty catalog
// record whose name is set: the stored name must be the catalog's (without
// regard to case), then every table entry is defined through the rules the
// exports use. `path` names the file in messages. False after the messages;
// the record may then hold part of the file and is to be destroyed.
bool ReadCatalogFile(SessionRecord& session, FileRecord& file, CatalogRecord& catalog,
                     std::string_view path);

}  // namespace vn::engine
