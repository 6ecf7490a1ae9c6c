/*
 * Packs the binary history's records into fixed-length byte images and back, using the integer
 * helpers of coding.h. Each EncodeTo and its DecodeFrom use the same hand-written offsets, so a
 * change to a field's place or width must be made in both and in kEncodedLength. The caller's
 * buffer must hold kEncodedLength bytes; neither direction checks that, or the range of a value.
 */
#include "binary/bin_records.h"

#include "common/coding.h"

namespace annals {

// A field's offset is the sum of the widths before it: population follows turn and five i16
// fields, so it starts at 1 + 5 * 2 = 11. A drive of 3.50 is held as 350 and fills bytes 3 and 4
// as 5E 01.
void BinRaceRecord::EncodeTo(uint8_t* p) const {
  p[0] = turn;
  EncodeI16(p + 1, name_number);
  EncodeI16(p + 3, drive);
  EncodeI16(p + 5, weapons);
  EncodeI16(p + 7, shields);
  EncodeI16(p + 9, cargo);
  EncodeI32(p + 11, population);
  EncodeI32(p + 15, industry);
  EncodeI16(p + 19, planets);
  p[21] = relations;
  EncodeI32(p + 22, votes);
  p[26] = spare;
}

BinRaceRecord BinRaceRecord::DecodeFrom(const uint8_t* p) {
  BinRaceRecord r;
  r.turn = p[0];
  r.name_number = DecodeI16(p + 1);
  r.drive = DecodeI16(p + 3);
  r.weapons = DecodeI16(p + 5);
  r.shields = DecodeI16(p + 7);
  r.cargo = DecodeI16(p + 9);
  r.population = DecodeI32(p + 11);
  r.industry = DecodeI32(p + 15);
  r.planets = DecodeI16(p + 19);
  r.relations = p[21];
  r.votes = DecodeI32(p + 22);
  r.spare = p[26];
  return r;
}

void BinPlanetRecord::EncodeTo(uint8_t* p) const {
  p[0] = turn;
  EncodeI16(p + 1, id);
  EncodeI32(p + 3, x);
  EncodeI32(p + 7, y);
  EncodeI16(p + 11, name_number);
  EncodeI32(p + 13, size);
  EncodeI32(p + 17, population);
  EncodeI32(p + 21, industry);
  EncodeI16(p + 25, resources);
  EncodeI16(p + 27, producing_number);
  EncodeI32(p + 29, capital);
  EncodeI32(p + 33, materials);
  EncodeI32(p + 37, colonists);
  // The last field fills bytes 41 and 42, which ends the 43-byte record.
  EncodeI16(p + 41, owner_number);
}

BinPlanetRecord BinPlanetRecord::DecodeFrom(const uint8_t* p) {
  BinPlanetRecord r;
  r.turn = p[0];
  r.id = DecodeI16(p + 1);
  r.x = DecodeI32(p + 3);
  r.y = DecodeI32(p + 7);
  r.name_number = DecodeI16(p + 11);
  r.size = DecodeI32(p + 13);
  r.population = DecodeI32(p + 17);
  r.industry = DecodeI32(p + 21);
  r.resources = DecodeI16(p + 25);
  r.producing_number = DecodeI16(p + 27);
  r.capital = DecodeI32(p + 29);
  r.materials = DecodeI32(p + 33);
  r.colonists = DecodeI32(p + 37);
  r.owner_number = DecodeI16(p + 41);
  return r;
}

void BinShipTypeRecord::EncodeTo(uint8_t* p) const {
  EncodeI16(p, owner_number);
  EncodeI16(p + 2, name_number);
  EncodeI16(p + 4, drive);
  EncodeI16(p + 6, attacks);
  EncodeI16(p + 8, weapons);
  EncodeI16(p + 10, shields);
  EncodeI16(p + 12, cargo);
}

BinShipTypeRecord BinShipTypeRecord::DecodeFrom(const uint8_t* p) {
  BinShipTypeRecord r;
  r.owner_number = DecodeI16(p);
  r.name_number = DecodeI16(p + 2);
  r.drive = DecodeI16(p + 4);
  r.attacks = DecodeI16(p + 6);
  r.weapons = DecodeI16(p + 8);
  r.shields = DecodeI16(p + 10);
  r.cargo = DecodeI16(p + 12);
  return r;
}

}  // namespace annals
