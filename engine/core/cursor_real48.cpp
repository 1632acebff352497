/*
 * Converts doubles to the 6-byte real and back. Encoding splits the value with frexp, rounds it to
 * 40 significant bits and packs exponent, fraction and sign; decoding undoes these steps. Both
 * directions share the bias and bit counts below, so changing one of these changes the stored
 * layout for both.
 */
#include "engine/core/cursor_real48.h"

#include <cmath>

namespace vn::engine {

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kSignBit = uint64_t{1} << kFractionBits;

}  // namespace

bool EncodeReal48(double value, Real48& out) {
    out.fill(0);
    if (std::isnan(value) || std::isinf(value)) return false;
    if (value == 0) return true;
    const bool negative = value < 0;
    int exponent = 0;
    // |value| = fraction x 2^exponent with fraction in [0.5, 1).
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // 1.f x 2^(exponent - 1): 40 significant bits with the leading one.
    double scaled = std::ldexp(fraction, kFractionBits + 1);
    uint64_t mantissa = static_cast<uint64_t>(std::nearbyint(scaled));
    int biased = exponent - 1 + kBias;
    // Rounding can reach 2^40, one bit too many; halving it and raising the exponent keeps the
    // value.
    if (mantissa >> (kFractionBits + 1)) {  // rounded up to the next power of two
        mantissa >>= 1;
        ++biased;
    }
    if (biased < 1) return true;  // too small: 0
    if (biased > 255) return false;
    // Drops the leading one, which decoding adds back: 1.0 becomes exponent byte 129 and five zero
    // bytes.
    uint64_t bits = mantissa & (kSignBit - 1);
    if (negative) bits |= kSignBit;
    out[0] = static_cast<uint8_t>(biased);
    for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return true;
}

double DecodeReal48(const Real48& in) {
    if (in[0] == 0) return 0;
    uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) bits |= static_cast<uint64_t>(in[1 + i]) << (8 * i);
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(bits & (kSignBit - 1)), -kFractionBits);
    const double value = std::ldexp(mantissa, in[0] - kBias);
    return (bits & kSignBit) ? -value : value;
}

}  // namespace vn::engine
