#ifndef TESTS_REPORT_FIXTURES_H_
#define TESTS_REPORT_FIXTURES_H_

// History files for the report converters' end-to-end tests, laid out byte
// by byte here (independently of the suite's own writers): a Communicator
// file value by value with record helpers, and a GalaxyView file with its
// two tables and fixed-size records.

#include <string>
#include <string_view>
#include <vector>

#include "testing/test_util.h"

namespace annals::test {

struct GchPlanet {
  int id = 0;
  long double x = 0, y = 0;
  std::string name = "";
  long double size = 0, population = 0, industry = 0, resources = 0;
  std::string producing = "";
  long double capital = 0, materials = 0, colonists = 0;
  std::string owner = "Uninhabited";
};

struct GchRace {
  std::string name = "";
  long double drive = 0, weapons = 0, shields = 0, cargo = 0;
  long double population = 0, industry = 0;
  int planets = 0;
  int relations = 0;
  long double votes = 0;
  bool full = false;
};

struct GchShipType {
  std::string owner = "";
  std::string name = "";
  long double drive = 0;
  int attacks = 0;
  long double weapons = 0, shields = 0, cargo = 0;
};

// A Communicator history file, value by value, after the standard header.
class GchBytes {
 public:
  GchBytes() { b_.Raw({0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0}); }
  GchBytes& Int(int v) {
    b_.U8(3).I16(v);
    return *this;
  }
  GchBytes& Byte(int v) {  // an integer with tag 2
    b_.U8(2).U8(v);
    return *this;
  }
  GchBytes& Real(long double v) {
    b_.U8(5).Ext(v);
    return *this;
  }
  GchBytes& Str(std::string_view s) {
    b_.U8(6).U8(static_cast<int>(s.size())).Raw(s);
    return *this;
  }
  GchBytes& Bool(bool flag) {
    b_.U8(flag ? 9 : 8);
    return *this;
  }
  GchBytes& Tag(int tag) {
    b_.U8(tag);
    return *this;
  }
  GchBytes& Planet(const GchPlanet& p) {
    Int(p.id).Real(p.x).Real(p.y).Str(p.name).Real(p.size);
    Real(p.population).Real(p.industry).Real(p.resources).Str(p.producing);
    return Real(p.capital).Real(p.materials).Real(p.colonists).Str(p.owner);
  }
  GchBytes& Race(const GchRace& r) {
    Str(r.name).Real(r.drive).Real(r.weapons).Real(r.shields).Real(r.cargo);
    Real(r.population).Real(r.industry).Int(r.planets).Int(r.relations);
    return Real(r.votes).Bool(r.full);
  }
  GchBytes& ShipType(const GchShipType& s) {
    Str(s.name).Str(s.owner).Real(s.drive).Int(s.attacks);
    return Real(s.weapons).Real(s.shields).Real(s.cargo);
  }
  const std::string& Data() const { return b_.Str(); }

 private:
  Bytes b_;
};

struct GvhRace {
  int name_index = 0;
  float drive = 0, weapons = 0, shields = 0, cargo = 0;
  float population = 0, industry = 0;
  int planets = 0;
  float votes = 0;
};

struct GvhPlanet {
  std::string name = "";
  int owner = -1;
  int planet_index = 0;
  float population = 0, industry = 0;
};

struct GvhPlanetEntry {
  float x = 0, y = 0, size = 0, resources = 0;
};

// A GalaxyView history file: header and tables at construction, then the
// turn count and turn blocks as the test adds them.
class GvhBytes {
 public:
  GvhBytes(const std::vector<std::string>& names,
           const std::vector<GvhPlanetEntry>& planets) {
    b_.U8(18).Raw("[GV+ History file]").U8(0).U8(0);
    b_.I16(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      b_.I16(static_cast<int>(i));
      Name(names[i]);
    }
    b_.I16(static_cast<int>(planets.size()));
    for (size_t i = 0; i < planets.size(); ++i) {
      b_.I16(static_cast<int>(i));
      b_.F32(planets[i].x).F32(planets[i].y);
      b_.F32(planets[i].size).F32(planets[i].resources);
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

}  // namespace annals::test

#endif  // TESTS_REPORT_FIXTURES_H_
