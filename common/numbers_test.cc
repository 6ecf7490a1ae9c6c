/*
 * Checks the conversions between text and numbers both ways: parsing integers and reals, and
 * writing reals with a fixed number of decimals. The larger tests walk a table of cases with
 * EXPECT_EQ, so a failing row is reported with its input and later rows still run. Reals are
 * compared without tolerance, and some expected digits hold just where long double has a 64-bit
 * mantissa.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace annals {
namespace {

// Text that breaks the rule or leaves the int32_t range gives 0, so the result alone cannot tell
// "0" from bad input. The sign stands before the $ of a hexadecimal number: "-$10" is -16.
// "$FFFFFFFF" is out of range and does not wrap to -1.
TEST(ParseIntegerTest, FollowsTheTextToNumberRule) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},
      {" +12", 12},
      {"  -7", -7},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"", 0},
      {" ", 0},
      {"+", 0},
      {"$", 0},
      {"12abc", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"12.50", 0},
      {"0x1F", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", 0},
      {"\t5", 0},
      {"007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << "text: \"" << c.text << '"';
  }
}

// A digit on one side of the point is enough, so ".5" and "5." pass while "." gives 0. An overflow
// such as "1e99999" gives 0 too, not infinity.
TEST(ParseRealTest, FollowsTheTextToNumberRule) {
  struct Case {
    const char* text;
    long double value;
  } cases[] = {
      {"12.5", 12.5L}, {" 12.50", 12.5L}, {"-0.25", -0.25L}, {"+3", 3},
      {"1e3", 1000},   {"1E+3", 1000},    {"25e-2", 0.25L},  {".5", 0.5L},
      {"5.", 5},       {"-.5", -0.5L},    {"", 0},           {".", 0},
      {"e3", 0},       {"1e", 0},         {"1e+", 0},        {"12abc", 0},
      {"1.5 ", 0},     {"-", 0},          {"1,5", 0},        {"$10", 0},
      {"1e99999", 0},  {"0.1", 0.1L},     {"100", 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseReal(c.text), c.value) << "text: \"" << c.text << '"';
  }
}

TEST(ParseRealTest, LongNumbersRoundCorrectly) {
  EXPECT_EQ(ParseReal("123456789012345678901234567890"),
            1.2345678901234567890123456789e29L);
  // The second text exceeds 1 by 1e-29, far less than half the gap of about 1.1e-19 to the next
  // extended value, so it must give exactly 1.
  EXPECT_EQ(ParseReal("0.000000000000000000000000000001"), 1e-30L);
  EXPECT_EQ(ParseReal("1.00000000000000000000000000001"), 1.0L);
}

// 1.125 and 2.5 are stored exactly and go to 1.13 and 3, where rounding half to even would give
// 1.12 and 2. A negative value that rounds to zero keeps its sign, but negative zero is written
// without one.
TEST(FormatFixedTest, RoundsTiesAwayFromZeroOnTheExactValue) {
  struct Case {
    long double value;
    int decimals;
    const char* text;
  } cases[] = {
      {5, 2, "5.00"},
      {0.5L, 2, "0.50"},
      {1.125L, 2, "1.13"},  // an exact tie
      {-1.125L, 2, "-1.13"},
      {0.125L, 2, "0.13"},
      {2.5L, 0, "3"},
      {-2.5L, 0, "-3"},
      {1.005, 2, "1.00"},   // the double nearest 1.005 lies below it
      {1.015L, 2, "1.01"},  // the extended nearest 1.015 lies below it
      {0, 2, "0.00"},
      {-0.0L, 2, "0.00"},
      {-0.001L, 2, "-0.00"},
      {-0.5L, 2, "-0.50"},
      {1234.5L, 2, "1234.50"},
      {987.75L, 2, "987.75"},
      {0.004999L, 2, "0.00"},
      {0.005L, 2, "0.00"},  // the extended nearest 0.005 lies below it
      {0.0050001L, 2, "0.01"},
      {999.99500001L, 2, "1000.00"},
      {0.375L, 2, "0.38"},
      {1e20L, 2, "100000000000000000000.00"},
      {18446744073709551616.0L, 0, "18446744073709551616"},
      {1e-30L, 2, "0.00"},
      {12, 0, "12"},
      {3.14159L, 4, "3.1416"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text)
        << "value " << static_cast<double>(c.value) << " decimals "
        << c.decimals;
  }
}

// The buffer form takes the values below 2^63 with up to 4 decimals and
// declines the rest; on hundredths (never an exact tie at 2 or more
// decimals) it agrees with the C library's rounding.
TEST(FormatFixedTest, FastFormAgreesWithTheLibraryAndDeclinesTheRest) {
  char fast[kFixedBufferSize];
  char expected[64];
  // 997 shares no factor with 100, so k takes all endings from 00 to 99. The longest text has six
  // digits, a point and four decimals, 11 characters, which fits the cell of 12 and keeps the
  // padding length from wrapping.
  for (int32_t k = -300000; k <= 30000000; k += 997) {
    for (int decimals : {2, 3, 4}) {
      long double x = k / 100.0L;
      size_t n = FormatFixedFast(fast, x, decimals);
      std::snprintf(expected, sizeof expected, "%.*Lf", decimals, x);
      ASSERT_EQ(std::string(fast, n), expected) << k << " " << decimals;
      char cell[12];
      ASSERT_TRUE(FormatFixedRight(cell, sizeof cell, x, decimals));
      std::string right(sizeof cell - n, ' ');
      ASSERT_EQ(std::string(cell, sizeof cell), right + expected);
      // With one character too few the call must fail and write nothing; the # fill would show a
      // stray byte.
      std::memset(cell, '#', sizeof cell);
      ASSERT_FALSE(FormatFixedRight(cell, n - 1, x, decimals));
      ASSERT_EQ(std::string(cell, sizeof cell), std::string(sizeof cell, '#'));
    }
  }
  EXPECT_EQ(
      std::string(
          fast, FormatFixedFast(
                    fast, -std::numeric_limits<long double>::denorm_min(), 2)),
      "-0.00");
  EXPECT_EQ(std::string(fast, FormatFixedFast(fast, 1e18L, 0)),
            "1000000000000000000");
  EXPECT_EQ(FormatFixedFast(fast, 18446744073709551616.0L, 0), 0u);
  EXPECT_EQ(FormatFixedFast(fast, 1.5L, 5), 0u);
  EXPECT_EQ(FormatFixedFast(fast, INFINITY, 2), 0u);
  EXPECT_EQ(FormatFixedFast(fast, NAN, 2), 0u);
}

// The digits of 1/3 leave the row of threes after 19 places because the stored binary value is
// written out, not padded.
TEST(FormatFixedTest, HugeValuesAreWrittenInFull) {
  std::string text = FormatFixed(std::ldexp(1.0L, 100), 2);
  EXPECT_EQ(text, "1267650600228229401496703205376.00");
  EXPECT_EQ(FormatFixed(-std::ldexp(1.0L, 70), 0), "-1180591620717411303424");
  EXPECT_EQ(FormatFixed(1.0L / 3, 25), "0.3333333333333333333423684");
}

TEST(FormatFixedTest, NonFiniteValuesHaveNames) {
  EXPECT_EQ(FormatFixed(INFINITY, 2), "Inf");
  EXPECT_EQ(FormatFixed(-INFINITY, 2), "-Inf");
  EXPECT_EQ(FormatFixed(NAN, 2), "NaN");
}

TEST(AppendIntegerTest, WritesSignAndDigits) {
  std::string s;
  AppendInteger(s, -32768);
  s += ' ';
  AppendInteger(s, 0);
  s += ' ';
  // INT64_MIN has no positive counterpart in int64_t, so negating it before writing the digits
  // would overflow.
  AppendInteger(s, INT64_MIN);
  EXPECT_EQ(s, "-32768 0 -9223372036854775808");
}

}  // namespace
}  // namespace annals
