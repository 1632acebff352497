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
bool CheckCanonicalDate(std::string_view text, std::string* message);
int32_t DateToDayNumber(std::string_view canonical);
std::string DayNumberToDate(int32_t dayNumber);
std::string MonthName(int month);
std::string WeekdayName(std::string_view canonical);
bool ValidateDateFormat(std::string_view format, std::string* message);
std::string FormatDate(std::string_view canonical, std::string_view format,
                       std::string* message);
std::string ParseDate(std::string_view text, std::string_view format, int centuryPivot,
                      std::string* message);
bool CheckDateText(std::string_view text, std::string_view format, int centuryPivot,
                   std::string* message);

}  // namespace vn::date
