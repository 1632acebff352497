// Schema scripts: a catalog written as text, in the layout of the schema text
// that DB_WRITESCHEMATEXTFILE writes, so that text can be read back:
//
//   Schema For Catalog "DRINK"                      optional; names the catalog
//   ==========================                      lines of "=" are skipped
//   Tables                                          skipped
//   # a comment (a "#" in the first column)
//   drink   (data in DRINK.DAT in Vorn format)      starts a base table
//      drink       Character  40                    columns, indented
//      price       Numeric    6 2  Default "0"
//      served      Date
//      id          AutoKey    6
//      Primary Key (drink)
//      Foreign Key (glass) references glass
//      Index (liquor + drink)
//   cheap   (Derived Table)                         starts a derived table
//      Expression (drink RESTRICT (price < 3))
//
// Beyond what the schema text shows, a script may give:
// - the index base name: "(data in DRINK.DAT in Vorn format, index base DRK)"
//   (by default the file name without its extension, cut to 8 characters);
//   "in Vorn format" may be left out, "in dBASE format" makes a dBASE table;
// - a foreign key's integrity rules after the referenced table, in
//   brackets: "references glass (on delete cascade, nulls allowed)";
// - a derived table's expression (the schema text does not hold it), on an
//   "Expression (...)" line.
// A column line is either the schema text's fixed layout (three blanks, the
// name padded to 41 characters, the type) or free: name (in double quotes
// when it holds blanks), type, width, decimals, Default "text". The columns
// and keys written under a derived table are its computed ones and are not
// used to build it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vndb {

// Column type codes and foreign-key option bits as the engine takes them.
enum class ColumnKind : int16_t { Character = 1, Numeric = 2, Date = 3, AutoKey = 4 };

constexpr int16_t kFkUpdateCascade = 0x01;
constexpr int16_t kFkUpdateSetDefault = 0x02;
constexpr int16_t kFkUpdateRestricted = 0x04;
constexpr int16_t kFkDeleteCascade = 0x08;
constexpr int16_t kFkDeleteSetDefault = 0x10;
constexpr int16_t kFkDeleteRestricted = 0x20;
constexpr int16_t kFkNullsAllowed = 0x40;

struct ScriptColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Character;
    int16_t width = 0;  // Date: 0 (the engine makes it 8)
    int16_t decimals = 0;
    std::string defaultText;
    int line = 0;
};

// A key's columns as the engine takes them: names joined by " + ".
struct ScriptKey {
    std::string columns;
    int line = 0;
};

struct ScriptForeignKey {
    std::string columns;
    std::string referencedTable;
    int16_t options = 0;
    int line = 0;
};

constexpr int16_t kFormatVorn = 1;
constexpr int16_t kFormatDbase = 2;

struct ScriptTable {
    std::string name;
    bool derived = false;
    std::string fileName;   // base tables
    std::string indexBase;  // base tables; filled in when the script leaves it out
    int16_t format = kFormatVorn;
    std::string expression;  // derived tables; empty when the script has none
    std::vector<ScriptColumn> columns;
    std::optional<ScriptKey> primaryKey;
    std::vector<ScriptForeignKey> foreignKeys;
    std::vector<ScriptKey> indexes;
    int line = 0;
};

struct SchemaScript {
    std::string catalogName;  // empty when the script does not name it
    std::vector<ScriptTable> tables;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script. On failure `error` names the first bad line and
// `script` holds what was read before it.
bool ParseSchemaScript(std::string_view text, SchemaScript& script, ScriptError& error);

// The rule words of a foreign key's options, as a script writes them
// ("on delete cascade, nulls allowed"); "" for 0.
std::string ForeignKeyOptionsText(int16_t options);

// The index base name a table gets when the script gives none: the file
// name up to its first ".", cut to 8 characters.
std::string DefaultIndexBase(const std::string& fileName);

}  // namespace vndb
