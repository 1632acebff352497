// Defining derived tables: the checks, the grammar and its messages, the
// column lists of PROJECT, the key link of the binary operators and the
// columns each node presents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/table_def.h"
#include "engine/query/relational.h"
#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

// Builds derived tables over the small bar catalog and checks the exact messages, column lists and
// keys that come out. SetUp opens that catalog, so its tables are there when a test body starts. A
// refused definition is judged by its return value and error text. An accepted one is read back
// through Def, and in some tests opened or walked as well. Successive exact comparisons rely on
// TakeErrors handing over just the errors since its previous call.
class DerivedDefinitionTest : public RelationalTest {
protected:
    void SetUp() override {
        RelationalTest::SetUp();
        OpenWith(SmallBar());
    }

    // Follows definitionOrder, so a comparison covers the order of the columns as well as their
    // presence. Qualified names are needed because two operands can share a column name, as
    // Drink.Drink and Ingred.Drink do.
    std::vector<std::string> ColumnNames(const std::string& table) {
        std::vector<std::string> names;
        for (const ColumnDef* column : Def(table).definitionOrder)
            names.push_back(column->QualifiedName());
        return names;
    }
};

// One refused expression and its complete error text. The two are compared for equality, so a
// changed word, bracket or position fails the case.
struct ErrorCase {
    const char* expression;
    const char* message;
};

class DerivedSyntaxTest : public DerivedDefinitionTest,
                          public ::testing::WithParamInterface<ErrorCase> {};

// A refusal must leave nothing behind. The unchanged count would reveal an entry left under some
// unexpected name, and the lookup one left as Bad.
TEST_P(DerivedSyntaxTest, RefusesWithItsMessageAndLeavesTheCatalogAlone) {
    const uint16_t tablesBefore = Bar().tables.Count();
    EXPECT_EQ(DefinitionError(GetParam().expression), GetParam().message);
    EXPECT_EQ(Bar().tables.Count(), tablesBefore);
    EXPECT_EQ(Bar().FindTable("Bad"), nullptr);
}

// Positions count from 1, and trouble at the end of the text is placed one past the last
// character: "(drink" has six, so the message says 7. Trailing blanks count too, so "drink NJOIN "
// gives 13. An empty column list is placed just after its opening bracket, at 16, even when a
// comma follows at 17. Refusals about links, unions, SET ORDER, ORDER, DIVIDE and the RESTRICT
// bracket carry no position. SET ORDER is refused even inside the quoted value ^a set order b^.
INSTANTIATE_TEST_SUITE_P(
    Messages, DerivedSyntaxTest,
    ::testing::Values(
        ErrorCase{")", "Syntax error at posn 1: Unexpected \")\" in relational expression - left "
                       "table expected."},
        ErrorCase{"  (", "Syntax error at posn 4: Unexpected end of relational expression - left "
                         "table expected."},
        ErrorCase{"(drink", "Syntax error at posn 7: \")\" expected in relational expression."},
        ErrorCase{"+drink", "Syntax error at posn 1: Table Name expected in relational expression."},
        ErrorCase{"drink NJOIN nothing",
                  "Syntax error at posn 13: Table Name \"nothing\" in relational expression does not "
                  "exist."},
        ErrorCase{"drink (", "Syntax error at posn 7: Unexpected \"(\" in relational expression - "
                             "operator expected."},
        ErrorCase{"drink NJOIN ingred (",
                  "Syntax error at posn 20: Unexpected \"(\" in relational expression - operator "
                  "expected."},
        ErrorCase{"drink JOINS ingred",
                  "Syntax error at posn 7: Relational Operator expected in relational expression."},
        ErrorCase{"drink ,", "Syntax error at posn 7: Relational Operator expected in relational "
                             "expression."},
        ErrorCase{"drink NJOIN )", "Syntax error at posn 13: Unexpected \")\" in relational "
                                   "expression - right table expected."},
        ErrorCase{"drink NJOIN ", "Syntax error at posn 13: Unexpected end of relational expression "
                                  "- right table expected."},
        ErrorCase{"drink NJOIN (ingred",
                  "Syntax error at posn 20: \")\" expected in relational expression."},
        ErrorCase{"drink PROJECT drink", "Syntax error at posn 15: Project column list in brackets "
                                        "expected in relational expression."},
        ErrorCase{"drink PROJECT (drink",
                  "Syntax error at posn 21: \")\" expected at end of Project column list."},
        ErrorCase{"drink PROJECT ( , )", "Syntax error at posn 16: Project column list must specify "
                                         "at least one column."},
        ErrorCase{"drink PROJECT ()", "Syntax error at posn 16: Project column list must specify "
                                      "at least one column."},
        ErrorCase{"drink PRODUCT menu PROJECT (price)",
                  "Syntax error at posn 29: Column \"price\" in project expression is ambiguous. Use "
                  "\"TableName . ColumnName\" format."},
        ErrorCase{"drink PROJECT (drink, colour)",
                  "Syntax error at posn 23: Column \"colour\" in project expression does not exist in "
                  "the table."},
        ErrorCase{"drink PROJECT (price) PROJECT (drink)",
                  "Syntax error at posn 32: Column \"drink\" in project expression does not exist in "
                  "the table."},
        ErrorCase{"drink NJOIN shelf", "Attempt to join \"Drink\" to \"Shelf\" with no linking "
                                       "Foreign or Primary Keys between the tables."},
        ErrorCase{"glass INTERSECT shelf", "Attempt to join \"Glass\" to \"Shelf\" with no linking "
                                           "Foreign or Primary Keys between the tables."},
        ErrorCase{"(drink NJOIN ingred) DIFFERENCE shelf",
                  "Attempt to join \"Derived Table\" to \"Shelf\" with no linking Foreign or Primary "
                  "Keys between the tables."},
        ErrorCase{"drink RESTRICT drink = ^Gin^", "\"(\" expected in RESTRICT expression."},
        ErrorCase{"drink RESTRICT (drink = ^Gin^) SET ORDER drink",
                  "\"Set Order\" is not valid in a relational expression. Use the \"DB_SetOrder\" "
                  "function after the table has been opened."},
        ErrorCase{"drink RESTRICT (drink = ^a set order b^)",
                  "\"Set Order\" is not valid in a relational expression. Use the \"DB_SetOrder\" "
                  "function after the table has been opened."},
        ErrorCase{"drink ORDER drink", "\"Order\" is not valid in a relational expression. Use the "
                                      "\"DB_SetOrder\" function after the table has been opened."},
        ErrorCase{"drink DIVIDE glass", "\"Divide\" is not supported in a relational expression."},
        ErrorCase{"drink) PRODUCT glass", "Syntax error at posn 6: Unexpected \")\" in relational "
                                          "expression - no \"(\" to close."},
        ErrorCase{"drink UNION glass", "Attempt to form the union of \"Drink\" and \"Glass\", which "
                                       "do not have the same columns."},
        ErrorCase{"drink \xE9", "Syntax error at posn 7: Relational Operator expected in relational "
                                "expression."}));

TEST_F(DerivedDefinitionTest, DefinitionChecksComeInTheirOrder) {
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "BAR", "", "drink"), 0);
    EXPECT_EQ(TakeErrors(), "Table Name must be specified for a new table.");
    // Name and expression are both absent here, and the message about the name shows that the name
    // is tested first.
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "BAR", nullptr, nullptr), 0);
    EXPECT_EQ(TakeErrors(), "Table Name must be specified for a new table.");
    // Drink already exists, yet the complaint is about the absent expression, so that test
    // precedes the search for a duplicate name.
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "BAR", "Drink", nullptr), 0);
    EXPECT_EQ(TakeErrors(), "Derived table must specify a relational expression.");
    // The expression is faulty in two ways, but the duplicate name is reported, so the name is
    // looked up before the expression is examined. The lookup ignores case and the message keeps
    // the caller's spelling.
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "BAR", "dRiNk", "nothing SET ORDER"), 0);
    EXPECT_EQ(TakeErrors(), "Table \"dRiNk\" already exists in the Catalog.");
    ASSERT_TRUE(Create("Gins", "drink RESTRICT (drink = ^BLOODY MARY^)"));
    EXPECT_FALSE(Create("GINS", "drink"));
    EXPECT_EQ(TakeErrors(), "Table \"GINS\" already exists in the Catalog.");
}

TEST_F(DerivedDefinitionTest, CreateNeedsACatalogOpenInTheSession) {
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "CELLAR", "V", "drink"), 0);
    EXPECT_EQ(TakeErrors(),
              "Error in \"DB_CreateDerivedTable\" - the catalog \"CELLAR\" does not exist or is not "
              "open.");
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), nullptr, "V", "drink"), 0);
    EXPECT_NE(TakeErrors().find("does not exist or is not open."), std::string::npos);
    // The catalog is opened as BAR and found as bar, so catalog names ignore case as well. The new
    // table then reports type 2.
    EXPECT_EQ(DB_CREATEDERIVEDTABLE(user(), "bar", "V", "((drink))"), 1) << TakeErrors();
    int16_t type = 0;
    EXPECT_EQ(DB_TABLETYPE(user(), "V", &type), 1);
    EXPECT_EQ(type, 2);
}

// Works through the catalog's handle before the catalog has been written. T must have its column
// and key first, because the expression is resolved against T when W is defined.
TEST_F(DerivedDefinitionTest, DefineByHandleWorksOnACatalogBeingDefined) {
    const std::string path = folder().Dos("new.sc");
    CatalogHandle catalog = DB_CREATECATALOG(user(), "NEW", path.c_str());
    ASSERT_NE(catalog, 0);
    TableDefHandle t = DB_DEFINETABLE(user(), catalog, "T", "t.dat", "t", 1);
    ASSERT_EQ(DB_DEFINECOLUMN(user(), t, "A", 1, 5, 0, "", 1), 1);
    ASSERT_EQ(DB_DEFINEPK(user(), t, "A"), 1);
    TableDefHandle view = DB_DEFINEDERIVEDTABLE(user(), catalog, "W", "t PROJECT (a)");
    EXPECT_NE(view, 0) << TakeErrors();
    // The text has seven characters, so its end is position 8. The parser's message comes first,
    // followed by the one naming the call and the table.
    EXPECT_EQ(DB_DEFINEDERIVEDTABLE(user(), catalog, "X", "t NJOIN"), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Syntax error at posn 8: Unexpected end of relational expression - right "
                      "table expected.",
                      "Error in \"DB_DefineDerivedTable\" for derived table \"X\"."}));
    EXPECT_EQ(DB_DEFINEDERIVEDTABLE(user(), 0x7777, "X", "t"), 0);
    // The two refused definitions above must not stop the catalog from being written.
    EXPECT_EQ(DB_WRITECATALOG(user(), catalog), 1) << TakeErrors();
}

// The list selects columns but does not order them: Price is named first and still comes second,
// as in Drink. Naming drink twice, once qualified with blanks around the dot, yields one column.
// Gin appears twice among the items because equal rows are kept.
TEST_F(DerivedDefinitionTest, ProjectPresentsTheNamedColumnsInTheOperandsOrder) {
    ASSERT_TRUE(Create("P", "drink PROJECT ( Price , drink . drink, drink )")) << TakeErrors();
    EXPECT_EQ(ColumnNames("P"), (std::vector<std::string>{"Drink.Drink", "Drink.Price"}));
    // Projection hides columns; it merges no rows.
    EXPECT_EQ(RowsOf("ingred PROJECT (item)"),
              (std::vector<std::string>{"Gin", "Vermouth", "Soda", "Gin", "Peach", "Rum"}));
}

TEST_F(DerivedDefinitionTest, NestedParenthesesNameTheTable) {
    EXPECT_EQ(RowsOf("((drink))"), RowsOf("drink"));
    EXPECT_EQ(RowsOf("((drink) PROJECT (drink))"),
              (std::vector<std::string>{"Martini", "Gin Fizz", "Water", "Bellini"}));
}

struct ColumnCase {
    const char* expression;
    std::vector<std::string> columns;
};

class DerivedColumnsTest : public DerivedDefinitionTest,
                           public ::testing::WithParamInterface<ColumnCase> {};

// Compares the columns twice, once in the stored definition and once through an open cursor, so
// that the two views cannot drift apart.
TEST_P(DerivedColumnsTest, NodePresentsItsInheritedColumns) {
    ASSERT_TRUE(Create("C", GetParam().expression)) << TakeErrors();
    EXPECT_EQ(ColumnNames("C"), GetParam().columns);
    TableHandle table = Open("C");
    ASSERT_NE(table, 0);
    EXPECT_EQ(DB_NUMCOLUMNS(user(), table), static_cast<int16_t>(GetParam().columns.size()));
    for (std::size_t i = 0; i < GetParam().columns.size(); ++i) {
        char buffer[128] = "";
        // Column numbers in the API start at 1, hence i + 1.
        EXPECT_EQ(DB_QUALIFIEDCOLUMNNAME(user(), table, static_cast<int16_t>(i + 1), buffer), 1);
        EXPECT_EQ(buffer, GetParam().columns[i]);
    }
}

// A join drops the foreign-key column of its link and keeps the primary key in its own table's
// place. In drink NJOIN glass, Drink.Glass goes and Glass.Glass stands after Drink.Price.
// INTERSECT, DIFFERENCE and UNION present the left operand's columns alone. In the last case the
// bare name drink is not ambiguous, because the join has already removed Ingred.Drink.
INSTANTIATE_TEST_SUITE_P(
    Inheritance, DerivedColumnsTest,
    ::testing::Values(
        ColumnCase{"glass PRODUCT shelf", {"Glass.Glass", "Glass.Size", "Shelf.Code"}},
        // The foreign-key columns of the link appear once, as the primary key.
        ColumnCase{"drink NJOIN ingred",
                   {"Drink.Drink", "Drink.Glass", "Drink.Price", "Ingred.Item", "Ingred.Amount"}},
        ColumnCase{"ingred LOJOIN drink",
                   {"Ingred.Item", "Ingred.Amount", "Drink.Drink", "Drink.Glass", "Drink.Price"}},
        ColumnCase{"drink NJOIN glass",
                   {"Drink.Drink", "Drink.Price", "Glass.Glass", "Glass.Size"}},
        ColumnCase{"(drink NJOIN glass) NJOIN ingred",
                   {"Drink.Drink", "Drink.Price", "Glass.Glass", "Glass.Size", "Ingred.Item",
                    "Ingred.Amount"}},
        ColumnCase{"drink INTERSECT ingred", {"Drink.Drink", "Drink.Glass", "Drink.Price"}},
        ColumnCase{"drink DIFFERENCE ingred", {"Drink.Drink", "Drink.Glass", "Drink.Price"}},
        ColumnCase{"drink UNION menu", {"Drink.Drink", "Drink.Glass", "Drink.Price"}},
        ColumnCase{"drink NJOIN ingred PROJECT (item, drink)", {"Drink.Drink", "Ingred.Item"}}));

// The key of a join combines the operands' keys, left one first, with merged columns replaced by
// the ones that remain. A foreign key used as the link is gone, while one pointing elsewhere is
// carried over.
TEST_F(DerivedDefinitionTest, DerivedTableCarriesTheKeysOfItsOperands) {
    ASSERT_TRUE(Create("J", "drink NJOIN ingred")) << TakeErrors();
    const TableDef& j = Def("J");
    EXPECT_TRUE(j.IsDerived());
    EXPECT_EQ(j.expression, "drink NJOIN ingred");
    ASSERT_TRUE(j.HasPrimaryKey());
    std::vector<std::string> key;
    for (const ColumnDef* column : j.primaryKey) key.push_back(column->QualifiedName());
    // Ingred's own Drink column was merged into Drink.Drink.
    EXPECT_EQ(key, (std::vector<std::string>{"Drink.Drink", "Ingred.Item"}));
    ASSERT_EQ(j.foreignKeys.size(), 1u);  // Drink's to Glass; Ingred's went into the link
    EXPECT_EQ(j.foreignKeys[0]->referencedTable, "Glass");
}

// Two of the five joined rows hold Gin, which leaves Martini and Gin Fizz. Mixed must still give
// its five rows after another tree was built from it.
TEST_F(DerivedDefinitionTest, DerivedTableNamedInAnExpressionIsCopied) {
    ASSERT_TRUE(Create("Mixed", "drink NJOIN ingred")) << TakeErrors();
    EXPECT_EQ(RowsOf("mixed RESTRICT (item = ^Gin^) PROJECT (drink)"),
              (std::vector<std::string>{"Martini", "Gin Fizz"}));
    // The first tree is untouched by the second.
    EXPECT_EQ(RowsOf("mixed").size(), 5u);
}

// One character over the limit of 40 given in the message.
TEST_F(DerivedDefinitionTest, LongNameIsRefused) {
    const std::string name(41, 'N');
    EXPECT_FALSE(Create(name, "drink"));
    EXPECT_EQ(TakeErrors(), "Table Name \"" + name + "\" is too long. Maximum of 40 characters.");
}

TEST_F(DerivedDefinitionTest, DeepNestingIsRefusedCleanly) {
    // The brackets balance, so the depth of 500 is the sole reason for refusing this text.
    const std::string deep = std::string(500, '(') + "drink" + std::string(500, ')');
    EXPECT_FALSE(Create("Deep", deep));
    EXPECT_NE(TakeErrors().find("nested too deeply"), std::string::npos);
    // 101 operands without a single bracket: the number of tables is limited separately from the
    // depth of nesting.
    std::string chain = "shelf";
    for (int i = 0; i < 100; ++i) chain += " PRODUCT shelf";
    EXPECT_FALSE(Create("Wide", chain));
    EXPECT_EQ(TakeErrors(), "Relational expression names too many tables.");
}

}  // namespace
}  // namespace vn::engine::testing
