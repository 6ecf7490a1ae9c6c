#ifndef BINARY_BIN_RECORDS_H_
#define BINARY_BIN_RECORDS_H_

// The three fixed-size records of a binary history, as stored: integers
// little-endian two's complement, no alignment, no header; "x100" values
// hold the quantity times 100, name numbers refer to the lines of
// "names.txt" (0 is the empty name).
//
//   BinRaceRecord (races.bin, 27 bytes)
//     turn u8 | name i16 | Drive, Weapons, Shields, Cargo x100 i16 |
//     Population, Industry x100 i32 | Planets i16 | Relations u8 |
//     Votes x100 i32 | spare u8
//   BinPlanetRecord (planets.bin, 43 bytes)
//     turn u8 | ID i16 | X, Y x100 i32 | name i16 |
//     Size, Population, Industry x100 i32 | Resources x100 i16 |
//     producing i16 | Capital, Materials, Colonists x100 i32 | owner i16
//   BinShipTypeRecord (shiptype.bin, 14 bytes)
//     owner i16 | name i16 | Drive x100 i16 | Attacks i16 |
//     Weapons, Shields, Cargo x100 i16

#include <cstdint>

namespace annals {

struct BinRaceRecord {
  static constexpr int kEncodedLength = 1 + 2 + 4 * 2 + 2 * 4 + 2 + 1 + 4 + 1;
  uint8_t turn = 0;
  int16_t name_number = 0;
  int16_t drive = 0, weapons = 0, shields = 0, cargo = 0;
  int32_t population = 0, industry = 0;
  int16_t planets = 0;
  uint8_t relations = 0;
  int32_t votes = 0;
  uint8_t spare = 0;

  void EncodeTo(uint8_t* p) const;
  static BinRaceRecord DecodeFrom(const uint8_t* p);
};
static_assert(BinRaceRecord::kEncodedLength == 27);

struct BinPlanetRecord {
  static constexpr int kEncodedLength =
      1 + 2 + 2 * 4 + 2 + 3 * 4 + 2 + 2 + 3 * 4 + 2;
  uint8_t turn = 0;
  int16_t id = 0;
  int32_t x = 0, y = 0;
  int16_t name_number = 0;
  int32_t size = 0, population = 0, industry = 0;
  int16_t resources = 0;
  int16_t producing_number = 0;
  int32_t capital = 0, materials = 0, colonists = 0;
  int16_t owner_number = 0;

  void EncodeTo(uint8_t* p) const;
  static BinPlanetRecord DecodeFrom(const uint8_t* p);
};
static_assert(BinPlanetRecord::kEncodedLength == 43);

struct BinShipTypeRecord {
  static constexpr int kEncodedLength = 2 + 2 + 2 + 2 + 3 * 2;
  int16_t owner_number = 0;
  int16_t name_number = 0;
  int16_t drive = 0;
  int16_t attacks = 0;
  int16_t weapons = 0, shields = 0, cargo = 0;

  void EncodeTo(uint8_t* p) const;
  static BinShipTypeRecord DecodeFrom(const uint8_t* p);
};
static_assert(BinShipTypeRecord::kEncodedLength == 14);

}  // namespace annals

#endif  // BINARY_BIN_RECORDS_H_
