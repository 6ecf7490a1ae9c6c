#ifndef COMMON_REAL_TEXT_H_
#define COMMON_REAL_TEXT_H_

// Reals as the shortest decimal text that reads back to the same value at
// a given precision: the value of an 80-bit field in full, a value that
// came from single precision as that float, a table cell's few digits as
// the double they parse to ("12.5" for the cell " 12.50"). Plain notation
// ("1500", "0.25") where it is no longer than the exponent form ("1e+30"),
// "nan", "inf" and "-inf" for values that are not finite.

#include <cstddef>

#include "common/numbers.h"

namespace annals {

enum class RealPrecision { kExtended, kDouble, kSingle };

// Room for any text FormatShortest writes.
inline constexpr size_t kShortestBufferSize = 64;

// Whether `x` is finite at `precision`: a value of an 80-bit field beyond
// the range of a double ("1e999" in a table cell) is not.
bool IsFiniteAt(const ExtendedReal& x, RealPrecision precision);

// `x` rounded to a double, as static_cast<double> rounds it, taken apart
// from its bytes where the result is a normal double (quicker than the
// FPU, which stalls on a value just written as bytes).
double ToDouble(const ExtendedReal& x);

// Writes the text of `x` at `precision` into `buffer` and returns its
// length.
size_t FormatShortest(char* buffer, const ExtendedReal& x,
                      RealPrecision precision);

}  // namespace annals

#endif  // COMMON_REAL_TEXT_H_
