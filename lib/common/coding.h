#ifndef COMMON_CODING_H_
#define COMMON_CODING_H_

// Byte order on disk: every integer of the suite's files is little-endian,
// encoded and decoded byte by byte; reals are the 80-bit x87 extended layout
// (Communicator files) or IEEE single precision (GalaxyView files).

#include <cstdint>
#include <cstring>

#include "common/numbers.h"

namespace annals {

inline constexpr int kExtendedSize = 10;  // significand 8, sign+exponent 2

inline void EncodeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void EncodeI16(uint8_t* p, int16_t v) {
  EncodeU16(p, static_cast<uint16_t>(v));
}
inline void EncodeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void EncodeI32(uint8_t* p, int32_t v) {
  EncodeU32(p, static_cast<uint32_t>(v));
}
inline uint16_t DecodeU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t DecodeI16(const uint8_t* p) {
  return static_cast<int16_t>(DecodeU16(p));
}
inline uint32_t DecodeU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t DecodeI32(const uint8_t* p) {
  return static_cast<int32_t>(DecodeU32(p));
}

// Single precision, rounded to nearest from extended, and widened exactly.
inline void EncodeF32(uint8_t* p, ExtendedReal x) {
  float f = static_cast<float>(x);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  EncodeU32(p, bits);
}
inline ExtendedReal DecodeF32(const uint8_t* p) {
  uint32_t bits = DecodeU32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return static_cast<ExtendedReal>(f);
}

// The 10 bytes of an 80-bit extended real: significand with its explicit
// integer bit (bytes 0-7), then sign and 15-bit exponent biased by 16383.
// Exact wherever `long double` is the x87 format; elsewhere the value is
// rounded to the host's `long double`.
// Where `long double` is the x87 format these copy the bytes; the portable
// forms compute the same values from the fields on any host.
void EncodeExtended(uint8_t* p, ExtendedReal x);
ExtendedReal DecodeExtended(const uint8_t* p);
// The same, stored into `x` (as bytes where the layout is native, so that no
// floating-point load and store come between the file and the record).
void DecodeExtendedTo(const uint8_t* p, ExtendedReal& x);
// The same as EncodeExtended from `x` where it lies, copied as bytes where
// the layout is native and they are a valid finite encoding (no
// floating-point load between the record and the file).
void EncodeExtendedFrom(uint8_t* p, const ExtendedReal& x);
void EncodeExtendedPortable(uint8_t* p, ExtendedReal x);
ExtendedReal DecodeExtendedPortable(const uint8_t* p);

}  // namespace annals

#endif  // COMMON_CODING_H_
