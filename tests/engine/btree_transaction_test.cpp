// Index files inside a transaction: the session sees its own pending pages,
// the disk is untouched until the commit, and a rollback leaves the file as
// it was (the descriptor's header is then read again from the file).
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <string>

#include "btree_test_support.h"

namespace vn::engine::testing {
namespace {

class BtreeTransaction : public BtreeTest {
protected:
    TreeFile& Filled() {
        TreeFile& t = NewTree(6, true, 2);
        for (int i = 100; i < 130; ++i) EXPECT_TRUE(Add(t, std::to_string(i))) << Errors();
        return t;
    }
    std::vector<std::string> Expected(int from, int to) {
        std::vector<std::string> keys;
        for (int i = from; i < to; ++i) keys.push_back(Padded(std::to_string(i), 6));
        return keys;
    }
};

TEST_F(BtreeTransaction, PendingPagesAreSeenByTheSessionAndWrittenByTheCommit) {
    TreeFile& t = Filled();
    const std::string before = Bytes(t);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 130; i < 400; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    for (int i = 100; i < 120; ++i) ASSERT_TRUE(Delete(t, std::to_string(i))) << Errors();
    EXPECT_EQ(AllKeys(t), Expected(120, 400));
    EXPECT_EQ(Check(t), Problems{});
    EXPECT_EQ(Bytes(t), before);
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_NE(Bytes(t), before);
    EXPECT_EQ(CheckBtreeImage(Bytes(t)), Problems{});
    EXPECT_EQ(AllKeys(t), Expected(120, 400));
}

TEST_F(BtreeTransaction, ARollbackLeavesTheFileAsItWas) {
    TreeFile& t = Filled();
    const std::string before = Bytes(t);
    ASSERT_EQ(DB_BEGINWORK(user_), 1);
    for (int i = 130; i < 300; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    ASSERT_EQ(DB_ROLLBACKWORK(user_), 1);
    EXPECT_EQ(Bytes(t), before);
    // The descriptor still holds the header of the pending tree: read it again.
    Btree reopened;
    reopened.keyColumns = t.tree->keyColumns;
    ASSERT_TRUE(OpenBtreeFile(S(), t.path, reopened, 3)) << Errors();
    *t.tree = std::move(reopened);
    EXPECT_EQ(AllKeys(t), Expected(100, 130));
    ASSERT_TRUE(Add(t, "500"));
    EXPECT_EQ(Check(t), Problems{});
}

}  // namespace
}  // namespace vn::engine::testing
