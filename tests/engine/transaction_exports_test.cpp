// DB_BEGINWORK, DB_COMMITWORK, DB_ROLLBACKWORK, DB_TRANSACTIONINPROGRESS:
// results, warnings (queued without a box even with error handling on), bad
// handles, and the end of a session with a transaction open.
#include <gtest/gtest.h>

#include "engine/query/transaction_record.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

class TransactionExports : public TransactionTest {};

TEST_F(TransactionExports, BeginCommitRollbackFollowTheTransactionState) {
    UserHandle u = user();
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(u), 0);
    EXPECT_EQ(DB_BEGINWORK(u), 1);
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(u), 1);
    EXPECT_NE(S().transactionRecord, 0);
    EXPECT_EQ(DB_COMMITWORK(u), 1);  // nothing pending
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(u), 0);
    EXPECT_EQ(S().transactionRecord, 0);
    EXPECT_EQ(DB_BEGINWORK(u), 1);
    EXPECT_EQ(DB_ROLLBACKWORK(u), 1);
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(u), 0);
    EXPECT_EQ(S().transaction, nullptr);
    EXPECT_EQ(TakeErrors(), "");
}

// The warnings are new messages of the error text; even with error handling
// on, nothing is shown.
TEST_F(TransactionExports, MisplacedCallsAddWarningsWithoutABox) {
    UserHandle u = user();
    DB_ENABLEERRORHANDLING(u, 1);
    EXPECT_EQ(DB_COMMITWORK(u), 0);
    EXPECT_EQ(DB_ROLLBACKWORK(u), 0);
    EXPECT_EQ(DB_BEGINWORK(u), 1);
    EXPECT_EQ(DB_BEGINWORK(u), 0);
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(u), 1);  // the first one is still open
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(S().messageCount, 3);
    EXPECT_EQ(TakeErrors(), Joined({"A transaction is not currently in progress.",
                                    "A transaction is not currently in progress.",
                                    "A transaction is already in progress."}));
}

struct BadHandleCase {
    const char* caption;
    int16_t (*call)(UserHandle);
};

class TransactionExportsBadHandle : public TransactionTest,
                                    public ::testing::WithParamInterface<BadHandleCase> {};

TEST_P(TransactionExportsBadHandle, ShowsTheInvalidUserBox) {
    const UserHandle stale = DB_INIT("STALE", 0);
    ASSERT_NE(stale, 0);
    DB_EXIT(stale);
    for (UserHandle bad : {UserHandle{0}, stale, UserHandle{0xBEEF}}) {
        Boxes().clear();
        EXPECT_EQ(GetParam().call(bad), 0);
        ASSERT_EQ(Boxes().size(), 1u) << bad;
        EXPECT_EQ(Boxes()[0].caption, GetParam().caption);
    }
    EXPECT_EQ(DB_TRANSACTIONINPROGRESS(user()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, TransactionExportsBadHandle,
    ::testing::Values(BadHandleCase{"VNRDBMS : DB_BeginWork", DB_BEGINWORK},
                      BadHandleCase{"VNRDBMS : DB_CommitWork", DB_COMMITWORK},
                      BadHandleCase{"VNRDBMS : DB_RollbackWork", DB_ROLLBACKWORK},
                      BadHandleCase{"VNRDBMS : DB_TransactionInProgress",
                                    DB_TRANSACTIONINPROGRESS}));

// Files released inside the transaction are held by it and closed when it
// ends, by commit or by rollback.
TEST_F(TransactionExports, HeldFilesAreClosedWhenTheTransactionEnds) {
    const std::string path = MakeFile("HELD.DAT", "0123456789");
    for (auto end : {DB_COMMITWORK, DB_ROLLBACKWORK}) {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        FileRecordPtr file = MakeFileRecord(S(), path);
        ASSERT_TRUE(file->Open());
        ASSERT_TRUE(file->WriteAt(S(), 2, "ab", 2));
        ReleaseFileRecord(S(), file);
        EXPECT_TRUE(file->IsOpen()) << "held by the transaction";
        // Further records of the same file are closed at once: one is held.
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(WriteThrough(user(), path, 2, "ab"));
        EXPECT_EQ(S().transaction->files.size(), 1u);
        EXPECT_EQ(end(user()), 1);
        EXPECT_FALSE(file->IsOpen());
    }
    EXPECT_EQ(ReadHostFile(path), "01ab456789");
}

TEST_F(TransactionExports, EndingTheSessionRollsBack) {
    const std::string path = MakeFile("EXIT.DAT", "old bytes");
    UserHandle other = Start("OTHER");
    ASSERT_EQ(DB_BEGINWORK(other), 1);
    ASSERT_TRUE(WriteThrough(other, path, 0, "new"));
    DB_EXIT(other);
    EXPECT_EQ(ReadHostFile(path), "old bytes");
    EXPECT_FALSE(fs::exists(JournalIn(Folder())));
}

// The internal form used by row writes: begun only when none is open,
// committed on success, rolled back on failure, and inside an open
// transaction it only adds to it.
TEST_F(TransactionExports, ImplicitTransactionsAreAllOrNothing) {
    const std::string path = MakeFile("IMPL.DAT", "..........");
    {
        ImplicitTransaction work(S());
        ASSERT_TRUE(work.Begin());
        EXPECT_TRUE(TransactionInProgress(S()));
        ASSERT_TRUE(WriteThrough(user(), path, 0, "AAAA"));
        EXPECT_FALSE(work.Finish(false));
    }
    EXPECT_FALSE(TransactionInProgress(S()));
    EXPECT_EQ(ReadHostFile(path), "..........");
    {
        ImplicitTransaction work(S());
        ASSERT_TRUE(work.Begin());
        ASSERT_TRUE(WriteThrough(user(), path, 0, "BBBB"));
        EXPECT_TRUE(work.Finish(true));
    }
    EXPECT_EQ(ReadHostFile(path), "BBBB......");

    ASSERT_EQ(DB_BEGINWORK(user()), 1);
    {
        ImplicitTransaction work(S());
        ASSERT_TRUE(work.Begin());
        ASSERT_TRUE(WriteThrough(user(), path, 4, "CC"));
        EXPECT_TRUE(work.Finish(true));
    }
    EXPECT_TRUE(TransactionInProgress(S())) << "the outer transaction stays open";
    EXPECT_EQ(ReadHostFile(path), "BBBB......");
    EXPECT_EQ(DB_ROLLBACKWORK(user()), 1);
    EXPECT_EQ(ReadHostFile(path), "BBBB......");
    {
        ImplicitTransaction abandoned(S());  // no Finish: rolled back
        ASSERT_TRUE(abandoned.Begin());
        ASSERT_TRUE(WriteThrough(user(), path, 0, "DDDD"));
    }
    EXPECT_FALSE(TransactionInProgress(S()));
    EXPECT_EQ(ReadHostFile(path), "BBBB......");
}

}  // namespace
}  // namespace vn::engine::testing
