// The row copy passes a value on unconverted only where ConvertValue would
// give it back unchanged, without a message, under every policy.
#include <cmath>
#include <random>
#include <string>

#include "engine/core/column_def.h"
#include "engine/core/restructure.h"
#include "engine/core/row_write.h"
#include "engine/core/table_def.h"
#include "engine/core/values_expression.h"
#include "engine/engine_test_support.h"

namespace vn::engine::testing {
namespace {

// The default text is deliberately not empty: a conversion that put the default in place of the
// value would then show as a changed value.
ColumnDef MakeColumn(ColumnType type, int16_t width, int16_t decimals = 0) {
    ColumnDef column(0, type, "New", 1);
    column.width = width;
    column.decimals = decimals;
    column.defaultText = "dflt";
    return column;
}

class ConversionKeepsValueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        user_ = Start("Keeps");
        DB_ENABLEERRORHANDLING(user_, 0);
    }

    // ConvertValue under every combination of the three policies gives the
    // value back with no message.
    void ExpectConvertKeeps(const ColumnDef& from, const ColumnDef& to, const std::string& value) {
        SessionRecord& session = Session(user_);
        // Three policies with three settings each make 27 conversions for one value.
        for (int16_t character = 1; character <= 3; ++character)
            for (int16_t numeric = 1; numeric <= 3; ++numeric)
                for (int16_t conversion = 1; conversion <= 3; ++conversion) {
                    // The session is shared by all rounds, so a message left by an earlier one
                    // would otherwise be charged to this one.
                    DB_CLEARWARNINGS(user_);
                    // The table needs no columns here; it only carries the three policies to
                    // ConvertValue.
                    TableDef table;
                    table.options.characterOverflows = character;
                    table.options.numericOverflows = numeric;
                    table.options.conversionErrors = conversion;
                    std::string converted;
                    EXPECT_TRUE(ConvertValue(session, from, to, value, table, converted));
                    EXPECT_EQ(converted, value);
                    EXPECT_EQ(session.errorText, "");
                }
    }

    UserHandle user_ = 0;
};

// A stored value, the columns it goes from and to, and whether it may skip ConvertValue.
struct Case {
    const char* name;
    ColumnDef from;
    ColumnDef to;
    const char* value;
    bool keeps;
};

TEST_F(ConversionKeepsValueTest, OnlyUnchangedValuesPassUnconverted) {
    const ColumnDef char5 = MakeColumn(ColumnType::Character, 5);
    const ColumnDef char10 = MakeColumn(ColumnType::Character, 10);
    const ColumnDef num62 = MakeColumn(ColumnType::Numeric, 6, 2);
    const ColumnDef date = MakeColumn(ColumnType::Date, 8);
    const ColumnDef auto5 = MakeColumn(ColumnType::AutoKey, 5);
    const ColumnDef auto2 = MakeColumn(ColumnType::AutoKey, 2);
    // Starts as a valid column and then gets a type number outside the known kinds. Even with the
    // same definition on both sides such a value must not pass.
    ColumnDef odd = MakeColumn(ColumnType::Character, 10);
    odd.type = static_cast<ColumnType>(7);
    // A numeric passes only in the exact text a row write makes: in width 6 with 2 decimals "
    // 1.50" passes, while "1.50" is too short and " 01.50" has a needless zero. Dates are not
    // examined, so "1993xx" passes, and an AutoKey passes whatever the new width, as "12345" does
    // into width 2.
    const Case cases[] = {
        {"character widened", char5, char10, "Gin^x", true},
        {"character that fits exactly", char10, char5, "Rum 1", true},
        {"character too wide", char10, char5, "Campari", false},
        {"character with leading blanks", char5, char10, "  Gin", true},
        {"character to numeric", char10, num62, "12.50", false},
        {"numeric as formatted", num62, num62, "  1.50", true},
        {"numeric below one", num62, num62, "  0.05", true},
        {"negative numeric", num62, num62, " -1.50", true},
        {"numeric of another width", MakeColumn(ColumnType::Numeric, 8, 2), num62, "    1.50", false},
        {"numeric not right-aligned", num62, num62, "1.50", false},
        {"numeric with a leading zero", num62, num62, " 01.50", false},
        {"numeric without a whole part", num62, num62, "   .50", false},
        {"numeric with other decimals", num62, num62, "  1.5", false},
        {"numeric with a plus", num62, num62, " +1.50", false},
        {"negative zero", num62, num62, " -0.00", false},
        {"numeric with an exponent", num62, num62, " 1.5e1", false},
        {"numeric of blanks and a point", num62, num62, "     .", false},
        {"date kept", date, date, "19930327", true},
        {"date even when damaged", date, date, "1993xx", true},
        {"autokey kept", auto5, auto2, "12345", true},
        {"autokey to character", auto5, char10, "12", false},
        {"date to character", date, char10, "19930327", false},
        {"unknown kind", odd, odd, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConversionKeepsValue(c.from, c.to, c.value), c.keeps);
        // Only a true answer makes a promise about ConvertValue. A false one just sends the value
        // through the conversion, which may still return it unchanged.
        if (c.keeps) ExpectConvertKeeps(c.from, c.to, c.value);
    }
}

// Numbers as the row writes store them: every one that passes unconverted
// is one ConvertValue gives back unchanged, and up to 15 digits every one
// passes.
TEST_F(ConversionKeepsValueTest, FormattedNumbersPassUnconverted) {
    // Numbers are drawn between minus and plus scale, then formatted to width and decimals.
    struct Shape {
        int16_t width;
        int16_t decimals;
        double scale;
    };
    // The scales reach past what fits: in width 8 with 2 decimals -12345.67 would need nine
    // characters. The last two shapes also go beyond 15 digits.
    const Shape shapes[] = {{8, 2, 1e5}, {6, 0, 1e6}, {16, 4, 1e11}, {17, 2, 1e15}, {20, 9, 1e10}};
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "." + std::to_string(shape.decimals));
        const ColumnDef column = MakeColumn(ColumnType::Numeric, shape.width, shape.decimals);
        std::uniform_real_distribution<double> number(-shape.scale, shape.scale);
        for (int i = 0; i < 200; ++i) {
            // Every tenth number is a whole number divided by 1000, for example 12345 / 1000 =
            // 12.345. This brings in smaller values and ones that lie at a rounding boundary for
            // two decimals.
            const double x = i % 10 == 0 ? std::round(number(random)) / 1000 : number(random);
            const std::string text = FormatNumber(x, shape.width, shape.decimals);
            // Counts digits without the leading blanks, the sign and the point: " -123.45" has 8
            // characters, the first digit is at 2, and 6 less 1 for the point leaves 5.
            const std::size_t digits = text.size() - text.find_first_not_of(" -") -
                                       (shape.decimals > 0 ? 1 : 0);
            const bool keeps = ConversionKeepsValue(column, column, text);
            // A double carries any decimal number of up to 15 significant digits there and back
            // unchanged, so these must pass. Longer numbers, or text that does not fill the width
            // exactly, may go either way.
            if (text.size() == static_cast<std::size_t>(shape.width) && digits <= 15) {
                EXPECT_TRUE(keeps) << text;
            }
            // Holds for every length: whatever passes must come back unchanged from ConvertValue.
            if (keeps) ExpectConvertKeeps(column, column, text);
        }
    }
}

}  // namespace
}  // namespace vn::engine::testing
