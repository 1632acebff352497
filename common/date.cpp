#include "common/date.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "common/lib1_strings.h"
#include "common/text.h"

namespace vn::date {

namespace {

using text::CutToShortText;
using text::ReadDecimalInteger;
using text::UpperChar;

// Catalog numbers of the date messages and names.
enum DateMessage {
    kBadLength = 1,
    kYearNotNumeric = 2,
    kMonthNotNumeric = 3,
    kMonthOutOfRange = 4,
    kDayNotNumeric = 5,
    kDayOutOfRange = 6,
    kOver30Days = 7,
    kOver29Days = 8,
    kOver28Days = 9,
    kEmptyDateOrFormat = 10,
    kHasWeekday = 11,
    kHasSuffix = 12,
    kSingleMonthSymbol = 13,
    kNoMonth = 14,
    kNoDay = 15,
    kSingleDaySymbol = 16,
    kNoFullYear = 17,
    kInvalidFormat = 18,
};
constexpr int kMonthNameBase = 20;
constexpr int kWeekdayNameBase = 32;
constexpr int kMonthAbbreviationBase = 40;

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDayOfYearOfCutover = 273 + 4;  // 4 October in a common year
constexpr int kLastYear = 9999;

void SetMessage(std::string* message, std::string_view text) {
    if (message) *message = std::string(CutToShortText(text));
}

void SetCatalogMessage(std::string* message, int number) {
    SetMessage(message, Lib1String(number));
}

std::string Cut(std::string text) {
    if (text.size() > text::kShortTextMax) text.resize(text::kShortTextMax);
    return text;
}

struct DateFields {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// The checks of CheckCanonicalDate in their order: 0 when the text is a
// date (fields filled in), else the catalog number of the first failure.
// A year below 1 is refused like year 0: day numbers start at 0001-01-01.
int CanonicalDateFault(std::string_view text, DateFields* fields) {
    if (text.size() != 8) return kBadLength;
    DateFields f;
    if (!ReadDecimalInteger(text.substr(0, 4), &f.year) || f.year < 1) return kYearNotNumeric;
    if (!ReadDecimalInteger(text.substr(4, 2), &f.month)) return kMonthNotNumeric;
    if (f.month < 1 || f.month > 12) return kMonthOutOfRange;
    if (!ReadDecimalInteger(text.substr(6, 2), &f.day)) return kDayNotNumeric;
    if (f.day < 1 || f.day > 31) return kDayOutOfRange;
    if (f.month == 2) {
        if (IsLeapYear(f.year) && f.day > 29) return kOver29Days;
        if (!IsLeapYear(f.year) && f.day > 28) return kOver28Days;
    } else if ((f.month == 4 || f.month == 6 || f.month == 9 || f.month == 11) && f.day > 30) {
        return kOver30Days;
    }
    if (fields) *fields = f;
    return 0;
}

// Steps 1-5 of the day-number conversion against a given cut-over.
int32_t DayNumberAgainst(const DateFields& f, int32_t cutover) {
    int32_t y = f.year;
    int32_t n = 365 * (y - 1) + (y - 1) / 4;
    if (y > 4) n -= 1;  // year 4 had no 29 February
    if (y > 1700) n += 12 - ((y - 1) / 100 - (y - 1) / 400);
    n += kDaysBeforeMonth[f.month - 1] + f.day;
    if (IsLeapYear(y) && f.month > 2) n += 1;
    if (n > cutover) {
        if (n < cutover + 11) return 0;  // 1582-10-05 to 1582-10-14 never existed
        n -= 10;
    }
    return n;
}

int32_t DayNumberOf(const DateFields& f) { return DayNumberAgainst(f, GregorianCutover()); }

// Days before 1 January of the year (Gregorian days already shifted).
int32_t DaysBeforeYear(int32_t year) { return DayNumberOf({year, 1, 1}) - 1; }

int32_t LastDayNumber() {
    static const int32_t last = DayNumberOf({kLastYear, 12, 31});
    return last;
}

std::string FourDigits(int32_t value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d", static_cast<int>(value));
    return buffer;
}

bool IsRunLetter(char upper) {
    return upper == 'D' || upper == 'M' || upper == 'Y' || upper == 'W';
}

// Where a letter's first run begins in an upper-cased format, and how long
// it is.
struct Run {
    size_t start = 0;
    size_t length = 0;
};

std::optional<Run> FirstRun(std::string_view upperFormat, char letter) {
    size_t start = upperFormat.find(letter);
    if (start == std::string_view::npos) return std::nullopt;
    size_t end = start;
    while (end < upperFormat.size() && upperFormat[end] == letter) ++end;
    return Run{start, end - start};
}

// Up to `length` characters of `text` from `start`, fewer (or none) where the
// text is shorter: a date text shorter than its format must reach the
// length comparison, not read past its end.
std::string Slice(std::string_view text, size_t start, size_t length) {
    if (start >= text.size()) return {};
    return std::string(text.substr(start, length));
}

// A day or month number in a field of `width` characters, right-aligned and
// blank-filled; in a two-character field a number below 10 starts with `pad`.
void WriteNumber(std::string& out, int32_t value, size_t width, char pad) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    if (width == 2 && value < 10) digits[0] = pad;
    out += digits;
}

void UpperAll(std::string& name) {
    for (char& c : name) c = UpperChar(c);
}

// A name written from a run of 4 or more letters: of the run's last four
// characters an upper-case first one capitalises the name, an upper-case
// second one upper-cases all of it.
std::string LongNameByRun(std::string name, std::string_view run, char upperLetter) {
    std::string_view lastFour = run.substr(run.size() - 4);
    if (lastFour[1] == upperLetter) {
        UpperAll(name);
    } else if (lastFour[0] == upperLetter && !name.empty()) {
        name[0] = UpperChar(name[0]);
    }
    return name;
}

// The first three letters of a name, each upper-cased when the run character
// in the same place is the upper-case letter. A run shorter than three (a W
// run of one or two) lends its last character to the places it does not
// reach, so "W" and "WW" give "SAT", "w" and "Ww" give "Sat".
std::string ShortNameByRun(std::string_view name, std::string_view run, char upperLetter) {
    std::string shortName(name.substr(0, 3));
    for (size_t k = 0; k < shortName.size(); ++k) {
        char runChar = k < run.size() ? run[k] : run.back();
        if (runChar == upperLetter) shortName[k] = UpperChar(shortName[k]);
    }
    return shortName;
}

const char* OrdinalSuffix(int32_t day) {
    switch (day) {
        case 1: case 21: case 31: return "st";
        case 2: case 22: return "nd";
        case 3: case 23: return "rd";
        default: return "th";
    }
}

// The length of the full month name (upper case) that starts at `place` in
// `s`, 0 when none does.
size_t MonthNameLengthAt(std::string_view s, size_t place) {
    if (place > s.size()) return 0;
    for (int m = 1; m <= 12; ++m) {
        std::string name = text::UpperCase(Lib1String(kMonthNameBase + m));
        if (s.substr(place).starts_with(name)) return name.size();
    }
    return 0;
}

// Quoted text of an upper-cased date text `s` and format `f`: s gets a caret
// wherever f has one, so that both carry the literal in the same places, then
// the sections are blanked in both (carets included). The literal itself is
// never compared.
//
// A full month name takes its own length in s but four places in f. Carets
// after a four-letter month run are therefore moved by the difference when a
// month name stands at the run's place in s; otherwise the literal would be
// blanked beside its place and eat into the neighbouring field (reading
// "May the 27 1993" as 7 May). Where name and run are equally long, or no
// quote follows the run, this is the plain position-by-position insertion.
// The carets may make s longer than 255 characters, only in a text that
// cannot match its format.
void AlignQuotedText(std::string& s, std::string& f) {
    std::vector<size_t> carets;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '^') {
            ++i;
            continue;
        }
        size_t close = f.find('^', i + 1);
        size_t end = close == std::string::npos ? f.size() : close + 1;
        carets.push_back(i);
        if (close != std::string::npos) carets.push_back(close);
        std::fill(f.begin() + static_cast<std::ptrdiff_t>(i),
                  f.begin() + static_cast<std::ptrdiff_t>(end), ' ');
        i = end;
    }
    std::optional<Run> monthRun = FirstRun(f, 'M');
    std::optional<std::ptrdiff_t> nameShift;  // known at the first caret after the run
    for (size_t k : carets) {
        std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k);
        if (monthRun && monthRun->length == 4 && k > monthRun->start) {
            if (!nameShift) {
                size_t nameLength = MonthNameLengthAt(s, monthRun->start);
                nameShift = nameLength == 0 ? 0 : static_cast<std::ptrdiff_t>(nameLength) - 4;
            }
            at += *nameShift;
        }
        size_t place = std::min(static_cast<size_t>(std::max<std::ptrdiff_t>(at, 0)), s.size());
        s.insert(place, 1, '^');
    }
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '^') {
            ++i;
            continue;
        }
        size_t close = s.find('^', i + 1);
        size_t end = close == std::string::npos ? s.size() : close + 1;
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(i),
                  s.begin() + static_cast<std::ptrdiff_t>(end), ' ');
        i = end;
    }
}

std::string QuotedFormat(std::string_view format) {
    return "Date format string \"" + std::string(format) + "\"";
}

}  // namespace

// Texts given to this unit stand for length-prefixed texts: every input is
// cut to its first 255 characters before use, and every text returned
// (results and messages) is cut to 255 characters.

int32_t GregorianCutover() {
    // Converted while the cut-over is still the largest value, so that the
    // conversion of 1582-10-04 is not itself shifted.
    static const int32_t cutover =
        DayNumberAgainst({1582, 10, 4}, std::numeric_limits<int32_t>::max());
    return cutover;
}

bool IsLeapYear(int year) {
    if (year == 4) return false;
    if (year < 1582 || year % 100 != 0) return year % 4 == 0;
    return (year / 100) % 4 == 0;
}

bool CheckCanonicalDate(std::string_view text, std::string* message) {
    int fault = CanonicalDateFault(CutToShortText(text), nullptr);
    if (fault != 0) {
        SetCatalogMessage(message, fault);
        return false;
    }
    SetMessage(message, "");
    return true;
}

// A text that CheckCanonicalDate refuses gives 0, so that no field outside
// its range reaches the month table.
int32_t DateToDayNumber(std::string_view canonical) {
    DateFields fields;
    if (CanonicalDateFault(CutToShortText(canonical), &fields) != 0) return 0;
    return DayNumberOf(fields);
}

std::string DayNumberToDate(int32_t dayNumber) {
    if (dayNumber < 1 || dayNumber > LastDayNumber()) return {};
    // Estimate the year, then correct it by whole years: the estimate is off
    // by at most the leap days counted so far.
    int32_t year = std::min<int32_t>(dayNumber / 365 + 1, kLastYear);
    while (year > 1 && DaysBeforeYear(year) >= dayNumber) --year;
    while (year < kLastYear && DaysBeforeYear(year + 1) < dayNumber) ++year;
    int32_t dayOfYear = dayNumber - DaysBeforeYear(year);
    // 1582 lost 5 to 14 October: put them back to count in calendar days.
    if (year == 1582 && dayOfYear > kDayOfYearOfCutover) dayOfYear += 10;
    bool leap = IsLeapYear(year);
    int32_t month = 12;
    auto daysBefore = [leap](int32_t m) { return kDaysBeforeMonth[m - 1] + (leap && m > 2 ? 1 : 0); };
    while (month > 1 && dayOfYear <= daysBefore(month)) --month;
    int32_t day = dayOfYear - daysBefore(month);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
    return buffer;
}

std::string MonthName(int month) {
    if (month < 1 || month > 12) return {};
    return Lib1String(kMonthNameBase + month);
}

// The ten dropped days of October 1582 pass CheckCanonicalDate but have no
// day number, so they have no weekday either: the result is empty.
std::string WeekdayName(std::string_view canonical) {
    int32_t n = DateToDayNumber(canonical);
    if (n == 0) return {};
    int32_t r = n % 7;
    return Lib1String(kWeekdayNameBase + (r == 0 ? 7 : r));
}

bool ValidateDateFormat(std::string_view format, std::string* message) {
    std::string_view f = CutToShortText(format);
    // Working copy: quoted text and its opening caret blank, the rest upper case.
    std::string copy(f.size(), ' ');
    bool quoted = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '^') quoted = !quoted;
        copy[i] = quoted ? ' ' : UpperChar(f[i]);
    }
    if (quoted) {
        SetMessage(message, "Unbalanced quote symbols (^) in date format string \"" +
                                std::string(f) + "\".");
        return false;
    }
    if (copy.find_first_of("DMYW") == std::string::npos) {
        SetMessage(message, QuotedFormat(f) + " does not contain any date format symbols.");
        return false;
    }
    std::optional<Run> dayRun, monthRun;
    for (char letter : {'D', 'M', 'Y', 'W'}) {
        std::optional<Run> run = FirstRun(copy, letter);
        if (!run) continue;
        if (copy.find(letter, run->start + run->length) != std::string::npos) {
            char lower = static_cast<char>(letter - 'A' + 'a');
            SetMessage(message, QuotedFormat(f) + " must have contiguous \"" +
                                    std::string(1, letter) + "\", \"" + std::string(1, lower) +
                                    "\" symbols.");
            return false;
        }
        if (letter == 'D') dayRun = run;
        if (letter == 'M') monthRun = run;
    }
    if (dayRun && monthRun && dayRun->length == 1 && monthRun->length == 1 &&
        (dayRun->start + 1 == monthRun->start || monthRun->start + 1 == dayRun->start)) {
        SetMessage(message,
                   QuotedFormat(f) +
                       " may produce ambiguous dates (e.g. does 111 = 1 11 or 11 1). Use "
                       "multiple \"D\" or \"M\" symbols or some delimiting text between the "
                       "symbols.");
        return false;
    }
    SetMessage(message, "");
    return true;
}

std::string FormatDate(std::string_view canonical, std::string_view format,
                       std::string* message) {
    std::string_view t = CutToShortText(canonical);
    std::string_view f = CutToShortText(format);
    DateFields date;
    if (int fault = CanonicalDateFault(t, &date); fault != 0) {
        SetCatalogMessage(message, fault);
        return {};
    }
    std::string out;
    bool day = false, month = false, year = false, weekday = false;  // runs honoured
    std::optional<size_t> suffixAt;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        char upper = UpperChar(c);
        if (IsRunLetter(upper)) {
            size_t end = i;
            while (end < f.size() && UpperChar(f[end]) == upper) ++end;
            std::string_view run = f.substr(i, end - i);
            bool& honoured = upper == 'D' ? day : upper == 'M' ? month : upper == 'Y' ? year : weekday;
            bool afterUnderscore = i > 0 && f[i - 1] == '_';
            i = end;
            if (honoured) {  // a later run of the same letter is literal text
                out += run;
                continue;
            }
            honoured = true;
            switch (upper) {
                case 'D':
                    WriteNumber(out, date.day, afterUnderscore ? 2 : run.size(),
                                afterUnderscore ? ' ' : '0');
                    break;
                case 'M':
                    if (run.size() <= 2) {
                        WriteNumber(out, date.month, afterUnderscore ? 2 : run.size(),
                                    afterUnderscore ? ' ' : '0');
                    } else if (run.size() == 3) {
                        out += ShortNameByRun(MonthName(date.month), run, 'M');
                    } else {
                        out += LongNameByRun(MonthName(date.month), run, 'M');
                    }
                    break;
                case 'Y': {
                    size_t digits = std::min<size_t>(run.size(), 4);
                    out += FourDigits(date.year).substr(4 - digits);
                    break;
                }
                case 'W':
                    if (run.size() <= 3) {
                        out += ShortNameByRun(WeekdayName(t), run, 'W');
                    } else {
                        out += LongNameByRun(WeekdayName(t), run, 'W');
                    }
                    break;
            }
            continue;
        }
        if (c == '^') {
            size_t close = f.find('^', i + 1);
            if (close == std::string_view::npos) {
                out += f.substr(i + 1);
                break;
            }
            out += f.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == '~') {
            suffixAt = out.size();
        } else if (c != '_') {
            out += c;
        }
        ++i;
    }
    if (day && suffixAt) out.insert(*suffixAt, OrdinalSuffix(date.day));
    SetMessage(message, "");
    return Cut(std::move(out));
}

std::string ParseDate(std::string_view text, std::string_view format, int centuryPivot,
                      std::string* message) {
    std::string_view sIn = CutToShortText(text);
    std::string_view fIn = CutToShortText(format);
    if (sIn.empty() || fIn.empty()) {
        SetCatalogMessage(message, kEmptyDateOrFormat);
        return {};
    }
    std::string s = text::UpperCase(sIn);
    std::string f = text::UpperCase(fIn);

    AlignQuotedText(s, f);

    auto fail = [message](int number) {
        SetCatalogMessage(message, number);
        return std::string();
    };
    if (f.find('W') != std::string::npos) return fail(kHasWeekday);
    if (f.find('~') != std::string::npos) return fail(kHasSuffix);

    std::string monthText;
    std::optional<Run> monthRun = FirstRun(f, 'M');
    if (!monthRun || monthRun->length > 4) return fail(kNoMonth);
    if (monthRun->length == 1) return fail(kSingleMonthSymbol);
    if (monthRun->length == 2) {
        monthText = Slice(s, monthRun->start, 2);
    } else {
        for (int m = 1; m <= 12; ++m) {
            std::string name = monthRun->length == 3
                                   ? Lib1String(kMonthAbbreviationBase + m)
                                   : text::UpperCase(Lib1String(kMonthNameBase + m));
            size_t at = s.find(name);
            if (at == std::string::npos) continue;
            monthText = FourDigits(m).substr(2);
            if (monthRun->length == 3) {
                s.replace(at, name.size(), name.size(), ' ');
            } else {
                s.replace(at, name.size(), 4, ' ');  // keeps later fields in line with f
            }
            break;
        }
    }

    std::optional<Run> dayRun = FirstRun(f, 'D');
    if (!dayRun) return fail(kNoDay);
    if (dayRun->length == 1) return fail(kSingleDaySymbol);
    std::string dayText = Slice(s, dayRun->start, dayRun->length);

    std::optional<Run> yearRun = FirstRun(f, 'Y');
    if (!yearRun || yearRun->length == 1 || yearRun->length == 3) return fail(kNoFullYear);
    std::string century;
    std::string yearText = Slice(s, yearRun->start, yearRun->length);
    if (yearRun->length == 2) {
        int32_t twoDigits = 0;
        if (!ReadDecimalInteger(yearText, &twoDigits)) {
            SetMessage(message, "Invalid year.");
            return {};
        }
        century = twoDigits < 0 || twoDigits < centuryPivot ? "20" : "19";
    }

    if (s.size() != f.size()) return fail(kInvalidFormat);
    SetMessage(message, "");
    return Cut(century + yearText + monthText + dayText);
}

bool CheckDateText(std::string_view text, std::string_view format, int centuryPivot,
                   std::string* message) {
    std::string parseMessage;
    std::string canonical = ParseDate(text, format, centuryPivot, &parseMessage);
    if (canonical.empty()) {
        SetMessage(message, parseMessage.empty() ? Lib1String(kInvalidFormat) : parseMessage);
        return false;
    }
    return CheckCanonicalDate(std::string_view(canonical).substr(0, 20), message);
}

}  // namespace vn::date
