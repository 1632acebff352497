// Keyed steps from the path the last find left: every step gives what a
// search from the root gives, and nothing kept from before a change of the
// file (another descriptor's writes, a rollback) is used after it.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/btree_test_support.h"

namespace vn::engine::testing {
namespace {

class BtreeWalk : public BtreeTest {
protected:
    // A tree of `count` keys "K<n>" (shuffled in), its file kept open so that
    // nothing but writes changes what it reads as.
    TreeFile& Filled(int count, bool unique, uint8_t order, unsigned seed = 7) {
        TreeFile& t = NewTree(10, unique, order);
        std::vector<int> numbers(count);
        for (int i = 0; i < count; ++i) numbers[i] = i;
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(seed));
        for (int n : numbers) {
            const std::string text = "K" + std::to_string(1000 + n);
            const uint32_t ref = static_cast<uint32_t>(n + 1);
            EXPECT_TRUE(Add(t, unique ? text : KeyWithRef(text, t.tree->header.keyWidth, ref), ref))
                << Errors();
        }
        EXPECT_TRUE(t.file->Open());
        return t;
    }
    // A second descriptor of the file, opened now.
    std::unique_ptr<Btree> OpenAnother(const TreeFile& t) {
        std::unique_ptr<Btree> other = NewBtree();
        other->keyColumns = t.tree->keyColumns;
        other->unique = t.tree->unique;
        EXPECT_TRUE(OpenBtreeFile(S(), t.path, *other, 3)) << Errors();
        return other;
    }
    // FindKey on a descriptor that keeps nothing from before: the search
    // from the root.
    FindResult FreshFind(TreeFile& t, Btree& tree, const std::string& action,
                         const std::string& key) {
        tree.pageStack.Release();
        tree.innerPages.Release();
        FindResult r;
        EXPECT_TRUE(FindKey(S(), *t.file, tree, action, key, r)) << Errors();
        return r;
    }
    static void ExpectSame(const FindResult& step, const FindResult& fresh, const std::string& at) {
        EXPECT_EQ(step.found, fresh.found) << at;
        EXPECT_EQ(step.key, fresh.key) << at;
        EXPECT_EQ(step.rowRefs, fresh.rowRefs) << at;
    }
};

struct WalkCase {
    int count;
    bool unique;
    uint8_t order;  // 0: computed (one page for these counts)
};

class BtreeWalkCases : public BtreeWalk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(BtreeWalkCases, StepsAgreeWithSearchesFromTheRoot) {
    const WalkCase c = GetParam();
    TreeFile& t = Filled(c.count, c.unique, c.order);
    std::unique_ptr<Btree> reference = OpenAnother(t);

    // Forward from the start, backward from the end: every key once.
    for (const bool forward : {true, false}) {
        FindResult r = forward ? Find(t, ">=", "") : Find(t, "<", "\xFF");
        int steps = 0;
        std::string previous;
        while (r.found && steps <= c.count) {
            if (!previous.empty()) {
                EXPECT_EQ(r.key < previous, !forward) << r.key;
            }
            previous = r.key;
            const std::string action = forward ? ">" : "<";
            FindResult fresh = FreshFind(t, *reference, action, r.key);
            r = Find(t, action, r.key);
            ExpectSame(r, fresh, action + previous);
            ++steps;
        }
        EXPECT_EQ(steps, c.count);
    }

    // Steps to and fro from keys found with every action.
    std::mt19937 random(c.count);
    const std::vector<std::string> starts = {"=", ">=", ">", "<", "<=", ":="};
    for (int round = 0; round < 60; ++round) {
        const std::string action = starts[random() % starts.size()];
        const std::string probe = "K" + std::to_string(1000 + random() % (c.count + 2));
        FindResult r = Find(t, action, probe);
        for (int step = 0; step < 8 && r.found; ++step) {
            const std::string move = random() % 3 == 0 ? "<" : ">";
            const std::string from = r.key;
            FindResult fresh = FreshFind(t, *reference, move, from);
            r = Find(t, move, from);
            ExpectSame(r, fresh, action + probe + " then " + move + from);
        }
    }
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Trees, BtreeWalkCases,
                         ::testing::Values(WalkCase{40, true, 0}, WalkCase{300, true, 1},
                                           WalkCase{300, true, 2}, WalkCase{500, false, 2},
                                           WalkCase{200, false, 1}));

TEST_F(BtreeWalk, AStepReadsNothingUntilTheFileChanges) {
    TreeFile& t = Filled(200, true, 2);
    FindResult r = Find(t, "=", Padded("K1100", 10));
    ASSERT_TRUE(r.found);
    // The next read of the file would fail: the steps read none.
    PlatformDosInjectFault(DOS_FAULT_READ, 1, 0);
    r = Find(t, ">", r.key);
    EXPECT_EQ(r.key, Padded("K1101", 10));
    r = Find(t, "<", r.key);
    EXPECT_EQ(r.key, Padded("K1100", 10));
    PlatformDosClearFaults();

    // Another descriptor puts a key right after the current one and takes
    // away the one after that: the step sees both.
    std::unique_ptr<Btree> other = OpenAnother(t);
    ASSERT_TRUE(AddKey(S(), *t.file, *other, "K11005", std::vector<uint32_t>{900})) << Errors();
    ASSERT_TRUE(DeleteKey(S(), *t.file, *other, "K1101")) << Errors();
    r = Find(t, ">", r.key);
    EXPECT_EQ(r.key, Padded("K11005", 10));
    EXPECT_EQ(r.rowRefs, std::vector<uint32_t>{900});
    r = Find(t, ">", r.key);
    EXPECT_EQ(r.key, Padded("K1102", 10));
    EXPECT_EQ(Errors(), "");
}

TEST_F(BtreeWalk, NothingReadInsideARolledBackTransactionIsUsedAfterIt) {
    TreeFile& t = Filled(100, true, 2);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int n = 0; n < 100; n += 2)
        ASSERT_TRUE(Add(t, "K" + std::to_string(1000 + n) + "5", 500)) << Errors();
    FindResult r = Find(t, "=", Padded("K1040", 10));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(Find(t, ">", r.key).key, Padded("K10405", 10));
    r = Find(t, "=", Padded("K1040", 10));
    ASSERT_EQ(DB_ROLLBACKWORK(user_), 1);
    // The step from the position taken inside, and one from a fresh find.
    EXPECT_EQ(Find(t, ">", r.key).key, Padded("K1041", 10));
    r = Find(t, "=", Padded("K1060", 10));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(Find(t, "<", r.key).key, Padded("K1059", 10));
    ClearErrors(S());
}

}  // namespace
}  // namespace vn::engine::testing
