// Two computations of the same CRC-32.
//
// Tables (slicing by 8): eight bytes per step through eight 256-entry
// tables; works everywhere.
//
// Folding (x86-64 with PCLMULQDQ): the message is a polynomial over GF(2)
// and its CRC depends only on its remainder modulo P. A 128-bit block A
// followed by d more bits of message counts as A * x^d; with A = L * x^64 + H
// (L the block's first eight bytes) that is congruent to
//     L * (x^(d+32) mod P) * x^32  +  H * (x^(d-32) mod P) * x^32,
// a product of two carry-less 64 x 32-bit multiplications that fits in 128
// bits again and so can be added (xor) into the block d bits further on.
// Four blocks are carried side by side (d = 512) over the bulk of the bytes,
// then folded into one (d = 128). The one block left is an ordinary 16-byte
// message whose CRC register, continued over the last bytes, is the CRC of
// the whole: those go through the tables, so no reduction modulo P is
// written out. In the bit order of a reflected CRC the constants are the
// 32-bit remainders reversed and shifted left by one (FoldConstant).
#include "engine/query/crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vn::engine {

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr CrcTables kCrc;

// The CRC register c (no initial or final inversion) carried over the bytes.
uint32_t TableRegister(uint32_t c, const uint8_t* p, std::size_t size) {
    while (size >= 8) {
        const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                 uint32_t{p[3]} << 24);
        const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 |
                            uint32_t{p[7]} << 24;
        c = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
            kCrc.t[4][lo >> 24] ^ kCrc.t[3][hi & 0xFF] ^ kCrc.t[2][(hi >> 8) & 0xFF] ^
            kCrc.t[1][(hi >> 16) & 0xFF] ^ kCrc.t[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size-- > 0) c = kCrc.t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#if defined(__x86_64__)

// x^n mod P (P = x^32 + 0x04C11DB7), bit-reversed into 32 bits and shifted
// left by one: the multiplier that moves a reflected 64-bit half n - 32 bits
// on.
constexpr uint64_t FoldConstant(unsigned n) {
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7u;
    }
    uint64_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit)
        if ((r >> bit) & 1) reversed |= uint64_t{1} << (31 - bit);
    return reversed << 1;
}

constexpr long long kBy512Low = static_cast<long long>(FoldConstant(512 + 32));
constexpr long long kBy512High = static_cast<long long>(FoldConstant(512 - 32));
constexpr long long kBy128Low = static_cast<long long>(FoldConstant(128 + 32));
constexpr long long kBy128High = static_cast<long long>(FoldConstant(128 - 32));

// Fewer bytes than this go through the tables: the set-up of the folding
// and its last 16 bytes through the tables cost more than it saves.
constexpr std::size_t kFoldMinimum = 64;

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i block, __m128i constants,
                                                     __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(block, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul"))) inline __m128i Load(const uint8_t* p) {
    __m128i block;
    std::memcpy(&block, p, sizeof block);
    return block;
}

// The CRC register c carried over at least kFoldMinimum bytes.
__attribute__((target("pclmul"))) uint32_t FoldedRegister(uint32_t c, const uint8_t* p,
                                                          std::size_t size) {
    // Low half: the multiplier of a block's first eight bytes; high half:
    // of its last eight.
    const __m128i by512 = _mm_set_epi64x(kBy512High, kBy512Low);
    const __m128i by128 = _mm_set_epi64x(kBy128High, kBy128Low);
    // The register goes into the message's first four bytes.
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        x0 = Fold(x0, by512, Load(p));
        x1 = Fold(x1, by512, Load(p + 16));
        x2 = Fold(x2, by512, Load(p + 32));
        x3 = Fold(x3, by512, Load(p + 48));
        p += 64;
        size -= 64;
    }
    x0 = Fold(x0, by128, x1);
    x0 = Fold(x0, by128, x2);
    x0 = Fold(x0, by128, x3);
    while (size >= 16) {
        x0 = Fold(x0, by128, Load(p));
        p += 16;
        size -= 16;
    }
    uint8_t block[16];
    std::memcpy(block, &x0, sizeof block);
    return TableRegister(TableRegister(0, block, sizeof block), p, size);
}

bool CanFold() {
    static const bool can = [] {
        __builtin_cpu_init();  // may run before the constructors that would do it
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return can;
}

#endif

}  // namespace

uint32_t Crc32ByTable(uint32_t crc, const void* data, std::size_t size) {
    return ~TableRegister(~crc, static_cast<const uint8_t*>(data), size);
}

bool Crc32ByFolding(uint32_t& crc, const void* data, std::size_t size) {
#if defined(__x86_64__)
    if (!CanFold()) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~(size >= kFoldMinimum ? FoldedRegister(~crc, p, size) : TableRegister(~crc, p, size));
    return true;
#else
    (void)crc;
    (void)data;
    (void)size;
    return false;
#endif
}

uint32_t Crc32(uint32_t crc, const void* data, std::size_t size) {
    if (Crc32ByFolding(crc, data, size)) return crc;
    return Crc32ByTable(crc, data, size);
}

}  // namespace vn::engine
