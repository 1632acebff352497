#include "engine/core/file_layer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/session.h"

namespace vn::engine {

namespace {

std::string RightAligned(long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return text;
}

}  // namespace

// The records alive in this process, by identity.
class FileRecordRegistry {
public:
    static std::unordered_map<std::string, std::vector<FileRecord*>>& Records() {
        static auto* records = new std::unordered_map<std::string, std::vector<FileRecord*>>();
        return *records;  // used until exit
    }

    static void Add(FileRecord* record) { Records()[record->identity_].push_back(record); }

    static void Remove(FileRecord* record) {
        auto& records = Records();
        auto it = records.find(record->identity_);
        if (it == records.end()) return;
        std::erase(it->second, record);
        if (it->second.empty()) records.erase(it);
    }

    // Runs f on every open record of the identity except `self`.
    template <class F>
    static void ForEachOpen(const std::string& identity, const FileRecord* self, F f) {
        auto& records = Records();
        auto it = records.find(identity);
        if (it == records.end()) return;
        std::vector<FileRecord*> open;
        for (FileRecord* r : it->second)
            if (r != self && r->IsOpen()) open.push_back(r);
        for (FileRecord* r : open) f(*r);
    }

    static void SizeReached(const FileRecord& self, int64_t size) {
        ForEachOpen(self.identity_, &self, [size](FileRecord& r) { r.size_ = std::max(r.size_, size); });
    }

    static void Truncated(const FileRecord& self) {
        ForEachOpen(self.identity_, &self, [](FileRecord& r) { r.size_ = 0; });
    }

    static void Refresh(const std::string& identity) {
        ForEachOpen(identity, nullptr, [](FileRecord& r) {
            int64_t size = 0;
            if (DosFileSize(r.file_, &size) == DOSERR_NONE) r.size_ = size;
        });
    }

    static void CloseAll(const std::string& identity) {
        ForEachOpen(identity, nullptr, [](FileRecord& r) { r.Close(); });
    }
};

void RefreshOpenFileRecords(const std::string& identity) { FileRecordRegistry::Refresh(identity); }

void CloseOpenFileRecords(const std::string& identity) { FileRecordRegistry::CloseAll(identity); }

int16_t EraseTableFile(std::string_view dosPath) {
    std::string path(dosPath);
    CloseOpenFileRecords(FileIdentity(path));
    return DosErase(path.c_str());
}

int16_t RenameTableFile(std::string_view from, std::string_view to) {
    std::string source(from), target(to);
    CloseOpenFileRecords(FileIdentity(source));
    CloseOpenFileRecords(FileIdentity(target));
    return DosRename(source.c_str(), target.c_str());
}

int16_t ReplaceTableFile(std::string_view from, std::string_view to) {
    std::string source(from), target(to);
    CloseOpenFileRecords(FileIdentity(source));
    CloseOpenFileRecords(FileIdentity(target));
    return DosReplace(source.c_str(), target.c_str());
}

std::string FileIdentity(std::string_view dosPath) {
    std::string dos(dosPath);
    char host[4096];
    uint32_t n = PlatformHostPath(dos.c_str(), host, sizeof host);
    std::string identity = n ? std::string(host, n) : dos;
    if (identity.empty() || identity[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) identity = std::string(cwd) + "/" + identity;
    }
    for (char& c : identity)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return identity;
}

FileRecord::FileRecord(std::string dosPath)
    : path_(std::move(dosPath)), identity_(FileIdentity(path_)) {
    FileRecordRegistry::Add(this);
}

FileRecord::~FileRecord() {
    Close();
    FileRecordRegistry::Remove(this);
}

bool FileRecord::Open() {
    if (IsOpen()) return true;
    if (!RecoverJournalBeforeOpen(*this)) return false;
    DOSFILE f = 0;
    if (DosOpen(path_.c_str(), DOS_OPEN_READWRITE, &f) != DOSERR_NONE) return false;
    int64_t size = 0;
    if (DosFileSize(f, &size) != DOSERR_NONE) {
        DosClose(f);
        return false;
    }
    file_ = f;
    size_ = size;
    position_ = 0;
    return true;
}

void FileRecord::Close() {
    if (!IsOpen()) return;
    DosClose(file_);
    file_ = 0;
    size_ = 0;
    position_ = 0;
}

bool FileRecord::Create(SessionRecord& session) {
    Close();
    DOSFILE f = 0;
    if (DosCreate(path_.c_str(), &f) != DOSERR_NONE) {
        AppendError(session, "File write error.");
        return false;
    }
    file_ = f;
    size_ = 0;
    position_ = 0;
    FileRecordRegistry::Truncated(*this);
    return true;
}

int64_t FileRecord::Size(SessionRecord& session) const {
    int64_t size = size_;
    if (TransactionInProgress(session)) size = std::max(size, PendingWritesEnd(session, *this));
    return size;
}

bool FileRecord::RawWrite(SessionRecord& session, int64_t position, const void* bytes,
                          uint32_t count) {
    if (!IsOpen()) {
        AppendError(session, "File not open.");
        return false;
    }
    if (position != -1 && DosSeek(file_, position, DOS_SEEK_SET, &position_) != DOSERR_NONE) {
        AppendError(session, "Seek error writing file.");
        return false;
    }
    uint32_t done = 0;
    int16_t error = DosWrite(file_, bytes, count, &done);
    position_ += done;
    if (position_ > size_) {
        size_ = position_;
        FileRecordRegistry::SizeReached(*this, size_);
    }
    if (error != DOSERR_NONE && error != DOSERR_DISK_FULL) {
        AppendError(session, "File write error.");
        return false;
    }
    if (done != count) {
        AppendError(session, "File write error - possibly disk full.");
        return false;
    }
    return true;
}

bool FileRecord::WriteAt(SessionRecord& session, int64_t position, const void* bytes,
                         uint32_t count) {
    if (TransactionInProgress(session)) {
        if (position == -1) position = position_;
        if (!LogWrite(session, *this, position, bytes, count)) return false;
        position_ = position + count;
        return true;
    }
    return RawWrite(session, position, bytes, count);
}

bool FileRecord::ReadAt(SessionRecord& session, int64_t position, void* buffer, uint32_t count) {
    std::memset(buffer, ' ', count);
    bool inTransaction = TransactionInProgress(session);
    if (position == -1) position = position_;
    bool ok = true;
    if (IsOpen()) {
        if (DosSeek(file_, position, DOS_SEEK_SET, &position_) != DOSERR_NONE) {
            if (!inTransaction) {
                AppendError(session, "Seek error reading file.");
                return false;
            }
            ok = false;
        }
        if (ok && position < size_) {
            uint32_t done = 0;
            if (DosRead(file_, buffer, count, &done) != DOSERR_NONE && !inTransaction) {
                AppendError(session, "File read error.");
                return false;
            }
            // A short read leaves the rest blank (the read may have written
            // part of it; restore the blanks past what was read).
            if (done < count) std::memset(static_cast<uint8_t*>(buffer) + done, ' ', count - done);
        }
    } else if (!inTransaction) {
        AppendError(session, "Seek error reading file.");
        return false;
    }
    position_ = position + count;
    if (inTransaction) OverlayPendingWrites(session, *this, position, buffer, count);
    return true;
}

bool FileRecord::CheckedWrite(SessionRecord& session, const void* bytes, uint32_t count) {
    if (!IsOpen()) {
        AppendError(session, "Error " + RightAligned(DOSERR_INVALID_HANDLE, 9) + " writing to file.");
        return false;
    }
    uint32_t done = 0;
    int16_t error = DosWrite(file_, bytes, count, &done);
    position_ += done;
    if (position_ > size_) {
        size_ = position_;
        FileRecordRegistry::SizeReached(*this, size_);
    }
    if (error != DOSERR_NONE && error != DOSERR_DISK_FULL) {
        AppendError(session, "Error " + RightAligned(error, 9) + " writing to file.");
        return false;
    }
    if (done != count) {
        AppendError(session, "Error writing to file - disk error or disk full.");
        return false;
    }
    return true;
}

bool FileRecord::CheckedRead(SessionRecord& session, void* buffer, uint32_t count) {
    if (!IsOpen()) {
        AppendError(session, "Error " + RightAligned(DOSERR_INVALID_HANDLE, 9) + " reading file.");
        return false;
    }
    uint32_t done = 0;
    int16_t error = DosRead(file_, buffer, count, &done);
    position_ += done;
    if (error != DOSERR_NONE) {
        AppendError(session, "Error " + RightAligned(error, 9) + " reading file.");
        return false;
    }
    if (done != count) {
        AppendError(session, "Error reading file - end of file or disk error.");
        return false;
    }
    return true;
}

bool FileRecord::Seek(int64_t position) {
    if (!IsOpen()) return false;
    return DosSeek(file_, position, DOS_SEEK_SET, &position_) == DOSERR_NONE;
}

bool FileRecord::Flush() { return IsOpen() && DosFlush(file_) == DOSERR_NONE; }

FileRecordPtr MakeFileRecord(SessionRecord& session, std::string dosPath) {
    try {
        return std::make_shared<FileRecord>(std::move(dosPath));
    } catch (const std::bad_alloc&) {
        AppendError(session, "Out of memory.");
        return nullptr;
    }
}

void ReleaseFileRecord(SessionRecord& session, FileRecordPtr file) {
    if (!file) return;
    if (TransactionInProgress(session)) {
        HandFileToTransaction(session, std::move(file));
        return;
    }
    file->Close();
}

}  // namespace vn::engine
