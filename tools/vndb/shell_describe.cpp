// The commands that describe the open catalog: .tables, .columns, .keys,
// .schema and .script. The engine's schema text is their one source.
#include <win/dos.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vndb/catalog_extras.h"
#include "tools/vndb/command_args.h"
#include "tools/vndb/shell.h"
#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// Supplies the type cell of the .columns listing.
const char* KindName(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Character: return "Character";
        case ColumnKind::Numeric: return "Numeric";
        case ColumnKind::Date: return "Date";
        case ColumnKind::AutoKey: return "AutoKey";
    }
    // Reached only for a value outside the four kinds named above; the cell is then blank.
    return "";
}

}  // namespace

// Has the engine write its schema text to a temporary file and reads that file back. The engine is
// given the DOS form of the path, while the stream and the removal use the host form, so both must
// name the same file. The text keeps the line ends it was written with; the commands that print it
// convert them.
bool Shell::SchemaText(std::string& text) {
    std::string hostPath;
    std::string dosPath;
    if (!TemporaryFile("schema.txt", hostPath) || !DosPath(hostPath, dosPath)) return false;
    bool written = DB_WRITESCHEMATEXTFILE(session_.user(), session_.catalogName().c_str(),
                                          dosPath.c_str()) != 0;
    if (written) {
        // Binary mode hands the bytes over unchanged. The stream lives only inside this block, so
        // the file is closed before it is removed below.
        std::ifstream file(hostPath, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The file is removed whether or not the engine succeeded. A failed removal does not change
    // the result, because the error code is dropped.
    std::error_code ignored;
    std::filesystem::remove(hostPath, ignored);
    return written;
}

// Gives the listing commands the schema in parsed form. The engine is asked again on each call, so
// a listing does not work from an earlier copy. Only a parse failure gets its message here; a
// false from SchemaText is passed on as it is.
bool Shell::CatalogSchema(SchemaScript& script) {
    std::string text;
    if (!SchemaText(text)) return false;
    ScriptError error;
    if (!ParseSchemaScript(text, script, error))
        return Fail("cannot read the catalog's schema text (line " + std::to_string(error.line) +
                    ": " + error.message + ")");
    return true;
}

namespace {

// The tables a listing covers: one named table, or all.
bool ChooseTables(const SchemaScript& script, std::string_view args,
                  std::vector<const ScriptTable*>& tables, std::string& error) {
    std::string name = Unquoted(args);
    // An empty name takes every table, in script order. The pointers lead into script.tables, so
    // the script must outlive them and stay unchanged while they are used.
    for (const ScriptTable& table : script.tables)
        if (name.empty() || EqualsIgnoringCase(table.name, name)) tables.push_back(&table);
    // Only a named table can be missing; a catalog without tables gives an empty list and no
    // error.
    if (!name.empty() && tables.empty()) {
        error = "the catalog has no table \"" + name + "\"";
        return false;
    }
    return true;
}

// A listing of the parts of one table or of every table; when it covers every
// table, a first column names the table of each row.
class TableListing {
public:
    // One flag decides both the header and the rows, which keeps them equally wide. With
    // everyTable set, the columns key, columns, references reach the printer as table, key,
    // columns, references.
    TableListing(std::FILE* out, OutputMode mode, bool everyTable,
                 const std::vector<ResultColumn>& columns)
        : everyTable_(everyTable), printer_(out, mode, WithTable(everyTable, columns)) {}

    // Callers pass the cells in the order of the constructor's columns and leave the table name
    // out. The vector is taken by value because the name may be inserted in front.
    void Add(const ScriptTable& table, std::vector<std::string> cells) {
        if (everyTable_) cells.insert(cells.begin(), table.name);
        printer_.AddRow(cells);
    }
    void Finish() { printer_.Finish(); }

private:
    // Static and fed from the constructor's parameters, because it runs while the members are
    // still being initialized.
    static std::vector<ResultColumn> WithTable(bool everyTable,
                                               const std::vector<ResultColumn>& columns) {
        std::vector<ResultColumn> all;
        if (everyTable) all.push_back({"table"});
        all.insert(all.end(), columns.begin(), columns.end());
        return all;
    }

    bool everyTable_;
    ResultPrinter printer_;
};

}  // namespace

bool Shell::Tables(std::string_view args) {
    if (!args.empty()) return Fail("usage: .tables");
    if (!NeedCatalog()) return false;
    SchemaScript script;
    if (!CatalogSchema(script)) return false;
    ResultPrinter printer(out_, mode_, {{"table"}, {"type"}, {"file"}, {"format"}});
    for (const ScriptTable& table : script.tables) {
        // A derived table has blank file and format cells, but the row still carries four cells to
        // match the header.
        if (table.derived)
            printer.AddRow({table.name, "derived", "", ""});
        else
            printer.AddRow({table.name, "base", table.fileName,
                            table.format == kFormatDbase ? "dBASE" : "Vorn"});
    }
    printer.Finish();
    return true;
}

bool Shell::Columns(std::string_view args) {
    if (!NeedCatalog()) return false;
    SchemaScript script;
    if (!CatalogSchema(script)) return false;
    std::vector<const ScriptTable*> tables;
    std::string error;
    if (!ChooseTables(script, args, tables, error)) return Fail(error);
    TableListing listing(out_, mode_, args.empty(),
                         {{"column"}, {"type"}, {"width", true}, {"decimals", true}, {"default"}});
    for (const ScriptTable* table : tables) {
        for (const ScriptColumn& column : table->columns) {
            // A date is listed with width 8 whatever width the parsed column holds. Decimals are
            // given for numeric columns alone, so a character column of width 20 shows 20 and a
            // blank decimals cell.
            const int width = column.kind == ColumnKind::Date ? 8 : column.width;
            listing.Add(*table, {column.name, KindName(column.kind), std::to_string(width),
                                 column.kind == ColumnKind::Numeric ? std::to_string(column.decimals)
                                                                    : "",
                                 column.defaultText});
        }
    }
    listing.Finish();
    return true;
}

bool Shell::Keys(std::string_view args) {
    if (!NeedCatalog()) return false;
    SchemaScript script;
    if (!CatalogSchema(script)) return false;
    std::vector<const ScriptTable*> tables;
    std::string error;
    if (!ChooseTables(script, args, tables, error)) return Fail(error);
    TableListing listing(out_, mode_, args.empty(), {{"key"}, {"columns"}, {"references"}});
    // Within a table the order is fixed: the primary key if there is one, then the foreign keys,
    // then the indexes. Only foreign keys fill the references cell, and a table without keys adds
    // no row.
    for (const ScriptTable* table : tables) {
        if (table->primaryKey) listing.Add(*table, {"primary key", table->primaryKey->columns, ""});
        for (const ScriptForeignKey& key : table->foreignKeys)
            listing.Add(*table, {"foreign key", key.columns, key.referencedTable});
        for (const ScriptKey& index : table->indexes) listing.Add(*table, {"index", index.columns, ""});
    }
    listing.Finish();
    return true;
}

bool Shell::Schema(std::string_view args) {
    if (!NeedCatalog()) return false;
    std::string file = Unquoted(args);
    // With a file name the engine writes straight to that file, bypassing the temporary file and
    // the line-end conversion used for printing.
    if (!file.empty()) {
        std::string dosPath;
        if (!DosPath(file, dosPath)) return false;
        return DB_WRITESCHEMATEXTFILE(session_.user(), session_.catalogName().c_str(),
                                      dosPath.c_str()) != 0;
    }
    std::string text;
    if (!SchemaText(text)) return false;
    text = WithUnixLineEnds(text);
    std::fwrite(text.data(), 1, text.size(), out_);
    return true;
}

// Combines the engine's schema text with the extras read from the catalog file itself. Both
// sources are read before any output starts, so a failure in either leaves the target file and the
// output stream untouched.
bool Shell::Script(std::string_view args) {
    if (!NeedCatalog()) return false;
    std::string file = Unquoted(args);
    std::string text;
    if (!SchemaText(text)) return false;
    std::string catalogFile;
    if (!ReadTextFile(session_.catalogPath(), catalogFile)) return false;
    CatalogExtras extras;
    std::string error;
    if (!ReadCatalogExtras(reinterpret_cast<const uint8_t*>(catalogFile.data()), catalogFile.size(),
                           extras, error))
        return Fail("cannot read the catalog file \"" + session_.catalogPath() + "\": " + error);
    text = CompleteScript(text, extras);
    // A file gets the completed text without the conversion to LF that printed text goes through.
    if (!file.empty()) return WriteTextFile(file, text);
    text = WithUnixLineEnds(text);
    std::fwrite(text.data(), 1, text.size(), out_);
    return true;
}

}  // namespace vndb
