// The value getters on Character, Numeric, Date and AutoKey columns of rows
// written by hand, the 6-byte real layout, and every getter's messages.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "cursor_test_support.h"
#include "engine/core/cursor_real48.h"
#include "engine/core/error_text.h"

namespace vn::engine::testing {
namespace {

// Stands between the reason and the line with the routine's name in a joined error text.
constexpr const char* kSeparator = "\r\n-----------------------------------------------\r\n";

// The text for a cursor that is on no row. Only the routine's name varies, so the getters can
// share it.
std::string NotOnRow(const std::string& display) {
    return "Error in \"" + display +
           "\". Before retrieving data from a table row, you must move the table cursor to "
           "point to a particular row (e.g. by calling one of the \"DB_Get...\" routines).";
}

// Gives each test the standard Drink rows with a cursor that is open but on no row. A test that
// reads values calls GoTo first.
class CursorValuesTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        table_ = OpenStandardDrink();
        ASSERT_NE(table_, 0);
    }
    // Moves to the row of that Num (a live one) through the primary key.
    void GoTo(int num) {
        // Selects the primary key's order. This stays set on the cursor after GoTo returns.
        ASSERT_EQ(DB_SETORDER(user(), table_, "Num"), 1);
        uint8_t found = 0;
        ASSERT_EQ(DB_GETFIRSTROW(user(), table_, &found), 1);
        // CurrentRow gives the row number in the file. The comparison with Num works because the
        // standard rows are numbered in file order, so row 3 has Num 3. The walk ends with found
        // at 0 if no live row matches.
        while (found && BaseOf(table_).CurrentRow() != num)
            ASSERT_EQ(DB_GETNEXTROW(user(), table_, &found), 1);
        // Fails for a Num that is deleted or absent. An assertion in a helper leaves just the
        // helper, so the calling test still runs on.
        ASSERT_EQ(found, 1);
    }
    TableHandle table_ = 0;
};

TEST_F(CursorValuesTest, TextIsTheStoredFieldWithItsPadding) {
    GoTo(3);
    EXPECT_EQ(Text(table_, "Name"), "Ale       ");
    EXPECT_EQ(Text(table_, "drink.PRICE"), "  2.25");
    EXPECT_EQ(Text(table_, "Made"), "19930303");
    // The AutoKey value is stored as text, right-aligned in its five characters, and comes back
    // that way.
    EXPECT_EQ(Text(table_, "Num"), "    3");
    char buffer[64];
    EXPECT_EQ(DB_GETTEXT_POS(user(), table_, 4, buffer), 1);
    EXPECT_STREQ(buffer, "    3");
    // The default comes from the column's definition and not from the row, whose Name is Ale.
    EXPECT_EQ(DB_GETDEFAULT_POS(user(), table_, 1, buffer), 1);
    EXPECT_STREQ(buffer, "gin");
    int16_t length = 0;
    EXPECT_EQ(DB_GETTEXTLENGTH(user(), table_, "Made", &length), 1);
    EXPECT_EQ(length, 8);
    // The length is the stored width with padding: 10 for Name, although "Ale" has three letters.
    EXPECT_EQ(DB_GETTEXTLENGTH_POS_C(user(), table_, 1, &length), 1);
    EXPECT_EQ(length, 10);
}

TEST_F(CursorValuesTest, TextStopsAtAZeroByte) {
    GoTo(3);
    // Byte 0 of the row is the status and Name starts at byte 1, so byte 3 is the "e" of "Ale".
    // The text returned is cut there, without the padding behind it.
    BaseOf(table_).Buffer()[3] = 0;  // inside Name
    EXPECT_EQ(Text(table_, "Name"), "Al");
}

TEST_F(CursorValuesTest, IntegersFromNumericAndAutoKeyColumns) {
    int32_t value = -1;
    GoTo(8);  // blank Price
    // A blank number reads as 0 and counts as success.
    EXPECT_EQ(DB_GETINT(user(), table_, "Price", &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(DB_GETINT_C(user(), table_, "Num", &value), 1);
    EXPECT_EQ(value, 8);
    GoTo(3);
    // 2.25 is refused, not rounded or cut to 2. The output, which still held 8, is set to 0 all
    // the same, so a caller has to look at the return value to tell this from a real 0.
    EXPECT_EQ(DB_GETINT(user(), table_, "Price", &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(TakeErrors(), std::string("Could not convert \"  2.25\" to an integer.") +
                                kSeparator + "Error in \"DB_GetInt\".");
}

// The first byte is the exponent, with 0x81 standing for 2^0. The fraction follows with its lowest
// byte first and without its leading 1, and the top bit of the last byte is the sign. So -2.5 =
// -1.25 x 2^1 gives 0x82 in front, and 0.25 x 128 = 0x20 plus the sign bit gives 0xA0 at the end.
TEST(Real48Test, LayoutOfSomeValues) {
    struct Case {
        double value;
        Real48 bytes;
    };
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {0x81, 0, 0, 0, 0, 0}},
        {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
        {12.50, {0x84, 0, 0, 0, 0, 0x48}},
        {1e10, {0xA2, 0, 0, 0xF9, 0x02, 0x15}},
        {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Real48 out{};
        ASSERT_TRUE(EncodeReal48(c.value, out));
        EXPECT_EQ(out, c.bytes);
        // 0.1 has no exact binary form, so the round trip is compared with a tolerance relative to
        // the value. For 0.0 the tolerance is 0 as well and the result must be exact.
        EXPECT_NEAR(DecodeReal48(out), c.value, std::abs(c.value) * 1e-11);
    }
    Real48 out{};
    // A value too large for the exponent byte is refused and the output is zeroed.
    EXPECT_FALSE(EncodeReal48(1e39, out));
    EXPECT_EQ(out, (Real48{}));
    // A value too small for the layout is no error: it becomes zero and the call succeeds.
    EXPECT_TRUE(EncodeReal48(1e-40, out));
    EXPECT_EQ(out, (Real48{}));
}

TEST_F(CursorValuesTest, RealsAreHandedOutInTheSixByteLayout) {
    uint8_t real[6];
    GoTo(3);  // 2.25 = 1.125 x 2^1
    ASSERT_EQ(DB_GETREAL(user(), table_, "Price", real), 1) << TakeErrors();
    // A raw array cannot be compared by value, so it is copied into a std::array first. The
    // fraction 0.125 x 128 gives the 0x10 in the last byte.
    EXPECT_EQ(Real48(std::to_array(real)), (Real48{0x82, 0, 0, 0, 0, 0x10}));
    GoTo(8);
    // Filled with a nonzero pattern so that the six zeros for a blank price must have been written
    // by the call.
    std::memset(real, 0xEE, sizeof real);
    ASSERT_EQ(DB_GETREAL(user(), table_, "Price", real), 1);
    EXPECT_EQ(Real48(std::to_array(real)), (Real48{}));
    // The message quotes "Blank" without its padding, unlike DB_GETINT above, which quotes the
    // price with its leading spaces.
    EXPECT_EQ(DB_GETREAL(user(), table_, "Name", real), 0);
    EXPECT_EQ(TakeErrors(), std::string("Could not convert \"Blank\" to a real number.") +
                                kSeparator + "Error in \"DB_GetReal\".");
}

TEST_F(CursorValuesTest, DatesInTheDefaultOrAGivenFormat) {
    char buffer[256];
    GoTo(3);
    ASSERT_EQ(DB_GETDATE(user(), table_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "19930303");
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user(), "DD/MM/YYYY"), 1) << TakeErrors();
    ASSERT_EQ(DB_GETDATE(user(), table_, "Made", buffer), 1) << TakeErrors();
    EXPECT_STREQ(buffer, "03/03/1993");
    // The format passed in applies instead of the DD/MM/YYYY set for the session just before.
    ASSERT_EQ(DB_GETFORMATTEDDATE(user(), table_, "Made", "YYYYMMDD", buffer), 1);
    EXPECT_STREQ(buffer, "19930303");
    GoTo(8);  // blank date
    // Gives the buffer some text, so that the empty string for a blank date is known to be
    // written. A blank date is a success, not an error.
    strcpy(buffer, "x");
    ASSERT_EQ(DB_GETDATE(user(), table_, "Made", buffer), 1);
    EXPECT_STREQ(buffer, "");
    GoTo(3);
    // Made starts at byte 17, after the status byte, 10 bytes of Name and 6 of Price. Month 13 is
    // put into the row held in memory; the file keeps its valid date.
    std::memcpy(BaseOf(table_).Buffer().data() + 17, "19931399", 8);
    EXPECT_EQ(DB_GETFORMATTEDDATE(user(), table_, "Made", "DD/MM/YYYY", buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TakeErrors(),
              std::string("Date \"19931399\" in column \"Made\" could not be formatted to the "
                          "default date format.") +
                  kSeparator + "Error in \"DB_GetFormattedDate\".");
}

// Every getter: the cursor rule, an unknown column or position, a bad handle.
struct GetterCase {
    // The routine's name as it stands in the message for a cursor on no row.
    const char* display;
    // The name in the closing line of a column error. It differs for the length getters, which
    // close as DB_GetLength and DB_GetLength_Pos.
    const char* closing;
    // Chooses which bad column arguments fit the getter: positions or names.
    bool byPosition;
    // One signature for both kinds of getter. It carries a name and a position, and a getter
    // ignores the one it has no use for.
    std::function<int16_t(UserHandle, TableHandle, const char*, int16_t)> call;
};

std::vector<GetterCase> Getters() {
    // The outputs are static because the lambdas are called after this function has returned.
    static char buffer[256];
    static int16_t length;
    static int32_t value;
    static uint8_t real[6];
    return {
        {"DB_GetText", "DB_GetText", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) { return DB_GETTEXT(u, t, c, buffer); }},
        {"DB_GetText_Pos", "DB_GetText_Pos", true,
         [](UserHandle u, TableHandle t, const char*, int16_t n) { return DB_GETTEXT_POS(u, t, n, buffer); }},
        {"DB_GetDefault_Pos", "DB_GetDefault_Pos", true,
         [](UserHandle u, TableHandle t, const char*, int16_t n) { return DB_GETDEFAULT_POS(u, t, n, buffer); }},
        {"DB_GetTextLength", "DB_GetLength", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) { return DB_GETTEXTLENGTH(u, t, c, &length); }},
        {"DB_GetTextLength_Pos", "DB_GetLength_Pos", true,
         [](UserHandle u, TableHandle t, const char*, int16_t n) { return DB_GETTEXTLENGTH_POS(u, t, n, &length); }},
        {"DB_GetInt", "DB_GetInt", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) { return DB_GETINT(u, t, c, &value); }},
        {"DB_GetReal", "DB_GetReal", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) { return DB_GETREAL(u, t, c, real); }},
        {"DB_GetDate", "DB_GetDate", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) { return DB_GETDATE(u, t, c, buffer); }},
        {"DB_GetFormattedDate", "DB_GetFormattedDate", false,
         [](UserHandle u, TableHandle t, const char* c, int16_t) {
             return DB_GETFORMATTEDDATE(u, t, c, "DD/MM/YYYY", buffer);
         }},
    };
}

TEST_F(CursorValuesTest, EveryGetterGivesItsMessages) {
    for (const GetterCase& g : Getters()) {
        SCOPED_TRACE(g.display);
        // Right after opening the cursor is on no row.
        TableHandle fresh = DB_OPENTABLE(user(), "Glass");
        ASSERT_NE(fresh, 0) << TakeErrors();
        // The column arguments are valid for Glass, so the missing row is the one thing left to
        // complain about.
        EXPECT_EQ(g.call(user(), fresh, "Name", 1), 0);
        EXPECT_EQ(TakeErrors(), NotOnRow(g.display));
        // The closed handle is kept on purpose and used again below as a stale one. Closing also
        // lets the next round open Glass anew.
        DB_CLOSETABLE(user(), fresh);
        // Puts the Drink cursor on a row, so that the calls below get past the cursor rule and
        // reach the column check.
        GoTo(3);
        if (g.byPosition) {
            // Drink has four columns, so 5 is the first position past the end. Position 0 is tried
            // after it.
            EXPECT_EQ(g.call(user(), table_, nullptr, 5), 0);
            EXPECT_EQ(TakeErrors(), std::string("Column position is out of range.") + kSeparator +
                                        "Error in \"" + g.closing + "\".");
            EXPECT_EQ(g.call(user(), table_, nullptr, 0), 0);
            TakeErrors();
        } else {
            EXPECT_EQ(g.call(user(), table_, "Colour", 0), 0);
            EXPECT_EQ(TakeErrors(), std::string("Column \"Colour\" does not exist in the table.") +
                                        kSeparator + "Error in \"" + g.closing + "\".");
            // A null column name has to be refused as well. The text it gives is dropped
            // unchecked.
            EXPECT_EQ(g.call(user(), table_, nullptr, 0), 0);
            TakeErrors();
        }
        EXPECT_EQ(g.call(user(), fresh, "Name", 1), 0) << "a closed cursor";
        EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
        EXPECT_EQ(g.call(user(), 0x7F31, "Name", 1), 0);
        EXPECT_EQ(TakeErrors(), "Invalid table handle or table is not open.");
    }
}

// Two columns of one name: plain names are ambiguous, qualified ones take
// the first.
class AmbiguousColumnTest : public CursorTest {};

TEST_F(AmbiguousColumnTest, PlainNameSharedByTwoColumns) {
    // The definition is changed while the catalog is loaded but not open, so that opening works
    // with the wider row.
    TableDef& glass = Glass();
    // The name differs from the existing "Name" in capitals only, which is enough to clash because
    // column names are matched without regard to case.
    auto twin = std::make_unique<ColumnDef>(glass.ownHandle, ColumnType::Character, "NAME", 9);
    twin->width = 4;
    // The plain pointer is stored before the next line moves the ownership into columns. In the
    // other order twin would already be null.
    glass.definitionOrder.push_back(twin.get());
    glass.columns.push_back(std::move(twin));
    OpenCellar();
    SessionRecord& s = Session(user());
    FileRecordPtr file = MakeFileRecord(s, DataFilePath(glass));
    ASSERT_TRUE(file && file->Open());
    // 15 bytes: a blank status for a live row, ten for the first Name and four for its twin.
    const std::string row = " Flute     Tall";
    // Writing at the current size appends the row behind what the open put into the file. This
    // comes before DB_OPENTABLE, so the cursor finds the row in place.
    ASSERT_TRUE(file->WriteAt(s, file->Size(s), row.data(), 15));
    file->Close();
    TableHandle table = DB_OPENTABLE(user(), "Glass");
    ASSERT_NE(table, 0) << TakeErrors();
    uint8_t found = 0;
    ASSERT_EQ(DB_GETFIRSTROW(user(), table, &found), 1);
    ASSERT_EQ(found, 1);
    char buffer[64];
    EXPECT_EQ(DB_GETTEXT(user(), table, "name", buffer), 0);
    EXPECT_EQ(TakeErrors(),
              std::string("Column name \"name\" is ambiguous (two or more columns in the table "
                          "have the same name. Use the \"TableName . ColumnName\" format.") +
                  kSeparator + "Error in \"DB_GetText\".");
    // The qualified name fits both columns too, but it settles on the first, so the result is
    // Flute and not Tall.
    EXPECT_EQ(DB_GETTEXT(user(), table, "Glass.Name", buffer), 1);
    EXPECT_STREQ(buffer, "Flute     ");
    int16_t position = 0;
    EXPECT_EQ(DB_COLUMNPOS(user(), table, "Name", &position), 0);
    EXPECT_EQ(TakeErrors(),
              std::string("Column name \"Name\" is ambiguous (two or more columns in the table "
                          "have the same name. Use the \"TableName . ColumnName\" format.") +
                  kSeparator + "Error in \"DB_ColumnPos\".");
}

}  // namespace
}  // namespace vn::engine::testing
