// Values from outside: QuoteValue keeps any value without a caret intact
// through a values expression and refuses one with a caret; AddRowStored
// takes stored values without any expression at all.
#include <random>

#include "engine/core/integrity.h"
#include "engine/core/row_write.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

TEST(QuoteValueTest, QuotesAnyValueWithoutACaretAndRefusesOneWithIt) {
    // Old content must be replaced, not extended.
    std::string quoted = "old";
    EXPECT_TRUE(QuoteValue("Gin, Fizz = 2", quoted));
    EXPECT_EQ(quoted, "^Gin, Fizz = 2^");
    EXPECT_TRUE(QuoteValue("", quoted));
    EXPECT_EQ(quoted, "^^");
    EXPECT_TRUE(QuoteValue("\xC4pfel \"x\"", quoted));
    EXPECT_EQ(quoted, "^\xC4pfel \"x\"^");
    // In a values expression the third text would close the quotes early and go on to set Kind and
    // Name by itself.
    for (const char* bad : {"^", "a^", "^, Kind = HOT, Name = ^x", "x^^y"}) {
        EXPECT_FALSE(QuoteValue(bad, quoted)) << bad;
        // A refusal empties the output, so the quoted text of an earlier value cannot be used by
        // mistake.
        EXPECT_EQ(quoted, "");
    }
}

using QuotedAddTest = ShopTest;

TEST_F(QuotedAddTest, QuotedValuesArriveExactlyAsGiven) {
    std::mt19937 random(42);
    // Holds the characters that mean something in an expression, the caret among them, along with
    // a tab and bytes above 0x7F.
    const std::string alphabet = " ,=.^'\"+-*/()<>~abcXYZ019\xE9\xFF\t";
    for (int i = 0; i < 200; ++i) {
        std::string value;
        // At least one and at most 8 characters, so nothing is cut and the stored text can be
        // compared whole.
        const int length = 1 + static_cast<int>(random() % 8);  // Note holds 8
        for (int k = 0; k < length; ++k) value += alphabet[random() % alphabet.size()];
        std::string quoted;
        // A refusal is right only if the value has a caret; such a round adds no row.
        if (!QuoteValue(value, quoted)) {
            EXPECT_NE(value.find('^'), std::string::npos);
            continue;
        }
        // Name is the primary key, so each round needs its own.
        const std::string name = "N" + std::to_string(i);
        const std::string values = "Name = " + name + ", Note = " + quoted + ", Kind = SOUR";
        SCOPED_TRACE(values);
        ASSERT_EQ(AddDrink(values), 1) << TakeErrors();
        char buffer[16] = "";
        ASSERT_EQ(DB_GETTEXT(user(), drink_, "Note", buffer), 1);
        std::string expected = value;
        // The text comes back blank-filled to the column width: "a," is expected as "a," and six
        // blanks.
        expected.resize(8, ' ');
        EXPECT_EQ(std::string(buffer), expected);
    }
    ExpectSound("Drink");
}

TEST_F(QuotedAddTest, StoredValuesNeedNoQuoting) {
    TableDef& def = Def("Drink");
    OpenTable& open = *FindOpenTable(drink_);
    // AddRowStored takes pairs of column and value, so the names are looked up first.
    auto column = [&](const char* name) { return def.FindColumn(name); };
    ASSERT_TRUE(AddRowStored(S(), open,
                             {{column("Name"), "a^b, c"}, {column("Kind"), "SOUR"},
                              {column("Price"), "3.5"}, {column("Made"), "19930327"}},
                             true, true))
        << TakeErrors();
    // The caret and comma are kept as plain text, yet the price is still brought to its stored
    // form: "3.5" becomes "  3.50". Num was not given and got the first number, 1.
    EXPECT_EQ(Current(drink_), "a^b, c|  3.50||19930327|    1|SOUR|STD|none");
    // The checks still run.
    EXPECT_FALSE(AddRowStored(S(), open, {{column("Name"), "a^b, c"}, {column("Kind"), "SOUR"}}, true, true));
    // The message shows the key in upper case, the form in which keys are compared.
    EXPECT_EQ(TakeErrors(), Joined({"Primary Key value \"A^B, C\" is not unique.",
                                    "Adding this row to \"Drink\" would violate database integrity restrictions."}));
    // With checks off an AutoKey value may be given, and no number is issued.
    ASSERT_TRUE(AddRowStored(S(), open, {{column("Name"), "b"}, {column("Num"), "77"}}, false, true))
        << TakeErrors();
    EXPECT_EQ(Current(drink_), "b|0|||   77||STD|none");
    // Still 1 from the first add: neither the refused add nor the given 77 moved the counter.
    EXPECT_EQ(LastAutoKey("Drink"), 1u);
    ExpectSound("Drink");
}

}  // namespace
}  // namespace vn::engine::testing
