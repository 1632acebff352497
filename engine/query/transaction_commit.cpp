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
//      is written over the journal file there (made when there is none) and
//      flushed (journal.h, journal_format.cpp). Failure ("Disk write error."): the
//      journals written so far are erased; no table file has been touched;
//      the transaction stays OPEN with every write still pending, so a retry
//      can succeed and a rollback leaves the files as they were.
//   4. DECIDED. Every journal is complete and on disk: from here on the
//      commit happens, whatever follows. (A crash now leaves the files old;
//      the next open applies the journals.)
//   5. APPLYING. The extents of each file, in the order the files were first
//      written, are written at their positions ("Seek error.", "Disk write
//      error."), then every file is flushed ("Disk write error."; at once
//      after a megabyte or more, else one after the other). Failure:
//      the files may be partly new on disk; the journals stay, and the
//      directories are checked again before this process next opens a file
//      or commits, which completes the files from the journals (as the next
//      process would). The transaction stays OPEN with all its writes
//      pending, so the session keeps seeing the committed data; a retried
//      commit journals and applies everything again (nothing was lost, so
//      nothing is dropped); a rollback only forgets the in-memory copy: it
//      cannot undo a decided commit, and the journals complete the files.
//
//   Appended bytes written straight (a commit that appends at least
//   DirectTailBytes() bytes beyond the files' sizes, as a bulk load does):
//   the bytes past each file's old size are not journalled but written once,
//   to the file itself, so steps 3 to 5 become:
//   3a. JOURNALLING as in 3, the journals holding the extents below the old
//      sizes and, for each file that grows, a tail record: its old size,
//      the end of its appended bytes and their CRC-32.
//   4a. TAILS. The appended bytes are written and the files flushed.
//      Failure: each file is cut back to its old size and flushed, then the
//      journals are ended as in 6, and the commit failed as in 3 (OPEN, nothing
//      changed); when even that fails, the journals stay and the next open
//      finds the tails incomplete (it cuts the files back) or complete (it
//      applies the rest), as a crash here would leave them.
//      A crash before the tails are all on disk: the next open finds a tail
//      whose bytes do not match and cuts the files back (journal.h, rule 5).
//   5a. DECIDED once the tails are on disk; then APPLYING as in 5 for the
//      extents below the old sizes.
//   6. The journals are ended before the commit returns: each is made empty
//      (the empty journal header written over its start, in the page cache
//      only). A large one, or one that cannot be emptied, is erased (one
//      that cannot be erased is cut to nothing, which recovery discards).
//      A crash may bring an ended journal back complete; applied again it
//      writes what the files hold, so it is made durably ended only before
//      something else changes them: before any unjournalled change reaches
//      the files of this process (SettleEndedJournals) and before another
//      process writes there (its first check of the directory flushes an
//      empty journal). The next commit's journal is flushed over it before
//      its files are touched.
//   7. DONE. Every other open record of the files learns the new sizes, the
//      files held for the transaction are closed, the record is freed and
//      the flag cleared: result 1.
//
// Any failure adds its message and then "Commit failure.", each as a new
// message; ReportErrors is not called.
#include <win/dos.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/query/journal.h"
#include "engine/query/journal_format.h"
#include "engine/query/pending_writes.h"
#include "engine/query/transaction_record.h"
#include "engine/storage/btree.h"

namespace vn::engine {

namespace {

constexpr uint32_t kWriteChunk = 1u << 30;
constexpr uint64_t kDefaultDirectTailBytes = 1u << 20;
// Below this many bytes written since the last flush, the files are flushed
// one after the other: for a small commit the later flushes find the file
// system's journal already committed by the first, and waking the helper
// threads costs more than they save (measured on ext4: a one-row commit
// takes about a fifth less time so).
constexpr uint64_t kParallelFlushBytes = 1u << 20;
uint64_t g_directTailBytes = kDefaultDirectTailBytes;

// Threads that flush files beside the committing thread. They are made once
// and kept, so that a commit of one row does not pay for starting threads;
// a forked child starts without them and makes its own.
class FlushHelpers {
public:
    // Flushes every file, the calling thread taking its share; the result of
    // each flush in results (same order).
    static void FlushAll(const std::vector<DOSFILE>& files, std::vector<int16_t>& results,
                         bool parallel) {
        results.assign(files.size(), DOSERR_NONE);
        if (files.size() < 2 || !parallel) {
            for (std::size_t i = 0; i < files.size(); ++i) results[i] = DosFlush(files[i]);
            return;
        }
        FlushHelpers& pool = Get();
        std::unique_lock<std::mutex> commit(pool.commitLock_);
        std::unique_lock<std::mutex> lock(pool.lock_);
        pool.files_ = &files;
        pool.results_ = &results;
        pool.next_ = 0;
        pool.unfinished_ = files.size();
        pool.StartHelpers(files.size() - 1);
        pool.work_.notify_all();
        pool.TakeJobs(lock);
        pool.done_.wait(lock, [&pool] { return pool.unfinished_ == 0; });
        pool.files_ = nullptr;
        pool.results_ = nullptr;
    }

private:
    static constexpr std::size_t kMaxHelpers = 8;

    static FlushHelpers& Get() {
        static const bool forgottenInChildren = [] {
            return pthread_atfork(nullptr, nullptr, [] { Current() = nullptr; }) == 0;
        }();
        (void)forgottenInChildren;
        // At first use, and in a forked child; used until exit.
        if (!Current()) Current() = new FlushHelpers();
        return *Current();
    }

    static FlushHelpers*& Current() {
        static FlushHelpers* current = nullptr;
        return current;
    }

    // Under lock_: flushes files until none is left to take.
    void TakeJobs(std::unique_lock<std::mutex>& lock) {
        while (files_ && next_ < files_->size()) {
            const std::size_t i = next_++;
            const DOSFILE f = (*files_)[i];
            lock.unlock();
            const int16_t result = DosFlush(f);
            lock.lock();
            (*results_)[i] = result;
            if (--unfinished_ == 0) done_.notify_all();
        }
    }

    // Under lock_: makes helpers up to wanted (fewer when threads cannot be
    // made: the calling thread then does the rest).
    void StartHelpers(std::size_t wanted) {
        wanted = std::min(wanted, kMaxHelpers);
        try {
            while (helpers_ < wanted) {
                std::thread([this] { Serve(); }).detach();
                ++helpers_;
            }
        } catch (const std::system_error&) {
        }
    }

    void Serve() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            work_.wait(lock, [this] { return files_ && next_ < files_->size(); });
            TakeJobs(lock);
        }
    }

    std::mutex commitLock_;  // one commit's flushes at a time
    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    const std::vector<DOSFILE>* files_ = nullptr;
    std::vector<int16_t>* results_ = nullptr;
    std::size_t next_ = 0;
    std::size_t unfinished_ = 0;
    std::size_t helpers_ = 0;
};

// The part of a file's pending bytes a step writes: [from, to).
struct WriteRange {
    int64_t from = 0;
    int64_t to = std::numeric_limits<int64_t>::max();
};

// The CRC-32 of what [oldSize, end) of a file holds once its pending bytes
// there are written: the gaps between them read as zeros.
uint32_t TailCrc(const ExtentMap& extents, int64_t oldSize, int64_t end) {
    static constexpr uint8_t kZeros[4096] = {};
    uint32_t crc = 0;
    int64_t at = oldSize;
    auto zerosUntil = [&](int64_t to) {
        while (at < to) {
            const int64_t n = std::min<int64_t>(to - at, sizeof kZeros);
            crc = Crc32(crc, kZeros, static_cast<std::size_t>(n));
            at += n;
        }
    };
    for (const auto& [position, bytes] : extents.Extents()) {
        const int64_t extentEnd = position + static_cast<int64_t>(bytes.size());
        if (extentEnd <= oldSize) continue;
        const int64_t from = std::max(position, oldSize);
        zerosUntil(from);
        crc = Crc32(crc, bytes.data() + (from - position), static_cast<std::size_t>(extentEnd - from));
        at = extentEnd;
    }
    zerosUntil(end);
    return crc;
}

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

    // The tail records of a commit whose appended bytes go straight to the
    // files (beside files; end 0 for a file that does not grow), or none
    // when they are fewer than DirectTailBytes() and are journalled.
    std::vector<JournalTail> DirectTails(const std::vector<PendingFileWrites*>& files,
                                         uint64_t pendingBytes) const {
        if (pendingBytes < g_directTailBytes) return {};  // too few bytes to be worth it
        std::vector<JournalTail> tails(files.size());
        uint64_t appended = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            int64_t size = 0;
            if (DosFileSize(handles_[i], &size) != DOSERR_NONE) return {};
            const int64_t end = files[i]->extents.End();
            if (end <= size) continue;
            tails[i].oldSize = size;
            tails[i].end = end;
            appended += static_cast<uint64_t>(end - size);
        }
        if (appended == 0 || appended < g_directTailBytes) return {};
        for (std::size_t i = 0; i < files.size(); ++i)
            if (tails[i].end > 0)
                tails[i].crc = TailCrc(files[i]->extents, tails[i].oldSize, tails[i].end);
        return tails;
    }

    // Writes the appended bytes of every file with a tail and flushes the
    // files.
    bool WriteTails(SessionRecord& session, const std::vector<PendingFileWrites*>& files,
                    const std::vector<JournalTail>& tails) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (tails[i].end > 0 && !Write(session, i, *files[i], WriteRange{tails[i].oldSize}))
                return false;
        return Flush(session);
    }

    // Cuts each file with a tail back to its old size and flushes it; false
    // when any of it fails.
    bool CutTails(const std::vector<JournalTail>& tails) {
        bool ok = true;
        for (std::size_t i = 0; i < tails.size(); ++i)
            if (tails[i].end > 0)
                ok = DosTruncate(handles_[i], tails[i].oldSize) == DOSERR_NONE &&
                     DosFlush(handles_[i]) == DOSERR_NONE && ok;
        return ok;
    }

    // Writes the pending bytes (below the old sizes of the files with a
    // tail, when tails are given) and flushes the files.
    bool Apply(SessionRecord& session, const std::vector<PendingFileWrites*>& files,
               const std::vector<JournalTail>& tails) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            WriteRange range;
            if (i < tails.size() && tails[i].end > 0) range.to = tails[i].oldSize;
            if (!Write(session, i, *files[i], range)) return false;
        }
        return Flush(session);
    }

    void CloseAll() {
        for (DOSFILE f : handles_) DosClose(f);
        handles_.clear();
    }

private:
    bool Write(SessionRecord& session, std::size_t i, const PendingFileWrites& file,
               WriteRange range) {
        const ExtentMap::Map& extents = file.extents.Extents();
        auto it = extents.upper_bound(range.from);
        if (it != extents.begin()) --it;
        for (; it != extents.end() && it->first < range.to; ++it) {
            const auto& [position, bytes] = *it;
            const int64_t from = std::max(position, range.from);
            const int64_t to = std::min(position + static_cast<int64_t>(bytes.size()), range.to);
            for (int64_t at = from; at < to;) {
                const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(to - at, kWriteChunk));
                int64_t moved = 0;
                if (DosSeek(handles_[i], at, DOS_SEEK_SET, &moved) != DOSERR_NONE) {
                    AppendError(session, "Seek error.");
                    return false;
                }
                uint32_t written = 0;
                if (DosWrite(handles_[i], bytes.data() + (at - position), n, &written) !=
                        DOSERR_NONE ||
                    written != n) {
                    AppendError(session, "Disk write error.");
                    return false;
                }
                at += n;
                writtenSinceFlush_ += n;
            }
        }
        return true;
    }

    // Flushes every file; after a large write the flushes of several files
    // wait for the disk together, as they do not depend on one another.
    bool Flush(SessionRecord& session) {
        std::vector<int16_t> results;
        FlushHelpers::FlushAll(handles_, results, writtenSinceFlush_ >= kParallelFlushBytes);
        writtenSinceFlush_ = 0;
        if (std::all_of(results.begin(), results.end(), [](int16_t r) { return r == DOSERR_NONE; }))
            return true;
        AppendError(session, "Disk write error.");
        return false;
    }

    std::vector<DOSFILE> handles_;
    uint64_t writtenSinceFlush_ = 0;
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
    // Keys held back from empty trees go into the log first.
    if (!WriteHeldKeys(session)) return Fail(session);
    TransactionRecord& t = *session.transaction;
    const std::vector<PendingFileWrites*>& files = t.log.Files();
    if (!files.empty()) {
        try {
            // Step 2.
            if (!CompleteOutstandingJournals(&session)) return Fail(session);
            TargetFiles targets;
            if (!targets.OpenAll(session, files)) return Fail(session);
            // Steps 3 and 4 (3a): journals waiting in the directories first,
            // as they may change the sizes the tails start from.
            CommitJournals journals;
            if (!journals.CompleteWaiting(session, files)) return Fail(session);
            const std::vector<JournalTail> tails = targets.DirectTails(files, t.log.ByteCount());
            if (!journals.Write(session, files, tails)) return Fail(session);
            RunCommitStageHook(CommitStage::kJournalsWritten);
            // Step 4a.
            if (!tails.empty()) {
                if (!targets.WriteTails(session, files, tails)) {
                    if (targets.CutTails(tails))
                        journals.Remove();
                    else
                        journals.LeaveForRecovery();
                    targets.CloseAll();
                    RefreshRecords(files);
                    return Fail(session);
                }
                RunCommitStageHook(CommitStage::kTailsWritten);
            }
            // Step 5.
            if (!targets.Apply(session, files, tails)) {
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

void SetDirectTailBytes(uint64_t bytes) {
    g_directTailBytes = bytes == 0 ? kDefaultDirectTailBytes : bytes;
}

uint64_t DirectTailBytes() { return g_directTailBytes; }

}  // namespace vn::engine
