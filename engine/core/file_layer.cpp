#include "engine/core/file_layer.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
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

// Cached blocks are this large and aligned to their size.
constexpr int64_t kBlockSize = 4 * 1024;
// A read that goes on where the last one of the file ended brings this
// many blocks at once.
constexpr int64_t kReadAheadBlocks = 16;
// Bytes of cached blocks for all files together.
constexpr uint64_t kBlockBudget = 8u << 20;
// Files larger than this are scanned through a window of this many bytes.
constexpr int64_t kWindowFileSize = 4 << 20;
constexpr int64_t kWindowBytes = kReadAheadBlocks * kBlockSize;
// Words of the bitmap of blocks read once (2 048 words: 131 072 bits).
constexpr std::size_t kTouchedWords = 2048;
// Descriptors kept aside for reuse, for all files together.
constexpr std::size_t kKeptDescriptors = 32;
// Bytes of held writes (write-behind) for all files together: past this the
// held blocks are written out. Held blocks stay cached until then, beyond the
// cache's own budget: an import rewrites its index pages at random, and each
// write-out while the indexes are larger than what is held writes most of
// their pages again.
constexpr uint64_t kHeldBudget = 12u << 20;
// Larger writes are not held (they are few and gain nothing).
constexpr uint32_t kHeldWriteLimit = 64 * 1024;
// Descriptors held by paused records, for all files together.
constexpr std::size_t kPausedDescriptors = 64;
// A change of a file that lies this close to the moment its blocks were
// read may not show in its times (file systems may keep a coarse clock):
// such blocks are not used again after the file was closed.
constexpr int64_t kClockGrainNs = 50'000'000;

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// What a file looked like when its cached blocks were read.
struct Stamp {
    bool valid = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    int64_t taken = 0;  // when it was seen

    static Stamp Of(const struct stat& st) {
        Stamp s;
        s.valid = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = Nanoseconds(st.st_mtim);
        s.changed = Nanoseconds(st.st_ctim);
        s.taken = NowNs();
        return s;
    }
    bool SameFile(const Stamp& o) const {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modified == o.modified && changed == o.changed;
    }
    // A later change of the file would show in its times.
    bool Settled() const { return changed < taken - kClockGrainNs && modified < taken - kClockGrainNs; }
};

struct KeptDescriptor {
    DOSFILE file = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// A list threaded through its elements' own two links (Before, After):
// appending and removing allocate nothing.
template <class T, T* T::*Before, T* T::*After>
struct LinkedList {
    T* first = nullptr;
    T* last = nullptr;
    std::size_t count = 0;

    void Append(T& element) {
        element.*Before = last;
        element.*After = nullptr;
        if (last) last->*After = &element;
        else first = &element;
        last = &element;
        ++count;
    }
    void Remove(T& element) {
        if (element.*Before) (element.*Before)->*After = element.*After;
        else first = element.*After;
        if (element.*After) (element.*After)->*Before = element.*Before;
        else last = element.*Before;
        element.*Before = element.*After = nullptr;
        --count;
    }
};

struct Block {
    std::unique_ptr<uint8_t[]> bytes;  // kBlockSize bytes
    int64_t size = 0;                  // what the file held there: up to kBlockSize
    bool dirty = false;                // holds writes the disk has not seen
    FileLayerState* state = nullptr;   // of its file
    int64_t number = 0;
    // Its neighbours in the use order of all cached blocks: `older` was used
    // before it, `newer` after it.
    Block* older = nullptr;
    Block* newer = nullptr;
};

using BlockMap = std::unordered_map<int64_t, Block>;

}  // namespace

// Everything the layer knows of one file (by identity).
struct FileLayerState {
    std::vector<FileRecord*> records;
    std::vector<KeptDescriptor> kept;
    // The identity: the key of this state in the registry.
    const std::string* identity = nullptr;
    BlockMap blocks;  // block number -> block
    Stamp stamp;         // of the file the blocks were read from
    int64_t lastReadEnd = -1;
    // The block found last, which spares the lookup for the next read of it.
    int64_t lastNumber = -1;
    Block* lastBlock = nullptr;
    // Blocks found lately, by block number modulo its size, in front of the
    // hash lookup: an entry is cleared when its block is dropped, so every
    // entry names a cached block (the map's elements do not move).
    struct Memo {
        int64_t number = -1;
        Block* block = nullptr;
    };
    static constexpr std::size_t kMemoSize = 64;
    std::array<Memo, kMemoSize> memo{};
    Memo& MemoOf(int64_t number) { return memo[static_cast<uint64_t>(number) % kMemoSize]; }
    // Counts blocks dropped, so that pointers to blocks taken before a call
    // that may drop some are known still good when it has not changed.
    uint64_t drops = 0;
    // The cached block; null when it is not cached (the use order is left).
    Block* Peek(int64_t number) {
        Memo& m = MemoOf(number);
        if (m.number == number) return m.block;
        auto it = blocks.find(number);
        if (it == blocks.end()) return nullptr;
        m = {number, &it->second};
        return &it->second;
    }
    // Sequential reads of a file larger than the cache go through this window
    // of the file instead of the blocks, which a long scan would only churn.
    std::vector<uint8_t> window;
    int64_t windowStart = 0;
    int64_t windowSize = 0;
    // Ranges read once outside a sequential run, by their start: the second
    // read of one caches its blocks. A bit per position modulo its size: a
    // bit set by another range only makes a range cached on its first read,
    // which changes nothing read. Cleared after as many marks as a quarter
    // of its bits.
    std::vector<uint64_t> touchedBits;
    std::size_t touchedCount = 0;
    bool Touched(int64_t position) const {
        if (touchedBits.empty()) return false;
        const auto bit = static_cast<uint64_t>(position) % (touchedBits.size() * 64);
        return touchedBits[bit / 64] >> (bit % 64) & 1;
    }
    void Touch(int64_t position) {
        if (touchedBits.empty()) touchedBits.assign(kTouchedWords, 0);
        if (touchedCount > kTouchedWords * 16) {
            std::fill(touchedBits.begin(), touchedBits.end(), 0);
            touchedCount = 0;
        }
        const auto bit = static_cast<uint64_t>(position) % (touchedBits.size() * 64);
        touchedBits[bit / 64] |= uint64_t{1} << (bit % 64);
        ++touchedCount;
    }
    void ClearTouched() {
        // No mark since the last clear: every bit is still 0.
        if (touchedCount == 0) return;
        std::fill(touchedBits.begin(), touchedBits.end(), 0);
        touchedCount = 0;
    }
    // FileChangeCount() at the last change of what this file reads as.
    uint64_t changedAt = 0;
    int openRecords = 0;
    bool written = false;  // written through the layer since the blocks' stamp
    // Write-behind: the number of dirty blocks, the size of the file on the
    // disk, and the end of the furthest held write.
    std::size_t dirtyBlocks = 0;
    int64_t diskSize = 0;
    int64_t heldEnd = 0;
    // PendingWritesEnd() for this file as last found: for which session and
    // at which FileRecord::ChangeCount() (every change of the pending writes
    // moves the count, so a matching count says the end still holds).
    const SessionRecord* pendingEndSession = nullptr;
    uint64_t pendingEndCount = 0;
    int64_t pendingEnd = 0;
};

// The records alive in this process, by identity, with their shared state.
class FileRecordRegistry {
public:
    static std::unordered_map<std::string, FileLayerState>& States() {
        static auto* states = new std::unordered_map<std::string, FileLayerState>();
        return *states;  // used until exit
    }
    // The clean cached blocks of all files, least recently used first,
    // linked through the blocks themselves: marking a block used moves two
    // links. A dirty block, which cannot be dropped, leaves the order until
    // it is written out, so that making room never walks past it.
    using UseOrder = LinkedList<Block, &Block::older, &Block::newer>;
    static UseOrder& BlockUse() {
        static UseOrder order;
        return order;
    }
    static void LinkNewest(Block& block) { BlockUse().Append(block); }
    static void Unlink(Block& block) {
        if (!block.dirty) BlockUse().Remove(block);
    }
    static void MarkUsed(Block& block) {
        if (block.dirty || BlockUse().last == &block) return;
        Unlink(block);
        LinkNewest(block);
    }
    // Map nodes of dropped blocks with their buffers, for the next ones (no
    // allocation per block).
    static constexpr std::size_t kSpareNodes = 64;
    static std::vector<BlockMap::node_type>& SpareNodes() {
        static auto* nodes = [] {
            auto* v = new std::vector<BlockMap::node_type>();
            v->reserve(kSpareNodes);
            return v;
        }();
        return *nodes;
    }
    // Kept descriptors, least recently kept first.
    static std::list<std::pair<std::string, DOSFILE>>& KeptUse() {
        static auto* use = new std::list<std::pair<std::string, DOSFILE>>();
        return *use;
    }
    static uint64_t& ChangeCount() {
        static uint64_t count = 0;
        return count;
    }
    // ChangeCount() at the last change that may concern every file.
    static uint64_t& AllFilesChangedAt() {
        static uint64_t count = 0;
        return count;
    }
    // What the file reads as may have changed.
    static void Changed(FileLayerState& s) { s.changedAt = ++ChangeCount(); }
    static void Changed(const std::string& identity) {
        auto it = States().find(identity);
        if (it != States().end()) Changed(it->second);
        else ++ChangeCount();
    }
    static void AllFilesChanged() { AllFilesChangedAt() = ++ChangeCount(); }
    static uint64_t& BlockBytes() {
        static uint64_t bytes = 0;
        return bytes;
    }
    // Bytes of dirty blocks, for all files together.
    static uint64_t& HeldBytes() {
        static uint64_t bytes = 0;
        return bytes;
    }
    // Open write-behind scopes and the session of the outermost one.
    static int& HoldDepth() {
        static int depth = 0;
        return depth;
    }
    static const SessionRecord*& HoldSession() {
        static const SessionRecord* session = nullptr;
        return session;
    }
    // A held write that failed where no session could be told (a close).
    static bool& HeldWriteFailed() {
        static bool failed = false;
        return failed;
    }
    // Buffers of dropped blocks, for the next ones.
    static std::vector<std::unique_ptr<uint8_t[]>>& Spare() {
        static auto* spare = new std::vector<std::unique_ptr<uint8_t[]>>();
        return *spare;
    }
    static void Recycle(std::unique_ptr<uint8_t[]> bytes) {
        if (bytes && Spare().size() < 64) Spare().push_back(std::move(bytes));
    }
    // A buffer of kBlockSize bytes; null when memory is short.
    static std::unique_ptr<uint8_t[]> NewBuffer() {
        if (!Spare().empty()) {
            std::unique_ptr<uint8_t[]> bytes = std::move(Spare().back());
            Spare().pop_back();
            return bytes;
        }
        return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[kBlockSize]);
    }

    static void Add(FileRecord* record) {
        auto [it, added] = States().try_emplace(record->identity_);
        // A state made afresh starts at a count no stamp can hold yet.
        if (added) Changed(it->second);
        it->second.identity = &it->first;
        record->state_ = &it->second;
        record->state_->records.push_back(record);
    }

    static void Remove(FileRecord* record) {
        auto& states = States();
        auto it = states.find(record->identity_);
        if (it == states.end()) return;
        std::erase(it->second.records, record);
        Forget(it);
    }

    // Drops the state of a file nothing refers to any more.
    static void Forget(std::unordered_map<std::string, FileLayerState>::iterator it) {
        const FileLayerState& s = it->second;
        if (s.records.empty() && s.kept.empty() && s.blocks.empty() && s.openRecords == 0)
            States().erase(it);
    }
    static void Forget(FileLayerState& s) {
        if (!(s.records.empty() && s.kept.empty() && s.blocks.empty() && s.openRecords == 0)) return;
        auto it = s.identity ? States().find(*s.identity) : States().end();
        if (it != States().end() && &it->second == &s) States().erase(it);
    }

    // Runs f on every open record of the identity except `self`.
    template <class F>
    static void ForEachOpen(const std::string& identity, const FileRecord* self, F f) {
        auto& states = States();
        auto it = states.find(identity);
        if (it == states.end()) return;
        std::vector<FileRecord*> open;
        for (FileRecord* r : it->second.records)
            if (r != self && r->file_ > 0) open.push_back(r);  // paused ones too
        for (FileRecord* r : open) f(*r);
    }

    static void SizeReached(const FileRecord& self, int64_t size) {
        for (FileRecord* r : self.state_->records)
            if (r != &self && r->file_ > 0) r->size_ = std::max(r->size_, size);  // paused ones too
    }

    static void Truncated(const FileRecord& self) {
        Changed(*self.state_);
        ForEachOpen(self.identity_, &self, [](FileRecord& r) { r.size_ = 0; });
        DropBlocks(self.identity_);
    }

    static void Refresh(const std::string& identity) {
        Changed(identity);
        ForEachOpen(identity, nullptr, [](FileRecord& r) {
            int64_t size = 0;
            if (DosFileSize(r.file_, &size) == DOSERR_NONE) r.size_ = size;
        });
        DropBlocks(identity);
    }

    static void CloseAll(const std::string& identity) {
        Changed(identity);
        ForEachOpen(identity, nullptr, [](FileRecord& r) { r.Close(); });
        auto it = States().find(identity);
        if (it == States().end()) return;
        while (!it->second.kept.empty()) DropKept(identity, it->second, it->second.kept.back().file);
        DropBlocks(identity);
    }

    // ---- Descriptors ----------------------------------------------------

    // Paused records, least recently paused first, linked through the
    // records themselves: pausing and resuming allocate nothing.
    using PausedList = LinkedList<FileRecord, &FileRecord::pausedBefore_, &FileRecord::pausedAfter_>;
    static PausedList& PausedRecords() {
        static PausedList list;
        return list;
    }

    static void Paused(FileRecord& record) {
        PausedList& list = PausedRecords();
        list.Append(record);
        if (list.count > kPausedDescriptors) list.first->Close();
    }

    static void Resumed(FileRecord& record) { PausedRecords().Remove(record); }

    // A kept descriptor of the file now at the record's host path, taken out
    // of the keeping; 0 when there is none. Kept descriptors of another file
    // (the path was erased, renamed or replaced) are closed. The host path
    // is looked at (`statted`) only when kept descriptors or blocks wait.
    static DOSFILE TakeKept(FileRecord& record, struct stat& st, bool& statted) {
        FileLayerState& s = *record.state_;
        statted = false;
        if (s.kept.empty() && s.blocks.empty()) return 0;
        statted = StatHost(record, st);
        for (std::size_t i = s.kept.size(); i-- > 0;) {
            const KeptDescriptor k = s.kept[i];
            if (statted && k.device == st.st_dev && k.inode == st.st_ino) {
                s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
                RemoveKeptUse(record.identity_, k.file);
                return k.file;
            }
            DropKept(record.identity_, s, k.file);
        }
        return 0;
    }

    static bool StatHost(const FileRecord& record, struct stat& st) {
        return !record.hostPath_.empty() && stat(record.hostPath_.c_str(), &st) == 0 &&
               S_ISREG(st.st_mode);
    }

    static void Keep(const FileRecord& record, DOSFILE file) {
        FileLayerState& s = *record.state_;
        s.kept.push_back({file, record.device_, record.inode_});
        KeptUse().emplace_back(record.identity_, file);
        while (KeptUse().size() > kKeptDescriptors) {
            auto [identity, oldest] = KeptUse().front();
            auto it = States().find(identity);
            if (it == States().end()) {
                KeptUse().pop_front();
                DosClose(oldest);
                continue;
            }
            DropKept(identity, it->second, oldest);
            Forget(it);
        }
    }

    static void RemoveKeptUse(const std::string& identity, DOSFILE file) {
        auto& use = KeptUse();
        for (auto it = use.begin(); it != use.end(); ++it)
            if (it->second == file && it->first == identity) {
                use.erase(it);
                return;
            }
    }

    static void DropKept(const std::string& identity, FileLayerState& s, DOSFILE file) {
        std::erase_if(s.kept, [file](const KeptDescriptor& k) { return k.file == file; });
        RemoveKeptUse(identity, file);
        DosClose(file);
    }

    // ---- Blocks ---------------------------------------------------------

    static void DropBlocks(const std::string& identity) {
        auto it = States().find(identity);
        if (it != States().end()) DropBlocks(it->second);
    }

    static void DropBlocks(FileLayerState& s) {
        for (auto& [number, block] : s.blocks) {
            BlockBytes() -= kBlockSize;
            if (block.dirty) HeldBytes() -= kBlockSize;
            Unlink(block);
            Recycle(std::move(block.bytes));
        }
        // Every memo entry names a cached block: with none, none is set.
        if (!s.blocks.empty()) s.memo.fill({});
        s.blocks.clear();
        ++s.drops;
        s.lastBlock = nullptr;
        s.lastNumber = -1;
        s.windowSize = 0;
        s.dirtyBlocks = 0;
        s.heldEnd = 0;
        s.ClearTouched();
        s.stamp = Stamp();
        s.written = false;
    }

    static void DropBlock(FileLayerState& s, BlockMap::iterator block) {
        BlockBytes() -= kBlockSize;
        if (block->second.dirty) {
            HeldBytes() -= kBlockSize;
            --s.dirtyBlocks;
        }
        Unlink(block->second);
        if (s.lastBlock == &block->second) {
            s.lastBlock = nullptr;
            s.lastNumber = -1;
        }
        if (FileLayerState::Memo& m = s.MemoOf(block->first); m.number == block->first) m = {};
        ++s.drops;
        if (SpareNodes().size() < kSpareNodes && block->second.bytes) {
            SpareNodes().push_back(s.blocks.extract(block));
        } else {
            Recycle(std::move(block->second.bytes));
            s.blocks.erase(block);
        }
    }

    // The cached block, marked as used now; null when it is not cached.
    static Block* FindBlock(FileLayerState& s, int64_t number) {
        if (number == s.lastNumber && s.lastBlock) return s.lastBlock;  // used just now
        Block* block = s.Peek(number);
        if (!block) return nullptr;
        MarkUsed(*block);
        s.lastNumber = number;
        s.lastBlock = block;
        return block;
    }

    // Makes room for one more block, dropping the least recently used clean
    // one (dirty blocks stay until they are written out).
    static void MakeRoom() {
        UseOrder& order = BlockUse();
        while (BlockBytes() + kBlockSize > kBlockBudget && order.first) {
            Block* oldest = order.first;
            FileLayerState& s = *oldest->state;
            DropBlock(s, s.blocks.find(oldest->number));
            Forget(s);
        }
    }

    // Caches `size` bytes of the file from block `number` on, which must not
    // be cached yet: the new block; null when memory is short.
    static Block* AddBlock(FileLayerState& s, int64_t number, const uint8_t* bytes, int64_t size) {
        MakeRoom();
        Block* block = nullptr;
        if (!SpareNodes().empty()) {
            BlockMap::node_type node = std::move(SpareNodes().back());
            SpareNodes().pop_back();
            node.key() = number;
            block = &s.blocks.insert(std::move(node)).position->second;
        } else {
            std::unique_ptr<uint8_t[]> buffer = NewBuffer();
            if (!buffer) return nullptr;
            block = &s.blocks[number];
            block->bytes = std::move(buffer);
        }
        if (size > 0) std::memcpy(block->bytes.get(), bytes, static_cast<std::size_t>(size));
        BlockBytes() += kBlockSize;
        block->size = size;
        block->dirty = false;
        block->state = &s;
        block->number = number;
        LinkNewest(*block);
        s.MemoOf(number) = {number, block};
        return block;
    }

    // Bytes [position, position + count) reached the disk: the cached blocks
    // they touch take them (a block that would have to grow past a gap is
    // dropped).
    static void Written(FileLayerState& s, int64_t position, const uint8_t* bytes, uint64_t count) {
        Changed(s);
        s.written = true;
        s.windowSize = 0;
        if (s.blocks.empty() || count == 0) return;
        const int64_t end = position + static_cast<int64_t>(count);
        for (int64_t number = position / kBlockSize; number * kBlockSize < end; ++number) {
            Block* found = s.Peek(number);
            if (!found) continue;
            Block& b = *found;
            const int64_t start = number * kBlockSize;
            const int64_t from = std::max(position, start) - start;
            const int64_t to = std::min(end, start + kBlockSize) - start;
            if (from > b.size) {
                DropBlock(s, s.blocks.find(number));
                continue;
            }
            b.size = std::max(b.size, to);
            std::memcpy(b.bytes.get() + from, bytes + (start + from - position), static_cast<std::size_t>(to - from));
        }
    }

    // ---- Write-behind ---------------------------------------------------

    static bool Holding(const SessionRecord& session) {
        return HoldDepth() > 0 && HoldSession() == &session;
    }

    static void MarkDirty(FileLayerState& s, Block& block) {
        if (block.dirty) return;
        Unlink(block);
        block.dirty = true;
        ++s.dirtyBlocks;
        HeldBytes() += kBlockSize;
    }

    // Puts a write into the file's cached blocks, marking them dirty; false
    // (nothing changed) when it cannot be held: it would leave a gap, or a
    // block could not be read or made.
    static bool Hold(FileRecord& record, int64_t position, const uint8_t* bytes, uint32_t count) {
        FileLayerState& s = *record.state_;
        Changed(s);
        s.windowSize = 0;
        if (s.dirtyBlocks == 0) s.diskSize = record.size_;
        const int64_t end = position + static_cast<int64_t>(count);
        if (position < 0 || position > record.size_ || count == 0 || count > kHeldWriteLimit) return false;
        // Most writes (a row, a page, a header) fall in one cached block.
        if (position / kBlockSize == (end - 1) / kBlockSize) {
            if (Block* block = FindBlock(s, position / kBlockSize)) {
                const int64_t from = position % kBlockSize;
                if (from > block->size) return false;
                std::memcpy(block->bytes.get() + from, bytes, count);
                block->size = std::max(block->size, from + static_cast<int64_t>(count));
                MarkDirty(s, *block);
                s.heldEnd = std::max(s.heldEnd, end);
                s.written = true;
                return true;
            }
        }
        // Every block the write touches must be cached first. A held write
        // is at most kHeldWriteLimit bytes: it touches at most `touched`
        // blocks.
        constexpr int64_t kMostBlocks = kHeldWriteLimit / kBlockSize + 1;
        std::array<Block*, kMostBlocks> touched;  // set below for every block of the write
        const int64_t first = position / kBlockSize;
        const uint64_t dropsBefore = s.drops;
        for (int64_t number = first; number * kBlockSize < end; ++number) {
            const int64_t start = number * kBlockSize;
            const int64_t from = std::max(position, start) - start;
            Block*& slot = touched[static_cast<std::size_t>(number - first)];
            if (Block* block = FindBlock(s, number)) {
                if (from > block->size) return false;
                slot = block;
                continue;
            }
            if (start >= s.diskSize) {
                // Past the disk's end only a write from the block's start
                // (an append) can make the block.
                if (from > 0 || !(slot = AddBlock(s, number, nullptr, 0))) return false;
                continue;
            }
            const int64_t want = std::min(kBlockSize, s.diskSize - start);
            static std::vector<uint8_t> read(static_cast<std::size_t>(kBlockSize));
            int64_t at = 0;
            uint32_t done = 0;
            record.platformPositionStale_ = true;
            if (DosSeek(record.file_, start, DOS_SEEK_SET, &at) != DOSERR_NONE ||
                DosRead(record.file_, read.data(), static_cast<uint32_t>(want), &done) != DOSERR_NONE ||
                static_cast<int64_t>(done) != want)
                return false;
            if (from > want || !(slot = AddBlock(s, number, read.data(), want))) return false;
        }
        // Making room for a block may have dropped one found before it.
        if (s.drops != dropsBefore) {
            for (int64_t number = first; number * kBlockSize < end; ++number) {
                Block* block = s.Peek(number);
                if (!block) return false;
                touched[static_cast<std::size_t>(number - first)] = block;
            }
        }
        for (int64_t number = first; number * kBlockSize < end; ++number) {
            Block& b = *touched[static_cast<std::size_t>(number - first)];
            const int64_t start = number * kBlockSize;
            const int64_t from = std::max(position, start) - start;
            const int64_t to = std::min(end, start + kBlockSize) - start;
            std::memcpy(b.bytes.get() + from, bytes + (start + from - position), static_cast<std::size_t>(to - from));
            b.size = std::max(b.size, to);
            MarkDirty(s, b);
        }
        s.heldEnd = std::max(s.heldEnd, end);
        s.written = true;
        return true;
    }

    // Writes the file's dirty blocks through a descriptor of one of its
    // records, each run of adjacent blocks in one transfer. The message of a
    // failure, or null.
    static const char* WriteOut(FileLayerState& s) {
        if (s.dirtyBlocks == 0) return nullptr;
        if (!SettleEndedJournals()) return "File write error.";
        FileRecord* record = nullptr;
        for (FileRecord* r : s.records)
            if (r->file_ > 0) record = r;
        std::vector<int64_t> numbers;
        for (const auto& [number, block] : s.blocks)
            if (block.dirty) numbers.push_back(number);
        std::sort(numbers.begin(), numbers.end());
        const char* failure = nullptr;
        static std::vector<uint8_t> run;
        for (std::size_t i = 0; i < numbers.size();) {
            const int64_t start = numbers[i] * kBlockSize;
            run.clear();
            std::size_t j = i;
            while (j < numbers.size() && run.size() < (1u << 20)) {
                if (j > i && (numbers[j] != numbers[j - 1] + 1 ||
                              static_cast<int64_t>(run.size()) != (numbers[j] - numbers[i]) * kBlockSize))
                    break;
                Block& b = s.blocks.find(numbers[j])->second;
                run.insert(run.end(), b.bytes.get(), b.bytes.get() + b.size);
                b.dirty = false;
                LinkNewest(b);
                --s.dirtyBlocks;
                HeldBytes() -= kBlockSize;
                ++j;
            }
            int64_t at = 0;
            uint32_t done = 0;
            const uint32_t count = static_cast<uint32_t>(run.size());
            int16_t error = record ? DosSeek(record->file_, start, DOS_SEEK_SET, &at) : DOSERR_INVALID_HANDLE;
            if (error == DOSERR_NONE) error = DosWrite(record->file_, run.data(), count, &done);
            if (error != DOSERR_NONE || done != count) {
                WriteFailed(s, start, count);
                if (!failure)
                    failure = error != DOSERR_NONE && error != DOSERR_DISK_FULL
                                  ? "File write error."
                                  : "File write error - possibly disk full.";
            } else {
                s.diskSize = std::max(s.diskSize, start + static_cast<int64_t>(count));
            }
            i = j;
        }
        if (record) record->platformPositionStale_ = true;
        s.heldEnd = 0;
        s.written = true;
        return failure;
    }

    static const char* WriteOutAll() {
        const char* failure = nullptr;
        if (HeldBytes() == 0) return nullptr;
        for (auto& [identity, state] : States())
            if (const char* f = WriteOut(state); f && !failure) failure = f;
        return failure;
    }

    // A write that failed may have put any part of its bytes on the disk.
    static void WriteFailed(FileLayerState& s, int64_t position, uint64_t count) {
        Changed(s);
        s.written = true;
        s.windowSize = 0;
        const int64_t end = position + static_cast<int64_t>(count);
        for (int64_t number = position / kBlockSize; number * kBlockSize < end; ++number) {
            auto block = s.blocks.find(number);
            if (block != s.blocks.end()) DropBlock(s, block);
        }
    }
};

void RefreshOpenFileRecords(const std::string& identity) { FileRecordRegistry::Refresh(identity); }

uint64_t FileChangeCount() { return FileRecordRegistry::ChangeCount(); }

void PendingWritesChanged() { FileRecordRegistry::AllFilesChanged(); }

uint64_t FileRecord::ChangeCount() const {
    return std::max(state_->changedAt, FileRecordRegistry::AllFilesChangedAt());
}

void CloseOpenFileRecords(const std::string& identity) { FileRecordRegistry::CloseAll(identity); }

int16_t EraseTableFile(std::string_view dosPath) {
    std::string path(dosPath);
    CloseOpenFileRecords(FileIdentity(path));
    if (!SettleEndedJournals()) return DOSERR_WRITE_FAULT;
    return DosErase(path.c_str());
}

int16_t RenameTableFile(std::string_view from, std::string_view to) {
    std::string source(from), target(to);
    CloseOpenFileRecords(FileIdentity(source));
    CloseOpenFileRecords(FileIdentity(target));
    if (!SettleEndedJournals()) return DOSERR_WRITE_FAULT;
    return DosRename(source.c_str(), target.c_str());
}

int16_t ReplaceTableFile(std::string_view from, std::string_view to) {
    std::string source(from), target(to);
    CloseOpenFileRecords(FileIdentity(source));
    CloseOpenFileRecords(FileIdentity(target));
    if (!SettleEndedJournals()) return DOSERR_WRITE_FAULT;
    return DosReplace(source.c_str(), target.c_str());
}

namespace {

// The host path of a DOS path, absolute; empty when it cannot be mapped.
std::string HostPathOf(const std::string& dos) {
    char host[4096];
    uint32_t n = PlatformHostPath(dos.c_str(), host, sizeof host);
    return n ? std::string(host, n) : std::string();
}

std::string IdentityOfHost(const std::string& dos, const std::string& host) {
    std::string identity = host.empty() ? dos : host;
    if (identity.empty() || identity[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) identity = std::string(cwd) + "/" + identity;
    }
    for (char& c : identity)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return identity;
}

}  // namespace

std::string FileIdentity(std::string_view dosPath) {
    std::string dos(dosPath);
    return IdentityOfHost(dos, HostPathOf(dos));
}

FileRecord::FileRecord(std::string dosPath) : path_(std::move(dosPath)) {
    hostPath_ = HostPathOf(path_);
    if (!hostPath_.empty() && hostPath_[0] != '/') hostPath_.clear();
    identity_ = IdentityOfHost(path_, hostPath_);
    FileRecordRegistry::Add(this);
}

FileRecord::~FileRecord() {
    Close();
    FileRecordRegistry::Remove(this);
}

bool FileRecord::Open() {
    if (IsOpen()) return true;
    const uint64_t journalGeneration = JournalCheckGeneration();
    if (!(idle_ && journalChecked_ == journalGeneration) && !RecoverJournalBeforeOpen(*this)) return false;
    journalChecked_ = journalGeneration;
    if (idle_) {
        // Everything the record knew still holds: every change of the file
        // since it was paused came through this layer and reached it.
        FileRecordRegistry::Resumed(*this);
        idle_ = false;
        position_ = 0;
        platformPosition_ = 0;
        platformPositionStale_ = true;
        return true;
    }
    struct stat st{};
    bool statted = false;
    DOSFILE f = FileRecordRegistry::TakeKept(*this, st, statted);
    int64_t size = 0;
    if (f) {
        int64_t at = 0;
        DosSeek(f, 0, DOS_SEEK_SET, &at);
        size = st.st_size;
    } else {
        FileRecordRegistry::Changed(*state_);  // it may be another file than before
        if (DosOpen(path_.c_str(), DOS_OPEN_READWRITE, &f) != DOSERR_NONE) return false;
        if (DosFileSize(f, &size) != DOSERR_NONE) {
            DosClose(f);
            return false;
        }
        // Only a large file is cached and its descriptor kept: the path is
        // looked at now for the inode (the same size says it names the file
        // just opened).
        if (!statted && size >= kCachedFileSize) statted = FileRecordRegistry::StatHost(*this, st);
        statted = statted && st.st_size == size;
    }
    reusable_ = statted;
    device_ = statted ? st.st_dev : 0;
    inode_ = statted ? st.st_ino : 0;
    FileLayerState& s = *state_;
    if (s.dirtyBlocks > 0) size = std::max(size, s.heldEnd);  // held writes count
    if (s.openRecords == 0) {
        s.windowSize = 0;
        // Blocks kept from before are used only for the very same file.
        const Stamp now = statted ? Stamp::Of(st) : Stamp();
        if (!s.blocks.empty() && !(now.SameFile(s.stamp) && s.stamp.Settled() && !s.written))
            FileRecordRegistry::DropBlocks(s);
        if (now.valid && (s.blocks.empty() || now.SameFile(s.stamp))) s.stamp = now;
        s.written = false;
    }
    ++s.openRecords;
    file_ = f;
    size_ = size;
    position_ = 0;
    platformPosition_ = 0;
    platformPositionStale_ = false;
    return true;
}

void FileRecord::Pause() {
    if (!IsOpen()) return;
    if (!reusable_ || size_ < kCachedFileSize) {
        Close();
        return;
    }
    idle_ = true;
    FileRecordRegistry::Paused(*this);
}

void FileRecord::Close() {
    if (file_ <= 0) return;
    if (idle_) {
        FileRecordRegistry::Resumed(*this);
        idle_ = false;
    }
    FileLayerState& s = *state_;
    if (s.openRecords <= 1 && s.dirtyBlocks > 0 && FileRecordRegistry::WriteOut(s))
        FileRecordRegistry::HeldWriteFailed() = true;
    if (s.openRecords > 0) --s.openRecords;
    if (s.openRecords == 0 && (s.written || size_ < kCachedFileSize || !s.stamp.valid))
        FileRecordRegistry::DropBlocks(s);
    // Small files are opened afresh each time: that is cheap, and the host
    // sees no more open descriptors than the records that are open.
    if (reusable_ && size_ >= kCachedFileSize)
        FileRecordRegistry::Keep(*this, file_);
    else
        DosClose(file_);
    file_ = 0;
    size_ = 0;
    position_ = 0;
    reusable_ = false;
}

bool FileRecord::Create(SessionRecord& session) {
    Close();
    DOSFILE f = 0;
    if (!SettleEndedJournals() || DosCreate(path_.c_str(), &f) != DOSERR_NONE) {
        AppendError(session, "File write error.");
        return false;
    }
    FileLayerState& s = *state_;
    FileRecordRegistry::DropBlocks(s);
    struct stat st{};
    reusable_ = !hostPath_.empty() && stat(hostPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size == 0;
    device_ = reusable_ ? st.st_dev : 0;
    inode_ = reusable_ ? st.st_ino : 0;
    if (s.openRecords == 0) s.stamp = reusable_ ? Stamp::Of(st) : Stamp();
    ++s.openRecords;
    s.written = true;
    file_ = f;
    size_ = 0;
    position_ = 0;
    platformPosition_ = 0;
    platformPositionStale_ = false;
    FileRecordRegistry::Truncated(*this);
    return true;
}

int64_t FileRecord::Size(SessionRecord& session) const {
    int64_t size = size_;
    if (TransactionInProgress(session)) {
        FileLayerState& s = *state_;
        const uint64_t count = ChangeCount();
        if (s.pendingEndSession != &session || s.pendingEndCount != count) {
            s.pendingEnd = PendingWritesEnd(session, *this);
            s.pendingEndSession = &session;
            s.pendingEndCount = count;
        }
        size = std::max(size, s.pendingEnd);
    }
    return size;
}

void FileRecord::SyncPlatformPosition() {
    if (!platformPositionStale_) return;
    int64_t at = 0;
    DosSeek(file_, platformPosition_, DOS_SEEK_SET, &at);
    platformPositionStale_ = false;
}

bool FileRecord::RawWrite(SessionRecord& session, int64_t position, const void* bytes,
                          uint32_t count) {
    if (!IsOpen()) {
        AppendError(session, "File not open.");
        return false;
    }
    if (TryHold(session, position == -1 ? platformPosition_ : position, bytes, count, true))
        return HeldWithinBudget(session);
    if (!WriteOutHeld(session)) return false;
    if (!SettleEndedJournals()) {
        AppendError(session, "File write error.");
        return false;
    }
    if (position == -1) {
        SyncPlatformPosition();
    } else {
        platformPositionStale_ = false;
        if (DosSeek(file_, position, DOS_SEEK_SET, &position_) != DOSERR_NONE) {
            platformPositionStale_ = true;
            AppendError(session, "Seek error writing file.");
            return false;
        }
        platformPosition_ = position;
    }
    const int64_t start = platformPosition_;
    uint32_t done = 0;
    int16_t error = DosWrite(file_, bytes, count, &done);
    platformPosition_ += done;
    position_ += done;
    if (position_ > size_) {
        size_ = position_;
        FileRecordRegistry::SizeReached(*this, size_);
    }
    if (error != DOSERR_NONE || done != count)
        FileRecordRegistry::WriteFailed(*state_, start, count);
    else
        FileRecordRegistry::Written(*state_, start, static_cast<const uint8_t*>(bytes), done);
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

bool FileRecord::TryHold(SessionRecord& session, int64_t position, const void* bytes, uint32_t count,
                         bool anySize) {
    if (!FileRecordRegistry::Holding(session) || (!anySize && size_ < kCachedFileSize) || hostPath_.empty())
        return false;
    if (!reusable_) {
        // Opened while small: the path is looked at once, at the first write
        // held (the same size says it names the file this record writes).
        if (state_->dirtyBlocks > 0) return false;
        struct stat st{};
        if (!FileRecordRegistry::StatHost(*this, st) || st.st_size != size_) return false;
        reusable_ = true;
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    if (!FileRecordRegistry::Hold(*this, position, static_cast<const uint8_t*>(bytes), count)) return false;
    position_ = position + count;
    platformPosition_ = position_;
    platformPositionStale_ = true;
    if (position_ > size_) {
        size_ = position_;
        FileRecordRegistry::SizeReached(*this, size_);
    }
    return true;
}

bool FileRecord::HeldWithinBudget(SessionRecord& session) {
    if (FileRecordRegistry::HeldBytes() <= kHeldBudget) return true;
    if (const char* failure = FileRecordRegistry::WriteOutAll()) {
        AppendError(session, failure);
        return false;
    }
    return true;
}

bool FileRecord::WriteOutHeld(SessionRecord& session) {
    if (state_->dirtyBlocks == 0) return true;
    if (const char* failure = FileRecordRegistry::WriteOut(*state_)) {
        AppendError(session, failure);
        return false;
    }
    return true;
}

bool FileRecord::WriteAt(SessionRecord& session, int64_t position, const void* bytes,
                         uint32_t count) {
    if (TransactionInProgress(session)) {
        // A commit writes the files through its own descriptors: nothing may
        // be held for them then.
        if (FileRecordRegistry::HeldBytes() > 0) {
            if (const char* failure = FileRecordRegistry::WriteOutAll()) {
                AppendError(session, failure);
                return false;
            }
        }
        if (position == -1) position = position_;
        FileLayerState& s = *state_;
        const bool endKnown = s.pendingEndSession == &session && s.pendingEndCount == ChangeCount();
        FileRecordRegistry::Changed(s);
        if (!LogWrite(session, *this, position, bytes, count)) return false;
        // The log's end for the file moves to this write's end at most (an
        // empty write logs nothing).
        if (endKnown && count > 0) {
            s.pendingEnd = std::max(s.pendingEnd, position + static_cast<int64_t>(count));
            s.pendingEndCount = ChangeCount();
        }
        position_ = position + count;
        return true;
    }
    return RawWrite(session, position, bytes, count);
}

// Serves a read from the file's window, refilled from the read's block on
// when it does not hold the range; false when the window cannot serve it
// (the read is then made through the blocks).
bool FileRecord::WindowRead(int64_t position, uint8_t* buffer, uint32_t count) {
    FileLayerState& s = *state_;
    const int64_t end = position + count;
    if (position < s.windowStart || end > s.windowStart + s.windowSize) {
        const int64_t start = position / kBlockSize * kBlockSize;
        s.windowSize = 0;
        try {
            s.window.resize(static_cast<std::size_t>(kWindowBytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        int64_t at = 0;
        uint32_t done = 0;
        platformPositionStale_ = true;
        if (DosSeek(file_, start, DOS_SEEK_SET, &at) != DOSERR_NONE ||
            DosRead(file_, s.window.data(), static_cast<uint32_t>(kWindowBytes), &done) != DOSERR_NONE)
            return false;
        s.windowStart = start;
        s.windowSize = done;
        // A short window ends at the end of the file; otherwise it must hold
        // the whole range.
        if (end > start + done && done == kWindowBytes) return false;
    }
    const int64_t to = std::min(end, s.windowStart + s.windowSize);
    if (to > position)
        std::memcpy(buffer, s.window.data() + (position - s.windowStart), static_cast<std::size_t>(to - position));
    const int64_t filled = std::max(position, to);
    if (end > filled) std::memset(buffer + (filled - position), ' ', static_cast<std::size_t>(end - filled));
    platformPosition_ = std::max(position, to);
    platformPositionStale_ = true;
    return true;
}

// The bytes of [position, position + count) as the disk holds them, block by
// block. Where a block ends short (the end of the file) the rest stays as the
// caller left it; the platform position is left where one plain read of the
// whole range would have left it. Missing blocks are read in one transfer:
// those the range needs, or, when the read goes on where the last read of
// the file ended, up to kReadAheadBlocks from the first one missing.
bool FileRecord::CachedRead(SessionRecord& session, int64_t position, uint8_t* buffer,
                            uint32_t count, bool inTransaction) {
    FileLayerState& s = *state_;
    const int64_t end = position + count;
    const bool sequential = position == s.lastReadEnd;
    s.lastReadEnd = end;
    const bool windowed = sequential && s.dirtyBlocks == 0 && size_ > kWindowFileSize && count <= kWindowBytes;
    if (windowed && WindowRead(position, buffer, count)) return true;
    const int64_t last = (end - 1) / kBlockSize;
    // A range that one cached block holds whole is copied out of it.
    if (!windowed && count > 0 && position / kBlockSize == last) {
        if (const Block* block = FileRecordRegistry::FindBlock(s, last)) {
            const int64_t from = position % kBlockSize;
            if (from + static_cast<int64_t>(count) <= block->size) {
                std::memcpy(buffer, block->bytes.get() + from, count);
                platformPosition_ = end;
                platformPositionStale_ = true;
                return true;
            }
        }
    }
    if (!sequential && size_ > kWindowFileSize) {
        // A range of a file larger than half the cache read for the first
        // time away from a sequential run is read as it is, not into blocks
        // (rows reached through an index are seldom read again, and their
        // neighbours in the block no likelier than any other row), and its
        // start is remembered: read again, it is read into blocks and kept.
        // Blocks of smaller files (indexes) are kept at once.
        bool missing = false;
        for (int64_t number = position / kBlockSize; number <= last && !missing; ++number)
            missing = !s.Peek(number);
        if (missing && !s.Touched(position) && s.dirtyBlocks == 0) {
            s.Touch(position);
            int64_t at = 0;
            uint32_t done = 0;
            platformPositionStale_ = false;
            if (DosSeek(file_, position, DOS_SEEK_SET, &at) != DOSERR_NONE) {
                platformPositionStale_ = true;
                std::memset(buffer, ' ', count);
                if (!inTransaction) {
                    AppendError(session, "Seek error reading file.");
                    return false;
                }
                return true;
            }
            const int16_t error = DosRead(file_, buffer, count, &done);
            platformPosition_ = position + done;
            if (done < count) std::memset(buffer + done, ' ', count - done);
            if (error != DOSERR_NONE && !inTransaction) {
                AppendError(session, "File read error.");
                return false;
            }
            return true;
        }
    }
    int64_t reached = position;  // the bytes before it were on the disk
    // The bytes from `reached` on were not read: they are blank.
    const auto blankRest = [&] {
        if (end > reached) std::memset(buffer + (reached - position), ' ', static_cast<std::size_t>(end - reached));
    };
    for (int64_t number = position / kBlockSize; number <= last; ++number) {
        const int64_t start = number * kBlockSize;
        Block* block = FileRecordRegistry::FindBlock(s, number);
        if (!block) {
            // The run of missing blocks to read.
            int64_t until = number + 1;
            // At most kReadAheadBlocks at once: a longer range takes more
            // turns of the loop.
            const int64_t limit = sequential ? number + kReadAheadBlocks : std::min(last + 1, number + kReadAheadBlocks);
            while (until < limit && !s.Peek(until)) ++until;
            const uint32_t want = static_cast<uint32_t>((until - number) * kBlockSize);
            static std::vector<uint8_t> run(static_cast<std::size_t>(kReadAheadBlocks * kBlockSize));
            int64_t at = 0;
            uint32_t done = 0;
            if (DosSeek(file_, start, DOS_SEEK_SET, &at) != DOSERR_NONE ||
                DosRead(file_, run.data(), want, &done) != DOSERR_NONE) {
                platformPositionStale_ = true;
                platformPosition_ = position;
                if (!inTransaction) {
                    blankRest();
                    AppendError(session, "File read error.");
                    return false;
                }
                break;
            }
            // Split into blocks; the one holding the end of the file is short.
            for (int64_t n = number; n < until; ++n) {
                const int64_t from = (n - number) * kBlockSize;
                if (from > static_cast<int64_t>(done) || (from == static_cast<int64_t>(done) && n > number))
                    break;
                const int64_t size = std::min<int64_t>(kBlockSize, done - from);
                if (!FileRecordRegistry::AddBlock(s, n, run.data() + from, size)) {
                    blankRest();
                    AppendError(session, "Out of memory.");
                    return false;
                }
                if (size < kBlockSize) break;
            }
            block = FileRecordRegistry::FindBlock(s, number);
            if (!block) break;
        }
        const int64_t from = std::max(position, start);
        const int64_t to = std::min(end, start + block->size);
        if (to > from) {
            std::memcpy(buffer + (from - position), block->bytes.get() + (from - start),
                        static_cast<std::size_t>(to - from));
            reached = to;
        }
        if (block->size < kBlockSize) break;  // the end of the file
    }
    blankRest();
    platformPosition_ = reached;
    platformPositionStale_ = true;
    return true;
}

bool FileRecord::ReadAt(SessionRecord& session, int64_t position, void* buffer, uint32_t count) {
    bool inTransaction = TransactionInProgress(session);
    if (position == -1) position = position_;
    // A sequential read of a large file that the scan window holds whole is
    // served from it as CachedRead would (the window is emptied by every
    // change of the file, and unused while writes are held).
    if (!inTransaction && count > 0 && IsOpen()) {
        FileLayerState& s = *state_;
        const int64_t end = position + count;
        if (position == s.lastReadEnd && position >= 0 && position < size_ && size_ > kWindowFileSize &&
            count <= kWindowBytes && s.dirtyBlocks == 0 && !hostPath_.empty() &&
            position >= s.windowStart && end <= s.windowStart + s.windowSize) {
            std::memcpy(buffer, s.window.data() + (position - s.windowStart), count);
            s.lastReadEnd = end;
            platformPosition_ = end;
            platformPositionStale_ = true;
            position_ = end;
            return true;
        }
    }
    // Inside a transaction a range the session wrote whole reads as written,
    // whatever the disk holds: the disk is not read (reads there report no
    // failure inside a transaction, so nothing else can differ).
    if (inTransaction && position >= 0 && CopyPendingRange(session, *this, position, buffer, count)) {
        position_ = position + count;
        if (IsOpen()) {
            platformPosition_ = position < size_ ? std::min(size_, position + static_cast<int64_t>(count)) : position;
            platformPositionStale_ = true;
        }
        return true;
    }
    // A small file is read through the cache while it has held writes.
    const bool cached = IsOpen() && position >= 0 && (size_ >= kCachedFileSize || state_->dirtyBlocks > 0) &&
                        !hostPath_.empty();
    // A cached read fills the whole buffer itself (blanks past the end of
    // the file); everything else starts from blanks.
    if (!cached || position >= size_) std::memset(buffer, ' ', count);
    bool ok = true;
    if (IsOpen()) {
        if (cached) {
            if (position < size_ &&
                !CachedRead(session, position, static_cast<uint8_t*>(buffer), count, inTransaction))
                return false;
            if (position >= size_) {
                platformPosition_ = position;
                platformPositionStale_ = true;
            }
        } else {
            if (!WriteOutHeld(session)) return false;
            platformPositionStale_ = false;
            if (DosSeek(file_, position, DOS_SEEK_SET, &position_) != DOSERR_NONE) {
                platformPositionStale_ = true;
                if (!inTransaction) {
                    AppendError(session, "Seek error reading file.");
                    return false;
                }
                ok = false;
            }
            platformPosition_ = position;
            if (ok && position < size_) {
                uint32_t done = 0;
                const int16_t error = DosRead(file_, buffer, count, &done);
                platformPosition_ += done;
                if (error != DOSERR_NONE && !inTransaction) {
                    AppendError(session, "File read error.");
                    return false;
                }
                // A short read leaves the rest blank (the read may have
                // written part of it; restore the blanks past what was read).
                if (done < count) std::memset(static_cast<uint8_t*>(buffer) + done, ' ', count - done);
            }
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
    if (TryHold(session, platformPosition_, bytes, count, false)) return HeldWithinBudget(session);
    if (!WriteOutHeld(session)) return false;
    if (!SettleEndedJournals()) {
        AppendError(session, "Error " + RightAligned(DOSERR_WRITE_FAULT, 9) + " writing to file.");
        return false;
    }
    SyncPlatformPosition();
    const int64_t start = platformPosition_;
    uint32_t done = 0;
    int16_t error = DosWrite(file_, bytes, count, &done);
    platformPosition_ += done;
    position_ += done;
    if (position_ > size_) {
        size_ = position_;
        FileRecordRegistry::SizeReached(*this, size_);
    }
    if (error != DOSERR_NONE || done != count)
        FileRecordRegistry::WriteFailed(*state_, start, count);
    else
        FileRecordRegistry::Written(*state_, start, static_cast<const uint8_t*>(bytes), done);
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
    if (!WriteOutHeld(session)) return false;
    SyncPlatformPosition();
    uint32_t done = 0;
    int16_t error = DosRead(file_, buffer, count, &done);
    platformPosition_ += done;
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
    platformPositionStale_ = false;
    if (DosSeek(file_, position, DOS_SEEK_SET, &position_) != DOSERR_NONE) {
        platformPositionStale_ = true;
        return false;
    }
    platformPosition_ = position;
    return true;
}

bool FileRecord::Flush() { return IsOpen() && DosFlush(file_) == DOSERR_NONE; }

WriteBehind::WriteBehind(SessionRecord& session) : session_(session) {
    if (FileRecordRegistry::HoldDepth()++ == 0) FileRecordRegistry::HoldSession() = &session;
}

WriteBehind::~WriteBehind() { Finish(); }

bool WriteBehind::Finish() {
    if (finished_) return true;
    finished_ = true;
    if (--FileRecordRegistry::HoldDepth() > 0) return true;
    FileRecordRegistry::HoldSession() = nullptr;
    const char* failure = FileRecordRegistry::WriteOutAll();
    if (!failure && FileRecordRegistry::HeldWriteFailed()) failure = "File write error.";
    FileRecordRegistry::HeldWriteFailed() = false;
    if (!failure) return true;
    AppendError(session_, failure);
    return false;
}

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
