// Global memory: blocks reached through 16-bit handles.
//
// Handle table invariants:
//  1. A handle is live from GlobalAlloc until GlobalFree; a freed handle
//     locks to NULL and every other call on it fails.
//  2. Handles never used are handed out first; after that the handle freed
//     longest ago is reused, so a stale handle stays invalid as long as the
//     table allows.
//  3. Moveable blocks count their locks; a locked block is not freed, and it
//     moves on reallocation only when the caller allows it (GMEM_MOVEABLE).
#include <win/kernel.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr DWORD kMaxBlockBytes = 256u * 1024u * 1024u;
constexpr uint32_t kHandleCount = 65535;  // handles 1 .. 65535

struct Block {
    std::unique_ptr<uint8_t[]> data;
    DWORD size = 0;
    DWORD capacity = 0;
    UINT flags = 0;
    uint16_t locks = 0;
    bool live = false;
};

struct GlobalHeap {
    std::vector<Block> blocks = std::vector<Block>(kHandleCount + 1);
    uint32_t nextUnused = 1;
    std::deque<HGLOBAL> freed;
    std::unordered_map<const void*, HGLOBAL> byAddress;
    DWORD live = 0;

    Block* find(HGLOBAL h) {
        if (h == 0) return nullptr;
        Block& b = blocks[h];
        return b.live ? &b : nullptr;
    }

    HGLOBAL takeHandle() {
        if (nextUnused <= kHandleCount) return static_cast<HGLOBAL>(nextUnused++);
        if (freed.empty()) return 0;
        HGLOBAL h = freed.front();
        freed.pop_front();
        return h;
    }
};

GlobalHeap& heap() {
    static GlobalHeap* instance = new GlobalHeap();  // never destroyed: used until exit
    return *instance;
}

std::unique_ptr<uint8_t[]> newBytes(DWORD n) {
    // One byte at least, so that every block has its own address.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n ? n : 1]);
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (bytes > kMaxBlockBytes) return 0;
    GlobalHeap& g = heap();
    auto data = newBytes(bytes);
    if (!data) return 0;
    HGLOBAL h = g.takeHandle();
    if (h == 0) return 0;
    // Fresh blocks are always zeroed: cheap, and it keeps reads of
    // never-written bytes defined even without GMEM_ZEROINIT.
    std::memset(data.get(), 0, bytes ? bytes : 1);
    Block& b = g.blocks[h];
    b.data = std::move(data);
    b.size = bytes;
    b.capacity = bytes;
    b.flags = flags;
    b.locks = 0;
    b.live = true;
    g.byAddress[b.data.get()] = h;
    ++g.live;
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
    GlobalHeap& g = heap();
    Block* b = g.find(mem);
    if (!b) return 0;
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~(GMEM_MOVEABLE | GMEM_DISCARDABLE)) |
                   (flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE));
        return mem;
    }
    if (bytes > kMaxBlockBytes) return 0;
    if (bytes <= b->capacity) {
        if (bytes > b->size) std::memset(b->data.get() + b->size, 0, bytes - b->size);
        b->size = bytes;
        return mem;
    }
    bool pinned = b->locks > 0 || !(b->flags & GMEM_MOVEABLE);
    if (pinned && !(flags & GMEM_MOVEABLE)) return 0;
    auto data = newBytes(bytes);
    if (!data) return 0;
    std::memcpy(data.get(), b->data.get(), b->size);
    std::memset(data.get() + b->size, 0, bytes - b->size);
    g.byAddress.erase(b->data.get());
    b->data = std::move(data);
    g.byAddress[b->data.get()] = mem;
    b->size = bytes;
    b->capacity = bytes;
    return mem;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalHeap& g = heap();
    Block* b = g.find(mem);
    if (!b || b->locks > 0) return mem;
    g.byAddress.erase(b->data.get());
    b->data.reset();
    b->size = b->capacity = 0;
    b->live = false;
    g.freed.push_back(mem);
    --g.live;
    return 0;
}

void* GlobalLock(HGLOBAL mem) {
    Block* b = heap().find(mem);
    if (!b) return nullptr;
    if ((b->flags & GMEM_MOVEABLE) && b->locks < 0xFFFF) ++b->locks;
    return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Block* b = heap().find(mem);
    if (!b) return FALSE;
    if (b->locks > 0) --b->locks;
    return b->locks > 0;
}

DWORD GlobalSize(HGLOBAL mem) {
    Block* b = heap().find(mem);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
    Block* b = heap().find(mem);
    if (!b) return 0;
    return static_cast<UINT>((b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE)) | (b->locks & 0xFF));
}

HGLOBAL GlobalHandle(const void* block) {
    GlobalHeap& g = heap();
    auto it = g.byAddress.find(block);
    return it == g.byAddress.end() ? 0 : it->second;
}

DWORD GlobalCompact(DWORD) { return kMaxBlockBytes; }

BOOL PlatformGlobalIsValid(HGLOBAL mem) { return heap().find(mem) != nullptr; }

DWORD PlatformGlobalLiveCount(void) { return heap().live; }

BOOL PlatformGlobalRead(HGLOBAL mem, void* out, DWORD size) {
    Block* b = heap().find(mem);
    if (!b || b->size != size || !out) return FALSE;
    std::memcpy(out, b->data.get(), size);
    return TRUE;
}

}  // extern "C"
