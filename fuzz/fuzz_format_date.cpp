// FormatDate with a date from the first 8 bytes (used as they stand when they
// form a canonical date, else their first four bytes pick a day number) and
// the rest as the format.
//
// Where the format is certain to read back, ParseDate must give the date
// again: a valid format with no W, '~' or '_', whose day run is 2 long, month
// run 2 to 4 and year run 4 (outside quotes), that leaves room for the
// longest month name, and, when the month is a name, with no other letters
// outside quotes (ParseDate looks for the name anywhere in the text).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/date.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

size_t RunLength(const std::string& copy, char letter) {
    size_t start = copy.find(letter);
    if (start == std::string::npos) return 0;
    size_t end = start;
    while (end < copy.size() && copy[end] == letter) ++end;
    return end - start;
}

bool MustReadBack(std::string_view format) {
    if (format.size() > 250) return false;
    if (format.find_first_of("Ww~_") != std::string_view::npos) return false;
    if (!vn::date::ValidateDateFormat(format, nullptr)) return false;
    // Quoted text (carets included) blanked, the rest upper-cased.
    std::string copy(format.size(), ' ');
    bool quoted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        bool caret = format[i] == '^';
        if (caret) quoted = !quoted;
        copy[i] = (quoted || caret) ? ' ' : Upper(format[i]);
    }
    size_t day = RunLength(copy, 'D'), month = RunLength(copy, 'M'), year = RunLength(copy, 'Y');
    if (day != 2 || month < 2 || month > 4 || year != 4) return false;
    if (month >= 3) {
        for (char c : copy)
            if (IsLetter(c) && c != 'D' && c != 'M' && c != 'Y') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    std::string date(reinterpret_cast<const char*>(data), 8);
    std::string_view format(reinterpret_cast<const char*>(data) + 8, size - 8);

    if (!vn::date::CheckCanonicalDate(date, nullptr)) {
        uint32_t picked;
        std::memcpy(&picked, data, sizeof picked);
        int32_t last = vn::date::DateToDayNumber("99991231");
        date = vn::date::DayNumberToDate(static_cast<int32_t>(picked % last) + 1);
        if (date.empty()) __builtin_trap();
    }

    std::string message = "unset";
    std::string out = vn::date::FormatDate(date, format, &message);
    if (!message.empty() || out.size() > 255) __builtin_trap();
    vn::date::FormatDate(std::string_view(reinterpret_cast<const char*>(data), size), format,
                         nullptr);

    if (MustReadBack(format)) {
        std::string normal = vn::date::FormatDate(date, "YYYYMMDD", nullptr);
        std::string parseMessage;
        if (vn::date::ParseDate(out, format, 10, &parseMessage) != normal) __builtin_trap();
    }
    return 0;
}
