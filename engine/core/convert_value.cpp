// ConvertValue: one stored value of an old column in the stored form of the
// column that replaces it when a table is restructured.
//
// The table's three policies decide what a value that does not fit, or
// cannot be converted, becomes: 1 an error, 2 the new column's default text,
// 3 (character overflows only) the value cut to the new width; the numeric
// and conversion policies treat 3 as 1. Conversions, old kind by new kind:
//
//   from \ to  Character        Numeric          Date             AutoKey
//   Character  kept (chars)     read (conv),     read in the      refused
//                               width (numeric)  session format
//   Numeric    written whole    kept (numeric)   whole numbers    refused
//   Date       session format   day number       kept             refused
//   AutoKey    written whole    kept             as Numeric       kept
//
// An empty value (after its trailing blanks are removed) is not converted:
// the result is empty and the caller makes no assignment for it.
#include <cmath>
#include <string>

#include "common/date.h"
#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/error_text.h"
#include "engine/core/row_write.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/values_expression.h"

namespace vn::engine {

namespace {

constexpr std::string_view kCanonicalFormat = "YYYYMMDD";
constexpr std::string_view kTooWideToFit = "Data is too wide to fit in column.";

constexpr int16_t kPolicyDefault = 2;
constexpr int16_t kPolicyTruncate = 3;

using text::Quoted;

bool IsCanonicalFormat(std::string_view format) { return format == kCanonicalFormat; }

class Conversion {
public:
    Conversion(SessionRecord& session, const ColumnDef& to, const TableDef& table,
               std::string_view value, std::string& converted)
        : session_(session), to_(to), table_(table), value_(value), converted_(converted) {}

    // The conversion failed: the message, then the line naming the value.
    bool Fail(std::string_view message) {
        converted_.clear();
        AppendError(session_, message);
        AppendError(session_, "Error converting data " + Quoted(value_) + " in column " +
                                  Quoted(to_.name) + ".");
        return false;
    }
    bool Default() {
        converted_ = to_.defaultText;
        return true;
    }
    bool Keep(std::string_view text) {
        converted_.assign(text);
        return true;
    }
    // A value that cannot be converted, under the conversion policy.
    bool NotConvertible(std::string_view message) {
        return table_.options.conversionErrors == kPolicyDefault ? Default() : Fail(message);
    }
    // A converted value too wide for the new column, under the numeric policy.
    bool NumericOverflow(std::string_view message) {
        return table_.options.numericOverflows == kPolicyDefault ? Default() : Fail(message);
    }
    // The AutoKey form of the numeric policy: any value but 1, 2 and 3 keeps
    // the value as it is.
    bool AutoKeyOverflow(std::string_view message, std::string_view text) {
        switch (table_.options.numericOverflows) {
        case 1:
        case kPolicyTruncate:
            return Fail(message);
        case kPolicyDefault:
            return Default();
        default:
            return Keep(text);
        }
    }
    bool Fits(std::string_view text) const {
        return text.size() <= static_cast<std::size_t>(std::max<int16_t>(to_.Width(), 0));
    }

    SessionRecord& session() { return session_; }
    const ColumnDef& to() const { return to_; }
    const TableDef& table() const { return table_; }
    std::string_view value() const { return value_; }

private:
    SessionRecord& session_;
    const ColumnDef& to_;
    const TableDef& table_;
    std::string value_;
    std::string& converted_;
};

bool FromCharacter(Conversion& c) {
    const std::string_view v = c.value();
    const ColumnDef& to = c.to();
    switch (to.type) {
    case ColumnType::Character:
        if (c.Fits(v)) return c.Keep(v);
        switch (c.table().options.characterOverflows) {
        case kPolicyDefault:
            return c.Default();
        case kPolicyTruncate:
            return c.Keep(v.substr(0, static_cast<std::size_t>(std::max<int16_t>(to.Width(), 0))));
        default:
            return c.Fail(kTooWideToFit);
        }
    case ColumnType::Numeric: {
        double number = 0;
        if (!text::TextToReal(v, &number) || !std::isfinite(number))
            return c.NotConvertible("Data is not a valid numeric value.");
        const std::string text = FormatNumber(number, to.Width(), to.Decimals());
        if (!c.Fits(text)) return c.NumericOverflow(kTooWideToFit);
        return c.Keep(text);
    }
    case ColumnType::Date: {
        // Read in the session's format; a text already in the stored layout
        // must still be a real date.
        const std::string& format = c.session().defaultDateFormat;
        std::string message;
        std::string canonical =
            IsCanonicalFormat(format)
                ? (date::CheckCanonicalDate(v, &message) ? std::string(v) : std::string())
                : date::ParseDate(v, format, c.session().centuryPivot, &message);
        if (canonical.empty() || !message.empty())
            return c.NotConvertible("Cannot convert the data to date format " + format + ".");
        if (!c.Fits(canonical))
            return c.NumericOverflow("Converted date value " + Quoted(canonical) +
                                     " is too wide to fit in column.");
        return c.Keep(canonical);
    }
    case ColumnType::AutoKey:
        break;
    }
    return c.Fail("Restructure of existing data to an AutoKey is not allowed.");
}

// A whole number read as a day: its CanonicalDate (empty for 0).
bool NumberToDate(Conversion& c, const ColumnDef& from) {
    if (from.Decimals() > 0) return c.Fail("Cannot convert a decimal number to a date.");
    double number = 0;
    if (!text::TextToReal(c.value(), &number) || !std::isfinite(number) || std::fabs(number) > 1e9)
        return c.Fail("Invalid numeric value.");
    const auto day = static_cast<int32_t>(std::lround(number));
    const std::string canonical = date::DayNumberToDate(day);
    if (day != 0 && canonical.empty()) return c.Fail("Invalid numeric value.");
    return c.Keep(canonical);
}

bool FromNumeric(Conversion& c, const ColumnDef& from) {
    const ColumnDef& to = c.to();
    double number = 0;
    const bool isNumber = text::TextToReal(c.value(), &number) && std::isfinite(number);
    switch (to.type) {
    case ColumnType::Character: {
        if (!isNumber) return c.Fail("Invalid numeric value");
        const std::string text = FormatNumber(number, 0, from.Decimals());
        if (!c.Fits(text)) return c.NumericOverflow("Value is too wide to fit in column.");
        return c.Keep(text);
    }
    case ColumnType::Numeric: {
        if (!isNumber) return c.NotConvertible("Data is not a valid numeric value.");
        const std::string text = FormatNumber(number, to.Width(), to.Decimals());
        if (!c.Fits(text)) return c.NumericOverflow(kTooWideToFit);
        return c.Keep(text);
    }
    case ColumnType::Date:
        return NumberToDate(c, from);
    case ColumnType::AutoKey:
        break;
    }
    return c.Fail("Restructure of existing data to an AutoKey is not allowed.");
}

bool FromDate(Conversion& c) {
    const ColumnDef& to = c.to();
    const std::string_view v = c.value();
    switch (to.type) {
    case ColumnType::Character: {
        const std::string& format = c.session().defaultDateFormat;
        std::string text(v);
        if (!IsCanonicalFormat(format)) {
            std::string message;
            text = date::FormatDate(v, format, &message);
            if (!message.empty() || text.empty())
                return c.NotConvertible("Error converting date to default format " + format + ".");
        }
        if (!c.Fits(text)) return c.NumericOverflow("Converted date is too wide to fit in column.");
        return c.Keep(text);
    }
    case ColumnType::Numeric: {
        if (to.Decimals() > 0) return c.Fail("Cannot convert a date to a decimal number.");
        const std::string text = text::IntegerToText(date::DateToDayNumber(v), to.Width());
        if (!c.Fits(text))
            return c.NumericOverflow("Converted Julian value is too large to fit in column.");
        return c.Keep(text);
    }
    case ColumnType::Date:
        return c.Keep(v);
    case ColumnType::AutoKey:
        break;
    }
    return c.Fail("Restructure of existing data to an AutoKey is not allowed.");
}

bool FromAutoKey(Conversion& c, const ColumnDef& from) {
    const ColumnDef& to = c.to();
    double number = 0;
    const bool isNumber = text::TextToReal(c.value(), &number) && std::isfinite(number);
    switch (to.type) {
    case ColumnType::Character: {
        if (!isNumber) return c.Fail("Invalid numeric value for AutoKey");
        const std::string text = FormatNumber(number, 0, from.Decimals());
        if (!c.Fits(text)) return c.AutoKeyOverflow("AutoKey value is too wide to fit in column.", text);
        return c.Keep(text);
    }
    case ColumnType::Numeric: {
        const std::string text = isNumber ? FormatNumber(number, to.Width(), to.Decimals())
                                          : std::string(text::TrimWhite(c.value()));
        if (!c.Fits(text))
            return c.AutoKeyOverflow("AutoKey data is too wide to fit in column.", c.value());
        return c.Keep(text);
    }
    case ColumnType::Date:
        return NumberToDate(c, from);
    case ColumnType::AutoKey:
        return c.Keep(c.value());
    }
    return c.Fail("Invalid column type.");
}

}  // namespace

bool ConvertValue(SessionRecord& session, const ColumnDef& from, const ColumnDef& to,
                  std::string_view value, const TableDef& table, std::string& converted) {
    converted.clear();
    const std::string_view trimmed = text::TrimRight(value);
    Conversion c(session, to, table, trimmed, converted);
    if (!IsColumnTypeCode(from.TypeCode()) || !IsColumnTypeCode(to.TypeCode()))
        return c.Fail("Invalid column type.");
    if (trimmed.empty()) return true;
    switch (from.type) {
    case ColumnType::Character:
        return FromCharacter(c);
    case ColumnType::Numeric:
        return FromNumeric(c, from);
    case ColumnType::Date:
        return FromDate(c);
    case ColumnType::AutoKey:
        return FromAutoKey(c, from);
    }
    return c.Fail("Invalid column type.");
}

}  // namespace vn::engine
