#include "common/real_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace annals {
namespace {

std::string Shortest(long double x) {
  char buffer[kShortestBufferSize];
  return std::string(buffer,
                     FormatShortest(buffer, x, RealPrecision::kExtended));
}

std::string Reference(long double x) {
  char buffer[kShortestBufferSize];
  // Given no format or precision, std::to_chars writes the shortest text that reads back to x, and
  // the plain form wins a tie in length.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

TEST(RealText, FiniteAtThePrecisionItIsWrittenAt) {
  constexpr auto kE = RealPrecision::kExtended;
  constexpr auto kD = RealPrecision::kDouble;
  constexpr auto kS = RealPrecision::kSingle;
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  struct {
    long double x;
    RealPrecision precision;
    bool finite;
  } cases[] = {
      {1e999L, kE, true}, {1e999L, kD, false}, {-1e999L, kD, false},
      {1e300L, kD, true}, {1e300L, kS, false}, {1e38L, kS, true},
      {inf, kE, false},   {-inf, kS, false},   {nan, kD, false},
      {-12.5L, kS, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFiniteAt(c.x, c.precision), c.finite)
        << Reference(c.x) << " at " << static_cast<int>(c.precision);
  }
}

// Every 80-bit pattern, also those the FPU does not support (unnormals,
// pseudo-infinities), values of every rounding case and those next to the
// limits: rounded to a double as the FPU rounds, and finite as the
// rounded value is.
TEST(RealText, RoundedAndFiniteAsTheFpuTells) {
  std::vector<long double> values = {
      std::numeric_limits<double>::max(), std::numeric_limits<float>::max(),
      0x1.fffffffffffff8p+1023L, 0x1.ffffffp+127L};
  // n is taken before the loop, as each pass appends two values that must not get neighbours in
  // turn.
  for (size_t i = 0, n = values.size(); i < n; ++i) {
    values.push_back(std::nextafter(values[i], 0.0L));
    values.push_back(std::nextafter(values[i], 1e4000L));
  }
  // Halfway and next to halfway between two doubles, below and above.
  for (long double base : {1.0L, 1.5L, 12.5L, 1e300L, 1e-300L, -3.0L}) {
    const double d = static_cast<double>(base);
    // The midpoint of two neighbouring doubles needs 54 bits, so the 64 of a long double hold it
    // exactly.
    const long double half =
        (static_cast<long double>(d) +
         static_cast<long double>(std::nextafter(d, 1e308))) /
        2;
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0L));
    values.push_back(std::nextafter(half, 1e4000L));
    // Just below 1.0 the fraction is all ones: rounding carries out of the 52 bits into the
    // exponent and must give 1.0.
    values.push_back(std::nextafter(static_cast<long double>(d), 0.0L));
  }
  std::mt19937_64 random(7);
  // Biased by 16383: 0x407E is 2^127, the top exponent of a float, and 0x43FE is 2^1023, that of a
  // double, each followed by the first one beyond; 0x7FFF is the exponent of infinities and NaNs.
  const uint16_t exponents[] = {0,      1,      0x3FFF, 0x407E, 0x407F,
                                0x43FE, 0x43FF, 0x7FFE, 0x7FFF};
  for (int i = 0; i < 200000; ++i) {
    uint64_t mantissa = random();
    if (i % 3 == 0) mantissa &= ~(uint64_t{1} << 63);  // no integer bit
    // Fills the top 24 bits, a whole float mantissa, so that the bits below decide whether
    // rounding carries. It also sets the integer bit again where both conditions hold (i = 0, 15,
    // 30).
    if (i % 5 == 0) mantissa |= 0xFFFFFF0000000000;
    uint16_t top = exponents[i % std::size(exponents)];
    if (i % 7 == 0) top = static_cast<uint16_t>(random());
    if (i % 2 == 0) top |= 0x8000;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &mantissa, 8);
    std::memcpy(bytes + 8, &top, 2);
    long double x;
    std::memcpy(&x, bytes, sizeof x);
    values.push_back(x);
  }
  for (long double x : values) {
    const double expected = static_cast<double>(x);
    const double got = ToDouble(x);
    // Bytes are compared because a NaN never equals itself and == would let -0.0 pass for 0.0.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
        << Reference(x) << ": " << got << " against " << expected;
    EXPECT_EQ(IsFiniteAt(x, RealPrecision::kDouble),
              std::isfinite(static_cast<double>(x)))
        << Reference(x);
    EXPECT_EQ(IsFiniteAt(x, RealPrecision::kSingle),
              std::isfinite(static_cast<float>(x)))
        << Reference(x);
  }
}

// The quick way for reals of few decimals must give std::to_chars's text
// exactly, also where it must leave the choice to it.
TEST(RealText, ExtendedRealsAsStdToChars) {
  // 0.0001 goes on to std::to_chars, as 1e-04 is one character shorter, while 0.00012 stays plain
  // on a tie of 7 characters with 1.2e-04.
  for (long double x : {1.0L,
                        1.09L,
                        1000.0L,
                        1500.0L,
                        12.5L,
                        0.25L,
                        0.1L,
                        -0.1L,
                        -20.0L,
                        999.99L,
                        1e6L,
                        1e5L,
                        123456.0L,
                        0.0001L,
                        0.00012L,
                        0.001L,
                        1e-7L,
                        1e14L,
                        999999999999999.0L,
                        1e15L,
                        1e30L,
                        0.0L,
                        -0.0L,
                        1.0L / 3,
                        2.0L / 3,
                        1e-4L * 3,
                        static_cast<long double>(0.1),
                        static_cast<long double>(1.09f),
                        4.9e-324L}) {
    EXPECT_EQ(Shortest(x), Reference(x)) << static_cast<double>(x);
  }
  std::mt19937_64 random(17);
  // 1e7 is one power past the six decimals the quick way tries: 1.2345678 has to fall through to
  // std::to_chars.
  const long double powers[] = {1, 10, 100, 1000, 1e4L, 1e5L, 1e6L, 1e7L};
  for (int i = 0; i < 200000; ++i) {
    // A few decimals, as the game's values have, and their neighbours.
    int64_t n = static_cast<int64_t>(random() % 100000000) - 50000000;
    long double x = static_cast<long double>(n) / powers[random() % 8];
    if (i % 3 == 1) x = std::nextafter(x, 1e300L);
    // A double widened again, such as that of 0.1, is not the long double nearest to the decimal,
    // so its text can need many more digits.
    if (i % 3 == 2) x = static_cast<long double>(static_cast<double>(x));
    ASSERT_EQ(Shortest(x), Reference(x)) << static_cast<double>(x);
  }
}

}  // namespace
}  // namespace annals
