// DOS file handles, block I/O, erase and rename, atomic replacement of whole
// files, and the fault injection that tests use to prove failure paths.
//
// A DOSFILE is a number of our own handle table, not a host descriptor, so a
// closed or invented handle is reported as DOSERR_INVALID_HANDLE. As with
// global memory, never-used handles are given out first and a closed one is
// reused as late as the table allows.
//
// Each handle keeps its own file position; reads and writes are single
// pread/pwrite calls at that position (looped only for partial transfers).
//
// Faults: PlatformDosInjectFault arms one countdown per kind of operation.
// Every DosRead (DosWrite, DosFlush, DosRename/DosReplace) on a valid handle
// or path counts one; the call that brings the countdown to zero fails, or
// with shortBy transfers that many bytes fewer. A fault fires once.
// DosWriteFileAtomic counts its write, flush and rename like the plain calls.
#include "kernel/dos_files.h"

#include "kernel/dos_paths.h"

#include <win/dos.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kernel {
namespace {

constexpr size_t kHandleCount = 65535;  // handles 1 .. 65535

struct OpenFile {
    int fd = -1;
    int16_t mode = DOS_OPEN_READ;
    int64_t position = 0;
};

struct FileTable {
    std::vector<OpenFile> slots = std::vector<OpenFile>(1);  // slot 0 is never a handle
    std::deque<DOSFILE> closed;

    OpenFile* Find(DOSFILE file) {
        if (file <= 0 || static_cast<size_t>(file) >= slots.size()) return nullptr;
        OpenFile& f = slots[file];
        return f.fd >= 0 ? &f : nullptr;
    }

    // A handle for fd, 0 when the table is full.
    DOSFILE Add(int fd, int16_t mode) {
        DOSFILE handle = 0;
        if (slots.size() <= kHandleCount) {
            slots.emplace_back();
            handle = static_cast<DOSFILE>(slots.size() - 1);
        } else if (!closed.empty()) {
            handle = closed.front();
            closed.pop_front();
        } else {
            return 0;
        }
        slots[handle] = OpenFile{fd, mode, 0};
        return handle;
    }

    void Remove(DOSFILE file) {
        slots[file] = OpenFile();
        closed.push_back(file);
    }
};

FileTable& Files() {
    static FileTable* table = new FileTable();  // used until exit
    return *table;
}

struct Fault {
    uint32_t countdown = 0;
    uint32_t shortBy = 0;
};

std::array<Fault, 5>& Faults() {
    static std::array<Fault, 5> faults;
    return faults;
}

// Counts one operation of the kind; true when this one is to fail, with
// *shortBy saying by how many bytes it comes up short (0: it fails).
bool FaultFires(int operation, uint32_t* shortBy) {
    Fault& f = Faults()[operation];
    if (f.countdown == 0 || --f.countdown != 0) return false;
    *shortBy = f.shortBy;
    f = Fault();
    return true;
}

int16_t OpenError(int error, const std::string& hostPath) {
    return error == ENOENT ? MissingFileError(hostPath) : DosErrorFromErrno(error, DOSERR_ACCESS_DENIED);
}

// Opens hostPath, refusing directories (which DOS cannot open as files).
int16_t OpenHost(const std::string& hostPath, int flags, int* fd) {
    *fd = open(hostPath.c_str(), flags | O_CLOEXEC, 0666);
    if (*fd < 0) return OpenError(errno, hostPath);
    struct stat st;
    if (fstat(*fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(*fd);
        *fd = -1;
        return DOSERR_ACCESS_DENIED;
    }
    return DOSERR_NONE;
}

int16_t Register(int fd, int16_t mode, DOSFILE* file) {
    DOSFILE handle = Files().Add(fd, mode);
    if (handle == 0) {
        close(fd);
        return DOSERR_TOO_MANY_OPEN_FILES;
    }
    *file = handle;
    return DOSERR_NONE;
}

// Writes count bytes at position; *done gets what was written. A write that
// stops early for want of space is DOSERR_DISK_FULL.
int16_t WriteAt(int fd, int64_t position, const void* buffer, uint32_t count, uint32_t* done,
                bool injectFaults) {
    *done = 0;
    uint32_t shortBy = 0;
    bool cutShort = false;
    if (injectFaults && FaultFires(DOS_FAULT_WRITE, &shortBy)) {
        if (shortBy == 0) return DOSERR_WRITE_FAULT;
        cutShort = true;
        count = count > shortBy ? count - shortBy : 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (*done < count) {
        ssize_t n = pwrite(fd, bytes + *done, count - *done, position + *done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorFromErrno(errno, DOSERR_WRITE_FAULT);
        }
        if (n == 0) return DOSERR_DISK_FULL;
        *done += static_cast<uint32_t>(n);
    }
    return cutShort ? DOSERR_DISK_FULL : DOSERR_NONE;
}

int16_t FlushFd(int fd, bool injectFaults) {
    uint32_t shortBy = 0;
    if (injectFaults && FaultFires(DOS_FAULT_FLUSH, &shortBy)) return DOSERR_WRITE_FAULT;
    if (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        return DosErrorFromErrno(errno, DOSERR_WRITE_FAULT);
    }
    return DOSERR_NONE;
}

bool RenameFaultFires() {
    uint32_t shortBy = 0;
    return FaultFires(DOS_FAULT_RENAME, &shortBy);
}

int16_t RenameError(int error, const std::string& from) {
    if (error != ENOENT) return DosErrorFromErrno(error, DOSERR_ACCESS_DENIED);
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return MissingFileError(from);
    return DOSERR_PATH_NOT_FOUND;  // the source exists: the target's folder does not
}

// A temporary file beside target, opened for writing; "" on failure.
std::string CreateTemporaryBeside(const std::string& target, int* fd, int16_t* error) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(folder.size());
    if (name.size() > 200) name.resize(200);  // room for the suffix within NAME_MAX
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()), counter++);
        std::string temporary = folder + "." + name + suffix;
        *fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (*fd >= 0) return temporary;
        if (errno != EEXIST) {
            *error = errno == ENOENT ? DOSERR_PATH_NOT_FOUND : DosErrorFromErrno(errno, DOSERR_ACCESS_DENIED);
            return std::string();
        }
    }
    *error = DOSERR_ACCESS_DENIED;
    return std::string();
}

// The last component of a host path.
std::string_view LastComponent(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    return std::string_view(hostPath).substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// Makes the directory entries of the file's directory durable.
bool FlushDirectoryOf(const std::string& hostPath) {
    int dir = open(ParentOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool flushed = fsync(dir) == 0;
    close(dir);
    return flushed;
}

int16_t WriteHostFileAtomic(const std::string& hostPath, const void* data, size_t size, bool injectFaults) {
    if (!data && size > 0) return DOSERR_INVALID_FUNCTION;
    struct stat old;
    const bool replacing = stat(hostPath.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return DOSERR_ACCESS_DENIED;

    int fd = -1;
    int16_t error = DOSERR_NONE;
    std::string temporary = CreateTemporaryBeside(hostPath, &fd, &error);
    if (temporary.empty()) return error;
    if (replacing) (void)fchmod(fd, old.st_mode & 07777);  // keep the file's permissions

    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t written = 0; written < size && error == DOSERR_NONE;) {
        uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size - written, 1u << 30));
        uint32_t done = 0;
        error = WriteAt(fd, static_cast<int64_t>(written), bytes + written, chunk, &done, injectFaults);
        written += done;
    }
    if (error == DOSERR_NONE) error = FlushFd(fd, injectFaults);
    if (close(fd) != 0 && error == DOSERR_NONE) error = DOSERR_WRITE_FAULT;
    if (error == DOSERR_NONE && injectFaults && RenameFaultFires()) error = DOSERR_ACCESS_DENIED;
    if (error == DOSERR_NONE && rename(temporary.c_str(), hostPath.c_str()) != 0) {
        error = DosErrorFromErrno(errno, DOSERR_ACCESS_DENIED);
    }
    if (error != DOSERR_NONE) {
        unlink(temporary.c_str());
        return error;
    }
    // Make the rename itself durable; a failure here changes nothing visible.
    (void)FlushDirectoryOf(hostPath);
    return DOSERR_NONE;
}

}  // namespace kernel

using namespace kernel;

extern "C" {

int16_t DosOpen(LPCSTR path, int16_t mode, DOSFILE* file) {
    if (!file) return DOSERR_INVALID_FUNCTION;
    *file = 0;
    int flags;
    switch (mode) {
        case DOS_OPEN_READ: flags = O_RDONLY; break;
        case DOS_OPEN_WRITE: flags = O_WRONLY; break;
        case DOS_OPEN_READWRITE: flags = O_RDWR; break;
        default: return DOSERR_INVALID_FUNCTION;
    }
    DosPath dos;
    int16_t error = ParseDosPath(path, dos);
    if (error != DOSERR_NONE) return error;

    // The exact spelling first: one system call when it exists.
    const std::string host = dos.parts.empty() && dos.root.empty() ? std::string(".") : dos.Exact();
    int fd = -1;
    error = OpenHost(host, flags, &fd);
    if (error == DOSERR_FILE_NOT_FOUND || error == DOSERR_PATH_NOT_FOUND) {
        std::string resolved = ResolveDosPath(dos, true);
        if (resolved != host) error = OpenHost(resolved, flags, &fd);
    }
    if (error != DOSERR_NONE) return error;
    return Register(fd, mode, file);
}

int16_t DosCreate(LPCSTR path, DOSFILE* file) {
    if (!file) return DOSERR_INVALID_FUNCTION;
    *file = 0;
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    int fd = -1;
    error = OpenHost(host, O_RDWR | O_CREAT | O_TRUNC, &fd);
    if (error != DOSERR_NONE) return error;
    return Register(fd, DOS_OPEN_READWRITE, file);
}

int16_t DosClose(DOSFILE file) {
    FileTable& table = Files();
    OpenFile* f = table.Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    int fd = f->fd;
    table.Remove(file);
    return close(fd) == 0 || errno == EINTR ? DOSERR_NONE : DOSERR_WRITE_FAULT;
}

int16_t DosSeek(DOSFILE file, int64_t offset, int16_t origin, int64_t* position) {
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    int64_t base;
    switch (origin) {
        case DOS_SEEK_SET: base = 0; break;
        case DOS_SEEK_CUR: base = f->position; break;
        case DOS_SEEK_END: {
            struct stat st;
            if (fstat(f->fd, &st) != 0) return DosErrorFromErrno(errno, DOSERR_READ_FAULT);
            base = st.st_size;
            break;
        }
        default: return DOSERR_INVALID_FUNCTION;
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return DOSERR_INVALID_FUNCTION;
    f->position = target;
    if (position) *position = target;
    return DOSERR_NONE;
}

int16_t DosRead(DOSFILE file, void* buffer, uint32_t count, uint32_t* done) {
    uint32_t ignored;
    if (!done) done = &ignored;
    *done = 0;
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    if (f->mode == DOS_OPEN_WRITE) return DOSERR_ACCESS_DENIED;
    if (!buffer && count > 0) return DOSERR_INVALID_FUNCTION;
    uint32_t shortBy = 0;
    if (FaultFires(DOS_FAULT_READ, &shortBy)) {
        if (shortBy == 0) return DOSERR_READ_FAULT;
        count = count > shortBy ? count - shortBy : 0;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    int16_t error = DOSERR_NONE;
    while (*done < count) {
        ssize_t n = pread(f->fd, bytes + *done, count - *done, f->position + *done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = DosErrorFromErrno(errno, DOSERR_READ_FAULT);
            break;
        }
        if (n == 0) break;  // end of file
        *done += static_cast<uint32_t>(n);
    }
    f->position += *done;
    return error;
}

int16_t DosWrite(DOSFILE file, const void* buffer, uint32_t count, uint32_t* done) {
    uint32_t ignored;
    if (!done) done = &ignored;
    *done = 0;
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    if (f->mode == DOS_OPEN_READ) return DOSERR_ACCESS_DENIED;
    if (!buffer && count > 0) return DOSERR_INVALID_FUNCTION;
    int16_t error = WriteAt(f->fd, f->position, buffer, count, done, true);
    f->position += *done;
    return error;
}

int16_t DosTruncate(DOSFILE file, int64_t size) {
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    if (f->mode == DOS_OPEN_READ) return DOSERR_ACCESS_DENIED;
    if (size < 0) return DOSERR_INVALID_FUNCTION;
    while (ftruncate(f->fd, size) != 0) {
        if (errno != EINTR) return DosErrorFromErrno(errno, DOSERR_WRITE_FAULT);
    }
    return DOSERR_NONE;
}

int16_t DosFileSize(DOSFILE file, int64_t* size) {
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    struct stat st;
    if (fstat(f->fd, &st) != 0) return DosErrorFromErrno(errno, DOSERR_READ_FAULT);
    if (size) *size = st.st_size;
    return DOSERR_NONE;
}

int16_t DosFlush(DOSFILE file) {
    OpenFile* f = Files().Find(file);
    if (!f) return DOSERR_INVALID_HANDLE;
    return FlushFd(f->fd, true);
}

int16_t DosErase(LPCSTR path) {
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DOSERR_ACCESS_DENIED;
    if (unlink(host.c_str()) != 0) return OpenError(errno, host);
    return DOSERR_NONE;
}

int16_t DosRename(LPCSTR from, LPCSTR to) {
    std::string source;
    int16_t error = MapDosPath(from, source);
    if (error != DOSERR_NONE) return error;
    DosPath target;
    error = ParseDosPath(to, target);
    if (error != DOSERR_NONE) return error;
    std::string destination = ResolveDosPath(target);
    // A change of case only: the target resolves to the source itself, so
    // rename it to the spelling written.
    if (destination == source && !target.parts.empty() && LastComponent(destination) != target.parts.back()) {
        destination = AppendComponent(ParentOf(source), target.parts.back());
    }
    if (RenameFaultFires()) return DOSERR_ACCESS_DENIED;
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
        return DOSERR_NONE;
    }
    if (errno != EINVAL && errno != ENOSYS) return RenameError(errno, source);
    // A file system without RENAME_NOREPLACE: check, then rename.
    struct stat st;
    if (lstat(destination.c_str(), &st) == 0) return DOSERR_FILE_EXISTS;
    if (rename(source.c_str(), destination.c_str()) != 0) return RenameError(errno, source);
    return DOSERR_NONE;
}

int16_t DosReplace(LPCSTR from, LPCSTR to) {
    std::string source;
    std::string destination;
    int16_t error = MapDosPath(from, source);
    if (error == DOSERR_NONE) error = MapDosPath(to, destination);
    if (error != DOSERR_NONE) return error;
    if (RenameFaultFires()) return DOSERR_ACCESS_DENIED;
    if (rename(source.c_str(), destination.c_str()) != 0) return RenameError(errno, source);
    return DOSERR_NONE;
}

int16_t DosWriteFileAtomic(LPCSTR path, const void* data, uint32_t size) {
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    return WriteHostFileAtomic(host, data, size, true);
}

int16_t DosWriteFileDurable(LPCSTR path, const void* data, uint32_t size) {
    if (!data && size > 0) return DOSERR_INVALID_FUNCTION;
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DOSERR_ACCESS_DENIED;
    int fd = -1;
    error = OpenHost(host, O_WRONLY | O_CREAT | O_TRUNC, &fd);
    if (error != DOSERR_NONE) return error;
    uint32_t done = 0;
    error = WriteAt(fd, 0, data, size, &done, true);
    if (error == DOSERR_NONE) error = FlushFd(fd, true);
    if (close(fd) != 0 && error == DOSERR_NONE) error = DOSERR_WRITE_FAULT;
    if (error != DOSERR_NONE) return error;
    // A new file's directory entry is durable only once the directory is.
    return FlushDirectoryOf(host) ? DOSERR_NONE : DOSERR_WRITE_FAULT;
}

void PlatformDosInjectFault(int16_t operation, uint32_t n, uint32_t shortBy) {
    if (operation < DOS_FAULT_READ || operation > DOS_FAULT_RENAME) return;
    Faults()[operation] = Fault{n, n == 0 ? 0 : shortBy};
}

void PlatformDosClearFaults(void) { Faults().fill(Fault()); }

}  // extern "C"
