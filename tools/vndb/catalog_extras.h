// What a system catalog file holds beyond the schema text the engine
// writes: each table's index base name, its foreign keys' integrity rules and
// a derived table's expression. Added to the schema text, they make the
// complete schema script of a catalog, from which the same catalog is built.
//
// The file's layout (little-endian; names NUL-terminated in fixed fields):
//
//   OFFSET SIZE FIELD
//        0    4 version (10000001)
//        4    9 catalog name
//       13  101 description
//      114    4 N, the number of table entries; then N entries:
//
//   table entry: kind (2: 1 base, 2 derived), data format (2), name (41),
//   index base name (9), file name (13), L (2), expression (L bytes, with
//   its NUL), version (4), reserved (110); a base table goes on with
//   restructure options (6), C (4) and C columns: type (2), name (41), Id (4),
//   then Character: default (41), width (2); Numeric: default (41), width
//   (2), decimals (2); Date: default (41); AutoKey: width (2). Then P (2)
//   and the primary-key text (P bytes), F (4) foreign keys: K (2), key text
//   (K bytes), options (2), referenced table (41); X (4) indexes: K (2),
//   key text (K bytes).
//
// The file is read as hostile: every length and count is checked against
// what is left of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vndb {

struct TableExtras {
    std::string name;
    bool derived = false;
    std::string indexBase;
    std::string fileName;
    std::string expression;                // derived tables
    std::vector<int16_t> foreignKeyRules;  // one per foreign key, in order
};

struct CatalogExtras {
    std::vector<TableExtras> tables;
};

// False (with the reason) when the bytes are no complete catalog file.
bool ReadCatalogExtras(const uint8_t* bytes, std::size_t size, CatalogExtras& extras,
                       std::string& error);

// The schema text with the extras added where a script takes them: ",
// index base NAME" in a table's line when it is not the default, the rules
// after a foreign key's referenced table, and an "Expression (...)" line
// under a derived table. Tables are matched by name, foreign keys by their
// order; lines of tables the extras do not know stay as they are.
std::string CompleteScript(std::string_view schemaText, const CatalogExtras& extras);

}  // namespace vndb
