#include "engine/query/pending_writes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "engine/core/session.h"
#include "engine/query/transaction_record.h"

namespace vn::engine {

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
uint64_t g_limit = kUnlimited;

int64_t EndOf(const ExtentMap::Map::const_iterator& it) {
    return it->first + static_cast<int64_t>(it->second.size());
}

}  // namespace

bool ExtentBytes::Reserve(std::size_t size) {
    if (size <= capacity_) return true;
    void* grown = std::realloc(data_, size);
    if (!grown) return false;
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = size;
    return true;
}

void SetPendingWriteLimit(uint64_t bytes) { g_limit = bytes == 0 ? kUnlimited : bytes; }

// The write [position, end) meets:
//   base      the extent that starts at or before position and reaches it
//             (touching counts): the write extends it in place;
//   followers the extents that start in (position, end]: each is merged
//             into the written extent and erased, except that the last one,
//             when it reaches beyond end by more than the write's own size,
//             keeps its own node and takes its part of the write in place
//             (so a write never copies more than a constant times its size,
//             apart from the amortised growth of the base).
// Every allocation happens before the map is changed; after that nothing can
// fail, so a write is logged whole or not at all.
bool ExtentMap::Write(int64_t position, const uint8_t* bytes, uint32_t count, uint64_t& budget) {
    if (count == 0) return true;
    const int64_t end = position + count;

    auto next = extents_.upper_bound(position);
    auto base = extents_.end();
    if (next != extents_.begin()) {
        auto before = std::prev(next);
        if (EndOf(before) >= position) base = before;
    }
    // Most writes inside a transaction rewrite bytes the log already holds
    // (a page or a header written again): when one extent holds the whole
    // range and the next one does not touch it, the bytes are copied in
    // place, which is what the general case below comes to then.
    if (base != extents_.end() && EndOf(base) >= end &&
        (next == extents_.end() || next->first > end)) {
        std::memcpy(base->second.data() + (position - base->first), bytes, count);
        return true;
    }
    auto last = next;
    uint64_t mergedBytes = 0;
    while (last != extents_.end() && last->first <= end) {
        mergedBytes += last->second.size();
        ++last;
    }
    auto keptTail = extents_.end();
    if (last != next) {
        auto tail = std::prev(last);
        if (EndOf(tail) - end > static_cast<int64_t>(count)) {
            keptTail = tail;
            mergedBytes -= tail->second.size();
        }
    }
    const bool keepTail = keptTail != extents_.end();
    const int64_t coverEnd = keepTail ? keptTail->first : end;
    const int64_t newStart = base != extents_.end() ? base->first : position;
    int64_t newEnd = coverEnd;
    if (base != extents_.end()) newEnd = std::max(newEnd, EndOf(base));
    if (last != next && !keepTail) newEnd = std::max(newEnd, EndOf(std::prev(last)));

    const uint64_t newSize = static_cast<uint64_t>(newEnd - newStart);
    const uint64_t oldSize = (base != extents_.end() ? base->second.size() : 0) + mergedBytes;
    const uint64_t growth = newSize - oldSize;
    if (growth > budget) return false;

    // Allocation.
    if (newSize > std::numeric_limits<std::size_t>::max() / 2) return false;
    Map::node_type node;
    Bytes* target = nullptr;
    try {
        if (base != extents_.end()) {
            Bytes& b = base->second;
            if (newSize > b.capacity() && !b.Reserve(std::max<std::size_t>(newSize, b.capacity() * 2)))
                return false;
            target = &b;
        } else {
            Map one;
            auto it = one.emplace(position, Bytes()).first;
            if (!it->second.Reserve(newSize)) return false;
            node = one.extract(it);
            target = &node.mapped();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Mutation: nothing below allocates.
    target->SetSize(newSize);
    uint8_t* out = target->data();
    for (auto it = next; it != last; ++it) {
        if (it == keptTail) continue;
        std::memcpy(out + (it->first - newStart), it->second.data(), it->second.size());
    }
    std::memcpy(out + (position - newStart), bytes, static_cast<size_t>(coverEnd - position));
    if (keepTail)
        std::memcpy(keptTail->second.data(), bytes + (coverEnd - position),
                    static_cast<size_t>(end - coverEnd));
    const auto after = extents_.erase(next, keepTail ? keptTail : last);
    // The new extent goes right before what follows the written range.
    if (!node.empty()) extents_.insert(after, std::move(node));
    bytes_ += growth;
    budget -= growth;
    return true;
}

void ExtentMap::Overlay(int64_t position, uint8_t* buffer, uint32_t count) const {
    if (count == 0 || extents_.empty()) return;
    const int64_t end = position + count;
    auto it = extents_.upper_bound(position);
    if (it != extents_.begin() && EndOf(std::prev(it)) > position) --it;
    for (; it != extents_.end() && it->first < end; ++it) {
        const int64_t from = std::max(position, it->first);
        const int64_t to = std::min(end, EndOf(it));
        if (from < to)
            std::memcpy(buffer + (from - position), it->second.data() + (from - it->first),
                        static_cast<size_t>(to - from));
    }
}

const uint8_t* ExtentMap::Covering(int64_t position, uint32_t count) const {
    auto it = extents_.upper_bound(position);
    if (it == extents_.begin()) return nullptr;
    --it;
    if (EndOf(it) < position + static_cast<int64_t>(count)) return nullptr;
    return it->second.data() + (position - it->first);
}

int64_t ExtentMap::End() const {
    return extents_.empty() ? 0 : EndOf(std::prev(extents_.end()));
}

PendingFileWrites* PendingWriteLog::Find(const std::string& identity) const {
    // Reads before a transaction's first write (a search for the rows an
    // update changes) ask for files the log cannot hold.
    if (order_.empty()) return nullptr;
    const auto text = reinterpret_cast<std::uintptr_t>(identity.data());
    for (const Found& found : found_)
        if (found.callerText == text && found.file && found.file->identity == identity)
            return found.file;
    return FindElsewhere(identity, text);
}

PendingFileWrites* PendingWriteLog::FindElsewhere(const std::string& identity,
                                                  std::uintptr_t text) const {
    // Identities of one folder share their beginning: the ends tell apart.
    for (Found& found : found_) {
        PendingFileWrites* file = found.file;
        if (file && file->identity.size() == identity.size() &&
            file->identity.back() == identity.back() && file->identity == identity) {
            found.callerText = text;
            return file;
        }
    }
    auto it = files_.find(identity);
    if (it == files_.end()) return nullptr;
    PendingFileWrites* file = it->second.get();
    found_[nextFound_] = Found{file, text};
    nextFound_ = (nextFound_ + 1) % found_.size();
    return file;
}

void PendingWriteLog::ForgetFound(const PendingFileWrites* file) {
    for (Found& found : found_)
        if (found.file == file) found = Found{};
}

bool PendingWriteLog::Add(const std::string& identity, const std::string& dosPath,
                          int64_t position, const void* bytes, uint32_t count) {
    if (count == 0) return true;
    PendingFileWrites* file = Find(identity);
    if (!file)
        return AddFirst(identity, dosPath, position, static_cast<const uint8_t*>(bytes), count);
    uint64_t budget = g_limit == kUnlimited ? kUnlimited : (g_limit > bytes_ ? g_limit - bytes_ : 0);
    const uint64_t before = budget;
    if (!file->extents.Write(position, static_cast<const uint8_t*>(bytes), count, budget))
        return false;
    bytes_ += before - budget;
    return true;
}

bool PendingWriteLog::AddFirst(const std::string& identity, const std::string& dosPath,
                               int64_t position, const uint8_t* bytes, uint32_t count) {
    uint64_t budget = g_limit == kUnlimited ? kUnlimited : (g_limit > bytes_ ? g_limit - bytes_ : 0);
    PendingFileWrites* file = nullptr;
    try {
        auto made = std::make_unique<PendingFileWrites>();
        made->identity = identity;
        made->dosPath = dosPath;
        order_.reserve(order_.size() + 1);
        file = made.get();
        files_.emplace(identity, std::move(made));
        order_.push_back(file);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint64_t before = budget;
    if (!file->extents.Write(position, bytes, count, budget)) {
        order_.pop_back();
        ForgetFound(file);
        files_.erase(identity);
        return false;
    }
    bytes_ += before - budget;
    return true;
}

void PendingWriteLog::Overlay(const std::string& identity, int64_t position, void* buffer,
                              uint32_t count) const {
    if (const PendingFileWrites* file = Find(identity))
        file->extents.Overlay(position, static_cast<uint8_t*>(buffer), count);
}

bool PendingWriteLog::CopyCovered(const std::string& identity, int64_t position, void* buffer,
                                  uint32_t count) const {
    const PendingFileWrites* file = Find(identity);
    if (!file || count == 0) return false;
    const uint8_t* bytes = file->extents.Covering(position, count);
    if (!bytes) return false;
    std::memcpy(buffer, bytes, count);
    return true;
}

int64_t PendingWriteLog::End(const std::string& identity) const {
    const PendingFileWrites* file = Find(identity);
    return file ? file->extents.End() : 0;
}

void PendingWriteLog::Clear() {
    found_.fill(Found{});
    nextFound_ = 0;
    order_.clear();
    files_.clear();
    bytes_ = 0;
}

bool CopyPendingRange(const SessionRecord& session, const FileRecord& file, int64_t position,
                      void* buffer, uint32_t count) {
    const TransactionRecord* t = session.transaction;
    return t && t->log.CopyCovered(file.Identity(), position, buffer, count);
}

}  // namespace vn::engine
