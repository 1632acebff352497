// WIN.INI and private profile files.
//
// Each file is read whole into an IniText and cached by host path. Before
// every call the file is checked with one stat: a changed device, inode,
// size, modification or change time makes it be read again, so that edits by
// another program or a test are seen. A file modified less than two seconds
// before it was read is read again as well, since a quick second edit may
// leave all of these the same on file systems with coarse time stamps.
//
// A change rewrites the whole file atomically (temporary file, flush,
// rename), keeping every line it does not touch as it was.
//
// WIN.INI is created on first use with a working default printer; while it
// cannot be created, reads see those defaults and writes fail.
#include "kernel/dos_files.h"
#include "kernel/dos_paths.h"
#include "kernel/ini_text.h"

#include <win/dos.h>
#include <win/kernel.h>
#include <win/platform.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kernel {
namespace {

// Larger files are not read (reads give defaults, writes fail).
constexpr size_t kMaxProfileBytes = 16u * 1024u * 1024u;
constexpr int64_t kRacyNanoseconds = 2'000'000'000;

constexpr char kDefaultWinIni[] =
    "[windows]\n"
    "device=PDF Printer,PDF,FILE:\n"
    "\n"
    "[devices]\n"
    "PDF Printer=PDF,FILE:\n"
    "\n"
    "[PrinterPorts]\n"
    "PDF Printer=PDF,FILE:,15,45\n";

struct Signature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // ns
    int64_t changed = 0;   // ns
    bool operator==(const Signature&) const = default;
};

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

Signature SignatureOf(const struct stat& st) {
    return Signature{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

int64_t Now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

struct ProfileFile {
    IniText text;
    bool readable = true;  // false: unreadable or too large, so never rewritten
    bool cached = false;   // text is what the file held when signature was taken
    Signature signature;
    int64_t loadedAt = 0;
};

struct Profiles {
    std::string winIniOverride;
    std::map<std::string, ProfileFile> files;
};

Profiles& State() {
    static Profiles* state = new Profiles();  // used until exit
    return *state;
}

// mkdir -p, errors ignored (the write that follows reports them).
void MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        std::string prefix = folder.substr(0, slash);
        if (!prefix.empty()) mkdir(prefix.c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

// The host path of WIN.INI; with createFolder the per-user folder of the
// default location is made when missing.
std::string WinIniPath(bool createFolder) {
    Profiles& state = State();
    if (!state.winIniOverride.empty()) return state.winIniOverride;
    const char* variable = std::getenv("VN_WIN_INI");
    if (variable && *variable) return variable;
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || !*home) return "WIN.INI";
        base = std::string(home) + "/.config";
    }
    std::string folder = base + "/vorn";
    if (createFolder) MakeFolders(folder);
    return folder + "/WIN.INI";
}

bool ReadWhole(int fd, size_t size, std::string& out) {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, out.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

// The current text of the file at hostPath, read again when it changed.
ProfileFile& Load(const std::string& hostPath, bool isWinIni) {
    ProfileFile& f = State().files[hostPath];
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) {
        const int error = errno;
        f.cached = false;
        f.readable = error == ENOENT;
        if (isWinIni && error == ENOENT) {
            f.text.Parse(kDefaultWinIni);
            if (WriteHostFileAtomic(hostPath, kDefaultWinIni, sizeof kDefaultWinIni - 1, false) == DOSERR_NONE &&
                stat(hostPath.c_str(), &st) == 0) {
                f.signature = SignatureOf(st);
                f.cached = true;
                f.loadedAt = Now();
            }
        } else {
            f.text.Parse("");
        }
        return f;
    }
    if (f.cached && f.signature == SignatureOf(st) && f.signature.modified < f.loadedAt - kRacyNanoseconds) {
        return f;
    }

    f.cached = false;
    f.readable = false;
    f.text.Parse("");
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return f;
    std::string bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxProfileBytes) {
        const int64_t loadedAt = Now();
        ReadWhole(fd, static_cast<size_t>(st.st_size), bytes);
        f.text.Parse(bytes);
        f.readable = true;
        f.cached = true;
        f.signature = SignatureOf(st);
        f.loadedAt = loadedAt;
    }
    close(fd);
    return f;
}

template <class Change>
BOOL Rewrite(const std::string& hostPath, bool isWinIni, Change change) {
    ProfileFile& f = Load(hostPath, isWinIni);
    if (!f.readable) return FALSE;
    if (!change(f.text)) return TRUE;
    const std::string bytes = f.text.Serialize();
    f.cached = false;  // until the disk is known to hold the new text
    if (WriteHostFileAtomic(hostPath, bytes.data(), bytes.size(), false) != DOSERR_NONE) {
        return FALSE;
    }
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) {
        f.signature = SignatureOf(st);
        f.cached = true;
        f.loadedAt = Now();
    }
    return TRUE;
}

int16_t CopyOut(std::string_view text, LPSTR buffer, int16_t size) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int16_t>(n);
}

// The keys as NUL-terminated strings followed by one more NUL. When they do
// not all fit, the last one is cut, the list still ends with two NULs and
// the result is size - 2.
int16_t CopyKeyList(const std::vector<std::string>& keys, LPSTR buffer, int16_t size) {
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t limit = static_cast<size_t>(size) - 1;  // the final NUL goes at buffer[limit] at most
    size_t used = 0;
    bool cut = false;
    for (const std::string& key : keys) {
        if (used + key.size() + 1 > limit) {
            const size_t room = limit - used;
            if (room > 0) {
                std::memcpy(buffer + used, key.data(), room - 1);
                buffer[used + room - 1] = '\0';
            }
            used = limit;
            cut = true;
            break;
        }
        std::memcpy(buffer + used, key.data(), key.size());
        used += key.size();
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    if (used == 0) buffer[1] = '\0';
    return static_cast<int16_t>(cut ? size - 2 : used);
}

int16_t GetString(const std::string* hostPath, bool isWinIni, LPCSTR section, LPCSTR key, LPCSTR defaultText,
                  LPSTR buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    const std::string_view fallback = defaultText ? defaultText : "";
    if (!section || !hostPath) return CopyOut(fallback, buffer, size);
    const ProfileFile& f = Load(*hostPath, isWinIni);
    const std::string_view sectionName = TrimBlanks(section);
    if (!key) {
        std::vector<std::string> keys;
        if (f.text.Keys(sectionName, keys)) return CopyKeyList(keys, buffer, size);
        int16_t n = CopyOut(fallback, buffer, size);
        if (n + 1 < size) buffer[n + 1] = '\0';
        return n;
    }
    std::string value;
    if (f.text.Find(sectionName, TrimBlanks(key), value)) return CopyOut(value, buffer, size);
    return CopyOut(fallback, buffer, size);
}

UINT GetInt(const std::string* hostPath, bool isWinIni, LPCSTR section, LPCSTR key, int16_t defaultValue) {
    const UINT fallback = static_cast<UINT>(defaultValue);
    if (!section || !key || !hostPath) return fallback;
    std::string value;
    if (!Load(*hostPath, isWinIni).text.Find(TrimBlanks(section), TrimBlanks(key), value)) return fallback;
    size_t digits = 0;
    uint32_t number = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') {
        number = (number * 10 + static_cast<uint32_t>(value[digits] - '0')) & 0xFFFF;
        ++digits;
    }
    return digits == 0 ? fallback : static_cast<UINT>(number);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

BOOL WriteString(const std::string* hostPath, bool isWinIni, LPCSTR section, LPCSTR key, LPCSTR text) {
    if (!section) return !key && !text;  // (NULL, NULL, NULL) only flushes: nothing is held back
    if (!hostPath) return FALSE;
    // Names and values that would change the structure of the file are refused.
    const std::string_view sectionName = TrimBlanks(section);
    if (sectionName.empty() || HasLineBreak(section) || sectionName.find(']') != std::string_view::npos) {
        return FALSE;
    }
    if (!key) return Rewrite(*hostPath, isWinIni, [&](IniText& ini) { return ini.DeleteSection(sectionName); });
    const std::string_view keyName = TrimBlanks(key);
    if (keyName.empty() || HasLineBreak(key) || keyName.find('=') != std::string_view::npos ||
        keyName[0] == '[' || keyName[0] == ';') {
        return FALSE;
    }
    if (!text) return Rewrite(*hostPath, isWinIni, [&](IniText& ini) { return ini.DeleteKey(sectionName, keyName); });
    if (HasLineBreak(text)) return FALSE;
    return Rewrite(*hostPath, isWinIni, [&](IniText& ini) { return ini.Set(sectionName, keyName, text); });
}

// The host path of a private profile file, or false for an invalid name.
bool PrivatePath(LPCSTR file, std::string& hostPath) {
    return MapDosPath(file, hostPath) == DOSERR_NONE;
}

}  // namespace
}  // namespace kernel

using namespace kernel;

extern "C" {

void PlatformSetWinIniPath(const char* hostPath) { State().winIniOverride = hostPath ? hostPath : ""; }

uint32_t PlatformWinIniPath(char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    const std::string path = WinIniPath(false);
    if (path.size() >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<uint32_t>(path.size());
}

int16_t GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int16_t size) {
    const std::string path = WinIniPath(true);
    return GetString(&path, true, section, key, defaultText, buffer, size);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue) {
    const std::string path = WinIniPath(true);
    return GetInt(&path, true, section, key, defaultValue);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR text) {
    const std::string path = WinIniPath(true);
    return WriteString(&path, true, section, key, text);
}

int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int16_t size,
                                LPCSTR file) {
    std::string path;
    return GetString(PrivatePath(file, path) ? &path : nullptr, false, section, key, defaultText, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int16_t defaultValue, LPCSTR file) {
    std::string path;
    return GetInt(PrivatePath(file, path) ? &path : nullptr, false, section, key, defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file) {
    std::string path;
    return WriteString(PrivatePath(file, path) ? &path : nullptr, false, section, key, text);
}

}  // extern "C"
