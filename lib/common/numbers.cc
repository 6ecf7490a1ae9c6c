#include "common/numbers.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace annals {
namespace {

__extension__ typedef unsigned __int128 Uint128;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUnsigned(std::string& out, uint64_t n) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out += digits[--count];
}

// A non-negative integer of any size, little-endian 32-bit limbs. Only the
// rare reals of 2^64 and more, or with many decimals, need it.
class BigNat {
 public:
  explicit BigNat(uint64_t v) {
    limbs_.push_back(static_cast<uint32_t>(v));
    limbs_.push_back(static_cast<uint32_t>(v >> 32));
    Trim();
  }
  void MulSmall(uint32_t m) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      uint64_t t = static_cast<uint64_t>(limb) * m + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
  }
  void ShiftLeft(int bits) {
    int words = bits / 32, rest = bits % 32;
    if (rest) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<size_t>(words), 0u);
    Trim();
  }
  void ShiftRight(int bits) {
    size_t words = static_cast<size_t>(bits / 32);
    int rest = bits % 32;
    if (words >= limbs_.size()) {
      limbs_.clear();
      return;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<long>(words));
    if (rest) {
      for (size_t i = 0; i < limbs_.size(); ++i) {
        uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
        limbs_[i] = (limbs_[i] >> rest) | (high << (32 - rest));
      }
    }
    Trim();
  }
  // Adds 2^bit.
  void AddPowerOfTwo(int bit) {
    size_t word = static_cast<size_t>(bit / 32);
    if (limbs_.size() <= word) limbs_.resize(word + 1, 0);
    uint64_t carry = 1ull << (bit % 32);
    for (size_t i = word; carry && i < limbs_.size(); ++i) {
      uint64_t t = limbs_[i] + carry;
      limbs_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
  }
  std::string Decimal() const {
    std::vector<uint32_t> n = limbs_;
    std::vector<uint32_t> chunks;  // base 10^9, least significant first
    while (!n.empty()) {
      uint64_t rem = 0;
      for (size_t i = n.size(); i-- > 0;) {
        uint64_t cur = (rem << 32) | n[i];
        n[i] = static_cast<uint32_t>(cur / 1000000000u);
        rem = cur % 1000000000u;
      }
      chunks.push_back(static_cast<uint32_t>(rem));
      while (!n.empty() && n.back() == 0) n.pop_back();
    }
    std::string out;
    if (chunks.empty()) return "0";
    AppendUnsigned(out, chunks.back());
    for (size_t i = chunks.size() - 1; i-- > 0;) {
      std::string part;
      AppendUnsigned(part, chunks[i]);
      out.append(9 - part.size(), '0');
      out += part;
    }
    return out;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

constexpr uint64_t kSmallPowers[] = {1, 10, 100, 1000, 10000};

// a = mant * 2^shift for a finite a > 0, exactly.
void Decompose(ExtendedReal a, uint64_t* mant, int* shift) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  // The x87 layout itself: the significand with its integer bit, then the
  // biased exponent.
  unsigned char b[sizeof(ExtendedReal)];
  std::memcpy(b, &a, sizeof a);
  std::memcpy(mant, b, 8);
  int e = (b[8] | (b[9] << 8)) & 0x7FFF;
  *shift = (e == 0 ? 1 : e) - 16383 - 63;
#else
  int e;
  ExtendedReal f = std::frexp(a, &e);  // a = f * 2^e, 0.5 <= f < 1
  *mant = static_cast<uint64_t>(std::ldexp(f, 64));
  *shift = e - 64;
#endif
}

// The digits of round(mant * 2^shift * 10^decimals), ties away from zero.
std::string RoundedDigits(uint64_t mant, int shift, int decimals) {
  BigNat n(mant);
  for (int i = 0; i < decimals; ++i) n.MulSmall(10);
  if (shift >= 0) {
    n.ShiftLeft(shift);
  } else {
    n.AddPowerOfTwo(-shift - 1);
    n.ShiftRight(-shift);
  }
  return n.Decimal();
}

}  // namespace

namespace {

template <typename T>
bool Give(T value, T* result) {
  *result = value;
  return true;
}

}  // namespace

bool ReadInteger(std::string_view text, int32_t* result) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int64_t value = 0;
  const int64_t limit = negative ? 2147483648ll : 2147483647ll;
  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
      int h = HexValue(text[i]);
      if (h < 0) return false;
      value = value * 16 + h;
      if (value > limit) return false;
    }
  } else {
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return false;
      value = value * 10 + (text[i] - '0');
      if (value > limit) return false;
    }
  }
  return Give(static_cast<int32_t>(negative ? -value : value), result);
}

int32_t ParseInteger(std::string_view text) {
  int32_t value = 0;
  return ReadInteger(text, &value) ? value : 0;
}

namespace {

// The powers of ten that are exact in extended precision.
const ExtendedReal kPowers[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The blanks of `cell` from `i` on, and true when they reach its end.
bool OnlyBlanksFrom(std::string_view cell, size_t i) {
  while (i < cell.size() && cell[i] == ' ') ++i;
  return i == cell.size();
}

}  // namespace

bool ReadReal(std::string_view text, ExtendedReal* result) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint64_t mant = 0;
  int significant = 0;  // digits taken into mant, leading zeros excluded
  int dropped = 0;      // integer digits beyond what mant holds
  int fraction = 0;     // fraction digits taken into mant
  bool any_digit = false, exact = true;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    any_digit = true;
    if (significant < 19) {
      mant = mant * 10 + static_cast<uint64_t>(text[i] - '0');
      if (mant != 0) ++significant;
    } else {
      ++dropped;
      if (text[i] != '0') exact = false;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      any_digit = true;
      if (significant < 19) {
        mant = mant * 10 + static_cast<uint64_t>(text[i] - '0');
        if (mant != 0) ++significant;
        ++fraction;
      } else if (text[i] != '0') {
        exact = false;
      }
    }
  }
  if (!any_digit) return false;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    if (i == text.size() || !IsDigit(text[i])) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }
  if (i != text.size()) return false;

  int scale = exponent + dropped - fraction;
  if (exact && mant == 0) return Give(negative ? -0.0L : 0.0L, result);
  if (exact && scale >= -27 && scale <= 27) {
    // Both operands are exact in extended precision, so the one operation
    // rounds correctly.
    ExtendedReal v = static_cast<ExtendedReal>(mant);
    v = scale >= 0 ? v * kPowers[scale] : v / kPowers[-scale];
    return Give(negative ? -v : v, result);
  }
  // Long or extreme numbers: the C library's correctly rounded conversion
  // of the text we have checked (the program runs in the "C" locale).
  std::string clean(text.substr(start));
  errno = 0;
  ExtendedReal v = std::strtold(clean.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(v)) return false;
  return Give(v, result);
}

ExtendedReal ParseReal(std::string_view text) {
  ExtendedReal value = 0;
  return ReadReal(text, &value) ? value : 0;
}

namespace {

// Where a cell's digits start, past its leading blanks and a "-".
size_t SkipBlanksAndSign(std::string_view cell, bool* negative) {
  size_t i = 0;
  while (i < cell.size() && cell[i] == ' ') ++i;
  *negative = i < cell.size() && cell[i] == '-';
  return *negative ? i + 1 : i;
}

std::string_view WithoutTrailingBlanks(std::string_view cell) {
  size_t to = cell.size();
  while (to > 0 && cell[to - 1] == ' ') --to;
  return cell.substr(0, to);
}

}  // namespace

int32_t ParseCellInteger(std::string_view cell) {
  const size_t n = cell.size();
  bool negative = false;
  size_t i = SkipBlanksAndSign(cell, &negative);
  // At most 9 digits: no value outside the 32-bit range.
  const size_t digits_from = i;
  int32_t value = 0;
  while (i < n && i - digits_from < 9 && IsDigit(cell[i])) {
    value = value * 10 + (cell[i] - '0');
    ++i;
  }
  if (i == digits_from || !OnlyBlanksFrom(cell, i)) {
    return ParseInteger(WithoutTrailingBlanks(cell));
  }
  return negative ? -value : value;
}

ExtendedReal ParseCellReal(std::string_view cell) {
  const size_t n = cell.size();
  bool negative = false;
  size_t i = SkipBlanksAndSign(cell, &negative);
  // At most 18 digits, all of them taken exactly, as ReadReal takes them.
  uint64_t mant = 0;
  int digits = 0;
  int fraction = 0;
  for (; i < n && IsDigit(cell[i]); ++i, ++digits) {
    mant = mant * 10 + static_cast<uint64_t>(cell[i] - '0');
  }
  if (i < n && cell[i] == '.') {
    for (++i; i < n && IsDigit(cell[i]); ++i, ++digits, ++fraction) {
      mant = mant * 10 + static_cast<uint64_t>(cell[i] - '0');
    }
  }
  if (digits == 0 || digits > 18 || !OnlyBlanksFrom(cell, i)) {
    return ParseReal(WithoutTrailingBlanks(cell));
  }
  if (mant == 0) return negative ? -0.0L : 0.0L;
  ExtendedReal v = static_cast<ExtendedReal>(mant);
  if (fraction > 0) v /= kPowers[fraction];
  return negative ? -v : v;
}

ExtendedReal ParseCellReal(std::string_view cell, int decimals) {
  const size_t width = cell.size();
  if (width > 8 || decimals < 1 || static_cast<size_t>(decimals) + 2 > width ||
      cell[width - static_cast<size_t>(decimals) - 1] != '.') {
    return ParseCellReal(cell);
  }
  constexpr uint64_t kAll = ~uint64_t{0};
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = kOnes * 0x80;
  constexpr uint64_t kBlanks = kOnes * ' ';
  // The cell's bytes in one word, then the same without the point, moved
  // up to end at the top byte, and blanks below them.
  const uint64_t x = CellWord(cell);
  const auto whole = static_cast<unsigned>(width) - decimals - 1;  // >= 1
  const unsigned length = static_cast<unsigned>(width) - 1;        // <= 7
  uint64_t y = (x & (kAll >> (64 - 8 * whole))) |
               ((x >> (8 * (whole + 1))) << (8 * whole));
  y = (y << (8 * (8 - length))) | (kBlanks & (kAll >> (8 * length)));
  // The bytes that are no digit have their top bit set here: below '0',
  // above '9', or from 0x80 on.
  const uint64_t not_below = (y | kTops) - kOnes * '0';
  const uint64_t above = (y & ~kTops) + kOnes * (0x80 - ':');
  const uint64_t no_digit = (~not_below | above | y) & kTops;
  // The digits are the bytes above the highest byte that is none (there is
  // one: the lowest byte is a blank), all the decimals among them; that
  // byte is a blank or the sign, and all below it blanks.
  const int sign_at = 63 - std::countl_zero(no_digit) - 7;
  const auto sign = static_cast<char>(y >> sign_at);
  const uint64_t below = sign_at == 0 ? 0 : kAll >> (64 - sign_at);
  if (sign_at > 8 * (7 - decimals) || (sign != ' ' && sign != '-') ||
      (y & below) != (kBlanks & below)) {
    return ParseCellReal(cell);
  }
  // The digits, '0' in place of the bytes below them, as one number.
  const uint64_t digits = kAll << (sign_at + 8);
  uint64_t v = (y & digits) | (kOnes * '0' & ~digits);
  v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
  const bool negative = sign == '-';
  if (v == 0) return negative ? -0.0L : 0.0L;
  const ExtendedReal value = static_cast<ExtendedReal>(v) / kPowers[decimals];
  return negative ? -value : value;
}

bool FastScaled(const ExtendedReal& x, int decimals, uint64_t* scaled,
                bool* negative) {
  if (decimals < 0 || decimals > 4) return false;
  uint64_t mant = 0;
  int shift = -1;
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  // Straight from the x87 layout, without floating-point work: the
  // significand with its integer bit, then sign and biased exponent.
  // Only the 10 bytes of the value (not the padding after them), so that
  // the loads match the stores that put the value there.
  unsigned char b[10];
  std::memcpy(b, &x, sizeof b);
  std::memcpy(&mant, b, 8);
  int top = b[8] | (b[9] << 8);
  int e = top & 0x7FFF;
  if (e == 0x7FFF) return false;                   // infinities and NaNs
  if (e != 0 && (mant >> 63) == 0) return false;   // unnormals
  *negative = (top & 0x8000) != 0 && (mant != 0);  // -0 prints as 0
  if (mant != 0) shift = (e == 0 ? 1 : e) - 16383 - 63;
#else
  if (!std::isfinite(x)) return false;
  *negative = x < 0;
  ExtendedReal a = std::fabs(x);
  if (a != 0) Decompose(a, &mant, &shift);
#endif
  // The rounded integer of a * 10^decimals fits 64 bits and is found in
  // 128-bit arithmetic, without any string work.
  if (shift >= 0) return false;
  int s = -shift;
  Uint128 n = 0;
  if (s < 80) {  // else a * 10^4 < 2^78 * 2^-80 < 1/2
    Uint128 p = static_cast<Uint128>(mant) * kSmallPowers[decimals];
    n = (p + (static_cast<Uint128>(1) << (s - 1))) >> s;
  }
  if (n >> 64 != 0) return false;
  *scaled = static_cast<uint64_t>(n);
  return true;
}

namespace {

// Writes the text of `scaled` / 10^decimals backwards, ending before `end`;
// returns its first character.
char* WriteScaledBackwards(char* end, uint64_t scaled, int decimals,
                           bool negative) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  char* d = end;
  int i = 0;
  for (; i + 2 <= decimals; i += 2) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (scaled % 100), 2);
    scaled /= 100;
  }
  if (i < decimals) {
    *--d = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  if (decimals > 0) *--d = '.';
  while (scaled >= 100) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (scaled % 100), 2);
    scaled /= 100;
  }
  if (scaled >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * scaled, 2);
  } else {
    *--d = static_cast<char>('0' + scaled);
  }
  if (negative) *--d = '-';
  return d;
}

}  // namespace

size_t FormatFixedFast(char* buffer, const ExtendedReal& x, int decimals) {
  uint64_t scaled;
  bool negative;
  if (!FastScaled(x, decimals, &scaled, &negative)) return 0;
  char text[kFixedBufferSize];
  char* end = text + sizeof text;
  char* d = WriteScaledBackwards(end, scaled, decimals, negative);
  char* out = buffer;
  while (d < end) *out++ = *d++;
  return static_cast<size_t>(out - buffer);
}

bool FormatFixedRight(char* cell, size_t width, const ExtendedReal& x,
                      int decimals) {
  uint64_t scaled;
  bool negative;
  if (!FastScaled(x, decimals, &scaled, &negative)) return false;
  char text[kFixedBufferSize];
  char* end = text + sizeof text;
  char* d = WriteScaledBackwards(end, scaled, decimals, negative);
  size_t n = static_cast<size_t>(end - d);
  if (n > width) return false;
  char* out = cell;
  for (size_t i = n; i < width; ++i) *out++ = ' ';
  while (d < end) *out++ = *d++;
  return true;
}

void AppendFixed(std::string& out, const ExtendedReal& x, int decimals) {
  char fast[kFixedBufferSize];
  if (size_t n = FormatFixedFast(fast, x, decimals); n > 0) {
    out.append(fast, n);
    return;
  }
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-Inf" : "Inf";
    return;
  }
  if (decimals < 0) decimals = 0;
  if (x < 0) out += '-';
  ExtendedReal a = std::fabs(x);
  uint64_t mant = 0;
  int shift = 0;
  if (a != 0) Decompose(a, &mant, &shift);

  std::string digits = a == 0 ? "0" : RoundedDigits(mant, shift, decimals);
  size_t width = static_cast<size_t>(decimals) + 1;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  size_t point = digits.size() - static_cast<size_t>(decimals);
  out.append(digits, 0, point);
  if (decimals > 0) {
    out += '.';
    out.append(digits, point, std::string::npos);
  }
}

std::string FormatFixed(ExtendedReal x, int decimals) {
  std::string out;
  AppendFixed(out, x, decimals);
  return out;
}

void AppendInteger(std::string& out, int64_t n) {
  if (n < 0) {
    out += '-';
    AppendUnsigned(out, 0 - static_cast<uint64_t>(n));
  } else {
    AppendUnsigned(out, static_cast<uint64_t>(n));
  }
}

}  // namespace annals
