/*
 * Checks the calendar and date-text functions of vn::date, mostly through tables of inputs and
 * expected results. The calendar tests come first, because formatting, parsing and checking build
 * on the same canonical YYYYMMDD text and message numbers. Format validation, FormatDate,
 * ParseDate and CheckDateText follow, then a round trip from formatted text back to the date, and
 * last a run of odd inputs against each other. Many loops preset the message to "stale", so a
 * function that leaves it untouched on success is caught.
 */
#include "common/date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/lib1_strings.h"

namespace {

using namespace vn::date;

// Expected messages are looked up by number in the string table, so the cases below don't depend
// on their wording.
std::string Message(int number) { return vn::Lib1String(number); }

// Pads with zeros to the fixed eight places: year 4, month 2, day 9 gives "00040209".
std::string Canonical(int year, int month, int day) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
    return buffer;
}

// --- Calendar -----------------------------------------------------------------

TEST(CalendarTest, LeapYearsFollowJulianThenGregorianRule) {
    // Year 4 is no leap year though 8 is. Up to 1582 every fourth year from 8 on counts, so 100
    // and 1500 are leap; after that 1700, 1800 and 1900 are not, while 1600 and 2000 are.
    const struct {
        int year;
        bool leap;
    } cases[] = {
        {1, false},    {4, false},    {8, true},     {100, true},   {200, true},
        {1500, true},  {1581, false}, {1582, false}, {1584, true},  {1600, true},
        {1700, false}, {1800, false}, {1900, false}, {1996, true},  {1999, false},
        {2000, true},  {2100, false}, {2400, true},  {9996, true},  {9999, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
}

TEST(CalendarTest, CheckCanonicalDateGivesFirstFailingMessage) {
    // The checks run from left to right and stop at the first failure: length, year, month digits,
    // month range, day digits, day range, and last the length of the month. So 30 February gives
    // message 9 in 1993 and 8 in 1996, and 31 April gives 7. A field that reads as a number passes
    // even with a sign, as in "1993+3+7" for 7 March.
    const struct {
        const char* text;
        int message;  // 0: valid
    } cases[] = {
        {"19930327", 0},
        {"1993032", 1},
        {"199303271", 1},
        {"", 1},
        {"00000327", 2},
        {"ABCD0327", 2},
        {"-0010327", 2},  // a year before year 1 is no date
        {"19 30327", 2},
        {"1993AB27", 3},
        {"19930 27", 3},  // trailing blank
        {"1993\xff" "327", 3},
        {"19931327", 4},
        {"19930027", 4},
        {"1993-127", 4},
        {"199303AB", 5},
        {"1993032 ", 5},
        {"19930300", 6},
        {"19930332", 6},
        {"199303-1", 6},
        {"19930230", 9},
        {"19960230", 8},
        {"19960229", 0},
        {"19930431", 7},
        {"19930631", 7},
        {"19930931", 7},
        {"19931131", 7},
        {"19930131", 0},
        {"19000229", 9},
        {"20000229", 0},
        {"15000229", 0},
        {"00040229", 9},
        {"00080229", 0},
        {"15821010", 0},  // dropped day: passes, but has no day number
        // The standard integer conversion: leading blanks and a sign are read.
        {" 9930327", 0},
        {"+9930327", 0},
        {"1993 327", 0},
        {"1993+37 ", 5},
        {"1993+3+7", 0},
    };
    for (const auto& c : cases) {
        // A valid date must clear the old text.
        std::string message = "stale";
        EXPECT_EQ(CheckCanonicalDate(c.text, &message), c.message == 0) << c.text;
        EXPECT_EQ(message, c.message == 0 ? "" : Message(c.message)) << c.text;
    }
    // The message pointer may be null for valid and invalid dates alike.
    EXPECT_TRUE(CheckCanonicalDate("19930327", nullptr));
    EXPECT_FALSE(CheckCanonicalDate("x", nullptr));
}

TEST(CalendarTest, DayNumbersOfKnownDates) {
    const struct {
        const char* date;
        // Day 1 is 1 January of year 1; 0 stands for text that has no day number.
        int32_t dayNumber;
    } cases[] = {
        {"00010101", 1},
        {"00010102", 2},
        {"00011231", 365},
        {"00020101", 366},
        {"00041231", 1460},  // year 4 had no 29 February
        {"00050101", 1461},
        {"00081231", 2921},
        {"15821004", 577736},
        {"15821015", 577737},
        // Later days agree with the astronomers' Julian day numbers minus 1721424.
        {"19930327", 727650},
        {"20000101", 730121},
        // Not dates.
        {"15821005", 0},
        {"15821014", 0},
        {"19930230", 0},
        {"19931301", 0},
        {"00000101", 0},
        {"1993", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DateToDayNumber(c.date), c.dayNumber) << c.date;
    // The cutover is the last day before the ten dropped ones, and the number after it belongs to
    // 15 October 1582.
    EXPECT_EQ(GregorianCutover(), DateToDayNumber("15821004"));
    EXPECT_EQ(DayNumberToDate(GregorianCutover() + 1), "15821015");
}

TEST(CalendarTest, DayNumberToDateOutsideTheCalendarIsEmpty) {
    // Taken from the function under test, so the upper limit is not written out; the assertion
    // below stops the test if it is no usable number.
    int32_t last = DateToDayNumber("99991231");
    ASSERT_GT(last, 0);
    EXPECT_EQ(DayNumberToDate(last), "99991231");
    // Zero and below, the days just past the end, and both ends of the integer range, where
    // arithmetic on the number could overflow.
    for (int32_t n : {0, -1, -730000, last + 1, last + 400, INT32_MAX, INT32_MIN})
        EXPECT_EQ(DayNumberToDate(n), "") << n;
}

// Every day of years 1 to 9999: the day numbers run without a gap from 1, and
// DayNumberToDate gives each day back.
TEST(CalendarTest, DayNumberToDateInvertsDateToDayNumberForEveryDay) {
    // The number the next existing day must have; it rises once for each day that has one.
    int32_t expected = 1;
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                std::string date = Canonical(year, month, day);
                // The first invalid day is the end of the month, since the days before it passed:
                // February 1993 stops at 29.
                if (!CheckCanonicalDate(date, nullptr)) break;
                int32_t n = DateToDayNumber(date);
                // The dropped days pass CheckCanonicalDate but have no number. The loop goes on
                // instead of breaking, because 15 to 31 October still follow, and the expected
                // number is not raised, so the 15th must get the number right after the 4th.
                if (year == 1582 && month == 10 && day >= 5 && day <= 14) {
                    ASSERT_EQ(n, 0) << date;
                    continue;
                }
                // An assertion, because one gap would shift the numbers of all later days and
                // report each of them.
                ASSERT_EQ(n, expected) << date;
                ASSERT_EQ(DayNumberToDate(n), date) << n;
                ++expected;
            }
        }
    }
    // After the loops the expected number is one past 31 December 9999, where the calendar ends.
    EXPECT_EQ(DayNumberToDate(expected), "");
}

TEST(CalendarTest, WeekdayNames) {
    // The week runs on across the dropped days: Thursday 4 October is followed by Friday 15
    // October. Weekdays follow the day number modulo 7, with 1 for Sunday and 0 for Saturday:
    // 19930327 is day 727650, which 7 divides, so it is a Saturday. Text without a day number
    // gives an empty name.
    const struct {
        const char* date;
        const char* weekday;
    } cases[] = {
        {"15821004", "Thursday"}, {"15821015", "Friday"},   {"19930327", "Saturday"},
        {"20000101", "Saturday"}, {"00010101", "Sunday"},   {"00010102", "Monday"},
        {"00010107", "Saturday"}, {"20240229", "Thursday"}, {"19700101", "Thursday"},
        {"15821010", ""},         {"19930230", ""},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WeekdayName(c.date), c.weekday) << c.date;
}

TEST(CalendarTest, MonthNames) {
    // Names come in lower case; FormatDate sets the case from the format.
    EXPECT_EQ(MonthName(1), "january");
    EXPECT_EQ(MonthName(5), "may");
    EXPECT_EQ(MonthName(12), "december");
    for (int m : {-1, 0, 13, 1000}) EXPECT_EQ(MonthName(m), "") << m;
}

// --- ValidateDateFormat -------------------------------------------------------------

std::string Contiguity(const std::string& f, char letter) {
    // The letter must be a capital from A to Z; the message shows both cases of it.
    char lower = static_cast<char>(letter - 'A' + 'a');
    return "Date format string \"" + f + "\" must have contiguous \"" + letter + "\", \"" +
           lower + "\" symbols.";
}

std::string Ambiguity(const std::string& f) {
    // Expected when a single D and a single M stand side by side, so that neither number has a
    // fixed width.
    return "Date format string \"" + f +
           "\" may produce ambiguous dates (e.g. does 111 = 1 11 or 11 1). Use multiple \"D\" "
           "or \"M\" symbols or some delimiting text between the symbols.";
}

std::string NoSymbols(const std::string& f) {
    return "Date format string \"" + f + "\" does not contain any date format symbols.";
}

std::string Unbalanced(const std::string& f) {
    // Expected when the number of carets is odd.
    return "Unbalanced quote symbols (^) in date format string \"" + f + "\".";
}

TEST(DateFormatTest, ValidateDateFormatMessages) {
    // A doubled letter or text in between removes the ambiguity, so "DDMYY" and "D-MYY" pass while
    // "DMYY" fails. Quoted letters are no symbols: "^D^D" has one D, and "^DMY^" has none at all.
    // Where two faults meet, the unbalanced caret is reported before the ambiguity, as "DMYY^"
    // shows.
    const struct {
        std::string format;
        std::string message;  // empty: valid
    } cases[] = {
        {"YYYYMMDD", ""},
        {"DD/MM/YYYY", ""},
        {"Www, D~ Mmmm YYYY", ""},
        {"DDMYY", ""},
        {"DDM", ""},
        {"D-MYY", ""},
        {"D^x^M", ""},
        {"^D^D", ""},
        {"Y", ""},
        {"w", ""},
        {"DMYY", Ambiguity("DMYY")},
        {"dmyy", Ambiguity("dmyy")},
        {"MDYY", Ambiguity("MDYY")},
        {"YYmD", Ambiguity("YYmD")},
        {"DD/MM/YYYY D", Contiguity("DD/MM/YYYY D", 'D')},
        {"dDd d", Contiguity("dDd d", 'D')},
        {"MM/DD/YYYY m", Contiguity("MM/DD/YYYY m", 'M')},
        {"YY/MM/DD/yy", Contiguity("YY/MM/DD/yy", 'Y')},
        {"Www DD MM YYYY w", Contiguity("Www DD MM YYYY w", 'W')},
        {"M M D D", Contiguity("M M D D", 'D')},  // D is examined before M
        {"D^x^D", Contiguity("D^x^D", 'D')},
        {"^abc", Unbalanced("^abc")},
        {"DMYY^", Unbalanced("DMYY^")},  // before the ambiguity
        {"^^^", Unbalanced("^^^")},
        {"--", NoSymbols("--")},
        {"~_", NoSymbols("~_")},
        {"^DMY^", NoSymbols("^DMY^")},
        {"", NoSymbols("")},
    };
    for (const auto& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(ValidateDateFormat(c.format, &message), c.message.empty()) << c.format;
        EXPECT_EQ(message, c.message) << c.format;
    }
    // A fault must be reported by the return value even when no message is wanted.
    EXPECT_FALSE(ValidateDateFormat("DMYY", nullptr));
}

TEST(DateFormatTest, LongFormatsAreCutTo255Characters) {
    std::string message;
    // The 256th character is not part of the format.
    EXPECT_TRUE(ValidateDateFormat("D" + std::string(254, 'x') + "^", &message));
    // The D stands in place 256 and is cut off, which leaves a format without symbols.
    EXPECT_FALSE(ValidateDateFormat(std::string(255, 'x') + "D", &message));
    // The message is cut as well, since it quotes the 255-character format inside its own text.
    ASSERT_EQ(message.size(), 255u);
    EXPECT_EQ(message.rfind("Date format string \"xxx", 0), 0u);
    // After the cut this is still one unbroken run of D, so it is valid.
    EXPECT_TRUE(ValidateDateFormat(std::string(300, 'D'), &message));
}

// --- FormatDate ---------------------------------------------------------------------

struct FormatCase {
    const char* format;
    const char* output;
};

// For valid dates only: besides the output, each case requires that the old message is cleared.
void ExpectFormats(const char* date, const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(FormatDate(date, c.format, &message), c.output) << date << " " << c.format;
        EXPECT_EQ(message, "") << c.format;
    }
}

TEST(FormatDateTest, Examples) {
    // The suffix is written where the tilde stands, even ahead of the day, so "~D" gives "th27".
    // The caret pair keeps the Y and D letters of "the year" from being read as symbols.
    ExpectFormats("19930327", {
                                  {"YYYYMMDD", "19930327"},
                                  {"DD/MM/YY", "27/03/93"},
                                  {"D~ Mmmm YYYY", "27th March 1993"},
                                  {"Www, MMM D^, the year ^YYYY", "Sat, MAR 27, the year 1993"},
                                  {"~D", "th27"},
                              });
    ExpectFormats("19930305", {{"_D.MM", " 5.03"}});
}

TEST(FormatDateTest, NumberFieldsAndPadding) {
    // One letter writes the number without padding, two pad with a zero, and a longer run of D
    // pads with blanks. An underscore in front turns the padding into blanks, but behind the
    // symbol it has no effect. A run of Y takes that many digits from the end of the year, so YYY
    // gives 993, and a run beyond four adds nothing.
    ExpectFormats("19930305", {
                                  {"D", "5"},
                                  {"DD", "05"},
                                  {"DDD", "  5"},
                                  {"_D", " 5"},
                                  {"_DD", " 5"},
                                  {"_DDD", " 5"},  // '_' makes the field two wide
                                  {"M", "3"},
                                  {"MM", "03"},
                                  {"_M", " 3"},
                                  {"_MM/_DD", " 3/ 5"},
                                  {"Y", "3"},
                                  {"YY", "93"},
                                  {"YYY", "993"},
                                  {"YYYYYY", "1993"},
                                  {"D_", "5"},
                                  {"D.M.Y", "5.3.3"},
                              });
    // A year below 1000 keeps its leading zero, and a day of two digits fills "_D" without
    // padding.
    ExpectFormats("09930327", {{"YYYY", "0993"}, {"D", "27"}, {"_D", "27"}, {"DDDD", "  27"}});
    // The year is written from its number, so the leading blank in the date comes out as a zero.
    ExpectFormats(" 9930327", {{"YYYY", "0993"}});
}

TEST(FormatDateTest, CaseOfMonthNames) {
    // In a run of three each letter sets the case of its own place, so "mMm" gives "mAr". From
    // four letters on the full name is written and the last four letters decide: a capital in
    // their second place gives capitals throughout, otherwise a capital in their first place gives
    // "March", otherwise the name stays small. "Mmmmm" ends in four small letters and so gives
    // "march".
    ExpectFormats("19930327", {
                                  {"Mmm", "Mar"},
                                  {"MMM", "MAR"},
                                  {"mmm", "mar"},
                                  {"mMm", "mAr"},
                                  {"Mmmm", "March"},
                                  {"MMMM", "MARCH"},
                                  {"mMmm", "MARCH"},
                                  {"mmmm", "march"},
                                  {"MMMMm", "MARCH"},  // the last four run letters decide
                                  {"Mmmmm", "march"},
                                  {"mmmmM", "march"},
                              });
    ExpectFormats("19930927", {{"Mmmm", "September"}, {"MMM", "SEP"}});
}

TEST(FormatDateTest, CaseOfWeekdayNames) {
    // Weekdays differ from months in that the first letter is a capital even for "www" and "wwww".
    // One or two letters also give the three-letter name, so a W run writes a name whatever its
    // length.
    ExpectFormats("19930327", {
                                  {"Www", "Sat"},
                                  {"WWW", "SAT"},
                                  {"www", "Sat"},
                                  {"wWw", "SAt"},
                                  {"WWWW", "SATURDAY"},
                                  {"Wwww", "Saturday"},
                                  {"wwww", "Saturday"},
                                  {"wWww", "SATURDAY"},
                                  {"WWWWW", "SATURDAY"},
                                  // Short runs: the last run letter covers the places
                                  // the run does not reach.
                                  {"W", "SAT"},
                                  {"w", "Sat"},
                                  {"WW", "SAT"},
                                  {"Ww", "Sat"},
                              });
    // A dropped day of October 1582 has no weekday.
    ExpectFormats("15821010", {{"Www DD", " 10"}});
}

TEST(FormatDateTest, OrdinalSuffixes) {
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22, 23 and 31 follow
    // their last digit.
    const struct {
        int day;
        const char* output;
    } cases[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"},
        {11, "11th"}, {12, "12th"}, {13, "13th"}, {14, "14th"}, {20, "20th"},
        {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"}, {30, "30th"},
        {31, "31st"},
    };
    for (const auto& c : cases) {
        std::string message;
        // January has 31 days, so each day in the table makes a valid date.
        EXPECT_EQ(FormatDate(Canonical(1993, 1, c.day), "D~", &message), c.output) << c.day;
    }
    // The suffix goes in once, at the last unquoted tilde, and the others vanish from the output.
    ExpectFormats("19930327", {
                                  {"D~x~", "27xth"},  // the last '~' counts
                                  {"DD~~", "27th"},
                                  {"MM~", "03"},  // no day written, no suffix
                                  {"^~^D", "~27"},
                              });
}

TEST(FormatDateTest, LiteralTextAndRepeatedRuns) {
    // Only the first run of a symbol is replaced; a later run of the same letter is copied as it
    // stands. Carets are dropped from the output, and text after an unclosed one is copied to the
    // end, though ValidateDateFormat would refuse such a format.
    ExpectFormats("19930327", {
                                  {"DD/MM/YYYY DD", "27/03/1993 DD"},
                                  {"YYYY-MM-DD yyyy mM", "1993-03-27 yyyy mM"},
                                  {"Www DD www", "Sat 27 www"},
                                  {"^D^D", "D27"},
                                  {"D^ today", "27 today"},  // no closing caret
                                  {"D^^", "27"},
                                  {"^MM^^DD^", "MMDD"},
                                  {"D/^", "27/"},
                                  {"--", "--"},
                                  {"", ""},
                              });
}

TEST(FormatDateTest, InvalidDateGivesEmptyOutputAndMessage) {
    const struct {
        const char* date;
        // The same numbers that CheckCanonicalDate gives for these kinds of fault.
        int message;
    } cases[] = {
        {"19930230", 9}, {"", 1}, {"1993", 1}, {"00000101", 2}, {"19931301", 4}, {"199303xx", 5},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(FormatDate(c.date, "DD/MM/YYYY", &message), "") << c.date;
        EXPECT_EQ(message, Message(c.message)) << c.date;
    }
}

TEST(FormatDateTest, OutputIsCutTo255Characters) {
    std::string message;
    // The format has exactly 255 characters, but its four W letters write the eight of "Saturday",
    // so the last four of the 251 x characters fall off the end.
    std::string out = FormatDate("19930327", "Wwww" + std::string(251, 'x'), &message);
    EXPECT_EQ(out, "Saturday" + std::string(247, 'x'));
    // The 256th format character is never seen.
    EXPECT_EQ(FormatDate("19930327", std::string(255, '-') + "D", &message), std::string(255, '-'));
}

// --- ParseDate and CheckDateText ----------------------------------------------------

struct ParseCase {
    const char* text;
    const char* format;
    // What ParseDate returns, empty on failure. The CheckDateText cases leave it empty too, as
    // that function gives back no date.
    const char* result;
    std::string message;
};

TEST(ParseDateTest, ReadsDatesLaidOutByTheFormat) {
    // ParseDate moves the characters into YYYYMMDD order without judging them, so "27.XI.1993"
    // gives "1993XI27" and an unknown month name leaves "199327". Rejecting such results is left
    // to CheckDateText.
    const ParseCase cases[] = {
        {"19930327", "YYYYMMDD", "19930327", ""},
        {"27/03/93", "DD/MM/YY", "19930327", ""},
        {"05/03/07", "DD/MM/YY", "20070305", ""},
        {"27-Mar-1993", "DD-MMM-YYYY", "19930327", ""},
        {"27-mar-1993", "dd-mmm-yyyy", "19930327", ""},
        {"27 March 1993", "DD MMMM YYYY", "19930327", ""},
        {"27 may 1993", "DD MMMM YYYY", "19930527", ""},
        {"27 September 1993", "DD MMMM YYYY", "19930927", ""},
        {"May 27, 1993", "MMMM DD, YYYY", "19930527", ""},
        {"1993 December 01", "YYYY MMMM DD", "19931201", ""},
        {"27.XI.1993", "DD.MM.YYYY", "1993XI27", ""},  // characters copied as they stand
        {"27-Xyz-1993", "DD-MMM-YYYY", "199327", ""},   // no month found: empty month
        // Quoted text occupies its places; its content is not compared.
        {"27031993 ok", "DDMMYYYY^ ok^", "19930327", ""},
        {"27031993 no", "DDMMYYYY^ ok^", "19930327", ""},
        {"x27031993", "^x^DDMMYYYY", "19930327", ""},
        {"on 27 MAR 1993", "^on ^DD MMM YYYY", "19930327", ""},
        // A month name inside the quoted text is not taken for the month.
        {"feb 27 MAR 1993", "^jan ^DD MMM YYYY", "19930327", ""},
        {"January 27 March 1993", "^January ^DD MMMM YYYY", "19930327", ""},
        {"27031993 rest", "DDMMYYYY^ rest", "19930327", ""},  // quote to the end
    };
    for (const auto& c : cases) {
        std::string message = "stale";
        // With a pivot of 10 the year 93 becomes 1993 and 07 becomes 2007.
        EXPECT_EQ(ParseDate(c.text, c.format, 10, &message), c.result) << c.text << " " << c.format;
        EXPECT_EQ(message, c.message) << c.text << " " << c.format;
    }
}

// A full month name is longer or shorter than its four-letter run; quoted
// text after it still lines up with its place.
TEST(ParseDateTest, QuotedTextAfterAFullMonthName) {
    // The run of four stands for the name's real length: "May" pulls the text after it one place
    // to the left, and "September" pushes it five to the right. Without a known name the run
    // counts as four places, so "27 Xyz, 1993" is one character short and fails, while "27 Xyzw,
    // 1993" fits and gives a result without a month.
    const ParseCase cases[] = {
        {"May the 27 1993", "MMMM^ the ^DD YYYY", "19930527", ""},
        {"March 27, 1993", "MMMM DD^, ^YYYY", "19930327", ""},
        {"September 27, 1993", "MMMM DD^, ^YYYY", "19930927", ""},
        {"June 27, 1993", "MMMM DD^, ^YYYY", "19930627", ""},
        {"27 September 1993 ok", "DD MMMM YYYY^ ok^", "19930927", ""},
        {"27 may^", "DD MMMM^", "", Message(17)},
        // No name at the run's place: carets go where the format has them.
        {"27 Xyz, 1993", "DD MMMM^, ^YYYY", "", Message(18)},
        {"27 Xyzw, 1993", "DD MMMM^, ^YYYY", "199327", ""},
    };
    for (const auto& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(ParseDate(c.text, c.format, 10, &message), c.result) << c.text << " " << c.format;
        EXPECT_EQ(message, c.message) << c.text << " " << c.format;
    }
}

TEST(ParseDateTest, TwoDigitYearsFollowTheCenturyPivot) {
    // A year below the pivot gets 20 in front and the others 19, so pivot 0 puts every ordinary
    // year in the 1900s and pivot 100 in the 2000s. The year is read as a number for this choice,
    // but its characters are copied: " 9" counts as 9 and gives "20 9".
    const struct {
        const char* year;
        int pivot;
        const char* result;
    } cases[] = {
        {"00", 10, "2000"}, {"09", 10, "2009"}, {"10", 10, "1910"}, {"99", 10, "1999"},
        {" 9", 10, "20 9"}, {"-1", 10, "20-1"}, {"07", 0, "1907"},  {"93", 100, "2093"},
    };
    for (const auto& c : cases) {
        std::string message;
        // Day 05 and month 03 come first, so each result must end in "0305".
        std::string text = std::string("0503") + c.year;
        EXPECT_EQ(ParseDate(text, "DDMMYY", c.pivot, &message), std::string(c.result) + "0305")
            << c.year << " pivot " << c.pivot;
        EXPECT_EQ(message, "");
    }
}

TEST(ParseDateTest, FailuresGiveTheirMessages) {
    // Several formats that FormatDate can write are refused here. A single D or M has no fixed
    // width, and weekdays and suffixes are not read at all. Faults in the format come before a
    // mismatch in length: "x" with "W" gives message 11, not 18.
    const ParseCase cases[] = {
        {"", "DD/MM/YYYY", "", Message(10)},
        {"27/03/1993", "", "", Message(10)},
        {"Sat 27/03/1993", "Www DD/MM/YYYY", "", Message(11)},
        {"27th 03 1993", "D~ MM YYYY", "", Message(12)},
        {"27/3/1993", "DD/M/YYYY", "", Message(13)},
        {"27/03/1993", "DD/YYYY", "", Message(14)},
        {"27/MARCH/1993", "DD/MMMMM/YYYY", "", Message(14)},
        {"03/1993", "MM/YYYY", "", Message(15)},
        {"7/03/1993", "D/MM/YYYY", "", Message(16)},
        {"27/03/199", "DD/MM/YYY", "", Message(17)},
        {"27/03/9", "DD/MM/Y", "", Message(17)},
        {"27/03", "DD/MM", "", Message(17)},
        {"27/03/9x", "DD/MM/YY", "", "Invalid year."},
        {"27/03/", "DD/MM/YY", "", "Invalid year."},  // the year is read before the lengths are compared
        {"1993032", "YYYYMMDD", "", Message(18)},
        {"27/03", "DD/MM/YYYY", "", Message(18)},
        {"27/03/1993x", "DD/MM/YYYY", "", Message(18)},
        {"27-March-1993", "DD-MMM-YYYY", "", Message(18)},
        {"27031993", "DDMMYYYY^ ok^", "", Message(18)},
        {"27 JUNE 1993", "DD MMM YYYY", "", Message(18)},
        {"1993MAR27", "YYYY^MMM^DD", "", Message(14)},  // quoted letters are no symbols
        // Weekday and suffix are refused before the month is looked at.
        {"x", "W", "", Message(11)},
        {"x", "~", "", Message(12)},
        // Inside quotes they are text.
        {"27031993 w~", "DDMMYYYY^ W~^", "19930327", ""},
    };
    for (const auto& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(ParseDate(c.text, c.format, 10, &message), c.result) << c.text << " " << c.format;
        EXPECT_EQ(message, c.message) << c.text << " " << c.format;
    }
}

TEST(ParseDateTest, CheckDateTextChecksTheReadDate) {
    // CheckDateText first reads the text as ParseDate does, then applies the calendar check, so
    // messages of both kinds appear. "27-Xyz-1993" is read as "199327" and fails by its length
    // with message 1; "27/03/ 9" becomes "20 90327" and fails by its year with message 2. 10
    // October 1582 passes, as it does in CheckCanonicalDate.
    const ParseCase cases[] = {
        {"27/03/93", "DD/MM/YY", "", ""},
        {"29/02/1996", "DD/MM/YYYY", "", ""},
        {"29/02/1500", "DD/MM/YYYY", "", ""},
        {"10/10/1582", "DD/MM/YYYY", "", ""},
        {"30/02/93", "DD/MM/YY", "", Message(9)},
        {"30/02/96", "DD/MM/YY", "", Message(8)},
        {"29/02/1900", "DD/MM/YYYY", "", Message(9)},
        {"29/02/0004", "DD/MM/YYYY", "", Message(9)},
        {"31/04/1993", "DD/MM/YYYY", "", Message(7)},
        {"00000327", "YYYYMMDD", "", Message(2)},
        {"27-Xyz-1993", "DD-MMM-YYYY", "", Message(1)},
        {"27/03/ 9", "DD/MM/YY", "", Message(2)},
        {"27/13/1993", "DD/MM/YYYY", "", Message(4)},
        {"1993032", "YYYYMMDD", "", Message(18)},
        {"", "YYYYMMDD", "", Message(10)},
        {"27/03/9x", "DD/MM/YY", "", "Invalid year."},
        {"27 03 1993", "DD MM YYYYYYYYYYYYYYYYYYYYYYYY", "", Message(18)},
    };
    for (const auto& c : cases) {
        std::string message = "stale";
        EXPECT_EQ(CheckDateText(c.text, c.format, 10, &message), c.message.empty())
            << c.text << " " << c.format;
        EXPECT_EQ(message, c.message) << c.text << " " << c.format;
    }
    std::string message;
    std::string longYear = "27 03 " + std::string(22, '1');
    // Text and format are both 28 characters long, so the reading succeeds and the calendar check
    // is what refuses the result.
    EXPECT_FALSE(CheckDateText(longYear, "DD MM " + std::string(22, 'Y'), 10, &message));
    EXPECT_EQ(message, Message(1));  // a 26-character result, checked by its first 20
    // With pivot 0 the year is 1907, and the missing message pointer does no harm.
    EXPECT_TRUE(CheckDateText("05/03/07", "DD/MM/YY", 0, nullptr));
}

TEST(ParseDateTest, LongTextsAreCutTo255Characters) {
    std::string message;
    // The x stands in place 256. Cut off, it leaves the text as long as the format; kept, it would
    // be a mismatch in length.
    std::string text = "19930327" + std::string(247, ' ') + "x";
    std::string format = "YYYYMMDD" + std::string(247, ' ');
    ASSERT_EQ(text.size(), 256u);
    ASSERT_EQ(format.size(), 255u);
    EXPECT_EQ(ParseDate(text, format, 10, &message), "19930327");
    EXPECT_EQ(message, "");
}

// FormatDate's output reads back through the same format.
TEST(ParseDateTest, FormattedDatesReadBack) {
    // Each format has a two-letter day, a month of two or more letters and a four-letter year. A
    // two-digit year could not be read back for most centuries, because the pivot offers just 19
    // and 20.
    const char* formats[] = {"DD/MM/YYYY",    "YYYY-MMM-DD",        "DD MMMM YYYY",
                             "Mmmm DD, YYYY", "^on ^DD mmm YYYY",   "DD.MM.YYYY",
                             "YYYYMMDD",      "MMMM^ the ^DD YYYY", "^the ^DD^ of ^Mmmm^, ^YYYY"};
    // Steps of 997 days take about 3,660 dates from the whole calendar, with changing days, months
    // and name lengths.
    for (int32_t n = 1; n < 3652059; n += 997) {
        std::string date = DayNumberToDate(n);
        for (const char* format : formats) {
            std::string message;
            std::string text = FormatDate(date, format, &message);
            // Stops at the first mismatch, which would otherwise repeat for many dates.
            ASSERT_EQ(ParseDate(text, format, 10, &message), date) << text << " " << format;
        }
    }
}

// --- Hostile inputs -----------------------------------------------------------------

TEST(DateHostileInputTest, NothingCrashesAndOutputsStayShort) {
    // Holds texts beyond the 255-character limit, lone and odd carets, and bytes above 127. The
    // explicit length of 10 keeps the null inside "19930327\0x", where a plain literal would end
    // at it.
    std::vector<std::string> texts = {
        "",
        std::string(300, 'x'),
        std::string(300, '^'),
        std::string(256, 'D'),
        "^",
        "^^^",
        "\x80\x81\xfe\xff",
        std::string("19930327\0x", 10),
        "DDMMYYYY",
        "MMMM",
        "MMM",
        "_",
        "~~~~",
        "Y^Y^Y^",
        "JANUARY FEBRUARY MAY",
    };
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int k = 0; k < 200; ++k) {
        std::string bytes(random() % 40, '\0');
        // The literal has 30 characters, so the remainder of 31 also picks its terminating null
        // now and then. The texts are thus built mostly from symbols, quotes, digits and letters
        // of month names, which reach further into the code than arbitrary bytes.
        for (char& c : bytes) c = "DMYW~_^ /-0123456789jJmMaAyY\x80\xff"[random() % 31];
        texts.push_back(bytes);
    }
    for (const std::string& a : texts) {
        std::string message;
        CheckCanonicalDate(a, &message);
        EXPECT_LE(message.size(), 255u);
        // The results are dropped here; the call just has to return for whatever text it gets.
        DateToDayNumber(a);
        WeekdayName(a);
        ValidateDateFormat(a, &message);
        EXPECT_LE(message.size(), 255u);
        // Each text serves as date and as format against every other: 15 fixed and 200 random ones
        // make 215 times 215 pairs.
        for (const std::string& b : texts) {
            EXPECT_LE(FormatDate(a, b, &message).size(), 255u);
            // Few of the texts are dates, and an invalid date gives empty output, so a valid one
            // is needed to exercise each format.
            EXPECT_LE(FormatDate("19930327", b, &message).size(), 255u);
            EXPECT_LE(ParseDate(a, b, 10, &message).size(), 255u);
            EXPECT_LE(message.size(), 255u);
            CheckDateText(a, b, 10, &message);
            EXPECT_LE(message.size(), 255u);
        }
    }
}

}  // namespace
