// The schema text file of DB_WRITESCHEMATEXTFILE, byte for byte, and its
// failures.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <string>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/schema_rules.h"
#include "engine/core/table_def.h"

namespace vn::engine::testing {
namespace {

// A column line: three blanks, the name padded to 41, the type part.
std::string ColumnLine(const std::string& name, const std::string& rest) {
    // The type part starts at a fixed column: "Price" gets 41 - 5 = 36 blanks, so with the three
    // leading ones the rest begins after 44 characters. The name must not be longer than 41,
    // because the subtraction is unsigned and would wrap to a huge count.
    return "   " + name + std::string(41 - name.size(), ' ') + rest + "\r\n";
}

class SchemaTextTest : public CatalogTest {
protected:
    // The base set-up runs first because the lines after it use folder() and user(). A failed
    // assertion here keeps the test body from running, so each test can rely on BAR being loaded.
    void SetUp() override {
        CatalogTest::SetUp();
        ASSERT_TRUE(WriteStandardCatalog(folder().Dos("bar.sc"))) << TakeErrors();
        ASSERT_EQ(DB_LOADCATALOG(user(), "BAR", folder().Dos("bar.sc").c_str()), 1);
    }
    CatalogRecord& Catalog() { return *LockCatalog(FindLoadedCatalog("BAR")); }
    // The file is taken over byte by byte, so the comparisons see every CR LF just as it was
    // written.
    std::string Written(const char* name) {
        Bytes bytes = ReadBytes(folder().Host(name));
        return std::string(bytes.begin(), bytes.end());
    }
};

// The catalog is asked for as "bar" but was loaded as "BAR", and the title must show the loaded
// spelling.
TEST_F(SchemaTextTest, DescribesEveryTableLineByLine) {
    ASSERT_EQ(DB_WRITESCHEMATEXTFILE(user(), "bar", folder().Dos("bar.txt").c_str()), 1)
        << TakeErrors();
    // Adjacent literals merge before any + is applied, so each + has a std::string on one side. A
    // blank line parts the primary key from the foreign key, while the index line follows the
    // foreign key directly.
    const std::string expected =
        "Schema For Catalog \"BAR\"\r\n"
        "========================\r\n"
        "\r\n"
        "Tables\r\n"
        "======\r\n"
        "\r\n"
        "Drink   (data in drink.dat in Vorn format)\r\n"
        "\r\n"
        "   Name                                     Character  30  Default \"none\"\r\n" +
        ColumnLine("Price", "Numeric    6 2  Default \"0\"") +
        ColumnLine("Made", "Date     Default \"19900101\"") + ColumnLine("Num", "AutoKey    5") +
        ColumnLine("Glass", "Character  10") + ColumnLine("Shelf", "Numeric    3 0") +
        "\r\n"
        "   Primary Key (Name + Num)\r\n"
        "\r\n"
        "   Foreign Key (Glass + Shelf) references Glass\r\n"
        "   Index (Price)\r\n"
        "\r\n"
        "Glass   (data in glass.dat in Vorn format)\r\n"
        "\r\n" +
        ColumnLine("Glass", "Character  10") + ColumnLine("Shelf", "Numeric    3 0") +
        "\r\n"
        "   Primary Key (Glass + Shelf)\r\n"
        "\r\n";
    EXPECT_EQ(Written("bar.txt"), expected);
}

TEST_F(SchemaTextTest, DerivedAndDbaseTablesHaveTheirOwnTitles) {
    SessionRecord& session = Session(user());
    TableDef* stock = DefineTable(session, Catalog(), "Stock", "stock.dbf", "stock", 2);
    ASSERT_NE(stock, nullptr);
    // Forty characters leave 41 - 40 = 1 blank before the type. The width 123 fills all three
    // places that "Character  30" pads with a blank.
    const std::string name40(40, 'N');
    ASSERT_TRUE(DefineColumn(session, *stock, name40.c_str(), 1, 123, 0, "", 1));
    // Cheap is defined last and written last, which is why its keys can be checked with ends_with.
    // Nothing follows its foreign key, so Drink's index on Price is not listed there.
    TableDef* cheap = DefineDerivedTableFromText(session, Catalog(), "Cheap", "Drink");
    ASSERT_NE(cheap, nullptr);

    ASSERT_EQ(DB_WRITESCHEMATEXTFILE(user(), "BAR", folder().Dos("bar.txt").c_str()), 1);
    std::string text = Written("bar.txt");
    // Stock has no keys, so its section ends with the blank line after its only column. The line
    // breaks in front of the title make sure it stands after a blank line.
    EXPECT_NE(text.find("\r\n\r\nStock   (data in stock.dbf in dBASE II,III,IV format)\r\n\r\n   " +
                        name40 + " Character 123\r\n\r\n"),
              std::string::npos)
        << text;
    // A derived table lists the columns and keys it inherits, the keys with
    // qualified names.
    const std::size_t cheapAt = text.find("\r\n\r\nCheap   (Derived Table)\r\n\r\n   Name ");
    ASSERT_NE(cheapAt, std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("   Primary Key (Drink.Name + Drink.Num)\r\n\r\n"
                               "   Foreign Key (Drink.Glass + Drink.Shelf) references Glass\r\n"
                               "\r\n"))
        << text;
}

TEST_F(SchemaTextTest, FailuresAreReportedAndFailTheCall) {
    const std::string closing = "Error in \"DB_WriteCatalog\".";
    EXPECT_EQ(DB_WRITESCHEMATEXTFILE(user(), "PUB", folder().Dos("pub.txt").c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"The catalog \"PUB\" is not currently open.", closing}));

    // The folder "nowhere" does not exist, so the file cannot be created and nothing gets as far
    // as a write.
    std::string nowhere = folder().Dos("nowhere\\bar.txt");
    EXPECT_EQ(DB_WRITESCHEMATEXTFILE(user(), "BAR", nowhere.c_str()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Error creating schema text file \"" + nowhere + "\".", closing}));

    std::string path = folder().Dos("bar.txt");
    // Both forms of the write fault must give the same message. The faults are cleared in each
    // round so that the next one starts from a clean count.
    for (uint32_t shortBy : {0u, 10u}) {
        PlatformDosInjectFault(DOS_FAULT_WRITE, 1, shortBy);
        EXPECT_EQ(DB_WRITESCHEMATEXTFILE(user(), "BAR", path.c_str()), 0);
        PlatformDosClearFaults();
        EXPECT_EQ(TakeErrors(),
                  Joined({"Error writing schema text file \"" + path + "\".", closing}));
        // A file that could not be written in full is removed, not left behind cut short.
        EXPECT_FALSE(fs::exists(folder().Host("bar.txt")));
    }
}

}  // namespace
}  // namespace vn::engine::testing
