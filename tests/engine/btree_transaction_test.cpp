// Index files inside a transaction: the session sees its own pending pages,
// the disk is untouched until the commit, and a rollback leaves the file as
// it was, with every live descriptor of it reading its header again.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>

#include <filesystem>
#include <optional>
#include <string>

#include "btree_test_support.h"
#include "engine/core/transaction.h"
#include "engine/query/transaction_record.h"

namespace vn::engine::testing {
namespace {

class BtreeTransaction : public BtreeTest {
protected:
    // Keys 100 .. to-1 in a tree of order 2 (4 keys a page), outside any
    // transaction.
    TreeFile& Filled(int to = 130) {
        TreeFile& t = NewTree(6, true, 2);
        for (int i = 100; i < to; ++i) EXPECT_TRUE(Add(t, std::to_string(i))) << Errors();
        return t;
    }
    std::vector<std::string> Expected(int from, int to) {
        std::vector<std::string> keys;
        for (int i = from; i < to; ++i) keys.push_back(Padded(std::to_string(i), 6));
        return keys;
    }
    BtreeHeader HeaderOnDisk(const TreeFile& t) {
        const std::string bytes = Bytes(t);
        EXPECT_GE(bytes.size(), kBtreeHeaderSize);
        uint8_t header[kBtreeHeaderSize] = {};
        bytes.copy(reinterpret_cast<char*>(header), kBtreeHeaderSize);
        return DecodeBtreeHeader(header);
    }
    // A second descriptor of the tree's file, opened now.
    std::unique_ptr<Btree> OpenAnother(SessionRecord& session, const TreeFile& t) {
        std::unique_ptr<Btree> other = NewBtree();
        other->keyColumns = t.tree->keyColumns;
        other->unique = t.tree->unique;
        EXPECT_TRUE(OpenBtreeFile(session, t.path, *other, 3)) << session.errorText;
        return other;
    }
    bool FindIn(SessionRecord& session, TreeFile& t, Btree& tree, const std::string& key) {
        FindResult r;
        EXPECT_TRUE(FindKey(session, *t.file, tree, "=", key, r)) << session.errorText;
        return r.found;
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
    const BtreeHeader pending = t.tree->header;
    ASSERT_EQ(DB_COMMITWORK(user_), 1) << Errors();
    EXPECT_NE(Bytes(t), before);
    EXPECT_EQ(CheckBtreeImage(Bytes(t)), Problems{});
    EXPECT_EQ(t.tree->header, pending);
    EXPECT_EQ(HeaderOnDisk(t), pending);
    EXPECT_EQ(AllKeys(t), Expected(120, 400));
}

// Every way a transaction ends without its writes: the export, the
// rollback at the end of a session, and an implicit transaction whose work
// failed.
enum class Rollback { kRollbackWork, kRollbackTransaction, kImplicitFailed };

class BtreeRollback : public BtreeTransaction, public ::testing::WithParamInterface<Rollback> {
protected:
    void Begin() {
        if (GetParam() == Rollback::kImplicitFailed) {
            implicit_.emplace(S());
            ASSERT_TRUE(implicit_->Begin());
        } else {
            ASSERT_EQ(DB_BEGINWORK(user_), 1);
        }
    }
    void RollBack() {
        switch (GetParam()) {
        case Rollback::kRollbackWork: ASSERT_EQ(DB_ROLLBACKWORK(user_), 1); break;
        case Rollback::kRollbackTransaction: RollbackTransaction(S()); break;
        case Rollback::kImplicitFailed: EXPECT_FALSE(implicit_->Finish(false)); break;
        }
        EXPECT_FALSE(TransactionInProgress(S()));
    }
    std::optional<ImplicitTransaction> implicit_;
};

TEST_P(BtreeRollback, SplitsOfTheRootAreForgotten) {
    TreeFile& t = Filled(103);  // one leaf root
    const std::string before = Bytes(t);
    const BtreeHeader committed = t.tree->header;
    Begin();
    for (int i = 103; i < 300; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    ASSERT_NE(t.tree->header.rootPosition, committed.rootPosition);
    RollBack();
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(t.tree->header, committed);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(AllKeys(t), Expected(100, 103));
    EXPECT_FALSE(Find(t, "=", "200").found);
    EXPECT_EQ(Check(t), Problems{});
    // The descriptor goes on from the file's real tree.
    for (int i = 500; i < 540; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    EXPECT_EQ(Check(t), Problems{});
    std::vector<std::string> expected = Expected(100, 103);
    for (const std::string& key : Expected(500, 540)) expected.push_back(key);
    EXPECT_EQ(AllKeys(t), expected);
    EXPECT_EQ(HeaderOnDisk(t), t.tree->header);
}

TEST_P(BtreeRollback, MergesAndFreedPagesAreForgotten) {
    TreeFile& t = Filled(160);
    const std::string before = Bytes(t);
    const BtreeHeader committed = t.tree->header;
    Begin();
    for (int i = 100; i < 157; ++i) ASSERT_TRUE(Delete(t, std::to_string(i))) << Errors();
    ASSERT_NE(t.tree->header.firstDeleted, committed.firstDeleted);
    RollBack();
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(t.tree->header, committed);
    EXPECT_EQ(AllKeys(t), Expected(100, 160));
    EXPECT_EQ(Check(t), Problems{});
    // Deletes and adds outside the transaction use the file's own free list.
    for (int i = 100; i < 150; ++i) ASSERT_TRUE(Delete(t, std::to_string(i))) << Errors();
    for (int i = 200; i < 260; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    EXPECT_EQ(Check(t), Problems{});
    std::vector<std::string> expected = Expected(150, 160);
    for (const std::string& key : Expected(200, 260)) expected.push_back(key);
    EXPECT_EQ(AllKeys(t), expected);
}

TEST_P(BtreeRollback, EveryDescriptorOfTheFileIsRefreshedAndOthersAreLeftAlone) {
    TreeFile& t = Filled(110);
    TreeFile& other = Filled(120);
    std::unique_ptr<Btree> second = OpenAnother(S(), t);
    const BtreeHeader committed = t.tree->header;
    Begin();
    for (int i = 110; i < 200; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    // A read of the other file leaves its path on the PageStack, which
    // reading the header again would clear: only files the transaction
    // wrote are read again.
    EXPECT_TRUE(Find(other, "=", "115").found);
    const std::size_t otherPath = other.tree->pageStack.Size();
    ASSERT_GT(otherPath, 0u);
    const BtreeHeader otherHeader = other.tree->header;
    RollBack();
    EXPECT_EQ(t.tree->header, committed);
    EXPECT_EQ(second->header, committed);
    EXPECT_EQ(other.tree->header, otherHeader);
    EXPECT_EQ(other.tree->pageStack.Size(), otherPath);
    EXPECT_FALSE(FindIn(S(), t, *second, "150"));
    ASSERT_TRUE(AddKey(S(), *t.file, *second, "777", std::vector<uint32_t>{1})) << Errors();
    EXPECT_EQ(Check(t), Problems{});
    EXPECT_EQ(Check(other), Problems{});
}

TEST_P(BtreeRollback, ADescriptorDestroyedBeforeTheRollbackIsNoLongerReached) {
    TreeFile& t = Filled(110);
    std::unique_ptr<Btree> gone = OpenAnother(S(), t);
    std::unique_ptr<Btree> kept = OpenAnother(S(), t);
    Btree copied(*kept);  // a copy is a descriptor of its own
    Begin();
    for (int i = 110; i < 200; ++i)
        ASSERT_TRUE(AddKey(S(), *t.file, *gone, std::to_string(i), std::vector<uint32_t>{1}))
            << Errors();
    gone.reset();
    RollBack();
    EXPECT_EQ(kept->header, t.tree->header);
    EXPECT_EQ(copied.header, t.tree->header);
    EXPECT_EQ(HeaderOnDisk(t), t.tree->header);
    EXPECT_EQ(AllKeys(t), Expected(100, 110));
}

TEST_P(BtreeRollback, AFileThatCannotBeReadIsOpenedAgainAtTheNextOperation) {
    TreeFile& t = Filled(110);
    const std::string before = Bytes(t);
    Begin();
    for (int i = 110; i < 200; ++i) ASSERT_TRUE(Add(t, std::to_string(i))) << Errors();
    fs::remove(t.path);
    RollBack();
    EXPECT_EQ(Errors(), "");
    FindResult r;
    EXPECT_FALSE(FindKey(S(), *t.file, *t.tree, "=", "150", r));
    EXPECT_EQ(TakeMessages(), Messages{"Btree file not found."});
    EXPECT_FALSE(Add(t, "150"));
    EXPECT_EQ(TakeMessages(), Messages{"Btree file not found."});
    // Back on the disk: the next operation opens it and goes on.
    WriteHostFile(t.path, before);
    EXPECT_EQ(AllKeys(t), Expected(100, 110));
    ASSERT_TRUE(Add(t, "150")) << Errors();
    EXPECT_EQ(Check(t), Problems{});
}

INSTANTIATE_TEST_SUITE_P(Ways, BtreeRollback,
                         ::testing::Values(Rollback::kRollbackWork,
                                           Rollback::kRollbackTransaction,
                                           Rollback::kImplicitFailed),
                         [](const ::testing::TestParamInfo<Rollback>& info) {
                             switch (info.param) {
                             case Rollback::kRollbackWork: return "RollbackWork";
                             case Rollback::kRollbackTransaction: return "RollbackTransaction";
                             case Rollback::kImplicitFailed: return "ImplicitFailed";
                             }
                             return "";
                         });

// A session that ends with a transaction open has it rolled back; the
// descriptors other sessions hold, of the same file and of others, stay
// true to the disk.
TEST_F(BtreeTransaction, EndingASessionRollsBackAndOtherSessionsStayCorrect) {
    TreeFile& t = Filled(110);
    TreeFile& other = Filled(120);
    std::unique_ptr<Btree> mine = OpenAnother(S(), t);
    const BtreeHeader committed = t.tree->header;
    const BtreeHeader otherCommitted = other.tree->header;

    const UserHandle leaving = DB_INIT("LEAVING", 0);
    ASSERT_NE(leaving, 0);
    SessionRecord& l = Session(leaving);
    l.errorHandlingEnabled = false;
    std::unique_ptr<Btree> theirs = OpenAnother(l, t);
    ASSERT_EQ(DB_BEGINWORK(leaving), 1);
    for (int i = 110; i < 250; ++i)
        ASSERT_TRUE(AddKey(l, *t.file, *theirs, std::to_string(i), std::vector<uint32_t>{1}))
            << l.errorText;
    for (int i = 100; i < 105; ++i)
        ASSERT_TRUE(DeleteKey(l, *other.file, *other.tree, std::to_string(i))) << l.errorText;
    // This session sees the disk meanwhile.
    EXPECT_FALSE(FindIn(S(), t, *mine, "200"));
    DB_EXIT(leaving);

    EXPECT_EQ(theirs->header, committed);
    EXPECT_EQ(mine->header, committed);
    EXPECT_EQ(t.tree->header, committed);
    EXPECT_EQ(other.tree->header, otherCommitted);
    EXPECT_EQ(AllKeys(t), Expected(100, 110));
    EXPECT_EQ(AllKeys(other), Expected(100, 120));
    theirs.reset();
    for (int i = 300; i < 340; ++i)
        ASSERT_TRUE(AddKey(S(), *t.file, *mine, std::to_string(i), std::vector<uint32_t>{1}))
            << Errors();
    EXPECT_TRUE(FindIn(S(), t, *mine, "320"));
    EXPECT_EQ(HeaderOnDisk(t), mine->header);
    EXPECT_EQ(Check(t), Problems{});
    EXPECT_EQ(Check(other), Problems{});
}

}  // namespace
}  // namespace vn::engine::testing
