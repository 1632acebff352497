// A file record's change count: it moves with every change of what that file
// reads as, and stays put while only other files change.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/dos.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/file_layer.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

// Checks when a file record's change count moves. The fixture makes three files per test and keeps
// an open record on one of them. A table of named events, run as a parameterized test, acts on
// that file or on another one, and the test compares the watched record's count before and after
// each event. Events may leave a transaction open; the test body then rolls it back and expects
// the count to move again. A separate test checks the count that a record of an unknown path
// starts with.
class FileChangeCountTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        path_ = MakeFile("watched.dat", std::string(300 * 1024, 'w'));
        otherPath_ = MakeFile("other.dat", std::string(300 * 1024, 'o'));
        spare_ = MakeFile("spare.dat", std::string(1000, 's'));
        watched_ = MakeFileRecord(S(), path_);
        ASSERT_TRUE(watched_->Open());
    }
    void TearDown() override {
        // The record was made with this test's session, so it goes before the base class takes its
        // own state down.
        watched_.reset();
        TransactionTest::TearDown();
    }
    // A failed open is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value; the caller gets the record either way.
    FileRecordPtr Record(const std::string& path) {
        FileRecordPtr file = MakeFileRecord(S(), path);
        EXPECT_TRUE(file->Open());
        return file;
    }

    std::string path_, otherPath_, spare_;
    FileRecordPtr watched_;
};

// The event takes the base fixture because the parameterized class is declared only further down;
// each lambda that needs more casts down to it, which holds because only that class's test runs
// the events.
struct CountCase {
    const char* name;
    bool changes;  // the watched file's count moves
    std::function<void(FileChangeCountTest&)> event;
};

// Widens the fixture's protected members to public, since the event lambdas are not members. The
// int parameter is an index into CountCases().
class FileChangeCountCases : public FileChangeCountTest,
                             public ::testing::WithParamInterface<int> {
public:
    using FileChangeCountTest::Record;
    using FileChangeCountTest::S;
    using FileChangeCountTest::user;
    FileRecord& Watched() { return *watched_; }
    const std::string& WatchedPath() const { return path_; }
    const std::string& OtherPath() const { return otherPath_; }
    const std::string& SparePath() const { return spare_; }
};

// A function-local static is built on first use, so the table is ready when the suite is
// instantiated, whatever the order of static initialization.
const std::vector<CountCase>& CountCases() {
    using T = FileChangeCountCases;
    static const std::vector<CountCase> cases = {
        {"WriteThroughTheRecord", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             ASSERT_TRUE(t.Watched().WriteAt(t.S(), 10, "x", 1));
         }},
        {"WriteThroughAnotherRecord", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             FileRecordPtr r = t.Record(t.WatchedPath());
             ASSERT_TRUE(r->WriteAt(t.S(), 20, "y", 1));
             r->Close();
         }},
        {"PendingWrite", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             // The transaction stays open on purpose: the count has to move while the write is
             // still pending, and the test body does the rollback.
             ASSERT_EQ(DB_BEGINWORK(t.user()), 1);
             ASSERT_TRUE(t.Watched().WriteAt(t.S(), 30, "z", 1));
         }},
        {"Truncation", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             // Not opened through Record(): Create() itself opens the file, truncated.
             FileRecordPtr r = MakeFileRecord(t.S(), t.WatchedPath());
             ASSERT_TRUE(r->Create(t.S()));
             r->Close();
         }},
        {"Replace", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             ASSERT_EQ(ReplaceTableFile(t.SparePath(), t.WatchedPath()), DOSERR_NONE);
         }},
        {"Erase", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             ASSERT_EQ(EraseTableFile(t.WatchedPath()), DOSERR_NONE);
         }},
        {"Refresh", true,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             // No byte changes here, yet a refresh of the file's identity has to count as a
             // change.
             RefreshOpenFileRecords(t.Watched().Identity());
         }},
        {"PendingWritesChanged", true, [](FileChangeCountTest&) { PendingWritesChanged(); }},
        {"WriteToAnotherFile", false,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             FileRecordPtr r = t.Record(t.OtherPath());
             ASSERT_TRUE(r->WriteAt(t.S(), 0, "q", 1));
             r->Close();
         }},
        {"PendingWriteToAnotherFile", false,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             FileRecordPtr r = t.Record(t.OtherPath());
             // The record is opened before the transaction begins and released inside it, leaving
             // only the pending write for the rollback.
             ASSERT_EQ(DB_BEGINWORK(t.user()), 1);
             ASSERT_TRUE(r->WriteAt(t.S(), 0, "q", 1));
             ReleaseFileRecord(t.S(), std::move(r));
         }},
        {"ReadsAndAPause", false,
         [](FileChangeCountTest& b) {
             auto& t = static_cast<T&>(b);
             char bytes[100];
             ASSERT_TRUE(t.Watched().ReadAt(t.S(), 0, bytes, sizeof bytes));
             t.Watched().Pause();
             ASSERT_TRUE(t.Watched().Open());
             ASSERT_TRUE(t.Watched().ReadAt(t.S(), 5000, bytes, sizeof bytes));
         }},
    };
    return cases;
}

TEST_P(FileChangeCountCases, MovesExactlyWithChangesOfTheFile) {
    const CountCase& c = CountCases()[GetParam()];
    const uint64_t before = watched_->ChangeCount();
    const uint64_t globalBefore = FileChangeCount();
    // A failed ASSERT inside an event leaves only the lambda, so the checks below still run.
    c.event(*this);
    const uint64_t after = watched_->ChangeCount();
    if (c.changes) {
        EXPECT_GT(after, before);
        EXPECT_NE(FileChangeCount(), globalBefore);
    } else {
        // The global count is not compared here, since a write to another file may move it.
        EXPECT_EQ(after, before);
    }
    // True after both pending-write events. In PendingWriteToAnotherFile the watched count stays
    // put during the event but must still rise at the rollback.
    if (TransactionInProgress(S())) {
        // The end of the transaction changes what every file reads as.
        const uint64_t inside = watched_->ChangeCount();
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
        EXPECT_GT(watched_->ChangeCount(), inside);
    }
}

// Range excludes its end, so the indexes run from 0 to size - 1, and a new table entry is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Events, FileChangeCountCases,
                         ::testing::Range(0, static_cast<int>(CountCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(CountCases()[info.param].name);
                         });

// A record of a file the layer did not know starts above every count given
// out so far, so a stamp taken on a record that lived at the same address
// before can never hold for it.
TEST_F(FileChangeCountTest, ANewFilesCountIsAboveEveryEarlierOne) {
    // Takes the larger of the global and the watched count, so the new record has to exceed both.
    // It is never opened: the count is already set when the record is made.
    const uint64_t highest = std::max(FileChangeCount(), watched_->ChangeCount());
    FileRecordPtr fresh = MakeFileRecord(S(), Folder() + "/never_seen.dat");
    EXPECT_GT(fresh->ChangeCount(), highest);
}

}  // namespace
}  // namespace vn::engine::testing
