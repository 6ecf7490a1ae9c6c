#ifndef TESTING_GCH_BYTES_H_
#define TESTING_GCH_BYTES_H_

// Communicator history files for the tests, laid out value by value here,
// apart from the suite's own reader and writer: the 12-byte header, then
// each value with its tag (integers 3, or 2 by Byte; reals 5, 80-bit;
// strings 6 with a length byte; false 8, true 9).

#include <initializer_list>
#include <string>
#include <string_view>

#include "testing/test_util.h"

namespace annals::test {

// The values of a file. `Self` is the builder whose operations chain; Gch
// is the plain one.
template <typename Self>
class GchValues {
 public:
  Self& Int(int v) {
    bytes_.U8(3).I16(v);
    return self();
  }
  Self& Byte(int v) {  // an integer with tag 2
    bytes_.U8(2).U8(v);
    return self();
  }
  Self& Real(long double v) {
    bytes_.U8(5).Ext(v);
    return self();
  }
  Self& Str(std::string_view s) {
    bytes_.U8(6).U8(static_cast<int>(s.size())).Raw(s);
    return self();
  }
  Self& Bool(bool flag) {
    bytes_.U8(flag ? 9 : 8);
    return self();
  }
  Self& Tag(int tag) {  // a tag alone, of a value or not
    bytes_.U8(tag);
    return self();
  }
  Self& Raw(std::initializer_list<int> raw) {
    bytes_.Raw(raw);
    return self();
  }
  Self& Raw(std::string_view raw) {
    bytes_.Raw(raw);
    return self();
  }
  const std::string& Data() const { return bytes_.Str(); }
  size_t size() const { return bytes_.size(); }

 protected:
  GchValues() { bytes_.Raw({0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0}); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Bytes bytes_;
};

class Gch : public GchValues<Gch> {};

// The records, their values in file order.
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

// Stored name first, then owner.
struct GchShipType {
  std::string owner = "";
  std::string name = "";
  long double drive = 0;
  int attacks = 0;
  long double weapons = 0, shields = 0, cargo = 0;
};

// The values and the records of a file; GchBytes is the plain builder, and
// a test's own builder derives from GchRecords of itself.
template <typename Self>
class GchRecords : public GchValues<Self> {
 public:
  Self& Planet(const GchPlanet& p) {
    v().Int(p.id).Real(p.x).Real(p.y).Str(p.name).Real(p.size);
    v().Real(p.population).Real(p.industry).Real(p.resources).Str(p.producing);
    return v().Real(p.capital).Real(p.materials).Real(p.colonists).Str(p.owner);
  }
  Self& Race(const GchRace& r) {
    v().Str(r.name).Real(r.drive).Real(r.weapons).Real(r.shields).Real(r.cargo);
    v().Real(r.population).Real(r.industry).Int(r.planets).Int(r.relations);
    return v().Real(r.votes).Bool(r.full);
  }
  Self& ShipType(const GchShipType& s) {
    v().Str(s.name).Str(s.owner).Real(s.drive).Int(s.attacks);
    return v().Real(s.weapons).Real(s.shields).Real(s.cargo);
  }

 private:
  GchValues<Self>& v() { return *this; }
};

class GchBytes : public GchRecords<GchBytes> {};

}  // namespace annals::test

#endif  // TESTING_GCH_BYTES_H_
