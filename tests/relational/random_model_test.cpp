// Randomised check of derived tables against a naive model: random rows in
// the tables of the bar, random expressions (RESTRICT, PROJECT, PRODUCT, the
// joins, INTERSECT, DIFFERENCE, UNION, nested), and for each expression the
// presented columns and the multiset of rows compared with what the model
// computes by brute force. Every walk is also checked backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "relational_test_support.h"

namespace vn::engine::testing {
namespace {

// Builds random base rows and random relational expressions, then compares what the engine returns
// for each with an answer computed in memory. Every builder returns a Relation that carries the
// expression text together with the columns and rows the model expects, so one object both defines
// the derived table and predicts it. The fixture draws its rows once, writes them through the
// support class and opens the catalog; after that the operand builders read the same rows back
// from memory. Hidden columns stay in the model with a flag, because a later join may still need
// them. All draws share one generator, so the order of draws decides each case.
struct ModelColumn {
    std::string name;  // qualified
    bool numeric = false;
    bool visible = true;
};

// Each row has one value per entry of columns, hidden ones included. Code that adds or erases a
// column must do the same at that position in every row.
struct Relation {
    std::string text;  // the expression
    std::vector<ModelColumn> columns;
    std::vector<std::vector<std::string>> rows;  // one value per column, trimmed

    // Hidden columns are found too, so a join can use a key that a PROJECT has dropped. The -1 is
    // also how Join learns which operand holds the foreign key.
    int Find(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> Visible() const {
        std::vector<std::string> names;
        for (const ModelColumn& c : columns)
            if (c.visible) names.push_back(c.name);
        return names;
    }
    // Writes rows as RowText of the test support does, so the two can be compared as strings:
    // {"Martini", "Cocktail", "4.00"} with the glass hidden gives "Martini|4.00". Sorting removes
    // the row order, which the model does not predict, but keeps duplicates, so their number is
    // checked too.
    std::vector<std::string> VisibleRows() const {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            std::string text;
            bool first = true;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (!columns[i].visible) continue;
                if (!first) text += "|";
                first = false;
                text += row[i];
            }
            out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An empty key matches nothing, not even another empty key. Testing a alone is enough, since an
// empty b cannot equal a non-empty a.
bool SameKey(const std::string& a, const std::string& b) {
    return !a.empty() && Upper(a) == Upper(b);
}

// The pools must fit the column widths of the catalog, because WriteRows cuts longer text while
// the model keeps it whole. Some names share a first letter, such as Martini and Mojito, so a
// prefix condition can hold for several of them.
const std::vector<std::string> kDrinks = {"Martini", "Gin Fizz", "Bellini", "Mojito", "Negroni",
                                          "Sour", "Julep", "Punch", "Toddy"};
const std::vector<std::string> kGlasses = {"Highball", "Cocktail", "Flute", "Tumbler", "Coupe"};
const std::vector<std::string> kItems = {"Gin", "Rum", "Soda", "Lime", "Mint", "Sugar"};
const std::vector<std::string> kCodes = {"A1", "B2", "C3"};

class RandomDerivedTest : public RelationalTest, public ::testing::WithParamInterface<int> {
protected:
    // The base SetUp has to come first: it loads the catalog whose table definitions OpenWith
    // needs to write the rows.
    void SetUp() override {
        RelationalTest::SetUp();
        // The seed depends on the test parameter alone, so a failing parameter can be run again
        // with the same draws on the same compiler and library.
        random_.seed(static_cast<unsigned>(GetParam()) * 7919u);
        MakeData();
        OpenWith(data_);
    }

    // Gives 0 to n - 1. n must be at least 1, so callers check for an empty list before they pick
    // from it.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // minCount to maxCount different elements of the pool, in random order.
    template <class T>
    std::vector<T> Subset(const std::vector<T>& pool, int maxCount, int minCount = 0) {
        std::vector<T> shuffled = pool;
        std::shuffle(shuffled.begin(), shuffled.end(), random_);
        // Subset(kGlasses, 5, 2) takes 2 + Pick(4), which is 2 to 5 elements. The cap at the pool
        // size below keeps resize from adding empty elements.
        const int count = minCount + Pick(maxCount - minCount + 1);
        shuffled.resize(static_cast<std::size_t>(std::min<int>(count, static_cast<int>(pool.size()))));
        return shuffled;
    }

    // Every table gets at least one row, so an empty operand arises only from the operators.
    // Subset never repeats an element, which keeps the single-column primary keys unique.
    void MakeData() {
        for (const std::string& g : Subset(kGlasses, 5, 2))
            data_["Glass"].push_back({g, std::to_string(1 + Pick(20))});
        // Always two decimals, as in "3.50", to agree with the N6.2 column: prices are compared as
        // text in the end.
        auto price = [&] {
            return std::to_string(Pick(9)) + "." + std::to_string(Pick(10)) + "0";
        };
        auto glass = [&]() -> std::string {
            if (Chance(15)) return "";
            if (Chance(10)) return "Jar";  // no such glass
            // Draws from the whole pool, not from the glasses stored above, so this too can name a
            // glass that has no row.
            return kGlasses[static_cast<std::size_t>(Pick(static_cast<int>(kGlasses.size())))];
        };
        const std::vector<std::string> drinks = Subset(kDrinks, 9, 4);
        for (const std::string& d : drinks) data_["Drink"].push_back({d, glass(), price()});
        std::set<std::pair<std::string, std::string>> pairs;
        const int ingredients = 4 + Pick(24);
        for (int i = 0; i < ingredients; ++i) {
            // Ghost is not in the pool, and the pool may hold drinks that were not stored, so some
            // ingredient rows have no parent for the outer joins and DIFFERENCE to show.
            std::string drink = Chance(10) ? "Ghost"
                                           : kDrinks[static_cast<std::size_t>(
                                                 Pick(static_cast<int>(kDrinks.size())))];
            std::string item = kItems[static_cast<std::size_t>(Pick(static_cast<int>(kItems.size())))];
            if (Chance(20)) drink = Upper(drink);  // keys compare without regard to case
            // Drink + Item is the primary key and ignores case, so MARTINI with Gin is skipped
            // after Martini with Gin. The number of ingredients is therefore an upper limit.
            if (!pairs.insert({Upper(drink), Upper(item)}).second) continue;
            data_["Ingred"].push_back({drink, item, std::to_string(1 + Pick(5))});
        }
        // Drawn from the same pool as Drink, so that the two can share keys, which UNION has to
        // resolve.
        for (const std::string& d : Subset(kDrinks, 5, 2)) data_["Menu"].push_back({d, glass(), price()});
        for (const std::string& c : Subset(kCodes, 3, 1)) data_["Shelf"].push_back({c});
    }

    // The columns must be declared in storage order, since the rows of data_ are copied by
    // position.
    Relation Base(const std::string& table) {
        Relation r;
        r.text = table;
        auto column = [&](const char* name, bool numeric) {
            r.columns.push_back({table + "." + name, numeric, true});
        };
        if (table == "Glass") {
            column("Glass", false);
            column("Size", true);
        } else if (table == "Drink" || table == "Menu") {
            column("Drink", false);
            column("Glass", false);
            column("Price", true);
        } else if (table == "Ingred") {
            column("Drink", false);
            column("Item", false);
            column("Amount", true);
        } else {
            column("Code", false);
        }
        for (const Row& row : data_[table]) r.rows.push_back(row);
        return r;
    }

    // One predicate over a visible column, and its truth on a row.
    struct Predicate {
        std::string text;
        // An index into all columns of the relation, not just the visible ones.
        int column;
        int kind;  // 0 equal, 1 like prefix, 2 greater
        std::string value;
        bool Holds(const std::vector<std::string>& row) const {
            const std::string& v = row[static_cast<std::size_t>(column)];
            switch (kind) {
            case 0:
                // Unlike SameKey, two empty texts are equal here.
                return Upper(v) == Upper(value);
            case 1:
                // rfind from position 0 can match only at the start, so this is a prefix test.
                return !v.empty() && Upper(v).rfind(Upper(value), 0) == 0;
            default:
                // atof turns the blank of an unmatched outer-join row into 0. The limits drawn are
                // 0 to 7, so such a row never passes.
                return std::atof(v.c_str()) > std::atof(value.c_str());
            }
        }
    };

    // Only visible columns are offered, so a condition never names a column that was projected
    // away. At least one must be visible, which Project and Join both preserve.
    Predicate MakePredicate(const Relation& r) {
        std::vector<int> visible;
        for (std::size_t i = 0; i < r.columns.size(); ++i)
            if (r.columns[i].visible) visible.push_back(static_cast<int>(i));
        Predicate p;
        p.column = visible[static_cast<std::size_t>(Pick(static_cast<int>(visible.size())))];
        const ModelColumn& c = r.columns[static_cast<std::size_t>(p.column)];
        if (c.numeric) {
            p.kind = 2;
            p.value = std::to_string(Pick(8));
            p.text = c.name + " > " + p.value;
            return p;
        }
        // A value some row has (or one no row has).
        std::string value = "Nothing";
        // The emptiness test comes first because Pick cannot draw from zero rows.
        if (!r.rows.empty() && Chance(90))
            value = r.rows[static_cast<std::size_t>(Pick(static_cast<int>(r.rows.size())))]
                          [static_cast<std::size_t>(p.column)];
        if (Chance(30) && !value.empty()) {
            p.kind = 1;
            // One letter is enough: Martini becomes "M", written as ~ ^M*^, which also holds for
            // Mojito.
            p.value = value.substr(0, 1);
            p.text = c.name + " ~ ^" + p.value + "*^";
        } else {
            p.kind = 0;
            p.value = value;
            p.text = c.name + " = ^" + value + "^";
        }
        return p;
    }

    Relation Restrict(Relation r) {
        const Predicate a = MakePredicate(r);
        const int shape = Pick(3);  // a alone, a .AND. b, a .OR. b
        // Drawn even when shape is 0 and b goes unused. Skipping it then would shift all later
        // draws of the seed.
        const Predicate b = MakePredicate(r);
        std::string condition = a.text;
        if (shape == 1) condition += " .AND. " + b.text;
        if (shape == 2) condition += " .OR. " + b.text;
        std::vector<std::vector<std::string>> kept;
        for (auto& row : r.rows) {
            const bool x = a.Holds(row);
            const bool y = b.Holds(row);
            // The row is moved only after both predicates have read it.
            if (shape == 0 ? x : shape == 1 ? (x && y) : (x || y)) kept.push_back(std::move(row));
        }
        r.rows = std::move(kept);
        r.text = "(" + r.text + ") RESTRICT (" + condition + ")";
        return r;
    }

    // Columns are hidden, not removed, and rows that become equal are kept as duplicates.
    Relation Project(Relation r) {
        std::vector<std::string> names = r.Visible();
        std::vector<std::string> chosen = Subset(names, static_cast<int>(names.size()), 1);
        if (chosen.empty()) chosen.push_back(names.front());
        std::string list;
        // The list is in shuffled order, yet the expected columns keep their source order: PROJECT
        // (Drink.Price, Drink.Drink) is still expected to present Drink.Drink first.
        for (const std::string& n : chosen) list += (list.empty() ? "" : ", ") + n;
        for (ModelColumn& c : r.columns)
            c.visible = c.visible && std::find(chosen.begin(), chosen.end(), c.name) != chosen.end();
        r.text = "(" + r.text + ") PROJECT (" + list + ")";
        return r;
    }

    Relation Decorate(Relation r, bool project) {
        const int draw = Pick(100);
        // Draws 0 to 49 give no RESTRICT, 50 to 84 give one and 85 to 99 give two.
        const int restricts = draw < 50 ? 0 : draw < 85 ? 1 : 2;
        for (int i = 0; i < restricts; ++i) r = Restrict(std::move(r));
        if (project && Chance(35)) r = Project(std::move(r));
        return r;
    }

    Relation One(const std::string& table, bool project = true) {
        return Decorate(Base(table), project);
    }

    // A join-like operator over the link fk -> pk (qualified names; each is
    // in one of the operands).
    Relation Join(const Relation& l, const std::string& op, const Relation& r,
                  const std::string& fk, const std::string& pk) {
        // For Drink LOJOIN Ingred the link Ingred.Drink is not found on the left, so the left key
        // is Drink.Drink and the right key is Ingred.Drink. With the operands swapped, the roles
        // swap too.
        const bool fkLeft = l.Find(fk) >= 0;
        const int lKey = fkLeft ? l.Find(fk) : l.Find(pk);
        const int rKey = fkLeft ? r.Find(pk) : r.Find(fk);
        EXPECT_GE(lKey, 0);
        EXPECT_GE(rKey, 0);
        Relation out;
        out.text = "(" + l.text + ") " + op + " (" + r.text + ")";
        // INTERSECT and DIFFERENCE only filter the left rows. The right columns are still
        // appended, hidden and blank, so that rows and columns keep the same length.
        const bool rightShown = op != "INTERSECT" && op != "DIFFERENCE";
        out.columns = l.columns;
        for (ModelColumn c : r.columns) {
            c.visible = c.visible && rightShown;
            out.columns.push_back(c);
        }
        const std::vector<std::string> blankLeft(l.columns.size(), "");
        const std::vector<std::string> blankRight(r.columns.size(), "");
        auto joined = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
            std::vector<std::string> row = a;
            row.insert(row.end(), b.begin(), b.end());
            return row;
        };
        auto matches = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
            return SameKey(a[static_cast<std::size_t>(lKey)], b[static_cast<std::size_t>(rKey)]);
        };
        // Walks the right rows outside so that each appears at least once, but still puts the left
        // values first, as the columns are.
        if (op == "ROJOIN") {
            for (const auto& b : r.rows) {
                bool any = false;
                for (const auto& a : l.rows)
                    if (matches(a, b)) {
                        out.rows.push_back(joined(a, b));
                        any = true;
                    }
                if (!any) out.rows.push_back(joined(blankLeft, b));
            }
        } else {
            for (const auto& a : l.rows) {
                bool any = false;
                for (const auto& b : r.rows)
                    if (matches(a, b)) {
                        any = true;
                        if (rightShown) out.rows.push_back(joined(a, b));
                    }
                // Added after the inner loop, so a drink with two ingredients comes once here,
                // while NJOIN gives it twice.
                if (op == "INTERSECT" && any) out.rows.push_back(joined(a, blankRight));
                if (op == "DIFFERENCE" && !any) out.rows.push_back(joined(a, blankRight));
                if ((op == "LOJOIN" || op == "FULLOUTERJOIN") && !any)
                    out.rows.push_back(joined(a, blankRight));
            }
            // Unmatched left rows were added in the loop above; this adds the right rows that no
            // left row matches.
            if (op == "FULLOUTERJOIN")
                for (const auto& b : r.rows)
                    if (std::none_of(l.rows.begin(), l.rows.end(),
                                     [&](const auto& a) { return matches(a, b); }))
                        out.rows.push_back(joined(blankLeft, b));
        }
        if (rightShown) {
            // The foreign-key column of the link is shown once, as the key.
            const int at = out.Find(fk);
            out.columns.erase(out.columns.begin() + at);
            for (auto& row : out.rows) row.erase(row.begin() + at);
        }
        return out;
    }

    // There is no link, so no column is dropped; 3 rows by 2 rows give 6.
    Relation Product(const Relation& l, const Relation& r) {
        Relation out;
        out.text = "(" + l.text + ") PRODUCT (" + r.text + ")";
        out.columns = l.columns;
        out.columns.insert(out.columns.end(), r.columns.begin(), r.columns.end());
        for (const auto& a : l.rows)
            for (const auto& b : r.rows) {
                auto row = a;
                row.insert(row.end(), b.begin(), b.end());
                out.rows.push_back(row);
            }
        return out;
    }

    // Only the first column, the primary key of both operands, decides. If Martini is in both with
    // different prices, the left row wins; if a RESTRICT removed it on the left, the right row
    // comes in. Column names are those of the left.
    Relation Union(const Relation& l, const Relation& r) {
        Relation out;
        out.text = "(" + l.text + ") UNION (" + r.text + ")";
        out.columns = l.columns;
        out.rows = l.rows;
        for (const auto& b : r.rows)
            if (std::none_of(l.rows.begin(), l.rows.end(),
                             [&](const auto& a) { return Upper(a[0]) == Upper(b[0]); }))
                out.rows.push_back(b);
        return out;
    }

    std::string AnyJoin() {
        static const std::vector<std::string> ops = {"NJOIN",     "LOJOIN",     "INTERSECT",
                                                     "DIFFERENCE", "INNERJOIN", "ROJOIN",
                                                     "FULLOUTERJOIN"};
        return ops[static_cast<std::size_t>(Pick(static_cast<int>(ops.size())))];
    }

    Relation Expression() {
        Relation r;
        switch (Pick(8)) {
        case 0:
            r = Join(One("Drink"), AnyJoin(), One("Ingred"), "Ingred.Drink", "Drink.Drink");
            break;
        case 1:
            r = Join(One("Ingred"), AnyJoin(), One("Drink"), "Ingred.Drink", "Drink.Drink");
            break;
        case 2:
            r = Join(One("Drink"), AnyJoin(), One("Glass"), "Drink.Glass", "Glass.Glass");
            break;
        case 3: {
            // Both operators keep a real Drink.Drink in every left row, which ROJOIN or
            // FULLOUTERJOIN could leave blank for the outer join.
            const std::string inner = Chance(50) ? "NJOIN" : "LOJOIN";
            Relation left = Join(One("Drink"), inner, One("Glass"), "Drink.Glass", "Glass.Glass");
            static const std::vector<std::string> ops = {"NJOIN", "LOJOIN", "INTERSECT",
                                                         "DIFFERENCE"};
            r = Join(left, ops[static_cast<std::size_t>(Pick(4))], One("Ingred"), "Ingred.Drink",
                     "Drink.Drink");
            break;
        }
        case 4: {
            static const std::vector<std::string> ops = {"NJOIN", "LOJOIN", "INTERSECT",
                                                         "DIFFERENCE", "PRODUCT"};
            const std::string innerOp = ops[static_cast<std::size_t>(Pick(5))];
            // PRODUCT repeats each drink once per glass, so one ingredient row can match several
            // right rows.
            Relation right = innerOp == "PRODUCT" ? Product(One("Drink"), One("Glass"))
                                                  : Join(One("Drink"), innerOp, One("Glass"),
                                                         "Drink.Glass", "Glass.Glass");
            r = Join(One("Ingred"), Chance(50) ? "NJOIN" : "LOJOIN", right, "Ingred.Drink",
                     "Drink.Drink");
            break;
        }
        case 5:
            // No PROJECT here: both operands must keep the same three columns in the same
            // positions.
            r = Union(One("Drink", false), One("Menu", false));
            break;
        case 6:
            r = Product(One("Glass"), One("Shelf"));
            break;
        default:
            r = Product(Join(One("Drink"), AnyJoin(), One("Ingred"), "Ingred.Drink", "Drink.Drink"),
                        One("Shelf"));
            break;
        }
        return Decorate(std::move(r), true);
    }

    std::vector<std::string> PresentedColumns(TableHandle table) {
        std::vector<std::string> names;
        const int16_t n = DB_NUMCOLUMNS(user(), table);
        // Column positions in the engine start at 1.
        for (int16_t i = 1; i <= n; ++i) {
            char buffer[128] = "";
            EXPECT_EQ(DB_QUALIFIEDCOLUMNNAME(user(), table, i, buffer), 1);
            names.push_back(buffer);
        }
        return names;
    }

    std::mt19937 random_;
    // Filled once in SetUp and then left alone, so it stays equal to the stored rows for all
    // expressions of a test.
    Tables data_;
};

TEST_P(RandomDerivedTest, RowsEqualTheModel) {
    for (int i = 0; i < 60; ++i) {
        const Relation expected = Expression();
        SCOPED_TRACE(expected.text);
        const std::string name = "R" + std::to_string(i);
        ASSERT_TRUE(Create(name, expected.text)) << TakeErrors();
        TableHandle table = Open(name);
        ASSERT_NE(table, 0);
        EXPECT_EQ(PresentedColumns(table), expected.Visible());
        const std::vector<std::string> forward = Walk(table);
        std::vector<std::string> backward = Walk(table, true);
        std::reverse(backward.begin(), backward.end());
        // Compares the exact order of the two walks; the comparison with the model below ignores
        // order.
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(Sorted(forward), expected.VisibleRows());
        Close(table);
        ASSERT_EQ(DB_DROPTABLE(user(), name.c_str()), 1);
        // The EXPECT checks do not end the test, so this stops at the first expression that fails
        // instead of reporting many more.
        if (HasFailure()) break;
    }
}

// The end of Range is excluded: seeds 1 to 16, with 60 expressions each, make 960.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomDerivedTest, ::testing::Range(1, 17));

}  // namespace
}  // namespace vn::engine::testing
