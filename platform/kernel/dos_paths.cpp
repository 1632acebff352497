// The DOS-to-host path mapping, the drive table and the current directory.
//
// Mapping a DOS path (OEM bytes) takes two steps:
//  1. Lexical: "X:" picks a drive of the drive table; a separator ("\" or
//     "/") at the start means the root of that drive (the current drive, C,
//     without a letter); otherwise the path is relative to the current
//     directory (for a drive other than C, to that drive's root). "." is
//     dropped, ".." removes the component before it and never climbs above a
//     drive root. Components are converted from OEM to UTF-8.
//  2. Resolution: when the path exists as written it is used as is (one
//     stat, no directory scans: the file layer's common case). Otherwise each
//     component is matched without regard to case against its directory: an
//     exact match first, then among case-insensitive matches the first in byte
//     order, so that the result does not depend on directory order. A
//     component that matches nothing, and every one after it, is kept as
//     written, so that creating a file works.
#include "kernel/dos_paths.h"

#include "kernel/code_pages.h"

#include <win/dos.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel {
namespace {

constexpr char kCurrentDrive = 'C';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string HostCurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// A host directory as a drive root: absolute, without a trailing "/".
std::string NormalizeRoot(std::string directory) {
    if (directory.empty()) return "/";
    if (directory[0] != '/') {
        std::string cwd = HostCurrentDirectory();
        directory = AppendComponent(cwd.empty() ? "/" : cwd, directory);
    }
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

struct DriveTable {
    std::array<std::string, 26> startup;  // from the environment, read once
    std::array<std::string, 26> roots;

    DriveTable() {
        for (int i = 0; i < 26; ++i) {
            char name[] = "VN_DRIVE_X";
            name[9] = static_cast<char>('A' + i);
            const char* value = std::getenv(name);
            startup[i] = NormalizeRoot(value ? value : "");
            roots[i] = startup[i];
        }
    }
};

DriveTable& Drives() {
    static DriveTable* table = new DriveTable();  // used until exit
    return *table;
}

const std::string& DriveRoot(char letter) { return Drives().roots[letter - 'A']; }

bool Exists(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.empty() ? "." : hostPath.c_str(), &st) == 0;
}

// The entry of directory whose name equals name without regard to case; the
// first such in byte order; "" when none.
std::string FindFolded(const std::string& directory, const std::string& name) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return std::string();
    std::string best;
    while (dirent* entry = readdir(dir)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
        if (!Utf8EqualFolded(entryName, name)) continue;
        if (best.empty() || std::strcmp(entryName, best.c_str()) < 0) best = entryName;
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string AppendComponent(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string ParentOf(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

bool IsHostDirectory(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.empty() ? "." : hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DosPath::Join(size_t count) const {
    std::string out = root;
    for (size_t i = 0; i < count && i < parts.size(); ++i) out = AppendComponent(out, parts[i]);
    return out;
}

int16_t ParseDosPath(const char* dosPath, DosPath& out) {
    out = DosPath();
    if (!dosPath || !*dosPath) return DOSERR_PATH_NOT_FOUND;
    std::string_view text(dosPath);
    size_t i = 0;
    char drive = kCurrentDrive;
    bool driveGiven = false;
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return DOSERR_INVALID_DRIVE;
        drive = letter;
        driveGiven = true;
        i = 2;
    }
    const bool rooted = i < text.size() && IsSeparator(text[i]);
    if (rooted || (driveGiven && drive != kCurrentDrive)) out.root = DriveRoot(drive);

    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        if (i == start) break;
        std::string_view part = text.substr(start, i - start);
        if (part == ".") continue;
        if (part == "..") {
            if (!out.parts.empty() && out.parts.back() != "..") {
                out.parts.pop_back();
            } else if (out.root.empty()) {
                out.parts.emplace_back("..");  // above the current directory
            }                                  // else: stays at the drive root
            continue;
        }
        out.parts.push_back(OemToUtf8(part));
    }
    return DOSERR_NONE;
}

std::string ResolveDosPath(const DosPath& path, bool exactIsMissing) {
    const size_t n = path.parts.size();
    std::string exact = path.Exact();
    if (n == 0 || (!exactIsMissing && Exists(exact))) return exact.empty() ? "." : exact;

    // Common case of a new or differently spelt name in an existing folder:
    // one stat of the folder, one scan of it.
    std::string folder = path.Join(n - 1);
    if (path.parts[n - 1] != ".." && IsHostDirectory(folder)) {
        std::string found = FindFolded(folder, path.parts[n - 1]);
        return AppendComponent(folder, found.empty() ? path.parts[n - 1] : found);
    }

    std::string current = path.root;
    bool matching = true;
    for (const std::string& part : path.parts) {
        std::string candidate = AppendComponent(current, part);
        if (matching && part != ".." && !Exists(candidate)) {
            std::string found = FindFolded(current, part);
            if (found.empty()) {
                matching = false;  // nothing further down can exist
            } else {
                candidate = AppendComponent(current, found);
            }
        }
        current = std::move(candidate);
    }
    return current.empty() ? "." : current;
}

int16_t MapDosPath(const char* dosPath, std::string& hostPath) {
    DosPath path;
    int16_t error = ParseDosPath(dosPath, path);
    if (error != DOSERR_NONE) return error;
    hostPath = ResolveDosPath(path);
    return DOSERR_NONE;
}

int16_t DosErrorFromErrno(int error, int16_t fallback) {
    switch (error) {
        case ENOENT: return DOSERR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return DOSERR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case EBUSY: return DOSERR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return DOSERR_DISK_FULL;
        case EMFILE:
        case ENFILE: return DOSERR_TOO_MANY_OPEN_FILES;
        case EBADF: return DOSERR_INVALID_HANDLE;
        case EEXIST:
        case ENOTEMPTY: return DOSERR_FILE_EXISTS;
        case EXDEV: return DOSERR_NOT_SAME_DEVICE;
        case EINVAL: return DOSERR_INVALID_FUNCTION;
        default: return fallback;
    }
}

int16_t MissingFileError(const std::string& hostPath) {
    return IsHostDirectory(ParentOf(hostPath)) ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
}

}  // namespace kernel

using namespace kernel;

extern "C" {

uint32_t PlatformHostPath(LPCSTR path, char* buffer, uint32_t size) {
    std::string host;
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (MapDosPath(path, host) != DOSERR_NONE) return 0;
    if (host[0] != '/') {
        // Relative to the current directory; leading ".." climb out of it
        // (getcwd gives the physical path, so this agrees with the host).
        std::string cwd = HostCurrentDirectory();
        if (cwd.empty()) return 0;
        std::string_view rest = host == "." ? std::string_view() : std::string_view(host);
        while (rest == ".." || rest.substr(0, 3) == "../") {
            cwd = ParentOf(cwd);
            rest.remove_prefix(std::min<size_t>(rest.size(), 3));
        }
        host = rest.empty() ? cwd : AppendComponent(cwd, std::string(rest));
    }
    if (host.size() >= size) return 0;
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return static_cast<uint32_t>(host.size());
}

BOOL PlatformSetDrive(char letter, LPCSTR hostDirectory) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return FALSE;
    DriveTable& table = Drives();
    if (!hostDirectory) {
        table.roots[letter - 'A'] = table.startup[letter - 'A'];
        return TRUE;
    }
    if (!*hostDirectory) return FALSE;
    table.roots[letter - 'A'] = NormalizeRoot(hostDirectory);
    return TRUE;
}

int16_t DosGetCurrentDirectory(LPSTR buffer, uint16_t size) {
    if (!buffer || size == 0) return DOSERR_INVALID_FUNCTION;
    buffer[0] = '\0';
    std::string cwd = HostCurrentDirectory();
    if (cwd.empty()) return DOSERR_PATH_NOT_FOUND;

    // The drive whose root holds the directory most closely; C first among
    // equals, then in letter order.
    const DriveTable& table = Drives();
    int best = -1;
    auto holds = [&](const std::string& root) {
        if (root == "/") return true;
        return cwd.compare(0, root.size(), root) == 0 && (cwd.size() == root.size() || cwd[root.size()] == '/');
    };
    auto consider = [&](int i) {
        if (holds(table.roots[i]) && (best < 0 || table.roots[i].size() > table.roots[best].size())) best = i;
    };
    consider(kCurrentDrive - 'A');
    for (int i = 0; i < 26; ++i) consider(i);
    if (best < 0) return DOSERR_INVALID_DRIVE;

    std::string rest = cwd.substr(table.roots[best] == "/" ? 1 : table.roots[best].size());
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    std::string dos = std::string(1, static_cast<char>('A' + best)) + ":\\" + Utf8ToOem(rest);
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    if (dos.size() >= size) return DOSERR_INVALID_FUNCTION;
    std::memcpy(buffer, dos.c_str(), dos.size() + 1);
    return DOSERR_NONE;
}

int16_t DosSetCurrentDirectory(LPCSTR path) {
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    if (chdir(host.c_str()) != 0) {
        int e = errno;
        return e == ENOENT ? DOSERR_PATH_NOT_FOUND : DosErrorFromErrno(e, DOSERR_PATH_NOT_FOUND);
    }
    return DOSERR_NONE;
}

BOOL DosFileExists(LPCSTR path) {
    std::string host;
    if (MapDosPath(path, host) != DOSERR_NONE) return FALSE;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

BOOL DosDirectoryExists(LPCSTR path) {
    std::string host;
    if (MapDosPath(path, host) != DOSERR_NONE) return FALSE;
    return IsHostDirectory(host);
}

int16_t DosMakeDirectory(LPCSTR path) {
    std::string host;
    int16_t error = MapDosPath(path, host);
    if (error != DOSERR_NONE) return error;
    if (mkdir(host.c_str(), 0777) != 0) {
        int e = errno;
        return e == ENOENT ? DOSERR_PATH_NOT_FOUND : DosErrorFromErrno(e, DOSERR_ACCESS_DENIED);
    }
    return DOSERR_NONE;
}

}  // extern "C"
