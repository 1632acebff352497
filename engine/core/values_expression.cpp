#include "engine/core/values_expression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/names.h"
#include "engine/core/open_table.h"
#include "engine/core/row_write.h"

namespace vn::engine {

namespace {

using text::Quoted;

using text::IsWhite;

std::size_t SkipWhite(std::string_view text, std::size_t i) {
    while (i < text.size() && IsWhite(text[i])) ++i;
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

// The column name of the pair that starts at `i` (past the blanks): the
// text up to the first "=" at or after `i`, trimmed, and a qualified name loses
// the blanks around its dot ("Drink . Name" names Drink.Name). `packed`
// holds the name when it had to be rebuilt. False when no "=" follows;
// `equals` is where it stands.
bool ColumnNameOf(std::string_view text, std::size_t i, std::string& packed,
                  std::string_view& name, bool& dotted, std::size_t& equals) {
    equals = text.find('=', i);
    if (equals == std::string_view::npos) return false;
    std::size_t end = equals;
    while (end > i && IsWhite(text[end - 1])) --end;
    name = text.substr(i, end - i);
    dotted = name.find('.') != std::string_view::npos;
    if (!dotted) return true;
    packed.clear();
    packed.reserve(name.size());
    for (char c : name)
        if (!IsWhite(c)) packed += c;
    name = packed;
    return true;
}

// SameName; a byte equal as written is settled before the case is folded
// (a values expression mostly spells its names as the catalog does).
inline bool SameColumnName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && text::UpperChar(a[i]) != text::UpperChar(b[i])) return false;
    return true;
}

// The visible column a name resolves to among the cursor's columns
// (`qualified`: the name holds a dot), null after the message.
const ColumnRef* SearchColumn(SessionRecord& session, const OpenTable& table,
                              std::string_view tableName, std::string_view name, bool qualified) {
    const ColumnRef* found = nullptr;
    for (const ColumnRef& ref : table.columnRefs) {
        if (!ref.visible) continue;
        if (qualified) {
            if (SameColumnName(ref.qualifiedName, name)) {
                found = &ref;
                break;
            }
            continue;
        }
        if (!SameColumnName(ref.name, name)) continue;
        if (found) {
            AppendError(session, "Column name " + Quoted(name) +
                                     " is ambiguous (two or more columns in the table have the "
                                     "same name. Use the \"TableName . ColumnName\" format.");
            return nullptr;
        }
        found = &ref;
    }
    if (!found)
        AppendError(session, "Column " + Quoted(name) + " does not exist in table " +
                                 Quoted(tableName) + ".");
    return found;
}

// The map position of the column a name resolves to; false after the
// message. The cursor's names found last (FindCursorColumn's, which follows
// the same rules) answer first; a name searched here joins them.
bool ResolveColumn(SessionRecord& session, OpenTable& table, std::string_view tableName,
                   std::string_view name, bool qualified, std::size_t& position) {
    const ColumnRef* found = nullptr;
    for (const OpenTable::RecentColumn& recent : table.recentColumns)
        if (recent.ref && recent.name == name) {
            found = recent.ref;
            break;
        }
    if (!found) {
        found = SearchColumn(session, table, tableName, name, qualified);
        if (!found) return false;
        FindCursorColumn(session, table, name);  // finds it again, and keeps it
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
    // The list's elements are reused from the last parse where it has them
    // (a run of adds hands the same list in again), each set as a new pair
    // would be; `count` of them are this parse's, and the rest go at the
    // end.
    std::size_t count = 0;
    auto finish = [&](bool ok) {
        pairs.resize(count);
        return ok;
    };
    std::string packed;
    std::size_t i = SkipWhite(text, 0);
    for (;;) {
        std::string_view name;
        bool qualified = false;
        std::size_t equals = 0;
        if (!ColumnNameOf(text, i, packed, name, qualified, equals)) {
            AppendError(session, "Error adding row to " + Quoted(tableName) +
                                     " - \"=\" expected in set expression.");
            return finish(false);
        }
        std::size_t position = 0;
        if (!ResolveColumn(session, table, tableName, name, qualified, position))
            return finish(false);

        std::size_t start = SkipWhite(text, equals + 1);
        std::size_t next = 0;  // where the text after this pair begins
        std::string_view value;
        if (start < text.size() && text[start] == '^') {
            const std::size_t close = text.find('^', start + 1);
            if (close == std::string_view::npos) {
                AppendError(session, kClosingCaretExpected);
                return finish(false);
            }
            value = form == ValuesForm::Add ? text.substr(start + 1, close - start - 1)
                                            : text.substr(start, close - start + 1);
            next = NextSeparator(text, close + 1);
        } else {
            next = NextSeparator(text, start);
            value = text::TrimWhite(text.substr(start, next - start));
        }

        if (count == pairs.size()) pairs.emplace_back();
        SetPair& pair = pairs[count++];
        pair.position = position;
        pair.column = table.columns[position].column;
        pair.text.clear();
        pair.atoms.clear();
        if (form == ValuesForm::Add) {
            pair.kind = SetPair::Kind::Literal;
            pair.literal = value;
        } else {
            pair.kind = SetPair::Kind::Expression;
            pair.literal = std::string_view();
            if (!ParseUpdateValue(session, table, value, pair.atoms)) {
                --count;
                return finish(false);
            }
        }

        if (next >= text.size()) return finish(true);
        i = SkipWhite(text, next + 1);
        if (i >= text.size()) return finish(true);  // a trailing comma
    }
}

bool NamesItsColumn(const OpenTable& table, std::size_t position) {
    if (position >= table.columns.size() || !table.columns[position].column) return false;
    const std::string_view name = table.columns[position].column->name;
    if (name.empty()) return false;
    for (char c : name)
        if (IsWhite(c) || c == '=' || c == ',' || c == '^' || c == '.') return false;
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
    // The text right-aligned in the field, built in place and stored once.
    char text[256 + sizeof reversed];
    const std::size_t padding = field > length ? field - length : 0;
    std::memset(text, ' ', padding);
    for (std::size_t k = 0; k < length; ++k) text[padding + k] = reversed[length - 1 - k];
    stored.assign(text, padding + length);
    return true;
}

}  // namespace

bool NumericStoredForm(std::string_view value, const ColumnDef& column, std::string& stored) {
    stored.clear();
    if (std::all_of(value.begin(), value.end(), IsWhite)) return true;  // TrimWhite(value) empty
    if (ExactDecimalStoredForm(value, column.Width(), column.Decimals(), stored)) return true;
    double number = 0;
    if (!text::TextToReal(value, &number) || !std::isfinite(number)) return false;
    stored = FormatNumber(number, column.Width(), column.Decimals());
    return true;
}

bool IsValidDigitDate(std::string_view digits) {
    if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), text::IsAsciiDigit))
        return false;
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t k = from; k < from + count; ++k) value = value * 10 + (digits[k] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(4, 2);
    const int day = number(6, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kMonthDays[month - 1]) return false;
    return month != 2 || day < 29 || date::IsLeapYear(year);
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
