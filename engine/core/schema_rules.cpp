/*
 * Turns the raw texts and numbers of a definition request into tables, columns, keys and indexes
 * held in memory, refusing what breaks a rule. A table has to be defined first, then its columns,
 * then keys and indexes, because key texts are resolved to pointers to columns the table already
 * has. Primary and foreign keys look for an index that can serve them and have one built when none
 * fits. References between tables are left open while definitions are being made and are tested in
 * one pass over the finished catalog before it is written.
 */
#include "engine/core/schema_rules.h"

#include "engine/core/dbase_format.h"

#include <memory>
#include <optional>
#include <string>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/dbase_format.h"
#include "engine/core/error_text.h"
#include "engine/core/names.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/query/relational.h"

namespace vn::engine {

namespace {

constexpr const char* kOutOfMemory = "Out of memory.";

using text::Quoted;

// Messages pile up in the session's error text, so a rule must return after its first Fail;
// carrying on would report a second message for the same call.
void Fail(SessionRecord& session, const std::string& message) { AppendError(session, message); }

// "!", "#" to ")", "-", "0" to "9", "@" to "Z", "^" to "{", "}", "~".
bool IsCatalogNameChar(unsigned char c) {
    return c == '!' || (c >= '#' && c <= ')') || c == '-' || (c >= '0' && c <= '9') ||
           (c >= '@' && c <= 'Z') || (c >= '^' && c <= '{') || c == '}' || c == '~';
}

// "\" separates directories in DOS paths; the platform also takes "/", and
// ":" names a drive: a name holding any of them is a path.
bool HoldsPath(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// A null pointer becomes an empty view, because building a string_view from null is undefined;
// callers then need one test for both missing and empty text.
std::string_view Text(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// The names of a key text ("A + B"), blanks around them ignored, in order.
// Empty items are passed over.
std::vector<std::string> KeyNames(const char* keyText) {
    std::vector<std::string> names;
    std::string_view cursor = Text(keyText);
    // The loop ends only because NextItem shortens cursor as it takes items. An item that yields
    // no name is dropped here, so "A + + B" gives A and B, and a text of nothing but separators
    // gives an empty list, which callers report as not specified. Repeated names are kept.
    while (!cursor.empty())
        if (std::optional<std::string> item = text::NextItem(cursor, '+')) names.push_back(*item);
    return names;
}

// The columns named by a key text; null after "Column \"<name>\" in <what>
// does not exist in the table \"<table>\"." when one is missing.
std::optional<ColumnList> KeyColumns(SessionRecord& session, const TableDef& table,
                                     const std::vector<std::string>& names, std::string_view what) {
    ColumnList columns;
    columns.reserve(names.size());
    for (const std::string& name : names) {
        // The pointers refer to columns owned by the table and keep the order of the key text,
        // which becomes the column order of a new index.
        ColumnDef* column = table.FindColumn(name);
        if (!column) {
            Fail(session, "Column " + Quoted(name) + " in " + std::string(what) +
                              " does not exist in the table " + Quoted(table.name) + ".");
            return std::nullopt;
        }
        columns.push_back(column);
    }
    return columns;
}

// Making an index for one of the key rules: the width checks, then the
// index is appended to the table's list with its B-tree descriptor
// prepared. Null on failure (the list is as before).
IndexDef* MakeIndex(SessionRecord& session, TableDef& table, const ColumnList& columns,
                    bool duplicatesAllowed, bool userDefined) {
    int keyWidth = 0;
    for (const ColumnDef* column : columns) {
        // The two limits are tested differently: a column exactly at kKeyColumnWidthMax passes,
        // while a sum exactly at kIndexKeyWidthLimit fails. A column named twice in the key text
        // counts twice in the sum.
        if (column->Width() > kKeyColumnWidthMax) {
            Fail(session,
                 "Column " + Quoted(column->name) + " is too wide to be part of a key or index.");
            return nullptr;
        }
        keyWidth += column->Width();
    }
    if (keyWidth >= kIndexKeyWidthLimit) {
        Fail(session, "Btree key width in table " + Quoted(table.name) + " is too wide.");
        return nullptr;
    }
    auto index = std::make_unique<IndexDef>();
    index->duplicatesAllowed = duplicatesAllowed;
    index->userDefined = userDefined;
    index->columns = columns;
    // The number is the position the index will take in the list, counted from 1: with two indexes
    // present the new one gets 3. It has to be set before the push, which changes the size.
    index->sequenceNumber = static_cast<uint16_t>(table.indexes.size() + 1);
    // The descriptor is prepared while the index still belongs to this function, so a failure
    // frees it through the unique_ptr and the table never sees it.
    if (!PrepareBtree(session, *index)) return nullptr;
    // Growing the list first means push_back itself has no allocation left that could fail. The
    // returned pointer stays valid when the list grows later, since the list holds unique_ptrs and
    // the IndexDef does not move.
    table.indexes.reserve(table.indexes.size() + 1);
    table.indexes.push_back(std::move(index));
    return table.indexes.back().get();
}

// The index that serves a key: the first whose columns begin with the key's,
// or a new one.
IndexDef* IndexForKey(SessionRecord& session, TableDef& table, const ColumnList& columns,
                      bool duplicatesAllowed) {
    // Sharing saves a second B-tree: an index on A, B also serves a key on A, but not one on B.
    // The table owns the index in both cases; the caller only borrows it.
    if (IndexDef* existing = table.FindIndexBeginningWith(columns)) return existing;
    return MakeIndex(session, table, columns, duplicatesAllowed, false);
}

bool CheckNameLength(SessionRecord& session, std::string_view what, std::string_view name) {
    if (name.size() <= kTableNameMax) return true;
    Fail(session,
         std::string(what) + " " + Quoted(name) + " is too long. Maximum of 40 characters.");
    return false;
}

}  // namespace

// ---- Catalogs --------------------------------------------------------------

bool CheckCatalogName(SessionRecord& session, const char* name) {
    if (!name) {
        Fail(session, "Name of the Catalog has not been specified.");
        return false;
    }
    std::string_view text(name);
    if (text.empty() || text.size() > kCatalogNameMax) {
        Fail(session, "Catalog name must be at least 1 and not more than 8 characters in length.");
        return false;
    }
    for (char c : text)
        if (!IsCatalogNameChar(static_cast<unsigned char>(c))) {
            Fail(session, "Catalog name must contain only valid DOS file-name characters.");
            return false;
        }
    return true;
}

// FileNamePart returns the tail of path, so cutting its length off the end leaves the directory
// with its separator. "C:\DATA\SHOP.CAT" has 16 characters and a file name of 8; the first 8,
// "C:\DATA\", become the directory. A bare file name gives an empty directory.
void SetCatalogPath(CatalogRecord& catalog, std::string_view path) {
    std::string_view fileName = text::FileNamePart(path);
    catalog.directory = std::string(path.substr(0, path.size() - fileName.size()));
    catalog.fileName = std::string(fileName);
}

// ---- Tables ----------------------------------------------------------------

TableDef* DefineTable(SessionRecord& session, CatalogRecord& catalog, const char* name,
                      const char* fileName, const char* indexBaseName, int16_t dataFormat) {
    // 1. The name.
    if (text::IsEmpty(name)) {
        Fail(session, "Table Name must be specified.");
        return nullptr;
    }
    std::string_view tableName(name);
    if (!CheckNameLength(session, "Table Name", tableName)) return nullptr;
    // 2. The file name.
    if (!fileName) {
        Fail(session, "Table File Name must be specified.");
        return nullptr;
    }
    std::string_view file(fileName);
    if (file.empty() || file.size() > kTableFileNameMax) {
        Fail(session, "Table File Name must be 1 to 12 characters in length.");
        return nullptr;
    }
    if (HoldsPath(file)) {
        Fail(session, "Table File Name should not contain a path.");
        return nullptr;
    }
    // 3. The index base name.
    if (!indexBaseName) {
        Fail(session, "Index Name must be specified.");
        return nullptr;
    }
    std::string_view indexBase(indexBaseName);
    if (indexBase.empty() || indexBase.size() > kIndexBaseNameMax) {
        Fail(session, "Index Name must be 1 to 8 characters in length.");
        return nullptr;
    }
    if (HoldsPath(indexBase)) {
        Fail(session, "Index Name should not contain a path.");
        return nullptr;
    }
    if (indexBase.find('.') != std::string_view::npos) {
        Fail(session, "Index Name should not contain an extension.");
        return nullptr;
    }
    // 4. The data format.
    if (dataFormat == 3 || dataFormat == 4) {
        Fail(session, "File format not yet supported in Table " + Quoted(tableName) + ".");
        return nullptr;
    }
    if (dataFormat != kVornFormat && dataFormat != kDbaseFormat) {
        Fail(session, "Invalid data format in Table " + Quoted(tableName) + ".");
        return nullptr;
    }
    // 5. Unique name and file name.
    if (catalog.FindTable(tableName)) {
        Fail(session, "Table " + Quoted(tableName) + " already exists in the Catalog.");
        return nullptr;
    }
    if (catalog.FindTableByFileName(file)) {
        Fail(session, "A table with file name " + Quoted(file) + " already exists in the Catalog.");
        return nullptr;
    }
    // 6. The definition.
    auto created = NewTableDef();
    if (!created.object) {
        Fail(session, kOutOfMemory);
        return nullptr;
    }
    TableDef& table = *created.object;
    table.kind = kBaseTable;
    table.dataFormat = dataFormat;
    table.catalog = catalog.handle;
    table.name = std::string(tableName);
    table.indexBaseName = std::string(indexBase);
    // 7. A dBASE table's format object keeps the given file name; the
    // table's own file name is then its name + ".vns".
    if (dataFormat == kDbaseFormat) {
        if (!AttachDbaseFormat(session, table, file)) {
            // The new table is not in the catalog yet, so nothing else would release it; leaving
            // without this call would leak it. The same holds when Append fails below.
            FreeTableDef(created.handle);
            return nullptr;
        }
        table.fileName = table.name + ".vns";
    } else {
        table.fileName = std::string(file);
    }
    // 8. Into the catalog.
    if (!catalog.tables.Append(created.handle)) {
        Fail(session, kOutOfMemory);
        FreeTableDef(created.handle);
        return nullptr;
    }
    return &table;
}

TableDef* DefineDerivedTableFromText(SessionRecord& session, CatalogRecord& catalog,
                                     std::string_view name, std::string_view expression) {
    return DefineDerivedTable(session, catalog, name, expression);
}

// ---- Columns ---------------------------------------------------------------

bool DefineColumn(SessionRecord& session, TableDef& table, const char* name, int16_t type,
                  int16_t width, int16_t decimals, const char* defaultText, int32_t id) {
    // 1. What a dBASE file can hold.
    if (table.foreignFormat && type == static_cast<int16_t>(ColumnType::AutoKey)) {
        Fail(session, "AutoKey columns are not allowed for tables in dBASE format.");
        return false;
    }
    // 2. The name.
    if (text::IsEmpty(name)) {
        Fail(session,
             "Name not specified when creating column for table " + Quoted(table.name) + ".");
        return false;
    }
    std::string_view columnName(name);
    if (!CheckNameLength(session, "Column name", columnName)) return false;
    // 3. Decimals that fit.
    if (type == static_cast<int16_t>(ColumnType::Numeric) && width < decimals + 1) {
        // One position of the width is left beside the decimals: width 6 with 2 decimals passes as
        // 6 is not below 3, width 2 with 2 decimals fails. The sum is done in int, so large
        // decimals cannot overflow. A negative count with a positive width passes here and is
        // refused in step 6.
        Fail(session, "Column " + Quoted(columnName) +
                          " has too many decimals to fit in the specified width.");
        return false;
    }
    // 4. A unique name.
    if (table.FindColumn(columnName)) {
        Fail(session, "Column " + Quoted(columnName) + " already exists in table " +
                          Quoted(table.name) + ".");
        return false;
    }
    // 5. The default.
    std::string_view defaultValue = Text(defaultText);
    if (defaultValue.size() > kColumnDefaultMax) {
        Fail(session, "The default value for column " + Quoted(columnName) + " is too large.");
        return false;
    }
    // 6. The type, and a width the row can hold.
    if (!IsColumnTypeCode(type)) {
        Fail(session, "Column " + Quoted(columnName) + " has an invalid column type.");
        return false;
    }
    // The cast is made only after IsColumnTypeCode has accepted the code, so kind holds a known
    // type in the tests below. Steps 1 and 3 run earlier and therefore compare the plain number.
    ColumnType kind = static_cast<ColumnType>(type);
    // A Date column may come with any width, even 0, as its width argument is ignored in step 8.
    // Decimals matter for Numeric alone; for other types a negative value passes and is not
    // stored.
    if ((kind != ColumnType::Date && width < 1) || (kind == ColumnType::Numeric && decimals < 0)) {
        Fail(session, "Column " + Quoted(columnName) + " has an invalid width.");
        return false;
    }
    // 7. A unique Id.
    if (table.FindColumnById(id)) {
        Fail(session, "Creating column " + Quoted(columnName) +
                          " with the same Id as a column already in the table.");
        return false;
    }
    // 8. The column, in both lists.
    auto column = std::make_unique<ColumnDef>(table.ownHandle, kind, std::string(columnName), id);
    // Arguments that do not apply to the type are dropped here, leaving the value ColumnDef starts
    // with: the width of a Date, the decimals of anything but Numeric, the default of an AutoKey.
    if (kind != ColumnType::Date) column->width = width;
    if (kind == ColumnType::Numeric) column->decimals = decimals;
    if (kind != ColumnType::AutoKey) column->defaultText = std::string(defaultValue);
    // Both lists get their room first, so neither push can fail halfway and leave a column in one
    // list but not the other. columns owns the object and definitionOrder borrows it; the borrowed
    // pointer has to be taken before the move, which leaves column null.
    table.columns.reserve(table.columns.size() + 1);
    table.definitionOrder.reserve(table.definitionOrder.size() + 1);
    table.definitionOrder.push_back(column.get());
    table.columns.push_back(std::move(column));
    return true;
}

// ---- Keys and indexes ------------------------------------------------------

bool DefinePrimaryKey(SessionRecord& session, TableDef& table, const char* keyText) {
    if (table.HasPrimaryKey()) {
        Fail(session, "Table " + Quoted(table.name) + " already has a Primary Key.");
        return false;
    }
    std::vector<std::string> names = KeyNames(keyText);
    if (names.empty()) {
        Fail(session, "Primary Key column names in table " + Quoted(table.name) +
                          " have not been specified.");
        return false;
    }
    std::optional<ColumnList> columns = KeyColumns(session, table, names, "PK");
    if (!columns) return false;
    // If a new index is needed it is made without duplicates. The key fields of the table are set
    // only after this step has succeeded, so a failed index leaves the table without a
    // half-defined key.
    IndexDef* index = IndexForKey(session, table, *columns, false);
    if (!index) return false;
    table.primaryKey = std::move(*columns);
    table.primaryKeyIndex = index;
    return true;
}

bool DefineForeignKey(SessionRecord& session, TableDef& table, const char* keyText,
                      const char* referencedTable, int16_t options) {
    // 1. Both texts given.
    std::vector<std::string> names = KeyNames(keyText);
    if (names.empty()) {
        Fail(session, "Foreign Key column names in table " + Quoted(table.name) +
                          " have not been specified.");
        return false;
    }
    // The blanks are trimmed before the emptiness test, so a name of blanks counts as missing.
    // Whether the table exists is not asked here; CheckCatalogForWriting does that, so tables that
    // refer to each other can be defined in either order.
    std::string_view referenced = text::TrimWhite(Text(referencedTable));
    if (referenced.empty()) {
        Fail(session, "Foreign Key references table in table " + Quoted(table.name) +
                          " has not been specified.");
        return false;
    }
    if (!CheckNameLength(session, "Foreign Key referenced table", referenced)) return false;
    // 2. Compatible options.
    if (!(options & kFkNullsAllowed)) {
        const char* clash = (options & kFkSetDefaultOnUpdate)   ? "Primary Key updates"
                            : (options & kFkSetDefaultOnDelete) ? "Primary Key deletions"
                                                                : nullptr;
        if (clash) {
            Fail(session, "Foreign Key for table " + Quoted(table.name) +
                              " specifies nulls not allowed and " + clash +
                              " to set the Foreign Key to its default. These two options are "
                              "not compatible.");
            return false;
        }
    }
    // 3. The key and its columns.
    auto key = std::make_unique<ForeignKeyDef>();
    key->referencedTable = std::string(referenced);
    key->options = options;
    std::optional<ColumnList> columns = KeyColumns(session, table, names, "FK");
    if (!columns) return false;
    key->columns = std::move(*columns);
    // 4. Its index.
    table.foreignKeys.reserve(table.foreignKeys.size() + 1);
    // Duplicates are allowed as many rows may refer to the same row of the referenced table. This
    // is the last step that can fail, and it comes after the reserve: an index added to the table
    // would be left behind if the key then found no room.
    key->index = IndexForKey(session, table, key->columns, true);
    if (!key->index) return false;
    // 5. Into the table (the reserve above makes this step safe).
    table.foreignKeys.push_back(std::move(key));
    return true;
}

bool DefineIndex(SessionRecord& session, TableDef& table, const char* keyText) {
    if (table.IsDerived()) {
        Fail(session, "Indexes can not be created on derived tables (" + Quoted(table.name) + ").");
        return false;
    }
    std::vector<std::string> names = KeyNames(keyText);
    if (names.empty()) {
        Fail(session,
             "Index column names in table " + Quoted(table.name) + " have not been specified.");
        return false;
    }
    std::optional<ColumnList> columns = KeyColumns(session, table, names, "index");
    if (!columns) return false;
    // A request already served by an existing index succeeds without adding one: with a single
    // index on A, B, asking for A changes nothing, while asking for B makes a new index.
    if (table.FindIndexBeginningWith(*columns)) return true;
    return MakeIndex(session, table, *columns, true, true) != nullptr;
}

// ---- Conversion policies -------------------------------------------------

bool SetCharacterOverflows(SessionRecord&, TableDef& table, int16_t policy) {
    table.options.characterOverflows = policy;
    return true;
}

bool SetNumericOverflows(SessionRecord& session, TableDef& table, int16_t policy) {
    if (policy != 1 && policy != 2) {
        Fail(session, "Error in \"DB_SetNumericOverflows\" - invalid restructure option.");
        return false;
    }
    table.options.numericOverflows = policy;
    return true;
}

bool SetConversionErrors(SessionRecord& session, TableDef& table, int16_t policy) {
    if (policy != 1 && policy != 2) {
        Fail(session, "Error in \"DB_SetConversionErrors\" - invalid restructure option.");
        return false;
    }
    table.options.conversionErrors = policy;
    return true;
}

// ---- The whole catalog -----------------------------------------------------

bool CheckCatalogForWriting(SessionRecord& session, const CatalogRecord& catalog) {
    for (uint16_t i = 1; i <= catalog.tables.Count(); ++i) {
        const TableDef* table = catalog.TableAt(i);
        if (!table) continue;
        // (a) Every base table has a primary key.
        if (!table->IsDerived() && !table->HasPrimaryKey()) {
            Fail(session, "Table " + Quoted(table->name) + " does not have a Primary Key.");
            return false;
        }
        auto missingReference = [&](const ForeignKeyDef& key) {
            Fail(session, "Foreign Key in table " + Quoted(table->name) +
                              " is referencing a table that does not exist (" +
                              Quoted(key.referencedTable) + ").");
            return false;
        };
        // (b) The referenced tables exist; a key that allows nulls holds no
        // primary-key column.
        for (const auto& key : table->foreignKeys) {
            if (!catalog.FindTable(key->referencedTable)) return missingReference(*key);
            if (key->options & kFkNullsAllowed) {
                // Pointers can be compared because both lists were filled from the columns of this
                // same table. With a primary key of A + B, a nullable foreign key on B + C is
                // refused for B, since a part of the primary key could then be null.
                for (const ColumnDef* column : key->columns)
                    for (const ColumnDef* pk : table->primaryKey)
                        if (column == pk) {
                            Fail(session,
                                 "Foreign Key in table " + Quoted(table->name) +
                                     " has the nulls allowable integrity option but contains a "
                                     "column which is also part of the Primary Key. This is "
                                     "only permitted  if nulls are not allowed.");
                            return false;
                        }
            }
        }
        // (c) Each key column is a column of the referenced table.
        for (const auto& key : table->foreignKeys) {
            // The loop above has confirmed the references of all the table's keys, so a missing
            // table is reported before a missing column, even one in an earlier key.
            const TableDef* referenced = catalog.FindTable(key->referencedTable);
            if (!referenced) return missingReference(*key);
            // Columns are matched by name alone: a foreign key on CustNo needs a column the
            // referenced table finds under CustNo. Neither type nor width is compared, nor whether
            // it belongs to that table's primary key.
            for (const ColumnDef* column : key->columns)
                if (!referenced->FindColumn(column->name)) {
                    Fail(session, "Foreign Key in table " + Quoted(table->name) + " has column " +
                                      Quoted(column->name) +
                                      " that does not exist in referenced table " +
                                      Quoted(key->referencedTable) + ".");
                    return false;
                }
        }
    }
    return true;
}

}  // namespace vn::engine
