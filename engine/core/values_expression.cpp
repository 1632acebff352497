#include "engine/core/values_expression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"

namespace vn::engine {

namespace {

using text::Quoted;

std::size_t SkipWhite(std::string_view text, std::size_t i) {
    while (i < text.size() && text::IsWhite(text[i])) ++i;
    return i;
}

// The next comma at or after `i` that is not inside ^...^ (text.size() when
// there is none).
std::size_t NextSeparator(std::string_view text, std::size_t i) {
    bool quoted = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '^')
            quoted = !quoted;
        else if (text[i] == ',' && !quoted)
            return i;
    }
    return text.size();
}

// The column name before "=": trimmed, and a qualified name loses the blanks
// around its dot ("Drink . Name" names Drink.Name). `packed` holds the name
// when it had to be rebuilt.
std::string_view ColumnNameOf(std::string_view text, std::string& packed) {
    const std::string_view name = text::TrimWhite(text);
    if (name.find('.') == std::string_view::npos) return name;
    packed.clear();
    packed.reserve(name.size());
    for (char c : name)
        if (!text::IsWhite(c)) packed += c;
    return packed;
}

// The map position of the column a name resolves to among the visible
// columns; false after the message.
bool ResolveColumn(SessionRecord& session, const OpenTable& table, std::string_view tableName,
                   std::string_view name, std::size_t& position) {
    const bool qualified = name.find('.') != std::string::npos;
    const ColumnRef* found = nullptr;
    for (const ColumnRef& ref : table.columnRefs) {
        if (!ref.visible) continue;
        if (qualified) {
            if (SameName(ref.qualifiedName, name)) {
                found = &ref;
                break;
            }
            continue;
        }
        if (!SameName(ref.name, name)) continue;
        if (found) {
            AppendError(session, "Column name " + Quoted(name) +
                                     " is ambiguous (two or more columns in the table have the "
                                     "same name. Use the \"TableName . ColumnName\" format.");
            return false;
        }
        found = &ref;
    }
    if (!found) {
        AppendError(session, "Column " + Quoted(name) + " does not exist in table " +
                                 Quoted(tableName) + ".");
        return false;
    }
    position = table.PositionOf(*found);
    return position < table.columns.size() && table.columns[position].column;
}

// An update value: one value expression and nothing after it.
bool ParseUpdateValue(SessionRecord& session, OpenTable& table, std::string_view value,
                      AtomList& atoms) {
    std::size_t pos = 0;
    if (!ParseExpression(session, &table.conditions, value, &pos, &atoms)) return false;
    pos = SkipWhite(value, pos);
    if (pos < value.size()) {
        atoms.clear();
        AppendError(session, SyntaxErrorText(value, pos + 1,
                                             "end of value expected in set expression."));
        return false;
    }
    return true;
}

}  // namespace

bool ParseValuesExpression(SessionRecord& session, OpenTable& table, std::string_view tableName,
                           std::string_view text, ValuesForm form, SetPairList& pairs) {
    pairs.clear();
    pairs.reserve(table.columns.size());
    std::string packed;
    std::size_t i = 0;
    for (;;) {
        i = SkipWhite(text, i);
        const std::size_t equals = text.find('=', i);
        if (equals == std::string_view::npos) {
            AppendError(session, "Error adding row to " + Quoted(tableName) +
                                     " - \"=\" expected in set expression.");
            return false;
        }
        std::size_t position = 0;
        if (!ResolveColumn(session, table, tableName,
                           ColumnNameOf(text.substr(i, equals - i), packed), position))
            return false;

        std::size_t start = SkipWhite(text, equals + 1);
        std::size_t next = 0;  // where the text after this pair begins
        std::string_view value;
        if (start < text.size() && text[start] == '^') {
            const std::size_t close = text.find('^', start + 1);
            if (close == std::string_view::npos) {
                AppendError(session, kClosingCaretExpected);
                return false;
            }
            value = form == ValuesForm::Add ? text.substr(start + 1, close - start - 1)
                                            : text.substr(start, close - start + 1);
            next = NextSeparator(text, close + 1);
        } else {
            next = NextSeparator(text, start);
            value = text::TrimWhite(text.substr(start, next - start));
        }

        SetPair& pair = pairs.emplace_back();
        pair.position = position;
        pair.column = table.columns[position].column;
        if (form == ValuesForm::Add) {
            pair.kind = SetPair::Kind::Literal;
            pair.literal = value;
        } else {
            pair.kind = SetPair::Kind::Expression;
            if (!ParseUpdateValue(session, table, value, pair.atoms)) {
                pairs.pop_back();
                return false;
            }
        }

        if (next >= text.size()) return true;
        i = next + 1;
        if (SkipWhite(text, i) >= text.size()) return true;  // a trailing comma
    }
}

bool NamesItsColumn(const OpenTable& table, std::size_t position) {
    if (position >= table.columns.size() || !table.columns[position].column) return false;
    const std::string_view name = table.columns[position].column->name;
    if (name.empty()) return false;
    for (char c : name)
        if (text::IsWhite(c) || c == '=' || c == ',' || c == '^' || c == '.') return false;
    // ResolveColumn's search: the only visible column of that name.
    const ColumnRef* found = nullptr;
    for (const ColumnRef& ref : table.columnRefs) {
        if (!ref.visible || !SameName(ref.name, name)) continue;
        if (found) return false;
        found = &ref;
    }
    return found && table.PositionOf(*found) == position;
}

// ---- Stored forms ---------------------------------------------------------

namespace {

// The digits of `scaled` / 10^decimals, lowest first, with the point before
// the units digit and at least one digit before it; returns the count.
template <class Unsigned>
std::size_t WriteDigitsReversed(Unsigned scaled, int decimals, char* text) {
    std::size_t n = 0;
    int place = 0;
    do {
        if (place == decimals && decimals > 0) text[n++] = '.';
        text[n++] = static_cast<char>('0' + static_cast<int>(scaled % 10));
        scaled /= 10;
        ++place;
    } while (scaled != 0 || place <= decimals);
    return n;
}

// The decimal text of a non-negative finite number rounded to `decimals`
// places, exactly as "%.*f" writes it under the default rounding mode (the
// exact binary value, ties to even), without the formatted print: the
// number is m * 2^e, so m * 10^decimals / 2^-e is rounded as an integer.
// The text goes to `digits` (room for kFixedDigits characters), its length
// to `length`. False (nothing written) outside the range this covers (more
// than 18 decimals, or 2^64 and above); the caller then prints it.
constexpr std::size_t kFixedDigits = 48;  // 2^64 * 10^18 has 39 digits
bool WriteFixed(double magnitude, int decimals, char* digits, std::size_t& length) {
    if (decimals > 18 || !(magnitude < 18446744073709551616.0)) return false;
    using Wide = unsigned __int128;
    Wide power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    Wide scaled = 0;  // the number times 10^decimals, rounded
    if (magnitude != 0) {
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent);  // [0.5, 1)
        const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
        const int shift = 53 - exponent;  // magnitude = mantissa / 2^shift
        if (shift <= 0) {
            scaled = (static_cast<Wide>(mantissa) << -shift) * power;
        } else if (shift < 120) {
            const Wide product = static_cast<Wide>(mantissa) * power;
            scaled = product >> shift;
            const Wide rest = product - (scaled << shift);
            const Wide half = static_cast<Wide>(1) << (shift - 1);
            if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
        }
        // A shift of 120 or more: the number is below 2^-67, and times
        // 10^18 still below one half, so it rounds to 0.
    }
    length = scaled <= UINT64_MAX
                 ? WriteDigitsReversed(static_cast<uint64_t>(scaled), decimals, digits)
                 : WriteDigitsReversed(scaled, decimals, digits);
    std::reverse(digits, digits + length);
    return true;
}

}  // namespace

std::string FormatNumber(double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    if (width < 0) width = 0;
    if (width > 255) width = 255;
    // One step away from zero settles exact ties (2.5, 0.125) away from zero
    // without moving any other value across a rounding boundary.
    double nudged = value;
    if (value > 0)
        nudged = std::nextafter(value, HUGE_VAL);
    else if (value < 0)
        nudged = std::nextafter(value, -HUGE_VAL);
    // The widest text: a sign, 309 digits, the point and 60 decimals.
    char buffer[400];
    static_assert(sizeof buffer > kFixedDigits);
    std::string_view digits;
    std::size_t length = 0;
    if (std::isfinite(nudged) && WriteFixed(std::fabs(nudged), decimals, buffer + 1, length)) {
        const bool negative = std::signbit(nudged);
        if (negative) buffer[0] = '-';
        digits = std::string_view(negative ? buffer : buffer + 1, length + (negative ? 1 : 0));
    } else {
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, nudged);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::string();
        digits = std::string_view(buffer, static_cast<std::size_t>(n));
    }
    if (!digits.empty() && digits[0] == '-' &&
        digits.find_first_not_of("-0.") == std::string_view::npos)
        digits.remove_prefix(1);
    const std::size_t padding = digits.size() < static_cast<std::size_t>(width)
                                    ? static_cast<std::size_t>(width) - digits.size()
                                    : 0;
    std::string text(padding, ' ');
    text.append(digits);
    return text;
}

namespace {

// The stored form of a plain decimal text, [sign] digits [. digits] between
// blanks, whose value times 10^decimals is a whole number N below 10^15 (at
// most `decimals` places given), written straight from its digits: N with
// the point before its last `decimals` digits, right-aligned in the width.
// That is what reading the text as a real and writing it with FormatNumber
// gives: the real read lies within half a step (2^-53 relatively) of the
// value, the one step away from zero FormatNumber takes adds at most 2^-52,
// so N / 10^decimals is missed by less than 0.34 * 10^-decimals and the
// rounding to `decimals` places comes back to it. False (nothing written)
// for any other text; the caller then takes the general way.
constexpr uint64_t kExactDecimalBound = 1000000000000000;  // 10^15
constexpr int kExactDecimalPlaces = 15;

bool ExactDecimalStoredForm(std::string_view value, int width, int decimals,
                            std::string& stored) {
    if (decimals < 0) decimals = 0;
    if (decimals > kExactDecimalPlaces) return false;
    const std::string_view number = text::Trim(value);
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
        negative = number[i] == '-';
        ++i;
    }
    uint64_t scaled = 0;
    std::size_t digits = 0;
    for (; i < number.size() && text::IsAsciiDigit(number[i]); ++i, ++digits) {
        scaled = scaled * 10 + static_cast<uint64_t>(number[i] - '0');
        if (scaled >= kExactDecimalBound) return false;
    }
    int places = 0;
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && text::IsAsciiDigit(number[i]); ++i, ++digits, ++places) {
            if (places == decimals) return false;
            scaled = scaled * 10 + static_cast<uint64_t>(number[i] - '0');
            if (scaled >= kExactDecimalBound) return false;
        }
    }
    if (digits == 0 || i != number.size()) return false;
    for (; places < decimals; ++places) {
        scaled *= 10;
        if (scaled >= kExactDecimalBound) return false;
    }
    // Room for 15 digits, a leading zero, the point and the sign.
    char reversed[24];
    std::size_t length = WriteDigitsReversed(scaled, decimals, reversed);
    if (negative && scaled != 0) reversed[length++] = '-';
    const std::size_t field = static_cast<std::size_t>(std::clamp(width, 0, 255));
    stored.assign(field > length ? field - length : 0, ' ');
    for (std::size_t k = length; k > 0; --k) stored += reversed[k - 1];
    return true;
}

}  // namespace

bool NumericStoredForm(std::string_view value, const ColumnDef& column, std::string& stored) {
    stored.clear();
    if (text::TrimWhite(value).empty()) return true;
    if (ExactDecimalStoredForm(value, column.Width(), column.Decimals(), stored)) return true;
    double number = 0;
    if (!text::TextToReal(value, &number) || !std::isfinite(number)) return false;
    stored = FormatNumber(number, column.Width(), column.Decimals());
    return true;
}

bool PutField(std::vector<uint8_t>& row, int32_t offset, const ColumnDef& column,
              std::string_view value) {
    const std::size_t width = static_cast<std::size_t>(column.Width() > 0 ? column.Width() : 0);
    if (value.size() > width) return false;
    if (offset < 0 || static_cast<std::size_t>(offset) + width > row.size()) return false;
    uint8_t* field = row.data() + offset;
    std::memset(field, ' ', width);
    if (!value.empty()) std::memcpy(field, value.data(), value.size());
    return true;
}

std::string TooWideMessage(const ColumnDef& column) {
    return "Data is too wide for column " + Quoted(column.name) + ".";
}

}  // namespace vn::engine
