/*
 * Checks the numbered message lookup from three sides: a sample of numbers against exact wording,
 * the ranges of numbers that must give some text, and numbers in the gaps and outside the ranges
 * that must give an empty text.
 */
#include "common/lib1_strings.h"

#include <gtest/gtest.h>

namespace {

struct NumberedText {
    int number;
    const char* text;
};

TEST(Lib1StringTest, NumberedTextsAreExact) {
    // The comparison is exact, letter case included: full month names are lower case, weekdays
    // capitalised, short months upper case.
    const NumberedText cases[] = {
        {1, "Date must be exactly 8 characters in length."},
        {10, "Date or format string is empty."},
        {11, "Cannot convert a date containing a weekday (formatting symbol \"W\")."},
        {12, "Cannot convert a date containing the formatting symbol \"~\")."},
        {13, "Possible ambiguous date - use more than a single formatting symbol \"M\"."},
        {16, "Possible ambiguous date - use more than a single formatting symbol \"D\"."},
        {17, "Date must have full four-digit year."},
        {18, "Invalid date format."},
        {21, "january"},
        {25, "may"},
        {32, "december"},
        {33, "Sunday"},
        {39, "Saturday"},
        {41, "JAN"},
        {49, "SEP"},
        {52, "DEC"},
        {55, "qLnkList: Missing Data Pointer."},
        {65, "List.RestoreState: State stack is empty."},
        {66, "List.SaveState: State stack is full."},
        {67, "List.Delete: Invalid node pointer."},
        {68, "List.Init: List buffer cannot have zero nodes."},
        {69, "List.Init: Data size cannot be zero."},
        {70, "List.Init: Out of Memory."},
        {71, "Stack/Queue: List is not intialised - use \"Init\"."},
        {72, "Stack/Queue: Buffer handle is invalid."},
        {73, "List.Init: Data size greater than 64000 bytes."},
        {74, "List: Invalid list offset."},
    };
    for (const auto& c : cases) EXPECT_EQ(vn::Lib1String(c.number), c.text) << c.number;
}

TEST(Lib1StringTest, EveryNumberOfTheRangesHasAText) {
    for (int n = 1; n <= 18; ++n) EXPECT_FALSE(vn::Lib1String(n).empty()) << n;
    for (int n = 21; n <= 52; ++n) {
        // 40 is the gap between the last weekday (39) and the first short month (41); the next
        // test expects it to be empty.
        if (n == 40) continue;
        EXPECT_FALSE(vn::Lib1String(n).empty()) << n;
    }
    for (int n = 65; n <= 74; ++n) EXPECT_FALSE(vn::Lib1String(n).empty()) << n;
}

TEST(Lib1StringTest, UnknownNumbersGiveTheEmptyText) {
    // Most of these sit right beside a used number, such as 0, 19, 20, 53, 54, 56, 64 and 75;
    // -32768 and 32767 are the limits of a signed 16-bit integer.
    for (int n : {-32768, -1, 0, 19, 20, 40, 53, 54, 56, 64, 75, 255, 32767})
        EXPECT_EQ(vn::Lib1String(n), "") << n;
}

}  // namespace
