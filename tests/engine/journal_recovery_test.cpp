// Crash safety of the commit: whatever write of a commit fails, and wherever
// the process dies, the files end up fully old or, once the journal is
// complete, fully new after the next open. Incomplete journals and journals
// whose companions are missing are discarded; a journal cannot direct a
// write outside the directories of its own commit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/query/journal_format.h"
#include "engine/query/transaction_record.h"
#include "journal_persist_support.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

// Three files in two directories: the data directory and "IDX" below it.
class JournalRecovery : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        index_ = PathOf("IDX");
        fs::create_directory(index_);
        files_ = {PathOf("A.DAT"), PathOf("B.DAT"), index_ + "/A.001"};
        ResetFiles();
    }

    void ResetFiles() {
        for (std::size_t i = 0; i < files_.size(); ++i) WriteHostFile(files_[i], Old(i));
        fs::remove(JournalIn(Folder()));
        fs::remove(JournalIn(index_));
    }

    static std::string Old(std::size_t i) { return std::string(40 + 10 * i, static_cast<char>('a' + i)); }
    static std::string New(std::size_t i) {
        std::string bytes = Old(i);
        bytes.replace(2, 5, "NEW" + std::to_string(i) + "!");
        if (i == 0) bytes.replace(30, 4, "TAIL");
        bytes += "APPENDED" + std::to_string(i);
        return bytes;
    }

    // Begins a transaction holding the writes that turn Old into New.
    void Stage() {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            ASSERT_TRUE(WriteThrough(user(), files_[i], 2, "NEW" + std::to_string(i) + "!"));
            if (i == 0) {
                ASSERT_TRUE(WriteThrough(user(), files_[i], 30, "TAIL"));
            }
            ASSERT_TRUE(WriteThrough(user(), files_[i], static_cast<int64_t>(Old(i).size()),
                                     "APPENDED" + std::to_string(i)));
        }
    }

    void ExpectFiles(bool fresh, const std::string& context) {
        for (std::size_t i = 0; i < files_.size(); ++i)
            EXPECT_EQ(ReadHostFile(files_[i]), fresh ? New(i) : Old(i)) << context << " file " << i;
    }

    bool JournalsLeft() const {
        return LiveJournalAt(JournalIn(Folder())) || LiveJournalAt(JournalIn(index_));
    }

    // Opens a file of each directory, as the engine's next use of them
    // would.
    void OpenEachDirectory() {
        for (const std::string& path : {files_[1], files_[2]}) {
            FileRecordPtr file = MakeFileRecord(S(), path);
            EXPECT_TRUE(file->Open()) << path;
            file->Close();
        }
    }

    std::string index_;
    std::vector<std::string> files_;
};

// The Nth write (or flush) of a commit fails, for every N: before the
// journals are complete the files stay old and the transaction stays open,
// so a retry succeeds; after, the next open (in this process, or in a new
// one) completes the files.
TEST_F(JournalRecovery, AFailingWriteOrFlushAnywhereInTheCommit) {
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
                    ExpectFiles(true, context);
                    EXPECT_FALSE(JournalsLeft()) << context;
                    EXPECT_EQ(TakeErrors(), "") << context;
                    EXPECT_GT(n, 3u) << "the commit makes several writes";
                    break;
                }
                std::string errors = TakeErrors();
                EXPECT_NE(errors.find("Disk write error."), std::string::npos) << context << errors;
                EXPECT_TRUE(errors.ends_with("Commit failure.")) << context << errors;
                ASSERT_EQ(DB_TRANSACTIONINPROGRESS(user()), 1) << context;
                if (!JournalsLeft()) {
                    ExpectFiles(false, context + " (before the journals were complete)");
                    EXPECT_EQ(ReadThrough(user(), files_[0], 0, 5), "aaNEW") << context;
                    EXPECT_EQ(DB_COMMITWORK(user()), 1) << context << " retry";
                    ExpectFiles(true, context + " retried");
                    continue;
                }
                EXPECT_EQ(DB_ROLLBACKWORK(user()), 1);  // cannot undo a decided commit
                if (newProcess) ForgetJournalChecks();
                OpenEachDirectory();
                ExpectFiles(true, context + " after the next open");
                EXPECT_FALSE(JournalsLeft()) << context;
                EXPECT_EQ(TakeErrors(), "") << context;
            }
            EXPECT_TRUE(committed);
        }
    }
}

// After an apply failure the transaction still holds every write, so a
// retried commit applies everything again.
TEST_F(JournalRecovery, ARetryAfterAnApplyFailureWritesEverything) {
    ASSERT_NO_FATAL_FAILURE(Stage());
    PlatformDosInjectFault(DOS_FAULT_WRITE, 4, 2);  // an apply write comes up short
    ASSERT_EQ(DB_COMMITWORK(user()), 0);
    PlatformDosClearFaults();
    ASSERT_TRUE(JournalsLeft());
    EXPECT_EQ(ReadThrough(user(), files_[2], 0, 7), "ccNEW2!");
    EXPECT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    ExpectFiles(true, "retried");
    EXPECT_FALSE(JournalsLeft());
}

// The journal of a commit as it lies on disk between journalling and
// applying, kept by the stage hook.
std::vector<std::pair<std::string, std::string>>& Captured() {
    static std::vector<std::pair<std::string, std::string>> journals;
    return journals;
}
std::vector<std::string>& CaptureFrom() {
    static std::vector<std::string> directories;
    return directories;
}
void CaptureJournals(CommitStage stage) {
    if (stage != CommitStage::kJournalsWritten) return;
    for (const std::string& d : CaptureFrom()) {
        std::string path = d + "/" + std::string(kJournalFileName);
        Captured().emplace_back(path, ReadHostFile(path));
    }
}

TEST_F(JournalRecovery, AJournalCutShortAtAnyLengthIsDiscarded) {
    // One directory: the two data files.
    files_.pop_back();
    ResetFiles();
    Captured().clear();
    CaptureFrom() = {Folder()};
    SetCommitStageHook(CaptureJournals);
    ASSERT_NO_FATAL_FAILURE(Stage());
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    SetCommitStageHook(nullptr);
    ASSERT_EQ(Captured().size(), 1u);
    const std::string journal = Captured()[0].second;
    ASSERT_GT(journal.size(), 100u);

    for (std::size_t length = 0; length <= journal.size(); ++length) {
        ResetFiles();
        WriteHostFile(JournalIn(Folder()), journal.substr(0, length));
        ForgetJournalChecks();
        FileRecordPtr file = MakeFileRecord(S(), files_[0]);
        ASSERT_TRUE(file->Open()) << length;
        file->Close();
        ExpectFiles(length == journal.size(), "journal of " + std::to_string(length) + " bytes");
        ASSERT_FALSE(fs::exists(JournalIn(Folder()))) << length;
    }
}

// The journals of a commit over two directories apply only together.
TEST_F(JournalRecovery, JournalsOfOneCommitApplyOnlyTogether) {
    Captured().clear();
    CaptureFrom() = {Folder(), index_};
    SetCommitStageHook(CaptureJournals);
    ASSERT_NO_FATAL_FAILURE(Stage());
    ASSERT_EQ(DB_COMMITWORK(user()), 1);
    SetCommitStageHook(nullptr);
    ASSERT_EQ(Captured().size(), 2u);
    const auto& data = Captured()[0];
    const auto& index = Captured()[1];

    struct Case {
        const char* what;
        bool data, index;          // which journals are there
        std::size_t indexLength;   // of the index journal
        bool fresh;
    };
    const Case cases[] = {
        {"both", true, true, index.second.size(), true},
        {"only the data journal", true, false, 0, false},
        {"only the index journal", false, true, index.second.size(), false},
        {"index journal cut short", true, true, index.second.size() - 1, false},
    };
    for (const Case& c : cases) {
        for (const std::string* start : {&files_[0], &files_[2]}) {
            ResetFiles();
            if (c.data) WriteHostFile(data.first, data.second);
            if (c.index) WriteHostFile(index.first, index.second.substr(0, c.indexLength));
            ForgetJournalChecks();
            FileRecordPtr file = MakeFileRecord(S(), *start);
            ASSERT_TRUE(file->Open());
            file->Close();
            OpenEachDirectory();
            ExpectFiles(c.fresh, std::string(c.what) + " starting from " + *start);
            EXPECT_FALSE(JournalsLeft()) << c.what;
        }
    }
}

// A process killed after its journal is complete and before it applied
// anything: the files are old until the next open, then new.
TEST_F(JournalRecovery, AProcessKilledBeforeApplyingIsCompletedAtTheNextOpen) {
    ASSERT_NO_FATAL_FAILURE(Stage());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetCommitStageHook([](CommitStage stage) {
            if (stage == CommitStage::kJournalsWritten) _exit(0);
        });
        DB_COMMITWORK(user());
        _exit(3);  // the hook did not stop it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);  // this process's copy of the transaction
    ExpectFiles(false, "after the kill");
    ASSERT_TRUE(JournalsLeft());

    ForgetJournalChecks();  // as the next process starts
    EXPECT_TRUE(RecoverJournals(S(), Folder()));
    EXPECT_EQ(TakeErrors(), "");
    ExpectFiles(true, "after recovery");
    EXPECT_FALSE(JournalsLeft());
}

// A journal waiting in a directory (from a commit that did not finish) is
// completed before a new commit journals into that directory.
TEST_F(JournalRecovery, AWaitingJournalIsCompletedBeforeTheNextCommit) {
    ExtentMap pending;
    uint64_t budget = UINT64_MAX;
    ASSERT_TRUE(pending.Write(0, reinterpret_cast<const uint8_t*>("OLDER"), 5, budget));
    std::vector<uint8_t> journal;
    ASSERT_TRUE(EncodeJournal(77, {{Folder() + "/", Folder()}}, 0, {{"B.DAT", &pending}}, journal));
    ASSERT_NO_FATAL_FAILURE(Stage());  // this process checked the folder before
    WriteHostFile(JournalIn(Folder()), std::string(journal.begin(), journal.end()));
    ForgetJournalChecks();
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    // The older commit's bytes first, then this commit's over them.
    std::string b = New(1);
    b.replace(0, 2, "OL");
    EXPECT_EQ(ReadHostFile(files_[1]), b);
    EXPECT_FALSE(JournalsLeft());
}

// A complete journal that names another directory as its companion is
// applied only when that directory holds the companion journal: an outside
// folder without one is never written, and the journal is discarded.
TEST_F(JournalRecovery, ACompanionDirectoryElsewhereIsOnlyReadNeverWritten) {
    std::string pattern = (fs::temp_directory_path() / "vn_tx_outside_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string outside = fs::canonical(pattern).string();
    WriteHostFile(outside + "/A.DAT", "outside");

    ExtentMap pending;
    uint64_t budget = UINT64_MAX;
    ASSERT_TRUE(pending.Write(0, reinterpret_cast<const uint8_t*>("XX"), 2, budget));
    std::vector<uint8_t> journal;
    ASSERT_TRUE(EncodeJournal(5, {{Folder() + "/", Folder()}, {outside + "/", outside}}, 0,
                              {{"A.DAT", &pending}}, journal));
    WriteHostFile(JournalIn(Folder()), std::string(journal.begin(), journal.end()));
    ForgetJournalChecks();
    EXPECT_TRUE(RecoverJournals(S(), Folder()));
    ExpectFiles(false, "companion missing");
    EXPECT_EQ(ReadHostFile(outside + "/A.DAT"), "outside");
    EXPECT_FALSE(fs::exists(JournalIn(Folder())));
    EXPECT_FALSE(fs::exists(JournalIn(outside)));
    fs::remove_all(outside);
}

// A complete journal that cannot be applied is kept and reported; the file
// it names is not opened meanwhile.
TEST_F(JournalRecovery, AJournalThatCannotBeAppliedIsKept) {
    ExtentMap pending;
    uint64_t budget = UINT64_MAX;
    ASSERT_TRUE(pending.Write(0, reinterpret_cast<const uint8_t*>("ZZ"), 2, budget));
    std::vector<uint8_t> journal;
    ASSERT_TRUE(EncodeJournal(9, {{"", Folder()}}, 0, {{"A.DAT", &pending}}, journal));
    WriteHostFile(JournalIn(Folder()), std::string(journal.begin(), journal.end()));
    ForgetJournalChecks();
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    EXPECT_FALSE(RecoverJournals(S(), Folder() + "/"));
    EXPECT_EQ(TakeErrors(), Joined({"Disk write error.",
                                    "Could not complete the commit recorded in \"" + Folder() +
                                        "/@@@VN@@@.JNL\"."}));
    EXPECT_TRUE(fs::exists(JournalIn(Folder())));
    PlatformDosInjectFault(DOS_FAULT_WRITE, 1, 0);
    FileRecordPtr file = MakeFileRecord(S(), files_[0]);
    EXPECT_FALSE(file->Open());
    PlatformDosClearFaults();
    EXPECT_TRUE(file->Open());
    file->Close();
    EXPECT_EQ(ReadHostFile(files_[0]), "ZZ" + Old(0).substr(2));
    EXPECT_FALSE(fs::exists(JournalIn(Folder())));
}

}  // namespace
}  // namespace vn::engine::testing
