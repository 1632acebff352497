// An add or delete writes only the bytes of a page that it changed, so the
// pages it holds in memory afterwards (the path, the siblings it balanced
// with, the inner pages it keeps) must be exactly the file's pages: a byte
// changed in memory but left out of the write shows up here at the
// operation that lost it. The trees are checked as well, and the same
// operations inside a transaction must give the same file once committed.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/btree_test_support.h"

namespace vn::engine::testing {
namespace {

struct CopiesCase {
    const char* name;
    uint16_t width;
    bool unique;
    uint8_t order;  // 0: computed
    int keys;       // the range of key numbers
    int rounds;
    unsigned seed;
};

class BtreePageCopies : public BtreeTest, public ::testing::WithParamInterface<CopiesCase> {
protected:
    std::string KeyText(int n) const { return "K" + std::to_string(100000 + n * 7919 % 1000003); }

    // Every page copy the descriptor holds against the file's bytes at the
    // copy's own position.
    void ExpectCopiesAreTheFile(TreeFile& t, const std::string& at) {
        Btree& tree = *t.tree;
        const uint32_t pageSize = tree.header.pageSize;
        const std::string bytes = Bytes(t);
        auto expectSame = [&](const uint8_t* copy, const char* what) {
            const uint32_t position = LoadLe32(copy);
            if (position == 0 || position == kBtreeUnplacedPage) return;
            ASSERT_LE(static_cast<std::size_t>(position) + pageSize, bytes.size()) << what << " " << at;
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(copy), pageSize),
                      bytes.substr(position, pageSize))
                << what << " at " << position << ", " << at;
        };
        for (std::size_t i = 0; i < tree.pageStack.Size(); ++i) expectSame(tree.pageStack.View(i), "path page");
        if (tree.leftSibling.size() == pageSize) expectSame(tree.leftSibling.data(), "left sibling");
        if (tree.rightSibling.size() == pageSize) expectSame(tree.rightSibling.data(), "right sibling");
        if (tree.pageBuffer.size() == pageSize) expectSame(tree.pageBuffer.data(), "new page");
    }

    // Copies left from an earlier operation may describe pages changed
    // since: cleared before each one, so that only its own are checked.
    static void ForgetCopies(Btree& tree) {
        std::fill(tree.leftSibling.begin(), tree.leftSibling.end(), 0);
        std::fill(tree.rightSibling.begin(), tree.rightSibling.end(), 0);
        std::fill(tree.pageBuffer.begin(), tree.pageBuffer.end(), 0);
    }

    // Grows the tree, then adds and deletes at random; every operation's
    // copies are checked when `checkCopies` (outside a transaction, where
    // the file holds every write at once). `seeded` keys outside the range
    // were added before.
    void Run(TreeFile& t, const CopiesCase& c, bool checkCopies, std::size_t seeded = 0) {
        std::mt19937 random(c.seed);
        std::set<int> present;
        const uint32_t w = t.tree->header.keyWidth;
        auto keyOf = [&](int n) {
            return c.unique ? KeyText(n) : KeyWithRef(KeyText(n % (c.keys / 4 + 1)), w, n + 1);
        };
        for (int round = 0; round < c.rounds; ++round) {
            const int n = static_cast<int>(random() % c.keys);
            const int addPercent = round < c.rounds / 3 ? 85 : (round < 2 * c.rounds / 3 ? 25 : 50);
            ForgetCopies(*t.tree);
            std::string what;
            if (static_cast<int>(random() % 100) < addPercent) {
                what = "add " + keyOf(n);
                ASSERT_EQ(Add(t, keyOf(n), static_cast<uint32_t>(n + 1)), !present.count(n)) << what;
                present.insert(n);
            } else if (!present.empty()) {
                auto it = present.lower_bound(n);
                if (it == present.end()) it = present.begin();
                what = "delete " + keyOf(*it);
                ASSERT_TRUE(Delete(t, keyOf(*it))) << what << Errors();
                present.erase(it);
            }
            ClearErrors(S());
            if (checkCopies) {
                ASSERT_NO_FATAL_FAILURE(ExpectCopiesAreTheFile(t, what + ", round " + std::to_string(round)));
            }
            if (round % 97 == 0 || round == c.rounds - 1) {
                ASSERT_EQ(Check(t), Problems{}) << what;
                ASSERT_EQ(t.tree->header.keyCount, present.size() + seeded);
            }
        }
    }
};

TEST_P(BtreePageCopies, PagesInMemoryAreTheFilesPages) {
    const CopiesCase& c = GetParam();
    TreeFile& t = NewTree(c.width, c.unique, c.order);
    ASSERT_TRUE(t.file->Open());
    Run(t, c, true);
}

TEST_P(BtreePageCopies, ATransactionCommitsTheSameFile) {
    const CopiesCase& c = GetParam();
    TreeFile& direct = NewTree(c.width, c.unique, c.order);
    TreeFile& pending = NewTree(c.width, c.unique, c.order);
    ASSERT_TRUE(direct.file->Open());
    // Keys added to an empty tree inside a transaction are held back and
    // written as a packed tree: one key first, so that the transaction's
    // adds and deletes change pages in place as the direct ones do.
    const std::string seed = c.unique ? "A" : KeyWithRef("A", direct.tree->header.keyWidth, 1);
    ASSERT_TRUE(Add(direct, seed));
    ASSERT_TRUE(Add(pending, seed));
    Run(direct, c, false, 1);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    Run(pending, c, false, 1);
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    direct.file->Close();
    pending.file->Close();
    EXPECT_EQ(Bytes(direct), Bytes(pending));
}

INSTANTIATE_TEST_SUITE_P(Trees, BtreePageCopies,
                         ::testing::Values(CopiesCase{"Order1", 6, true, 1, 300, 2500, 11},
                                           CopiesCase{"Order2", 8, true, 2, 500, 3000, 12},
                                           CopiesCase{"Order3NonUnique", 8, false, 3, 400, 3000, 13},
                                           CopiesCase{"Computed", 10, true, 0, 3000, 6000, 14},
                                           CopiesCase{"WideOrder2", 200, true, 2, 300, 1500, 15}),
                         [](const ::testing::TestParamInfo<CopiesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vn::engine::testing
