#include "common/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace annals {
namespace {

constexpr int kMaxFastDecimals = 6;
constexpr long double kPowers[kMaxFastDecimals + 1] = {
    1.0L, 10.0L, 100.0L, 1000.0L, 1e4L, 1e5L, 1e6L};
// Candidates stay well inside the integers a long double holds exactly.
constexpr long double kMaxScaled = 1e15L;

int DigitCount(uint64_t n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// The history's reals mostly have a few decimals (1.09, 1000, 12.5):
// their shortest text is the n / 10^k of fewest decimals k that reads back
// to x. A long double read from the text "n / 10^k" is n / 10^k rounded
// once, which is what one division of the exact n by the exact 10^k gives;
// so the candidate is checked without parsing. Plain notation must be no
// longer than the exponent form. False when any of this fails: std::to_chars,
// which is slow for long doubles, decides.
bool FastShortest(const ExtendedReal& x, char* buffer, size_t* length) {
  if (x == 0) {
    size_t at = 0;
    if (std::signbit(x)) buffer[at++] = '-';
    buffer[at++] = '0';
    *length = at;
    return true;
  }
  if (!std::isfinite(x)) return false;
  long double magnitude = std::fabs(x);
  if (magnitude < 1e-4L || magnitude >= kMaxScaled) return false;
  for (int k = 0; k <= kMaxFastDecimals; ++k) {
    long double scaled = magnitude * kPowers[k];
    if (scaled >= kMaxScaled) return false;
    // Below kMaxScaled two decimals n / 10^k a unit apart are many
    // long doubles apart, and the product is off by far less than half a
    // unit: only the n nearest to it can read back, and if it does, no
    // other decimal of k places does.
    auto n = static_cast<uint64_t>(scaled + 0.5L);
    if (n == 0 || static_cast<long double>(n) / kPowers[k] != magnitude) {
      continue;
    }
    // Significant digits and the exponent of the first one.
    int digits = DigitCount(n);
    uint64_t significant = n;
    int trailing = 0;
    while (significant % 10 == 0) {
      significant /= 10;
      ++trailing;
    }
    int kept = digits - trailing;
    int exponent = digits - 1 - k;
    int sign = std::signbit(x) ? 1 : 0;
    int plain = k == 0 ? digits : (digits > k ? digits + 1 : k + 2);
    int exp_digits = std::abs(exponent) >= 100 ? 3 : 2;
    int scientific = kept + (kept > 1 ? 1 : 0) + 2 + exp_digits;
    if (scientific < plain) return false;
    char* out = buffer;
    if (sign) *out++ = '-';
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, n);
    (void)error;
    int count = static_cast<int>(end - text);
    if (k == 0) {
      for (int i = 0; i < count; ++i) *out++ = text[i];
    } else if (count > k) {
      for (int i = 0; i < count - k; ++i) *out++ = text[i];
      *out++ = '.';
      for (int i = count - k; i < count; ++i) *out++ = text[i];
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = count; i < k; ++i) *out++ = '0';
      for (int i = 0; i < count; ++i) *out++ = text[i];
    }
    *length = static_cast<size_t>(out - buffer);
    return true;
  }
  return false;
}

}  // namespace

size_t FormatShortest(char* buffer, const ExtendedReal& x,
                      RealPrecision precision) {
  char* end = buffer + kShortestBufferSize;
  std::to_chars_result result;
  switch (precision) {
    case RealPrecision::kSingle:
      result = std::to_chars(buffer, end, static_cast<float>(x));
      break;
    case RealPrecision::kDouble:
      result = std::to_chars(buffer, end, static_cast<double>(x));
      break;
    case RealPrecision::kExtended:
    default:
      if (size_t length; FastShortest(x, buffer, &length)) return length;
      result = std::to_chars(buffer, end, x);
      break;
  }
  return static_cast<size_t>(result.ptr - buffer);
}

}  // namespace annals
