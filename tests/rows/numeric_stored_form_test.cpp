// NumericStoredForm writes plain decimal texts straight from their digits;
// these tests hold it to the general way that defines the stored form of a
// number: the text read as a real (TextToReal) and written with the column's
// width and decimals (FormatNumber).
#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/core/column_def.h"
#include "engine/core/values_expression.h"

namespace vn::engine {
namespace {

// Width and decimals are set directly on the column, so a test can pair any two, such as width 0
// with 20 decimals.
ColumnDef NumericColumn(int16_t width, int16_t decimals) {
    ColumnDef column(0, ColumnType::Numeric, "AMOUNT", 1);
    column.width = width;
    column.decimals = decimals;
    return column;
}

// The stored form the general way (empty for a blank text); not accepted
// when the text is no number.
struct GeneralForm {
    // Stays false on the early return for a text that is no number; stored means something only
    // when this is true.
    bool accepted = false;
    std::string stored;
};

// Serves as the oracle: NumericStoredForm must accept the same texts and give the same bytes.
GeneralForm ReadAndFormat(std::string_view value, const ColumnDef& column) {
    GeneralForm form;
    // Blank is settled before the text is read as a number: it is accepted and stored as an empty
    // string, without padding to the column width.
    if (text::TrimWhite(value).empty()) {
        form.accepted = true;
        return form;
    }
    double number = 0;
    // A reading that is not finite is refused too, so "inf" and "nan" count as no number whether
    // or not TextToReal reads them.
    if (!text::TextToReal(value, &number) || !std::isfinite(number)) return form;
    form.accepted = true;
    form.stored = FormatNumber(number, column.Width(), column.Decimals());
    return form;
}

// A fatal assertion here leaves only this helper, so the calling loops go on and report further
// texts that differ.
void ExpectSameAsGeneral(std::string_view value, const ColumnDef& column) {
    const GeneralForm expected = ReadAndFormat(value, column);
    // Starting with text in the output shows up a result that is appended, or a blank value that
    // leaves the old content in place.
    std::string stored = "left over";
    const bool accepted = NumericStoredForm(value, column, stored);
    ASSERT_EQ(accepted, expected.accepted)
        << '"' << value << "\" width " << column.width << " decimals " << column.decimals;
    // After a refusal the content of stored is left open; only the verdict is compared.
    if (accepted) {
        ASSERT_EQ(stored, expected.stored)
            << '"' << value << "\" width " << column.width << " decimals " << column.decimals;
    }
}

TEST(NumericStoredFormTest, WritesTypedNumbers) {
    struct Case {
        const char* value;
        int16_t width;
        int16_t decimals;
        const char* expected;
    };
    // These cover signs, bare points, leading zeros, an exponent and overflow of the width:
    // "123456789" in width 4 is kept whole, and "-0" loses its sign.
    const Case cases[] = {
        {"3.5", 8, 2, "    3.50"},     {"  12.25 ", 8, 2, "   12.25"}, {"-0", 8, 2, "    0.00"},
        {"-0.00", 6, 2, "  0.00"},     {"+7", 4, 0, "   7"},          {"5.", 6, 2, "  5.00"},
        {".5", 6, 2, "  0.50"},        {"007.10", 8, 2, "    7.10"},   {"-12.3", 8, 1, "   -12.3"},
        {"123456789", 4, 0, "123456789"}, {"1.005", 8, 2, "    1.01"}, {"2.5", 3, 0, "  3"},
        {"-2.5", 3, 0, " -3"},         {"99.995", 8, 2, "  100.00"},  {"1e3", 8, 2, " 1000.00"},
        {"", 8, 2, ""},                {"   ", 8, 2, ""},             {"0", 0, 0, "0"},
    };
    for (const Case& c : cases) {
        const ColumnDef column = NumericColumn(c.width, c.decimals);
        std::string stored;
        ASSERT_TRUE(NumericStoredForm(c.value, column, stored)) << c.value;
        EXPECT_EQ(stored, c.expected) << '"' << c.value << '"';
        // The same text also goes through the general way, which ties the literals above to the
        // oracle.
        ExpectSameAsGeneral(c.value, column);
    }
}

TEST(NumericStoredFormTest, RefusesWhatIsNoNumber) {
    // Blanks around a number are allowed, as "  12.25 " shows above, but a tab is not, nor a blank
    // between digits. The last text is a digit outside ASCII.
    const ColumnDef column = NumericColumn(8, 2);
    for (const char* value : {"abc", "1.2.3", "--1", "+", "-", ".", "1 2", "\t5", "5\t", "1e",
                              "inf", "nan", "0x10", "1,5", "٣"}) {
        std::string stored;
        EXPECT_FALSE(NumericStoredForm(value, column, stored)) << value;
        ExpectSameAsGeneral(value, column);
    }
}

TEST(NumericStoredFormTest, AgreesWithTheGeneralWayAtTheEdges) {
    // Around the 15 digits the direct writing covers, and past the column's
    // decimals, where the text must be rounded.
    const char* values[] = {
        "999999999999999",   "1000000000000000",   "-999999999999999", "9999999999999.99",
        "99999999999999.9",  "9999999999999.995",  "0.000000000000001", "0.0000000000000015",
        "123456789012.345",  "123456789012.3456",  "000000000000000000012.5", "1.50000000000000000",
        "4503599627370495.5", "9007199254740993",  "0.125", "0.375", "-0.125", "2.675", "1.115",
    };
    // Width 0 shows the bare digits, while 8 and 20 add padding to the short ones. With two
    // decimals "2.675" must become 2.68, although its double lies just below the tie.
    for (const char* value : values)
        for (int16_t decimals : {0, 1, 2, 3, 4, 15, 16, 20})
            for (int16_t width : {0, 8, 20}) ExpectSameAsGeneral(value, NumericColumn(width, decimals));
}

TEST(NumericStoredFormTest, AgreesWithTheGeneralWayOnRandomTexts) {
    std::mt19937_64 random(19930327);
    // Up to 17 whole digits, so that some texts run past the 15 the direct writing covers. Zero
    // digits are possible as well, which yields texts such as "", "-" or "." on which both ways
    // must give the same verdict.
    std::uniform_int_distribution<int> lengths(0, 17);
    std::uniform_int_distribution<int> digit(0, 9);
    // One draw in eight hits a given face; this sets how often blanks, signs and long fractions
    // occur.
    std::uniform_int_distribution<int> coin(0, 7);
    std::uniform_int_distribution<int> places(0, 6);
    std::uniform_int_distribution<int> widths(0, 20);
    for (int i = 0; i < 300000; ++i) {
        std::string value;
        if (coin(random) == 0) value += ' ';
        if (const int sign = coin(random); sign == 0) value += '-';
        else if (sign == 1) value += '+';
        const int whole = lengths(random);
        for (int k = 0; k < whole; ++k) value += static_cast<char>('0' + digit(random));
        // Five texts in eight get a point, with no digits required on either side of it.
        if (coin(random) < 5) {
            value += '.';
            // Usually 0 to 6 digits; one time in eight ten more, giving 10 to 16, far past the
            // column's decimals.
            const int fraction = places(random) + (coin(random) == 0 ? 10 : 0);
            for (int k = 0; k < fraction; ++k) value += static_cast<char>('0' + digit(random));
        }
        if (coin(random) == 0) value += "  ";
        // With 0 to 6 decimals in the column, the fraction may be shorter, equal or longer, so
        // filling with zeros and rounding both occur.
        const ColumnDef column = NumericColumn(static_cast<int16_t>(widths(random)),
                                               static_cast<int16_t>(places(random)));
        ExpectSameAsGeneral(value, column);
    }
}

}  // namespace
}  // namespace vn::engine
