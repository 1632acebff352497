// The 6-byte real that DB_GETREAL hands out: the 48-bit "Real" layout.
//
//   OFFSET  SIZE  FIELD
//   0       1     exponent e, biased by 129; 0 means the value 0
//   1       5     mantissa m, little-endian: bits 0-38 the fraction f,
//                 bit 39 (the top bit of byte 5) the sign s
//
// value = (-1)^s x (1 + f / 2^39) x 2^(e - 129). The range is about
// 2.9e-39 to 1.7e38 in magnitude; 39 fraction bits give 11 to 12 digits.
#pragma once

#include <array>
#include <cstdint>

namespace vn::engine {

using Real48 = std::array<uint8_t, 6>;

// The nearest 6-byte real (ties to even). Magnitudes below the smallest give
// 0; false (and `out` all zeros) for a value beyond the largest or not a
// number.
bool EncodeReal48(double value, Real48& out);
// The value of a 6-byte real.
double DecodeReal48(const Real48& in);

}  // namespace vn::engine
