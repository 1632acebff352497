// The positional file layer: every table and index file is read and written
// through a FileRecord.
//
// A FileRecord names one physical file by its DOS path; it is opened and
// closed any number of times and caches the file's size. Transfers are
// positional (position -1 means where the last transfer ended).
//
// Transactions: while the session has a transaction open, writes are handed
// to its pending-write log and nothing touches the disk; reads overlay the
// pending writes of the same file (files compared by name without regard to
// case), and the size includes the furthest pending write. So a session sees
// its own uncommitted writes and every other session sees the disk.
//
// Every failure starts a message in the session's error text and returns
// false; the texts are the engine's own and are relied on by callers.
//
// Caching (nothing of it is observable: results, the files on disk after
// every call and the behaviour under transactions are those of plain reads
// and writes):
// - Paused records: a record paused at the end of an operation keeps its
//   descriptor, size and the file's blocks (a bounded number of descriptors
//   for all files together); erase, rename, replace, creation and the
//   commit's own writes reach paused records as they reach open ones.
// - Descriptors: closing a record of a file of at least kCachedFileSize
//   bytes keeps its descriptor aside; the next open of the same file takes it
//   back after one stat of the host path has shown that the path still names
//   the same file (an erased, renamed or replaced file is opened afresh).
// - Blocks: reads of files of at least kCachedFileSize bytes go through a
//   cache of aligned blocks shared by every record of the file (a bounded
//   number of bytes for all files together). A read that goes on where the
//   last one ended brings several blocks at once; a block of a file larger
//   than half the cache first met away from such a run is read straight and
//   kept only when it is read again (blocks of smaller files are kept at
//   once).
//   Writes go to the disk at once and into the cached blocks they touch. The
//   blocks outlive the last close of the file only when nothing was written
//   through the layer meanwhile, and they are used again only when the
//   file's size, times and inode are still those seen when they were read
//   (and its last change lies far enough back for the file system's clock to
//   show any later one). Smaller files are read straight, one platform
//   transfer per read, as they always were (tests that make the Nth transfer
//   fail count on it).
// - Pending writes: inside a transaction a range the log holds whole is read
//   from the log alone.
#pragma once

#include <win/dos.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vn::engine {

struct SessionRecord;
struct FileLayerState;

class FileRecord {
public:
    explicit FileRecord(std::string dosPath);
    ~FileRecord();
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;

    const std::string& Path() const { return path_; }
    // The host path the DOS path mapped to when the record was made (empty
    // when it could not be mapped).
    const std::string& HostPath() const { return hostPath_; }
    // The identity of the file for the pending-write log: its host path,
    // absolute and upper-cased.
    const std::string& Identity() const { return identity_; }

    // Opens for reading and writing; false (no message) when it cannot.
    // Opening an open file does nothing.
    bool Open();
    bool IsOpen() const { return file_ > 0 && !idle_; }
    void Close();
    // Ends one operation's use of the file: for the rows and indexes that
    // operations open and close around themselves. A large file's record
    // keeps its descriptor and its view of the file aside (it reads closed),
    // so that the next Open takes them back without a system call; files of
    // tables and indexes are changed only through this layer, which keeps
    // such records up to date. Small files are closed.
    void Pause();
    // Creates the file empty (truncating it) and leaves it open.
    // "File write error." on failure.
    bool Create(SessionRecord& session);

    // The cached size; in a transaction at least the end of the furthest
    // pending write to this file.
    int64_t Size(SessionRecord& session) const;

    // Writes count bytes at the position ("File not open.", "Seek error
    // writing file.", "File write error.", "File write error - possibly disk
    // full.").
    bool WriteAt(SessionRecord& session, int64_t position, const void* bytes, uint32_t count);
    // Reads count bytes at the position into the buffer, which is first
    // filled with blanks: bytes past the end of the file stay blank and are
    // no error ("Seek error reading file.", "File read error.", neither
    // reported inside a transaction).
    bool ReadAt(SessionRecord& session, int64_t position, void* buffer, uint32_t count);

    // Whole-buffer transfers at the current position, for catalog files and
    // headers: a short transfer is an error ("Error writing to file - disk
    // error or disk full.", "Error reading file - end of file or disk
    // error."; an I/O error "Error <n> writing to file." / "Error <n>
    // reading file." with n right-aligned in 9 characters). They bypass the
    // pending-write log: catalog files are not part of transactions.
    bool CheckedWrite(SessionRecord& session, const void* bytes, uint32_t count);
    bool CheckedRead(SessionRecord& session, void* buffer, uint32_t count);
    bool Seek(int64_t position);
    int64_t Position() const { return position_; }

    // Forces written bytes to disk (journalled commits).
    bool Flush();

    // A count that changes whenever what this file reads as may have
    // changed: a write to it through any of its records (to the file or to
    // the pending-write log), its truncation, erase, rename or replace, its
    // opening afresh, a commit of it, and every rollback or other change of
    // the pending writes (which concern all files). It only grows, and a
    // record made for a file the layer knew nothing of starts above every
    // count given before: what was read while it stayed the same still
    // holds (for caches above the layer).
    uint64_t ChangeCount() const;

private:
    friend class FileRecordRegistry;
    bool RawWrite(SessionRecord& session, int64_t position, const void* bytes, uint32_t count);
    // Reads through the block cache; false (after the messages ReadAt gives)
    // when a block could not be read.
    bool CachedRead(SessionRecord& session, int64_t position, uint8_t* buffer, uint32_t count,
                    bool inTransaction);
    bool WindowRead(int64_t position, uint8_t* buffer, uint32_t count);
    // Write-behind: holds the write when the session's scope is open and the
    // file is large, or is any size for a positioned write (`anySize`: the
    // pages and rows of a table's files, which grow from nothing in an
    // import); false when it is not held. Writes out held writes past the
    // bound, or the file's held writes before a plain transfer.
    bool TryHold(SessionRecord& session, int64_t position, const void* bytes, uint32_t count,
                 bool anySize);
    bool HeldWithinBudget(SessionRecord& session);
    bool WriteOutHeld(SessionRecord& session);
    // Puts the platform's position of the descriptor where plain transfers
    // would have left it, before a transfer that starts there.
    void SyncPlatformPosition();

    std::string path_;
    std::string hostPath_;
    std::string identity_;
    // What the layer knows of the file, shared by its records (it lives at
    // least as long as they do).
    FileLayerState* state_ = nullptr;
    DOSFILE file_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
    // The descriptor's inode, when known: a descriptor is kept for reuse
    // only then.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    bool reusable_ = false;
    // Paused: the descriptor is kept (file_) but the record reads closed.
    bool idle_ = false;
    // JournalCheckGeneration() at the last journal check of this record.
    uint64_t journalChecked_ = 0;
    // Its neighbours among the paused records while it is paused.
    FileRecord* pausedBefore_ = nullptr;
    FileRecord* pausedAfter_ = nullptr;
    // Cached reads move no platform position: where it would be, and whether
    // it must be set before the next transfer at the current position.
    int64_t platformPosition_ = 0;
    bool platformPositionStale_ = false;
};

// Files of at least this size are read through the block cache.
constexpr int64_t kCachedFileSize = 256 * 1024;

using FileRecordPtr = std::shared_ptr<FileRecord>;

// Holds a long operation's writes to large files outside a transaction (an
// import, the row copy of a restructure) in the files' cached blocks, so
// that each block reaches the disk once: when the held bytes pass a bound,
// before the files are erased, renamed, replaced or written by a commit,
// and when the scope finishes. Reads see the held bytes. After Finish the
// files hold exactly what plain writes would have left; a write that fails
// there is reported then ("File write error." / "File write error -
// possibly disk full."). Scopes nest (the outermost one writes).
class WriteBehind {
public:
    explicit WriteBehind(SessionRecord& session);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    // Writes what is held; false (with the messages) when a write failed.
    bool Finish();

private:
    SessionRecord& session_;
    bool finished_ = false;
};

// Makes a file record for a path; null with "Out of memory." when it cannot.
FileRecordPtr MakeFileRecord(SessionRecord& session, std::string dosPath);
// Releases a record: inside a transaction it is handed to the transaction
// (closed at commit or rollback), otherwise closed.
void ReleaseFileRecord(SessionRecord& session, FileRecordPtr file);

// The identity of a DOS path as FileRecord::Identity gives it.
std::string FileIdentity(std::string_view dosPath);

// Records of one file see each other's writes: a write through one record
// that grows the file raises the cached size of every other open record of
// it, and creating it sets theirs to 0.
//
// Every open record of the file re-reads its size from the disk: for the
// commit and journal recovery, which write the files through their own
// handles.
void RefreshOpenFileRecords(const std::string& identity);
// A count that changes whenever what any file reads as may have changed: a
// write through the layer (to a file or to the pending-write log), a commit,
// a truncation, an erase, rename or replace, a file opened afresh. What was
// read while it stayed the same still holds (for caches above the layer).
uint64_t FileChangeCount();
// For the pending-write log: pending writes were dropped or put back (a
// rollback, a discarded transaction, a failed call undone).
void PendingWritesChanged();

// Closes every open record of the file, so that no descriptor outlives an
// erase or rename of it (a record opens again at its next use).
void CloseOpenFileRecords(const std::string& identity);
// Erase, rename and replace (rename over) of table and index files, with the
// DOS error codes of DosErase, DosRename and DosReplace; every open record of
// the files involved is closed first.
int16_t EraseTableFile(std::string_view dosPath);
int16_t RenameTableFile(std::string_view from, std::string_view to);
int16_t ReplaceTableFile(std::string_view from, std::string_view to);

// The transaction unit's side of the hand-off (implemented with the
// transaction exports).
bool TransactionInProgress(const SessionRecord& session);
bool LogWrite(SessionRecord& session, const FileRecord& file, int64_t position,
              const void* bytes, uint32_t count);
void OverlayPendingWrites(const SessionRecord& session, const FileRecord& file,
                          int64_t position, void* buffer, uint32_t count);
// Copies [position, position + count) into buffer when the pending writes
// hold all of it (engine/query/pending_writes.cpp); false otherwise.
bool CopyPendingRange(const SessionRecord& session, const FileRecord& file, int64_t position,
                      void* buffer, uint32_t count);
// The end of the furthest pending write to the file, 0 when none.
int64_t PendingWritesEnd(const SessionRecord& session, const FileRecord& file);
void HandFileToTransaction(SessionRecord& session, FileRecordPtr file);
// Before a file is first opened from its directory, a commit journal left
// there is completed (engine/query/journal.h); false when one is there and
// cannot be, and the file is then not opened.
bool RecoverJournalBeforeOpen(const FileRecord& file);
// Changes whenever a directory once found without journal work may have
// some again: a paused record resumes without a new check while it holds.
uint64_t JournalCheckGeneration();
// Before anything no journal covers reaches a table or index file (a write
// outside a transaction, a creation, an erase, rename or replace): the
// journals this process's commits ended are made durably ended, so that no
// crash can bring one back reading as complete over what follows
// (engine/query/journal.cpp). False when that could not be done; the change
// must then not be made.
bool SettleEndedJournals();

}  // namespace vn::engine
