// HandleList: the engine's growable, 1-based array of 16-bit handles
// (sessions, catalogs, tables, columns, keys, indexes).
//
// Positions run from 1 to Count(); 0 means "none" both as a position and as a
// handle. The array grows by the list's step whenever it is full; it can be
// freed (after which Get gives 0 and Append starts a new one).
#pragma once

#include <cstdint>
#include <vector>

namespace vn::engine {

class HandleList {
public:
    HandleList() = default;

    // Count 0, capacity = step, array present. False when out of memory.
    bool Init(uint16_t step);

    // Stores h at Count() + 1, growing the array by the step when it is
    // full. False when out of memory or when the list already holds 65535
    // entries.
    bool Append(uint16_t h);
    // The entry at position i, 0 when the array is missing or i is 0 or
    // beyond Count().
    uint16_t Get(uint16_t i) const;
    // The position of the first entry equal to h; 0 if none or if h is 0.
    uint16_t Find(uint16_t h) const;
    // Removes entry i and shifts the later ones down; nothing when i is 0 or
    // beyond Count().
    void Delete(uint16_t i);
    // Count 0; the array is kept.
    void Clear();
    void FreeArray();
    // Frees each non-zero entry (a handle object with its record, any other
    // handle as a global block) and zeroes it; the count stays.
    void FreeAllEntries();

    uint16_t Count() const { return count_; }
    uint16_t Capacity() const { return capacity_; }
    uint16_t Step() const { return step_; }
    bool HasArray() const { return hasArray_; }

private:
    std::vector<uint16_t> entries_;  // sized to the capacity
    uint16_t count_ = 0;
    uint16_t step_ = 0;
    uint16_t capacity_ = 0;
    bool hasArray_ = false;
};

}  // namespace vn::engine
