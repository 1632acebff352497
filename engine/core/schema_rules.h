// The definition rules: what may be defined in a catalog.
//
// The DB_DEFINE... exports and the catalog loader both go through these, so
// a catalog file is accepted exactly when the same definitions could have
// been made through the API. Each rule checks in a fixed order, adds the
// message of the first check that fails and returns failure; a failing rule
// leaves the definition exactly as it was.
#pragma once

#include <vn/vnrdbms.h>

#include <cstdint>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct CatalogRecord;
struct TableDef;

// The catalog-name rules: given, 1 to 8 characters, DOS file-name
// characters.
bool CheckCatalogName(SessionRecord& session, const char* name);
// Splits a catalog file path into the record's directory (up to and
// including the last "\" or, failing that, the last ":") and file name.
void SetCatalogPath(CatalogRecord& catalog, std::string_view path);

// DB_DEFINETABLE's rules; the new base table is appended to the catalog.
// Null on failure.
TableDef* DefineTable(SessionRecord& session, CatalogRecord& catalog, const char* name,
                      const char* fileName, const char* indexBaseName, int16_t dataFormat);
// DB_DEFINECOLUMN's rules.
bool DefineColumn(SessionRecord& session, TableDef& table, const char* name, int16_t type,
                  int16_t width, int16_t decimals, const char* defaultText, int32_t id);
// DB_DEFINEPK's rules (without the closing line).
bool DefinePrimaryKey(SessionRecord& session, TableDef& table, const char* keyText);
// DB_DEFINEFK's rules (without the closing line).
bool DefineForeignKey(SessionRecord& session, TableDef& table, const char* keyText,
                      const char* referencedTable, int16_t options);
// DB_DEFINEINDEX's rules (without the closing line).
bool DefineIndex(SessionRecord& session, TableDef& table, const char* keyText);

// The three conversion policies. Character overflows take any value;
// numeric overflows and conversion errors only 1 or 2 ("Error in
// \"DB_SetNumericOverflows\" - invalid restructure option." and the
// conversion-errors form otherwise).
bool SetCharacterOverflows(SessionRecord& session, TableDef& table, int16_t policy);
bool SetNumericOverflows(SessionRecord& session, TableDef& table, int16_t policy);
bool SetConversionErrors(SessionRecord& session, TableDef& table, int16_t policy);

// A derived table from its stored relational expression, defined as
// DB_DEFINEDERIVEDTABLE defines it (DefineDerivedTable): the table with its
// evaluation tree is appended to the catalog. Null on failure.
TableDef* DefineDerivedTableFromText(SessionRecord& session, CatalogRecord& catalog,
                                     std::string_view name, std::string_view expression);

// DB_WRITECATALOG's checks of the whole catalog (primary keys, references of
// the foreign keys), table by table, stopping at the first failure.
bool CheckCatalogForWriting(SessionRecord& session, const CatalogRecord& catalog);

}  // namespace vn::engine
