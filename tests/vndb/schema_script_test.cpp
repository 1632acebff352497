/*
 * Feeds schema texts to ParseSchemaScript and checks the tables, columns, keys and error reports
 * that come out. Good texts pass through Parsed, which reports a failed parse; bad ones run as
 * parameters of one test that expects a line number and a part of the message. One good text has
 * the engine's fixed layout and another a freer form, and both must end in the same structures.
 * Foreign key options are also turned from bits into words and parsed back.
 */
#include "tools/vndb/schema_script.h"

#include <gtest/gtest.h>

#include <string>

namespace vndb {
namespace {

// ASSERT_TRUE cannot stand in a function that returns a value, so a failed parse is only recorded,
// with its line and message, and the caller goes on with whatever the script holds.
SchemaScript Parsed(const std::string& text) {
    SchemaScript script;
    ScriptError error;
    EXPECT_TRUE(ParseSchemaScript(text, script, error)) << error.line << ": " << error.message;
    return script;
}

// The engine's schema text, line ends and all, as DB_WRITESCHEMATEXTFILE
// writes it.
const char* const kEngineText =
    "Schema For Catalog \"BAR\"\r\n"
    "========================\r\n"
    "\r\n"
    "Tables\r\n"
    "======\r\n"
    "\r\n"
    "glass   (data in GLASS.DAT in Vorn format)\r\n"
    "\r\n"
    "   glass                                    Character  20\r\n"
    "   fill level                               Numeric    5 1  Default \"0\"\r\n"
    "\r\n"
    "   Primary Key (glass)\r\n"
    "\r\n"
    "old drinks   (data in OLD.DBF in dBASE II,III,IV format)\r\n"
    "\r\n"
    "   name                                     Character  30  Default \"say \"hi\"\"\r\n"
    "   made                                     Date   \r\n"
    "   Primary Key (name)\r\n"
    "\r\n"
    "cheap   (Derived Table)\r\n"
    "\r\n"
    "   glass                                    Character  20\r\n"
    "\r\n"
    "   Primary Key (glass.glass)\r\n"
    "\r\n";

TEST(SchemaScriptTest, ReadsTheEngineSchemaText) {
    SchemaScript script = Parsed(kEngineText);
    EXPECT_EQ(script.catalogName, "BAR");
    // An ASSERT, since the lines below index the tables: a wrong count must end the test before it
    // reads past the vector.
    ASSERT_EQ(script.tables.size(), 3u);

    const ScriptTable& glass = script.tables[0];
    EXPECT_EQ(glass.name, "glass");
    EXPECT_FALSE(glass.derived);
    EXPECT_EQ(glass.fileName, "GLASS.DAT");
    // The text names no index base, so it comes from the file name without its extension.
    EXPECT_EQ(glass.indexBase, "GLASS");
    EXPECT_EQ(glass.format, kFormatVorn);
    ASSERT_EQ(glass.columns.size(), 2u);
    // The fixed layout keeps a name that holds a blank.
    EXPECT_EQ(glass.columns[1].name, "fill level");
    EXPECT_EQ(glass.columns[1].kind, ColumnKind::Numeric);
    // The layout gives width and decimals as two numbers, "5 1"; the default after them is not
    // counted as a third.
    EXPECT_EQ(glass.columns[1].width, 5);
    EXPECT_EQ(glass.columns[1].decimals, 1);
    EXPECT_EQ(glass.columns[1].defaultText, "0");
    // The key is optional and is dereferenced next, so its absence must stop the test here.
    ASSERT_TRUE(glass.primaryKey);
    EXPECT_EQ(glass.primaryKey->columns, "glass");

    const ScriptTable& old = script.tables[1];
    EXPECT_EQ(old.name, "old drinks");
    // The format's name holds blanks and commas of its own. It must be read as one name, although
    // a comma can also introduce an index base.
    EXPECT_EQ(old.format, kFormatDbase);
    EXPECT_EQ(old.fileName, "OLD.DBF");
    // A default runs to the last double quote of its line.
    EXPECT_EQ(old.columns[0].defaultText, "say \"hi\"");
    EXPECT_EQ(old.columns[1].kind, ColumnKind::Date);

    const ScriptTable& cheap = script.tables[2];
    EXPECT_TRUE(cheap.derived);
    // A derived table without an Expression line is no error: the parser leaves the expression
    // empty.
    EXPECT_TRUE(cheap.expression.empty());
    EXPECT_EQ(cheap.primaryKey->columns, "glass.glass");
}

TEST(SchemaScriptTest, ReadsTheFreeFormAndTheAdditions) {
    // This text mixes what the fixed layout lacks: a comment line, tabs as indents, keywords in
    // other cases, a quoted column name, and lines for foreign keys, indexes and expressions.
    SchemaScript script = Parsed(
        "# bar catalog\n"
        "drink (data in drink.dat, index base DRK)\n"
        "\tdrink Character 30 Default \"\"\n"
        "\t\"glass name\" character 20\n"
        "\tprice numeric 6.2\n"
        "\tid AutoKey 6\n"
        "\tIndex Character 4\n"
        "\tprimary key (id)\n"
        "\tforeign key (glass name) references glass (On Delete  Cascade, nulls allowed)\n"
        "\tINDEX ( price +drink )\n"
        "glass (data in GLASS.DAT)\n"
        "\tglass Character 20\n"
        "\tPrimary Key (glass)\n"
        "cheap (derived table)\n"
        "\tExpression (drink RESTRICT (price < 3 .AND. drink ~^*(^))\n");
    ASSERT_EQ(script.tables.size(), 3u);
    const ScriptTable& drink = script.tables[0];
    // A stated index base wins over the one that DRINK would give from the file name.
    EXPECT_EQ(drink.indexBase, "DRK");
    ASSERT_EQ(drink.columns.size(), 5u);
    EXPECT_EQ(drink.columns[1].name, "glass name");
    // "6.2" is the short form of width 6 with 2 decimals, the same as writing "6 2".
    EXPECT_EQ(drink.columns[2].width, 6);
    EXPECT_EQ(drink.columns[2].decimals, 2);
    EXPECT_EQ(drink.columns[3].kind, ColumnKind::AutoKey);
    // A column may be called Index: only "Index (" starts an index line.
    EXPECT_EQ(drink.columns[4].name, "Index");
    ASSERT_EQ(drink.foreignKeys.size(), 1u);
    EXPECT_EQ(drink.foreignKeys[0].columns, "glass name");
    EXPECT_EQ(drink.foreignKeys[0].referencedTable, "glass");
    // Each rule sets its own bit. Case and the doubled blank in "On Delete  Cascade" make no
    // difference.
    EXPECT_EQ(drink.foreignKeys[0].options, kFkDeleteCascade | kFkNullsAllowed);
    ASSERT_EQ(drink.indexes.size(), 1u);
    // The source has "price +drink"; the parser brings the blanks around the plus sign into one
    // form.
    EXPECT_EQ(drink.indexes[0].columns, "price + drink");
    // A bracket between carets does not end the expression.
    EXPECT_EQ(script.tables[2].expression, "drink RESTRICT (price < 3 .AND. drink ~^*(^)");
}

TEST(SchemaScriptTest, BracketedWordsThatAreNoRulesBelongToTheTableName) {
    SchemaScript script = Parsed(
        "a (data in A.DAT)\n"
        "   x Character 5\n"
        "   Foreign Key (x) references glass (tall)\n");
    // "tall" is no rule, so the bracket stays in the name and no option bit is set.
    EXPECT_EQ(script.tables[0].foreignKeys[0].referencedTable, "glass (tall)");
    EXPECT_EQ(script.tables[0].foreignKeys[0].options, 0);
}

TEST(SchemaScriptTest, OptionTextReadsBackAsTheSameBits) {
    // Runs through all 128 combinations of the low seven bits, so each option is tried alone and
    // beside the others.
    for (int options = 0; options < 0x80; ++options) {
        std::string text = "a (data in A.DAT)\n   Foreign Key (x) references b";
        std::string words = ForeignKeyOptionsText(static_cast<int16_t>(options));
        // No bits give no words, and then the brackets are left out too.
        if (!words.empty()) text += " (" + words + ")";
        SchemaScript script = Parsed(text + "\n");
        ASSERT_EQ(script.tables[0].foreignKeys.size(), 1u);
        EXPECT_EQ(script.tables[0].foreignKeys[0].options, options) << words;
        // A word the parser did not know would push the whole bracket into the table name, so this
        // check catches what the bits alone might not explain.
        EXPECT_EQ(script.tables[0].foreignKeys[0].referencedTable, "b");
    }
}

// One faulty text and the report it must cause. Lines count from 1.
struct BadScript {
    const char* text;
    int line;
    const char* message;  // a part of the message
};

class SchemaScriptErrorTest : public testing::TestWithParam<BadScript> {};

TEST_P(SchemaScriptErrorTest, NamesTheLineAndTheReason) {
    SchemaScript script;
    ScriptError error;
    EXPECT_FALSE(ParseSchemaScript(GetParam().text, script, error));
    EXPECT_EQ(error.line, GetParam().line);
    // Only a part is compared, so a message can gain detail without breaking the case; the full
    // message is printed on failure.
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaScriptErrorTest,
    testing::Values(
        BadScript{"   x Character 5\n", 1, "no table has started"},
        BadScript{"drink\n", 1, "this line is neither"},
        BadScript{"drink (data in )\n", 1, "data file name is missing"},
        BadScript{"   (data in A.DAT)\n", 1, "no table has started"},
        BadScript{"(data in A.DAT)\n", 1, "table name is missing"},
        BadScript{"a (data in A.DAT in Paradox format)\n", 1, "unknown data format \"Paradox\""},
        BadScript{"a (data in A.DAT in Vorn)\n", 1, "\"in ... format\" expected"},
        BadScript{"a (data in A.DAT, index B)\n", 1, "index base NAME"},
        BadScript{"a (data in A.DAT)\n   x\n", 2, "needs a type"},
        BadScript{"a (data in A.DAT)\n   x Text 5\n", 2, "\"Text\" is not a column type"},
        BadScript{"a (data in A.DAT)\n   x Character\n", 2, "takes one width"},
        BadScript{"a (data in A.DAT)\n   x Character 5 6\n", 2, "takes one width"},
        BadScript{"a (data in A.DAT)\n   x Character 0\n", 2, "from 1 to 32767"},
        BadScript{"a (data in A.DAT)\n   x Character 40000\n", 2, "from 1 to 32767"},
        BadScript{"a (data in A.DAT)\n   x Character -3\n", 2, "from 1 to 32767"},
        BadScript{"a (data in A.DAT)\n   x Numeric 6 2 1\n", 2, "width and optionally decimals"},
        BadScript{"a (data in A.DAT)\n   x Date 8\n", 2, "takes no width"},
        BadScript{"a (data in A.DAT)\n   x Character 5 Default x\n", 2, "double quotes"},
        BadScript{"a (data in A.DAT)\n   \"x Character 5\n", 2, "no closing double quote"},
        BadScript{"a (data in A.DAT)\n   Primary Key (x\n", 2, "not closed"},
        BadScript{"a (data in A.DAT)\n   Primary Key ()\n", 2, "list in brackets is empty"},
        BadScript{"a (data in A.DAT)\n   Primary Key (x + )\n", 2, "a column name is missing"},
        BadScript{"a (data in A.DAT)\n   Primary Key (x) y\n", 2, "unexpected text \"y\""},
        BadScript{"a (data in A.DAT)\n   Primary Key (x)\n   Primary Key (y)\n", 3,
                  "already has a Primary Key"},
        BadScript{"a (data in A.DAT)\n   Foreign Key (x)\n", 2, "\"references TABLE\" expected"},
        BadScript{"a (data in A.DAT)\n   Foreign Key (x) references\n", 2,
                  "\"references TABLE\" expected"},
        BadScript{"a (data in A.DAT)\n   Expression (a)\n", 2, "belongs to a derived table"},
        BadScript{"v (Derived Table)\n   Expression ()\n", 2, "expression in brackets is empty"},
        BadScript{"v (Derived Table)\n   Expression (a RESTRICT (x = ^)^)\n", 2, "not closed"},
        BadScript{"a (data in A.DAT)\nSchema For Catalog \"X\"\n", 2, "must come before"},
        BadScript{"Schema For Catalog \"X\n", 1, "no closing double quote"},
        BadScript{"a (data in A.DAT)\n   x Character 5\x01\n", 2, "control character (code 1)"}));

// "averylongname" keeps its first eight letters, "averylon". The case is left as it is, and a name
// without a dot is used whole.
TEST(SchemaScriptTest, DefaultIndexBaseIsTheFileStemCutToEight) {
    EXPECT_EQ(DefaultIndexBase("DRINK.DAT"), "DRINK");
    EXPECT_EQ(DefaultIndexBase("averylongname.dat"), "averylon");
    EXPECT_EQ(DefaultIndexBase("NOEXT"), "NOEXT");
}

}  // namespace
}  // namespace vndb
