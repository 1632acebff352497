// The index choice of a search: which predicate may narrow the rows through
// which index, and the key it starts from.
#include <gtest/gtest.h>

#include <string>

#include "engine/query/row_where.h"
#include "search_test_support.h"

namespace vn::engine::testing {
namespace {

class SearchIndexTest : public SearchTest {
protected:
    // The choice for the condition parsed against the cursor: the index's
    // position in Drink's index list (0: none) and the key.
    std::pair<std::size_t, std::string> Choice(TableHandle table, const std::string& condition,
                                               std::size_t order) {
        OpenTable& open = *FindOpenTable(table);
        std::string text = "(" + condition + ")";
        std::size_t pos = 0;
        Condition parsed;
        EXPECT_TRUE(ParseRestrictCondition(Session(user()), open.conditions, text, &pos, &parsed))
            << TakeErrors();
        const IndexDef* orderIndex = order ? &DrinkIndex(order) : nullptr;
        const SearchIndex choice = ChooseSearchIndex(parsed, Drink(), orderIndex);
        std::size_t position = 0;
        for (std::size_t i = 0; i < Drink().indexes.size(); ++i)
            if (Drink().indexes[i].get() == choice.index) position = i + 1;
        EXPECT_TRUE(choice.index == nullptr || position != 0);
        return {position, choice.keyText};
    }
};

TEST_F(SearchIndexTest, FirstPredicateThatCanNarrowDecides) {
    TableHandle table = OpenStandardDrink();
    struct Case {
        const char* condition;
        std::size_t order;  // order index, 0 for file order
        std::size_t index;  // 1 Num, 2 Name, 3 Price + Name; 0 none
        const char* key;
    };
    const Case cases[] = {
        {"Name = ^Gin^", 0, 2, "GIN"},
        {"Name = ^Gin  ^", 0, 2, "GIN"},
        {"Name ~ ^BLOODY*^", 0, 2, "BLOODY"},
        {"Name ~ ^BLOODY MARY^", 0, 2, "BLOODY MARY"},
        {"Name ~ ^BL?ODY*^", 0, 2, "BL"},
        {"Name ~ ^*MARY^", 0, 0, ""},
        {"Name ~ ^?LOODY^", 0, 0, ""},
        {"Name = ^^", 0, 0, ""},
        {"Name = ^   ^", 0, 0, ""},
        {"Drink.Name = ^Gin^", 0, 2, "GIN"},
        {"Price = 3.5", 0, 3, "  3.50"},
        {"Price = -1", 0, 3, " -1.00"},
        {"Price = 1234.567", 0, 3, "1234.57"},
        {"Num = 5", 0, 1, "    5"},
        // Zero is also what a blank field reads as.
        {"Price = 0", 0, 0, ""},
        // Values whose stored text differs from the search text.
        {"Price = ^3.5^", 0, 0, ""},
        {"Price ~ ^3*^", 0, 0, ""},
        {"Made = ^19930101^", 0, 0, ""},
        {"-Price = -3.5", 0, 0, ""},
        {"Price + 0 = 3.5", 0, 0, ""},
        {"Name > ^GIN^", 0, 0, ""},
        {"Name <> ^GIN^", 0, 0, ""},
        {"Name = Name", 0, 0, ""},
        // Later predicates, groups, .OR. anywhere.
        {"Price > 1 .AND. Name = ^Gin^", 0, 2, "GIN"},
        {"Name ~ ^*X^ .AND. (Price > 1 .AND. (Num = 3))", 0, 1, "    3"},
        {"Name = ^Gin^ .AND. Price = 3.5", 0, 2, "GIN"},
        {"Name = ^Gin^ .OR. Name = ^Ale^", 0, 0, ""},
        {"Name = ^Gin^ .AND. (Price = 3 .OR. Price = 4)", 0, 0, ""},
        // With an order index only that index.
        {"Name = ^Gin^", 3, 0, ""},
        {"Price = 3.5", 3, 3, "  3.50"},
        {"Name = ^Gin^ .AND. Price = 3.5", 3, 3, "  3.50"},
        {"Price = 3.5", 2, 0, ""},
        {"Num = 5 .AND. Name = ^Gin^", 2, 2, "GIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const auto [index, key] = Choice(table, c.condition, c.order);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(key, c.key);
    }
}

TEST_F(SearchIndexTest, LongLiteralKeyIsCutTo255Characters) {
    TableHandle table = OpenStandardDrink();
    const std::string literal(300, 'g');
    const auto [index, key] = Choice(table, "Name = ^" + literal + "^", 0);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(key, std::string(255, 'G'));
    // Nothing that long fits the column: the search finds nothing.
    EXPECT_EQ(Search(table, "Name = ^" + literal + "^"), Nums{});
}

TEST_F(SearchIndexTest, ColumnOfAnotherTableNeverChoosesAnIndex) {
    TableHandle table = OpenStandardDrink();
    OpenTable& open = *FindOpenTable(table);
    std::string text = "(Name = ^Gin^)";
    std::size_t pos = 0;
    Condition parsed;
    ASSERT_TRUE(ParseRestrictCondition(Session(user()), open.conditions, text, &pos, &parsed));
    // Drink's column against Glass, whose primary key index starts with a
    // column of the same name.
    EXPECT_EQ(ChooseSearchIndex(parsed, Glass(), nullptr).index, nullptr);
}

}  // namespace
}  // namespace vn::engine::testing
