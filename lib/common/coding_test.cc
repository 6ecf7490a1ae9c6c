#include "common/coding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace annals {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

TEST(ExtendedCodecTest, EncodesKnownBytePatterns) {
  struct Case {
    long double value;
    const char* bytes;
  } cases[] = {
      {1.0L, "00 00 00 00 00 00 00 80 FF 3F"},
      {-1.0L, "00 00 00 00 00 00 00 80 FF BF"},
      {0.0L, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0L, "00 00 00 00 00 00 00 00 00 80"},
      {2.0L, "00 00 00 00 00 00 00 80 00 40"},
      {0.5L, "00 00 00 00 00 00 00 80 FE 3F"},
      {3.0L, "00 00 00 00 00 00 00 C0 00 40"},
      {12.5L, "00 00 00 00 00 00 00 C8 02 40"},
      {std::numeric_limits<long double>::infinity(),
       "00 00 00 00 00 00 00 80 FF 7F"},
      {std::numeric_limits<long double>::denorm_min(),
       "01 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    uint8_t b[kExtendedSize];
    EncodeExtended(b, c.value);
    EXPECT_EQ(Hex(b, kExtendedSize), c.bytes);
    EXPECT_EQ(DecodeExtended(b), c.value);
    EXPECT_EQ(std::signbit(DecodeExtended(b)), std::signbit(c.value));
  }
}

TEST(ExtendedCodecTest, RoundTripsEveryKindOfValue) {
  long double values[] = {0.1L,
                          -123.456L,
                          1e4000L,
                          -1e-4000L,
                          std::numeric_limits<long double>::max(),
                          std::numeric_limits<long double>::min(),
                          std::numeric_limits<long double>::denorm_min() * 7,
                          1234567.8901234567L};
  for (long double v : values) {
    uint8_t b[kExtendedSize];
    EncodeExtended(b, v);
    EXPECT_EQ(DecodeExtended(b), v);
  }
  uint8_t b[kExtendedSize];
  EncodeExtended(b, std::numeric_limits<long double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(DecodeExtended(b)));
  ExtendedReal in_place = 0;
  DecodeExtendedTo(b, in_place);
  EXPECT_TRUE(std::isnan(in_place));
}

TEST(ExtendedCodecTest, DecodesUnnormalsByTheirValue) {
  // Integer bit clear with a non-zero exponent: the value is still
  // significand * 2^(exponent - 16383 - 63).
  const uint8_t b[kExtendedSize] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  EXPECT_EQ(DecodeExtended(b), 0.5L);
  ExtendedReal in_place = 0;
  DecodeExtendedTo(b, in_place);
  EXPECT_EQ(in_place, 0.5L);
}

// Byte patterns of every kind for the codec tests, pattern `i` of 20,000:
// a random significand, in every second one with the integer bit set, under
// one of seven exponents, every third one negative; with `zeros`, every
// eleventh significand zero but for its top byte.
class BytePatterns {
 public:
  BytePatterns(uint64_t seed, const int (&exponents)[7], bool zeros)
      : seed_(seed), exponents_(exponents), zeros_(zeros) {}
  void Next(int i, uint8_t b[kExtendedSize]) {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    for (int k = 0; k < 8; ++k) b[k] = static_cast<uint8_t>(seed_ >> (8 * k));
    if (i % 2 == 0) b[7] |= 0x80;  // mostly valid normals
    if (zeros_ && i % 11 == 0) std::memset(b, 0, 7);
    int e = exponents_[i % 7] | (i % 3 == 0 ? 0x8000 : 0);
    EncodeU16(b + 8, static_cast<uint16_t>(e));
  }

 private:
  uint64_t seed_;
  const int (&exponents_)[7];
  bool zeros_;
};

TEST(ExtendedCodecTest, ByteCopyAgreesWithThePortableCodec) {
  // Every kind of byte pattern: normals, denormals, pseudo-denormals, zero,
  // both signs. Decoding must give the same value both ways, and encoding
  // that value the same bytes both ways.
  const int exponents[] = {0, 1, 0x3FFF, 0x4012, 0x7FFE, 0x3FBF, 0x00FF};
  BytePatterns patterns(0x9E3779B97F4A7C15ull, exponents, false);
  for (int i = 0; i < 20000; ++i) {
    uint8_t b[kExtendedSize];
    patterns.Next(i, b);
    ExtendedReal fast = DecodeExtended(b);
    ExtendedReal slow = DecodeExtendedPortable(b);
    ASSERT_EQ(fast, slow) << Hex(b, kExtendedSize);
    ASSERT_EQ(std::signbit(fast), std::signbit(slow)) << Hex(b, kExtendedSize);
    ExtendedReal in_place = 12345;
    DecodeExtendedTo(b, in_place);
    ASSERT_EQ(in_place, slow) << Hex(b, kExtendedSize);
    ASSERT_EQ(std::signbit(in_place), std::signbit(slow));
    uint8_t fast_bytes[kExtendedSize], slow_bytes[kExtendedSize];
    EncodeExtended(fast_bytes, slow);
    EncodeExtendedPortable(slow_bytes, slow);
    ASSERT_EQ(Hex(fast_bytes, kExtendedSize), Hex(slow_bytes, kExtendedSize))
        << Hex(b, kExtendedSize);
  }
}

// Encoding a value from where it lies gives the bytes that encoding it as
// a value gives, for every kind of pattern: valid ones, unnormals,
// pseudo-denormals, infinities and NaNs.
TEST(ExtendedCodecTest, EncodingFromMemoryAgreesWithEncodingTheValue) {
  const int exponents[] = {0, 1, 0x3FFF, 0x4012, 0x7FFE, 0x7FFF, 0x00FF};
  BytePatterns patterns(0x2545F4914F6CDD1Dull, exponents, true);
  for (int i = 0; i < 20000; ++i) {
    uint8_t b[kExtendedSize];
    patterns.Next(i, b);
    ExtendedReal x = 0;
    std::memcpy(&x, b, kExtendedSize);
    uint8_t from_memory[kExtendedSize], from_value[kExtendedSize];
    EncodeExtendedFrom(from_memory, x);
    EncodeExtended(from_value, x);
    ASSERT_EQ(Hex(from_memory, kExtendedSize), Hex(from_value, kExtendedSize))
        << Hex(b, kExtendedSize);
  }
}

TEST(SinglePrecisionTest, RoundsToNearestAndWidensExactly) {
  uint8_t b[4];
  EncodeF32(b, 0.1L);
  EXPECT_EQ(Hex(b, 4), "CD CC CC 3D");
  EXPECT_EQ(DecodeF32(b), static_cast<long double>(0.1f));
  EncodeF32(b, 100.004L);
  EXPECT_EQ(DecodeF32(b), static_cast<long double>(100.004f));
}

TEST(IntegerCodingTest, IsLittleEndian) {
  uint8_t b[4];
  EncodeI16(b, -2);
  EXPECT_EQ(Hex(b, 2), "FE FF");
  EXPECT_EQ(DecodeI16(b), -2);
  EncodeI32(b, 0x12345678);
  EXPECT_EQ(Hex(b, 4), "78 56 34 12");
  EXPECT_EQ(DecodeI32(b), 0x12345678);
}

}  // namespace
}  // namespace annals
