// Handle objects: ordinary C++ records reached through 16-bit global memory
// handles.
//
// A record whose handle crosses an interface (a session, a catalog, a table
// definition, an open table, a report) is a C++ object on the heap. Its handle
// is a small global block that names it:
//
//   OFFSET  SIZE  FIELD
//   0       4     magic, kHandleBlockMagic
//   4       4     kind, T::kHandleKind of the record type
//   8       8     address of the object
//   16      8     destroy function of the record type
//
// Lock<T>(h) gives the object only when h is a live block of exactly this
// layout, holds kind T, and names an object this library created under that
// very handle (so a forged or copied block is refused). Freeing deletes the
// object and frees the block; the platform delays the reuse of a freed handle,
// so a stale handle then fails GlobalLock and is reported, never used.
//
// The registry of live objects is kept per library (each library carries its
// own copy of this header's statics), which is all that is needed: a library
// only ever checks the handles it issued.
#pragma once

#include <win/kernel.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace vn {

// A four-character kind tag, spelled the way it reads in a memory dump.
constexpr uint32_t HandleKind(const char (&tag)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(tag[3])) << 24;
}

constexpr uint32_t kHandleBlockMagic = HandleKind("VNHO");

struct HandleBlock {
    uint32_t magic;
    uint32_t kind;
    void* object;
    void (*destroy)(void*);
};

template <class T>
struct HandleObject {
    HGLOBAL handle = 0;
    T* object = nullptr;
};

namespace detail {

// Live objects of this library and the handle each was issued under.
inline std::unordered_map<const void*, HGLOBAL>& LiveHandleObjects() {
    static auto* live = new std::unordered_map<const void*, HGLOBAL>();  // used until exit
    return *live;
}

// Handles found live recently, so that a handle checked on every call is
// looked up in the registry once: an entry holds while no handle object of
// this library was made or freed since.
struct HandleMemo {
    HGLOBAL handle = 0;
    const void* object = nullptr;
    uint64_t generation = 0;
};
constexpr std::size_t kHandleMemos = 64;

inline uint64_t& HandleGeneration() {
    static uint64_t generation = 1;
    return generation;
}

inline HandleMemo& HandleMemoOf(HGLOBAL h) {
    static HandleMemo memos[kHandleMemos];
    return memos[h % kHandleMemos];
}

// Reads the block behind h when it is a handle block of this library.
inline bool ReadHandleBlock(HGLOBAL h, HandleBlock* block) {
    if (h == 0 || !PlatformGlobalRead(h, block, sizeof(HandleBlock)) ||
        block->magic != kHandleBlockMagic)
        return false;
    HandleMemo& memo = HandleMemoOf(h);
    if (memo.handle == h && memo.object == block->object && memo.generation == HandleGeneration())
        return true;
    auto& live = LiveHandleObjects();
    auto it = live.find(block->object);
    if (it == live.end() || it->second != h) return false;
    memo = HandleMemo{h, block->object, HandleGeneration()};
    return true;
}

template <class T>
void DestroyObject(void* object) {
    delete static_cast<T*>(object);
}

}  // namespace detail

// Creates a T and a handle for it. Both fields are 0/null when memory or
// handles run out; nothing throws.
template <class T, class... Args>
HandleObject<T> NewHandleObject(Args&&... args) {
    HandleObject<T> result;
    auto& live = detail::LiveHandleObjects();
    ++detail::HandleGeneration();
    T* object = nullptr;
    try {
        object = new T(std::forward<Args>(args)...);
        live.emplace(object, HGLOBAL{0});  // the handle is filled in below
    } catch (const std::bad_alloc&) {
        delete object;
        return result;
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(HandleBlock));
    void* p = h ? GlobalLock(h) : nullptr;
    if (!p) {
        if (h) GlobalFree(h);
        live.erase(object);
        delete object;
        return result;
    }
    HandleBlock block{kHandleBlockMagic, T::kHandleKind, object, &detail::DestroyObject<T>};
    std::memcpy(p, &block, sizeof block);
    GlobalUnlock(h);
    live.find(object)->second = h;
    result.handle = h;
    result.object = object;
    return result;
}

// The object behind h, or null when h is not a live handle of kind T. The
// pointer stays valid until the handle is freed.
template <class T>
T* Lock(HGLOBAL h) {
    HandleBlock block;
    if (!detail::ReadHandleBlock(h, &block) || block.kind != T::kHandleKind) return nullptr;
    return static_cast<T*>(block.object);
}

// One record found through its handle, kept by whoever reaches it on every
// row (a cursor its definition, a table object its table's): Recall gives it
// back while no handle object of this library has been made or freed since
// it was remembered and the handle's block is still live, so that such a
// look-up costs a comparison and one platform call instead of a block read.
// The caller still applies its kind's own test (own-handle field, check
// words) to what Recall gives, as the full look-up would.
template <class T>
class RememberedRecord {
public:
    T* Recall(HGLOBAL h) const {
        if (h == 0 || h != handle_ || generation_ != detail::HandleGeneration() ||
            !PlatformGlobalIsValid(h))
            return nullptr;
        return object_;
    }
    // A null object is forgotten, so that the next look-up is a full one.
    void Remember(HGLOBAL h, T* object) {
        handle_ = object ? h : HGLOBAL{0};
        object_ = object;
        generation_ = object ? detail::HandleGeneration() : 0;
    }

private:
    HGLOBAL handle_ = 0;
    T* object_ = nullptr;
    uint64_t generation_ = 0;
};

// True when h is a live handle object of this library, of any kind.
inline bool IsHandleObject(HGLOBAL h) {
    HandleBlock block;
    return detail::ReadHandleBlock(h, &block);
}

// Deletes the object behind h and frees its handle. The handle is invalid
// before the object's destructor runs, so nothing reached from the destructor
// can find it. False (and nothing done) when h is not a live handle object.
inline bool FreeHandleObject(HGLOBAL h) {
    HandleBlock block;
    if (!detail::ReadHandleBlock(h, &block)) return false;
    if (GlobalFree(h) != 0) return false;
    ++detail::HandleGeneration();
    detail::LiveHandleObjects().erase(block.object);
    block.destroy(block.object);
    return true;
}

}  // namespace vn
