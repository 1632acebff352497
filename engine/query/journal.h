// Commit journals: where they live, how a commit writes and removes them,
// and how a journal left by a crash or a failed commit is completed.
//
// A commit writes one journal, "@@@VN@@@.JNL", into every directory that
// holds a file it writes (the format: journal_format.cpp). Each journal names
// only files of its own directory, by file name, and lists the directories of
// all the journals of its commit. Recovery of a journal therefore writes only
// into its own directory, and into the directories of the other journals of
// the same commit, which it reaches only when a complete journal of the same
// transaction id is found there: a journal cannot direct a write anywhere
// else, whatever its bytes.
//
// The journal file stays in its directory between commits: a commit writes
// its journal over the one there (made only when none is), and once its
// files are applied and flushed it writes the empty journal header over the
// start, without a flush of its own. A journal of more than
// kPersistentJournalBytes is erased instead, its directory entry not yet
// made durable. So after a commit returns, its journal is ended in the page
// cache; a crash may still bring it back reading as complete, and applying
// it again would write what the files already hold as long as nothing else
// has changed them. Hence SettleEndedJournals (declared in file_layer.h):
// before any change that no journal covers reaches a table or index file of
// this process, every journal ended since is flushed (or, when that fails,
// erased) and every directory of an erased journal is synced. A later
// journalled commit needs none of it: its journal is flushed over the ended
// one before its files are touched. Another process that finds an empty
// journal at the first check of a directory flushes it once before it
// writes there, as the process that emptied it may have ended without.
// An empty journal is no journal: recovery leaves it in place.
// This process keeps the descriptors of the journals it wrote, and checks
// with one look at the path that it still names the same file before each
// commit writes through one.
//
// Rules of recovery (a journal J found in directory D):
//   0. J empty: J stays (the next commit writes over it); it is flushed
//      once, as the process that emptied it may not have.
//   1. J incomplete or damaged: J is erased (its commit never began to apply).
//   2. J complete, and every other directory J lists holds a complete journal
//      of the same transaction: all of them are applied (files that no longer
//      exist are skipped), the files flushed, then the journals erased.
//   3. J complete but a journal it lists is missing, empty, incomplete or
//      of another transaction: J is erased. Either that commit failed while
//      journalling (no file was touched) or it had finished applying and was
//      emptying or removing its journals. (A complete set found again after
//      its commit finished is applied again: that writes what the files
//      already hold.)
//   4. A journal that cannot be read, or a complete set that cannot be
//      applied, is left as it is and the recovery fails.
//   5. A complete set whose journals have tail records (a commit that wrote
//      its appended bytes straight to the files, see transaction_commit.cpp)
//      is applied only when every file still exists with all its appended
//      bytes (their CRC-32); otherwise the commit never got as far as
//      overwriting anything, and each file with a tail is cut back to its
//      old size and flushed before the journals are erased.
//
// Each directory is checked once per process, when the first file in it is
// opened (FileRecord::Open) or when a catalog open names it
// (RecoverJournals); a commit drops the directories it journals into from
// that record, and journals of a commit whose apply failed are completed
// before the next file is opened and before the next commit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/journal_format.h"

namespace vn::engine {

struct SessionRecord;
struct PendingFileWrites;

// Completes or discards the journal in a directory (a DOS directory: empty,
// or with or without a trailing separator). False, with a message in the
// session's error text, when a complete journal there could not be applied.
bool RecoverJournals(SessionRecord& session, std::string_view directory);

// The check FileRecord::Open makes: true when the file's directory holds no
// journal (any more). Directories already checked cost one lookup.
bool RecoverDirectoryOf(std::string_view dosPath, const std::string& identity);

// Completes the journals of this process's commits that failed while
// applying. False (messages into the session when there is one) when one of
// them still cannot be applied.
bool CompleteOutstandingJournals(SessionRecord* session);

// The journals of one commit.
class CommitJournals {
public:
    // Completes any journal already waiting in the directories of the files,
    // then writes one journal per directory over the journal file there (made,
    // with its directory entry flushed, when this process holds none open),
    // and flushes it. False with "Disk write error." (or the recovery's
    // message) when any of it fails: the journals written so far are erased
    // and no table file has been touched.
    //
    // tails, when given, runs beside files: a file whose entry has an end
    // above 0 gets a tail record, and only its bytes below the old size are
    // journalled (the caller writes the rest straight to the file).
    // Completes the journals waiting in the directories of the files (their
    // commits came first); Write does it too, but the sizes of the files
    // are only known after it. False with the recovery's messages.
    bool CompleteWaiting(SessionRecord& session, const std::vector<PendingFileWrites*>& files);
    bool Write(SessionRecord& session, const std::vector<PendingFileWrites*>& files,
               const std::vector<JournalTail>& tails = {});
    // Ends the journals once every file has been applied and flushed: each
    // is made empty, unflushed, and recorded for SettleEndedJournals (a
    // large one, or one that cannot be emptied, is erased, its directory
    // recorded for a sync).
    void Remove();
    // Leaves the journals for recovery: the commit failed while applying.
    void LeaveForRecovery();

private:
    struct Placed {
        std::string dosDirectory;
        std::string key;
        bool keep = false;  // emptied at the end rather than erased
    };
    // Erases the journals: the commit failed before it was decided.
    void Discard();
    std::vector<Placed> placed_;
};

// A journal up to this size stays in place, emptied, after its commit.
constexpr std::size_t kPersistentJournalBytes = std::size_t{1} << 20;

// Testing: the steps of a commit at which a hook may stop the process.
// kTailsWritten comes only in a commit that writes appended bytes straight
// to the files: after kJournalsWritten such a commit is not yet decided (the
// next open cuts the files back), after kTailsWritten it is.
enum class CommitStage { kJournalsWritten, kTailsWritten, kFilesApplied };
void SetCommitStageHook(void (*hook)(CommitStage stage));
void RunCommitStageHook(CommitStage stage);
// Testing: called before each step that makes an ended journal durable
// (where: the DOS path of the journal flushed, or the host directory
// synced); a hook that returns false makes the step fail. Null: none.
enum class SettleStep { kFlushJournal, kSyncDirectory };
void SetSettleHook(bool (*hook)(SettleStep step, const std::string& where));
// Testing: forgets which directories were checked, which journals are
// outstanding and which ended ones are not yet settled, and closes the
// journals kept open without a flush, as a process ends and a new one
// starts.
void ForgetJournalChecks();

}  // namespace vn::engine
