// ConvertValue: every pair of column kinds, under the three policies of the
// table being restructured.
#include <memory>

#include "common/date.h"
#include "engine/core/column_def.h"
#include "engine/core/row_write.h"
#include "engine/core/table_def.h"
#include "engine/engine_test_support.h"

namespace vn::engine::testing {
namespace {

// Runs single values through ConvertValue and compares the converted text, or the exact error
// text, with what a table of cases expects. A case pairs a source and a target column with the
// policies that decide what happens to a value that does not fit or cannot be read. Check copies
// those policies into a table definition, converts, and reads the outcome from the session the
// fixture started. Columns made here are all called "New", the name the expected error text
// contains.
ColumnDef MakeColumn(ColumnType type, int16_t width, int16_t decimals = 0, std::string defaultText = "") {
    ColumnDef column(0, type, "New", 1);
    column.width = width;
    column.decimals = decimals;
    column.defaultText = std::move(defaultText);
    return column;
}

// In these cases 1 refuses the value with an error and 2 puts the column's default text in its
// place. For characters 3 cuts the text to the width; for a number read from text 3 acts as 1. A
// case that gives {} gets 1 throughout.
struct Policies {
    int16_t character = 1;
    int16_t numeric = 1;
    int16_t conversion = 1;
};

// The columns are copied but the strings are borrowed, so text built at run time has to outlive
// the call to Check.
struct Case {
    const char* name;
    ColumnDef from;
    ColumnDef to;
    const char* value;
    Policies policies;
    bool ok;
    const char* result;   // the converted text, or the first message
};

class ConvertValueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        user_ = Start("Convert");
        DB_ENABLEERRORHANDLING(user_, 0);
    }

    // The cases of a test share one session, so the messages of the case before are cleared first;
    // otherwise a success could not expect an empty error text, nor a failure an exact one.
    void Check(const Case& c) {
        SCOPED_TRACE(c.name);
        SessionRecord& session = Session(user_);
        DB_CLEARWARNINGS(user_);
        TableDef table;
        table.options.characterOverflows = c.policies.character;
        table.options.numericOverflows = c.policies.numeric;
        table.options.conversionErrors = c.policies.conversion;
        // A marker no case expects, so that a conversion which reports success without setting its
        // result shows up, even where the expected result is empty.
        std::string converted = "unchanged";
        const bool ok = ConvertValue(session, c.from, c.to, c.value, table, converted);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(converted, c.result);
            EXPECT_EQ(session.errorText, "");
        } else {
            // A failure leaves two messages: the reason, then the value with its trailing blanks
            // cut but its leading ones kept. For "abc  " the last non-blank is at 2, so erase(3)
            // leaves "abc"; for a blank value npos + 1 wraps to 0 and nothing is left.
            EXPECT_EQ(session.errorText,
                      Joined({c.result, "Error converting data \"" +
                                            std::string(c.value).erase(std::string(c.value).find_last_not_of(' ') + 1) +
                                            "\" in column \"New\"."}));
        }
    }

    UserHandle user_ = 0;
};

// The columns that have a default use different texts, so a result shows which column's default
// was taken.
const ColumnDef kChar5 = MakeColumn(ColumnType::Character, 5, 0, "dflt");
const ColumnDef kChar10 = MakeColumn(ColumnType::Character, 10);
// The width counts the decimal point and the decimals: "123.45" fills the six places.
const ColumnDef kNum62 = MakeColumn(ColumnType::Numeric, 6, 2, "0");
const ColumnDef kNum40 = MakeColumn(ColumnType::Numeric, 4, 0, "-1");
const ColumnDef kNum8 = MakeColumn(ColumnType::Numeric, 8);
const ColumnDef kDate = MakeColumn(ColumnType::Date, 8, 0, "19900101");
const ColumnDef kAuto5 = MakeColumn(ColumnType::AutoKey, 5);
const ColumnDef kAuto2 = MakeColumn(ColumnType::AutoKey, 2);

// Blank input gives an empty result, not the column's default. This comes before the check on the
// target's kind, since even an AutoKey, which refuses other text, accepts it.
TEST_F(ConvertValueTest, EmptyValuesAreNotConverted) {
    for (const ColumnDef* to : {&kChar5, &kNum62, &kDate, &kAuto5}) {
        Check({"blank", kChar10, *to, "    ", {}, true, ""});
        Check({"empty", kNum62, *to, "", {}, true, ""});
    }
}

TEST_F(ConvertValueTest, FromCharacter) {
    const Policies defaults{2, 2, 2};
    const Policies cut{3, 1, 1};
    // Numbers are laid out with the target's decimals and aligned right: " 3.5" becomes "  3.50",
    // while "1234.5" would need the seven characters of "1234.50". A default is returned as it was
    // written, so "0" is not padded. No policy opens an AutoKey to text; it is refused even where
    // defaults are asked for.
    const Case cases[] = {
        {"kept", kChar10, kChar5, "abc  ", {}, true, "abc"},
        {"too wide, error", kChar10, kChar5, "abcdefg", {}, false, "Data is too wide to fit in column."},
        {"too wide, default", kChar10, kChar5, "abcdefg", defaults, true, "dflt"},
        {"too wide, cut", kChar10, kChar5, "abcdefg", cut, true, "abcde"},
        {"number", kChar10, kNum62, " 3.5", {}, true, "  3.50"},
        {"not a number", kChar10, kNum62, "x1", {}, false, "Data is not a valid numeric value."},
        {"not a number, default", kChar10, kNum62, "x1", defaults, true, "0"},
        {"number too wide", kChar10, kNum62, "1234.5", {}, false, "Data is too wide to fit in column."},
        {"number too wide, default", kChar10, kNum62, "1234.5", defaults, true, "0"},
        {"number too wide, 3 acts as 1", kChar10, kNum62, "1234.5", Policies{1, 3, 3}, false,
         "Data is too wide to fit in column."},
        {"date", kChar10, kDate, "19930327", {}, true, "19930327"},
        {"not a date", kChar10, kDate, "19930231", {}, false, "Cannot convert the data to date format YYYYMMDD."},
        {"not a date, default", kChar10, kDate, "hello", defaults, true, "19900101"},
        {"autokey", kChar10, kAuto5, "12", defaults, false,
         "Restructure of existing data to an AutoKey is not allowed."},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(ConvertValueTest, DatesFollowTheSessionFormat) {
    // Has to come first, as the cases below read and write text dates in this format. The stored
    // form stays YYYYMMDD.
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user_, "DD/MM/YY"), 1);
    Check({"read", kChar10, kDate, "27/03/93", {}, true, "19930327"});
    Check({"unreadable", kChar10, kDate, "1993-03-27", {}, false, "Cannot convert the data to date format DD/MM/YY."});
    Check({"laid out", kDate, kChar10, "19930327", {}, true, "27/03/93"});
    Check({"laid out too wide", kDate, MakeColumn(ColumnType::Character, 6), "19930327", {}, false,
           "Converted date is too wide to fit in column."});
    // The numeric policy decides here, although the target is a character column: numeric is 2,
    // character is 1, and the default is taken.
    Check({"too wide, default", kDate, MakeColumn(ColumnType::Character, 6, 0, "none"), "19930327",
           Policies{1, 2, 1}, true, "none"});
}

TEST_F(ConvertValueTest, FromNumericDateAndAutoKey) {
    const Policies defaults{2, 2, 2};
    // Going to text drops the leading blanks, going to a number aligns right and rounds, so "
    // 3.50" becomes "3.50" or, without decimals, "       4". Day zero gives an empty date. From an
    // AutoKey the numeric policy also governs text targets: with 7, neither error nor default,
    // "12" passes whole into a column one wide. Between AutoKeys the text is copied as it stands,
    // even into a narrower column.
    const Case cases[] = {
        {"numeric to text", kNum62, kChar10, "  3.50", {}, true, "3.50"},
        {"numeric to short text", kNum62, MakeColumn(ColumnType::Character, 3), "123.45", {}, false,
         "Value is too wide to fit in column."},
        {"numeric to text, not a number", kNum62, kChar10, "abc", {}, false, "Invalid numeric value"},
        {"numeric kept", kNum62, kNum8, "  3.50", {}, true, "       4"},
        {"numeric kept, wider decimals", kNum40, kNum62, "  12", {}, true, " 12.00"},
        {"numeric too wide", kNum62, kNum40, "123456", {}, false, "Data is too wide to fit in column."},
        {"numeric too wide, default", kNum62, kNum40, "123456", defaults, true, "-1"},
        {"decimals to date", kNum62, kDate, "  3.50", {}, false, "Cannot convert a decimal number to a date."},
        {"zero day", kNum8, kDate, "0", {}, true, ""},
        {"not a day", kNum8, kDate, "x", {}, false, "Invalid numeric value."},
        {"numeric to autokey", kNum8, kAuto5, "3", {}, false,
         "Restructure of existing data to an AutoKey is not allowed."},
        {"date to decimals", kDate, kNum62, "19930327", {}, false, "Cannot convert a date to a decimal number."},
        {"julian too large", kDate, kNum40, "19930327", {}, false,
         "Converted Julian value is too large to fit in column."},
        {"date kept", kDate, kDate, "19930327", {}, true, "19930327"},
        {"date to autokey", kDate, kAuto5, "19930327", {}, false,
         "Restructure of existing data to an AutoKey is not allowed."},
        {"autokey to text", kAuto5, kChar10, "   12", {}, true, "12"},
        {"autokey to short text", kAuto5, MakeColumn(ColumnType::Character, 1), "   12", {}, false,
         "AutoKey value is too wide to fit in column."},
        {"autokey to short text, kept", kAuto5, MakeColumn(ColumnType::Character, 1), "   12",
         Policies{1, 7, 1}, true, "12"},
        {"autokey to text, not a number", kAuto5, kChar10, "1x", {}, false, "Invalid numeric value for AutoKey"},
        {"autokey to numeric", kAuto5, kNum62, "   12", {}, true, " 12.00"},
        {"autokey too wide for numeric", kAuto5, MakeColumn(ColumnType::Numeric, 3, 1, "0"), "  123", {}, false,
         "AutoKey data is too wide to fit in column."},
        {"autokey too wide for numeric, default", kAuto5, MakeColumn(ColumnType::Numeric, 3, 1, "0"), "  123",
         defaults, true, "0"},
        {"autokey kept", kAuto5, kAuto2, "   12", {}, true, "   12"},
    };
    for (const Case& c : cases) Check(c);

    // Day numbers both ways.
    const std::string day = std::to_string(date::DateToDayNumber("19930327"));
    Check({"day number to date", kNum8, kDate, day.c_str(), {}, true, "19930327"});
    Check({"autokey to date", kAuto5, kDate, day.c_str(), {}, true, "19930327"});
    // Pads the day number on the left to the eight places of kNum8. The count is unsigned, so the
    // number may not have more than eight digits.
    const std::string aligned = std::string(8 - day.size(), ' ') + day;
    Check({"date to day number", kDate, kNum8, "19930327", {}, true, aligned.c_str()});
}

TEST_F(ConvertValueTest, UnknownKindsAreRefused) {
    ColumnDef odd = MakeColumn(ColumnType::Character, 5);
    // Only the kind is replaced, by a value that ConvertValue does not handle; width and decimals
    // stay ordinary, so the refusal comes from the kind, on either side.
    odd.type = static_cast<ColumnType>(7);
    Check({"to", kChar10, odd, "x", {}, false, "Invalid column type."});
    Check({"from", odd, kChar10, "x", {}, false, "Invalid column type."});
}

}  // namespace
}  // namespace vn::engine::testing
