#ifndef TESTING_BIN_BYTES_H_
#define TESTING_BIN_BYTES_H_

// Records of a binary history for the tests, laid out byte by byte here,
// apart from the suite's own record types: a race of "races.bin" is
//   turn u8 | name i16 | Drive, Weapons, Shields, Cargo x100 i16 |
//   Population, Industry x100 i32 | Planets i16 | Relations u8 |
//   Votes x100 i32 | spare u8
// little-endian. The defaults are a plain race of name number 1 in turn 1.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals::test {

struct BinRace {
  int turn = 1;
  int name = 1;
  int drive = 100, weapons = 200, shields = 300, cargo = 400;
  int32_t population = 10000, industry = 5000;
  int planets = 2;
  int relations = 0;
  int32_t votes = 50;
  int spare = 0;
};

inline std::string BinRaceBytes(const BinRace& r) {
  return Bytes()
      .U8(r.turn)
      .I16(r.name)
      .I16(r.drive)
      .I16(r.weapons)
      .I16(r.shields)
      .I16(r.cargo)
      .I32(r.population)
      .I32(r.industry)
      .I16(r.planets)
      .U8(r.relations)
      .I32(r.votes)
      .U8(r.spare)
      .Str();
}

inline std::string BinRaceBytes(const std::vector<BinRace>& races) {
  std::string bytes;
  for (const BinRace& r : races) bytes += BinRaceBytes(r);
  return bytes;
}

}  // namespace annals::test

#endif  // TESTING_BIN_BYTES_H_
