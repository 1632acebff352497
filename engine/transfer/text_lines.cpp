/*
 * Turns the bytes of an open text file into lines and cuts each line into one view per transfer
 * column. The column list fixes order and widths, and the capacity derived from it tells the
 * reader where a line becomes over-long. The views handed out point into the reader's own buffer,
 * so a row must be finished with them before the next line is read.
 */
#include "engine/transfer/text_lines.h"

#include <algorithm>

#include "engine/core/column_def.h"
#include "engine/core/open_table.h"
#include "engine/transfer/import_values.h"
#include "engine/transfer/outside_file.h"

namespace vn::engine {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Must be at least 2, because SkipOverflow takes a view of fewer than 2 bytes as the end of the
// file.
constexpr std::size_t kOverflowScan = 4096;

}  // namespace

std::vector<TransferColumn> TransferColumns(const OpenTable& table) {
    std::vector<TransferColumn> columns;
    for (std::size_t position : table.VisibleColumns()) {
        const ColumnDef* column = table.columns[position].column;
        if (!column) continue;
        // A negative width becomes 0; cast directly to size_t it would turn into a huge one.
        const int16_t width = column->Width();
        columns.push_back({column, position, width > 0 ? static_cast<std::size_t>(width) : 0});
    }
    return columns;
}

// Widths 10 and 5 give 15 for fixed width and 17 when delimited.
std::size_t LineCapacity(const std::vector<TransferColumn>& columns, bool delimited) {
    std::size_t capacity = delimited ? columns.size() : 0;
    for (const TransferColumn& column : columns) capacity += column.width;
    return capacity;
}

void SplitFixedLine(std::string_view line, const std::vector<TransferColumn>& columns,
                    std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t at = 0;
    for (const TransferColumn& column : columns) {
        std::string_view field;
        // The test keeps substr from throwing once a short line is used up: with widths 4, 3 and
        // 2, "ab12x" gives "ab12", "x" and an empty field.
        if (at < line.size()) field = line.substr(at, column.width);
        fields.push_back(TrimTrailingControls(field));
        at += column.width;
    }
}

void SplitDelimitedLine(std::string_view line, char delimiter, std::size_t columnCount,
                        std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t at = 0;
    bool past = false;  // the line is used up
    for (std::size_t i = 0; i < columnCount; ++i) {
        std::string_view field;
        if (!past) {
            const std::size_t end = line.find(delimiter, at);
            if (end == std::string_view::npos) {
                field = line.substr(at);
                past = true;
            } else {
                field = line.substr(at, end - at);
                // After a closing delimiter this equals line.size(), which find and substr accept:
                // "a," over three columns gives "a" and two empty fields.
                at = end + 1;
            }
        }
        fields.push_back(TrimTrailingControls(field));
    }
}

LineRead TextLineReader::Next(std::string_view& line) {
    line = {};
    std::string_view bytes;
    // The 2 extra bytes leave room for the CR LF behind a line of full length; a shorter view
    // means the file ends here.
    if (!input_.Peek(capacity_ + 2, bytes)) return LineRead::ReadError;
    if (bytes.empty()) return LineRead::End;
    ++lineNumber_;
    const std::size_t end = bytes.find(kCrLf);
    if (end != std::string_view::npos || bytes.size() < capacity_ + 2) {
        const std::size_t length = end != std::string_view::npos ? end : bytes.size();
        line_.assign(bytes.substr(0, length));
        line = line_;
        const std::size_t consumed = end != std::string_view::npos ? end + 2 : bytes.size();
        return input_.Skip(consumed) ? LineRead::Line : LineRead::ReadError;
    }
    // No CR LF within L + 2 bytes: the line is longer than any row.
    line_.assign(bytes.substr(0, capacity_));
    // Only the first L bytes go, so a CR LF starting at byte L + 1 is still whole for
    // SkipOverflow.
    if (!input_.Skip(capacity_)) return LineRead::ReadError;
    const LineRead rest = SkipOverflow();
    if (rest == LineRead::Line) line = line_;
    return rest;
}

// Consumes the rest of an over-long line and its CR LF; TooLong when it
// holds anything but blanks and control characters.
LineRead TextLineReader::SkipOverflow() {
    for (;;) {
        std::string_view bytes;
        if (!input_.Peek(kOverflowScan, bytes)) return LineRead::ReadError;
        if (bytes.size() < 2) {
            if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) > 32)
                return LineRead::TooLong;
            return input_.Skip(bytes.size()) ? LineRead::Line : LineRead::ReadError;
        }
        const std::size_t end = bytes.find(kCrLf);
        std::string_view tail = end != std::string_view::npos ? bytes.substr(0, end) : bytes;
        // A CR at the end of the view may start the CR LF of the next view.
        if (end == std::string_view::npos && tail.back() == '\r') tail.remove_suffix(1);
        // Compared as unsigned, so that bytes from 128 up count as content and not as negative
        // codes.
        if (std::any_of(tail.begin(), tail.end(),
                        [](char c) { return static_cast<unsigned char>(c) > 32; }))
            return LineRead::TooLong;
        const std::size_t consumed = end != std::string_view::npos ? end + 2 : tail.size();
        if (!input_.Skip(consumed)) return LineRead::ReadError;
        if (end != std::string_view::npos) return LineRead::Line;
    }
}

}  // namespace vn::engine
