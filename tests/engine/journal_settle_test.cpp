// A commit ends its journal in the page cache only; the journal is made
// durably ended (flushed, or erased with its directory synced) before the
// next change no journal covers reaches a file: a write outside a
// transaction, an import, a file created, erased, renamed or replaced. A
// later commit's journal, flushed over it, needs nothing more. A failing
// flush falls back to an erase; when neither can be made durable the change
// fails and the file stays as it was. Another process flushes an empty
// journal it finds before it writes there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/query/transaction_record.h"
#include "journal_persist_support.h"
#include "transaction_test_support.h"

namespace vn::engine::testing {
namespace {

// A settle step as the hook saw it, with the watched file as it was then.
struct Seen {
    SettleStep step;
    std::string where;
    std::string watched;
};

struct Observer {
    std::string watchedPath;  // host path of the file the change is about
    bool failSyncs = false;
    std::vector<Seen> seen;
};
Observer& Observed() {
    static Observer observer;
    return observer;
}

std::string Snapshot(const std::string& path) {
    return fs::exists(path) ? "=" + ReadHostFile(path) : std::string("<absent>");
}

bool Observe(SettleStep step, const std::string& where) {
    Observer& o = Observed();
    o.seen.push_back(Seen{step, where, Snapshot(o.watchedPath)});
    return !(o.failSyncs && step == SettleStep::kSyncDirectory);
}

// A change no journal covers, made on the file named "B.DAT" of the folder
// (made beforehand with kOld).
struct Change {
    const char* what;
    std::function<bool(SessionRecord&, const std::string& folder)> make;
};

constexpr const char* kOld = "old bytes of B";

class JournalSettle : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        Observed() = Observer{};
        SetSettleHook(Observe);
    }
    void TearDown() override {
        SetSettleHook(nullptr);
        TransactionTest::TearDown();
    }

    // Commits "R<round>" at position 2 of A.DAT: one journal, in the folder.
    bool CommitRound(int round, const std::string& extra = "") {
        if (DB_BEGINWORK(user()) != 1) return false;
        const std::string bytes = "R" + std::to_string(round) + extra;
        if (!WriteThrough(user(), PathOf("A.DAT"), 2, bytes)) return false;
        return DB_COMMITWORK(user()) == 1;
    }

    std::string Journal() const { return JournalIn(Folder()); }
    bool JournalEmptyInPlace() const { return fs::exists(Journal()) && !LiveJournalAt(Journal()); }

    // Each change against a fresh folder state: A.DAT committed, B.DAT as
    // kOld.
    void Prepare() {
        ForgetJournalChecks();
        fs::remove(Journal());
        for (const char* name : {"B.DAT", "C.DAT"}) fs::remove(PathOf(name));
        MakeFile("A.DAT", std::string(40, 'a'));
        MakeFile("B.DAT", kOld);
        Observed().watchedPath = PathOf("B.DAT");
        Observed().seen.clear();
    }
};

const Change kChanges[] = {
    {"write outside a transaction",
     [](SessionRecord& s, const std::string& folder) {
         FileRecordPtr file = MakeFileRecord(s, folder + "/B.DAT");
         if (!file || !file->Open()) return false;
         const bool ok = file->WriteAt(s, 0, "new", 3);
         ReleaseFileRecord(s, file);
         return ok;
     }},
    {"file made anew",
     [](SessionRecord& s, const std::string& folder) {
         FileRecordPtr file = MakeFileRecord(s, folder + "/B.DAT");
         const bool ok = file && file->Create(s);
         if (file) file->Close();
         return ok;
     }},
    {"file erased",
     [](SessionRecord&, const std::string& folder) {
         return EraseTableFile(folder + "/B.DAT") == DOSERR_NONE;
     }},
    {"file renamed",
     [](SessionRecord&, const std::string& folder) {
         return RenameTableFile(folder + "/B.DAT", folder + "/C.DAT") == DOSERR_NONE;
     }},
    {"file replaced",
     [](SessionRecord&, const std::string& folder) {
         WriteHostFile(folder + "/C.DAT", "replacement");
         return ReplaceTableFile(folder + "/C.DAT", folder + "/B.DAT") == DOSERR_NONE;
     }},
    {"empty table file made",
     [](SessionRecord& s, const std::string& folder) {
         TableDef def;
         def.name = "B";
         return CreateEmptyTableFile(s, def, folder + "/B.DAT");
     }},
};

// The commit leaves its journal emptied and unflushed: a flush failure armed
// once its files are applied is not met by the commit, but by the next
// unjournalled change, which then erases the journal and syncs the folder
// before it goes on.
TEST_F(JournalSettle, TheCommitDoesNotFlushTheEndedJournal) {
    Prepare();
    SetCommitStageHook([](CommitStage stage) {
        if (stage == CommitStage::kFilesApplied) PlatformDosInjectFault(DOS_FAULT_FLUSH, 1, 0);
    });
    ASSERT_TRUE(CommitRound(1)) << TakeErrors();
    SetCommitStageHook(nullptr);
    EXPECT_TRUE(JournalEmptyInPlace()) << "the commit met the flush failure";
    EXPECT_TRUE(Observed().seen.empty());

    ASSERT_TRUE(kChanges[0].make(S(), Folder())) << TakeErrors();
    EXPECT_EQ(TakeErrors(), "");
    const std::vector<Seen>& seen = Observed().seen;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].step, SettleStep::kFlushJournal);
    EXPECT_EQ(seen[1].step, SettleStep::kSyncDirectory);
    EXPECT_EQ(seen[1].where, Folder());
    EXPECT_EQ(seen[1].watched, std::string("=") + kOld) << "synced after the file changed";
    EXPECT_FALSE(fs::exists(Journal())) << "a journal whose flush failed is erased";
    EXPECT_EQ(ReadHostFile(PathOf("B.DAT")).substr(0, 3), "new");
}

// Every kind of unjournalled change flushes the ended journal first, once:
// the file is as it was when the flush happens, and a second change finds
// nothing left to do.
TEST_F(JournalSettle, TheFirstUnjournalledChangeFlushesTheEndedJournalFirst) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        Prepare();
        ASSERT_TRUE(CommitRound(1)) << TakeErrors();
        EXPECT_TRUE(JournalEmptyInPlace());
        EXPECT_TRUE(Observed().seen.empty());
        ASSERT_TRUE(change.make(S(), Folder())) << TakeErrors();
        const std::vector<Seen> seen = Observed().seen;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].step, SettleStep::kFlushJournal);
        EXPECT_EQ(seen[0].where, Journal());
        EXPECT_EQ(seen[0].watched, std::string("=") + kOld);
        EXPECT_NE(Snapshot(PathOf("B.DAT")), std::string("=") + kOld) << "the change was made";
        EXPECT_TRUE(JournalEmptyInPlace());

        WriteHostFile(PathOf("B.DAT"), kOld);
        ASSERT_TRUE(kChanges[0].make(S(), Folder())) << TakeErrors();
        EXPECT_EQ(Observed().seen.size(), 1u) << "settled once";
    }
}

// A flush that fails and an erase that cannot be made durable (the folder
// sync fails): the change is refused and its file stays as it was; once the
// sync succeeds the change goes through.
TEST_F(JournalSettle, AChangeIsRefusedWhileTheEndedJournalCannotBeSettled) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        Prepare();
        ASSERT_TRUE(CommitRound(1)) << TakeErrors();
        PlatformDosInjectFault(DOS_FAULT_FLUSH, 1, 0);
        Observed().failSyncs = true;
        EXPECT_FALSE(change.make(S(), Folder()));
        TakeErrors();
        EXPECT_EQ(Snapshot(PathOf("B.DAT")), std::string("=") + kOld);
        if (std::string(change.what) == "file renamed") {
            EXPECT_FALSE(fs::exists(PathOf("C.DAT")));
        }
        EXPECT_FALSE(fs::exists(Journal()));
        // Refused again while the sync keeps failing.
        EXPECT_FALSE(change.make(S(), Folder()));
        TakeErrors();
        EXPECT_EQ(Snapshot(PathOf("B.DAT")), std::string("=") + kOld);

        Observed().failSyncs = false;
        Observed().seen.clear();
        ASSERT_TRUE(change.make(S(), Folder())) << TakeErrors();
        ASSERT_EQ(Observed().seen.size(), 1u);
        EXPECT_EQ(Observed().seen[0].step, SettleStep::kSyncDirectory);
        EXPECT_EQ(Observed().seen[0].watched, std::string("=") + kOld);
        EXPECT_NE(Snapshot(PathOf("B.DAT")), std::string("=") + kOld);
    }
}

// A journal too large to stay is erased by its commit; its folder is synced
// before the next unjournalled change, not by the commit.
TEST_F(JournalSettle, AnErasedLargeJournalHasItsFolderSyncedFirst) {
    SetDirectTailBytes(UINT64_MAX);  // every byte journalled
    Prepare();
    ASSERT_TRUE(CommitRound(1, std::string(kPersistentJournalBytes + 100, 'L'))) << TakeErrors();
    SetDirectTailBytes(0);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(Observed().seen.empty());
    ASSERT_TRUE(kChanges[0].make(S(), Folder())) << TakeErrors();
    ASSERT_EQ(Observed().seen.size(), 1u);
    EXPECT_EQ(Observed().seen[0].step, SettleStep::kSyncDirectory);
    EXPECT_EQ(Observed().seen[0].where, Folder());
    EXPECT_EQ(Observed().seen[0].watched, std::string("=") + kOld);
}

// A later commit writes its journal over the ended one and flushes it: the
// ended journal needs no settling after it.
TEST_F(JournalSettle, ALaterCommitSettlesTheEndedJournal) {
    Prepare();
    ASSERT_TRUE(CommitRound(1)) << TakeErrors();
    ASSERT_TRUE(CommitRound(2)) << TakeErrors();
    ASSERT_TRUE(kChanges[0].make(S(), Folder())) << TakeErrors();
    ASSERT_EQ(Observed().seen.size(), 1u) << "the second commit's own journal, ended";
    Observed().seen.clear();
    ASSERT_TRUE(CommitRound(3)) << TakeErrors();
    ASSERT_TRUE(CommitRound(4)) << TakeErrors();
    ASSERT_TRUE(CommitRound(5)) << TakeErrors();
    ASSERT_TRUE(kChanges[2].make(S(), Folder())) << TakeErrors();
    EXPECT_EQ(Observed().seen.size(), 1u);
}

// A kept journal closed to make room for another one is flushed as it is
// closed, if it was ended and not yet settled: nothing is left to settle by
// a descriptor that is gone.
TEST_F(JournalSettle, AnEndedJournalClosedToMakeRoomIsFlushedFirst) {
    Prepare();
    std::vector<std::string> journals;
    for (int i = 0; i < 12; ++i) {
        const std::string directory = PathOf("D" + std::to_string(i));
        fs::create_directory(directory);
        WriteHostFile(directory + "/X.DAT", std::string(20, 'x'));
        ASSERT_EQ(DB_BEGINWORK(user()), 1);
        ASSERT_TRUE(WriteThrough(user(), directory + "/X.DAT", 1, "C"));
        ASSERT_EQ(DB_COMMITWORK(user()), 1) << TakeErrors();
        journals.push_back(JournalIn(directory));
    }
    std::vector<std::string> flushed;
    for (const Seen& seen : Observed().seen) {
        EXPECT_EQ(seen.step, SettleStep::kFlushJournal);
        flushed.push_back(seen.where);
    }
    ASSERT_FALSE(flushed.empty()) << "some were closed";
    ASSERT_LT(flushed.size(), journals.size()) << "some are kept";
    EXPECT_EQ(flushed, std::vector<std::string>(journals.begin(), journals.begin() + flushed.size()))
        << "the one kept longest goes first";
    ASSERT_TRUE(kChanges[0].make(S(), Folder())) << TakeErrors();
    std::vector<std::string> settled;
    for (std::size_t i = flushed.size(); i < Observed().seen.size(); ++i)
        settled.push_back(Observed().seen[i].where);
    std::sort(settled.begin(), settled.end());
    std::vector<std::string> rest(journals.begin() + flushed.size(), journals.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(settled, rest) << "the kept ones settle at the change";
}

// Another process ended the journal and exited without settling it: this
// process flushes the empty journal it finds before its first write there
// (and, when that flush fails, erases it and syncs the folder first).
TEST_F(JournalSettle, AnEmptyJournalOfAnotherProcessIsFlushedBeforeWriting) {
    for (bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "flush fails" : "flush succeeds");
        Prepare();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(CommitRound(1) && JournalEmptyInPlace() ? 0 : 3);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string committed = ReadHostFile(PathOf("A.DAT"));
        ASSERT_EQ(committed.substr(2, 2), "R1");

        Observed().watchedPath = PathOf("A.DAT");
        if (flushFails) PlatformDosInjectFault(DOS_FAULT_FLUSH, 1, 0);
        ASSERT_TRUE(WriteThrough(user(), PathOf("A.DAT"), 0, "W")) << TakeErrors();
        const std::vector<Seen> seen = Observed().seen;
        ASSERT_EQ(seen.size(), flushFails ? 2u : 1u);
        EXPECT_EQ(seen[0].step, SettleStep::kFlushJournal);
        EXPECT_EQ(seen[0].watched, "=" + committed);
        if (flushFails) {
            EXPECT_EQ(seen[1].step, SettleStep::kSyncDirectory);
            EXPECT_EQ(seen[1].watched, "=" + committed);
            EXPECT_FALSE(fs::exists(Journal()));
        } else {
            EXPECT_TRUE(JournalEmptyInPlace());
        }
        EXPECT_EQ(ReadHostFile(PathOf("A.DAT")), "W" + committed.substr(1));
        ASSERT_TRUE(WriteThrough(user(), PathOf("A.DAT"), 1, "X")) << TakeErrors();
        EXPECT_EQ(Observed().seen.size(), seen.size()) << "flushed once";
    }
}

// An import outside a transaction is an unjournalled change of the table's
// data file: the ended journal of the add before it is flushed first.
TEST_F(JournalSettle, AnImportSettlesTheJournalOfTheAddBefore) {
    std::string catalogPath = "C:" + PathOf("settle.sc");
    std::replace(catalogPath.begin(), catalogPath.end(), '/', '\\');
    CatalogHandle catalog = DB_CREATECATALOG(user(), "SETTLE", catalogPath.c_str());
    ASSERT_NE(catalog, 0) << TakeErrors();
    TableDefHandle def = DB_DEFINETABLE(user(), catalog, "Drink", "drink.dat", "drink", DB_FORMAT_VORN);
    ASSERT_NE(def, 0) << TakeErrors();
    ASSERT_EQ(DB_DEFINECOLUMN(user(), def, "Name", DB_CHARACTER, 10, 0, "", 1), 1) << TakeErrors();
    ASSERT_EQ(DB_DEFINEPK(user(), def, "Name"), 1) << TakeErrors();
    ASSERT_EQ(DB_WRITECATALOG(user(), catalog), 1) << TakeErrors();
    ASSERT_EQ(DB_LOADCATALOG(user(), "SETTLE", catalogPath.c_str()), 1) << TakeErrors();
    ASSERT_EQ(DB_OPENCATALOG(user(), "SETTLE"), 1) << TakeErrors();
    const TableHandle drink = DB_OPENTABLE(user(), "Drink");
    ASSERT_NE(drink, 0) << TakeErrors();

    ASSERT_EQ(DB_ADDROW(user(), drink, "Name = Gin"), 1) << TakeErrors();
    EXPECT_TRUE(JournalEmptyInPlace());
    Observed().watchedPath = PathOf("drink.dat");
    Observed().seen.clear();
    const std::string before = Snapshot(PathOf("drink.dat"));
    WriteHostFile(PathOf("in.txt"), "Rum       \r\nAle       \r\n");
    ASSERT_EQ(DB_IMPORTASCII(user(), drink, PathOf("in.txt").c_str()), 1) << TakeErrors();
    ASSERT_FALSE(Observed().seen.empty());
    EXPECT_EQ(Observed().seen[0].step, SettleStep::kFlushJournal);
    EXPECT_EQ(Observed().seen[0].watched, before);
    EXPECT_EQ(Observed().seen.size(), 1u);
    int32_t rows = 0;
    ASSERT_EQ(DB_GETNUMROWS(user(), drink, &rows), 1);
    EXPECT_EQ(rows, 3);
    DB_CLOSETABLE(user(), drink);
}

}  // namespace
}  // namespace vn::engine::testing
