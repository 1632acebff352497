/*
 * Checks the functions that take typed arguments apart: SplitArguments gives a full list,
 * FirstArgument one argument and the raw remainder, ParseDelimiter and Unquoted handle single
 * values. Double quotes keep blanks inside an argument and are dropped from it. The same output
 * variables serve several calls, so a result must replace what the call before left.
 */
#include "tools/vndb/command_args.h"

#include <gtest/gtest.h>

namespace vndb {
namespace {

TEST(CommandArgsTest, SplitsAtBlanksAndKeepsQuotedBlanks) {
    std::vector<std::string> args;
    std::string error;
    ASSERT_TRUE(SplitArguments("  delimited  ,\t\"drink RESTRICT (a = ^x y^)\" \"my file.txt\"",
                               args, error));
    EXPECT_EQ(args, (std::vector<std::string>{"delimited", ",", "drink RESTRICT (a = ^x y^)",
                                              "my file.txt"}));
    ASSERT_TRUE(SplitArguments("\"\" x", args, error));
    EXPECT_EQ(args, (std::vector<std::string>{"", "x"}));
    EXPECT_FALSE(SplitArguments("a \"b c", args, error));
    // Columns count from 1 and point at the quote that is never closed, here the third character.
    EXPECT_NE(error.find("column 3"), std::string::npos) << error;
}

TEST(CommandArgsTest, FirstArgumentLeavesTheRestRaw) {
    std::string first;
    std::string_view rest;
    std::string error;
    ASSERT_TRUE(FirstArgument(" drink  drink = ^A,  B^ ", first, rest, error));
    EXPECT_EQ(first, "drink");
    // Blanks at both ends go, but the two before B stay.
    EXPECT_EQ(rest, "drink = ^A,  B^");
    ASSERT_TRUE(FirstArgument("\"old drinks\" x = 1", first, rest, error));
    EXPECT_EQ(first, "old drinks");
    EXPECT_EQ(rest, "x = 1");
    EXPECT_FALSE(FirstArgument("   ", first, rest, error));
    EXPECT_FALSE(FirstArgument("\"open", first, rest, error));
}

TEST(CommandArgsTest, DelimitersAreOneCharacterOrANamedOne) {
    struct Case {
        const char* text;
        bool ok;
        int16_t delimiter;
    };
    // The byte 0xe9 must give 233, not the -23 that a signed char would widen to.
    const Case cases[] = {{",", true, ','},     {"|", true, '|'},     {"tab", true, '\t'},
                          {"TAB", true, '\t'},  {"space", true, ' '}, {"comma", true, ','},
                          {"\xe9", true, 0xe9}, {"", false, 0},       {"ab", false, 0}};
    for (const Case& c : cases) {
        int16_t delimiter = 0;
        EXPECT_EQ(ParseDelimiter(c.text, delimiter), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(delimiter, c.delimiter) << c.text;
        }
    }
}

TEST(CommandArgsTest, UnquotedDropsOnlyEnclosingQuotes) {
    EXPECT_EQ(Unquoted("  \"a b\"  "), "a b");
    EXPECT_EQ(Unquoted("a \"b\""), "a \"b\"");
    // A lone quote can't be both the opening and the closing one, so it stays.
    EXPECT_EQ(Unquoted("\""), "\"");
}

}  // namespace
}  // namespace vndb
