// The commit journal's bytes: one encoder and one decoder (the layout is
// documented in journal_format.cpp).
//
// A commit writes one journal into each directory that holds a file it
// writes; each journal names only files of its own directory (by file name)
// and lists the directories of all the journals of the commit, so that
// recovery can tell whether the whole commit was journalled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/query/crc32.h"
#include "engine/query/pending_writes.h"

namespace vn::engine {

// The file name of a journal, in the directory it covers.
constexpr std::string_view kJournalFileName = "@@@VN@@@.JNL";

// The header that marks a journal file empty: its commit is complete. A
// commit writes it over the first bytes of its journal, so whatever follows
// it is left from that journal and means nothing.
constexpr std::string_view kEmptyJournalHeader = "VNJEMPTY";

// Limits a journal is checked against.
constexpr std::size_t kJournalMaxDirectories = 255;
constexpr std::size_t kJournalMaxFiles = 65535;
constexpr std::size_t kJournalMaxDosDirectory = 1024;
constexpr std::size_t kJournalMaxHostDirectory = 4096;
constexpr uint32_t kJournalMaxExtentLength = 1u << 30;
// No extent of a journal reaches beyond this file position (256 TiB).
constexpr int64_t kJournalMaxPosition = int64_t{1} << 48;

struct JournalDirectory {
    std::string dosDirectory;   // as the engine spelt it: "" or ending in "\", "/" or ":"
    std::string hostDirectory;  // absolute host path, no trailing "/" (except the root)
};

// The bytes a commit appended to a file straight, before its journal was
// decided: the file had oldSize bytes, the commit wrote [oldSize, end), and
// crc is the CRC-32 of the file's bytes there once written (gaps the
// pending writes left read as zeros).
struct JournalTail {
    uint16_t file = 0;  // index into the journal's files
    int64_t oldSize = 0;
    int64_t end = 0;
    uint32_t crc = 0;
};

// One file of the journal's directory and its pending extents.
struct JournalFileImage {
    std::string name;  // the DOS file name within the directory
    const ExtentMap* extents = nullptr;
    // With a tail: only the bytes below tail->oldSize are journalled, the
    // rest went straight to the file (the record says where and what).
    const JournalTail* tail = nullptr;
};

// The whole journal. False when it does not fit the format's limits.
bool EncodeJournal(uint64_t transactionId, const std::vector<JournalDirectory>& directories,
                   uint16_t ownIndex, const std::vector<JournalFileImage>& files,
                   std::vector<uint8_t>& out);

// Where a decoder reads from: a journal file or a buffer. Read gives false
// when the range cannot be read in full.
class JournalSource {
public:
    virtual ~JournalSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool Read(uint64_t offset, void* buffer, uint32_t count) = 0;
};

class MemoryJournalSource : public JournalSource {
public:
    MemoryJournalSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t count) override;

private:
    const uint8_t* data_;
    std::size_t size_;
};

struct JournalExtent {
    uint16_t file;     // index into fileNames
    int64_t position;  // in the file
    uint32_t length;
    uint64_t offset;   // of the bytes within the journal
};

struct JournalContents {
    uint64_t transactionId = 0;
    uint16_t ownIndex = 0;
    std::vector<JournalDirectory> directories;
    std::vector<std::string> fileNames;
    std::vector<JournalExtent> extents;
    // At most one per file; no extent of such a file reaches its old size.
    std::vector<JournalTail> tails;
};

enum class JournalCheck {
    kComplete,    // every record present, checksum and commit record right
    kEmpty,       // the empty journal header: no commit waits
    kIncomplete,  // too short, damaged or not a journal: to be discarded
    kUnreadable,  // the source could not be read (an I/O error): left alone
};

// Reads and checks the whole journal (one pass; the extents' bytes are not
// kept, only where they are). The journal ends with its commit record: any
// bytes after it (left from a longer, earlier journal the commit wrote over)
// are not part of it. Hostile input is expected: every length and
// count is checked before use, file names must be plain names (no separator,
// no drive, not "." or ".."), host directories absolute without "." or ".."
// components.
JournalCheck DecodeJournal(JournalSource& source, JournalContents& contents);

// True for a name that may appear as a journal's file name.
bool IsPlainFileName(std::string_view name);

}  // namespace vn::engine
