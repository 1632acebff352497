// The commit of a transaction: all-or-nothing through journals.
//
// Design notes (the commit state machine):
//
//   1. OPEN. The transaction holds its pending-write log; no table file has
//      been touched. Nothing pending: go to 7.
//   2. Journals of earlier commits that this process left half applied are
//      completed first. Every file written is opened for writing ("File not
//      found."). Failure: the transaction stays OPEN, unchanged.
//   3. JOURNALLING. Any journal already waiting in a directory of the commit
//      is completed (its commit came first). Then one journal per directory
//      is written to a temporary file, flushed and renamed into place
//      (journal.h, journal_format.cpp). Failure ("Disk write error."): the
//      journals written so far are erased; no table file has been touched;
//      the transaction stays OPEN with every write still pending, so a retry
//      can succeed and a rollback leaves the files as they were.
//   4. DECIDED. Every journal is complete and on disk: from here on the
//      commit happens, whatever follows. (A crash now leaves the files old;
//      the next open applies the journals.)
//   5. APPLYING. The extents of each file, in the order the files were first
//      written, are written at their positions ("Seek error.", "Disk write
//      error."), then every file is flushed, all at once ("Disk write
//      error."). Failure:
//      the files may be partly new on disk; the journals stay, and the
//      directories are checked again before this process next opens a file
//      or commits, which completes the files from the journals (as the next
//      process would). The transaction stays OPEN with all its writes
//      pending, so the session keeps seeing the committed data; a retried
//      commit journals and applies everything again (nothing was lost, so
//      nothing is dropped); a rollback only forgets the in-memory copy: it
//      cannot undo a decided commit, and the journals complete the files.
//   6. The journals are erased (one that cannot be erased is cut to nothing,
//      which recovery discards).
//   7. DONE. Every other open record of the files learns the new sizes, the
//      files held for the transaction are closed, the record is freed and
//      the flag cleared: result 1.
//
// Any failure adds its message and then "Commit failure.", each as a new
// message; ReportErrors is not called.
#include <win/dos.h>

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/query/journal.h"
#include "engine/query/pending_writes.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

namespace {

constexpr uint32_t kWriteChunk = 1u << 30;

// The files of the commit, open for writing.
class TargetFiles {
public:
    ~TargetFiles() { CloseAll(); }

    bool OpenAll(SessionRecord& session, const std::vector<PendingFileWrites*>& files) {
        for (const PendingFileWrites* file : files) {
            DOSFILE f = 0;
            if (DosOpen(file->dosPath.c_str(), DOS_OPEN_READWRITE, &f) != DOSERR_NONE) {
                AppendError(session, "File not found.");
                return false;
            }
            handles_.push_back(f);
        }
        return true;
    }

    bool Apply(SessionRecord& session, const std::vector<PendingFileWrites*>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            for (const auto& [position, bytes] : files[i]->extents.Extents()) {
                for (std::size_t done = 0; done < bytes.size();) {
                    uint32_t n = static_cast<uint32_t>(
                        std::min<std::size_t>(bytes.size() - done, kWriteChunk));
                    int64_t at = 0;
                    if (DosSeek(handles_[i], position + static_cast<int64_t>(done), DOS_SEEK_SET,
                                &at) != DOSERR_NONE) {
                        AppendError(session, "Seek error.");
                        return false;
                    }
                    uint32_t written = 0;
                    if (DosWrite(handles_[i], bytes.data() + done, n, &written) != DOSERR_NONE ||
                        written != n) {
                        AppendError(session, "Disk write error.");
                        return false;
                    }
                    done += n;
                }
            }
        }
        if (!FlushAll()) {
            AppendError(session, "Disk write error.");
            return false;
        }
        return true;
    }

    // Flushes every file; the flushes of several files wait for the disk
    // together (one thread each), as they do not depend on one another.
    bool FlushAll() {
        std::vector<int16_t> results(handles_.size(), DOSERR_NONE);
        std::vector<std::thread> helpers;
        std::size_t first = 0;
        try {
            for (; first + 1 < handles_.size(); ++first) {
                DOSFILE f = handles_[first];
                int16_t* result = &results[first];
                helpers.emplace_back([f, result] { *result = DosFlush(f); });
            }
        } catch (const std::system_error&) {
            // No more threads: the rest are flushed here, one after another.
        }
        for (std::size_t i = first; i < handles_.size(); ++i) results[i] = DosFlush(handles_[i]);
        for (std::thread& helper : helpers) helper.join();
        return std::all_of(results.begin(), results.end(), [](int16_t r) { return r == DOSERR_NONE; });
    }

    void CloseAll() {
        for (DOSFILE f : handles_) DosClose(f);
        handles_.clear();
    }

private:
    std::vector<DOSFILE> handles_;
};

bool Fail(SessionRecord& session) {
    AppendError(session, kCommitFailure);
    return false;
}

void RefreshRecords(const std::vector<PendingFileWrites*>& files) {
    for (const PendingFileWrites* file : files) RefreshOpenFileRecords(file->identity);
}

}  // namespace

bool CommitTransaction(SessionRecord& session) {
    if (!TransactionInProgress(session)) {
        AppendError(session, kTransactionNotInProgress);
        return false;
    }
    TransactionRecord& t = *session.transaction;
    const std::vector<PendingFileWrites*>& files = t.log.Files();
    if (!files.empty()) {
        try {
            // Step 2.
            if (!CompleteOutstandingJournals(&session)) return Fail(session);
            TargetFiles targets;
            if (!targets.OpenAll(session, files)) return Fail(session);
            // Steps 3 and 4.
            CommitJournals journals;
            if (!journals.Write(session, files)) return Fail(session);
            RunCommitStageHook(CommitStage::kJournalsWritten);
            // Step 5.
            if (!targets.Apply(session, files)) {
                targets.CloseAll();
                journals.LeaveForRecovery();
                RefreshRecords(files);
                return Fail(session);
            }
            targets.CloseAll();
            RunCommitStageHook(CommitStage::kFilesApplied);
            // Step 6.
            journals.Remove();
        } catch (const std::bad_alloc&) {
            AppendError(session, "Out of memory.");
            return Fail(session);
        }
        RefreshRecords(files);
    }
    // Step 7.
    EndCommittedTransaction(session);
    return true;
}

}  // namespace vn::engine
