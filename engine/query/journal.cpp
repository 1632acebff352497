// Placement, writing and recovery of commit journals (rules in journal.h;
// the bytes of a journal: the OFFSET/SIZE/FIELD table of journal_format.cpp).
#include "engine/query/journal.h"

#include <win/dos.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <random>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/query/journal_format.h"
#include "engine/query/pending_writes.h"

namespace vn::engine {

namespace {

constexpr std::string_view kFileNotFound = "File not found.";
constexpr std::string_view kSeekError = "Seek error.";
constexpr std::string_view kDiskWriteError = "Disk write error.";
constexpr std::string_view kReadError = "File read error.";
constexpr uint32_t kCopyChunk = 1u << 20;
// Journal files kept open at most, one per directory; the one kept longest
// is closed first.
constexpr std::size_t kKeptJournals = 8;

// A journal file this process wrote and keeps open for its next commits in
// the directory. It is written through only while its host path still names
// the same file (device and inode), as the file layer checks its kept
// descriptors.
struct KeptJournal {
    std::string key;
    std::string dosPath;
    std::string hostPath;
    DOSFILE file = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool ended = false;  // emptied by a commit, not yet flushed
};

struct JournalState {
    // Keys (upper-cased host directories) of the directories known to hold
    // no journal.
    std::unordered_set<std::string> checked;
    // DOS directories whose journals a failed commit of this process left.
    std::vector<std::string> outstanding;
    // Changes whenever a directory may hold journal work again (a check
    // forgotten, a journal left by a failed commit).
    uint64_t generation = 0;
    void (*hook)(CommitStage) = nullptr;
    bool (*settleHook)(SettleStep, const std::string&) = nullptr;
    std::vector<KeptJournal> kept;  // the one kept longest first
    // Work SettleEndedJournals has to do besides the ended kept journals:
    // empty journals whose flush failed and which could not be erased
    // either (DOS paths), and host directories whose journal was erased
    // without its entry made durable.
    std::vector<std::string> unerased;
    std::vector<std::string> unsynced;
    // Whether any of that work, or an ended kept journal, is waiting.
    bool unsettled = false;
};

JournalState& State() {
    static auto* state = new JournalState();  // used until exit
    return *state;
}

void Say(SessionRecord* session, std::string_view text) {
    if (session) AppendError(*session, text);
}

bool IsDosSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The DOS directory of a path: everything up to and including its last "\",
// "/" or ":"; empty when it has none.
std::string DosDirectoryOf(std::string_view dosPath) {
    std::size_t i = dosPath.size();
    while (i > 0 && !IsDosSeparator(dosPath[i - 1])) --i;
    return std::string(dosPath.substr(0, i));
}

std::string JournalPathIn(std::string_view dosDirectory) {
    std::string path(dosDirectory);
    if (!path.empty() && !IsDosSeparator(path.back())) path += '\\';
    path += kJournalFileName;
    return path;
}

std::string HostPathOf(const std::string& dosPath) {
    std::string host(4096, '\0');
    uint32_t n = PlatformHostPath(dosPath.c_str(), host.data(), static_cast<uint32_t>(host.size()));
    host.resize(n);
    return host;
}

std::string HostParentOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

// The host directory a DOS directory names, as the parent of a file in it
// would be; the directory itself is mapped (it exists, so no folder is
// searched for a journal that is not there yet).
std::string HostDirectoryOf(const std::string& dosDirectory) {
    if (!dosDirectory.empty()) {
        std::string host = HostPathOf(dosDirectory);
        while (host.size() > 1 && host.back() == '/') host.pop_back();
        if (!host.empty()) return host;
    }
    return HostParentOf(HostPathOf(JournalPathIn(dosDirectory)));
}

// The key of a host directory in the checked set: upper-cased like
// FileRecord::Identity.
std::string KeyOf(std::string hostDirectory) {
    for (char& c : hostDirectory)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return hostDirectory;
}

std::string KeyOfIdentity(const std::string& identity) {
    std::size_t slash = identity.rfind('/');
    if (slash == std::string::npos) return identity;
    return slash == 0 ? std::string("/") : identity.substr(0, slash);
}

// The DOS directory that reaches a recorded host directory now: the
// spelling the commit used, else one made from a drive whose root holds it.
// Empty when none does.
std::string LocateDirectory(const JournalDirectory& d) {
    auto reaches = [&d](const std::string& dos) {
        return HostParentOf(HostPathOf(JournalPathIn(dos))) == d.hostDirectory;
    };
    if (reaches(d.dosDirectory)) return d.dosDirectory;
    for (char letter : std::string_view("CABDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const std::string drive = std::string(1, letter) + ":\\";
        std::string root = HostPathOf(drive);
        if (root.empty()) continue;
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        std::string rest;
        if (root == "/") {
            rest = d.hostDirectory.substr(1);
        } else if (d.hostDirectory == root) {
            rest.clear();
        } else if (d.hostDirectory.compare(0, root.size() + 1, root + "/") == 0) {
            rest = d.hostDirectory.substr(root.size() + 1);
        } else {
            continue;
        }
        if (std::any_of(rest.begin(), rest.end(), [](char c) { return (c & 0x80) != 0; }))
            continue;  // not spelt in OEM
        std::replace(rest.begin(), rest.end(), '/', '\\');
        std::string dos = drive + rest;
        if (!rest.empty()) dos += '\\';
        if (reaches(dos)) return dos;
    }
    return std::string();
}

class DosFileSource : public JournalSource {
public:
    DosFileSource(DOSFILE file, uint64_t size) : file_(file), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t count) override {
        int64_t at = 0;
        if (DosSeek(file_, static_cast<int64_t>(offset), DOS_SEEK_SET, &at) != DOSERR_NONE)
            return false;
        uint32_t done = 0;
        return DosRead(file_, buffer, count, &done) == DOSERR_NONE && done == count;
    }

private:
    DOSFILE file_;
    uint64_t size_;
};

// A journal open for reading.
struct OpenJournal {
    std::string dosDirectory;
    std::string path;
    DOSFILE file = 0;
    uint64_t size = 0;
    JournalContents contents;

    OpenJournal() = default;
    OpenJournal(const OpenJournal&) = delete;
    OpenJournal& operator=(const OpenJournal&) = delete;
    OpenJournal(OpenJournal&& other) noexcept { *this = std::move(other); }
    OpenJournal& operator=(OpenJournal&& other) noexcept {
        std::swap(dosDirectory, other.dosDirectory);
        std::swap(path, other.path);
        std::swap(file, other.file);
        std::swap(size, other.size);
        std::swap(contents, other.contents);
        return *this;
    }
    ~OpenJournal() {
        if (file > 0) DosClose(file);
    }
};

// Reads the journal of a directory. kComplete with the journal open;
// otherwise nothing is kept open.
JournalCheck Load(const std::string& dosDirectory, OpenJournal& journal) {
    journal.dosDirectory = dosDirectory;
    journal.path = JournalPathIn(dosDirectory);
    DOSFILE f = 0;
    if (DosOpen(journal.path.c_str(), DOS_OPEN_READ, &f) != DOSERR_NONE) return JournalCheck::kUnreadable;
    int64_t size = 0;
    if (DosFileSize(f, &size) != DOSERR_NONE || size < 0) {
        DosClose(f);
        return JournalCheck::kUnreadable;
    }
    journal.file = f;
    journal.size = static_cast<uint64_t>(size);
    DosFileSource source(f, journal.size);
    JournalCheck check = DecodeJournal(source, journal.contents);
    if (check != JournalCheck::kComplete) {
        DosClose(f);
        journal.file = 0;
    }
    return check;
}

void NoteUnsynced(const std::string& hostDirectory) {
    JournalState& state = State();
    if (std::find(state.unsynced.begin(), state.unsynced.end(), hostDirectory) == state.unsynced.end())
        state.unsynced.push_back(hostDirectory);
    state.unsettled = true;
}

void NoteUnerased(const std::string& dosPath) {
    JournalState& state = State();
    if (std::find(state.unerased.begin(), state.unerased.end(), dosPath) == state.unerased.end())
        state.unerased.push_back(dosPath);
    state.unsettled = true;
}

bool SettleStepAllowed(SettleStep step, const std::string& where) {
    return !State().settleHook || State().settleHook(step, where);
}

bool FlushJournal(DOSFILE file, const std::string& dosPath) {
    return SettleStepAllowed(SettleStep::kFlushJournal, dosPath) && DosFlush(file) == DOSERR_NONE;
}

// Flushes an empty journal found at a path; true also when no file is there.
bool FlushJournalAt(const std::string& dosPath) {
    DOSFILE f = 0;
    if (DosOpen(dosPath.c_str(), DOS_OPEN_READ, &f) != DOSERR_NONE) return !DosFileExists(dosPath.c_str());
    const bool flushed = FlushJournal(f, dosPath);
    DosClose(f);
    return flushed;
}

// Makes a directory's entries durable (an erased journal stays erased).
bool SyncDirectory(const std::string& hostDirectory) {
    if (!SettleStepAllowed(SettleStep::kSyncDirectory, hostDirectory)) return false;
    const int fd = open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // gone with everything in it
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    close(fd);
    return synced;
}

// Erases a journal; one that cannot be erased is cut to nothing, which makes
// it an incomplete journal. The erase is made durable by the next
// SettleEndedJournals. False when the journal is neither erased nor cut to
// nothing on disk.
bool Erase(const std::string& path) {
    const std::string hostDirectory = HostParentOf(HostPathOf(path));
    if (DosErase(path.c_str()) == DOSERR_NONE || !DosFileExists(path.c_str())) {
        if (!hostDirectory.empty()) NoteUnsynced(hostDirectory);
        return true;
    }
    DOSFILE f = 0;
    bool cut = false;
    if (DosOpen(path.c_str(), DOS_OPEN_WRITE, &f) == DOSERR_NONE) {
        cut = DosTruncate(f, 0) == DOSERR_NONE && DosFlush(f) == DOSERR_NONE;
        DosClose(f);
    }
    return cut;
}

// Erases a journal that must not be found again (an empty one whose flush
// failed, so that its header may never reach the disk, or one whose commit
// is over). What cannot be erased now is tried again by the next
// SettleEndedJournals, which fails until it is.
void EraseOrRetry(const std::string& path) {
    if (!Erase(path)) NoteUnerased(path);
}

// Writes every extent of a complete journal into the files of its
// directory; files that no longer exist are skipped.
bool Apply(SessionRecord* session, OpenJournal& journal, std::vector<std::string>& touched) {
    const JournalContents& c = journal.contents;
    std::vector<DOSFILE> files(c.fileNames.size(), 0);
    auto closeAll = [&files] {
        for (DOSFILE& f : files)
            if (f > 0) DosClose(f);
        files.assign(files.size(), 0);
    };
    for (std::size_t i = 0; i < c.fileNames.size(); ++i) {
        std::string path = journal.dosDirectory + c.fileNames[i];
        if (!DosFileExists(path.c_str())) continue;
        if (DosOpen(path.c_str(), DOS_OPEN_READWRITE, &files[i]) != DOSERR_NONE) {
            files[i] = 0;
            closeAll();
            Say(session, kFileNotFound);
            return false;
        }
        touched.push_back(FileIdentity(path));
    }
    DosFileSource source(journal.file, journal.size);
    std::vector<uint8_t> buffer(std::min<std::size_t>(kCopyChunk, journal.size));
    for (const JournalExtent& e : c.extents) {
        DOSFILE f = files[e.file];
        if (f <= 0) continue;
        for (uint32_t done = 0; done < e.length;) {
            uint32_t n = std::min<uint32_t>(e.length - done, static_cast<uint32_t>(buffer.size()));
            if (!source.Read(e.offset + done, buffer.data(), n)) {
                closeAll();
                Say(session, kReadError);
                return false;
            }
            int64_t at = 0;
            if (DosSeek(f, e.position + done, DOS_SEEK_SET, &at) != DOSERR_NONE) {
                closeAll();
                Say(session, kSeekError);
                return false;
            }
            uint32_t written = 0;
            if (DosWrite(f, buffer.data(), n, &written) != DOSERR_NONE || written != n) {
                closeAll();
                Say(session, kDiskWriteError);
                return false;
            }
            done += n;
        }
    }
    for (DOSFILE f : files) {
        if (f > 0 && DosFlush(f) != DOSERR_NONE) {
            closeAll();
            Say(session, kDiskWriteError);
            return false;
        }
    }
    closeAll();
    return true;
}

enum class TailState { kPresent, kMissing, kUnreadable };

// Whether the files of a journal hold every appended byte its tail records
// name. A file that no longer exists is skipped, as Apply skips it.
TailState CheckTails(const OpenJournal& journal) {
    const JournalContents& c = journal.contents;
    std::vector<uint8_t> buffer;
    for (const JournalTail& t : c.tails) {
        const std::string path = journal.dosDirectory + c.fileNames[t.file];
        if (!DosFileExists(path.c_str())) continue;
        DOSFILE f = 0;
        if (DosOpen(path.c_str(), DOS_OPEN_READ, &f) != DOSERR_NONE) return TailState::kUnreadable;
        TailState state = TailState::kPresent;
        int64_t size = 0;
        if (DosFileSize(f, &size) != DOSERR_NONE) {
            state = TailState::kUnreadable;
        } else if (size < t.end) {
            state = TailState::kMissing;
        } else {
            buffer.resize(static_cast<std::size_t>(std::min<int64_t>(kCopyChunk, t.end - t.oldSize)));
            uint32_t crc = 0;
            int64_t at = 0;
            if (DosSeek(f, t.oldSize, DOS_SEEK_SET, &at) != DOSERR_NONE) state = TailState::kUnreadable;
            for (int64_t done = t.oldSize; state == TailState::kPresent && done < t.end;) {
                const uint32_t n =
                    static_cast<uint32_t>(std::min<int64_t>(t.end - done, static_cast<int64_t>(buffer.size())));
                uint32_t got = 0;
                if (DosRead(f, buffer.data(), n, &got) != DOSERR_NONE || got != n) {
                    state = TailState::kUnreadable;
                    break;
                }
                crc = Crc32(crc, buffer.data(), n);
                done += n;
            }
            if (state == TailState::kPresent && crc != t.crc) state = TailState::kMissing;
        }
        DosClose(f);
        if (state != TailState::kPresent) return state;
    }
    return TailState::kPresent;
}

// Cuts each file with a tail record back to its old size and flushes it.
bool CutTails(SessionRecord* session, const OpenJournal& journal, std::vector<std::string>& touched) {
    const JournalContents& c = journal.contents;
    for (const JournalTail& t : c.tails) {
        const std::string path = journal.dosDirectory + c.fileNames[t.file];
        if (!DosFileExists(path.c_str())) continue;
        DOSFILE f = 0;
        if (DosOpen(path.c_str(), DOS_OPEN_READWRITE, &f) != DOSERR_NONE) {
            Say(session, kFileNotFound);
            return false;
        }
        touched.push_back(FileIdentity(path));
        int64_t size = 0;
        bool ok = DosFileSize(f, &size) == DOSERR_NONE;
        if (ok && size > t.oldSize) ok = DosTruncate(f, t.oldSize) == DOSERR_NONE;
        if (ok) ok = DosFlush(f) == DOSERR_NONE;
        DosClose(f);
        if (!ok) {
            Say(session, kDiskWriteError);
            return false;
        }
    }
    return true;
}

enum class Outcome { kNone, kDiscarded, kApplied, kFailed };

// The recovery rules of journal.h for the journal of one DOS directory.
Outcome Recover(SessionRecord* session, const std::string& dosDirectory) {
    const std::string path = JournalPathIn(dosDirectory);
    if (!DosFileExists(path.c_str())) return Outcome::kNone;
    auto failed = [&](std::string_view why) {
        Say(session, why);
        Say(session, "Could not complete the commit recorded in \"" + path + "\".");
        return Outcome::kFailed;
    };

    OpenJournal first;
    switch (Load(dosDirectory, first)) {
        case JournalCheck::kComplete: break;
        case JournalCheck::kEmpty:  // rule 0
            // The process that emptied it may have left the header in the
            // page cache only: flushed before this process writes here.
            if (!FlushJournalAt(path)) EraseOrRetry(path);
            return Outcome::kNone;
        case JournalCheck::kIncomplete: Erase(path); return Outcome::kDiscarded;  // rule 1
        case JournalCheck::kUnreadable: return failed(kReadError);                // rule 4
    }
    // Reserved whole: `own` must not move while the set grows.
    std::vector<OpenJournal> set;
    set.reserve(first.contents.directories.size());
    set.push_back(std::move(first));
    const JournalContents& own = set[0].contents;
    for (std::size_t i = 0; i < own.directories.size(); ++i) {
        if (i == own.ownIndex) continue;
        std::string dos = LocateDirectory(own.directories[i]);
        OpenJournal other;
        JournalCheck check = JournalCheck::kIncomplete;
        if (!dos.empty() && DosFileExists(JournalPathIn(dos).c_str())) check = Load(dos, other);
        if (check == JournalCheck::kUnreadable) return failed(kReadError);
        bool sameCommit = check == JournalCheck::kComplete &&
                          other.contents.transactionId == own.transactionId &&
                          other.contents.ownIndex == i &&
                          other.contents.directories.size() == own.directories.size();
        for (std::size_t j = 0; sameCommit && j < own.directories.size(); ++j)
            sameCommit = other.contents.directories[j].hostDirectory ==
                         own.directories[j].hostDirectory;
        // The same directory reached twice is no other journal.
        if (sameCommit && KeyOf(HostParentOf(HostPathOf(other.path))) ==
                              KeyOf(HostParentOf(HostPathOf(path))))
            sameCommit = false;
        if (!sameCommit) {  // rule 3
            set.clear();
            Erase(path);
            return Outcome::kDiscarded;
        }
        set.push_back(std::move(other));
    }

    std::vector<std::string> touched;
    bool tailsPresent = true;  // rule 5
    for (const OpenJournal& journal : set) {
        TailState state = CheckTails(journal);
        if (state == TailState::kUnreadable) return failed(kReadError);
        if (state == TailState::kMissing) {
            tailsPresent = false;
            break;
        }
    }
    // Runs the step on every journal of the set, then erases them; the files
    // touched are re-read by their records either way.
    auto complete = [&](auto step, Outcome outcome) {
        for (OpenJournal& journal : set)
            if (!step(journal)) {
                for (const std::string& identity : touched) RefreshOpenFileRecords(identity);
                Say(session, "Could not complete the commit recorded in \"" + path + "\".");
                return Outcome::kFailed;
            }
        for (OpenJournal& journal : set) {
            DosClose(journal.file);
            journal.file = 0;
            EraseOrRetry(journal.path);
        }
        for (const std::string& identity : touched) RefreshOpenFileRecords(identity);
        return outcome;
    };
    if (!tailsPresent)
        return complete([&](OpenJournal& journal) { return CutTails(session, journal, touched); },
                        Outcome::kDiscarded);
    // rule 2
    return complete([&](OpenJournal& journal) { return Apply(session, journal, touched); }, Outcome::kApplied);
}

uint64_t NewTransactionId() {
    static uint64_t counter = 0;
    uint64_t id = 0;
    try {
        std::random_device device;
        id = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
    }
    id ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    id ^= ++counter * 0x9E3779B97F4A7C15ull;
    return id;
}

KeptJournal* FindKept(const std::string& key) {
    for (KeptJournal& k : State().kept)
        if (k.key == key) return &k;
    return nullptr;
}

// Closes a kept journal; one ended and not yet flushed is flushed first, or
// else erased.
void CloseKept(const KeptJournal& k) {
    const bool flushed = !k.ended || FlushJournal(k.file, k.dosPath);
    DosClose(k.file);
    if (!flushed) EraseOrRetry(k.dosPath);
}

void DropKept(const std::string& key) {
    std::vector<KeptJournal>& kept = State().kept;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].key == key) {
            CloseKept(kept[i]);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// The kept journal of a directory, when its path still names the file kept
// open; one that no longer does (erased, renamed or replaced) is closed.
KeptJournal* CurrentKept(const std::string& key) {
    KeptJournal* k = FindKept(key);
    if (!k) return nullptr;
    struct stat st{};
    if (stat(k->hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_dev) == k->device && static_cast<uint64_t>(st.st_ino) == k->inode)
        return k;
    // The path names another file now: the old one is flushed if it can be,
    // never erased by that path.
    if (k->ended) FlushJournal(k->file, k->dosPath);
    k->ended = false;
    DropKept(key);
    return nullptr;
}

// Opens the journal a commit has just made and keeps it for the next
// commits in its directory (nothing is kept when that fails).
void Keep(const std::string& key, const std::string& dosPath) {
    DropKept(key);
    KeptJournal k;
    k.key = key;
    k.dosPath = dosPath;
    k.hostPath = HostPathOf(dosPath);
    struct stat st{};
    if (k.hostPath.empty() || DosOpen(dosPath.c_str(), DOS_OPEN_READWRITE, &k.file) != DOSERR_NONE)
        return;
    if (stat(k.hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        DosClose(k.file);
        return;
    }
    k.device = static_cast<uint64_t>(st.st_dev);
    k.inode = static_cast<uint64_t>(st.st_ino);
    std::vector<KeptJournal>& kept = State().kept;
    kept.push_back(std::move(k));
    if (kept.size() > kKeptJournals) {
        CloseKept(kept.front());
        kept.erase(kept.begin());
    }
}

// Writes the bytes at the start of a file open for writing, and flushes
// them when asked.
bool WriteOver(DOSFILE file, const void* bytes, uint32_t size, bool flush) {
    int64_t at = 0;
    uint32_t written = 0;
    return DosSeek(file, 0, DOS_SEEK_SET, &at) == DOSERR_NONE &&
           DosWrite(file, bytes, size, &written) == DOSERR_NONE && written == size &&
           (!flush || DosFlush(file) == DOSERR_NONE);
}

// The work of SettleEndedJournals once there is some; what fails stays
// recorded for the next call. False when anything is left.
bool SettleAll() {
    JournalState& state = State();
    for (std::size_t i = 0; i < state.kept.size();) {
        KeptJournal& k = state.kept[i];
        if (!k.ended || FlushJournal(k.file, k.dosPath)) {
            k.ended = false;
            ++i;
            continue;
        }
        const std::string path = k.dosPath;
        DosClose(k.file);
        state.kept.erase(state.kept.begin() + static_cast<std::ptrdiff_t>(i));
        EraseOrRetry(path);
    }
    std::vector<std::string> unerased;
    unerased.swap(state.unerased);
    for (const std::string& path : unerased) EraseOrRetry(path);
    std::vector<std::string> unsynced;
    unsynced.swap(state.unsynced);
    for (const std::string& directory : unsynced)
        if (!SyncDirectory(directory)) NoteUnsynced(directory);
    state.unsettled = !state.unerased.empty() || !state.unsynced.empty();
    return !state.unsettled;
}

// Makes a commit's journal durable in its directory: written over the
// journal file this process keeps open there, or else made anew with its
// directory entry flushed (an existing file of another process is not
// trusted to have a durable entry) and then, when it is to stay, kept open.
bool WriteJournal(const std::string& key, const std::string& dosPath, const std::vector<uint8_t>& image,
                  bool stays) {
    const auto size = static_cast<uint32_t>(image.size());
    if (KeptJournal* k = CurrentKept(key)) {
        if (WriteOver(k->file, image.data(), size, true)) {
            k->ended = false;  // flushed over its emptied start
            return true;
        }
        DropKept(key);
        return false;
    }
    if (DosWriteFileDurable(dosPath.c_str(), image.data(), size) != DOSERR_NONE) return false;
    if (stays) Keep(key, dosPath);
    return true;
}

}  // namespace

bool RecoverJournals(SessionRecord& session, std::string_view directory) {
    std::string dos(directory);
    if (!dos.empty() && !IsDosSeparator(dos.back())) dos += '\\';
    if (!CompleteOutstandingJournals(&session)) return false;
    const std::string key = KeyOf(HostParentOf(HostPathOf(JournalPathIn(dos))));
    if (Recover(&session, dos) == Outcome::kFailed) return false;
    State().checked.insert(key);
    return true;
}

bool RecoverDirectoryOf(std::string_view dosPath, const std::string& identity) {
    JournalState& state = State();
    if (!state.outstanding.empty()) CompleteOutstandingJournals(nullptr);
    const std::string key = KeyOfIdentity(identity);
    if (state.checked.count(key)) return true;
    if (Recover(nullptr, DosDirectoryOf(dosPath)) == Outcome::kFailed) return false;
    state.checked.insert(key);
    return true;
}

bool CompleteOutstandingJournals(SessionRecord* session) {
    std::vector<std::string>& outstanding = State().outstanding;
    while (!outstanding.empty()) {
        if (Recover(session, outstanding.back()) == Outcome::kFailed) return false;
        outstanding.pop_back();
    }
    return true;
}

bool CommitJournals::CompleteWaiting(SessionRecord& session,
                                     const std::vector<PendingFileWrites*>& files) {
    JournalState& state = State();
    for (const PendingFileWrites* file : files) {
        if (file->extents.Empty()) continue;
        std::string key = KeyOfIdentity(file->identity);
        if (state.checked.count(key)) continue;
        if (Recover(&session, DosDirectoryOf(file->dosPath)) == Outcome::kFailed) return false;
        state.checked.insert(key);
    }
    return true;
}

bool CommitJournals::Write(SessionRecord& session, const std::vector<PendingFileWrites*>& files,
                           const std::vector<JournalTail>& tails) {
    struct Group {
        std::string dosDirectory;
        std::string key;
        std::vector<JournalFileImage> files;
        // Tail records with their index in this journal; reserved whole, as
        // the images point into it.
        std::vector<JournalTail> tails;
    };
    std::vector<Group> groups;
    groups.reserve(files.size());
    std::vector<JournalDirectory> directories;
    JournalState& state = State();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PendingFileWrites* file = files[i];
        if (file->extents.Empty()) continue;
        std::string key = KeyOfIdentity(file->identity);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const Group& g) { return g.key == key; });
        if (group == groups.end()) {
            std::string dos = DosDirectoryOf(file->dosPath);
            std::string host = HostDirectoryOf(dos);
            if (host.empty()) {
                AppendError(session, kDiskWriteError);
                return false;
            }
            groups.push_back(Group{dos, key, {}, {}});
            groups.back().tails.reserve(files.size());
            directories.push_back(JournalDirectory{dos, host});
            group = std::prev(groups.end());
        }
        std::string name = file->dosPath.substr(DosDirectoryOf(file->dosPath).size());
        const JournalTail* tail = nullptr;
        if (i < tails.size() && tails[i].end > 0) {
            JournalTail t = tails[i];
            t.file = static_cast<uint16_t>(group->files.size());
            group->tails.push_back(t);
            tail = &group->tails.back();
        }
        group->files.push_back(JournalFileImage{name, &file->extents, tail});
    }
    if (groups.empty()) return true;

    // Journals already waiting in these directories come first: a new
    // journal must not replace one whose commit is not complete.
    for (const Group& g : groups)
        if (!state.checked.count(g.key)) {
            if (Recover(&session, g.dosDirectory) == Outcome::kFailed) return false;
            state.checked.insert(g.key);
        }

    const uint64_t id = NewTransactionId();
    std::vector<uint8_t> image;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        bool encoded = EncodeJournal(id, directories, static_cast<uint16_t>(i), g.files, image);
        state.checked.erase(g.key);
        ++state.generation;
        const std::string path = JournalPathIn(g.dosDirectory);
        // Written in place: a journal cut short by a failure or a crash reads
        // as incomplete (its checksum), which recovery erases; bytes of a
        // longer journal beyond it are no part of it.
        placed_.push_back(Placed{g.dosDirectory, g.key, image.size() <= kPersistentJournalBytes});
        if (!encoded || image.size() > UINT32_MAX ||
            !WriteJournal(g.key, path, image, placed_.back().keep)) {
            Discard();
            AppendError(session, kDiskWriteError);
            return false;
        }
        // A journal there still waiting to be erased is this one now.
        std::erase_if(state.unerased, [&g](const std::string& p) {
            return KeyOf(HostParentOf(HostPathOf(p))) == g.key;
        });
    }
    return true;
}

void CommitJournals::Remove() {
    for (const Placed& p : placed_) {
        KeptJournal* k = p.keep ? FindKept(p.key) : nullptr;
        if (k && WriteOver(k->file, kEmptyJournalHeader.data(),
                           static_cast<uint32_t>(kEmptyJournalHeader.size()), false)) {
            k->ended = true;
            State().unsettled = true;
        } else {
            DropKept(p.key);
            EraseOrRetry(JournalPathIn(p.dosDirectory));
        }
        State().checked.insert(p.key);
    }
    placed_.clear();
}

void CommitJournals::Discard() {
    for (const Placed& p : placed_) {
        DropKept(p.key);
        EraseOrRetry(JournalPathIn(p.dosDirectory));
        State().checked.insert(p.key);
    }
    placed_.clear();
    // A journal of this failed commit may have been whole in the page
    // cache: its erase is made durable now, not only before the next
    // unjournalled change.
    SettleAll();
}

void CommitJournals::LeaveForRecovery() {
    for (const Placed& p : placed_) State().outstanding.push_back(p.dosDirectory);
    ++State().generation;
    placed_.clear();
}

void SetCommitStageHook(void (*hook)(CommitStage stage)) { State().hook = hook; }

void RunCommitStageHook(CommitStage stage) {
    if (State().hook) State().hook(stage);
}

void SetSettleHook(bool (*hook)(SettleStep step, const std::string& where)) { State().settleHook = hook; }

void ForgetJournalChecks() {
    JournalState& state = State();
    // As a process that ends: nothing is flushed.
    for (const KeptJournal& k : state.kept) DosClose(k.file);
    state.kept.clear();
    state.unerased.clear();
    state.unsynced.clear();
    state.unsettled = false;
    state.checked.clear();
    state.outstanding.clear();
    ++state.generation;
}

uint64_t JournalCheckGeneration() { return State().generation; }

bool SettleEndedJournals() { return !State().unsettled || SettleAll(); }

}  // namespace vn::engine
