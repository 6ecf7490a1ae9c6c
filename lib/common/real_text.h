#ifndef COMMON_REAL_TEXT_H_
#define COMMON_REAL_TEXT_H_

// Reals as the shortest decimal text that reads back to the same value at
// a given precision: the value of an 80-bit field in full, a value that
// came from single precision as that float, a table cell's few digits as
// the double they parse to ("12.5" for the cell " 12.50"). Plain notation
// ("1500", "0.25") where it is no longer than the exponent form ("1e+30"),
// "nan", "inf" and "-inf" for values that are not finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/numbers.h"

namespace annals {

enum class RealPrecision { kExtended, kDouble, kSingle };

// Room for any text FormatShortest writes.
inline constexpr size_t kShortestBufferSize = 64;

// Writes the text of `x` at `precision` into `buffer` and returns its
// length.
size_t FormatShortest(char* buffer, const ExtendedReal& x,
                      RealPrecision precision);

// `x` rounded to a double, as static_cast<double> rounds it, taken apart
// from its bytes where the result is a normal double (quicker than the
// FPU, which stalls on a value just written as bytes).
inline double ToDouble(const ExtendedReal& x) {
  static_assert(std::numeric_limits<ExtendedReal>::digits == 64);
  uint64_t mantissa;
  uint16_t top;
  std::memcpy(&mantissa, &x, sizeof mantissa);
  std::memcpy(&top, reinterpret_cast<const char*>(&x) + 8, sizeof top);
  const int exponent = (top & 0x7FFF) - 16383 + 1023;
  // A normal value of the 80-bit form (integer bit set) that rounds to a
  // normal double: its 63 bits of fraction rounded to 52, to the nearest,
  // ties to even; a carry goes on into the exponent, to infinity too.
  if ((mantissa >> 63) != 0 && exponent >= 1 && exponent <= 2046) {
    const uint64_t fraction = mantissa & ~(uint64_t{1} << 63);
    uint64_t kept = fraction >> 11;
    const uint64_t rest = fraction & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ++kept;
    const uint64_t bits = (uint64_t{top} >> 15 << 63) +
                          (static_cast<uint64_t>(exponent) << 52) + kept;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
  }
  return static_cast<double>(x);
}

// Whether `x` is finite at `precision`: a value of an 80-bit field beyond
// the range of a double ("1e999" in a table cell) is not.
inline bool IsFiniteAt(const ExtendedReal& x, RealPrecision precision) {
  switch (precision) {
    // A value rounds to a finite float below the point half an ulp beyond
    // the largest one; compared there without being rounded, which is
    // slower (and a NaN compares as not below).
    case RealPrecision::kSingle:
      return std::fabs(x) < 0x1.ffffffp+127L;
    case RealPrecision::kDouble:
      return std::isfinite(ToDouble(x));
    case RealPrecision::kExtended:
      break;
  }
  return std::isfinite(x);
}

}  // namespace annals

#endif  // COMMON_REAL_TEXT_H_
