#ifndef TESTS_GVH_FIXTURES_H_
#define TESTS_GVH_FIXTURES_H_

// A GalaxyView history file for the converters' end-to-end tests, built
// entry by entry and record by record, and the cells of table rows that
// VIEW2TBL writes for it.

#include <string>
#include <string_view>
#include <vector>

#include "testing/test_util.h"

namespace annals::test {

// A race record's values in file order.
struct GvhRace {
  int name;  // position in the race name table
  float drive, weapons, shields, cargo, population, industry;
  int planets;
  float votes;
};

// A planet record's values.
struct GvhPlanet {
  std::string name;
  int owner;  // position in the race name table, -1 for none
  int index;  // position in the planet table
  float population, industry;
};

struct GvhTurn {
  int turn;
  std::vector<GvhRace> races;
  std::vector<GvhPlanet> planets;
};

struct GvhEntry {
  float x, y, size, resources;
};

// The whole file: header, the two tables with their position words, the
// number of turns and the turn blocks, each count ahead of its records.
struct Gvh {
  std::vector<std::string> names;
  std::vector<GvhEntry> entries;
  std::vector<GvhTurn> turns;

  std::string Data() const {
    Bytes b;
    b.U8(18).Raw("[GV+ History file]").U8(0).U8(0);
    b.I16(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      b.I16(static_cast<int>(i));
      StoredName(b, names[i]);
    }
    b.I16(static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const GvhEntry& e = entries[i];
      b.I16(static_cast<int>(i)).F32(e.x).F32(e.y).F32(e.size).F32(e.resources);
    }
    b.I16(static_cast<int>(turns.size()));
    for (const GvhTurn& t : turns) {
      b.I16(t.turn).I16(static_cast<int>(t.races.size()));
      for (const GvhRace& r : t.races) {
        b.I16(r.name).F32(r.drive).F32(r.weapons).F32(r.shields).F32(r.cargo);
        b.F32(r.population).F32(r.industry).I16(r.planets).F32(r.votes);
      }
      b.I16(static_cast<int>(t.planets.size()));
      for (const GvhPlanet& p : t.planets) {
        StoredName(b, p.name);
        b.I16(p.owner).I16(p.index).F32(p.population).F32(p.industry);
      }
    }
    return b.Str();
  }

  // A length byte and a 20-byte area, zero after the name.
  static void StoredName(Bytes& b, std::string_view name) {
    b.U8(static_cast<int>(name.size())).Raw(name).Fill(20 - name.size(), '\0');
  }
};

// The records and end mark of a table file: everything after its header
// (whose date bytes change from day to day).
inline std::string TableRecords(const std::string& table) {
  if (table.size() < 12) return "short table: " + table;
  size_t header_length = static_cast<unsigned char>(table[8]) |
                         static_cast<unsigned char>(table[9]) << 8;
  return table.substr(header_length);
}

// The 21-byte header and three zero counts: no names, no planets, no turns.
inline std::string EmptyGvh() { return Gvh{}.Data(); }

}  // namespace annals::test

#endif  // TESTS_GVH_FIXTURES_H_
