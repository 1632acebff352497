/*
 * Turns a message number into a fixed text. The sparse pairs of number and text are spread once,
 * on the first lookup, into an array indexed by number; later lookups are a range check and an
 * index. Numbers without an entry keep an empty string, so gaps and out-of-range numbers give the
 * same answer. The returned references point into that one static array, which does not change
 * once built.
 */
#include "common/lib1_strings.h"

#include <array>
#include <utility>

namespace vn {

namespace {

// The catalog as (number, text) pairs; the numbers in between are unused.
const std::pair<int, const char*> kCatalog[] = {
    // Date messages.
    {1, "Date must be exactly 8 characters in length."},
    {2, "Year is not numeric."},
    {3, "Month is not numeric."},
    {4, "Month is not in the range 1 to 12."},
    {5, "Day is not numeric."},
    {6, "Day is not in the range 1 to 31."},
    {7, "More than 30 days in the month."},
    {8, "More than 29 days in the month."},
    {9, "More than 28 days in the month."},
    {10, "Date or format string is empty."},
    {11, "Cannot convert a date containing a weekday (formatting symbol \"W\")."},
    {12, "Cannot convert a date containing the formatting symbol \"~\")."},
    {13, "Possible ambiguous date - use more than a single formatting symbol \"M\"."},
    {14, "Date does not have a month."},
    {15, "Date does not have a day."},
    {16, "Possible ambiguous date - use more than a single formatting symbol \"D\"."},
    {17, "Date must have full four-digit year."},
    {18, "Invalid date format."},
    // Month names (20 + month), lower case.
    {21, "january"},
    {22, "february"},
    {23, "march"},
    {24, "april"},
    {25, "may"},
    {26, "june"},
    {27, "july"},
    {28, "august"},
    {29, "september"},
    {30, "october"},
    {31, "november"},
    {32, "december"},
    // Weekday names (32 + weekday, Sunday first).
    {33, "Sunday"},
    {34, "Monday"},
    {35, "Tuesday"},
    {36, "Wednesday"},
    {37, "Thursday"},
    {38, "Friday"},
    {39, "Saturday"},
    // Month abbreviations (40 + month), upper case.
    {41, "JAN"},
    {42, "FEB"},
    {43, "MAR"},
    {44, "APR"},
    {45, "MAY"},
    {46, "JUN"},
    {47, "JUL"},
    {48, "AUG"},
    {49, "SEP"},
    {50, "OCT"},
    {51, "NOV"},
    {52, "DEC"},
    // List-unit messages.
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

// Must be no lower than the largest number in the catalog: it sizes the array that Texts fills by
// unchecked index, so a higher entry added without raising it would write past the end.
constexpr int kHighestNumber = 74;

// One std::string per number, built once, so that callers may keep the
// reference for as long as the program runs.
const std::array<std::string, kHighestNumber + 1>& Texts() {
    // The initializer runs on the first call only, and the language makes concurrent first calls
    // wait for it. All 75 slots start empty, so a gap such as 40 stays "".
    static const std::array<std::string, kHighestNumber + 1> texts = [] {
        std::array<std::string, kHighestNumber + 1> built;
        for (const auto& [number, text] : kCatalog) built[number] = text;
        return built;
    }();
    return texts;
}

}  // namespace

const std::string& Lib1String(int number) {
    const auto& texts = Texts();
    // Slot 0 has no catalog entry and so serves as the empty text: -1 and 75 both end here, while
    // 28 goes on to "august".
    if (number < 0 || number > kHighestNumber) return texts[0];
    return texts[number];
}

}  // namespace vn
