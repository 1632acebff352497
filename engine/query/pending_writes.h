// The pending-write log of a transaction: every byte a session wrote to a
// table or index file since its transaction began, kept in memory until the
// commit applies it or a rollback forgets it.
//
// Per file (identity: FileRecord::Identity(), the upper-cased absolute host
// path) the log holds an interval map of non-overlapping extents. A write
// copies its bytes over whatever the log already holds for that range, so
// "later writes win" falls out of the structure instead of replaying the log
// in order; a write that touches or overlaps the end of an extent extends that
// extent, so a sequential bulk load stays a handful of extents. Finding the
// extents of a position is a search of the map: LogWrite, Overlay and End are
// O(log n) in the number of extents of the file (plus the bytes copied).
//
// The order in which the files were first written is kept: the commit applies
// them in that order.
#pragma once

#include <array>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vn::engine {

// The bytes of one extent. It grows by realloc, so that a large extent
// (a bulk load's data file) moves by remapping rather than by copying, and
// its new bytes are not cleared first: the map writes every byte it adds
// before anything reads it.
class ExtentBytes {
public:
    ExtentBytes() = default;
    ExtentBytes(ExtentBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ExtentBytes& operator=(ExtentBytes&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ExtentBytes(const ExtentBytes&) = delete;
    ExtentBytes& operator=(const ExtentBytes&) = delete;
    ~ExtentBytes() { std::free(data_); }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    uint8_t operator[](std::size_t i) const { return data_[i]; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }

    // Room for at least `size` bytes; false (nothing changed) when memory
    // runs out.
    bool Reserve(std::size_t size);
    // Sets the size, at most the capacity; added bytes are undefined until
    // written.
    void SetSize(std::size_t size) { size_ = size; }

private:
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The pending bytes of one file.
class ExtentMap {
public:
    using Bytes = ExtentBytes;
    // start position -> bytes from there; extents never overlap.
    using Map = std::map<int64_t, Bytes>;

    // Copies the bytes over [position, position + count). False when memory
    // runs out; the map is then exactly as it was before (a write is logged
    // whole or not at all). `budget` is the number of bytes the map may still
    // grow by; it is lowered by what the write added.
    bool Write(int64_t position, const uint8_t* bytes, uint32_t count, uint64_t& budget);
    // Copies every pending byte of [position, position + count) into buffer.
    void Overlay(int64_t position, uint8_t* buffer, uint32_t count) const;
    // The pending bytes of the whole range when one extent holds them all,
    // else null.
    const uint8_t* Covering(int64_t position, uint32_t count) const;
    // The end of the furthest extent, 0 when there is none.
    int64_t End() const;

    const Map& Extents() const { return extents_; }
    bool Empty() const { return extents_.empty(); }
    // The number of pending bytes.
    uint64_t ByteCount() const { return bytes_; }

private:
    Map extents_;
    uint64_t bytes_ = 0;
};

struct PendingFileWrites {
    std::string identity;  // FileRecord::Identity()
    std::string dosPath;   // as the first write named it
    ExtentMap extents;
};

class PendingWriteLog {
public:
    // Logs a write; false (the log unchanged) when memory runs out.
    bool Add(const std::string& identity, const std::string& dosPath, int64_t position,
             const void* bytes, uint32_t count);
    // Copies the pending bytes of the file that fall in the range.
    void Overlay(const std::string& identity, int64_t position, void* buffer,
                 uint32_t count) const;
    // Copies the range into buffer when the log holds every byte of it; false
    // (buffer untouched) otherwise.
    bool CopyCovered(const std::string& identity, int64_t position, void* buffer,
                     uint32_t count) const;
    // The end of the furthest pending write to the file, 0 when none.
    int64_t End(const std::string& identity) const;

    // The files written, in the order of their first write.
    const std::vector<PendingFileWrites*>& Files() const { return order_; }
    bool Empty() const { return order_.empty(); }
    uint64_t ByteCount() const { return bytes_; }
    void Clear();

private:
    // The file's pending writes, null when none; through the cache below.
    PendingFileWrites* Find(const std::string& identity) const;
    // Find past the entries last found through the same caller's text.
    PendingFileWrites* FindElsewhere(const std::string& identity, std::uintptr_t text) const;
    // Add for a file the log holds no writes of yet.
    bool AddFirst(const std::string& identity, const std::string& dosPath, int64_t position,
                  const uint8_t* bytes, uint32_t count);

    // Forgets a file in the cache of files found last.
    void ForgetFound(const PendingFileWrites* file);

    std::unordered_map<std::string, std::unique_ptr<PendingFileWrites>> files_;
    // The files found last: an operation moves between a few files (a table
    // and its indexes), so most look-ups end here without hashing a path.
    // Callers pass the same identity string (a file record's) again and
    // again, and the files of one folder have names alike to the last few
    // letters: so each entry also remembers where the text of the identity
    // it was last found by lay, and the entry found there is compared first
    // (compared still: another string may lie there now).
    struct Found {
        PendingFileWrites* file = nullptr;
        std::uintptr_t callerText = 0;
    };
    mutable std::array<Found, 8> found_{};
    mutable std::size_t nextFound_ = 0;
    std::vector<PendingFileWrites*> order_;
    uint64_t bytes_ = 0;
};

// The most bytes one session's log may hold; beyond it a write fails as if
// memory had run out. Unlimited by default; tests lower it to prove that a
// write which cannot be logged fails cleanly. 0 restores the default.
void SetPendingWriteLimit(uint64_t bytes);

}  // namespace vn::engine
