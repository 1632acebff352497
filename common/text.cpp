/*
 * Cuts, trims, scans and converts text without keeping any state between calls. The scanners hold
 * their position in the caller's view and hand back owned strings, while CutToShortText and
 * FileNamePart return views into the caller's text that must not outlive it. The number
 * conversions trim first, then check the whole text, and they store zero before anything can fail.
 * Their pointer forms turn null into an empty view and share the code of the view forms.
 */
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace vn::text {

std::string_view CutToShortText(std::string_view text) {
    return text.substr(0, std::min(text.size(), kShortTextMax));
}

// --- Cursor helpers -------------------------------------------------------

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

bool IsEmpty(std::string_view text) { return text.empty(); }

// The trimmed view points into the text itself, so a separate string is built from it before the
// text is overwritten.
void TrimWhiteInPlace(std::string& text) { text = std::string(TrimWhite(text)); }

std::optional<std::string> NextItem(std::string_view& cursor, char delimiter, size_t limit) {
    std::string_view window = cursor.substr(0, std::min(limit, cursor.size()));
    size_t end = window.find(delimiter);
    std::string_view item = window.substr(0, end);
    // Splitting "name + town" at '+' leaves the cursor on " town". With no delimiter in the window
    // only the window is consumed, so a limit of 4 on "abcdef" leaves "ef". The cursor moves
    // before the item is tested, so a blank item between two delimiters gives nullopt with text
    // still to come; test the cursor to detect the end.
    cursor.remove_prefix(end == std::string_view::npos ? window.size() : end + 1);
    std::string_view trimmed = TrimWhite(item);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

namespace {

bool IsWordChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-'; }

bool InSet(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Takes the leading run of characters for which `belongs` holds.
template <typename Predicate>
std::optional<std::string> TakeRun(std::string_view& cursor, Predicate belongs) {
    size_t n = 0;
    while (n < cursor.size() && belongs(cursor[n])) ++n;
    // Returning before the cursor moves lets the caller try another kind of token at the same
    // place.
    if (n == 0) return std::nullopt;
    std::string run(cursor.substr(0, n));
    cursor.remove_prefix(n);
    return run;
}

}  // namespace

std::optional<std::string> NextWord(std::string_view& cursor) {
    return TakeRun(cursor, IsWordChar);
}

std::optional<std::string> NextRun(std::string_view& cursor, std::string_view set) {
    return TakeRun(cursor, [set](char c) { return InSet(set, c); });
}

std::optional<std::string> ScanUntil(std::string_view& cursor, std::string_view allowed,
                                     std::string_view stop) {
    size_t n = 0;
    // The stop set is tested first, which is what makes it win over the allowed set. With digits
    // allowed and ',' as stop, "12,5" returns "12" and leaves ",5", while "1x," fails at 'x' with
    // the cursor unmoved, since it advances only after the loop.
    while (n < cursor.size() && !InSet(stop, cursor[n])) {
        if (!InSet(allowed, cursor[n])) return std::nullopt;
        ++n;
    }
    std::string passed(cursor.substr(0, n));
    cursor.remove_prefix(n);
    return passed;
}

// --- Length-prefixed texts --------------------------------------------------

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    UpperCaseInPlace(upper);
    return upper;
}

void UpperCaseInPlace(std::string& text) {
    for (char& c : text) c = UpperChar(c);
}


bool ReadDecimalInteger(std::string_view field, int32_t* value) {
    if (value) *value = 0;
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    // Refuses an empty field, one of blanks only and a lone sign.
    if (i == field.size()) return false;
    int64_t magnitude = 0;
    for (; i < field.size(); ++i) {
        if (!IsAsciiDigit(field[i])) return false;
        magnitude = magnitude * 10 + (field[i] - '0');
        // Checking after each digit keeps the 64-bit magnitude from overflowing however long the
        // field is. The bound is one above the largest int32_t because -2147483648 has the
        // magnitude 2147483648.
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    // Without a minus sign, 2147483648 passes the bound in the loop and is refused here.
    if (signedValue > std::numeric_limits<int32_t>::max()) return false;
    if (value) *value = static_cast<int32_t>(signedValue);
    return true;
}

bool TextToInteger(std::string_view text, int32_t* value) {
    std::string_view trimmed = Trim(text);
    if (trimmed.empty()) {
        if (value) *value = 0;
        return true;
    }
    // Trailing blanks are already gone here; ReadDecimalInteger would refuse them.
    return ReadDecimalInteger(trimmed, value);
}

bool TextToInteger(const char* text, int32_t* value) {
    return TextToInteger(text ? std::string_view(text) : std::string_view(), value);
}

namespace {

// A decimal real: [sign] digits [. digits] [e|E [sign] digits], with at least
// one digit in the mantissa. Checked here because std::from_chars would also
// take "inf", "nan" and would refuse a leading '+'.
bool IsDecimalReal(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++digits;
    }
    // The count covers both sides of the point, so "5." and ".5" pass but "." does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i, ++exponentDigits;
        // An exponent mark needs digits after it: "1e" and "1e+" fail.
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

}  // namespace

bool TextToReal(std::string_view text, double* value) {
    if (value) *value = 0;
    std::string_view trimmed = Trim(text);
    if (trimmed.empty()) return true;
    if (!IsDecimalReal(trimmed)) return false;
    std::string_view unsignedPart = trimmed;
    bool negative = false;
    // The sign is taken off here and applied to the result, so that '+' and '-' follow the same
    // path.
    if (unsignedPart[0] == '+' || unsignedPart[0] == '-') {
        negative = unsignedPart[0] == '-';
        unsignedPart.remove_prefix(1);
    }
    double result = 0;
    auto [end, error] =
        std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), result);
    // A number such as "1e999" has a valid form but does not fit a double; it fails here and the
    // caller's value stays 0.
    if (error != std::errc() || end != unsignedPart.data() + unsignedPart.size()) return false;
    if (value) *value = negative ? -result : result;
    return true;
}

bool TextToReal(const char* text, double* value) {
    return TextToReal(text ? std::string_view(text) : std::string_view(), value);
}

std::string IntegerToText(int32_t value, int width) {
    std::string digits = std::to_string(value);
    // The sign of the width is tested before the cast, because a negative width would turn into a
    // huge size_t. 42 in width 5 gets three blanks in front.
    size_t field = width > 0 ? std::min(static_cast<size_t>(width), kIntegerTextMax) : 0;
    if (digits.size() < field) digits.insert(0, field - digits.size(), ' ');
    return digits;
}

// --- NUL-terminated texts ---------------------------------------------------

void TrimLeftCString(char* text) {
    if (!text) return;
    size_t first = 0;
    while (text[first] == ' ') ++first;
    // Source and target overlap, hence memmove; the extra byte carries the terminating NUL.
    if (first > 0) std::memmove(text, text + first, std::strlen(text + first) + 1);
}

void TrimRightCString(char* text) {
    if (!text) return;
    size_t last = std::strlen(text);
    while (last > 0 && IsWhite(text[last - 1])) --last;
    text[last] = '\0';
}

void TrimCString(char* text) {
    // The two passes differ: control characters such as a tab are dropped at the end but stay at
    // the start.
    TrimRightCString(text);
    TrimLeftCString(text);
}

// --- File names -------------------------------------------------------------

std::string_view FileNamePart(std::string_view path) {
    size_t cut = path.rfind('\\');
    // The colon counts only when there is no backslash, as in "C:A.TXT". A path that ends in its
    // separator gives an empty view.
    if (cut == std::string_view::npos) cut = path.rfind(':');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool IsValidFileNameText(std::string_view text) {
    // The dot, the blank and the path separators are not in the set, so "DATA.TXT" is refused.
    static constexpr std::string_view kPunctuation = "!#$%&'()-^_{}~`@";
    if (text.empty()) return false;
    for (char c : text)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && !InSet(kPunctuation, c)) return false;
    return true;
}

bool IsValidFileNameText(const char* text) {
    return text != nullptr && IsValidFileNameText(std::string_view(text));
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace vn::text
