// The date exports: their messages and the caller's message buffers.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <cstring>
#include <string>

#include "engine/core/session.h"
#include "engine_test_support.h"

namespace vn::engine::testing {
namespace {

const std::string kAmbiguousDMYY =
    "Date format string \"DMYY\" may produce ambiguous dates (e.g. does 111 = 1 11 or 11 1). Use "
    "multiple \"D\" or \"M\" symbols or some delimiting text between the symbols.";

// A 256-byte message buffer with a guard byte after it.
struct MessageBuffer {
    // The 256 bytes a caller provides, plus the guard at index 256.
    char bytes[257];
    MessageBuffer() {
        // A nonzero fill leaves no stray zero that could pass for a terminator, and it sets the
        // guard as well.
        std::memset(bytes, 'Z', sizeof bytes);
    }
    char* get() { return bytes; }
    // The search for the end is bounded, so an unterminated message yields 256 characters instead
    // of a read past the array.
    std::string text() const { return std::string(bytes, strnlen(bytes, 256)); }
    bool terminated() const { return std::memchr(bytes, '\0', 256) != nullptr; }
    bool guardIntact() const { return bytes[256] == 'Z'; }
};

// Needs a session but no catalog or table. Errors of these exports come back in the caller's
// buffer, and the teardown checks after each test that none ended up in the session.
class DateExportsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        user_ = Start("Dater");
        DB_ENABLEERRORHANDLING(user_, 0);
    }
    void TearDown() override {
        // These exports never touch the session's error text.
        EXPECT_EQ(Session(user_).errorText, "");
        // Comes last, so that the check above still has the session to read.
        EngineTest::TearDown();
    }
    UserHandle user_ = 0;
};

struct FormatCase {
    const char* format;
    int16_t result;
    std::string message;
    // GoogleTest calls this to show the parameter of a failing case. Null is one of the tested
    // formats and cannot be streamed as a string, hence the substitute text.
    friend void PrintTo(const FormatCase& c, std::ostream* os) {
        *os << (c.format ? c.format : "(null)");
    }
};

class ValidDateFormat : public DateExportsTest,
                        public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ValidDateFormat, AnswersWithTheMessage) {
    MessageBuffer buffer;
    EXPECT_EQ(DB_VALIDDATEFORMAT(GetParam().format, buffer.get()), GetParam().result);
    EXPECT_EQ(buffer.text(), GetParam().message);
    EXPECT_TRUE(buffer.guardIntact());
    // The buffer is optional: without one the answer is the same and the message is dropped.
    EXPECT_EQ(DB_VALIDDATEFORMAT(GetParam().format, nullptr), GetParam().result);
}

// DDMYY passes because two D symbols fix the width of the day, while DMYY leaves open where the
// day ends. D^x^M passes because the quoted x separates day and month. A single ^ opens a quote
// that is not closed.
INSTANTIATE_TEST_SUITE_P(
    Formats, ValidDateFormat,
    ::testing::Values(
        FormatCase{nullptr, 0, "Date format string is empty."},
        FormatCase{"", 0, "Date format string is empty."},
        FormatCase{"DD/MM/YYYY", 1, ""}, FormatCase{"DDMYY", 1, ""},
        FormatCase{"D^x^M", 1, ""}, FormatCase{"DMYY", 0, kAmbiguousDMYY},
        FormatCase{"^abc", 0, "Unbalanced quote symbols (^) in date format string \"^abc\"."},
        FormatCase{"--", 0,
                   "Date format string \"--\" does not contain any date format symbols."}));

TEST_F(DateExportsTest, LongMessagesAreCutTo255Characters) {
    // The message quotes the format, so 301 characters of it push the text well past the buffer.
    const std::string format = "^" + std::string(300, 'q');
    MessageBuffer buffer;
    EXPECT_EQ(DB_VALIDDATEFORMAT(format.c_str(), buffer.get()), 0);
    EXPECT_TRUE(buffer.terminated());
    // 255 characters and the terminator fill the 256 bytes exactly.
    EXPECT_EQ(buffer.text().size(), 255u);
    EXPECT_EQ(buffer.text().substr(0, 49), "Unbalanced quote symbols (^) in date format strin");
    EXPECT_TRUE(buffer.guardIntact());

    MessageBuffer second;
    EXPECT_EQ(DB_VALIDDATE(user_, "1", "DMYY", second.get()), 0);
    // The reason is put behind a prefix. Together they are shorter than 255 characters, so substr
    // takes nothing away here; it keeps the expectation right if the text grows.
    EXPECT_EQ(second.text(), ("Invalid date format - " + kAmbiguousDMYY).substr(0, 255));
    EXPECT_TRUE(second.guardIntact());
}

struct DateCase {
    const char* date;
    const char* format;
    int16_t result;
    std::string message;
    // Both strings may be null in the cases below, so either is replaced by a readable text before
    // printing.
    friend void PrintTo(const DateCase& c, std::ostream* os) {
        *os << (c.date ? c.date : "(null)") << " in " << (c.format ? c.format : "(null)");
    }
};

class ValidDate : public DateExportsTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ValidDate, AnswersWithTheMessage) {
    MessageBuffer buffer;
    EXPECT_EQ(DB_VALIDDATE(user_, GetParam().date, GetParam().format, buffer.get()),
              GetParam().result);
    EXPECT_EQ(buffer.text(), GetParam().message);
    EXPECT_EQ(DB_VALIDDATE(user_, GetParam().date, GetParam().format, nullptr),
              GetParam().result);
    // A wrong date or format is answered in the buffer alone. A message box is kept for a bad user
    // handle.
    EXPECT_TRUE(Boxes().empty());
}

// An empty date or format is reported as such, and a faulty format is named before the date is
// judged by it, as the DMYY case shows. For 29 February, 1900 fails because a century year must
// divide by 400 to be a leap year, and 2000 passes. Weekday symbols are accepted in a format but
// cannot be used for reading a date.
INSTANTIATE_TEST_SUITE_P(
    Dates, ValidDate,
    ::testing::Values(
        DateCase{nullptr, "DD", 0, "Date is empty."}, DateCase{"", "DD", 0, "Date is empty."},
        DateCase{"27/03/93", nullptr, 0, "Date format string is empty."},
        DateCase{"27/03/93", "", 0, "Date format string is empty."},
        DateCase{"1", "DMYY", 0, ("Invalid date format - " + kAmbiguousDMYY).substr(0, 255)},
        DateCase{"27/03/93", "DD/MM/YY", 1, ""}, DateCase{"05/03/07", "DD/MM/YY", 1, ""},
        DateCase{"27-Mar-1993", "DD-MMM-YYYY", 1, ""},
        DateCase{"30/02/1993", "DD/MM/YYYY", 0, "More than 28 days in the month."},
        DateCase{"29/02/1900", "DD/MM/YYYY", 0, "More than 28 days in the month."},
        DateCase{"29/02/2000", "DD/MM/YYYY", 1, ""},
        DateCase{"31/04/1993", "DD/MM/YYYY", 0, "More than 30 days in the month."},
        DateCase{"27/03/199", "DD/MM/YYYY", 0, "Invalid date format."},
        DateCase{"Sat 27", "WWW DD", 0,
                 "Cannot convert a date containing a weekday (formatting symbol \"W\")."}));

TEST_F(DateExportsTest, ABadUserHandleIsShownAndAnswered) {
    for (UserHandle bad : {UserHandle{0}, UserHandle{0xFFFF}}) {
        // Emptied before each call, so that the size of 1 checked below counts the boxes of that
        // call alone.
        Boxes().clear();
        MessageBuffer buffer;
        // The date and format are valid, so the refusal is due to the handle. The error goes two
        // ways: into the buffer, and into a box whose caption names the export.
        EXPECT_EQ(DB_VALIDDATE(bad, "19930327", "YYYYMMDD", buffer.get()), 0);
        EXPECT_EQ(buffer.text(), "Invalid user handle.");
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "VNRDBMS : DB_ValidDate");

        Boxes().clear();
        MessageBuffer second;
        EXPECT_EQ(DB_VALIDDEFAULTDATE(bad, "19930327", second.get()), 0);
        EXPECT_EQ(second.text(), "Invalid user handle.");
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "VNRDBMS : DB_ValidDefaultDate");
    }
}

TEST_F(DateExportsTest, DefaultDatesAreReadInTheSessionsFormat) {
    struct Case {
        const char* date;
        int16_t result;
        const char* message;
    };
    // The session starts with YYYYMMDD. The second date is one digit short. 30 February gives a
    // limit of 28 in 1993 but 29 in 1992, a leap year. Year 0000 is refused as not numeric,
    // although it consists of digits.
    const Case cases[] = {
        {"19930327", 1, ""},
        {"1993032", 0, "Invalid date format."},
        {"19930230", 0, "More than 28 days in the month."},
        {"19920230", 0, "More than 29 days in the month."},
        {"19930431", 0, "More than 30 days in the month."},
        {"00000327", 0, "Year is not numeric."},
        {"", 0, "Date is empty."},
        {nullptr, 0, "Date is empty."},
    };
    for (const Case& c : cases) {
        MessageBuffer buffer;
        EXPECT_EQ(DB_VALIDDEFAULTDATE(user_, c.date, buffer.get()), c.result) << c.date;
        EXPECT_EQ(buffer.text(), c.message) << (c.date ? c.date : "null");
    }
    // The new format applies from the next call on, so the form accepted above is refused at the
    // end of this test.
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user_, "DD.MM.YYYY"), 1);
    EXPECT_EQ(Session(user_).defaultDateFormat, "DD.MM.YYYY");
    MessageBuffer buffer;
    EXPECT_EQ(DB_VALIDDEFAULTDATE(user_, "27.03.1993", buffer.get()), 1);
    EXPECT_EQ(buffer.text(), "");
    EXPECT_EQ(DB_VALIDDEFAULTDATE(user_, "19930327", buffer.get()), 0);
}

TEST_F(DateExportsTest, AnEmptyDefaultFormatSetsYYYYMMDD) {
    // Sets something other than YYYYMMDD first, as otherwise the reset by the empty string could
    // not be seen.
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user_, "D~ Mmmm YYYY"), 1);
    EXPECT_EQ(Session(user_).defaultDateFormat, "D~ Mmmm YYYY");
    EXPECT_EQ(DB_SETDEFAULTDATEFORMAT(user_, ""), 1);
    EXPECT_EQ(Session(user_).defaultDateFormat, "YYYYMMDD");
    // Moves away from the default once more, so that the null below has something to reset.
    DB_SETDEFAULTDATEFORMAT(user_, "DD");
    EXPECT_EQ(DB_SETDEFAULTDATEFORMAT(user_, nullptr), 1);
    EXPECT_EQ(Session(user_).defaultDateFormat, "YYYYMMDD");
}

TEST_F(DateExportsTest, ADefaultFormatIsKeptToAtMost255Characters) {
    // 410 characters in total. The call accepts them and keeps the first 255 without reporting the
    // cut.
    const std::string format = "DD/MM/YYYY" + std::string(400, '.');
    ASSERT_EQ(DB_SETDEFAULTDATEFORMAT(user_, format.c_str()), 1);
    EXPECT_EQ(Session(user_).defaultDateFormat, format.substr(0, 255));
}

}  // namespace
}  // namespace vn::engine::testing
