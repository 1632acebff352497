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
struct ColumnDef;

// The definition checks, the parse and the tree; the new derived table is
// appended to the catalog's table list. Null after the messages (the catalog
// is then unchanged). Used by DB_DEFINEDERIVEDTABLE, DB_CREATEDERIVEDTABLE,
// the snapshot tables, DB_IMPORTFROM and the catalog loader.
TableDef* DefineDerivedTable(SessionRecord& session, CatalogRecord& catalog,
                             std::string_view name, std::string_view expression);

// A table of the catalog is going: every derived table whose tree reads it
// loses its tree (its cursors are closed first), so that nothing is left
// pointing into the table's definition. Opening such a derived table then
// fails.
void ForgetTreesOver(CatalogRecord& catalog, TableDefHandle table);

// The leftmost base table under a table: the table itself for a base table;
// null for a derived table without a tree.
const TableDef* LeftmostBaseTable(const TableDef& table);
// The leftmost base table's own column that a column of a derived table
// copies (the column itself for a base table); null when the column comes
// from another base table.
const ColumnDef* LeftmostBaseColumn(const TableDef& table, const ColumnDef* column);

}  // namespace vn::engine
