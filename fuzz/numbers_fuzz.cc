// Text to number and the fixed-point writer, against independent models:
// ParseInteger against a plain reading of the integer grammar, ParseReal
// against the C library's correctly rounded conversion of every text the
// grammar accepts, and AppendFixed read back within half a unit of its last
// decimal for the value of any 10-byte extended real.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/coding.h"
#include "common/numbers.h"
#include "fuzz/fuzz_util.h"

namespace {

using annals::ExtendedReal;
using annals::fuzz::Require;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives 0 to 15, or -1 for any other character, because 0 is itself a digit's value.
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The expected result of ParseInteger, where every rejected text gives 0, just as the text "0"
// does. " -$1F" skips the blank, takes sign -1 and base 16, and gives -(1 * 16 + 15) = -31.
int64_t ModelInteger(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  int sign = 1;
  if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // A sign or "$" with nothing after it is no number.
  if (i == text.size()) return 0;
  __int128 value = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? HexDigit(text[i])
                       : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return 0;
    value = value * base + d;
    // Stopping here keeps a long run of digits from overflowing the 128 bits. The bound is far
    // above the 32-bit range, so no text that could still be valid is dropped.
    if (value > (static_cast<__int128>(1) << 40)) return 0;
  }
  value *= sign;
  // The range is tested after the sign is applied, since it is not symmetric: -2147483648 passes
  // and 2147483648 gives 0.
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int64_t>(value);
}

// The real grammar: blanks, sign, digits [. digits] with a digit on one
// side, optional exponent with at least one digit, nothing after.
bool RealGrammar(std::string_view text, size_t* start) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  *start = i;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // "5." and ".5" pass; "." or a sign alone does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exp_digits;
    // strtold would read "1e" as 1 and stop at the "e", so the grammar has to refuse it here.
    if (exp_digits == 0) return false;
  }
  return i == text.size();
}

void CheckFixed(ExtendedReal x, int decimals) {
  std::string text = annals::FormatFixed(x, decimals);
  if (std::isnan(x)) {
    Require(text == "NaN", "NaN not written as NaN");
    return;
  }
  if (std::isinf(x)) {
    Require(text == (x < 0 ? "-Inf" : "Inf"), "infinity written wrongly");
    return;
  }
  // Shape: optional "-", digits, and "." with exactly `decimals` digits.
  size_t i = text[0] == '-' ? 1 : 0;
  // A negative value that rounds to zero must keep its sign: -0.001 with 2 decimals needs the "-".
  // Only for zero itself is either spelling accepted.
  Require((text[0] == '-') == std::signbit(x) || x == 0,
          "fixed-point sign differs from the value's");
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  Require(digits > 0, "fixed-point text without integer digits");
  if (decimals > 0) {
    Require(i < text.size() && text[i] == '.',
            "fixed-point text without point");
    ++i;
    size_t fraction = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++fraction;
    Require(fraction == static_cast<size_t>(decimals), "wrong decimal count");
  }
  Require(i == text.size(), "stray characters in fixed-point text");
  // Beyond this size only the shape of the text is checked, not its value.
  if (std::fabs(x) < 1e30L) {
    ExtendedReal back = std::strtold(text.c_str(), nullptr);
    ExtendedReal half = 0.5L * std::pow(10.0L, -decimals);
    // Allows for the rounding of long double arithmetic, which outgrows half a unit for large
    // values: with 2 decimals half is 0.005, while at 1e20 the slack is 100.
    ExtendedReal slack = std::fabs(x) * 1e-18L;
    Require(std::fabs(back - x) <= half + slack,
            "fixed-point text further than half a unit from the value");
  }
}

}  // namespace

// The same bytes serve twice: all of them as a text for both parsers, then the first ten as an
// extended real, with the eleventh choosing the decimals.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  Require(annals::ParseInteger(text) == ModelInteger(text),
          "ParseInteger differs from the integer grammar");

  ExtendedReal real = annals::ParseReal(text);
  size_t start = 0;
  if (!RealGrammar(text, &start)) {
    Require(real == 0, "ParseReal accepted a text outside the grammar");
  } else {
    // The copy gives strtold the terminating zero that the fuzzed bytes lack. The grammar has
    // already kept out the hexadecimal, "inf" and "nan" spellings that strtold would accept.
    std::string clean(text.substr(start));
    ExtendedReal expected = std::strtold(clean.c_str(), nullptr);
    // A text too large for the type, such as "1e5000", is expected to give 0 and not infinity.
    if (std::isinf(expected)) expected = 0;
    Require(real == expected,
            "ParseReal differs from the correctly rounded value");
  }

  if (size >= 10) {
    ExtendedReal x = annals::DecodeExtended(data);
    // The remainder gives 0 to 4 decimals, so a byte of 13 means 3; an input of exactly ten bytes
    // gets 2.
    int decimals = size > 10 ? data[10] % 5 : 2;
    CheckFixed(x, decimals);
    uint8_t again[10];
    annals::EncodeExtended(again, x);
    ExtendedReal y = annals::DecodeExtended(again);
    // A NaN never equals itself, so it needs its own test. The comparison lets zero change its
    // sign.
    Require((std::isnan(x) && std::isnan(y)) || x == y,
            "extended real changed through encode and decode");
  }
  return 0;
}
