/*
 * Keeps handles in a vector sized to the capacity, of which the first count_ entries are in use.
 * Positions given to callers are one higher than the vector's indexes. FreeAllEntries must run
 * before Clear or FreeArray when the handles are to be freed, since those two only forget them.
 */
#include "engine/core/handle_list.h"

#include <win/kernel.h>

#include <new>

#include "common/handle_object.h"

namespace vn::engine {

bool HandleList::Init(uint16_t step) {
    count_ = 0;
    step_ = step;
    capacity_ = 0;
    hasArray_ = false;
    try {
        entries_.assign(step, 0);
    } catch (const std::bad_alloc&) {
        entries_.clear();
        return false;
    }
    // Set only after the allocation succeeded, so a failed Init leaves a list that Append can
    // still start.
    capacity_ = step;
    hasArray_ = true;
    return true;
}

bool HandleList::Append(uint16_t h) {
    if (count_ == UINT16_MAX) return false;
    if (!hasArray_ || count_ >= capacity_) {
        // A step of 0 would never grow; such a list grows one entry at a time.
        uint32_t grown = uint32_t{hasArray_ ? capacity_ : 0u} + (step_ ? step_ : 1u);
        // The sum is made in 32 bits so that it cannot wrap: capacity 65530 with step 10 gives
        // 65540, cut to 65535.
        if (grown > UINT16_MAX) grown = UINT16_MAX;
        try {
            entries_.resize(grown, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity_ = static_cast<uint16_t>(grown);
        hasArray_ = true;
    }
    entries_[count_] = h;
    ++count_;
    return true;
}

uint16_t HandleList::Get(uint16_t i) const {
    if (!hasArray_ || i == 0 || i > count_) return 0;
    return entries_[i - 1];
}

uint16_t HandleList::Find(uint16_t h) const {
    if (!hasArray_ || h == 0) return 0;
    for (uint16_t i = 0; i < count_; ++i)
        if (entries_[i] == h) return static_cast<uint16_t>(i + 1);
    return 0;
}

void HandleList::Delete(uint16_t i) {
    if (!hasArray_ || i == 0 || i > count_) return;
    // Position i is one past the removed entry's index: deleting 1 from 7, 8, 9 moves 8 and 9
    // down, then the last slot is zeroed.
    for (uint16_t k = i; k < count_; ++k) entries_[k - 1] = entries_[k];
    entries_[count_ - 1] = 0;
    --count_;
}

void HandleList::Clear() { count_ = 0; }

void HandleList::FreeArray() {
    std::vector<uint16_t>().swap(entries_);
    count_ = 0;
    capacity_ = 0;
    hasArray_ = false;
}

void HandleList::FreeAllEntries() {
    if (!hasArray_) return;
    for (uint16_t i = 0; i < count_; ++i) {
        uint16_t h = entries_[i];
        if (h == 0) continue;
        if (!FreeHandleObject(h)) GlobalFree(h);
        // Zeroed so that a second call does not free the same handle again.
        entries_[i] = 0;
    }
}

}  // namespace vn::engine
