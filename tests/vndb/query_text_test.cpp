/*
 * Checks that SplitQuery takes order and limit clauses off the end of a query and leaves the rest
 * as the expression. One parameterised test runs over a table of texts. A clause that can't be
 * read is not reported as an error: its text simply stays in the expression.
 */
#include "tools/vndb/query_text.h"

#include <gtest/gtest.h>

namespace vndb {
namespace {

struct SplitCase {
    const char* text;
    const char* expression;
    const char* order;  // nullptr: none
    int64_t limit;      // -1: none
};

class SplitQueryTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitQueryTest, SeparatesOrderAndLimit) {
    QueryText query = SplitQuery(GetParam().text);
    EXPECT_EQ(query.expression, GetParam().expression);
    // ASSERT_TRUE ends the test if there is no order, so the optional isn't read while empty.
    if (GetParam().order) {
        ASSERT_TRUE(query.order);
        EXPECT_EQ(*query.order, GetParam().order);
    } else {
        EXPECT_FALSE(query.order);
    }
    // 0 is a real limit, so only a negative value can mean none.
    if (GetParam().limit >= 0) {
        ASSERT_TRUE(query.limit);
        EXPECT_EQ(*query.limit, GetParam().limit);
    } else {
        EXPECT_FALSE(query.limit);
    }
}

// The clauses come off in either order, and SET before ORDER may be left out. 99999999999 fits
// int64_t but exceeds 32 bits, and is not taken as a limit. Of two LIMITs only the last comes off:
// the expression keeps "drink LIMIT 1" and the limit is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitQueryTest,
    testing::Values(
        SplitCase{"drink", "drink", nullptr, -1},
        SplitCase{"  drink PROJECT (drink)  ", "drink PROJECT (drink)", nullptr, -1},
        SplitCase{"drink SET ORDER (glass)", "drink", "glass", -1},
        SplitCase{"drink order (glass + drink)", "drink", "glass + drink", -1},
        SplitCase{"drink LIMIT 5", "drink", nullptr, 5},
        SplitCase{"drink RESTRICT (a = 1) SET ORDER (a) LIMIT 0", "drink RESTRICT (a = 1)", "a", 0},
        SplitCase{"drink LIMIT 3 SET ORDER ( a )", "drink", "a", 3},
        // Words inside brackets or carets are the expression's.
        SplitCase{"drink RESTRICT (name = ^x LIMIT 5^)", "drink RESTRICT (name = ^x LIMIT 5^)",
                  nullptr, -1},
        SplitCase{"drink RESTRICT (a ~^ORDER (x)^)", "drink RESTRICT (a ~^ORDER (x)^)", nullptr,
                  -1},
        // Unbalanced texts go to the engine whole.
        SplitCase{"drink RESTRICT (a = ^x) LIMIT 5", "drink RESTRICT (a = ^x) LIMIT 5", nullptr,
                  -1},
        SplitCase{"drink RESTRICT (a = 1 LIMIT 5", "drink RESTRICT (a = 1 LIMIT 5", nullptr, -1},
        SplitCase{"drink) LIMIT 5", "drink) LIMIT 5", nullptr, -1},
        // A clause needs something before it, and LIMIT a whole number.
        SplitCase{"LIMIT 5", "LIMIT 5", nullptr, -1},
        SplitCase{"ORDER (a)", "ORDER (a)", nullptr, -1},
        SplitCase{"drink LIMIT x", "drink LIMIT x", nullptr, -1},
        SplitCase{"drink LIMIT 99999999999", "drink LIMIT 99999999999", nullptr, -1},
        SplitCase{"drink LIMIT 1 LIMIT 2", "drink LIMIT 1", nullptr, 2}));

}  // namespace
}  // namespace vndb
