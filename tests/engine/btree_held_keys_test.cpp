// Keys added to an empty tree inside a transaction are held back and written
// as a whole tree later: whatever the session does with the tree meanwhile
// (finds, deletes, more adds, a check by prefix) must see exactly the keys
// it added, the refusals must come at the add that earns them, and after
// the commit the file must be a sound tree of the same keys. A rollback
// forgets them, and other sessions see the empty tree meanwhile.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

class BtreeHeldKeys : public BtreeTest {
protected:
    void TearDown() override {
        SetHeldKeyLimit(0);
        BtreeTest::TearDown();
    }
    // Key number n of a tree: distinct for a unique tree; for a non-unique
    // one only every fourth text differs, told apart by the row.
    static std::string KeyOf(const TreeFile& t, int n) {
        const std::string text = "K" + std::to_string(100000 + n * 7919 % 99991);
        return t.tree->unique ? text : KeyWithRef(text.substr(0, 5), t.tree->header.keyWidth, n + 1);
    }
    std::vector<std::string> Stored(const TreeFile& t, const std::set<int>& present) {
        std::vector<std::string> keys;
        for (int n : present) keys.push_back(Padded(KeyOf(t, n), t.tree->header.keyWidth));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

enum class Midway { kNothing, kFind, kDelete, kFindThenAdd };

struct HeldCase {
    const char* name;
    bool unique;
    uint8_t order;
    int adds;
    Midway midway;
};

class HeldKeysCases : public BtreeHeldKeys, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldKeysCases, TheSessionSeesItsKeysAndTheCommitWritesASoundTree) {
    const HeldCase& c = GetParam();
    TreeFile& t = NewTree(8, c.unique, c.order);
    const std::string empty = Bytes(t);
    std::mt19937 random(7);
    std::vector<int> numbers(static_cast<std::size_t>(c.adds));
    for (int i = 0; i < c.adds; ++i) numbers[static_cast<std::size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::set<int> present;

    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    const int half = c.adds / 2;
    for (int i = 0; i < half; ++i) {
        ASSERT_TRUE(Add(t, KeyOf(t, numbers[i]), static_cast<uint32_t>(numbers[i] + 1))) << Errors();
        present.insert(numbers[i]);
    }
    if (c.midway == Midway::kFind || c.midway == Midway::kFindThenAdd) {
        const FindResult r = Find(t, "=", KeyOf(t, numbers[0]));
        EXPECT_TRUE(r.found);
        ASSERT_EQ(r.rowRefs.size(), 1u);
        EXPECT_EQ(r.rowRefs[0], static_cast<uint32_t>(numbers[0] + 1));
        EXPECT_EQ(AllKeys(t), Stored(t, present));
    }
    if (c.midway == Midway::kDelete) {
        for (int i = 0; i < half; i += 3) {
            ASSERT_TRUE(Delete(t, KeyOf(t, numbers[i]))) << Errors();
            present.erase(numbers[i]);
        }
    }
    if (c.midway != Midway::kFind) {
        for (int i = half; i < c.adds; ++i) {
            ASSERT_TRUE(Add(t, KeyOf(t, numbers[i]), static_cast<uint32_t>(numbers[i] + 1))) << Errors();
            present.insert(numbers[i]);
        }
    }
    EXPECT_EQ(Bytes(t), empty) << "nothing reaches the disk before the commit";
    // Anything but an add writes the held keys; the adds after it go in one by one.
    EXPECT_EQ(AnyHeldKeys(), c.midway == Midway::kNothing);
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();

    EXPECT_EQ(CheckBtreeImage(Bytes(t)), Problems{});
    EXPECT_EQ(t.tree->header.keyCount, present.size());
    EXPECT_EQ(AllKeys(t), Stored(t, present));
    // The tree takes changes as any other.
    ASSERT_TRUE(Add(t, KeyOf(t, c.adds + 5), 1)) << Errors();
    ASSERT_TRUE(Delete(t, KeyOf(t, *present.begin()))) << Errors();
    EXPECT_EQ(Check(t), Problems{});
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HeldKeysCases,
    ::testing::Values(HeldCase{"OneKey", true, 2, 1, Midway::kNothing},
                      HeldCase{"OnePage", true, 3, 6, Midway::kNothing},
                      HeldCase{"ThreeLevels", true, 2, 300, Midway::kNothing},
                      HeldCase{"NonUnique", false, 3, 400, Midway::kNothing},
                      HeldCase{"FoundMidway", true, 2, 200, Midway::kFind},
                      HeldCase{"AddedAfterAFind", true, 2, 200, Midway::kFindThenAdd},
                      HeldCase{"DeletedMidway", true, 2, 200, Midway::kDelete},
                      HeldCase{"NonUniqueDeleted", false, 2, 200, Midway::kDelete}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

// A tree of one page comes out as the adds one by one would have left it.
TEST_F(BtreeHeldKeys, AFewKeysGiveTheFileTheDirectAddsGive) {
    TreeFile& direct = NewTree(8, true, 3);
    TreeFile& held = NewTree(8, true, 3);
    const std::vector<std::string> keys = {"PALOMA", "NEGRONI", "MOJITO", "GIMLET", "SOUR"};
    for (const std::string& key : keys) ASSERT_TRUE(Add(direct, key)) << Errors();
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (const std::string& key : keys) ASSERT_TRUE(Add(held, key)) << Errors();
    EXPECT_TRUE(AnyHeldKeys());
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_EQ(Bytes(held), Bytes(direct));
}

TEST_F(BtreeHeldKeys, RefusalsComeAtTheAddWithTheDirectMessages) {
    // The same adds on an empty tree outside and inside a transaction.
    const std::vector<std::string> adds = {"Gimlet", "Sour", "GIMLET", "", "   ", "sour", "Mojito"};
    TreeFile& direct = NewTree(8, true, 2);
    TreeFile& held = NewTree(8, true, 2);
    std::vector<bool> directResults;
    std::vector<Messages> directMessages;
    for (const std::string& key : adds) {
        directResults.push_back(Add(direct, key));
        directMessages.push_back(TakeMessages());
    }
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (std::size_t i = 0; i < adds.size(); ++i) {
        EXPECT_EQ(Add(held, adds[i]), directResults[i]) << adds[i];
        EXPECT_EQ(TakeMessages(), directMessages[i]) << adds[i];
    }
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_EQ(AllKeys(held), AllKeys(direct));
}

TEST_F(BtreeHeldKeys, APrefixCheckIsAnsweredAndTheTreeStaysUsable) {
    TreeFile& t = NewTree(8, true, 2);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(Add(t, KeyOf(t, i))) << Errors();
    bool found = false;
    // The full width, in any case.
    ASSERT_TRUE(HasKeyBeginning(S(), *t.file, *t.tree, Padded(KeyOf(t, 7), 8), found)) << Errors();
    EXPECT_TRUE(found);
    std::string lower = Padded(KeyOf(t, 7), 8);
    lower[0] = 'k';
    ASSERT_TRUE(HasKeyBeginning(S(), *t.file, *t.tree, lower, found)) << Errors();
    EXPECT_TRUE(found);
    ASSERT_TRUE(HasKeyBeginning(S(), *t.file, *t.tree, Padded(KeyOf(t, 70), 8), found)) << Errors();
    EXPECT_FALSE(found);
    // A shorter prefix needs the tree.
    ASSERT_TRUE(HasKeyBeginning(S(), *t.file, *t.tree, KeyOf(t, 7).substr(0, 5), found)) << Errors();
    EXPECT_TRUE(found);
    ASSERT_TRUE(HasKeyBeginning(S(), *t.file, *t.tree, "Q", found)) << Errors();
    EXPECT_FALSE(found);
    // A step after the answered check searches afresh.
    const FindResult next = Find(t, ">", Padded(KeyOf(t, 7), 8));
    std::set<int> all;
    for (int i = 0; i < 50; ++i) all.insert(i);
    const std::vector<std::string> sorted = Stored(t, all);
    const auto at = std::upper_bound(sorted.begin(), sorted.end(), Padded(KeyOf(t, 7), 8));
    ASSERT_NE(at, sorted.end());
    EXPECT_EQ(next.key, *at);
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_EQ(AllKeys(t), sorted);
}

TEST_F(BtreeHeldKeys, ARollbackForgetsThem) {
    TreeFile& t = NewTree(8, true, 2);
    const std::string empty = Bytes(t);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(Add(t, KeyOf(t, i))) << Errors();
    ASSERT_EQ(DB_ROLLBACKWORK(user_), 1) << Errors();
    EXPECT_FALSE(AnyHeldKeys());
    EXPECT_EQ(Bytes(t), empty);
    EXPECT_EQ(AllKeys(t), std::vector<std::string>{});
    // The same keys go in again, outside any transaction.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(Add(t, KeyOf(t, i))) << Errors();
    EXPECT_EQ(t.tree->header.keyCount, 100u);
    EXPECT_EQ(Check(t), Problems{});
}

TEST_F(BtreeHeldKeys, PastTheMemoryBoundTheyAreWrittenAndTheRestGoesInOneByOne) {
    SetHeldKeyLimit(2048);
    TreeFile& t = NewTree(8, false, 2);
    std::set<int> present;
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(Add(t, KeyOf(t, i), static_cast<uint32_t>(i + 1))) << Errors();
        present.insert(i);
    }
    EXPECT_FALSE(AnyHeldKeys());
    EXPECT_EQ(t.tree->header.keyCount, 300u);
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_EQ(AllKeys(t), Stored(t, present));
}

TEST_F(BtreeHeldKeys, AnotherSessionSeesTheEmptyTreeUntilTheCommit) {
    TreeFile& t = NewTree(8, true, 2);
    const UserHandle other = DB_INIT("OTHER", 0);
    ASSERT_NE(other, 0);
    SessionRecord& o = Session(other);
    o.errorHandlingEnabled = false;
    FileRecordPtr theirs = MakeFileRecord(o, t.path);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Add(t, KeyOf(t, i))) << Errors();
    FindResult r;
    ASSERT_TRUE(FindKey(o, *theirs, *t.tree, ">=", "", r)) << o.errorText;
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(AnyHeldKeys());
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    ASSERT_TRUE(FindKey(o, *theirs, *t.tree, "=", KeyOf(t, 30), r)) << o.errorText;
    EXPECT_TRUE(r.found);
    theirs->Close();
    DB_EXIT(other);
}

}  // namespace
}  // namespace vn::engine::testing
