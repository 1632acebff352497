// The vndb shell's readers of outside text: schema scripts, query lines with
// their order and limit clauses, catalog files (the header's name and what
// the shell adds to the schema text from them), paths, and the printer's
// text conversions. The first byte chooses the reader; the rest is
// its input. The shell's sources are compiled in here, since the shell is a
// program rather than a library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vndb/catalog_extras.cpp"
#include "tools/vndb/catalog_file_name.cpp"
#include "tools/vndb/dos_path.cpp"
#include "tools/vndb/query_text.cpp"
#include "tools/vndb/result_printer.cpp"
#include "tools/vndb/schema_script.cpp"
#include "tools/vndb/text_util.cpp"

namespace {

std::string AllAtRoot(char) { return "/"; }

void Check(bool condition) {
    if (!condition) std::abort();
}

void FuzzScript(std::string_view text) {
    vndb::SchemaScript script;
    vndb::ScriptError error;
    if (!vndb::ParseSchemaScript(text, script, error)) {
        Check(error.line >= 1 && !error.message.empty());
        return;
    }
    for (const vndb::ScriptTable& table : script.tables) {
        Check(!table.name.empty());
        Check(table.derived || !table.fileName.empty());
        for (const vndb::ScriptColumn& column : table.columns) {
            Check(!column.name.empty());
            Check(column.width >= 0 && column.decimals >= 0);
        }
        // What the option words say reads back as the same rules.
        for (const vndb::ScriptForeignKey& key : table.foreignKeys) {
            std::string words = vndb::ForeignKeyOptionsText(key.options);
            std::string again = "t (data in T.DAT)\n   Foreign Key (k) references r";
            if (!words.empty()) again += " (" + words + ")";
            vndb::SchemaScript reread;
            Check(vndb::ParseSchemaScript(again, reread, error));
            Check(reread.tables[0].foreignKeys[0].options == key.options);
        }
    }
}

void FuzzQuery(std::string_view text) {
    vndb::QueryText query = vndb::SplitQuery(text);
    Check(query.expression.size() <= text.size());
    Check(!query.limit || *query.limit >= 0);
}

void FuzzCatalogFile(const uint8_t* data, size_t size) {
    vndb::CatalogNameFromHeader(data, size);
    vndb::CatalogExtras extras;
    std::string error;
    if (!vndb::ReadCatalogExtras(data, size, extras, error)) {
        Check(!error.empty());
        return;
    }
    // The extras go into a schema text whose tables carry their names.
    std::string text;
    for (const vndb::TableExtras& table : extras.tables) {
        text += table.name + (table.derived ? "   (Derived Table)\r\n"
                                            : "   (data in X.DAT in Vorn format)\r\n");
        text += "   Foreign Key (a) references b\r\n";
    }
    vndb::CompleteScript(text, extras);
}

void FuzzText(std::string_view text) {
    std::string value(text);
    Check(vndb::DisplayWidth(value) <= value.size());
    std::string json = vndb::JsonString(value);
    Check(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    vndb::JsonNumber(value);
    vndb::ToDosPath(text, "/home/fuzz", AllAtRoot);
    vndb::WithUnixLineEnds(text);
    for (std::size_t open = text.find('('); open != std::string_view::npos;
         open = text.find('(', open + 1)) {
        std::size_t close = vndb::MatchingBracket(text, open);
        Check(close == std::string_view::npos || (close > open && text[close] == ')'));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0: FuzzScript(text); break;
        case 1: FuzzQuery(text); break;
        case 2: FuzzCatalogFile(data + 1, size - 1); break;
        case 3: FuzzText(text); break;
    }
    return 0;
}
