/*
 * Holds the number parsers and formatters to tables of worked values, and the cell readers to the
 * parsers. The parser tables come first because the cell tests use ParseInteger and ParseReal as
 * their reference: ExpectCellAsText trims a cell, parses it, and wants the same value from the
 * readers that get the cell untrimmed. Reals from cells are compared by their bits, which assumes
 * the 10-byte extended long double. The formatting tests compare with literal texts, and the
 * buffer forms with snprintf.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace annals {
namespace {

// Text that is not wholly a number gives 0, so a caller cannot tell it from a written zero. Range
// is checked on the signed value: 2147483648 passes only with a minus, and $FFFFFFFF is
// 4294967295, hence 0 and not -1.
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

// A digit is needed in the mantissa and, after an "e", in the exponent: "5." and ".5" count, "."
// and "1e+" give 0. Overflow gives 0 too, not infinity, and "$10" is no real although ParseInteger
// reads it as 16.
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
    // The comparison is exact, so "0.1" must give the extended nearest 0.1; the double nearest it,
    // widened, would fail.
    EXPECT_EQ(ParseReal(c.text), c.value) << "text: \"" << c.text << '"';
  }
}

TEST(ParseRealTest, LongNumbersRoundCorrectly) {
  EXPECT_EQ(ParseReal("123456789012345678901234567890"),
            1.2345678901234567890123456789e29L);
  EXPECT_EQ(ParseReal("0.000000000000000000000000000001"), 1e-30L);
  // The excess of 1e-29 is far below half the step between extendeds just above 1 (2^-63, about
  // 1.1e-19), so the result is exactly 1.
  EXPECT_EQ(ParseReal("1.00000000000000000000000000001"), 1.0L);
}

// The text that ParseInteger and ParseReal are given for a cell: its
// blanks at both ends removed.
std::string_view TrimmedCell(std::string_view cell) {
  while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
  while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
  // Only spaces are cut. A tab stays and makes the parsers give 0, and a cell of blanks ends as
  // the empty text, also 0.
  return cell;
}

// The 10 bytes of an extended real: equal values with other bits (0 and
// -0) differ.
bool SameBits(long double a, long double b) {
  // A long double takes up more than 10 bytes in memory; the rest is padding with no defined
  // content, so comparing sizeof(long double) bytes could fail on equal values.
  return std::memcmp(&a, &b, 10) == 0;
}

void ExpectCellAsText(std::string_view cell) {
  const std::string_view text = TrimmedCell(cell);
  EXPECT_EQ(ParseCellInteger(cell), ParseInteger(text))
      << "cell: \"" << cell << '"';
  const long double slow = ParseReal(text);
  const long double fast = ParseCellReal(cell);
  // The message shows doubles, so two extendeds that differ in their last bits can print alike
  // here.
  EXPECT_TRUE(SameBits(fast, slow))
      << "cell: \"" << cell << "\" " << static_cast<double>(fast) << " vs "
      << static_cast<double>(slow);
  // The reader for a field's decimals, also when the cell has others.
  for (int decimals = 0; decimals <= 6; ++decimals) {
    // The number of decimals is a hint and must not change the value: "12.50" is 12.5 whether 0 or
    // 6 is passed.
    const long double of_field = ParseCellReal(cell, decimals);
    EXPECT_TRUE(SameBits(of_field, slow))
        << "cell: \"" << cell << "\", " << decimals
        << " decimals: " << static_cast<double>(of_field) << " vs "
        << static_cast<double>(slow);
  }
}

TEST(ParseCellTest, GivesTheValuesOfTheTrimmedText) {
  // Views, because two cells hold null bytes and must give their length; a plain literal would end
  // at the first null. The literal "\0\0" is kept apart from "1.50" because "\01" would be read as
  // one octal escape.
  const std::string_view cells[] = {
      "",
      " ",
      "       ",
      "  12.50",
      "-12.50",
      "   -0.00",
      "    0.00",
      "0",
      "-0",
      "  -",
      " - 5",
      "-",
      ".",
      "-.",
      " .5",
      "5.",
      "  5. ",
      "999.99",
      "-99.99",
      "*******",
      "**.**",
      "1.5.2",
      "1..5",
      "+3.25",
      " +3",
      "1e3",
      "  1E+3  ",
      "12abc",
      "1,5",
      "$10",
      "$FF",
      " 12 34",
      "1 .5",
      "\t5",
      "007.50",
      "2147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "999999999",
      "1000000000",
      "123456789012345678",
      "1234567890123456789",
      "99999999999999999999.99",
      "0.000000000000000001",
      "0.0000000000000000001",
      "-000000000000000000000001.5",
      "123456789012345678901234567890",
      "   .",
      "00000",
      // Cells of at most 8 bytes as fields of decimals hold them, and
      // near-misses of that form.
      "   1.50",
      "1234.56",
      "12345.67",
      "-1234.56",
      "-0.01",
      "  .50",
      " -.50",
      "  -1.5",
      "1.505",
      "- 1.50",
      "1-2.00",
      " 1 2.00",
      "  12.5 ",
      "  12.x5",
      "  1/.50",
      "  :1.50",
      {"\0\0"
       "1.50",
       6},
      {"1.50\0", 5},
      "\xb1"
      ".50",
      "   1\xb0"
      ".50",
      "99999.99",
      "-9999.99",
      "00000.00",
      "  .",
      "  -.",
      " ..50",
      "  1..5",
      "-",
      "--1.50",
      "+12.50",
  };
  // Among the near-misses are '/' and ':', the neighbours of '0' and '9', and 0xB1, which is '1'
  // with the top bit set. A digit test that is off by one or masks bits would accept them.
  for (std::string_view cell : cells) ExpectCellAsText(cell);
}

TEST(ParseCellTest, AgreesOverGeneratedCells) {
  // Cells of the characters that numbers are made of, and right-justified
  // numbers of up to 22 digits with 0 to 4 decimals, as tables hold them.
  uint64_t state = 88172645463325252u;
  // A xorshift generator with a fixed seed, so a failing cell turns up again on the next run. The
  // state must not start at 0, which the shifts would keep at 0.
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  static constexpr char kAlphabet[] = "  0123456789-.+*eE$";
  for (int i = 0; i < 200000; ++i) {
    // About half the widths are 1 to 8 and the others 1 to 24, so short cells are well covered.
    const size_t width = 1 + next() % (next() % 2 == 0 ? 8 : 24);
    std::string cell;
    if (next() % 2 == 0) {
      for (size_t k = 0; k < width; ++k) {
        cell += kAlphabet[next() % (sizeof kAlphabet - 1)];
      }
    } else {
      const int decimals = static_cast<int>(next() % 5);
      // The shift by 0 to 63 bits spreads the lengths from 1 to 20 digits; unshifted, nearly all
      // numbers would have 19 or 20.
      std::string digits = std::to_string(next() >> (next() % 64));
      if (next() % 3 == 0) digits += std::to_string(next());
      if (decimals > 0) {
        // Zeros are put in front until a digit is left before the point: "7" with 2 decimals
        // becomes "007", then "0.07".
        while (digits.size() <= static_cast<size_t>(decimals)) {
          digits.insert(0, "0");
        }
        digits.insert(digits.size() - decimals, ".");
      }
      if (next() % 2 == 0) digits.insert(0, "-");
      // Digits longer than the width are kept whole. The test before the subtraction matters, as
      // the unsigned difference would wrap to a huge count of blanks.
      cell =
          std::string(width > digits.size() ? width - digits.size() : 0, ' ') +
          digits;
      if (next() % 8 == 0) cell += "  ";
      // A near-miss: one byte of it changed.
      if (next() % 4 == 0) {
        cell[next() % cell.size()] = kAlphabet[next() % (sizeof kAlphabet - 1)];
      }
    }
    ExpectCellAsText(cell);
  }
}

// Rounding looks at the stored binary value, so only numbers such as 1.125 are true ties. The
// minus goes by the value and not by the sign bit: -0.0 gives "0.00", but -0.001 gives "-0.00".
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
  // The values run from -3000 to just under 300000. The step of 997 shares no factor with 100, so
  // the hundredths take on all their values.
  for (int32_t k = -300000; k <= 30000000; k += 997) {
    for (int decimals : {2, 3, 4}) {
      long double x = k / 100.0L;
      size_t n = FormatFixedFast(fast, x, decimals);
      std::snprintf(expected, sizeof expected, "%.*Lf", decimals, x);
      ASSERT_EQ(std::string(fast, n), expected) << k << " " << decimals;
      // The longest text here has 6 digits, a point and 4 decimals, 11 characters, so 12 are
      // enough.
      char cell[12];
      ASSERT_TRUE(FormatFixedRight(cell, sizeof cell, x, decimals));
      std::string right(sizeof cell - n, ' ');
      ASSERT_EQ(std::string(cell, sizeof cell), right + expected);
      // The fill shows any partial write: a cell one character too narrow must be refused and left
      // untouched.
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
  // A length of 0 means declined, which no written number can have.
  EXPECT_EQ(FormatFixedFast(fast, 18446744073709551616.0L, 0), 0u);
  EXPECT_EQ(FormatFixedFast(fast, 1.5L, 5), 0u);
  EXPECT_EQ(FormatFixedFast(fast, INFINITY, 2), 0u);
  EXPECT_EQ(FormatFixedFast(fast, NAN, 2), 0u);
}

TEST(FormatFixedTest, HugeValuesAreWrittenInFull) {
  std::string text = FormatFixed(std::ldexp(1.0L, 100), 2);
  EXPECT_EQ(text, "1267650600228229401496703205376.00");
  EXPECT_EQ(FormatFixed(-std::ldexp(1.0L, 70), 0), "-1180591620717411303424");
  // The digits after the nineteenth 3 belong to the stored extended, not to one third.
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
  // INT64_MIN has no positive counterpart in 64 bits, so plain negation would overflow.
  AppendInteger(s, INT64_MIN);
  EXPECT_EQ(s, "-32768 0 -9223372036854775808");
}

}  // namespace
}  // namespace annals
