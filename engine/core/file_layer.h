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
#pragma once

#include <win/dos.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vn::engine {

struct SessionRecord;

class FileRecord {
public:
    explicit FileRecord(std::string dosPath);
    ~FileRecord();
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;

    const std::string& Path() const { return path_; }
    // The identity of the file for the pending-write log: its host path,
    // absolute and upper-cased.
    const std::string& Identity() const { return identity_; }

    // Opens for reading and writing; false (no message) when it cannot.
    // Opening an open file does nothing.
    bool Open();
    bool IsOpen() const { return file_ > 0; }
    void Close();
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

private:
    friend class FileRecordRegistry;
    bool RawWrite(SessionRecord& session, int64_t position, const void* bytes, uint32_t count);

    std::string path_;
    std::string identity_;
    DOSFILE file_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

using FileRecordPtr = std::shared_ptr<FileRecord>;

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
// The end of the furthest pending write to the file, 0 when none.
int64_t PendingWritesEnd(const SessionRecord& session, const FileRecord& file);
void HandFileToTransaction(SessionRecord& session, FileRecordPtr file);
// Before a file is first opened from its directory, a commit journal left
// there is completed (engine/query/journal.h); false when one is there and
// cannot be, and the file is then not opened.
bool RecoverJournalBeforeOpen(const FileRecord& file);

}  // namespace vn::engine
