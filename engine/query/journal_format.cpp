// Journal file "@@@VN@@@.JNL", one in each directory a commit writes to.
// All integers little-endian.
//
//   OFFSET  SIZE  FIELD
//   0       8     magic "VNJRNL01"
//   8       8     transaction id: random, the same in every journal of a commit
//   16      2     directory count k (1 to 255): the directories of the commit,
//                 each holding one journal of it
//   18      2     own index (0 to k - 1): the record naming this journal's
//                 directory
//   20      2     file count m (1 to 65535)
//   22      2     reserved, 0
//   24      ...   k directory records:
//                   2  d, length of the DOS spelling (0 to 1024)
//                   d  the directory as the engine spelt it ("" or ending in a
//                      separator or ":")
//                   2  h, length of the host directory (1 to 4096)
//                   h  the absolute host directory
//   ...     ...   m file records:
//                   1  n, length of the name (1 to 255)
//                   n  the DOS file name within this journal's directory
//   ...     ...   tail records, none or one per file (only a commit that
//                 wrote a file's appended bytes straight to it has them):
//                   1  tag "T"
//                   2  file index (0 to m - 1)
//                   8  the file's size before the commit
//                   8  the end of the appended bytes (above the old size,
//                      at most 2^48)
//                   4  CRC-32 of the file's bytes from the old size to that
//                      end
//   ...     ...   extent records, as many as the commit record says:
//                   1  tag "E"
//                   2  file index (0 to m - 1)
//                   8  position in the file (extent end at most 2^48)
//                   4  L, the byte count (1 to 2^30)
//                   L  the bytes
//   ...     25    commit record:
//                   1  tag "C"
//                   4  extent count
//                   8  total of the extents' byte counts
//                   4  CRC-32 of every byte of the file before this field
//                   8  end magic "VNJEND01"
//
// The journal ends with the commit record; the file may go on beyond it
// with bytes of an earlier, longer journal that this one was written over,
// and those are ignored (the checksum covers exactly the journal). A journal
// is complete only when every field checks out; anything else (a file cut
// short at any length, a changed byte, a name with a separator, an extent of
// a file with a tail record reaching its old size) is an incomplete journal
// and is discarded, never applied.
//
// Empty journal: a file whose first 8 bytes are "VNJEMPTY" holds no commit
// (the last one finished and wrote this header over its journal, which is
// kept for the next commit to write over); the bytes after the header are
// ignored.
//
// A file with a tail record has its extents below the old size here and its
// appended bytes in the file itself: recovery applies the extents only when
// those bytes are all there (the CRC says so), and otherwise cuts the file
// back to its old size (journal.h).
#include "engine/query/journal_format.h"

#include <algorithm>
#include <cstring>

namespace vn::engine {

namespace {

constexpr char kMagic[8] = {'V', 'N', 'J', 'R', 'N', 'L', '0', '1'};
constexpr char kEndMagic[8] = {'V', 'N', 'J', 'E', 'N', 'D', '0', '1'};
constexpr uint8_t kExtentTag = 'E';
constexpr uint8_t kCommitTag = 'C';
constexpr uint8_t kTailTag = 'T';
constexpr std::size_t kTailRecordSize = 1 + 2 + 8 + 8 + 4;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kExtentHeaderSize = 1 + 2 + 8 + 4;
constexpr std::size_t kCommitRecordSize = 1 + 4 + 8 + 4 + 8;

void Put(std::vector<uint8_t>& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + size);
}

uint64_t Get(const uint8_t* p, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

bool IsPlainHostDirectory(std::string_view path) {
    if (path.empty() || path[0] != '/') return false;
    if (path.find('\0') != std::string_view::npos) return false;
    std::size_t i = 1;
    while (i < path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(i, slash - i);
        if (part.empty() || part == "." || part == "..") return path.size() == 1;
        i = slash + 1;
    }
    return path.size() == 1 || path.back() != '/';
}

bool IsDosDirectorySpelling(std::string_view dos) {
    if (dos.find('\0') != std::string_view::npos) return false;
    if (dos.empty()) return true;
    char lastChar = dos.back();
    return lastChar == '\\' || lastChar == '/' || lastChar == ':';
}

// Sequential reads through a buffer, with the CRC of everything taken.
class Cursor {
public:
    explicit Cursor(JournalSource& source) : source_(source), size_(source.Size()) {}

    uint64_t offset() const { return offset_; }
    uint64_t remaining() const { return size_ - offset_; }
    uint32_t crc() const { return crc_; }
    bool failed() const { return failed_; }

    // Takes count bytes into out (or skips them when out is null). False at
    // the end of the source or on a read error (failed() then).
    bool Take(void* out, uint64_t count) {
        if (count > remaining()) return false;
        auto* dest = static_cast<uint8_t*>(out);
        while (count > 0) {
            if (have_ == used_) {
                uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(buffer_.size(), remaining()));
                if (!source_.Read(offset_, buffer_.data(), chunk)) {
                    failed_ = true;
                    return false;
                }
                have_ = chunk;
                used_ = 0;
            }
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, have_ - used_));
            crc_ = Crc32(crc_, buffer_.data() + used_, n);
            if (dest) {
                std::memcpy(dest, buffer_.data() + used_, n);
                dest += n;
            }
            used_ += n;
            offset_ += n;
            count -= n;
        }
        return true;
    }

    bool TakeInt(uint64_t& value, int size) {
        uint8_t bytes[8];
        if (!Take(bytes, static_cast<uint64_t>(size))) return false;
        value = Get(bytes, size);
        return true;
    }

    bool TakeText(std::string& text, std::size_t size) {
        text.assign(size, '\0');
        return Take(text.data(), size);
    }

private:
    JournalSource& source_;
    uint64_t size_;
    uint64_t offset_ = 0;
    uint32_t crc_ = 0;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(65536);
    uint32_t have_ = 0;
    uint32_t used_ = 0;
    bool failed_ = false;
};

// How many bytes of an extent the journal holds: all of them, or for a file
// with a tail those below its old size.
std::size_t JournalledLength(const JournalFileImage& f, int64_t position, std::size_t size) {
    if (!f.tail) return size;
    if (position >= f.tail->oldSize) return 0;
    return static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(size), f.tail->oldSize - position));
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || c == '\0') return false;
    return true;
}

bool MemoryJournalSource::Read(uint64_t offset, void* buffer, uint32_t count) {
    if (offset > size_ || count > size_ - offset) return false;
    if (count > 0) std::memcpy(buffer, data_ + offset, count);
    return true;
}

bool EncodeJournal(uint64_t transactionId, const std::vector<JournalDirectory>& directories,
                   uint16_t ownIndex, const std::vector<JournalFileImage>& files,
                   std::vector<uint8_t>& out) {
    if (directories.empty() || directories.size() > kJournalMaxDirectories ||
        ownIndex >= directories.size() || files.empty() || files.size() > kJournalMaxFiles)
        return false;
    uint64_t size = kHeaderSize + kCommitRecordSize;
    for (const JournalDirectory& d : directories) {
        if (d.dosDirectory.size() > kJournalMaxDosDirectory ||
            !IsDosDirectorySpelling(d.dosDirectory) || d.hostDirectory.empty() ||
            d.hostDirectory.size() > kJournalMaxHostDirectory ||
            !IsPlainHostDirectory(d.hostDirectory))
            return false;
        size += 4 + d.dosDirectory.size() + d.hostDirectory.size();
    }
    uint64_t extentCount = 0;
    uint64_t byteTotal = 0;
    for (const JournalFileImage& f : files) {
        if (!IsPlainFileName(f.name) || !f.extents) return false;
        size += 1 + f.name.size();
        if (f.tail) {
            if (f.tail->oldSize < 0 || f.tail->end <= f.tail->oldSize ||
                f.tail->end > kJournalMaxPosition)
                return false;
            size += kTailRecordSize;
        }
        for (const auto& [position, bytes] : f.extents->Extents()) {
            if (position < 0 || position + static_cast<int64_t>(bytes.size()) > kJournalMaxPosition)
                return false;
            const std::size_t length = JournalledLength(f, position, bytes.size());
            uint64_t pieces = (length + kJournalMaxExtentLength - 1) / kJournalMaxExtentLength;
            extentCount += pieces;
            byteTotal += length;
            size += pieces * kExtentHeaderSize + length;
        }
    }
    if (extentCount > UINT32_MAX) return false;

    out.clear();
    out.reserve(size);
    PutBytes(out, kMagic, sizeof kMagic);
    Put(out, transactionId, 8);
    Put(out, directories.size(), 2);
    Put(out, ownIndex, 2);
    Put(out, files.size(), 2);
    Put(out, 0, 2);
    for (const JournalDirectory& d : directories) {
        Put(out, d.dosDirectory.size(), 2);
        PutBytes(out, d.dosDirectory.data(), d.dosDirectory.size());
        Put(out, d.hostDirectory.size(), 2);
        PutBytes(out, d.hostDirectory.data(), d.hostDirectory.size());
    }
    for (const JournalFileImage& f : files) {
        Put(out, f.name.size(), 1);
        PutBytes(out, f.name.data(), f.name.size());
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const JournalTail* tail = files[i].tail) {
            out.push_back(kTailTag);
            Put(out, i, 2);
            Put(out, static_cast<uint64_t>(tail->oldSize), 8);
            Put(out, static_cast<uint64_t>(tail->end), 8);
            Put(out, tail->crc, 4);
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (const auto& [position, bytes] : files[i].extents->Extents()) {
            const std::size_t length = JournalledLength(files[i], position, bytes.size());
            for (std::size_t done = 0; done < length;) {
                std::size_t n = std::min<std::size_t>(length - done, kJournalMaxExtentLength);
                out.push_back(kExtentTag);
                Put(out, i, 2);
                Put(out, static_cast<uint64_t>(position) + done, 8);
                Put(out, n, 4);
                PutBytes(out, bytes.data() + done, n);
                done += n;
            }
        }
    }
    out.push_back(kCommitTag);
    Put(out, extentCount, 4);
    Put(out, byteTotal, 8);
    Put(out, Crc32(0, out.data(), out.size()), 4);
    PutBytes(out, kEndMagic, sizeof kEndMagic);
    return true;
}

JournalCheck DecodeJournal(JournalSource& source, JournalContents& contents) {
    contents = JournalContents();
    Cursor in(source);
    auto fail = [&in] { return in.failed() ? JournalCheck::kUnreadable : JournalCheck::kIncomplete; };

    char magic[8];
    uint64_t id = 0, k = 0, own = 0, m = 0, reserved = 0;
    if (!in.Take(magic, 8)) return fail();
    static_assert(kEmptyJournalHeader.size() == sizeof magic);
    if (std::memcmp(magic, kEmptyJournalHeader.data(), sizeof magic) == 0) return JournalCheck::kEmpty;
    if (std::memcmp(magic, kMagic, 8) != 0) return fail();
    if (!in.TakeInt(id, 8) || !in.TakeInt(k, 2) || !in.TakeInt(own, 2) || !in.TakeInt(m, 2) ||
        !in.TakeInt(reserved, 2))
        return fail();
    if (k == 0 || k > kJournalMaxDirectories || own >= k || m == 0 || reserved != 0)
        return JournalCheck::kIncomplete;
    contents.transactionId = id;
    contents.ownIndex = static_cast<uint16_t>(own);

    for (uint64_t i = 0; i < k; ++i) {
        JournalDirectory d;
        uint64_t length = 0;
        if (!in.TakeInt(length, 2)) return fail();
        if (length > kJournalMaxDosDirectory) return JournalCheck::kIncomplete;
        if (!in.TakeText(d.dosDirectory, length)) return fail();
        if (!in.TakeInt(length, 2)) return fail();
        if (length == 0 || length > kJournalMaxHostDirectory) return JournalCheck::kIncomplete;
        if (!in.TakeText(d.hostDirectory, length)) return fail();
        if (!IsDosDirectorySpelling(d.dosDirectory) || !IsPlainHostDirectory(d.hostDirectory))
            return JournalCheck::kIncomplete;
        contents.directories.push_back(std::move(d));
    }
    for (uint64_t i = 0; i < m; ++i) {
        uint64_t length = 0;
        std::string name;
        if (!in.TakeInt(length, 1)) return fail();
        if (!in.TakeText(name, length)) return fail();
        if (!IsPlainFileName(name)) return JournalCheck::kIncomplete;
        contents.fileNames.push_back(std::move(name));
    }

    uint64_t byteTotal = 0;
    for (;;) {
        uint8_t tag = 0;
        if (!in.Take(&tag, 1)) return fail();
        if (tag == kCommitTag) break;
        if (tag == kTailTag) {
            uint64_t file = 0, oldSize = 0, end = 0, crc = 0;
            if (!in.TakeInt(file, 2) || !in.TakeInt(oldSize, 8) || !in.TakeInt(end, 8) ||
                !in.TakeInt(crc, 4))
                return fail();
            if (file >= m || end <= oldSize || end > static_cast<uint64_t>(kJournalMaxPosition) ||
                !contents.extents.empty())
                return JournalCheck::kIncomplete;
            for (const JournalTail& t : contents.tails)
                if (t.file == file) return JournalCheck::kIncomplete;
            contents.tails.push_back(JournalTail{static_cast<uint16_t>(file),
                                                 static_cast<int64_t>(oldSize),
                                                 static_cast<int64_t>(end),
                                                 static_cast<uint32_t>(crc)});
            continue;
        }
        if (tag != kExtentTag) return JournalCheck::kIncomplete;
        uint64_t file = 0, position = 0, length = 0;
        if (!in.TakeInt(file, 2) || !in.TakeInt(position, 8) || !in.TakeInt(length, 4))
            return fail();
        if (file >= m || length == 0 || length > kJournalMaxExtentLength ||
            position > static_cast<uint64_t>(kJournalMaxPosition) ||
            position + length > static_cast<uint64_t>(kJournalMaxPosition) ||
            length > in.remaining())
            return JournalCheck::kIncomplete;
        for (const JournalTail& t : contents.tails)
            if (t.file == file && position + length > static_cast<uint64_t>(t.oldSize))
                return JournalCheck::kIncomplete;
        JournalExtent extent{static_cast<uint16_t>(file), static_cast<int64_t>(position),
                             static_cast<uint32_t>(length), in.offset()};
        if (!in.Take(nullptr, length)) return fail();
        contents.extents.push_back(extent);
        byteTotal += length;
    }
    uint64_t extentCount = 0, total = 0, crc = 0;
    if (!in.TakeInt(extentCount, 4) || !in.TakeInt(total, 8)) return fail();
    const uint32_t computed = in.crc();
    if (!in.TakeInt(crc, 4)) return fail();
    char endMagic[8];
    if (!in.Take(endMagic, 8)) return fail();
    if (extentCount != contents.extents.size() || total != byteTotal || crc != computed ||
        std::memcmp(endMagic, kEndMagic, 8) != 0)
        return JournalCheck::kIncomplete;
    return JournalCheck::kComplete;
}

}  // namespace vn::engine
