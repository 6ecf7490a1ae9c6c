#include "common/coding.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace annals {
namespace {

// Where `long double` is itself the 80-bit x87 format on a little-endian
// host, its first 10 bytes are the file's bytes.
constexpr bool kNativeExtended =
    std::numeric_limits<ExtendedReal>::digits == 64 &&
    std::numeric_limits<ExtendedReal>::max_exponent == 16384 &&
    std::endian::native == std::endian::little &&
    sizeof(ExtendedReal) >= kExtendedSize;

}  // namespace

void EncodeExtended(uint8_t* p, ExtendedReal x) {
  if constexpr (kNativeExtended) {
    if (std::isfinite(x)) {
      std::memcpy(p, &x, kExtendedSize);
      return;
    }
  }
  EncodeExtendedPortable(p, x);
}

void EncodeExtendedFrom(uint8_t* p, const ExtendedReal& x) {
  if constexpr (kNativeExtended) {
    // As DecodeExtended tells them: finite, with the integer bit set or
    // the exponent field 0. Other bytes take the value's way.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&x);
    int biased = DecodeU16(bytes + 8) & 0x7FFF;
    if (biased != 0x7FFF && (biased == 0 || (bytes[7] & 0x80) != 0)) {
      std::memcpy(p, bytes, kExtendedSize);
      return;
    }
  }
  EncodeExtended(p, x);
}

ExtendedReal DecodeExtended(const uint8_t* p) {
  if constexpr (kNativeExtended) {
    // Valid encodings only: finite, with the integer bit set or the
    // exponent field 0. NaNs, infinities and unnormals go the long way.
    int biased = DecodeU16(p + 8) & 0x7FFF;
    if (biased != 0x7FFF && (biased == 0 || (p[7] & 0x80) != 0)) {
      ExtendedReal x;  // the padding beyond the 10 bytes is no part of it
      std::memcpy(&x, p, kExtendedSize);
      return x;
    }
  }
  return DecodeExtendedPortable(p);
}

void DecodeExtendedTo(const uint8_t* p, ExtendedReal& x) {
  if constexpr (kNativeExtended) {
    int biased = DecodeU16(p + 8) & 0x7FFF;
    if (biased != 0x7FFF && (biased == 0 || (p[7] & 0x80) != 0)) {
      std::memcpy(&x, p, kExtendedSize);
      return;
    }
  }
  x = DecodeExtendedPortable(p);
}

void EncodeExtendedPortable(uint8_t* p, ExtendedReal x) {
  uint64_t mant = 0;
  int biased = 0;
  bool negative = std::signbit(x);
  if (std::isnan(x)) {
    biased = 0x7FFF;
    mant = 0xC000000000000000ull;
  } else if (std::isinf(x)) {
    biased = 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (x != 0) {
    int e;
    ExtendedReal f = std::frexp(std::fabs(x), &e);    // |x| = f * 2^e
    mant = static_cast<uint64_t>(std::ldexp(f, 64));  // integer bit set
    biased = e - 1 + 16383;
    if (biased <= 0) {  // denormal: exponent field 0 stands for 2^-16382
      int shift = 1 - biased;
      mant = shift >= 64 ? 0 : mant >> shift;
      biased = 0;
    } else if (biased >= 0x7FFF) {
      biased = 0x7FFF;
      mant = 0x8000000000000000ull;
    }
  }
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(mant >> (8 * i));
  uint16_t top = static_cast<uint16_t>(biased | (negative ? 0x8000 : 0));
  EncodeU16(p + 8, top);
}

ExtendedReal DecodeExtendedPortable(const uint8_t* p) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(p[i]) << (8 * i);
  uint16_t top = DecodeU16(p + 8);
  bool negative = (top & 0x8000) != 0;
  int biased = top & 0x7FFF;
  ExtendedReal v;
  if (biased == 0x7FFF) {
    v = (mant << 1) == 0 ? std::numeric_limits<ExtendedReal>::infinity()
                         : std::numeric_limits<ExtendedReal>::quiet_NaN();
  } else {
    int e = (biased == 0 ? 1 : biased) - 16383 - 63;
    v = std::ldexp(static_cast<ExtendedReal>(mant), e);
  }
  return negative ? -v : v;
}

}  // namespace annals
