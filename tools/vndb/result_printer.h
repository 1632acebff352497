// Printing rows: as an aligned table, as tab-separated text or as JSON
// lines.
//
// Values arrive as the engine stores them (blank-padded); trailing blanks
// are dropped, and numeric values lose their leading blanks as well (they
// are right-aligned in the aligned form instead).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vndb {

enum class OutputMode { Aligned, Tabs, Json };

struct ResultColumn {
    std::string name;
    bool numeric = false;
};

class ResultPrinter {
public:
    ResultPrinter(std::FILE* out, OutputMode mode, std::vector<ResultColumn> columns);
    ResultPrinter(const ResultPrinter&) = delete;
    ResultPrinter& operator=(const ResultPrinter&) = delete;

    // One value per column.
    void AddRow(const std::vector<std::string>& values);
    // Writes what is still held (the aligned form waits for every row to
    // know the widths).
    void Finish();

private:
    std::string Cleaned(std::size_t column, const std::string& value) const;
    void WriteTabsHeader();
    void WriteTabsRow(const std::vector<std::string>& values);
    void WriteJsonRow(const std::vector<std::string>& values);

    std::FILE* out_;
    OutputMode mode_;
    std::vector<ResultColumn> columns_;
    std::vector<std::vector<std::string>> held_;
    bool headerWritten_ = false;
};

// The number of characters a text takes on a terminal: its UTF-8 code
// points, each byte that is no part of a valid sequence counting as one.
std::size_t DisplayWidth(const std::string& text);

// A text as a JSON string (with the quotes). Valid UTF-8 passes through;
// other bytes of 128 and above are read as Latin-1.
std::string JsonString(const std::string& text);

// A numeric value as a JSON number ("3.50" stays, ".5" becomes "0.5");
// "" when the text is not a number.
std::string JsonNumber(const std::string& text);

}  // namespace vndb
