// CRC-32 as the journal uses it: ISO-HDLC (IEEE 802.3), polynomial
// 0x04C11DB7 taken reflected (0xEDB88320), initial value and final xor
// 0xFFFFFFFF. Crc32(Crc32(0, a), b) is the CRC of a followed by b.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vn::engine {

// The CRC of the bytes, continued from crc (0 to start). Folds the bytes
// with carry-less multiplication where the processor has it, else reads
// them through tables; both give the same results.
uint32_t Crc32(uint32_t crc, const void* data, std::size_t size);

// The two ways Crc32 may take, for tests that compare them.
uint32_t Crc32ByTable(uint32_t crc, const void* data, std::size_t size);
// False when this processor cannot fold (crc is then left alone).
bool Crc32ByFolding(uint32_t& crc, const void* data, std::size_t size);

}  // namespace vn::engine
