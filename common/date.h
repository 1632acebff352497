// The date unit: calendar rules, day numbers, date format strings.
//
// A CanonicalDate is the 8-character text "YYYYMMDD" ("" = no date). A
// DayNumber counts days from 0001-01-01 = 1, Julian before the cut-over
// (year 4 is not a leap year), Gregorian from 1582-10-15, which follows
// 1582-10-04; 0 means no date (also for the ten dropped days).
//
// Every operation that can fail returns its message through `message`
// (empty on success; may be null when no message is wanted). Texts are cut to
// 255 characters as the length-prefixed texts they stand for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vn::date {

bool IsLeapYear(int year);
// Length 8, year 1-9999, month 1-12, day within the month; the fields are
// read with the standard decimal conversion (" 5", "+5" are numbers).
bool CheckCanonicalDate(std::string_view text, std::string* message);
// 0 for every text CheckCanonicalDate refuses and for the dropped days.
int32_t DateToDayNumber(std::string_view canonical);
// "" for 0 and for every number outside 0001-01-01 .. 9999-12-31.
std::string DayNumberToDate(int32_t dayNumber);
std::string MonthName(int month);
// "" for an invalid date and for the dropped days (they have no day number).
std::string WeekdayName(std::string_view canonical);
// The DayNumber of 1582-10-04, the last Julian day.
int32_t GregorianCutover();
bool ValidateDateFormat(std::string_view format, std::string* message);
std::string FormatDate(std::string_view canonical, std::string_view format,
                       std::string* message);
std::string ParseDate(std::string_view text, std::string_view format, int centuryPivot,
                      std::string* message);
bool CheckDateText(std::string_view text, std::string_view format, int centuryPivot,
                   std::string* message);

}  // namespace vn::date
