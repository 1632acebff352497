// Searches over random rows with random conditions: whatever index is
// chosen, a search finds the rows a full scan finds, and the backward search
// finds them in the reverse order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "search_test_support.h"

namespace vn::engine::testing {
namespace {

// Names differ in case, share prefixes and include BLOODZ, which sorts just past the keys starting
// with BLOODY, so wrong range ends or case folding would change the rows found.
const char* const kNames[] = {"BLOODY",   "BLOODY MARY", "bloody mary", "Bloody Joe", "ALE",
                              "GIN",      "GIN FIZZ",    "gin",         "MARY",       "B",
                              "BL",       "BLOODZ",      "A B",         "GIN\tX"};
// The blank price reads as zero, so a search for Price = 0 has to find it along with 0.00.
const char* const kPrices[] = {"  3.50", "  0.00", "      ", "  4.00", " 10.25", " -1.00",
                               "  2.25"};
const char* const kWords[] = {"BLOODY", "bloody", "BLOODY MARY", "GIN", "gin fizz", "B",
                              "MARY",   "ZZ",     "BL",          "A B", "A",        "GIN "};
const char* const kNumbers[] = {"3.5", "0", "4", "10.25", "-1", "2.25", "7"};

template <class T, std::size_t N>
const T& Pick(std::mt19937& random, const T (&items)[N]) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// The cases mix predicates that can narrow through an index with ones that cannot, such as
// patterns starting with a wildcard, <> and a price compared with a text literal.
std::string Predicate(std::mt19937& random, int rows) {
    const std::string word = Pick(random, kWords);
    switch (std::uniform_int_distribution<int>(0, 11)(random)) {
    case 0: return "Name = ^" + word + "^";
    case 1: return "Name ~ ^" + word + "*^";
    case 2: return "Name ~ ^*" + word + "^";
    case 3: return "Name ~ ^" + word + "^";
    case 4: return "Name ~ ^" + word + "?*^";
    case 5: return "Name ~ ^?" + word + "*^";
    case 6: return "Name <> ^" + word + "^";
    case 7: return std::string("Price = ") + Pick(random, kNumbers);
    case 8: return std::string("Price > ") + Pick(random, kNumbers);
    // The range runs one past the row numbers at both ends: with 60 rows, 0 and 61 match nothing.
    case 9: return "Num = " + std::to_string(std::uniform_int_distribution<int>(0, rows + 1)(random));
    case 10: return "Drink.Name ~ ^" + word + "*^";
    default: return std::string("Price = ^") + Pick(random, kNumbers) + "^";
    }
}

std::string RandomCondition(std::mt19937& random, int rows) {
    const int count = std::uniform_int_distribution<int>(1, 3)(random);
    std::string condition;
    for (int i = 0; i < count; ++i) {
        // About one join in four is .OR., which rules out an index for the whole condition.
        if (i > 0) condition += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? " .OR. " : " .AND. ";
        std::string predicate = Predicate(random, rows);
        if (std::uniform_int_distribution<int>(0, 4)(random) == 0) predicate = "(" + predicate + ")";
        condition += predicate;
    }
    return condition;
}

class RowWhereRandomTest : public SearchTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RowWhereRandomTest, SearchesFindTheRowsOfAFullScan) {
    std::mt19937 random(GetParam());
    const int rowCount = std::uniform_int_distribution<int>(0, 60)(random);
    std::vector<HandRow> rows;
    // Num runs from 1 in file order, and about one row in seven is marked deleted. The picks are
    // arguments of one call, so their order, and thus a seed's rows, can vary between compilers.
    for (int n = 1; n <= rowCount; ++n)
        rows.push_back(Row(n, Pick(random, kNames), Pick(random, kPrices),
                           std::uniform_int_distribution<int>(0, 6)(random) == 0));
    TableHandle table = OpenDrinkWith(rows);
    ASSERT_NE(table, 0);

    int indexed = 0;
    for (const char* order : {"", "Name", "Price", "Num"}) {
        ASSERT_EQ(DB_SETORDER(user(), table, order), 1) << TakeErrors();
        for (int i = 0; i < 40; ++i) {
            const std::string condition = RandomCondition(random, rowCount);
            SCOPED_TRACE(std::string(order) + ": " + condition);
            // The scan returns file order, which is ascending Num here, so only the search result
            // needs sorting before the comparison.
            Nums expected = Scan(table, condition);
            const Nums forward = Search(table, condition);
            // Read before the backward search, which starts a new search on the same table.
            if (SearchIndexOf(table)) ++indexed;
            Nums backward = Search(table, condition, true);
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, forward);
            Nums sorted = forward;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, expected);
        }
    }
    // Guards against a run that passes without ever narrowing through an index; an empty table is
    // exempt.
    if (rowCount > 0) {
        EXPECT_GT(indexed, 0);
    }
    EXPECT_EQ(TakeErrors(), "");
}

// The upper bound is exclusive, giving seeds 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, RowWhereRandomTest, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace vn::engine::testing
