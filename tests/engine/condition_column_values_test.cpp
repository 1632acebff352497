// The numeric readings of a column's stored text shared by the condition
// evaluator and the cursor's getters.

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "condition_test_support.h"
#include "engine/query/column_values.h"

namespace vn::engine::testing {
namespace {

// Reads stored column text as a real or an integer and checks that outer blanks are ignored, that
// blank text counts as 0, and that a refused text yields false, an output of 0 and a message in
// the session.
TEST(ColumnValuesTest, RealsFromStoredText) {
    SessionRecord session;
    ColumnRef column;
    struct Case {
        const char* stored;
        bool ok;
        double value;
    };
    for (const Case& c : {Case{"  12.50", true, 12.5}, Case{"       ", true, 0}, Case{"-3", true, -3},
                          Case{"1e3  ", true, 1000}, Case{" 1.2.3 ", false, 0}, Case{"12 5", false, 0},
                          Case{"inf", false, 0}}) {
        ClearErrors(session);
        // Starts at a value that no case expects, so a conversion that left the output untouched
        // would be noticed.
        double value = 99;
        EXPECT_EQ(ColumnTextToReal(session, column, c.stored, &value), c.ok) << c.stored;
        EXPECT_DOUBLE_EQ(value, c.value) << c.stored;
        if (!c.ok) {
            // The message quotes the text without its outer blanks: " 1.2.3 " is reported as
            // "1.2.3".
            EXPECT_EQ(session.errorText, "Could not convert \"" +
                                             std::string(text::Trim(c.stored)) +
                                             "\" to a real number.");
        }
    }
}

TEST(ColumnValuesTest, IntegersFromStoredText) {
    SessionRecord session;
    ColumnRef column;
    int32_t value = 99;
    EXPECT_TRUE(ColumnTextToInteger(session, column, "     ", &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(ColumnTextToInteger(session, column, "   -42", &value));
    EXPECT_EQ(value, -42);
    EXPECT_FALSE(ColumnTextToInteger(session, column, " 4.5 ", &value));
    EXPECT_EQ(value, 0);
    // Here the stored blanks stay in the message, unlike in the real conversion.
    EXPECT_EQ(session.errorText, "Could not convert \" 4.5 \" to an integer.");
}

}  // namespace
}  // namespace vn::engine::testing
