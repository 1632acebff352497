// Relational expressions: derived tables defined by expressions such as
// drink RESTRICT (drink = ^BLOODY MARY^) or drink NJOIN ingred PROJECT
// (drink, ingred), turned into a tree of table definitions whose table
// objects produce the rows on demand.
#pragma once

#include <vn/vnrdbms.h>

#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;

// The definition checks, the parse and the tree; the new derived table is
// appended to the catalog's table list. Null after the messages (the catalog
// is then unchanged). Used by DB_DEFINEDERIVEDTABLE, DB_CREATEDERIVEDTABLE,
// the snapshot tables, DB_IMPORTFROM and the catalog loader.
TableDef* DefineDerivedTable(SessionRecord& session, CatalogRecord& catalog,
                             std::string_view name, std::string_view expression);

}  // namespace vn::engine
