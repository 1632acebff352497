// The journal file that stays in place between commits: each commit writes
// its journal over the one there and empties it before it returns. Whatever
// a crash leaves (a journal written over a longer one and cut short, a
// commit killed at any stage, an empty or stale journal beside a live one),
// the files end up as one whole commit left them; a journal file replaced
// behind this process's back is never written through its old descriptor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/query/journal_format.h"
#include "engine/query/transaction_record.h"
#include "journal_persist_support.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

using Files = std::vector<std::string>;

// The journals on disk at one stage of a commit, read by the stage hook.
struct Capture {
    CommitStage stage = CommitStage::kJournalsWritten;
    std::vector<std::string> directories;
    std::vector<std::string> journals;
};
Capture& Captured() {
    static Capture capture;
    return capture;
}
void CaptureJournals(CommitStage stage) {
    Capture& c = Captured();
    if (stage != c.stage) return;
    c.journals.clear();
    for (const std::string& d : c.directories)
        c.journals.push_back(ReadHostFile(d + "/" + std::string(kJournalFileName)));
}

uint64_t InodeOf(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

JournalCheck Check(const std::string& bytes, JournalContents& contents) {
    MemoryJournalSource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return DecodeJournal(source, contents);
}

// Three files in two directories: the data directory and "IDX" below it.
// Each round of writes puts "R<round>" at position 2 of the files it
// touches and, when the files grow, appends "+<round>" to each.
class JournalPersist : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        index_ = PathOf("IDX");
        fs::create_directory(index_);
        paths_ = {PathOf("A.DAT"), PathOf("B.DAT"), index_ + "/A.001"};
        ResetFiles();
    }

    void TearDown() override {
        SetDirectTailBytes(0);
        TransactionTest::TearDown();
    }

    void ResetFiles() {
        files_.clear();
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            files_.push_back(std::string(40 + 10 * i, static_cast<char>('a' + i)));
            WriteHostFile(paths_[i], files_[i]);
        }
        fs::remove(JournalIn(Folder()));
        fs::remove(JournalIn(index_));
    }

    // The files as the round leaves them.
    Files After(int round, const std::vector<std::size_t>& set, bool grow) const {
        Files files = files_;
        for (std::size_t i : set) {
            const std::string text = "R" + std::to_string(round);
            files[i].replace(2, text.size(), text);
            if (grow) files[i] += "+" + std::to_string(round);
        }
        return files;
    }

    // Begins a transaction holding the writes of the round.
    void Stage(int round, const std::vector<std::size_t>& set, bool grow) {
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        for (std::size_t i : set) {
            ASSERT_TRUE(WriteThrough(user(), paths_[i], 2, "R" + std::to_string(round)));
            if (grow) {
                ASSERT_TRUE(WriteThrough(user(), paths_[i], static_cast<int64_t>(files_[i].size()),
                                         "+" + std::to_string(round)));
            }
        }
    }

    // Commits the round; the model follows.
    void Commit(int round, const std::vector<std::size_t>& set, bool grow = false) {
        ASSERT_NO_FATAL_FAILURE(Stage(round, set, grow));
        ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        files_ = After(round, set, grow);
        ExpectFiles(files_, "round " + std::to_string(round));
    }

    Files OnDisk() const {
        Files files;
        for (const std::string& p : paths_) files.push_back(ReadHostFile(p));
        return files;
    }

    void ExpectFiles(const Files& want, const std::string& context) const {
        const Files have = OnDisk();
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(have[i], want[i]) << context << " file " << i;
    }

    void PutOnDisk(const Files& files) {
        for (std::size_t i = 0; i < files.size(); ++i) WriteHostFile(paths_[i], files[i]);
    }

    bool JournalsLive() const { return LiveJournalAt(JournalIn(Folder())) || LiveJournalAt(JournalIn(index_)); }

    // Opens a file of each directory, as the next process's first use would.
    void OpenEachDirectory() {
        ForgetJournalChecks();
        for (const std::string& path : {paths_[0], paths_[2]}) {
            FileRecordPtr file = MakeFileRecord(S(), path);
            EXPECT_TRUE(file->Open()) << path;
            file->Close();
        }
    }

    std::string index_;
    Files paths_;
    Files files_;  // what the committed rounds left
};

// After each commit the journal files stay, emptied; the next commit writes
// over the same files, and recovery leaves an empty journal where it is.
TEST_F(JournalPersist, TheJournalStaysEmptyAndTheNextCommitWritesOverIt) {
    ASSERT_NO_FATAL_FAILURE(Commit(1, {0, 1, 2}));
    const std::string data = JournalIn(Folder()), index = JournalIn(index_);
    JournalContents contents;
    for (const std::string& path : {data, index}) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(Check(ReadHostFile(path), contents), JournalCheck::kEmpty) << path;
    }
    const uint64_t dataInode = InodeOf(data), indexInode = InodeOf(index);

    Captured() = Capture{CommitStage::kJournalsWritten, {Folder(), index_}, {}};
    SetCommitStageHook(CaptureJournals);
    ASSERT_NO_FATAL_FAILURE(Commit(2, {0, 1, 2}));
    SetCommitStageHook(nullptr);
    ASSERT_EQ(Captured().journals.size(), 2u);
    JournalContents other;
    ASSERT_EQ(Check(Captured().journals[0], contents), JournalCheck::kComplete);
    ASSERT_EQ(Check(Captured().journals[1], other), JournalCheck::kComplete);
    EXPECT_EQ(contents.transactionId, other.transactionId);
    EXPECT_EQ(InodeOf(data), dataInode) << "written over, not made anew";
    EXPECT_EQ(InodeOf(index), indexInode);
    EXPECT_FALSE(JournalsLive());

    const std::string emptied = ReadHostFile(data);
    ForgetJournalChecks();
    EXPECT_TRUE(RecoverJournals(S(), Folder()));
    EXPECT_TRUE(RecoverJournals(S(), index_));
    EXPECT_EQ(TakeErrors(), "");
    EXPECT_EQ(ReadHostFile(data), emptied) << "an empty journal is left in place";
    ExpectFiles(files_, "after recovery");
}

// A commit whose journal is shorter than the one before it: the bytes of
// the older journal beyond it are no part of it; cut short anywhere (the
// older bytes showing through) it is discarded and the files stay as the
// earlier commit left them.
TEST_F(JournalPersist, AShorterJournalOverALongerOne) {
    ASSERT_NO_FATAL_FAILURE(Stage(1, {0}, false));
    ASSERT_TRUE(WriteThrough(user(), paths_[1], 0, std::string(20000, 'L')));
    ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
    files_ = After(1, {0}, false);
    files_[1] = std::string(20000, 'L');
    const Files before = files_;
    const std::string longer = ReadHostFile(JournalIn(Folder()));
    ASSERT_GT(longer.size(), 20000u);

    Captured() = Capture{CommitStage::kJournalsWritten, {Folder()}, {}};
    SetCommitStageHook(CaptureJournals);
    ASSERT_NO_FATAL_FAILURE(Commit(2, {0}));
    SetCommitStageHook(nullptr);
    const Files after = files_;
    ASSERT_EQ(Captured().journals.size(), 1u);
    const std::string captured = Captured().journals[0];
    EXPECT_EQ(captured.size(), longer.size()) << "written over in place";
    JournalContents contents;
    ASSERT_EQ(Check(captured, contents), JournalCheck::kComplete);
    ASSERT_EQ(contents.extents.size(), 1u);
    EXPECT_EQ(contents.extents[0].length, 2u);
    const std::size_t length = captured.find("VNJEND01") + 8;
    ASSERT_LT(length, 1000u);

    // The whole journal, then every cut of it with the older bytes after.
    for (std::size_t cut = length + 1; cut-- > 0;) {
        const std::string context = "journal cut at " + std::to_string(cut);
        PutOnDisk(before);
        WriteHostFile(JournalIn(Folder()), captured.substr(0, cut) + longer.substr(cut));
        OpenEachDirectory();
        EXPECT_EQ(TakeErrors(), "") << context;
        ExpectFiles(cut == length ? after : before, context);
        EXPECT_FALSE(JournalsLive()) << context;
    }
    // The journal file left is usable by the next commit.
    files_ = before;
    ASSERT_NO_FATAL_FAILURE(Commit(3, {0, 1}));
    EXPECT_FALSE(JournalsLive());
}

// A process killed at each stage of a commit while journals of its earlier
// commits lie in the directories: the next open leaves the files as the
// stage decided, in one directory and in two, with and without appended
// bytes written straight to the files.
TEST_F(JournalPersist, AProcessKilledAtEachStageWithJournalsInPlace) {
    struct Case {
        CommitStage stage;
        bool grow;    // appended bytes written straight (tails)
        bool fresh;   // the commit was decided
    };
    const Case cases[] = {
        {CommitStage::kJournalsWritten, false, true},
        {CommitStage::kFilesApplied, false, true},
        {CommitStage::kJournalsWritten, true, false},
        {CommitStage::kTailsWritten, true, true},
        {CommitStage::kFilesApplied, true, true},
    };
    const std::vector<std::vector<std::size_t>> sets = {{0, 1}, {0, 1, 2}};
    for (const auto& set : sets) {
        for (const Case& c : cases) {
            const std::string context = std::to_string(set.size()) + " files, stage " +
                                        std::to_string(static_cast<int>(c.stage)) +
                                        (c.grow ? " with tails" : "");
            ResetFiles();
            ForgetJournalChecks();
            SetDirectTailBytes(c.grow ? 1 : 0);
            ASSERT_NO_FATAL_FAILURE(Commit(1, set, c.grow));
            const Files before = files_;
            const Files after = After(2, set, c.grow);
            ASSERT_NO_FATAL_FAILURE(Stage(2, set, c.grow));
            static CommitStage dieAt;
            dieAt = c.stage;
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SetCommitStageHook([](CommitStage stage) {
                    if (stage == dieAt) _exit(0);
                });
                DB_COMMITWORK(user());
                _exit(3);  // the hook did not stop it
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << context;
            ASSERT_EQ(DB_ROLLBACKWORK(user()), 1);  // this process's copy of the transaction
            EXPECT_TRUE(JournalsLive()) << context;

            OpenEachDirectory();
            EXPECT_EQ(TakeErrors(), "") << context;
            ExpectFiles(c.fresh ? after : before, context);
            EXPECT_FALSE(JournalsLive()) << context;
            files_ = c.fresh ? after : before;
            ASSERT_NO_FATAL_FAILURE(Commit(3, set, c.grow));
            EXPECT_FALSE(JournalsLive()) << context;
        }
    }
}

// An empty journal another process left (its header alone, or over the rest
// of its last journal) is no journal: recovery leaves it, the next commit
// writes over it, and a complete journal naming its directory as a companion
// is discarded.
TEST_F(JournalPersist, AnEmptyJournalLeftByAnotherProcess) {
    ExtentMap pending;
    uint64_t budget = UINT64_MAX;
    ASSERT_TRUE(pending.Write(0, reinterpret_cast<const uint8_t*>("XX"), 2, budget));
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(EncodeJournal(41, {{Folder() + "/", Folder()}, {index_ + "/", index_}}, 0,
                              {{"A.DAT", &pending}}, encoded));
    const std::string complete(encoded.begin(), encoded.end());
    const std::string emptied = std::string(kEmptyJournalHeader) + complete.substr(8);

    for (const std::string& empty : {std::string(kEmptyJournalHeader), emptied}) {
        const std::string context = "empty journal of " + std::to_string(empty.size()) + " bytes";
        ResetFiles();
        WriteHostFile(JournalIn(Folder()), empty);
        ForgetJournalChecks();
        EXPECT_TRUE(RecoverJournals(S(), Folder()));
        OpenEachDirectory();
        EXPECT_EQ(TakeErrors(), "") << context;
        ExpectFiles(files_, context);
        EXPECT_EQ(ReadHostFile(JournalIn(Folder())), empty) << context;

        // Beside a complete journal that names it as its companion.
        WriteHostFile(JournalIn(index_), empty);
        WriteHostFile(JournalIn(Folder()), complete);
        OpenEachDirectory();
        EXPECT_EQ(TakeErrors(), "") << context;
        ExpectFiles(files_, context + " beside a complete one");
        EXPECT_EQ(ReadHostFile(JournalIn(index_)), empty) << context;
        EXPECT_FALSE(JournalsLive()) << context;

        ASSERT_NO_FATAL_FAILURE(Commit(1, {0, 1, 2}));
        EXPECT_FALSE(JournalsLive()) << context;
    }
}

// Journals of a commit that finished, found again (as if emptying them had
// not reached the disk): applied again they write what the files hold; one
// of them beside a journal of a later commit, or beside an emptied one,
// is never applied.
TEST_F(JournalPersist, StaleJournalsOfAFinishedCommit) {
    Captured() = Capture{CommitStage::kFilesApplied, {Folder(), index_}, {}};
    SetCommitStageHook(CaptureJournals);
    ASSERT_NO_FATAL_FAILURE(Commit(1, {0, 1, 2}));
    const Files first = files_;
    const Capture stale = Captured();
    Captured() = Capture{CommitStage::kJournalsWritten, {Folder(), index_}, {}};
    ASSERT_NO_FATAL_FAILURE(Commit(2, {0, 2}));
    SetCommitStageHook(nullptr);
    const Files second = files_;
    const Capture later = Captured();
    ASSERT_EQ(stale.journals.size(), 2u);
    ASSERT_EQ(later.journals.size(), 2u);
    const std::string empty(kEmptyJournalHeader);

    struct Case {
        const char* what;
        std::string data, index;  // the journals put in place
        const Files* files;       // on disk before, and expected after
    };
    const Case cases[] = {
        {"both journals again", stale.journals[0], stale.journals[1], &first},
        {"stale index journal beside a later data journal", later.journals[0], stale.journals[1], &first},
        {"stale data journal beside a later index journal", stale.journals[0], later.journals[1], &first},
        {"stale index journal beside an emptied one", empty, stale.journals[1], &second},
    };
    for (const Case& c : cases) {
        PutOnDisk(*c.files);
        WriteHostFile(JournalIn(Folder()), c.data);
        WriteHostFile(JournalIn(index_), c.index);
        OpenEachDirectory();
        EXPECT_EQ(TakeErrors(), "") << c.what;
        ExpectFiles(*c.files, c.what);
        EXPECT_FALSE(JournalsLive()) << c.what;
    }
}

// The journal file replaced or erased behind the descriptor this process
// keeps: the next commit journals into the file the path names now, and
// the old file is not written.
TEST_F(JournalPersist, AJournalFileReplacedBehindTheKeptDescriptor) {
    enum class Change { kErased, kReplacedByEmpty, kReplacedByOther };
    int round = 0;
    for (Change change : {Change::kErased, Change::kReplacedByEmpty, Change::kReplacedByOther}) {
        const std::string context = "change " + std::to_string(static_cast<int>(change));
        ASSERT_NO_FATAL_FAILURE(Commit(++round, {0}));
        const std::string journal = JournalIn(Folder());
        const std::string link = PathOf("OLD.JNL");
        fs::remove(link);
        fs::create_hard_link(journal, link);
        const std::string kept = ReadHostFile(link);
        if (change == Change::kErased) {
            fs::remove(journal);
        } else {
            WriteHostFile(PathOf("NEW.TMP"),
                          change == Change::kReplacedByEmpty ? std::string(kEmptyJournalHeader) : "other");
            fs::rename(PathOf("NEW.TMP"), journal);
        }

        Captured() = Capture{CommitStage::kJournalsWritten, {Folder()}, {}};
        SetCommitStageHook(CaptureJournals);
        ASSERT_NO_FATAL_FAILURE(Commit(++round, {0}));
        SetCommitStageHook(nullptr);
        ASSERT_EQ(Captured().journals.size(), 1u);
        JournalContents contents;
        EXPECT_EQ(Check(Captured().journals[0], contents), JournalCheck::kComplete) << context;
        EXPECT_EQ(ReadHostFile(link), kept) << context << ": the old file was written";
        EXPECT_EQ(Check(ReadHostFile(journal), contents), JournalCheck::kEmpty) << context;
        fs::remove(link);
    }
}

}  // namespace
}  // namespace vn::engine::testing
