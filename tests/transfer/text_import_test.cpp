// DB_IMPORTASCII and DB_IMPORTASCIIDELIMITED: one row per line, the line
// rules, the values expression each line becomes, and every message.
#include <gtest/gtest.h>
#include <win/dos.h>

#include <string>
#include <vector>

#include "common/wait_indicator.h"
#include "engine/core/table_object.h"
#include "transfer_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows_ = std::vector<std::string>;

// Writes small text files, imports them into the Drink table and checks both the return value and
// what is left behind: rows, error texts, open files and session settings. ImportFixed and
// ImportDelimited replace in.txt and import it through the shared handle drink_. Rows stay in the
// table from one import to the next within a test, so a second import needs new names or an
// emptied table. Errors are listed from the cause outward, ending with the name of the call.
class TextImportTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        drink_ = Open("Drink");
    }
    void TearDown() override {
        PlatformDosClearFaults();
        TransferTest::TearDown();
    }

    // The bytes are written as given, so a test decides for itself where a line ends and whether
    // the last one has a CR LF.
    int16_t ImportFixed(const std::string& bytes) {
        WriteText(Host("in.txt"), bytes);
        return DB_IMPORTASCII(user(), drink_, Dos("in.txt").c_str());
    }
    int16_t ImportDelimited(const std::string& bytes, char delimiter) {
        WriteText(Host("in.txt"), bytes);
        return DB_IMPORTASCIIDELIMITED(user(), drink_, delimiter, Dos("in.txt").c_str());
    }
    // This line stands between the cause of a refused row and the closing line that names the
    // call. A line or file refused before any add does not produce it.
    std::string AddError() const {
        return "Error adding row from Ascii file \"" + Dos("in.txt") + "\".";
    }

    TableHandle drink_ = 0;
};

TEST_F(TextImportTest, FixedLinesBecomeRowsAndTheLastNeedsNoCrLf) {
    const std::string file = DrinkLine("Martini", "  4.00", "19930101", "Cocktail") + "\r\n" +
                             DrinkLine("Gin Fizz", "   3.5", "", "Highball");
    // The price "   3.5" is read as a number and stored with two decimals as "  3.50", so the row
    // differs from the text in the file.
    ASSERT_EQ(ImportFixed(file), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Martini", "  4.00", "19930101", "Cocktail"),
                                   DrinkRow("Gin Fizz", "  3.50", "", "Highball")}));
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(TextImportTest, AShortLineLeavesTheRestToTheirDefaults) {
    // The second line ends inside Price; the line after it is found after its
    // CR LF. Glass (default "Rocks") was not named, Made stays blank.
    const std::string file = DrinkLine("Ale", "  2.25", "19930303", "Pint") + "\r\n" +
                             "Gin           3\r\n" +
                             DrinkLine("Zombie", "", "", "") + "\r\n";
    // Zombie's line has its full width but is blank after the name. A blank Glass counts as not
    // given, just like the one missing from Gin's line, so both rows get "Rocks".
    ASSERT_EQ(ImportFixed(file), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Ale", "  2.25", "19930303", "Pint"),
                                   DrinkRow("Gin", "  3.00", "", "Rocks"),
                                   DrinkRow("Zombie", "", "", "Rocks")}));
}

TEST_F(TextImportTest, ALineLongerThanTheTableIsCutOnlyWhenTheRestIsBlank) {
    // Both lines run five characters past the 36 of the table (12 + 6 + 8 + 10). Here they are
    // blanks and are dropped, while "extra" in the next line would be lost data and is refused.
    const std::string ok = DrinkLine("Ale", "  2.25", "", "Pint") + "     \r\n";
    const std::string bad = DrinkLine("Gin", "  3.00", "", "Rocks") + "extra\r\n";
    const std::string after = DrinkLine("Zombie", "", "", "") + "\r\n";
    EXPECT_EQ(ImportFixed(ok + bad + after), 0);
    // Lines are counted from 1. There is no "Error adding row" message, because the line is
    // refused before it becomes a row.
    EXPECT_EQ(TakeErrors(), Joined({"Line 2 of Ascii file \"" + Dos("in.txt") +
                                        "\" is longer than 36 characters.",
                                    "Error in \"DB_ImportAscii\"."}));
    // The rows before the refused line stay; nothing after it is imported.
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Ale", "  2.25", "", "Pint")}));
}

TEST_F(TextImportTest, DelimitedFieldsLeaveEmptyValuesToTheirDefaults) {
    // The three lines give all values, only empty ones after the name, and no delimiter at all.
    // The last two must come to the same result: blank Price and Made, and the default Glass.
    ASSERT_EQ(ImportDelimited("Martini,4,19930101,Cocktail\r\nAle,,,\r\nGin\r\n", ','), 1)
        << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Martini", "  4.00", "19930101", "Cocktail"),
                                   DrinkRow("Ale", "", "", "Rocks"),
                                   DrinkRow("Gin", "", "", "Rocks")}));
}

TEST_F(TextImportTest, ACommaInsideADelimitedValueStaysInTheValue) {
    // A comma also separates the assignments of a values expression, so this one must stay inside
    // its quoted value. "Tall, thin" fills the ten characters of Glass exactly.
    ASSERT_EQ(ImportDelimited("Gin, Tonic;;;Tall, thin\r\n", ';'), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin, Tonic", "", "", "Tall, thin")}));
}

TEST_F(TextImportTest, TheBlankDelimiterMeansFixedWidth) {
    const std::string file = DrinkLine("Gin Fizz", "  3.50", "", "Tall glass") + "\r\n";
    // Split at its blanks, this line would put "Gin" in Name and "Fizz" in Price, so the row can
    // only come out right if the columns are cut by width.
    ASSERT_EQ(ImportDelimited(file, ' '), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin Fizz", "  3.50", "", "Tall glass")}));
}

TEST_F(TextImportTest, ACaretInAValueRefusesTheRowUnchanged) {
    // Quoted as it stands the value would end at its caret and the rest
    // would be read as more of the expression (here: Price = 9).
    const std::vector<std::string> files = {
        "Ok,1,,\r\nGin^, Price = ^9,,,\r\nNext,2,,\r\n",
        "Ok,1,,\r\nA^B,,,\r\n",
        "Ok,1,,\r\nGin,,,Tall^\r\n",
    };
    for (const std::string& file : files) {
        // Each file starts with the row "Ok", which would be refused as a duplicate if the one
        // from the previous turn were still there.
        ASSERT_EQ(DB_DELETEROWS(user(), drink_, ""), 1) << TakeErrors();
        EXPECT_EQ(ImportDelimited(file, ','), 0) << file;
        EXPECT_EQ(TakeErrors(), Joined({"Closing ^ character expected in set expression.",
                                        AddError(), "Error in \"DB_ImportAsciiDelimited\"."}))
            << file;
        EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Ok", "  1.00", "", "Rocks")})) << file;
    }
}

TEST_F(TextImportTest, AFailingRowStopsTheImportAndKeepsTheRowsBefore) {
    // The third line repeats the name Gin. It must neither change the price 1.00 of the first row
    // nor let the import go on to Rum.
    const std::string file = "Gin,1,,\r\nAle,2,,\r\nGin,3,,\r\nRum,4,,\r\n";
    EXPECT_EQ(ImportDelimited(file, ','), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("is not unique."), std::string::npos) << errors;
    // The CR LF after the message shows that another line follows it, which the next check finds
    // to be the name of the call.
    EXPECT_NE(errors.find(AddError() + "\r\n"), std::string::npos) << errors;
    EXPECT_TRUE(errors.ends_with("Error in \"DB_ImportAsciiDelimited\".")) << errors;
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin", "  1.00", "", "Rocks"),
                                   DrinkRow("Ale", "  2.00", "", "Rocks")}));
}

TEST_F(TextImportTest, AValueTooWideForItsColumnIsRefusedByTheAdd) {
    // The name has 19 characters for a column of 12. The whole line has only 22, within the 40
    // allowed for a delimited line, so it passes the length check and the add refuses it instead
    // of cutting the name.
    EXPECT_EQ(ImportDelimited("A name far too long,,,\r\n", ','), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Data is too wide for column \"Name\"."), std::string::npos) << errors;
    EXPECT_TRUE(Rows(drink_).empty());
}

TEST_F(TextImportTest, FileMessages) {
    EXPECT_EQ(DB_IMPORTASCII(user(), drink_, Dos("missing.txt").c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Could not find/open Ascii file \"" + Dos("missing.txt") +
                                        "\".",
                                    "Error in \"DB_ImportAscii\"."}));
    // A null file name is reported like a file that cannot be found, with an empty name in the
    // message.
    EXPECT_EQ(DB_IMPORTASCIIDELIMITED(user(), drink_, ',', nullptr), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Could not find/open Ascii file \"\".",
                                    "Error in \"DB_ImportAsciiDelimited\"."}));

    // The file has to exist here, so that opening it succeeds and the failure falls on the read.
    WriteText(Host("in.txt"), "Gin,1,,\r\n");
    PlatformDosInjectFault(DOS_FAULT_READ, 1, 0);
    EXPECT_EQ(DB_IMPORTASCIIDELIMITED(user(), drink_, ',', Dos("in.txt").c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Disk error reading Ascii file \"" + Dos("in.txt") + "\".",
                                    "Error in \"DB_ImportAsciiDelimited\"."}));
    EXPECT_TRUE(Rows(drink_).empty());
}

TEST_F(TextImportTest, BadHandlesAreReportedWithTheExportsName) {
    // The handle is checked before the file: no file named "x" is written here, yet only the
    // handle is reported.
    EXPECT_EQ(DB_IMPORTASCII(user(), 0, "x"), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    ASSERT_EQ(DB_CLOSETABLE(user(), drink_), 1);
    EXPECT_EQ(DB_IMPORTASCIIDELIMITED(user(), drink_, ',', "x"), 0);
    EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    // User 0 has no session of its own to ask for the error, so the test looks for a message box,
    // whose caption names the call. The list is checked first because back() needs an element.
    EXPECT_EQ(DB_IMPORTASCII(0, 1, "x"), 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().caption, "VNRDBMS : DB_ImportAscii");
}

TEST_F(TextImportTest, DatesAreReadAsStoredWhateverTheSessionFormat) {
    // 20010203 read in the session's DDMMYYYY would be 20 January 0203.
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DDMMYYYY"), 1) << TakeErrors();
    // The file holds the date as the column stores it, year first, and it must come through as 3
    // February 2001.
    ASSERT_EQ(ImportDelimited("Gin,,20010203,\r\n", ','), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin", "", "20010203", "Rocks")}));
    EXPECT_EQ(Session(user()).defaultDateFormat, "DDMMYYYY");
    // Not a date: the add's date message.
    EXPECT_EQ(ImportDelimited("Ale,,20010230,\r\n", ','), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Error formatting the date in column \"Made\""), std::string::npos)
        << errors;
    EXPECT_EQ(Session(user()).defaultDateFormat, "DDMMYYYY");
}

TEST_F(TextImportTest, ImportingIntoADerivedTableIsRefused) {
    ASSERT_EQ(DB_CREATEDERIVEDTABLE(user(), "BAR", "Cheap", "Drink RESTRICT (Price < 3)"), 1)
        << TakeErrors();
    TableHandle cheap = Open("Cheap");
    // The line is valid and its price of 1 would even meet the condition of Cheap, so the refusal
    // can only come from the kind of table.
    WriteText(Host("in.txt"), "Gin,1,,\r\n");
    EXPECT_EQ(DB_IMPORTASCIIDELIMITED(user(), cheap, ',', Dos("in.txt").c_str()), 0);
    EXPECT_EQ(TakeErrors(), Joined({"Importing into a derived table is not allowed.",
                                    "Error in \"DB_ImportAsciiDelimited\"."}));
}

TEST_F(TextImportTest, TheImportLeavesNoFileOpenAndNoIndicatorShown) {
    // Without a notify window the import shows the wait indicator, so finding it hidden afterwards
    // proves that it was taken down. With a window it would not have been shown at all.
    ASSERT_EQ(DB_SETNOTIFYWINDOW(user(), 0), 1);
    ASSERT_EQ(ImportDelimited("Gin,1,,\r\nAle,2,,\r\n", ','), 1) << TakeErrors();
    EXPECT_FALSE(wait::State().shown);
    EXPECT_EQ(Session(user()).progressInterval, 0);
    OpenTable* open = FindOpenTable(drink_);
    // The table itself is still open: only the data and index files that the import opened for its
    // own use must be closed again.
    EXPECT_FALSE(open->LeftmostBase()->DataFile()->IsOpen());
    for (const IndexListEntry& index : open->indexes) EXPECT_FALSE(index.file->IsOpen());
    // Files the caller opened stay open.
    ASSERT_EQ(DB_OPENPHYSICALFILES(user(), drink_), 1) << TakeErrors();
    EXPECT_EQ(ImportDelimited("Rum,3,,\r\n", ','), 1) << TakeErrors();
    // The import may close only what it opened itself. Here the caller opened the files first, so
    // they must outlast the call.
    EXPECT_TRUE(open->LeftmostBase()->DataFile()->IsOpen());
    EXPECT_EQ(Rows(drink_).size(), 3u);
}

TEST_F(TextImportTest, NonAsciiBytesAndEmptyFilesAreHarmless) {
    // A file without any bytes has no lines, which counts as a successful import of no rows and
    // not as a read error.
    ASSERT_EQ(ImportDelimited("", ','), 1) << TakeErrors();
    // Trailing codes up to 32 are trimmed from a value. The byte FF at the end of the name is -1
    // as a signed char, so a signed comparison would trim it as well. The two bytes in Glass are
    // stored as two characters, unchanged.
    ASSERT_EQ(ImportDelimited("Caf\xE9 \xFF,,,\xC3\xA9\r\n", ','), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Caf\xE9 \xFF", "", "", "\xC3\xA9")}));
}

}  // namespace
}  // namespace vn::engine::testing
