// The values expression parse: column names resolved by search and by the
// cursor's recent names alike, the pair list reused from one parse to the
// next, and the date check that spares the add the checker's messages.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "common/date.h"
#include "engine/core/values_expression.h"
#include "shop_catalog.h"

namespace vn::engine::testing {
namespace {

using ValuesExpressionTest = ShopTest;

// What one name resolves to: the column's name, or the message.
struct Resolution {
    std::string column;
    std::string message;
};

TEST_F(ValuesExpressionTest, NamesResolveAlikeFirstAndLaterAndAfterAGetter) {
    struct Case {
        const char* name;
        Resolution expected;
    };
    const Case cases[] = {
        {"Name", {"Name", ""}},
        {"NAME", {"Name", ""}},
        {"name", {"Name", ""}},
        {"Drink.Name", {"Name", ""}},
        {"DRINK.name", {"Name", ""}},
        {"Drink . Name", {"Name", ""}},
        {"Made", {"Made", ""}},
        {"mADE", {"Made", ""}},
        {"Price", {"Price", ""}},
        {"Drink.Tip", {"Tip", ""}},
        {"Kind", {"Kind", ""}},
        {"Glass", {"Glass", ""}},
        {"Note", {"Note", ""}},
        {"Nope", {"", "Column \"Nope\" does not exist in table \"Drink\"."}},
        {"Nam", {"", "Column \"Nam\" does not exist in table \"Drink\"."}},
        {"Names", {"", "Column \"Names\" does not exist in table \"Drink\"."}},
        {"Drink.Nope", {"", "Column \"Drink.Nope\" does not exist in table \"Drink\"."}},
        {"Glass.Glass", {"", "Column \"Glass.Glass\" does not exist in table \"Drink\"."}},
        {"Na me", {"", "Column \"Na me\" does not exist in table \"Drink\"."}},
    };
    OpenTable& open = *FindOpenTable(drink_);
    SetPairList pairs;
    auto resolve = [&](const char* name) {
        const std::string text = std::string(name) + " = ^v^";
        Resolution got;
        if (ParseValuesExpression(S(), open, "Drink", text, ValuesForm::Add, pairs)) {
            EXPECT_EQ(pairs.size(), 1u);
            if (pairs.size() != 1) return got;
            const SetPair& pair = pairs[0];
            EXPECT_EQ(pair.kind, SetPair::Kind::Literal);
            EXPECT_EQ(pair.literal, "v");
            EXPECT_EQ(open.columns[pair.position].column, pair.column);
            got.column = pair.column->name;
        } else {
            got.message = TakeErrors();
        }
        return got;
    };
    auto expect = [&](const Case& c, const char* pass) {
        SCOPED_TRACE(std::string(pass) + ": " + c.name);
        const Resolution got = resolve(c.name);
        EXPECT_EQ(got.column, c.expected.column);
        EXPECT_EQ(got.message, c.expected.message);
    };
    // More names than the cursor keeps, in both orders, so that each is
    // found by search and, after names found just before it, by memory.
    for (const Case& c : cases) expect(c, "first");
    for (const Case& c : cases) expect(c, "again");
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) expect(*it, "reversed");
    // A getter looks the same names up through the cursor's list (a getter
    // takes a qualified name as written, without blanks around the dot).
    ASSERT_EQ(AddDrink("Name = Gin, Kind = SOUR"), 1) << TakeErrors();
    for (const Case& c : cases) {
        if (c.expected.column.empty() || std::string(c.name).find(' ') != std::string::npos)
            continue;
        char buffer[32] = "";
        ASSERT_EQ(DB_GETTEXT(user(), drink_, c.name, buffer), 1) << c.name << TakeErrors();
        expect(c, "after the getter");
    }
}

TEST_F(ValuesExpressionTest, AReusedListHoldsOnlyTheNewPairs) {
    OpenTable& open = *FindOpenTable(drink_);
    SetPairList pairs;
    ASSERT_TRUE(ParseValuesExpression(S(), open, "Drink", "Name = ^a^, Kind = SOUR , Note = x,",
                                      ValuesForm::Add, pairs))
        << TakeErrors();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].column->name, "Kind");
    EXPECT_EQ(pairs[1].literal, "SOUR");
    EXPECT_EQ(pairs[2].literal, "x");

    ASSERT_TRUE(ParseValuesExpression(S(), open, "Drink", "  Tip=1.5", ValuesForm::Add, pairs))
        << TakeErrors();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].column->name, "Tip");
    EXPECT_EQ(pairs[0].literal, "1.5");
    EXPECT_TRUE(pairs[0].text.empty());
    EXPECT_TRUE(pairs[0].atoms.empty());

    // An update value parsed into the list, then an add over it again: the
    // pair is what a new one would be.
    ASSERT_TRUE(ParseValuesExpression(S(), open, "Drink", "Price = Price + 1", ValuesForm::Update,
                                      pairs))
        << TakeErrors();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].kind, SetPair::Kind::Expression);
    EXPECT_FALSE(pairs[0].atoms.empty());
    EXPECT_TRUE(pairs[0].literal.empty());
    ASSERT_TRUE(ParseValuesExpression(S(), open, "Drink", "Price = 2, Made = 19930327",
                                      ValuesForm::Add, pairs))
        << TakeErrors();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].kind, SetPair::Kind::Literal);
    EXPECT_TRUE(pairs[0].atoms.empty());
    EXPECT_EQ(pairs[1].literal, "19930327");

    // A failure keeps the pairs parsed before it, as a fresh list would.
    EXPECT_FALSE(ParseValuesExpression(S(), open, "Drink", "Name = a, Nope = b, Kind = SOUR",
                                       ValuesForm::Add, pairs));
    EXPECT_EQ(TakeErrors(), "Column \"Nope\" does not exist in table \"Drink\".");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].column->name, "Name");
    EXPECT_FALSE(ParseValuesExpression(S(), open, "Drink", "Price = (1", ValuesForm::Update, pairs));
    TakeErrors();
    EXPECT_TRUE(pairs.empty());
}

// The digit date check against the checker it stands in for, over every
// month and day field from 00 to 32 of many years (every year up to 2100,
// the calendar's turning points and a spread beyond).
TEST(DigitDateTest, AgreesWithTheCanonicalDateCheck) {
    std::vector<int> years;
    for (int year = 0; year <= 2100; ++year) years.push_back(year);
    for (int year = 2101; year <= 9999; year += 37) years.push_back(year);
    for (int year : {2400, 2500, 3000, 4000, 9996, 9999}) years.push_back(year);
    int valid = 0;
    for (int year : years)
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                char text[16];
                std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
                const bool expected = date::CheckCanonicalDate(text, nullptr);
                ASSERT_EQ(IsValidDigitDate(text), expected) << text;
                valid += expected ? 1 : 0;
            }
    EXPECT_GT(valid, 700000);
    // Anything but eight digits is not taken for a date.
    for (const char* text : {"", "1993032", "199303270", " 9930327", "1993 327", "+9930327",
                             "1993-3-7", "19930a27"})
        EXPECT_FALSE(IsValidDigitDate(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace vn::engine::testing
