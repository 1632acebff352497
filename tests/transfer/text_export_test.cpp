// DB_EXPORTASCII and DB_EXPORTASCIIDELIMITED, and export-then-import round
// trips in both forms.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <string>
#include <vector>

#include "transfer_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows_ = std::vector<std::string>;

// Writes a small Drink table to text files and compares their exact bytes, then imports such files
// again and compares the rows. SetUp gives the shared handle drink_ three rows with different
// gaps, and Exported turns one export into a string, so a format test is a single comparison. The
// error tests use a missing folder, injected write faults and a bad handle.
class TextExportTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        drink_ = Open("Drink");
        // Gin Fizz does not name Glass and so gets the default "Rocks", while the third row names
        // it as a blank and stays blank. The expected files below depend on that difference.
        AddRows(drink_, {"Name = ^Martini^, Price = 4, Made = ^19930101^, Glass = ^Cocktail^",
                         "Name = ^Gin Fizz^, Price = 3.5",
                         "Name = ^A, B^, Made = ^20010203^, Glass = ^ ^"});
    }
    void TearDown() override {
        // The fault is set through a free function and outlives the fixture, so it is cleared
        // before the base teardown and before the next test can run into it.
        PlatformDosClearFaults();
        TransferTest::TearDown();
    }

    // A delimiter of 0 selects the call that takes none. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    std::string Exported(char delimiter) {
        const std::string file = Dos("out.txt");
        const int16_t ok = delimiter == 0
                               ? DB_EXPORTASCII(user(), drink_, file.c_str())
                               : DB_EXPORTASCIIDELIMITED(user(), drink_, delimiter, file.c_str());
        EXPECT_EQ(ok, 1) << TakeErrors();
        return ReadText(Host("out.txt"));
    }

    TableHandle drink_ = 0;
};

TEST_F(TextExportTest, FixedWidthWritesTheStoredTextsWithoutSeparators) {
    // Each line is 12 + 6 + 8 + 10 = 36 characters before its CR LF, so an empty date still takes
    // up its eight blanks.
    EXPECT_EQ(Exported(0), DrinkLine("Martini", "  4.00", "19930101", "Cocktail") + "\r\n" +
                               DrinkLine("Gin Fizz", "  3.50", "", "Rocks") + "\r\n" +
                               DrinkLine("A, B", "", "20010203", "") + "\r\n");
}

TEST_F(TextExportTest, DelimitedWritesTrimmedValuesBetweenDelimiters) {
    // Only trailing blanks go: the price keeps the two in front of "4.00". An empty value leaves
    // two delimiters side by side, or one at the end of the line.
    EXPECT_EQ(Exported(';'), "Martini;  4.00;19930101;Cocktail\r\n"
                             "Gin Fizz;  3.50;;Rocks\r\n"
                             "A, B;;20010203;\r\n");
    // A blank as delimiter means the fixed-width form, so both calls must give the same bytes.
    EXPECT_EQ(Exported(' '), Exported(0));
}

TEST_F(TextExportTest, TheCursorsOrderIsTheFilesOrder) {
    // The row without a price sorts first, then 3.50, then 4.00, which is not the order in which
    // the rows were added.
    ASSERT_EQ(DB_SETORDER(user(), drink_, "Price"), 1) << TakeErrors();
    EXPECT_EQ(Exported('|'), "A, B||20010203|\r\n"
                             "Gin Fizz|  3.50||Rocks\r\n"
                             "Martini|  4.00|19930101|Cocktail\r\n");
}

TEST_F(TextExportTest, AnEmptyTableGivesAnEmptyFileAndReplacesAnOldOne) {
    WriteText(Host("out.txt"), "old contents");
    TableHandle copy = Open("DrinkCopy");
    // With no rows there is nothing to write, yet the file must still be emptied, or the old text
    // would pass for an export.
    ASSERT_EQ(DB_EXPORTASCII(user(), copy, Dos("out.txt").c_str()), 1) << TakeErrors();
    EXPECT_EQ(ReadText(Host("out.txt")), "");
}

TEST_F(TextExportTest, WriteMessages) {
    // The file cannot be created in a folder that does not exist, and this message, unlike the one
    // for a failed write, does not name the file.
    const std::string nowhere = Dos("no such folder\\out.txt");
    EXPECT_EQ(DB_EXPORTASCII(user(), drink_, nowhere.c_str()), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Disk write error in Ascii export.", "Error in \"DB_ExportAscii\"."}));

    const std::string file = Dos("out.txt");
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_EQ(DB_EXPORTASCIIDELIMITED(user(), drink_, ',', file.c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Disk error writing Ascii file \"" + file + "\".",
                                    "Error in \"DB_ExportAsciiDelimited\"."}));
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 3);  // a short write
    EXPECT_EQ(DB_EXPORTASCII(user(), drink_, file.c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Disk error writing Ascii file \"" + file + "\".",
                                    "Error in \"DB_ExportAscii\"."}));
    EXPECT_EQ(DB_EXPORTASCII(user(), 0, file.c_str()), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
}

TEST_F(TextExportTest, RoundTripsReproduceTheRows) {
    const Rows_ original = Rows(drink_);
    // Delimiters that no value holds (the format has no escape: "A, B"
    // would not survive the comma).
    for (char delimiter : {'\0', ' ', ';', '\t', '|'}) {
        const std::string file = Dos("trip.txt");
        TableHandle copy = Open("DrinkCopy");
        // Zero goes through the plain calls, while the blank goes through the delimited ones and
        // must still round-trip as fixed width.
        if (delimiter == 0) {
            ASSERT_EQ(DB_EXPORTASCII(user(), drink_, file.c_str()), 1) << TakeErrors();
            ASSERT_EQ(DB_IMPORTASCII(user(), copy, file.c_str()), 1) << TakeErrors();
        } else {
            ASSERT_EQ(DB_EXPORTASCIIDELIMITED(user(), drink_, delimiter, file.c_str()), 1)
                << TakeErrors();
            ASSERT_EQ(DB_IMPORTASCIIDELIMITED(user(), copy, delimiter, file.c_str()), 1)
                << TakeErrors();
        }
        // Glass " " of the third row comes back as the default: an empty
        // value is left out of the expression.
        Rows_ expected = original;
        expected[2] = DrinkRow("A, B", "", "20010203", "Rocks");
        EXPECT_EQ(Rows(copy), expected) << "delimiter " << int(delimiter);
        // The next delimiter imports the same names into this table, and rows left here would be
        // refused as not unique.
        ASSERT_EQ(DB_DELETEROWS(user(), copy, ""), 1) << TakeErrors();
        ASSERT_EQ(DB_CLOSETABLE(user(), copy), 1);
    }
}

TEST_F(TextExportTest, AnAutoKeyRoundTripIsRefusedByTheAdd) {
    TableHandle tally = Open("Tally");
    AddRows(tally, {"Label = ^one^", "Label = ^two^"});
    EXPECT_EQ(Rows(tally), (Rows_{"   1|one     ", "   2|two     "}));
    ASSERT_EQ(DB_EXPORTASCII(user(), tally, Dos("tally.txt").c_str()), 1) << TakeErrors();
    EXPECT_EQ(ReadText(Host("tally.txt")), "   1one     \r\n   2two     \r\n");
    // The file carries the key values 1 and 2, so its first line already names the auto key column
    // and is refused, and the table keeps its two rows.
    EXPECT_EQ(DB_IMPORTASCII(user(), tally, Dos("tally.txt").c_str()), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Column \"Num\" is an auto key column and will derive its value "
                          "automatically."),
              std::string::npos)
        << errors;
    EXPECT_EQ(Rows(tally).size(), 2u);
}

}  // namespace
}  // namespace vn::engine::testing
