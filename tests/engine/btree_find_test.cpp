// FindKey: every action, on one-page and on deep trees, unique and
// non-unique, and what it leaves behind (found position, open file).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

using BtreeFind = BtreeTest;

// Kept in ascending byte order, so the expected neighbour of a key can be read off the list. The
// longest name has 13 characters and fits the key width of 14.
const std::vector<std::string> kDrinks = {
    "ALEXANDER", "BELLINI", "BLOODY MARY", "BLOOMING", "BLUE LAGOON", "BRAMBLE", "CAIPIRINHA",
    "DAIQUIRI", "GIMLET", "GIN FIZZ", "MANHATTAN", "MARGARITA", "MARTINI", "MOJITO", "NEGRONI",
    "OLD FASHIONED", "PALOMA", "SAZERAC", "SIDECAR", "ZOMBIE"};

// A table of actions on the drinks, on a single page and on trees of order
// 1 and 2 (three and more levels), inserted in shuffled order.
struct ActionCase {
    std::string action;
    // "<first>" and "<last>" are placeholders that the test replaces with the full-width first and
    // last keys; other text goes to the search unchanged.
    std::string key;
    // Independent of result: a := search that misses can report false and still settle on a key,
    // as BLP does on BLUE LAGOON.
    bool found;
    std::string result;  // the settled key, trimmed; "" for none
};

class FindActions : public BtreeTest,
                    public ::testing::WithParamInterface<std::tuple<int, ActionCase>> {};

// Order 0 leaves the order to the layout: an entry takes 14 + 4 + 4 = 22 bytes, 1991 div 44 = 45,
// so a page holds 90 entries and the 20 drinks stay on the root. Orders 1 and 2 allow only 2 and 4
// entries a page and force splits.
TEST_P(FindActions, SettleOnTheDescribedKey) {
    const auto& [order, c] = GetParam();
    TreeFile& t = NewTree(14, true, static_cast<uint8_t>(order));
    std::vector<std::string> keys = kDrinks;
    // The seed is fixed for each order, so a failing insertion order comes back on the next run.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(order + 11));
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(Add(t, keys[i], 100 + i)) << Errors();
    const std::string key = c.key == "<last>" ? Padded("ZOMBIE", 14)
                            : c.key == "<first>" ? Padded("ALEXANDER", 14)
                                                 : c.key;
    FindResult r = Find(t, c.action, key);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.key, c.result.empty() ? "" : Padded(c.result, 14));
    // Tests the expected key, not found, so the row reference is also checked when a missed prefix
    // search settles on the next key.
    if (!c.result.empty()) {
        // Row references follow the shuffled insertion order, so the expected one is 100 plus the
        // key's index in keys, not in kDrinks.
        auto at = std::find(keys.begin(), keys.end(), c.result);
        ASSERT_NE(at, keys.end());
        EXPECT_EQ(r.rowRefs, std::vector<uint32_t>{static_cast<uint32_t>(100 + (at - keys.begin()))});
    } else {
        EXPECT_TRUE(r.rowRefs.empty());
    }
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Drinks, FindActions,
    ::testing::Combine(
        ::testing::Values(0, 1, 2),
        ::testing::Values(
            ActionCase{"=", "MARTINI", true, "MARTINI"},
            ActionCase{"=", "martini", true, "MARTINI"},  // lower case finds upper case
            ActionCase{"=", "MARTIN", false, ""},           // padded: no prefix match
            ActionCase{"=", "Zz", false, ""},
            ActionCase{">=", "", true, "ALEXANDER"},        // empty key: the first
            ActionCase{">=", "MARTINI", true, "MARTINI"},
            ActionCase{">=", "MARTINIS", true, "MOJITO"},
            ActionCase{">=", "ZZ", false, ""},
            ActionCase{">", "MARTINI", true, "MOJITO"},
            ActionCase{">", "ALEX", true, "BELLINI"},        // after the first match met
            ActionCase{">", "A", true, "BELLINI"},
            ActionCase{">", "", true, "ALEXANDER"},
            ActionCase{">", "<last>", false, ""},           // from the last: nothing
            ActionCase{"<", "\xFF", true, "ZOMBIE"},        // 0xFF: the last
            ActionCase{"<", "MARTINI", true, "MARGARITA"},
            ActionCase{"<", "MARTINIS", true, "MARTINI"},
            ActionCase{"<", "<first>", false, ""},          // from the first: nothing
            ActionCase{"<", "", false, ""},
            ActionCase{"<=", "MARTINI", true, "MARTINI"},
            ActionCase{"<=", "MARTINIS", true, "MARTINI"},
            ActionCase{"<=", "AB", false, ""},
            ActionCase{":=", "BLOO", true, "BLOODY MARY"},  // prefix search
            ActionCase{":=", "bloom", true, "BLOOMING"},
            ActionCase{":=", "BLP", false, "BLUE LAGOON"},  // settles on the next key
            ActionCase{":=", "ZZ", false, ""})));

// The expected order is that of the padded text, not of the numbers: "10" comes before "9". Order
// 0 gives 142 entries a page at this width, so even that tree needs several pages for about 700
// keys.
TEST_F(BtreeFind, StepsThroughEveryKeyForwardsAndBackwards) {
    for (int order : {1, 2, 5, 0}) {
        TreeFile& t = NewTree(6, true, static_cast<uint8_t>(order));
        std::set<std::string> expected;
        std::mt19937 random(order);
        for (int i = 0; i < 700; ++i) {
            std::string key = Padded(std::to_string(random() % 100000), 6);
            // The tree is unique, so a number drawn twice is added only once.
            if (expected.insert(key).second) {
                ASSERT_TRUE(Add(t, key)) << Errors();
            }
        }
        EXPECT_EQ(AllKeys(t), std::vector<std::string>(expected.begin(), expected.end()));
        std::vector<std::string> backwards;
        // 0xFF sorts above every digit and starts the walk at the last key; each step then passes
        // the full key just found, until nothing smaller is left.
        for (FindResult r = Find(t, "<", "\xFF"); r.found; r = Find(t, "<", r.key))
            backwards.push_back(r.key);
        EXPECT_EQ(backwards, std::vector<std::string>(expected.rbegin(), expected.rend()));
    }
}

TEST_F(BtreeFind, EqualsOnANonUniqueTreeGivesTheFirstRowRefInByteOrder) {
    TreeFile& t = NewTree(6, false, 1);  // w = 10: 6 characters and the RowRef
    // RowRef 256 is 00 01 00 00, RowRef 2 is 02 00 00 00: 256 comes first.
    for (uint32_t ref : {2u, 300u, 256u, 7u}) ASSERT_TRUE(Add(t, KeyWithRef("GIN", 10, ref), ref));
    // Neighbours on both sides of the GIN run, so its first entry is not the first of the tree and
    // the walk has a key to stop on.
    for (uint32_t ref : {1u, 9u}) ASSERT_TRUE(Add(t, KeyWithRef("ALE", 10, ref), ref));
    ASSERT_TRUE(Add(t, KeyWithRef("RUM", 10, 5), 5));

    // The search text carries no RowRef, so only the 6 text characters can decide the match.
    FindResult r = Find(t, "=", "gin");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.key, KeyWithRef("GIN", 10, 256));
    EXPECT_EQ(r.rowRefs, std::vector<uint32_t>{256});
    // Stepping with the full key walks the rows of the key in byte order.
    std::vector<uint32_t> rows;
    // The loop leaves r on the first key past the run, which is checked below to be RUM. In bytes,
    // 300 is 2C 01 00 00 and so comes after 7.
    for (; r.found && r.key.starts_with("GIN   "); r = Find(t, ">", r.key)) rows.push_back(r.rowRefs[0]);
    EXPECT_EQ(rows, (std::vector<uint32_t>{256, 2, 7, 300}));
    EXPECT_EQ(r.key, KeyWithRef("RUM", 10, 5));

    // For = the text is padded to "GI    " and differs from "GIN   "; := compares just the two
    // characters given.
    EXPECT_FALSE(Find(t, "=", "GI").found);
    EXPECT_FALSE(Find(t, "=", "VODKA").found);
    EXPECT_TRUE(Find(t, ":=", "GI").found);
}

TEST_F(BtreeFind, AnUnknownActionFindsNothing) {
    TreeFile& t = NewTree(8);
    ASSERT_TRUE(Add(t, "GIN"));
    // The message shows at most the first ten characters of the action, so "EQUALS TO ANY" ends
    // after the blank behind TO.
    for (const auto& [action, shown] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"?", "?"}, {"=>", "=>"}, {"EQUALS TO ANY", "EQUALS TO "}}) {
        FindResult r;
        // Set beforehand to prove that a refused action clears the flag instead of leaving it
        // untouched.
        r.found = true;
        EXPECT_FALSE(FindKey(S(), *t.file, *t.tree, action, "GIN", r));
        EXPECT_FALSE(r.found);
        EXPECT_EQ(TakeMessages(), Messages{"Invalid ActionIn \"" + shown + "\""});
    }
}

// The position is a pair: element picks a page on the tree's page stack, slot the entry in that
// page. Reading the entry back through both must give the key in the result.
TEST_F(BtreeFind, LeavesTheFoundPositionOnTheResult) {
    TreeFile& t = NewTree(4, true, 1);
    for (int i = 10; i < 40; ++i) ASSERT_TRUE(Add(t, std::to_string(i)));
    for (const char* action : {"=", ">", "<", ">=", "<="}) {
        FindResult r = Find(t, action, "25");
        ASSERT_TRUE(r.found) << action;
        const FoundPosition& at = t.tree->foundPosition;
        // Checked before At, so a position outside the stack ends the test instead of being read.
        ASSERT_LT(at.element, t.tree->pageStack.Size()) << action;
        BtreePage page(t.tree->pageStack.At(at.element), t.tree->Geometry());
        EXPECT_EQ(page.ReadEntry(at.slot).key, r.key) << action;
    }
    // The searches above left a valid position, so this shows that a miss resets it.
    EXPECT_FALSE(Find(t, "=", "99").found);
    EXPECT_EQ(t.tree->foundPosition.element, FoundPosition::kNone);
}

TEST_F(BtreeFind, OpensAClosedFileForTheCallOnlyAndLeavesAnOpenOneOpen) {
    TreeFile& t = NewTree(4);
    ASSERT_TRUE(Add(t, "A"));
    // Creating the tree and adding to it have left the file closed, which is the starting state
    // the first half needs.
    ASSERT_FALSE(t.file->IsOpen());
    EXPECT_TRUE(Find(t, "=", "A").found);
    EXPECT_FALSE(t.file->IsOpen());
    // From here the caller owns the open file: a find, an add and a delete must each leave it open
    // until Close.
    ASSERT_TRUE(t.file->Open());
    EXPECT_TRUE(Find(t, "=", "A").found);
    EXPECT_TRUE(Add(t, "B"));
    EXPECT_TRUE(Delete(t, "A"));
    EXPECT_TRUE(t.file->IsOpen());
    t.file->Close();
    EXPECT_TRUE(Delete(t, "B"));
    EXPECT_FALSE(t.file->IsOpen());
}

// Unused entries hold a key of blanks, just like an empty key once padded, so a search that took
// an unused slot for a match would show up here.
TEST_F(BtreeFind, AnEmptyTreeFindsNothing) {
    TreeFile& t = NewTree(8);
    for (const char* action : {"=", ">=", ">", "<", "<=", ":="}) {
        FindResult r = Find(t, action, "");
        EXPECT_FALSE(r.found) << action;
        EXPECT_EQ(r.key, "") << action;
    }
}

}  // namespace
}  // namespace vn::engine::testing
