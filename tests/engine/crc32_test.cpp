// The CRC-32: known check values, and the folding computation against the
// table one over many lengths, alignments, starting values and splits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/query/crc32.h"

namespace vn::engine {
namespace {

// A bit at a time, straight from the definition.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* p, std::size_t size) {
    // Inverting on the way in and out lets a finished CRC serve as the start for the next bytes; 0
    // begins a new message.
    uint32_t c = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= p[i];
        // The lowest bit goes first, so the polynomial is in its reflected form and the register
        // shifts right.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

TEST(Crc32, KnownValues) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(0, check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32ByTable(0, check.data(), check.size()), 0xCBF43926u);
    // An empty piece must hand the starting value back unchanged, as ~~crc does in BitwiseCrc, or
    // chained calls would break.
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
    EXPECT_EQ(Crc32(0x12345678u, nullptr, 0), 0x12345678u);
    const std::vector<uint8_t> zeros(4096, 0);
    EXPECT_EQ(Crc32(0, zeros.data(), zeros.size()), BitwiseCrc(0, zeros.data(), zeros.size()));
    const std::vector<uint8_t> ones(1000, 0xFF);
    EXPECT_EQ(Crc32(0, ones.data(), ones.size()), BitwiseCrc(0, ones.data(), ones.size()));
}

TEST(Crc32, TheTablesMatchTheDefinition) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(600);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // Steps of 7 reach every remainder modulo 8 and 16, so tails of each such length are met.
    for (std::size_t size = 0; size <= bytes.size(); size += 7)
        for (uint32_t start : {0u, 0xFFFFFFFFu, 0x9E3779B9u})
            ASSERT_EQ(Crc32ByTable(start, bytes.data(), size), BitwiseCrc(start, bytes.data(), size))
                << size;
}

TEST(Crc32, FoldingMatchesTheTablesOverLengthsAndAlignments) {
    uint32_t probe = 0;
    if (!Crc32ByFolding(probe, "x", 1)) GTEST_SKIP() << "this processor cannot fold";
    std::mt19937 random(5);
    std::vector<uint8_t> storage(4096 + 64);
    for (uint8_t& b : storage) b = static_cast<uint8_t>(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        // Sixteen consecutive offsets meet each alignment modulo 16, wherever the vector's storage
        // begins.
        const uint8_t* p = storage.data() + offset;
        for (std::size_t size = 0; size <= 1100; ++size) {
            const uint32_t start = offset % 3 == 0 ? 0u : static_cast<uint32_t>(random());
            // folded carries the starting value in and the result out, so it is set afresh for
            // each call.
            uint32_t folded = start;
            ASSERT_TRUE(Crc32ByFolding(folded, p, size));
            ASSERT_EQ(folded, Crc32ByTable(start, p, size)) << "size " << size << " offset " << offset;
        }
    }
    // These lengths sit at or next to multiples of 64: 4033 is 63 * 64 + 1, while 4095 and 2111
    // leave a remainder of 63.
    for (std::size_t size : {4096u, 4095u, 4033u, 2048u + 63u}) {
        uint32_t folded = 0;
        ASSERT_TRUE(Crc32ByFolding(folded, storage.data() + 3, size));
        ASSERT_EQ(folded, Crc32ByTable(0, storage.data() + 3, size)) << size;
    }
}

TEST(Crc32, ASplitMessageGivesTheCrcOfTheWhole) {
    std::mt19937 random(9);
    std::vector<uint8_t> bytes(1 << 20);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const uint32_t whole = Crc32ByTable(0, bytes.data(), bytes.size());
    EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), whole);
    for (int round = 0; round < 200; ++round) {
        // Both ends are included, so either part may be empty; a cut at 0 makes first 0 and leaves
        // the whole message to the second call.
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, bytes.size())(random);
        const uint32_t first = Crc32(0, bytes.data(), cut);
        ASSERT_EQ(Crc32(first, bytes.data() + cut, bytes.size() - cut), whole) << cut;
    }
}

// Messages that differ in one bit never share a CRC (a CRC finds every
// one-bit error), so a fold that loses any bit position shows here.
TEST(Crc32, EveryBitOfALongMessageCounts) {
    std::vector<uint8_t> bytes(256, 0);
    const uint32_t base = Crc32(0, bytes.data(), bytes.size());
    for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        const uint32_t flipped = Crc32(0, bytes.data(), bytes.size());
        ASSERT_NE(flipped, base) << bit;
        ASSERT_EQ(flipped, Crc32ByTable(0, bytes.data(), bytes.size())) << bit;
        // The same XOR restores the bit, so each message differs from the zero one in a single
        // place.
        bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    }
}

}  // namespace
}  // namespace vn::engine
