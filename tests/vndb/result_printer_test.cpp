/*
 * Prints small row sets through ResultPrinter in Aligned, Tabs and Json mode and compares the
 * whole text, so that one blank or escape too many fails a test. Printed carries these cases: it
 * collects the output in memory and returns it as a string. The last two tests call the helpers
 * for JSON numbers, JSON strings and display width directly.
 */
#include "tools/vndb/result_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vndb {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string Printed(OutputMode mode, std::vector<ResultColumn> columns, const Rows& rows) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The inner scope ends the printer's life before the stream it writes to is closed.
        ResultPrinter printer(out, mode, std::move(columns));
        for (const auto& row : rows) printer.AddRow(row);
        printer.Finish();
    }
    // With open_memstream, buffer and size hold the result only after a flush or close, so the
    // text is copied after this line. The buffer is the caller's to free.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// The flag on price makes the printer align it to the right and write it unquoted in JSON.
const std::vector<ResultColumn> kDrinkColumns = {{"drink"}, {"price", true}, {"glass"}};

TEST(ResultPrinterTest, AlignsColumnsAndTrimsStoredBlanks) {
    Rows rows = {{"Bloody Mary                   ", "  3.50", "Highball  "},
                 {"Gin                           ", " 12.00", "          "}};
    // The stored "  3.50" is trimmed to four characters, then set right in the five that the
    // heading "price" needs. The blank glass of the second row leaves no blanks at the line's end.
    EXPECT_EQ(Printed(OutputMode::Aligned, kDrinkColumns, rows),
              "drink        price  glass\n"
              "-----------  -----  --------\n"
              "Bloody Mary   3.50  Highball\n"
              "Gin          12.00\n");
}

TEST(ResultPrinterTest, AnEmptyResultStillShowsTheHeader) {
    EXPECT_EQ(Printed(OutputMode::Aligned, kDrinkColumns, {}),
              "drink  price  glass\n-----  -----  -----\n");
    EXPECT_EQ(Printed(OutputMode::Tabs, kDrinkColumns, {}), "drink\tprice\tglass\n");
    EXPECT_EQ(Printed(OutputMode::Json, kDrinkColumns, {}), "");
}

TEST(ResultPrinterTest, WidthsCountCharactersNotBytes) {
    // "Caf\u00e9" is five bytes and four characters; a lone byte 0xE9 (a
    // Latin-1 e acute) counts as one.
    Rows rows = {{"Caf\xc3\xa9", "1", "x"}, {"Caf\xe9", "2", "y"}, {"Tea!!", "3", "z"}};
    EXPECT_EQ(Printed(OutputMode::Aligned, kDrinkColumns, rows),
              "drink  price  glass\n"
              "-----  -----  -----\n"
              "Caf\xc3\xa9       1  x\n"
              "Caf\xe9       2  y\n"
              "Tea!!      3  z\n");
}

TEST(ResultPrinterTest, ControlCharactersNeverReachTheTerminalRaw) {
    Rows rows = {{"a\x1b[2Jb", "1", "c\td\ne\\"}};
    EXPECT_EQ(Printed(OutputMode::Aligned, kDrinkColumns, rows),
              "drink   price  glass\n"
              "------  -----  ------\n"
              "a?[2Jb      1  c?d?e\\\n");
    // Tabs mode escapes where Aligned puts one "?" for each control character. The backslash is
    // doubled here, so an escape and a stored backslash stay distinct.
    EXPECT_EQ(Printed(OutputMode::Tabs, kDrinkColumns, rows),
              "drink\tprice\tglass\n"
              "a\\x1B[2Jb\t1\tc\\td\\ne\\\\\n");
}

TEST(ResultPrinterTest, JsonLinesTypeNumbersAndEscapeTexts) {
    Rows rows = {
        {"Say \"hi\"", "  3.50", "caf\xc3\xa9"}, {"x", "      ", "\xe9\x01"}, {"y", "  -.5", "z"}};
    EXPECT_EQ(Printed(OutputMode::Json, kDrinkColumns, rows),
              "{\"drink\":\"Say \\\"hi\\\"\",\"price\":3.50,\"glass\":\"caf\xc3\xa9\"}\n"
              "{\"drink\":\"x\",\"price\":null,\"glass\":\"\\u00e9\\u0001\"}\n"
              "{\"drink\":\"y\",\"price\":-0.5,\"glass\":\"z\"}\n");
}

TEST(ResultPrinterTest, JsonNumbersAreValidJson) {
    struct Case {
        const char* text;
        const char* json;
    };
    // An empty json means that the text is refused as a number. Leading zeros go because JSON
    // forbids them: "007" gives 7, while "00.25" keeps one.
    const Case cases[] = {{"3.50", "3.50"}, {".5", "0.5"}, {"-.5", "-0.5"}, {"007", "7"},
                          {"0", "0"},       {"5.", "5"},   {"+2", "2"},     {"1e5", ""},
                          {"abc", ""},      {".", ""},     {"-", ""},       {"1.2.3", ""},
                          {"00.25", "0.25"}};
    for (const Case& c : cases) EXPECT_EQ(JsonNumber(c.text), c.json) << c.text;
}

TEST(ResultPrinterTest, InvalidUtf8IsReadAsLatin1) {
    // Over-long forms and surrogates are no valid sequences.
    EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\u00c0\\u00af\"");
    // These bytes would decode to the surrogate U+D800, so each is read as a character of its own.
    EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");
    EXPECT_EQ(JsonString("\xf0\x9f\x8d\xb8"), "\"\xf0\x9f\x8d\xb8\"");
    EXPECT_EQ(DisplayWidth("\xf0\x9f\x8d\xb8"), 1u);
    // A sequence that is cut short counts one for each byte.
    EXPECT_EQ(DisplayWidth("\xf0\x9f"), 2u);
}

}  // namespace
}  // namespace vndb
