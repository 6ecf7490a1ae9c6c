#ifndef TESTING_GVH_BYTES_H_
#define TESTING_GVH_BYTES_H_

// GalaxyView history files for the tests, laid out byte by byte here,
// apart from the suite's own reader and writer: the header, the race name
// table and the planet table (each entry with its position word), the
// number of turns and the turn blocks, each count ahead of its records.
// Integers are 16-bit, reals single precision; a stored name is a length
// byte and a 20-byte area, zero after the name.

#include <string>
#include <string_view>
#include <vector>

#include "testing/test_util.h"

namespace annals::test {

struct GvhRace {
  int name_index = 0;  // position in the race name table
  float drive = 0, weapons = 0, shields = 0, cargo = 0;
  float population = 0, industry = 0;
  int planets = 0;
  float votes = 0;
};

struct GvhPlanet {
  std::string name = "";
  int owner = -1;        // position in the race name table, -1 for none
  int planet_index = 0;  // position in the planet table
  float population = 0, industry = 0;
};

// An entry of the planet table.
struct GvhEntry {
  float x = 0, y = 0, size = 0, resources = 0;
};

// The file front to back: the header and the tables at construction, then
// the counts and records as the test adds them (counts that need not agree
// with the records that follow).
class GvhBytes {
 public:
  GvhBytes(const std::vector<std::string>& names,
           const std::vector<GvhEntry>& entries) {
    b_.U8(18).Raw("[GV+ History file]").U8(0).U8(0);
    b_.I16(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      b_.I16(static_cast<int>(i));
      Name(names[i]);
    }
    b_.I16(static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const GvhEntry& e = entries[i];
      b_.I16(static_cast<int>(i)).F32(e.x).F32(e.y).F32(e.size);
      b_.F32(e.resources);
    }
  }
  GvhBytes& Int(int v) {
    b_.I16(v);
    return *this;
  }
  GvhBytes& Race(const GvhRace& r) {
    b_.I16(r.name_index).F32(r.drive).F32(r.weapons).F32(r.shields);
    b_.F32(r.cargo).F32(r.population).F32(r.industry).I16(r.planets);
    b_.F32(r.votes);
    return *this;
  }
  GvhBytes& Planet(const GvhPlanet& p) {
    Name(p.name);
    b_.I16(p.owner).I16(p.planet_index).F32(p.population).F32(p.industry);
    return *this;
  }
  const std::string& Data() const { return b_.Str(); }

 private:
  void Name(std::string_view name) {
    b_.U8(static_cast<int>(name.size())).Raw(name);
    b_.Fill(20 - name.size(), '\0');
  }
  Bytes b_;
};

// A turn block; a count other than kCounted is stored in place of the
// number of records.
inline constexpr int kCounted = -99;
struct GvhTurn {
  int turn = 0;
  std::vector<GvhRace> races = {};
  std::vector<GvhPlanet> planets = {};
  int race_count = kCounted;
  int planet_count = kCounted;
};

// A whole file.
struct Gvh {
  std::vector<std::string> names;
  std::vector<GvhEntry> entries;
  std::vector<GvhTurn> turns;

  std::string Data() const {
    GvhBytes b(names, entries);
    b.Int(static_cast<int>(turns.size()));
    for (const GvhTurn& t : turns) {
      b.Int(t.turn);
      b.Int(t.race_count != kCounted ? t.race_count
                                     : static_cast<int>(t.races.size()));
      for (const GvhRace& r : t.races) b.Race(r);
      b.Int(t.planet_count != kCounted ? t.planet_count
                                       : static_cast<int>(t.planets.size()));
      for (const GvhPlanet& p : t.planets) b.Planet(p);
    }
    return b.Data();
  }
};

// The 21-byte header and three zero counts: no names, no planets, no turns.
inline std::string EmptyGvh() { return Gvh{}.Data(); }

}  // namespace annals::test

#endif  // TESTING_GVH_BYTES_H_
