// The line rules of the text files: splitting a line over the columns and
// finding where each line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog_test_support.h"
#include "engine/core/column_def.h"
#include "engine/transfer/outside_file.h"
#include "engine/transfer/text_lines.h"

namespace vn::engine::testing {
namespace {

std::vector<TransferColumn> Widths(std::initializer_list<std::size_t> widths) {
    std::vector<TransferColumn> columns;
    for (std::size_t w : widths) columns.push_back({nullptr, columns.size(), w});
    return columns;
}

std::vector<std::string> Fixed(std::string_view line, std::initializer_list<std::size_t> widths) {
    std::vector<std::string_view> fields;
    SplitFixedLine(line, Widths(widths), fields);
    return {fields.begin(), fields.end()};
}

std::vector<std::string> Delimited(std::string_view line, char delimiter, std::size_t count) {
    std::vector<std::string_view> fields;
    SplitDelimitedLine(line, delimiter, count, fields);
    return {fields.begin(), fields.end()};
}

using Fields = std::vector<std::string>;

TEST(TextLineSplitTest, FixedFieldsTakeTheColumnWidthsAndLoseTrailingControls) {
    EXPECT_EQ(Fixed("Gin     3.50x", {6, 6, 1}), (Fields{"Gin", "  3.50", "x"}));
    // Leading blanks are data (numbers are right-aligned); tabs and other
    // codes up to 32 at the end are not.
    EXPECT_EQ(Fixed(" a\t\x01  b    ", {5, 6}), (Fields{" a", " b"}));
}

TEST(TextLineSplitTest, AShortFixedLineCoversOnlyItsColumns) {
    EXPECT_EQ(Fixed("Gin   3.", {6, 6, 4}), (Fields{"Gin", "3.", ""}));
    EXPECT_EQ(Fixed("", {3, 3}), (Fields{"", ""}));
}

TEST(TextLineSplitTest, DelimitedFieldsRunToTheNextDelimiter) {
    struct Case {
        std::string line;
        char delimiter;
        std::size_t count;
        Fields fields;
    };
    const std::vector<Case> cases = {
        {"a,,c", ',', 3, {"a", "", "c"}},
        {"a;b ;c  ", ';', 3, {"a", "b", "c"}},
        {"only", ',', 3, {"only", "", ""}},
        {"a,b,", ',', 3, {"a", "b", ""}},
        {"a,b,c,extra", ',', 3, {"a", "b", "c"}},
        {"", '|', 2, {"", ""}},
        {" lead,x", ',', 2, {" lead", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Delimited(c.line, c.delimiter, c.count), c.fields) << c.line;
}

TEST(TextLineSplitTest, LineCapacityAddsOneCharacterPerColumnWhenDelimited) {
    const auto columns = Widths({12, 6, 8, 10});
    EXPECT_EQ(LineCapacity(columns, false), 36u);
    EXPECT_EQ(LineCapacity(columns, true), 40u);
}

// Lines read from a file through the reader, with the capacity given.
class TextLineReaderTest : public ::testing::Test {
protected:
    struct Result {
        std::vector<std::string> lines;
        LineRead last = LineRead::End;
        uint64_t lineNumber = 0;
    };

    Result ReadAll(const std::string& bytes, std::size_t capacity) {
        WriteBytes(folder_.Host("lines.txt"), Bytes(bytes.begin(), bytes.end()));
        OutsideInput input;
        EXPECT_TRUE(input.Open(folder_.Dos("lines.txt")));
        TextLineReader reader(input, capacity);
        Result result;
        std::string_view line;
        while ((result.last = reader.Next(line)) == LineRead::Line)
            result.lines.emplace_back(line);
        result.lineNumber = reader.LineNumber();
        return result;
    }

    ScratchFolder folder_;
};

TEST_F(TextLineReaderTest, LinesEndAtCrLfAndTheLastNeedsNone) {
    EXPECT_EQ(ReadAll("abcd\r\nefgh\r\n", 4).lines, (Fields{"abcd", "efgh"}));
    EXPECT_EQ(ReadAll("abcd\r\nefgh", 4).lines, (Fields{"abcd", "efgh"}));
    EXPECT_EQ(ReadAll("", 4).lines, Fields{});
}

TEST_F(TextLineReaderTest, AShortLineIsFollowedByTheLineAfterItsCrLf) {
    EXPECT_EQ(ReadAll("ab\r\nabcd\r\n\r\nc", 4).lines, (Fields{"ab", "abcd", "", "c"}));
    // A lone LF or CR is part of the line.
    EXPECT_EQ(ReadAll("a\nb\r\nc\rd\r\n", 4).lines, (Fields{"a\nb", "c\rd"}));
}

TEST_F(TextLineReaderTest, AnOverLongLineWithOnlyBlanksAfterTheWidthIsCut) {
    EXPECT_EQ(ReadAll("abcd    \t \r\nefgh\r\n", 4).lines, (Fields{"abcd", "efgh"}));
    // One character over, the CR of its CR LF just past the window.
    EXPECT_EQ(ReadAll("abcd \r\nefgh", 4).lines, (Fields{"abcd", "efgh"}));
    // Blanks up to the end of the file.
    EXPECT_EQ(ReadAll("abcd" + std::string(10000, ' '), 4).lines, (Fields{"abcd"}));
    // A run of blanks longer than one scan, then the CR LF split across scans.
    EXPECT_EQ(ReadAll("abcd" + std::string(4095, ' ') + "\r\nz", 4).lines,
              (Fields{"abcd", "z"}));
}

TEST_F(TextLineReaderTest, AnOverLongLineWithTextAfterTheWidthIsRefused) {
    const Result result = ReadAll("abcd\r\nabcdX\r\nnext\r\n", 4);
    EXPECT_EQ(result.lines, (Fields{"abcd"}));
    EXPECT_EQ(result.last, LineRead::TooLong);
    EXPECT_EQ(result.lineNumber, 2u);
    EXPECT_EQ(ReadAll("abcd" + std::string(5000, ' ') + "x", 4).last, LineRead::TooLong);
    // Unix line ends make one long line.
    EXPECT_EQ(ReadAll("ab\ncd\nef\n", 4).last, LineRead::TooLong);
}

}  // namespace
}  // namespace vn::engine::testing
