// Commits that write their appended bytes straight to the files (a bulk
// load): the journal holds only the bytes below the old sizes and a tail
// record per growing file. Whatever write fails and wherever the process
// dies, the files end up wholly old or wholly new; a tail that did not reach
// the disk makes the next open cut every file back to its old size.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/query/journal_format.h"
#include "engine/query/transaction_record.h"
#include "journal_persist_support.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

// Three files in two directories, each growing and each overwritten; the
// threshold lowered so that these small commits take the direct path.
class DirectTail : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        SetDirectTailBytes(1);
        index_ = PathOf("IDX");
        fs::create_directory(index_);
        files_ = {PathOf("A.DAT"), PathOf("B.DAT"), index_ + "/A.001"};
        ResetFiles();
    }

    void TearDown() override {
        SetDirectTailBytes(0);
        TransactionTest::TearDown();
    }

    void ResetFiles() {
        for (std::size_t i = 0; i < files_.size(); ++i) WriteHostFile(files_[i], Old(i));
        fs::remove(JournalIn(Folder()));
        fs::remove(JournalIn(index_));
    }

    static std::string Old(std::size_t i) { return std::string(40 + 10 * i, static_cast<char>('a' + i)); }
    // Overwritten at 2, appended at the old end, and for the second file
    // also written past a gap (which reads as zeros).
    static std::string New(std::size_t i) {
        std::string bytes = Old(i);
        bytes.replace(2, 5, "NEW" + std::to_string(i) + "!");
        bytes += "APPENDED" + std::to_string(i);
        if (i == 1) bytes += std::string(7, '\0') + "FAR";
        return bytes;
    }

    void Stage() {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const int64_t end = static_cast<int64_t>(Old(i).size());
            ASSERT_TRUE(WriteThrough(user(), files_[i], 2, "NEW" + std::to_string(i) + "!"));
            ASSERT_TRUE(WriteThrough(user(), files_[i], end, "APPENDED" + std::to_string(i)));
            if (i == 1) {
                ASSERT_TRUE(WriteThrough(user(), files_[i], end + 9 + 7, "FAR"));
            }
        }
    }

    // Every file old, or every file new: never a mixture.
    bool AllAre(bool fresh) const {
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (ReadHostFile(files_[i]) != (fresh ? New(i) : Old(i))) return false;
        return true;
    }

    bool JournalsLeft() const {
        return LiveJournalAt(JournalIn(Folder())) || LiveJournalAt(JournalIn(index_));
    }

    void OpenEachDirectory() {
        for (const std::string& path : {files_[1], files_[2]}) {
            FileRecordPtr file = MakeFileRecord(S(), path);
            EXPECT_TRUE(file->Open()) << path;
            file->Close();
        }
    }

    // Runs the commit in a child process that dies at the stage, and rolls
    // back this process's copy of the transaction.
    void CommitAndDieAt(CommitStage stage) {
        static CommitStage dieAt;
        dieAt = stage;
        ASSERT_NO_FATAL_FAILURE(Stage());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetCommitStageHook([](CommitStage reached) {
                if (reached == dieAt) _exit(0);
            });
            DB_COMMITWORK(user());
            _exit(3);  // the hook did not stop it
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);
    }

    std::string index_;
    std::vector<std::string> files_;
};

TEST_F(DirectTail, ACommitWritesEveryFileWhole) {
    ASSERT_NO_FATAL_FAILURE(Stage());
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    EXPECT_TRUE(AllAre(true));
    EXPECT_FALSE(JournalsLeft());
    EXPECT_EQ(SizeThrough(user(), files_[1]), static_cast<int64_t>(New(1).size()));
}

// The Nth write or flush of the commit fails, for every N: with no journal
// left the files are old and a retry commits; with journals left the next
// open (in this process or a new one) makes them wholly old or wholly new.
TEST_F(DirectTail, AFailingWriteOrFlushAnywhereLeavesNoMixture) {
    for (int16_t kind : {int16_t{DOS_FAULT_WRITE}, int16_t{DOS_FAULT_FLUSH}}) {
        for (int newProcess = 0; newProcess < 2; ++newProcess) {
            bool committed = false;
            for (uint32_t n = 1; !committed && n < 100; ++n) {
                const std::string context = "fault " + std::to_string(kind) + " at " +
                                            std::to_string(n) + (newProcess ? " restarted" : "");
                ResetFiles();
                ForgetJournalChecks();
                ASSERT_NO_FATAL_FAILURE(Stage());
                PlatformDosInjectFault(kind, n, 0);
                committed = DB_COMMITWORK(user()) == 1;
                PlatformDosClearFaults();
                if (committed) {
                    EXPECT_TRUE(AllAre(true)) << context;
                    EXPECT_FALSE(JournalsLeft()) << context;
                    EXPECT_EQ(TakeErrors(), "") << context;
                    break;
                }
                std::string errors = TakeErrors();
                EXPECT_NE(errors.find("Disk write error."), std::string::npos) << context << errors;
                EXPECT_TRUE(errors.ends_with("Commit failure.")) << context << errors;
                ASSERT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1) << context;
                if (!JournalsLeft()) {
                    EXPECT_TRUE(AllAre(false)) << context << " (the commit was undone)";
                    EXPECT_EQ(ReadThrough(user(), files_[0], 0, 5), "aaNEW") << context;
                    EXPECT_EQ(DB_COMMITWORK(user()), 1) << context << " retry";
                    EXPECT_TRUE(AllAre(true)) << context << " retried";
                    continue;
                }
                EXPECT_EQ(DB_ROLLBACKWORK(user()), 1);
                if (newProcess) ForgetJournalChecks();
                OpenEachDirectory();
                EXPECT_TRUE(AllAre(true)) << context << " after the next open";
                EXPECT_FALSE(JournalsLeft()) << context;
                EXPECT_EQ(TakeErrors(), "") << context;
            }
            EXPECT_TRUE(committed);
        }
    }
}

// Killed with the journals complete but no tail written: not yet decided,
// the next open erases the journals and the files stay old.
TEST_F(DirectTail, AProcessKilledBeforeItsTailsIsUndone) {
    ASSERT_NO_FATAL_FAILURE(CommitAndDieAt(CommitStage::kJournalsWritten));
    ASSERT_TRUE(JournalsLeft());
    ForgetJournalChecks();
    EXPECT_TRUE(RecoverJournals(S(), Folder()));
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_TRUE(AllAre(false));
    EXPECT_FALSE(JournalsLeft());
}

// Killed once the tails are on disk: decided, the next open applies the
// rest.
TEST_F(DirectTail, AProcessKilledAfterItsTailsIsCompleted) {
    ASSERT_NO_FATAL_FAILURE(CommitAndDieAt(CommitStage::kTailsWritten));
    EXPECT_EQ(ReadHostFile(files_[0]), Old(0) + "APPENDED0") << "tails only";
    ForgetJournalChecks();
    EXPECT_TRUE(RecoverJournals(S(), Folder()));
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_TRUE(AllAre(true));
    EXPECT_FALSE(JournalsLeft());
}

// A tail that did not reach the disk whole (a byte of it changed, a file cut
// short), in either directory: every file of the commit is cut back.
TEST_F(DirectTail, ATailThatIsNotWholeUndoesTheCommitEverywhere) {
    struct Case {
        const char* what;
        std::size_t file;
        bool cut;  // cut one byte short, else change the last byte
    };
    for (const Case& c : {Case{"changed data tail", 0, false}, Case{"short data tail", 1, true},
                          Case{"changed index tail", 2, false}}) {
        ResetFiles();
        ForgetJournalChecks();
        ASSERT_NO_FATAL_FAILURE(CommitAndDieAt(CommitStage::kTailsWritten));
        std::string bytes = ReadHostFile(files_[c.file]);
        if (c.cut)
            bytes.pop_back();
        else
            bytes.back() ^= 1;
        WriteHostFile(files_[c.file], bytes);
        ForgetJournalChecks();
        OpenEachDirectory();
        EXPECT_EQ(TakeErrors(), "") << c.what;
        EXPECT_TRUE(AllAre(false)) << c.what;
        EXPECT_FALSE(JournalsLeft()) << c.what;
    }
}

// Below the threshold everything is journalled and the journal holds no
// tail record; above it, no appended byte is in the journal.
TEST_F(DirectTail, OnlyCommitsAboveTheThresholdWriteTailsStraight) {
    struct Case {
        uint64_t threshold;
        bool direct;
    };
    for (const Case& c : {Case{1, true}, Case{1000, false}}) {
        ResetFiles();
        SetDirectTailBytes(c.threshold);
        static std::string journal;
        journal.clear();
        static std::string folder;
        folder = Folder();
        SetCommitStageHook([](CommitStage stage) {
            if (stage == CommitStage::kJournalsWritten)
                journal = ReadHostFile(folder + "/" + std::string(kJournalFileName));
        });
        ASSERT_NO_FATAL_FAILURE(Stage());
        ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        SetCommitStageHook(nullptr);
        EXPECT_TRUE(AllAre(true));
        JournalContents contents;
        MemoryJournalSource source(reinterpret_cast<const uint8_t*>(journal.data()), journal.size());
        ASSERT_EQ(DecodeJournal(source, contents), JournalCheck::kComplete);
        EXPECT_EQ(contents.tails.size(), c.direct ? 2u : 0u) << c.threshold;
        EXPECT_EQ(journal.find("APPENDED") == std::string::npos, c.direct) << c.threshold;
    }
}

}  // namespace
}  // namespace vn::engine::testing
