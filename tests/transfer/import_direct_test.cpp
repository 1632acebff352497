// The text import hands each line's values to the add step as they are. A
// line must give what AddRow gives for the values expression
// "NAME = ^value^, ..." built from the same fields: the same data and index
// files, byte for byte, and the same messages. Each case imports its lines
// into One through ImportText and adds them to Two, a table of the same
// layout, through AddRow of the expressions, stopping at the first failing
// line as the import does.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>
#include <vector>

#include "engine/catalog_test_support.h"
#include "engine/core/handle_checks.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/text_lines.h"
#include "engine/transfer/transfer.h"
#include "engine/transfer/transfer_scopes.h"
#include "transfer_test_support.h"

namespace vn::engine::testing {
namespace {

// One and Two: Name Character 12 (primary key), Num AutoKey 4, Price
// Numeric 6.2 (indexed), Made Date, Glass Character 10 (foreign key to
// Glass, nulls not allowed), Note Character 8 (default "none"). Line width
// 48. Glass holds Flute, Pint and Rocks.
class ImportDirectTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        const std::string path = folder().Dos("twin.sc");
        ASSERT_TRUE(WriteTwins(path)) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "TWIN", path.c_str()), 1) << TakeErrors();
        ASSERT_EQ(DB_OPENCATALOG(user(), "TWIN"), 1) << TakeErrors();
        const TableHandle glass = DB_OPENTABLE(user(), "Glass");
        ASSERT_NE(glass, 0) << TakeErrors();
        for (const char* values : {"Glass = Flute", "Glass = Pint", "Glass = Rocks"})
            ASSERT_EQ(DB_ADDROW(user(), glass, values), 1) << TakeErrors();
        one_ = DB_OPENTABLE(user(), "One");
        two_ = DB_OPENTABLE(user(), "Two");
        ASSERT_NE(one_, 0) << TakeErrors();
        ASSERT_NE(two_, 0) << TakeErrors();
    }

    bool WriteTwins(const std::string& path) {
        const UserHandle u = user();
        const CatalogHandle catalog = DB_CREATECATALOG(u, "TWIN", path.c_str());
        if (!catalog) return false;
        bool ok = true;
        for (const char* name : {"One", "Two"}) {
            const std::string file = std::string(name) == "One" ? "one" : "two";
            const TableDefHandle t =
                DB_DEFINETABLE(u, catalog, name, (file + ".dat").c_str(), file.c_str(), 1);
            ok = ok && t != 0;
            ok = ok && DB_DEFINECOLUMN(u, t, "Name", 1, 12, 0, "", 1);
            ok = ok && DB_DEFINECOLUMN(u, t, "Num", 4, 4, 0, "", 2);
            ok = ok && DB_DEFINECOLUMN(u, t, "Price", 2, 6, 2, "", 3);
            ok = ok && DB_DEFINECOLUMN(u, t, "Made", 3, 0, 0, "", 4);
            ok = ok && DB_DEFINECOLUMN(u, t, "Glass", 1, 10, 0, "", 5);
            ok = ok && DB_DEFINECOLUMN(u, t, "Note", 1, 8, 0, "none", 6);
            ok = ok && DB_DEFINEPK(u, t, "Name");
            ok = ok && DB_DEFINEINDEX(u, t, "Price");
            ok = ok && DB_DEFINEFK(u, t, "Glass", "Glass", 0);
        }
        const TableDefHandle glass = DB_DEFINETABLE(u, catalog, "Glass", "glass.dat", "glass", 1);
        ok = ok && glass != 0;
        ok = ok && DB_DEFINECOLUMN(u, glass, "Glass", 1, 10, 0, "", 1);
        ok = ok && DB_DEFINEPK(u, glass, "Glass");
        return ok && DB_WRITECATALOG(u, catalog);
    }

    SessionRecord& Session() { return *FindSession(user()); }
    OpenTable& Table(TableHandle handle) { return *FindOpenTable(handle); }

    // What the importer did before it handed values over directly: the
    // values expression of each line through AddRow, the same closing line.
    bool AddLinesAsExpressions(OpenTable& table, const std::vector<std::string>& lines,
                               int16_t delimiter, const std::string& fileName) {
        SessionRecord& session = Session();
        CanonicalDateScope dates(session);
        const std::vector<TransferColumn> columns = TransferColumns(table);
        const std::string failed = "Error adding row from Ascii file \"" + fileName + "\".";
        std::vector<std::string_view> fields;
        ImportValues values;
        for (const std::string& line : lines) {
            if (delimiter == kFixedWidthDelimiter)
                SplitFixedLine(line, columns, fields);
            else
                SplitDelimitedLine(line, static_cast<char>(delimiter), columns.size(), fields);
            values.Clear();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (fields[i].empty()) continue;
                if (!values.Add(session, columns[i].column->name, fields[i])) {
                    AppendError(session, failed);
                    return false;
                }
            }
            if (!AddRow(session, table, values.Text(), true, true)) {
                AppendError(session, failed);
                return false;
            }
        }
        return true;
    }

    std::string FileBytes(const std::string& name) { return ReadText(folder().Host(name)); }

    TableHandle one_ = 0;
    TableHandle two_ = 0;
};

// Two's bytes and messages as One's: the two names (and their file names)
// are as long as each other, and no value of the cases holds them.
std::string AsOne(std::string text) {
    for (const auto& [from, to] : {std::pair{"Two", "One"}, std::pair{"two", "one"}})
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, 3, to);
    return text;
}

// A fixed-width line of One: each value blank-padded to its width.
std::string Line(std::string_view name, std::string_view num, std::string_view price,
                 std::string_view made, std::string_view glass, std::string_view note = "") {
    auto pad = [](std::string_view v, std::size_t w) {
        std::string s(v);
        s.resize(w, ' ');
        return s;
    };
    return pad(name, 12) + pad(num, 4) + pad(price, 6) + pad(made, 8) + pad(glass, 10) +
           pad(note, 8);
}

struct ImportCase {
    const char* what;
    std::vector<std::string> lines;
    int16_t delimiter = kFixedWidthDelimiter;
};

const std::vector<ImportCase>& Cases() {
    static const std::vector<ImportCase> cases = {
        {"good rows, numbers laid out, default note",
         {Line("Martini", "", "4", "19930101", "Flute"),
          Line("Gin Fizz", "", " 3.5", "", "Pint", "tall"),
          Line("  Ale", "", "-0.004", "20000229", "Rocks")}},
        {"a price that is not a number",
         {Line("Martini", "", "4", "", "Flute"), Line("Sour", "", "abc", "", "Rocks"),
          Line("Never", "", "1", "", "Rocks")}},
        {"a date that is not one",
         {Line("Martini", "", "", "19931340", "Flute")}},
        {"a number too wide for its column", {Line("Grand", "", "999999", "", "Flute")}},
        {"a caret inside a field",
         {Line("Gin", "", "1", "", "Pint"), Line("Gin^Tonic", "", "", "", "Pint")}},
        {"a caret in a field after an empty one", {Line("Rum", "", "", "", "Pint", "a^b")}},
        {"a blank primary key", {Line("", "", "2", "", "Pint")}},
        {"a duplicate primary key, case ignored",
         {Line("Martini", "", "4", "", "Flute"), Line("MARTINI", "", "5", "", "Flute")}},
        {"a foreign key missing from its table", {Line("Kir", "", "", "", "Goblet")}},
        {"a foreign key not given", {Line("Kir", "", "3", "", "")}},
        {"an AutoKey value given", {Line("Kir", "7", "", "", "Flute")}},
        {"a line of blanks", {Line("Kir", "", "", "", "Flute"), std::string(48, ' ')}},
        {"an empty line", {Line("Kir", "", "", "", "Flute"), ""}},
        {"control characters, commas, equals signs and other bytes in fields",
         {Line("Gin\tTonic\x01", "", "1", "", "Pint\x1f"),
          Line("A, B = C", "", "", "", "Rocks", "x,y=z"), Line("Caf\xe9 \xff", "", "", "", "Pint")}},
        {"a short line", {"Martini         4     "}},
        {"delimited lines",
         {"Martini;;4;19930101;Flute;dry", "Sour;;abc;;Rocks"},
         ';'},
        {"a delimited line with more fields than columns",
         {"Martini;;4;19930101;Flute;dry;extra"},
         ';'},
    };
    return cases;
}

class ImportDirectCaseTest : public ImportDirectTest,
                             public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ImportDirectCaseTest, TheImportEqualsAddingTheValuesExpressions) {
    const ImportCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.what);
    std::string file;
    for (const std::string& line : c.lines) file += line + "\r\n";
    WriteText(folder().Host("in.txt"), file);
    const std::string fileName = folder().Dos("in.txt");

    const bool imported = ImportText(Session(), Table(one_), c.delimiter, fileName);
    const std::string importErrors = TakeErrors();
    const bool added = AddLinesAsExpressions(Table(two_), c.lines, c.delimiter, fileName);
    const std::string addErrors = AsOne(TakeErrors());

    EXPECT_EQ(imported, added);
    EXPECT_EQ(importErrors, addErrors);
    // The AutoKey counter after the last row, failed or not, in memory and
    // on disk: one more row each.
    EXPECT_EQ(DB_ADDROW(user(), one_, "Name = Zz, Glass = Pint"), 1) << TakeErrors();
    EXPECT_EQ(DB_ADDROW(user(), two_, "Name = Zz, Glass = Pint"), 1) << TakeErrors();
    for (const char* extension : {".dat", ".001", ".002"})
        EXPECT_TRUE(FileBytes(std::string("one") + extension) ==
                    AsOne(FileBytes(std::string("two") + extension)))
            << extension;
    EXPECT_FALSE(FileBytes("one.dat").empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, ImportDirectCaseTest,
                         ::testing::Range<std::size_t>(0, Cases().size()));

// The header written at the end of the import holds the counter of the last
// row added, also when a later line fails: the data file as it is on disk
// when the import returns.
TEST_F(ImportDirectTest, TheAutoKeyCounterIsOnDiskWhenTheImportFails) {
    const std::string file = Line("A", "", "", "", "Pint") + "\r\n" +
                             Line("B", "", "", "", "Pint") + "\r\n" +
                             Line("C", "", "", "", "Goblet") + "\r\n";
    WriteText(folder().Host("in.txt"), file);
    EXPECT_EQ(DB_IMPORTASCII(user(), one_, folder().Dos("in.txt").c_str()), 0);
    TakeErrors();
    const std::string bytes = FileBytes("one.dat");
    const TableDef* def = FindTableDef(Table(one_).tableDef);
    ASSERT_NE(def, nullptr);
    ASSERT_GE(bytes.size(), def->headerImage.size());
    EXPECT_EQ(bytes.substr(0, def->headerImage.size()),
              std::string(def->headerImage.begin(), def->headerImage.end()));
    EXPECT_EQ(TableHeader::Decode(def->headerImage).lastAutoKey, 2u);
}

}  // namespace
}  // namespace vn::engine::testing
