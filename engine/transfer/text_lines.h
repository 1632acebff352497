// Lines of the fixed-width and delimited text files.
//
// Fixed width: the values of the table's columns in column order, each
// exactly as wide as its column, nothing between them; the line length L is
// the sum of the column widths. Delimited: the values in column order, each
// without trailing blanks, separated by one delimiter character; a line
// holds at most L = sum of widths + number of columns characters. Every
// line ends in CR LF; the last one may lack it.
//
// Reading a line (TextLineReader):
//   1. take up to L + 2 bytes; at the end of the file CR LF counts as
//      appended to what came;
//   2. the line ends at the first CR LF, and the next one starts after it;
//   3. a line running past L + 1 characters is longer than any row: its
//      first L characters are the line when everything after them up to its
//      CR LF (or the end of the file) is blank or a control character;
//      otherwise the line is refused (TooLong), never imported cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

struct OpenTable;
struct ColumnDef;
class OutsideInput;

// One column a transfer moves: the cursor's visible columns in storage
// order (for a base table, every column).
struct TransferColumn {
    const ColumnDef* column = nullptr;
    std::size_t position = 0;  // in the cursor's column map
    std::size_t width = 0;
};

std::vector<TransferColumn> TransferColumns(const OpenTable& table);

// L: the sum of the widths, plus the number of columns when delimited.
std::size_t LineCapacity(const std::vector<TransferColumn>& columns, bool delimited);

// Splits a line over the columns; `fields` gets one entry per column, each
// without its trailing characters of codes up to 32 (views into `line`).
// Fixed: the next field is the next column-width characters (fewer at the
// end of a short line; none for a column starting beyond the end).
// Delimited: a field runs to the next delimiter or the end of the line.
void SplitFixedLine(std::string_view line, const std::vector<TransferColumn>& columns,
                    std::vector<std::string_view>& fields);
void SplitDelimitedLine(std::string_view line, char delimiter, std::size_t columnCount,
                        std::vector<std::string_view>& fields);

enum class LineRead { Line, End, ReadError, TooLong };

class TextLineReader {
public:
    TextLineReader(OutsideInput& input, std::size_t capacity)
        : input_(input), capacity_(capacity) {}

    // The next line (without its CR LF), valid until the next call.
    LineRead Next(std::string_view& line);
    // 1-based number of the line Next returned last.
    uint64_t LineNumber() const { return lineNumber_; }

private:
    LineRead SkipOverflow();

    OutsideInput& input_;
    std::size_t capacity_;
    std::string line_;
    uint64_t lineNumber_ = 0;
};

}  // namespace vn::engine
