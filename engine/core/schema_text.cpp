// The schema text file (DB_WRITESCHEMATEXTFILE): a readable description of a
// loaded catalog, lines ending in CR LF.
//
//   Schema For Catalog "<name>"
//   ===========================
//
//   Tables
//   ======
//
//   <table>   (data in <file> in Vorn format)
//
//      <column padded to 41>Character  30  Default "<default>"
//      ...
//
//      Primary Key (A + B)
//
//      Foreign Key (C + D) references <table>
//      Index (E)
//
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <cstdio>
#include <string>

#include "common/text.h"
#include "engine/core/catalog.h"
#include "engine/core/export_frame.h"
#include "engine/core/schema_text.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kColumnNameWidth = 41;
constexpr const char* kDbaseDescription = "dBASE II,III,IV";

// The width pads with blanks but does not cut digits: with width 3, 30 gives " 30" and 1000 gives
// "1000", pushing the rest of the line along. The 16 characters hold any int at the small widths
// used here.
std::string RightAligned(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%*d", width, value);
    return text;
}

// The key's columns joined by " + "; a derived table names each column with
// its table.
std::string KeyColumnsText(const TableDef& table, const ColumnList& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += " + ";
        text += table.IsDerived() ? columns[i]->QualifiedName() : columns[i]->name;
    }
    return text;
}

std::string TitleLine(const TableDef& table, SchemaForm form) {
    if (table.IsDerived()) return table.name + "   (Derived Table)";
    // A foreign table's fileName is the one DefineTable derived from the table name, so the file
    // the user gave has to come from foreignFileName. file is a copy, which lets the printed form
    // change its case without touching the definition.
    std::string file = table.foreignFormat ? table.foreignFileName : table.fileName;
    if (form == SchemaForm::Printed) vn::text::UpperCaseInPlace(file);
    if (table.foreignFormat)
        return table.name + "   (data in " + file + " in " + kDbaseDescription + " format)";
    return table.name + "   (data in " + file + " in Vorn format)";
}

std::string ColumnLine(const ColumnDef& column, SchemaForm form) {
    const bool printed = form == SchemaForm::Printed;
    std::string line = "   " + column.name;
    // Lines up the types: "CustNo" makes 9 characters with its indent, so 35 blanks fill up to 44.
    // The test is needed as the sizes are unsigned; for a longer name the subtraction would wrap
    // to a huge count.
    if (line.size() < 3 + kColumnNameWidth) line.append(3 + kColumnNameWidth - line.size(), ' ');
    switch (column.type) {
        case ColumnType::Character:
            line += "Character " + RightAligned(column.width, 3);
            break;
        case ColumnType::Numeric:
            // The printed form right-aligns the width in three places, so 6 and 12 end in the same
            // column; the text form starts both at the same column instead.
            if (printed)
                line += "Numeric   " + RightAligned(column.width, 3) + "." +
                        std::to_string(column.decimals);
            else
                line += "Numeric    " + std::to_string(column.width) + " " +
                        std::to_string(column.decimals);
            break;
        case ColumnType::AutoKey:
            if (printed)
                line += "AutoKey   " + RightAligned(column.width, 3);
            else
                line += "AutoKey    " + std::to_string(column.width);
            break;
        case ColumnType::Date:
            line += "Date   ";
            break;
    }
    if (column.type != ColumnType::AutoKey && !column.defaultText.empty())
        line += "  Default \"" + column.defaultText + "\"";
    return line;
}

}  // namespace

// A key section that the table lacks is left out together with its empty line, so a table without
// keys or user indexes gives just its title, its columns and the empty lines around them.
std::vector<std::string> TableSchemaLines(const TableDef& table, SchemaForm form) {
    std::vector<std::string> lines;
    auto line = [&lines](std::string text) { lines.push_back(std::move(text)); };
    line(TitleLine(table, form));
    line("");
    for (const auto& column : table.columns) line(ColumnLine(*column, form));
    if (table.HasPrimaryKey()) {
        line("");
        line("   Primary Key (" + KeyColumnsText(table, table.primaryKey) + ")");
    }
    if (!table.foreignKeys.empty()) {
        line("");
        for (const auto& key : table.foreignKeys)
            line("   Foreign Key (" + KeyColumnsText(table, key->columns) + ") references " +
                 key->referencedTable);
    }
    std::vector<const IndexDef*> indexes = table.UserIndexes();
    if (form == SchemaForm::Printed && !indexes.empty()) line("");
    for (const IndexDef* index : indexes)
        line("   Index (" + KeyColumnsText(table, index->columns) + ")");
    line("");
    if (form == SchemaForm::Printed) line("");
    return lines;
}

namespace {

// Builds the complete text in memory, so the file is created only once there is something to
// write. The underline follows the title's length: for a catalog named SHOP the title has 25
// characters and gets 25 equals signs.
std::string SchemaText(const CatalogRecord& catalog) {
    std::string title = "Schema For Catalog \"" + catalog.name + "\"";
    std::string out = title + kLineEnd;
    out += std::string(title.size(), '=') + kLineEnd;
    out += kLineEnd;
    out += std::string("Tables") + kLineEnd + "======" + kLineEnd + kLineEnd;
    for (uint16_t i = 1; i <= catalog.tables.Count(); ++i)
        if (const TableDef* table = catalog.TableAt(i))
            for (const std::string& line : TableSchemaLines(*table, SchemaForm::TextFile))
                out += line + kLineEnd;
    return out;
}

// Writes the whole text; a file that cannot be made or written fails the
// call with a message (a partly written file is removed).
bool WriteTextFile(SessionRecord& session, const std::string& path, const std::string& text) {
    DOSFILE file = 0;
    if (DosCreate(path.c_str(), &file) != DOSERR_NONE) {
        AppendError(session, "Error creating schema text file \"" + path + "\".");
        return false;
    }
    uint32_t done = 0;
    // A success code alone does not prove the text is complete, so done has to match the size as
    // well.
    bool ok =
        DosWrite(file, text.data(), static_cast<uint32_t>(text.size()), &done) == DOSERR_NONE &&
        done == text.size();
    // The file is closed whether or not the write worked, as its handle would otherwise stay open,
    // and a failed close counts as a failed write. This comes before DosErase, so the file is no
    // longer held open when it is removed.
    if (DosClose(file) != DOSERR_NONE) ok = false;
    if (!ok) {
        DosErase(path.c_str());
        AppendError(session, "Error writing schema text file \"" + path + "\".");
    }
    return ok;
}

bool WriteSchemaTextFile(SessionRecord& session, const char* name, const char* path) {
    std::string catalogName = name ? name : "";
    // The catalog is looked up before any file is touched, so an unknown name creates nothing. A
    // null name is looked up as an empty one.
    const CatalogRecord* catalog = LockCatalog(FindLoadedCatalog(catalogName));
    if (!catalog) {
        AppendError(session, "The catalog \"" + catalogName + "\" is not currently open.");
        return false;
    }
    return WriteTextFile(session, path ? path : "", SchemaText(*catalog));
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

int16_t DB_WRITESCHEMATEXTFILE(UserHandle user, const char* catalog, const char* path) {
    return RunExport(user, "DB_WriteCatalog", [&](ExportCall& call) {
        return WriteSchemaTextFile(call.session(), catalog, path);
    });
}

}  // extern "C"
