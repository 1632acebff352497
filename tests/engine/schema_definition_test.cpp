// Schema definition through the API: every rule of the DB_DEFINE... calls,
// DB_CREATECATALOG and DB_WRITECATALOG, in their order, with their messages
// and closing lines; failures leave the definition as it was.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/handle_checks.h"
#include "engine/core/schema_rules.h"
#include "engine/core/table_def.h"

namespace vn::engine::testing {
namespace {

// Defines catalogs, tables, columns and keys through the DB_ calls and compares the return value,
// the error text and the definition left in memory. SchemaTest opens the catalog BAR with one
// table, Drink; KeyTest adds columns of chosen widths, and WriteTest a second table. Many rules
// run from case tables, where rows with several faults show which rule is checked first. A
// definition goes from DB_CREATECATALOG through the DB_DEFINE calls to DB_WRITECATALOG, which
// checks it as a whole and, once it succeeds, makes its handles stale.
const std::string k41(41, 'x');
// The two strings lie on either side of the 40-character limit: as a default value this one is
// accepted and k41 is refused.
const std::string k40(40, 'x');

class SchemaTest : public CatalogTest {
protected:
    // user() and folder() belong to the base fixture, so its set-up runs first. The ASSERTs print
    // the pending errors, because a handle of 0 does not tell the cause.
    void SetUp() override {
        CatalogTest::SetUp();
        catalog_ = DB_CREATECATALOG(user(), "BAR", folder().Dos("bar.sc").c_str());
        ASSERT_NE(catalog_, 0) << TakeErrors();
        drink_ = DB_DEFINETABLE(user(), catalog_, "Drink", "drink.dat", "drink", 1);
        ASSERT_NE(drink_, 0) << TakeErrors();
    }

    CatalogHandle catalog() const { return catalog_; }
    TableDefHandle drink() const { return drink_; }
    // Gives a reference into the live definition, so a test can read later changes through it or
    // edit it in place. The pointer found is used unchecked: pass only a handle that is still
    // valid, not one whose catalog has been written.
    TableDef& Def(TableDefHandle table) { return *FindTableDef(table); }
    // Usable only while the catalog is still being defined, since the record is used without a
    // null check.
    CatalogRecord& Catalog() { return *LockCatalog(catalog_); }

    // A column the test needs, which must be accepted.
    void Column(TableDefHandle table, const char* name, int16_t type, int16_t width,
                int16_t decimals, int32_t id) {
        // A failure here ends only this helper, not the test that called it.
        ASSERT_EQ(DB_DEFINECOLUMN(user(), table, name, type, width, decimals, "", id), 1)
            << TakeErrors();
    }

private:
    CatalogHandle catalog_ = 0;
    TableDefHandle drink_ = 0;
};

// ---- DB_DEFINETABLE ---------------------------------------------------------

struct TableCase {
    // Null and "" are separate cases because the calls can answer them differently: a null file
    // name is "not specified", an empty one has the wrong length.
    const char* name;
    const char* fileName;
    const char* indexBase;
    int16_t format;
    std::string message;
};

TEST_F(SchemaTest, DefineTableChecksItsRulesInOrder) {
    // The cases keep only its c_str(), so this string has to outlive them.
    const std::string name41(41, 'T');
    // Rows with several faults fix the order: name, file name, index name, format, then
    // duplicates. An empty name with two nulls and format 9 is answered for the name alone, and
    // "DRINK" with "DRINK.DAT" for the table name before the file name. Case is ignored, so both
    // clash with the set-up's table. At the limits, "abcdefgh.dat1" has 13 characters against 12,
    // and "abcdefghi" 9 against 8.
    const std::vector<TableCase> cases = {
        {nullptr, "t.dat", "t", 1, "Table Name must be specified."},
        {"", nullptr, nullptr, 9, "Table Name must be specified."},
        {name41.c_str(), "t.dat", "t", 1,
         "Table Name \"" + name41 + "\" is too long. Maximum of 40 characters."},
        {"T", nullptr, "t", 1, "Table File Name must be specified."},
        {"T", nullptr, nullptr, 1, "Table File Name must be specified."},
        {"T", "", "t", 1, "Table File Name must be 1 to 12 characters in length."},
        {"T", "abcdefgh.dat1", "t", 1, "Table File Name must be 1 to 12 characters in length."},
        {"T", "a\\b.dat", "t", 1, "Table File Name should not contain a path."},
        {"T", "a/b.dat", "t", 1, "Table File Name should not contain a path."},
        {"T", "c:b.dat", "t", 1, "Table File Name should not contain a path."},
        {"T", "t.dat", nullptr, 1, "Index Name must be specified."},
        {"T", "t.dat", "", 3, "Index Name must be 1 to 8 characters in length."},
        {"T", "t.dat", "abcdefghi", 1, "Index Name must be 1 to 8 characters in length."},
        {"T", "t.dat", "a\\b", 1, "Index Name should not contain a path."},
        {"T", "t.dat", "a/b", 1, "Index Name should not contain a path."},
        {"T", "t.dat", "a\\b.c", 1, "Index Name should not contain a path."},
        {"T", "t.dat", "dr.nk", 1, "Index Name should not contain an extension."},
        {"T", "t.dat", "t", 3, "File format not yet supported in Table \"T\"."},
        {"T", "t.dat", "t", 4, "File format not yet supported in Table \"T\"."},
        {"T", "t.dat", "t", 0, "Invalid data format in Table \"T\"."},
        {"T", "t.dat", "t", 5, "Invalid data format in Table \"T\"."},
        {"T", "t.dat", "t", -1, "Invalid data format in Table \"T\"."},
        {"DRINK", "t.dat", "t", 9, "Invalid data format in Table \"DRINK\"."},
        {"DRINK", "DRINK.DAT", "t", 1, "Table \"DRINK\" already exists in the Catalog."},
        {"T", "DRINK.DAT", "t", 1,
         "A table with file name \"DRINK.DAT\" already exists in the Catalog."},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_DEFINETABLE(user(), catalog(), c.name, c.fileName, c.indexBase, c.format), 0);
        // TakeErrors gives the text gathered since its last call, so each case sees only its own
        // lines.
        EXPECT_EQ(TakeErrors(), Joined({c.message, "Error in \"DB_DefineTable\"."}));
        // The set-up's Drink must still be the only table.
        EXPECT_EQ(Catalog().tables.Count(), 1);
    }
}

TEST_F(SchemaTest, DefineTableKeepsWhatItWasGiven) {
    TableDefHandle glass = DB_DEFINETABLE(user(), catalog(), "Glass", "GLASSES.DAT", "glass6", 1);
    ASSERT_NE(glass, 0) << TakeErrors();
    const TableDef& def = Def(glass);
    EXPECT_EQ(def.ownHandle, glass);
    EXPECT_EQ(def.catalog, catalog());
    EXPECT_EQ(def.kind, kBaseTable);
    EXPECT_EQ(def.version, 10000001u);
    EXPECT_EQ(def.fileName, "GLASSES.DAT");
    EXPECT_EQ(def.indexBaseName, "glass6");
    // DB_DEFINETABLE takes no paths, so both start out empty.
    EXPECT_EQ(def.tablePath, "");
    EXPECT_EQ(def.indexPath, "");
    EXPECT_EQ(def.options.characterOverflows, 3);
    EXPECT_EQ(def.options.numericOverflows, 1);
    EXPECT_EQ(def.options.conversionErrors, 1);
    EXPECT_EQ(def.createdFlag, 1);
    // Positions count from 1 in the order of definition: Drink is 1 and Glass is 2.
    EXPECT_EQ(Catalog().tables.Get(2), glass);

    // A dBASE table: its format keeps the file name, the table's own is
    // "<name>.vns".
    TableDefHandle stock = DB_DEFINETABLE(user(), catalog(), "Stock", "stock.dbf", "stock", 2);
    ASSERT_NE(stock, 0) << TakeErrors();
    EXPECT_TRUE(Def(stock).foreignFormat);
    EXPECT_EQ(Def(stock).foreignFileName, "stock.dbf");
    EXPECT_EQ(Def(stock).fileName, "Stock.vns");
    // The name, width and Id are all acceptable, so the refusal comes from the table's format
    // alone.
    EXPECT_EQ(DB_DEFINECOLUMN(user(), stock, "N", DB_AUTOKEY, 5, 0, "", 1), 0);
    EXPECT_EQ(TakeErrors(), "AutoKey columns are not allowed for tables in dBASE format.");
}

// ---- DB_DEFINECOLUMN ---------------------------------------------------------

struct ColumnCase {
    const char* name;
    int16_t type;
    int16_t width;
    int16_t decimals;
    const char* defaultText;
    int32_t id;
    std::string message;
};

TEST_F(SchemaTest, DefineColumnChecksItsRulesInOrderWithNoClosingLine) {
    // The one accepted column supplies the name and the Id that the cases below clash with.
    Column(drink(), "Name", DB_CHARACTER, 30, 0, 1);
    // Rows with several faults show the order: too many decimals come before a repeated name, that
    // before an overlong default, and that before a bad type; a repeated Id comes after type and
    // width. For instance, "name" has 5 decimals in a width of 5 and repeats both the name and Id
    // 1, yet only the decimals are reported. Negative decimals get the width message.
    const std::vector<ColumnCase> cases = {
        {nullptr, 1, 10, 0, "", 2, "Name not specified when creating column for table \"Drink\"."},
        {"", 9, 10, 0, k41.c_str(), 1,
         "Name not specified when creating column for table \"Drink\"."},
        {k41.c_str(), 1, 10, 0, "", 2,
         "Column name \"" + k41 + "\" is too long. Maximum of 40 characters."},
        {"name", 2, 5, 5, "", 1,
         "Column \"name\" has too many decimals to fit in the specified width."},
        {"NAME", 1, 10, 0, k41.c_str(), 1, "Column \"NAME\" already exists in table \"Drink\"."},
        {"Price", 9, 10, 0, k41.c_str(), 1, "The default value for column \"Price\" is too large."},
        {"Price", 0, 10, 0, "", 1, "Column \"Price\" has an invalid column type."},
        {"Price", 5, 10, 0, "", 1, "Column \"Price\" has an invalid column type."},
        {"Price", 1, 0, 0, "", 1, "Column \"Price\" has an invalid width."},
        {"Price", 4, -3, 0, "", 1, "Column \"Price\" has an invalid width."},
        {"Price", 2, 5, -1, "", 1, "Column \"Price\" has an invalid width."},
        {"Price", 1, 10, 0, "", 1,
         "Creating column \"Price\" with the same Id as a column already in the table."},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_DEFINECOLUMN(user(), drink(), c.name, c.type, c.width, c.decimals,
                                  c.defaultText, c.id),
                  0);
        EXPECT_EQ(TakeErrors(), c.message);
        // The two lists must stay in step, so neither may keep anything of a refused column.
        EXPECT_EQ(Def(drink()).columns.size(), 1u);
        EXPECT_EQ(Def(drink()).definitionOrder.size(), 1u);
    }
}

TEST_F(SchemaTest, DefineColumnKeepsWhatEachKindHolds) {
    // The tightest fit: 5 decimals in a width of 6 are accepted, while 5 in a width of 5 are
    // refused.
    EXPECT_EQ(DB_DEFINECOLUMN(user(), drink(), "Price", DB_NUMERIC, 6, 5, "1.5", 7), 1);
    // A date ignores the width and decimals it is given: 99 and 3 become 8 and 0. Its Id may be
    // negative.
    EXPECT_EQ(DB_DEFINECOLUMN(user(), drink(), "Made", DB_DATE, 99, 3, "19991231", -4), 1);
    // An AutoKey column keeps its width but drops the decimals and the default text.
    EXPECT_EQ(DB_DEFINECOLUMN(user(), drink(), "Num", DB_AUTOKEY, 5, 2, "12", 0), 1);
    // The 40 characters of default text are kept whole although the column is only 10 wide; the
    // decimals become 0.
    EXPECT_EQ(DB_DEFINECOLUMN(user(), drink(), "Note", DB_CHARACTER, 10, 2, k40.c_str(), 1), 1);
    EXPECT_EQ(TakeErrors(), "");
    const TableDef& def = Def(drink());
    ASSERT_EQ(def.columns.size(), 4u);
    const ColumnDef& price = *def.columns[0];
    EXPECT_EQ(price.Width(), 6);
    EXPECT_EQ(price.Decimals(), 5);
    EXPECT_EQ(price.defaultText, "1.5");
    EXPECT_EQ(price.id, 7);
    const ColumnDef& made = *def.columns[1];
    EXPECT_EQ(made.Width(), 8);
    EXPECT_EQ(made.Decimals(), 0);
    EXPECT_EQ(made.id, -4);
    const ColumnDef& num = *def.columns[2];
    EXPECT_EQ(num.Width(), 5);
    EXPECT_EQ(num.Decimals(), 0);
    EXPECT_EQ(num.defaultText, "");
    EXPECT_EQ(def.columns[3]->Decimals(), 0);
    EXPECT_EQ(def.columns[3]->defaultText, k40);
    // Lookup ignores case and returns the stored column itself, not a copy.
    EXPECT_EQ(def.FindColumn("NOTE"), def.columns[3].get());
}

// ---- Keys and indexes ----------------------------------------------------------

struct KeyCase {
    const char* what;
    // The three key calls take different arguments; wrapping them in one shape lets a single loop
    // run them all.
    std::function<int16_t(UserHandle, TableDefHandle)> call;
    std::string message;
    std::string closing;
};

// The widths sit around the widest key allowed, 251: W130 + W121 is exactly 251, W130 + W122 is
// 252, and Wide at 255 is too much even alone. Made is given a width of 0, which a date accepts
// because its width is fixed at 8.
class KeyTest : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        Column(drink(), "Name", DB_CHARACTER, 30, 0, 1);
        Column(drink(), "Glass", DB_CHARACTER, 10, 0, 2);
        Column(drink(), "Shelf", DB_NUMERIC, 3, 0, 3);
        Column(drink(), "Wide", DB_CHARACTER, 255, 0, 4);
        Column(drink(), "W130", DB_CHARACTER, 130, 0, 5);
        Column(drink(), "W121", DB_CHARACTER, 121, 0, 6);
        Column(drink(), "W122", DB_CHARACTER, 122, 0, 7);
        Column(drink(), "Made", DB_DATE, 0, 0, 8);
    }
};

TEST_F(KeyTest, KeyRulesFailInOrderAndAddNothing) {
    const std::string pk = "Error in \"DB_DefinePK\" for table \"Drink\".";
    const std::string fk = "Error in \"DB_DefineFK\" for table \"Drink\".";
    const std::string ix = "Error in \"DB_DefineIndex\" for table \"Drink\".";
    // These helpers capture the text pointers, not the text, so what they are given must outlive
    // the cases. Literals and the global k41 do.
    auto PK = [](const char* text) {
        return [text](UserHandle u, TableDefHandle t) { return DB_DEFINEPK(u, t, text); };
    };
    auto FK = [](const char* text, const char* ref, int16_t options) {
        return
            [=](UserHandle u, TableDefHandle t) { return DB_DEFINEFK(u, t, text, ref, options); };
    };
    auto IX = [](const char* text) {
        return [text](UserHandle u, TableDefHandle t) { return DB_DEFINEINDEX(u, t, text); };
    };
    // For a foreign key, missing columns are reported before a missing reference, and option
    // conflicts before unknown columns: "Nope" with 0x12 is answered for its options. 0x10 alone
    // gets the deletions message, but 0x12 the updates one, so updates are checked first. 0x52 is
    // 0x12 with DB_FK_NULLS_ALLOWED added, so it passes that check and reaches the missing column.
    // A text of " + " or of blanks counts as nothing given. W121 + W130 + Glass comes to 261.
    const std::vector<KeyCase> cases = {
        {"pk column missing", PK("Name + Nope"),
         "Column \"Nope\" in PK does not exist in the table \"Drink\".", pk},
        {"pk no columns", PK(" + "),
         "Primary Key column names in table \"Drink\" have not been specified.", pk},
        {"pk null text", PK(nullptr),
         "Primary Key column names in table \"Drink\" have not been specified.", pk},
        {"pk column too wide", PK("Name + Wide"),
         "Column \"Wide\" is too wide to be part of a key or index.", pk},
        {"pk key too wide", PK("W130 + W122"), "Btree key width in table \"Drink\" is too wide.",
         pk},
        {"fk no columns", FK("", "Glass", 0),
         "Foreign Key column names in table \"Drink\" have not been specified.", fk},
        {"fk no columns before no reference", FK(nullptr, nullptr, 0x02),
         "Foreign Key column names in table \"Drink\" have not been specified.", fk},
        {"fk no reference", FK("Glass", "  ", 0x02),
         "Foreign Key references table in table \"Drink\" has not been specified.", fk},
        {"fk reference too long", FK("Glass", k41.c_str(), 0),
         "Foreign Key referenced table \"" + k41 + "\" is too long. Maximum of 40 characters.", fk},
        {"fk updates", FK("Nope", "Glass", 0x12),
         "Foreign Key for table \"Drink\" specifies nulls not allowed and Primary Key updates to "
         "set the Foreign Key to its default. These two options are not compatible.",
         fk},
        {"fk deletions", FK("Glass", "Glass", 0x10),
         "Foreign Key for table \"Drink\" specifies nulls not allowed and Primary Key deletions "
         "to set the Foreign Key to its default. These two options are not compatible.",
         fk},
        {"fk column missing", FK("Glass + Nope", "Glass", 0x52),
         "Column \"Nope\" in FK does not exist in the table \"Drink\".", fk},
        {"fk column too wide", FK("Wide", "Glass", 0),
         "Column \"Wide\" is too wide to be part of a key or index.", fk},
        {"fk key too wide", FK("W121 + W130 + Glass", "Glass", 0),
         "Btree key width in table \"Drink\" is too wide.", fk},
        {"index column missing", IX("nope"),
         "Column \"nope\" in index does not exist in the table \"Drink\".", ix},
        {"index no columns", IX(""),
         "Index column names in table \"Drink\" have not been specified.", ix},
        {"index column too wide", IX("Wide"),
         "Column \"Wide\" is too wide to be part of a key or index.", ix},
        {"index key too wide", IX("W130+W122"), "Btree key width in table \"Drink\" is too wide.",
         ix},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(user(), drink()), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, c.closing}));
        const TableDef& def = Def(drink());
        // An accepted key can bring an index of its own, so a refusal must leave behind neither
        // the key nor an index.
        EXPECT_FALSE(def.HasPrimaryKey());
        EXPECT_TRUE(def.primaryKey.empty());
        EXPECT_TRUE(def.foreignKeys.empty());
        EXPECT_TRUE(def.indexes.empty());
    }
}

TEST_F(KeyTest, AKeyWidthOf251IsTheWidest) {
    // 130 + 121 = 251, the limit itself; one character more is refused in the case table above.
    EXPECT_EQ(DB_DEFINEINDEX(user(), drink(), "W130 + W121"), 1) << TakeErrors();
    EXPECT_EQ(Def(drink()).indexes.at(0)->KeyWidth(), 251);
}

TEST_F(KeyTest, ASecondPrimaryKeyIsRefused) {
    // Blanks around the plus sign are optional in the text; KeyText writes them back in.
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name+Glass"), 1) << TakeErrors();
    EXPECT_EQ(DB_DEFINEPK(user(), drink(), "Shelf"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Table \"Drink\" already has a Primary Key.",
                                    "Error in \"DB_DefinePK\" for table \"Drink\"."}));
    EXPECT_EQ(KeyText(Def(drink()).primaryKey), "Name + Glass");
    // This is the first key's own index; the refused key added none.
    EXPECT_EQ(Def(drink()).indexes.size(), 1u);
}

TEST_F(KeyTest, KeysShareAnIndexThatBeginsWithTheirColumns) {
    TableDef& def = Def(drink());
    // The index covers Glass, Shelf and Name in that order. Glass + Shelf and Glass alone are both
    // leading parts of it, so the two keys below use it instead of making their own.
    ASSERT_EQ(DB_DEFINEINDEX(user(), drink(), "glass + shelf + name"), 1);
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Glass + Shelf"), 1);
    ASSERT_EQ(DB_DEFINEFK(user(), drink(), "Glass", "Glass", 0), 1);
    ASSERT_EQ(def.indexes.size(), 1u);
    EXPECT_EQ(def.primaryKeyIndex, def.indexes[0].get());
    EXPECT_EQ(def.foreignKeys.at(0)->index, def.indexes[0].get());
    EXPECT_TRUE(def.indexes[0]->userDefined);

    // An index over the primary key's columns adds nothing; one that is
    // not a prefix of an existing index is new.
    ASSERT_EQ(DB_DEFINEINDEX(user(), drink(), "Glass+Shelf"), 1);
    EXPECT_EQ(def.indexes.size(), 1u);
    // These are the same two columns in another order, so they do not begin the existing index and
    // a second one is made. DB_FK_NULLS_ALLOWED is needed here, because 0x12 without it is
    // refused.
    ASSERT_EQ(DB_DEFINEFK(user(), drink(), "Shelf + Glass", "Glass", DB_FK_NULLS_ALLOWED | 0x12),
              1);
    ASSERT_EQ(def.indexes.size(), 2u);
    // Many rows may refer to the same value, so an index made for a foreign key has to allow
    // duplicates.
    EXPECT_TRUE(def.indexes[1]->duplicatesAllowed);
    EXPECT_FALSE(def.indexes[1]->userDefined);
    EXPECT_EQ(def.indexes[1]->sequenceNumber, 2);
    EXPECT_EQ(def.foreignKeys.at(1)->options, 0x52);
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(KeyTest, APrimaryKeyOwnIndexAllowsNoDuplicates) {
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name + Made"), 1);
    const IndexDef& index = *Def(drink()).indexes.at(0);
    EXPECT_FALSE(index.duplicatesAllowed);
    EXPECT_FALSE(index.userDefined);
    EXPECT_EQ(index.name, "");
    // Name counts 30 and the date Made 8, though Made was defined with a width of 0.
    EXPECT_EQ(index.KeyWidth(), 38);
}

TEST_F(SchemaTest, IndexesAreRefusedOnDerivedTables) {
    // Drink has no columns in this test, so there is no "Name" to be found; the message shows that
    // the kind of table is checked before the columns.
    TableDef* derived = DefineDerivedTableFromText(Session(user()), Catalog(), "Cheap", "Drink");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(DB_DEFINEINDEX(user(), derived->ownHandle, "Name"), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Indexes can not be created on derived tables (\"Cheap\").",
                                    "Error in \"DB_DefineIndex\" for table \"Cheap\"."}));
}

// ---- Conversion policies ---------------------------------------------------------

TEST_F(SchemaTest, PoliciesAreStoredOrRefusedWithTheirOwnMessage) {
    // The character policy is stored without a range check, even 99. The two policies below accept
    // 1 and 2 and refuse 0, 3 and -1.
    EXPECT_EQ(DB_SETCHARACTEROVERFLOWS(user(), drink(), 99), 1);
    EXPECT_EQ(Def(drink()).options.characterOverflows, 99);
    for (int16_t policy : {1, 2}) {
        EXPECT_EQ(DB_SETNUMERICOVERFLOWS(user(), drink(), policy), 1);
        EXPECT_EQ(Def(drink()).options.numericOverflows, policy);
        EXPECT_EQ(DB_SETCONVERSIONERRORS(user(), drink(), policy), 1);
        EXPECT_EQ(Def(drink()).options.conversionErrors, policy);
    }
    for (int16_t policy : {0, 3, -1}) {
        EXPECT_EQ(DB_SETNUMERICOVERFLOWS(user(), drink(), policy), 0);
        EXPECT_EQ(TakeErrors(),
                  "Error in \"DB_SetNumericOverflows\" - invalid restructure option.");
        EXPECT_EQ(DB_SETCONVERSIONERRORS(user(), drink(), policy), 0);
        EXPECT_EQ(TakeErrors(),
                  "Error in \"DB_SetConversionErrors\" - invalid restructure option.");
    }
    // Both still hold 2, the last value accepted in the first loop, so the refusals stored
    // nothing.
    EXPECT_EQ(Def(drink()).options.numericOverflows, 2);
    EXPECT_EQ(Def(drink()).options.conversionErrors, 2);
}

// ---- Handles -----------------------------------------------------------------------

TEST_F(SchemaTest, BadHandlesGetTheirMessageAndNoClosingLine) {
    // Tries handle 0, made-up numbers, and real handles of the wrong kind: a catalog handle given
    // as a table and a table handle given as a catalog.
    const std::string table = "Invalid table handle.";
    const std::string catalogMessage = "Invalid catalog handle or the catalog has been closed.";
    EXPECT_EQ(DB_DEFINECOLUMN(user(), 0, "A", 1, 1, 0, "", 1), 0);
    EXPECT_EQ(TakeErrors(), table);
    EXPECT_EQ(DB_DEFINEPK(user(), catalog(), "A"), 0);
    EXPECT_EQ(TakeErrors(), table);
    EXPECT_EQ(DB_SETNUMERICOVERFLOWS(user(), 0xBEEF, 1), 0);
    EXPECT_EQ(TakeErrors(), table);
    EXPECT_EQ(DB_DEFINETABLE(user(), drink(), "T", "t.dat", "t", 1), 0);
    EXPECT_EQ(TakeErrors(), catalogMessage);
    EXPECT_EQ(DB_WRITECATALOG(user(), 12345), 0);
    EXPECT_EQ(TakeErrors(), catalogMessage);
}

TEST_F(SchemaTest, HandlesOfAWrittenCatalogAreStale) {
    Column(drink(), "Name", DB_CHARACTER, 10, 0, 1);
    // DB_WRITECATALOG refuses a table without a primary key, so one is needed before the write.
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name"), 1);
    ASSERT_EQ(DB_WRITECATALOG(user(), catalog()), 1) << TakeErrors();
    // A successful write ends the definition: the catalog leaves the session's list, and the
    // handles of its tables stop working with it.
    EXPECT_EQ(Session(user()).catalogsBeingDefined.Count(), 0);
    EXPECT_EQ(DB_DEFINEINDEX(user(), drink(), "Name"), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle.");
    EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 0);
    EXPECT_EQ(TakeErrors(), "Invalid catalog handle or the catalog has been closed.");
}

// Writes the catalog and loads it back, so that the handles tried here are real ones, but of a
// loaded catalog instead of one being defined. The definition calls must refuse them just like
// invalid handles.
TEST_F(SchemaTest, TablesOfALoadedCatalogAreNotReachedByHandle) {
    Column(drink(), "Name", DB_CHARACTER, 10, 0, 1);
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name"), 1);
    ASSERT_EQ(DB_WRITECATALOG(user(), catalog()), 1) << TakeErrors();
    ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", folder().Dos("bar.sc").c_str()), 1) << TakeErrors();
    CatalogRecord* loaded = LockCatalog(FindLoadedCatalog("BAR"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(DB_DEFINETABLE(user(), loaded->handle, "T", "t.dat", "t", 1), 0);
    EXPECT_EQ(TakeErrors(), "Invalid catalog handle or the catalog has been closed.");
    EXPECT_EQ(DB_DEFINECOLUMN(user(), loaded->tables.Get(1), "More", 1, 1, 0, "", 2), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle.");
    // The refused column must not have reached the loaded table, which still has only Name.
    EXPECT_EQ(loaded->TableAt(1)->columns.size(), 1u);
}

// ---- DB_CREATECATALOG -----------------------------------------------------------------

TEST_F(CatalogTest, CreateCatalogChecksItsRulesInOrder) {
    const std::string closing = "Error in \"DB_CreateCatalog\".";
    // The three bytes are a mark: the last check reads them back to show that the existing file
    // was not touched.
    WriteBytes(folder().Host("old.sc"), {1, 2, 3});
    const std::string old = folder().Dos("old.sc");
    const std::string fresh = folder().Dos("new.sc");
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // The existing file is reported even when the name is null, so that check comes first. A null
    // name is "not specified", while "" has the wrong length, as has "ABCDEFGHI" with 9
    // characters. The last row has a good name but a directory that does not exist, so the failure
    // comes from creating the file.
    const std::vector<Case> cases = {
        {nullptr, old, "Catalog file \"" + old + "\" already exists."},
        {nullptr, fresh, "Name of the Catalog has not been specified."},
        {"", fresh, "Catalog name must be at least 1 and not more than 8 characters in length."},
        {"ABCDEFGHI", fresh,
         "Catalog name must be at least 1 and not more than 8 characters in length."},
        {"A B", fresh, "Catalog name must contain only valid DOS file-name characters."},
        {"A.B", fresh, "Catalog name must contain only valid DOS file-name characters."},
        {"A\"", fresh, "Catalog name must contain only valid DOS file-name characters."},
        {"A|", fresh, "Catalog name must contain only valid DOS file-name characters."},
        {"caf\xe9", fresh, "Catalog name must contain only valid DOS file-name characters."},
        {"BAR", folder().Dos("nowhere\\new.sc"),
         "Error creating catalog file \"" + folder().Dos("nowhere\\new.sc") + "\"."},
    };
    // Compared again after the loop: the refused calls must give back the global memory blocks
    // they took.
    DWORD blocks = PlatformGlobalLiveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DB_CREATECATALOG(user(), c.name, c.path.c_str()), 0);
        EXPECT_EQ(TakeErrors(), Joined({c.message, closing}));
        // A bad name must be refused before the file is made, so no empty new.sc may be left on
        // disk.
        EXPECT_FALSE(fs::exists(folder().Host("new.sc")));
        EXPECT_EQ(Session(user()).catalogsBeingDefined.Count(), 0);
    }
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
    EXPECT_EQ(ReadBytes(folder().Host("old.sc")), Bytes({1, 2, 3}));
}

TEST_F(CatalogTest, CreateCatalogListsTheDefinitionAndCreatesTheFileEmpty) {
    // The first two names use the full 8 characters. Together the three try punctuation and the
    // ends of the ranges 0-9, A-Z and a-z.
    for (const char* name : {"!#$%&'()", "-09@AZ^_", "`az{}~"}) {
        SCOPED_TRACE(name);
        // Built from the code of the name's first character, so the files do not clash: the three
        // names give c33.sc, c45.sc and c96.sc.
        std::string file = std::string("c") + std::to_string(name[0]) + ".sc";
        CatalogHandle catalog = DB_CREATECATALOG(user(), name, folder().Dos(file).c_str());
        ASSERT_NE(catalog, 0) << TakeErrors();
        const CatalogRecord& record = *FindCatalog(catalog);
        EXPECT_EQ(record.name, name);
        EXPECT_EQ(record.version, 10000001u);
        EXPECT_EQ(record.directory, folder().Dos());
        EXPECT_EQ(record.fileName, file);
        EXPECT_EQ(record.description, (std::array<uint8_t, 101>{}));
        EXPECT_NE(Session(user()).catalogsBeingDefined.Find(catalog), 0);
        // Creating the catalog only makes the file; its contents come with DB_WRITECATALOG.
        EXPECT_EQ(fs::file_size(folder().Host(file)), 0u);
    }
}

// ---- DB_WRITECATALOG -----------------------------------------------------------------

class WriteTest : public SchemaTest {
protected:
    // Leaves two tables without primary keys, so each test adds just what it needs to pass or fail
    // the write. Both have a column Glass, which lets a foreign key join them.
    void SetUp() override {
        SchemaTest::SetUp();
        Column(drink(), "Name", DB_CHARACTER, 10, 0, 1);
        Column(drink(), "Glass", DB_CHARACTER, 10, 0, 2);
        glass_ = DB_DEFINETABLE(user(), catalog(), "Glass", "glass.dat", "glass", 1);
        ASSERT_NE(glass_, 0);
        Column(glass_, "Glass", DB_CHARACTER, 10, 0, 1);
    }
    TableDefHandle glass() const { return glass_; }

    // Expects the message with its closing line, and that the refusal changed nothing: bar.sc is
    // still the empty file made by DB_CREATECATALOG, there is no temporary BAR.@@@, and the
    // catalog is still open. Use it only while bar.sc has no contents, because it checks for a
    // size of 0.
    void ExpectRefused(const std::string& message) {
        EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 0);
        EXPECT_EQ(TakeErrors(), Joined({message, "Error in \"DB_WriteCatalog\"."}));
        EXPECT_EQ(fs::file_size(folder().Host("bar.sc")), 0u);
        EXPECT_FALSE(fs::exists(folder().Host("BAR.@@@")));
        EXPECT_NE(FindCatalog(catalog()), nullptr);
    }

private:
    TableDefHandle glass_ = 0;
};

TEST_F(WriteTest, ChecksTablesInOrderAndStaysOpenForCorrection) {
    // The first table without a primary key stops the check.
    ExpectRefused("Table \"Drink\" does not have a Primary Key.");
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name"), 1);
    ExpectRefused("Table \"Glass\" does not have a Primary Key.");
    ASSERT_EQ(DB_DEFINEPK(user(), glass(), "Glass"), 1);

    // The unknown table "Glasses" is accepted at this point; references are looked up only by the
    // write, so a key may be defined before the table it refers to.
    ASSERT_EQ(DB_DEFINEFK(user(), drink(), "Glass", "Glasses", 0), 1);
    ExpectRefused(
        "Foreign Key in table \"Drink\" is referencing a table that does not exist "
        "(\"Glasses\").");
    // Corrects the key in place, in the definition that the refused write left open. "GLASS" finds
    // the table Glass, so case is ignored here too.
    Def(drink()).foreignKeys.at(0)->referencedTable = "GLASS";
    ASSERT_EQ(DB_WRITECATALOG(user(), catalog()), 1) << TakeErrors();
    EXPECT_GT(fs::file_size(folder().Host("bar.sc")), 118u);
    EXPECT_FALSE(fs::exists(folder().Host("BAR.@@@")));
}

TEST_F(WriteTest, ForeignKeysAreCheckedAgainstTheirTables) {
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name"), 1);
    ASSERT_EQ(DB_DEFINEPK(user(), glass(), "Glass"), 1);
    // A key allowing nulls may not hold a primary-key column (checked for
    // every key before any key's columns are).
    ASSERT_EQ(DB_DEFINEFK(user(), drink(), "Name", "Drink", 0), 1);
    // The key before this one is in order: Drink itself has a column Name, and nulls are not
    // allowed. This one breaks two rules at once: Name is part of Drink's primary key while nulls
    // are allowed, and the table Glass has no column Name.
    ASSERT_EQ(DB_DEFINEFK(user(), drink(), "Glass + Name", "Glass", DB_FK_NULLS_ALLOWED), 1);
    ExpectRefused(
        "Foreign Key in table \"Drink\" has the nulls allowable integrity option but contains a "
        "column which is also part of the Primary Key. This is only permitted  if nulls are not "
        "allowed.");
    // Taking the nulls option away settles the first complaint, so the next write gets as far as
    // the missing column.
    Def(drink()).foreignKeys.at(1)->options = 0;
    ExpectRefused(
        "Foreign Key in table \"Drink\" has column \"Name\" that does not exist in referenced "
        "table \"Glass\".");
}

TEST_F(WriteTest, FailedWritesKeepTheOldFileAndLeaveNoTemporaryFile) {
    ASSERT_EQ(DB_DEFINEPK(user(), drink(), "Name"), 1);
    ASSERT_EQ(DB_DEFINEPK(user(), glass(), "Glass"), 1);
    // Plays the part of an earlier catalog file, so that its survival can be checked after each
    // failed write.
    WriteBytes(folder().Host("bar.sc"), {7, 7});
    struct Case {
        int16_t fault;
        std::string message;
    };
    // The write and the flush fail while the new contents are being stored, the rename when they
    // should take the place of the old file. In each case bar.sc must keep its two bytes and the
    // temporary file must be gone.
    const Case cases[] = {
        {DOS_FAULT_WRITE, "Error        29 writing to file."},
        {DOS_FAULT_FLUSH, "Error writing to file - disk error or disk full."},
        {DOS_FAULT_RENAME, "Error creating System Catalog (2)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PlatformDosInjectFault(c.fault, 1, 0);
        EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 0);
        // Cleared before the files are examined, so that an injected fault cannot reach the checks
        // or the next case.
        PlatformDosClearFaults();
        EXPECT_EQ(TakeErrors(), Joined({c.message, "Error in \"DB_WriteCatalog\"."}));
        EXPECT_EQ(ReadBytes(folder().Host("bar.sc")), Bytes({7, 7}));
        EXPECT_FALSE(fs::exists(folder().Host("BAR.@@@")));
    }
    // A write that comes up short.
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 5);
    EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 0);
    PlatformDosClearFaults();
    // A short write gets the disk-full message, the same as a failed flush, and not the numbered
    // one of a write that fails outright.
    EXPECT_EQ(TakeErrors(), Joined({"Error writing to file - disk error or disk full.",
                                    "Error in \"DB_WriteCatalog\"."}));
    // No temporary file can be made where the catalog lives.
    fs::create_directory(folder().Host("BAR.@@@"));
    // The directory takes the temporary file's name, so the file cannot be made. This message ends
    // in (1), where the failed rename ended in (2).
    EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Error creating System Catalog (1).", "Error in \"DB_WriteCatalog\"."}));
    fs::remove(folder().Host("BAR.@@@"));
    // After five failed attempts the definition is still open and complete, so the same call
    // succeeds once the directory is out of the way.
    EXPECT_EQ(DB_WRITECATALOG(user(), catalog()), 1) << TakeErrors();
}

}  // namespace
}  // namespace vn::engine::testing
