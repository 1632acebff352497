/*
 * Writes rows of stored text values to a stdio stream as an aligned table, tab-separated lines or
 * JSON lines. AddRow trims the values, then writes the row at once in the tab and JSON modes but
 * keeps it in held_ in the aligned mode, since the column widths depend on the last row too.
 * Finish must therefore follow the last AddRow: it prints the held table, and in tab mode it adds
 * the header when no row has done so. A column's numeric flag steers trimming, alignment and the
 * JSON form alike. DisplayWidth and JsonString rely on the same UTF-8 check, so malformed bytes
 * are counted and escaped one at a time.
 */
#include "tools/vndb/result_printer.h"

#include <algorithm>

namespace vndb {

namespace {

constexpr const char* kColumnGap = "  ";

// The length of the valid UTF-8 sequence starting at `pos`, 0 when the byte
// there starts none.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t pos) {
    // Callers pass a `pos` inside the text. The lead byte alone gives the length: 0xC3 gives 2,
    // while a stray continuation byte such as 0x80 matches no pattern and gives 0.
    unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t length = c < 0x80             ? 1
                         : (c & 0xE0) == 0xC0 ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 0;
    // Must come before the loop below, which would otherwise read past a sequence cut off by the
    // end of the text.
    if (length == 0 || pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 0;
    // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. The
    // bytes C3 A9 give 3 here, then 3 << 6 | 0x29 = 0xE9.
    uint32_t point = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        point = point << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    // Over-long forms, surrogates and values past the last code point.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the length. The bytes C0 80 decode to 0, below the 0x80 that two bytes
    // must reach, and are refused.
    if (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}

// Bytes of 128 and above do not count as control characters, so multi-byte sequences pass through
// both callers whole.
bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// Control characters would move a terminal's cursor: shown as "?".
std::string ForTerminal(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (IsControl(static_cast<unsigned char>(c))) c = '?';
    return out;
}

// The backslash is doubled so that an escaped tab stays distinct from a value that really holds a
// backslash and a "t". The byte 0x1B becomes "\x1B".
std::string TabsEscaped(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (IsControl(c)) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Takes the line by value in order to cut the padding that a left-aligned last column leaves
// behind.
void PutLine(std::FILE* out, std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

// The fill is counted in characters, not bytes, so a two-byte "é" still lines up. Text wider than
// the column gets no fill; the comparison keeps the unsigned subtraction from wrapping.
std::string Padded(const std::string& text, std::size_t width, bool right) {
    std::size_t shown = DisplayWidth(text);
    std::string fill(shown < width ? width - shown : 0, ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = Utf8SequenceLength(text, pos);
        // A length of 0 still advances by one byte, so the loop ends on malformed text as well.
        pos += length ? length : 1;
        ++width;
    }
    return width;
}

std::string JsonString(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        std::size_t length = Utf8SequenceLength(text, pos);
        // Only multi-byte sequences are copied here; ASCII and invalid bytes (length 1 and 0) go
        // on to the switch.
        if (length > 1) {
            out.append(text, pos, length);
            pos += length;
            continue;
        }
        ++pos;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 32 || c >= 127) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(const std::string& text) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t pos = 0;
    std::string sign;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        if (text[pos] == '-') sign = "-";
        ++pos;
    }
    std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    std::string whole = text.substr(start, pos - start);
    std::string fraction;
    if (pos < text.size() && text[pos] == '.') {
        start = ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos;
        fraction = text.substr(start, pos - start);
    }
    // Anything left over, such as an exponent or an inner blank, makes the text no number.
    // "+007.50" passes and ends as "7.50", "-5." as "-5".
    if (pos != text.size() || (whole.empty() && fraction.empty())) return "";
    // JSON numbers have no leading zeros and need a digit before the point.
    std::size_t zeros = 0;
    while (zeros + 1 < whole.size() && whole[zeros] == '0') ++zeros;
    whole.erase(0, zeros);
    if (whole.empty()) whole = "0";
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

ResultPrinter::ResultPrinter(std::FILE* out, OutputMode mode, std::vector<ResultColumn> columns)
    : out_(out), mode_(mode), columns_(std::move(columns)) {}

// A value of blanks alone becomes empty. " 12 " becomes "12" in a numeric column and " 12" in
// another.
std::string ResultPrinter::Cleaned(std::size_t column, const std::string& value) const {
    std::size_t end = value.size();
    while (end > 0 && value[end - 1] == ' ') --end;
    std::size_t start = 0;
    if (column < columns_.size() && columns_[column].numeric)
        while (start < end && value[start] == ' ') ++start;
    return value.substr(start, end - start);
}

void ResultPrinter::AddRow(const std::vector<std::string>& values) {
    // The row gets exactly one cell per column: missing values stay empty and surplus ones are
    // dropped. WriteJsonRow and Finish index columns_ by cell position and depend on this.
    std::vector<std::string> row(columns_.size());
    for (std::size_t i = 0; i < row.size() && i < values.size(); ++i)
        row[i] = Cleaned(i, values[i]);
    switch (mode_) {
        case OutputMode::Aligned: held_.push_back(std::move(row)); break;
        case OutputMode::Tabs: WriteTabsRow(row); break;
        case OutputMode::Json: WriteJsonRow(row); break;
    }
}

void ResultPrinter::WriteTabsHeader() {
    if (headerWritten_) return;
    std::string header;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        header += (i ? "\t" : "") + TabsEscaped(columns_[i].name);
    header += '\n';
    std::fwrite(header.data(), 1, header.size(), out_);
    headerWritten_ = true;
}

void ResultPrinter::WriteTabsRow(const std::vector<std::string>& values) {
    WriteTabsHeader();
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i)
        line += (i ? "\t" : "") + TabsEscaped(values[i]);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
}

void ResultPrinter::WriteJsonRow(const std::vector<std::string>& values) {
    std::string line = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += ",";
        line += JsonString(columns_[i].name) + ":";
        if (columns_[i].numeric) {
            std::string number = JsonNumber(values[i]);
            // An empty numeric value becomes null, and one that JsonNumber refuses is written as a
            // string, so the line stays valid JSON.
            line += values[i].empty() ? "null" : number.empty() ? JsonString(values[i]) : number;
        } else {
            line += JsonString(values[i]);
        }
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), out_);
}

void ResultPrinter::Finish() {
    if (mode_ == OutputMode::Tabs) WriteTabsHeader();
    if (mode_ != OutputMode::Aligned) return;
    std::vector<std::size_t> widths(columns_.size());
    std::vector<std::string> names(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        names[i] = ForTerminal(columns_[i].name);
        // Widths start from the names, so a result without rows still prints its names and rule.
        widths[i] = DisplayWidth(names[i]);
    }
    for (std::vector<std::string>& row : held_)
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Replaced before measuring, so that the width belongs to the text that is printed.
            row[i] = ForTerminal(row[i]);
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
        }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) text += kColumnGap;
            text += Padded(cells[i], widths[i], columns_[i].numeric);
        }
        PutLine(out_, text);
    };
    line(names);
    std::vector<std::string> rule(columns_.size());
    for (std::size_t i = 0; i < rule.size(); ++i) rule[i] = std::string(widths[i], '-');
    line(rule);
    for (const std::vector<std::string>& row : held_) line(row);
    held_.clear();
}

}  // namespace vndb
