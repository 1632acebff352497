/*
 * Checks text helpers by running tables of inputs through them and comparing the results. The
 * cursor helpers take a string view by reference and cut what they consume off its front, so their
 * tests check both the returned piece and the remaining text. The number readers return validity
 * and write the value through a pointer, which the tests preset to 99 to see that it is
 * overwritten even on failure. Where a helper also has an in-place form or a second parameter
 * type, the same cases usually go through both. Bytes such as \xe9 stand for characters outside
 * ASCII and must not be taken for letters or white space.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace vn::text;
using std::nullopt;
using std::optional;
using std::string;

// --- Cursor helpers -----------------------------------------------------------

TEST(TextCursorTest, TrimWhiteDropsCodesUpTo32) {
    // White space here means control codes as well as the blank, at both ends but not inside. \x80
    // must stay, so codes have to be compared as unsigned: as a signed char it would be negative
    // and thus below 32.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  a b \t\r\n", "a b"},
        {"\x01x\x1f", "x"},
        {"\x80 ", "\x80"},
        {"!", "!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimWhite(c.in), c.out) << c.in;
        string inPlace = c.in;
        TrimWhiteInPlace(inPlace);
        EXPECT_EQ(inPlace, c.out);
    }
}

TEST(TextCursorTest, NextItemSplitsAtTheDelimiter) {
    std::string_view cursor = " name + town+ +age ";
    EXPECT_EQ(NextItem(cursor, '+'), optional<string>("name"));
    // The item is trimmed but the cursor isn't: the blank after the delimiter stays until the next
    // call.
    EXPECT_EQ(cursor, " town+ +age ");
    EXPECT_EQ(NextItem(cursor, '+'), optional<string>("town"));
    EXPECT_EQ(NextItem(cursor, '+'), nullopt);  // blank item; the cursor still moves
    EXPECT_EQ(cursor, "age ");
    EXPECT_EQ(NextItem(cursor, '+'), optional<string>("age"));
    EXPECT_EQ(cursor, "");
    // No value comes back both for a blank item and at the end of the text; a caller tells them
    // apart by whether the cursor is empty.
    EXPECT_EQ(NextItem(cursor, '+'), nullopt);

    std::string_view trailing = "a+";
    EXPECT_EQ(NextItem(trailing, '+'), optional<string>("a"));
    // A delimiter at the end is consumed with its item and doesn't announce another one.
    EXPECT_EQ(trailing, "");
}

TEST(TextCursorTest, NextItemStopsAtTheLimit) {
    // The limit counts characters looked at, delimiter included. With 1, "a" is taken and the text
    // goes on at "b"; with 2, "b" and the comma are both consumed. A limit of 0 takes nothing, and
    // one beyond the end acts like none.
    std::string_view cursor = "ab,cd";
    EXPECT_EQ(NextItem(cursor, ',', 1), optional<string>("a"));
    EXPECT_EQ(cursor, "b,cd");
    EXPECT_EQ(NextItem(cursor, ',', 2), optional<string>("b"));  // delimiter within the limit
    EXPECT_EQ(cursor, "cd");
    EXPECT_EQ(NextItem(cursor, ',', 0), nullopt);
    EXPECT_EQ(cursor, "cd");
    EXPECT_EQ(NextItem(cursor, ',', 100), optional<string>("cd"));
    EXPECT_EQ(cursor, "");
}

// Shared by the two tests below. Where taken has no value, rest equals in: a failed call leaves
// the cursor where it was.
struct RunCase {
    const char* in;
    optional<string> taken;
    const char* rest;
};

TEST(TextCursorTest, NextWordTakesLettersDigitsUnderscoreAndHyphen) {
    const RunCase cases[] = {
        {"abc def", "abc", " def"},
        {"a_b-c9+x", "a_b-c9", "+x"},
        {"Name", "Name", ""},
        {" abc", nullopt, " abc"},  // blanks are not skipped
        {"", nullopt, ""},
        {"\xe9t\xe9", nullopt, "\xe9t\xe9"},
        {"t\xe9", "t", "\xe9"},
    };
    for (const auto& c : cases) {
        std::string_view cursor = c.in;
        EXPECT_EQ(NextWord(cursor), c.taken) << c.in;
        EXPECT_EQ(cursor, c.rest) << c.in;
    }
}

TEST(TextCursorTest, NextRunTakesCharactersOfTheSet) {
    const RunCase cases[] = {
        {"123abc", "123", "abc"},
        {"abc", nullopt, "abc"},
        {"", nullopt, ""},
        {"9", "9", ""},
    };
    for (const auto& c : cases) {
        std::string_view cursor = c.in;
        EXPECT_EQ(NextRun(cursor, "0123456789"), c.taken) << c.in;
        EXPECT_EQ(cursor, c.rest) << c.in;
    }
}

TEST(TextCursorTest, ScanUntilStopsAtTheStopSetAndFailsOnOthers) {
    // An empty passed text is a success with nothing to pass over, while no value means failure.
    // In "aab," the b is neither allowed nor a stop character, so the scan fails and the cursor
    // goes back to the start, not to the b.
    const struct {
        const char* in;
        const char* allowed;
        optional<string> passed;
        const char* rest;
    } cases[] = {
        {"aaa,b", "a", "aaa", ",b"},
        {",x", "a", "", ",x"},
        {"aaa", "a", "aaa", ""},  // the end ends the scan
        {"aab,", "a", nullopt, "aab,"},
        {"a,", "a,", "a", ","},  // the stop set wins
        {"", "a", "", ""},
    };
    for (const auto& c : cases) {
        std::string_view cursor = c.in;
        EXPECT_EQ(ScanUntil(cursor, c.allowed, ","), c.passed) << c.in;
        EXPECT_EQ(cursor, c.rest) << c.in;
    }
}

TEST(TextCursorTest, IsEmpty) {
    EXPECT_TRUE(IsEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IsEmpty(""));
    EXPECT_TRUE(IsEmpty(std::string_view()));
    // Nothing is trimmed first, so a single blank counts as content.
    EXPECT_FALSE(IsEmpty(" "));
    EXPECT_FALSE(IsEmpty(std::string_view("x")));
}

// --- Length-prefixed texts ------------------------------------------------------

TEST(ShortTextTest, CutToShortText) {
    // 255 is the longest length that fits in a one-byte prefix; longer text is cut at the end and
    // not refused.
    EXPECT_EQ(CutToShortText(string(300, 'x')), string(255, 'x'));
    EXPECT_EQ(CutToShortText("abc"), "abc");
}

TEST(ShortTextTest, UpperCaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("abc XYZ 1_z"), "ABC XYZ 1_Z");
    // "{" directly follows "z" in ASCII, so it catches a range check that goes one too far.
    EXPECT_EQ(UpperCase("\xe9\xff{"), "\xe9\xff{");
    string text = "may";
    UpperCaseInPlace(text);
    EXPECT_EQ(text, "MAY");
}

TEST(ShortTextTest, Trims) {
    // TrimRight has no last-character exception, so Trim turns a text of blanks into an empty one
    // although TrimLeft alone would leave one blank.
    const struct {
        const char* in;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"", "", "", ""},
        {" ", " ", "", ""},
        {"   ", " ", "", ""},  // trim left keeps the last character
        {"  a  ", "a  ", "  a", "a"},
        {"a", "a", "a", "a"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},  // only blanks
        {" a b ", "a b ", " a b", "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimLeft(c.in), c.left) << '"' << c.in << '"';
        EXPECT_EQ(TrimRight(c.in), c.right) << '"' << c.in << '"';
        EXPECT_EQ(Trim(c.in), c.both) << '"' << c.in << '"';
    }
}

TEST(ShortTextTest, ReadDecimalInteger) {
    // Accepted are leading blanks, at most one sign, then digits up to the very end, so "5 "
    // fails. The range is checked with the sign in mind: -2147483648 passes and 2147483648
    // doesn't. The row of twenty nines would overflow even a 64-bit accumulator.
    const struct {
        const char* in;
        bool valid;
        int32_t value;
    } cases[] = {
        {"5", true, 5},
        {" 5", true, 5},
        {"+5", true, 5},
        {"-0", true, 0},
        {"-17", true, -17},
        {"0012", true, 12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"+", false, 0},
        {"5 ", false, 0},
        {"1a", false, 0},
        {"- 5", false, 0},
        {"+-5", false, 0},
        {"\t5", false, 0},
        {"\xb5", false, 0},
    };
    for (const auto& c : cases) {
        // 99 is not an expected result, so a refused text must have written 0.
        int32_t value = 99;
        EXPECT_EQ(ReadDecimalInteger(c.in, &value), c.valid) << '"' << c.in << '"';
        EXPECT_EQ(value, c.value) << '"' << c.in << '"';
    }
    // The output pointer may be null when a caller wants just the validity.
    EXPECT_TRUE(ReadDecimalInteger("1", nullptr));
}

TEST(ShortTextTest, TextToInteger) {
    // More lenient than ReadDecimalInteger: an empty or blank text is a valid 0, and trailing
    // blanks are accepted. Tabs are still refused.
    const struct {
        const char* in;
        bool valid;
        int32_t value;
    } cases[] = {
        {"", true, 0},       {"   ", true, 0},   {" 42 ", true, 42},  {"+5", true, 5},
        {"-17", true, -17},  {"12abc", false, 0}, {"1 2", false, 0},   {"abc", false, 0},
        {"1.5", false, 0},   {"\t5", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(TextToInteger(std::string_view(c.in), &value), c.valid) << '"' << c.in << '"';
        EXPECT_EQ(value, c.value) << '"' << c.in << '"';
        value = 99;
        EXPECT_EQ(TextToInteger(c.in, &value), c.valid) << '"' << c.in << '"';
        EXPECT_EQ(value, c.value);
    }
    int32_t value = 99;
    // A null pointer reads like an empty text: valid, with value 0.
    EXPECT_TRUE(TextToInteger(static_cast<const char*>(nullptr), &value));
    EXPECT_EQ(value, 0);
}

TEST(ShortTextTest, TextToReal) {
    // "inf", "nan" and "0x10" are forms the C library's strtod would accept but which are refused
    // here, as is 1e999, which is too large for a double. A digit is needed, though it may stand
    // on either side of the point.
    const struct {
        const char* in;
        bool valid;
        double value;
    } cases[] = {
        {"", true, 0},          {"  ", true, 0},        {"1.5", true, 1.5},
        {" -2.25e2 ", true, -225}, {".5", true, 0.5},   {"5.", true, 5},
        {"+3", true, 3},        {"1E-2", true, 0.01},   {"-0", true, 0},
        {"inf", false, 0},      {"nan", false, 0},      {"0x10", false, 0},
        {"1e", false, 0},       {"1.5x", false, 0},     {"e5", false, 0},
        {".", false, 0},        {"1e999", false, 0},    {"1 5", false, 0},
        {"--1", false, 0},      {"1,5", false, 0},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_EQ(TextToReal(std::string_view(c.in), &value), c.valid) << '"' << c.in << '"';
        EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.in << '"';
        value = 99;
        EXPECT_EQ(TextToReal(c.in, &value), c.valid) << '"' << c.in << '"';
    }
    double value = 99;
    EXPECT_TRUE(TextToReal(static_cast<const char*>(nullptr), &value));
    EXPECT_EQ(value, 0);
}

TEST(ShortTextTest, IntegerToTextRightAligns) {
    // The width is a minimum: 42 in width 5 gets three blanks in front, while 12345 in width 2
    // comes out whole. Zero and negative widths pad nothing.
    const struct {
        int32_t value;
        int width;
        const char* out;
    } cases[] = {
        {42, 5, "   42"},   {-7, 3, " -7"}, {12345, 2, "12345"}, {0, 0, "0"},
        {5, -3, "5"},       {INT32_MIN, 1, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(IntegerToText(c.value, c.width), c.out) << c.value;
    // Padding stops at a total of 50 characters, here 49 blanks and the digit, even though 100
    // were asked for.
    EXPECT_EQ(IntegerToText(5, 100), string(49, ' ') + "5");
}

// --- NUL-terminated texts --------------------------------------------------------

TEST(CStringTest, TrimsInPlace) {
    // The two ends differ: the left side drops blanks alone, the right side also tabs, carriage
    // returns and line feeds. Unlike TrimLeft above, a text of blanks becomes empty.
    const struct {
        const char* in;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  a ", "a ", "  a", "a"},
        {" a \t\r\n", "a \t\r\n", " a", "a"},
        {"\ta", "\ta", "\ta", "\ta"},  // left drops blanks only
    };
    for (const auto& c : cases) {
        char buffer[32];
        // The helpers change the buffer itself, so it is filled afresh before each call.
        std::strcpy(buffer, c.in);
        TrimLeftCString(buffer);
        EXPECT_STREQ(buffer, c.left);
        std::strcpy(buffer, c.in);
        TrimRightCString(buffer);
        EXPECT_STREQ(buffer, c.right);
        std::strcpy(buffer, c.in);
        TrimCString(buffer);
        EXPECT_STREQ(buffer, c.both);
    }
    // Null must be tolerated; there is no result to compare, so returning at all is the check.
    TrimLeftCString(nullptr);
    TrimRightCString(nullptr);
    TrimCString(nullptr);
}

// --- File names -------------------------------------------------------------------

TEST(FileNameTest, FileNamePart) {
    // The name starts after the last backslash, or after the colon if there is no backslash. A
    // path ending in a backslash has an empty name.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\DIR\\FILE.DAT", "FILE.DAT"},
        {"C:FILE.DAT", "FILE.DAT"},
        {"FILE.DAT", "FILE.DAT"},
        {"DIR\\", ""},
        {"A:\\B:C", "B:C"},  // the backslash decides when there is one
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
}

TEST(FileNameTest, ValidFileNameText) {
    // The text is one name without extension, so a dot is refused along with blanks, separators,
    // wildcards and non-ASCII bytes. Empty and null texts are invalid too.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"DRINK", true},   {"a1", true}, {"!#$%&'()-^_{}~`@", true},
        {"", false},       {"A.B", false}, {"A B", false}, {"A/B", false}, {"A\\B", false},
        {"\xe9", false},   {"A*", false},  {"A?", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidFileNameText(c.text), c.valid) << c.text;
        EXPECT_EQ(IsValidFileNameText(std::string_view(c.text)), c.valid) << c.text;
    }
    EXPECT_FALSE(IsValidFileNameText(static_cast<const char*>(nullptr)));
}

}  // namespace
