// DB_IMPORTDBASE with files of an independent dBASE writer (data/) and
// hostile files built from hex.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer_test_support.h"

namespace vn::engine::testing {
namespace {

using Rows_ = std::vector<std::string>;

// Version 3, H = 65, R = 7, one field NAME C 6, records "Gin" and "Rum".
constexpr std::string_view kTwoRecords =
    "03" "5D0101" "02000000" "4100" "0700" "0000000000000000000000000000000000000000"
    "4E414D4500000000000000" "43" "00000000" "06" "00" "0000000000000000000000000000"
    "0D"
    "20" "47696E202020"
    "20" "52756D202020"
    "1A";

// The tests compare the rows of the whole Drink table, so they count on it being empty when SetUp
// has opened it.
class DbaseImportTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        drink_ = Open("Drink");
    }
    int16_t Import(const std::string& dosPath) {
        return DB_IMPORTDBASE(user(), drink_, dosPath.c_str());
    }
    // The line that ends the messages of a failed import, after the more specific ones. The tests
    // put it last in Joined.
    std::string Closing() const { return "Error in \"DB_ImportDbase\"."; }

    TableHandle drink_ = 0;
};

TEST_F(DbaseImportTest, LiveRecordsBecomeRowsWithNumbersAndDates) {
    ASSERT_EQ(Import(FixtureDos("drinks.dbf")), 1) << TakeErrors();
    // Zombie and Mojito are deleted records. PRICE is 10 wide in the file
    // and right-aligned: its number arrives whole in the 6-wide column. An
    // empty value (Ale's date and glass, Bloody Mary's price) leaves the
    // column to its default.
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Martini", "  4.00", "19930101", "Cocktail"),
                                   DrinkRow("Gin Fizz", "  3.50", "19930202", "Highball"),
                                   DrinkRow("Ale", "  2.25", "", "Rocks"),
                                   DrinkRow("Bloody Mary", "", "20010203", "Highball")}));
    // Skipping deleted records and empty values is no error, so a successful import leaves no
    // message behind.
    EXPECT_EQ(TakeErrors(), "");
}

// The file holds dates as year, month, day. Read by the session's DDMMYYYY, 20010203 would be 20
// January of the year 0203. The import must read it as 3 February 2001 and leave the session's own
// format in force afterwards.
TEST_F(DbaseImportTest, DatesAreReadAsStoredWhateverTheSessionFormat) {
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DDMMYYYY"), 1) << TakeErrors();
    ASSERT_EQ(Import(FixtureDos("drinks.dbf")), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_).back(), DrinkRow("Bloody Mary", "", "20010203", "Highball"));
    EXPECT_EQ(Session(user()).defaultDateFormat, "DDMMYYYY");
}

TEST_F(DbaseImportTest, LogicalAndWholeNumberFields) {
    TableHandle shelf = Open("Shelf");
    ASSERT_EQ(DB_IMPORTDBASE(user(), shelf, FixtureDos("flags.dbf").c_str()), 1) << TakeErrors();
    EXPECT_EQ(Rows(shelf), (Rows_{"Martini     |T| 12", "Ale         |F|  3"}));
}

// The field names are checked against the table before the first record is added, so a file that
// does not fit leaves the table as it was.
TEST_F(DbaseImportTest, AFieldTheTableLacksFailsBeforeAnyRowIsAdded) {
    EXPECT_EQ(Import(FixtureDos("extra_field.dbf")), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Column \"COLOR\" does not exist in dBASE file.", Closing()}));
    EXPECT_TRUE(Rows(drink_).empty());
}

TEST_F(DbaseImportTest, AFileWithoutLiveRecordsImportsNothing) {
    ASSERT_EQ(Import(FixtureDos("empty.dbf")), 1) << TakeErrors();
    EXPECT_TRUE(Rows(drink_).empty());
}

// The messages follow the reader's two refusals: NotDbase3 gives "is not a dBase III file",
// Damaged gives "Error opening dBase file". A missing file has a message of its own.
TEST_F(DbaseImportTest, FileMessages) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;  // <file> stands for the file's name
    };
    // Takes a fresh copy of the valid file for each case, so patches do not add up. Lengths are
    // stored low byte first: {0x00, 0x10} at 8 is 4096, far past the 80 bytes, while {0x30, 0x00}
    // is 48, less than the 65 that one field needs.
    auto patched = [](std::size_t at, std::vector<uint8_t> values) {
        Bytes bytes = FromHex(kTwoRecords);
        for (std::size_t i = 0; i < values.size(); ++i) bytes[at + i] = values[i];
        return bytes;
    };
    const std::vector<Case> cases = {
        {"memo version", patched(0, {0x83}), "File \"<file>\" is not a dBase III file."},
        {"ten bytes", Bytes(10, 3), "File \"<file>\" is not a dBase III file."},
        {"header past the end", patched(8, {0x00, 0x10}),
         "File \"<file>\" is not a dBase III file."},
        {"no room for a field", patched(8, {0x30, 0x00}), "Error opening dBase file \"<file>\"."},
        {"record length 0", patched(10, {0x00, 0x00}), "Error opening dBase file \"<file>\"."},
        {"field past the record", patched(48, {0x40}), "Error opening dBase file \"<file>\"."},
    };
    for (const Case& c : cases) {
        WriteBytes(Host("bad.dbf"), c.bytes);
        const std::string file = Dos("bad.dbf");
        EXPECT_EQ(Import(file), 0) << c.what;
        std::string message = c.message;
        message.replace(message.find("<file>"), 6, file);
        EXPECT_EQ(TakeErrors(), Joined({message, Closing()})) << c.what;
    }
    EXPECT_EQ(Import(Dos("missing.dbf")), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"File \"" + Dos("missing.dbf") + "\" does not exist.", Closing()}));
    EXPECT_EQ(Import(FixtureDos("memo83.dbf")), 0);
    EXPECT_EQ(TakeErrors(), Joined({"File \"" + FixtureDos("memo83.dbf") +
                                        "\" is not a dBase III file.",
                                    Closing()}));
    // One check at the end covers all the refused files above, since a row from any of them would
    // still be here.
    EXPECT_TRUE(Rows(drink_).empty());
}

TEST_F(DbaseImportTest, ARecordCutShortByTheEndOfTheFileEndsTheImport) {
    Bytes bytes = FromHex(kTwoRecords);
    // Of the 80 bytes 77 remain, so the second record has 5 of its 7. "Rum" itself is still whole,
    // yet the record is dropped because its full length is not there, and the import counts as a
    // success.
    bytes.resize(bytes.size() - 3);
    WriteBytes(Host("cut.dbf"), bytes);
    ASSERT_EQ(Import(Dos("cut.dbf")), 1) << TakeErrors();
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin", "", "", "Rocks")}));
}

// A failing record stops the import but does not undo it: Gin, added before, stays in the table.
// The messages run from the cause through the file to the closing line.
TEST_F(DbaseImportTest, ACaretInAFieldRefusesTheRow) {
    Bytes bytes = FromHex(kTwoRecords);
    bytes[65 + 7 + 2] = '^';  // "Ru^"
    WriteBytes(Host("caret.dbf"), bytes);
    EXPECT_EQ(Import(Dos("caret.dbf")), 0);
    EXPECT_EQ(TakeErrors(),
              Joined({"Closing ^ character expected in set expression.",
                      "Error adding row from dBase file \"" + Dos("caret.dbf") + "\".",
                      Closing()}));
    EXPECT_EQ(Rows(drink_), (Rows_{DrinkRow("Gin", "", "", "Rocks")}));
}

TEST_F(DbaseImportTest, AValueTooWideForItsColumnIsRefusedNotCut) {
    // NAME is 20 wide in the file; "Bloody Mary Special" does not fit in 12.
    Bytes bytes = ReadBytes(FixtureHost("drinks.dbf"));
    // The header length, low byte first, is where the first record starts, and the 1 added below
    // skips its deletion flag. The new name has exactly 20 characters with its trailing blank, so
    // it fills NAME and leaves PRICE untouched. As the first record is the one refused, no row
    // goes in.
    const std::size_t header = bytes[8] | bytes[9] << 8;
    const std::string longName = "Bloody Mary Special ";
    std::copy(longName.begin(), longName.end(), bytes.begin() + header + 1);
    WriteBytes(Host("wide.dbf"), bytes);
    EXPECT_EQ(Import(Dos("wide.dbf")), 0);
    const std::string errors = TakeErrors();
    EXPECT_NE(errors.find("Data is too wide for column \"Name\"."), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error adding row from dBase file \"" + Dos("wide.dbf") + "\"."),
              std::string::npos)
        << errors;
    EXPECT_TRUE(Rows(drink_).empty());
}

TEST_F(DbaseImportTest, AnUnusableSessionDateFormatFailsTheImport) {
    // A format that lays out no date at all fails before the file is read.
    SessionRecord& session = Session(user());
    // Set straight on the session record, not through DB_SETDEFAULTDATEFORMAT as in the date test
    // above.
    session.defaultDateFormat = "^^";
    EXPECT_EQ(Import(FixtureDos("drinks.dbf")), 0);
    const std::string errors = TakeErrors();
    // This failure opens with a line of its own. Only that beginning is compared, as more text
    // follows the dash.
    EXPECT_TRUE(errors.starts_with("Error appending dBase file - ")) << errors;
    EXPECT_TRUE(Rows(drink_).empty());
    // Puts a usable format back before the fixture is torn down.
    session.defaultDateFormat = "YYYYMMDD";
}

}  // namespace
}  // namespace vn::engine::testing
