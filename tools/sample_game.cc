#include "tools/sample_game.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "binary/bin_history.h"
#include "binary/bin_records.h"
#include "binary/name_list.h"
#include "comm/gch_history.h"
#include "common/coding.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/message_text.h"
#include "common/new_file.h"
#include "common/numbers.h"
#include "common/path.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/target_folder.h"
#include "common/tool_args.h"
#include "records/history_sink.h"
#include "records/records.h"
#include "report/report_writer.h"
#include "report/txt_history.h"

namespace annals {
namespace {

// Limits that keep every value inside what each form stores (see header).
constexpr int kMaxTurn = 255;
constexpr int kMaxNameLength = 20;
constexpr int32_t kMaxTech = 30000;           // 300.00
constexpr int32_t kRaceCapacity = 9'500'000;  // 95,000.00 of planet size
constexpr int32_t kHomeSize = 100'000;        // 1,000.00
constexpr int32_t kMaxCapital = 999'999;      // 9,999.99
constexpr int32_t kMaxMaterials = 9'999'999;  // 99,999.99
constexpr int32_t kMaxColonists = 99'999;     // 999.99
constexpr int kDeadTurnsListed = 2;           // a dead race's last lines
constexpr int32_t kMapSide = 100'000;         // 1,000.00: x and y below it

// splitmix64: the same sequence on every host, unlike the standard
// library's distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The addition is meant to wrap round, which is well defined for an unsigned type.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  int32_t Below(int32_t n) {
    // n must not be 0, as it is the divisor. The remainder is below n and so fits int32_t again.
    return static_cast<int32_t>(Next() % static_cast<uint64_t>(n));
  }
  // Chance(35) holds for the draws 0 to 34 of 0 to 99. It uses up one draw whatever the answer.
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// The player's race must stay first: index 0 is what Advance and Attack spare.
constexpr std::array<std::string_view, 12> kKnownRaces = {
    kPlayerRace,   "Red Giants", "Vulcans",
    "Blue Nomads", "Zorgons",    "Children of the Void",
    "Krell",       "Sky Lords",  "Mekons",
    "Iron Fist",   "Drakh",      "Star Wanderers"};
// Word draws with Below(16), so the number of syllables and that constant must change together.
// Lower-case first letters are needed too, as Word raises them by arithmetic.
constexpr std::array<std::string_view, 16> kSyllables = {
    "ka",  "lo", "mi", "ra",   "zen", "tor", "vel", "qua",
    "dor", "ix", "ul", "shan", "ber", "nok", "tha", "ri"};
// Grow compares a planet's product with "Capital", and OwnShipType falls back on the first entry,
// so spelling and order matter here.
constexpr std::array<std::string_view, 6> kProducts = {
    "Drive", "Weapons", "Shields", "Cargo", "Capital", "Materials"};
constexpr std::array<std::string_view, 10> kShipNames = {
    "Scout",     "Drone",  "Fighter", "Big Cruiser", "Battle Station",
    "Freighter", "Hauler", "Gunship", "Dreadnought", "Space Eye"};

// Two or three syllables make 4 to 12 letters; "ka", "lo" and "mi" give "Kalomi".
std::string Word(Random& random) {
  std::string word;
  int syllables = 2 + random.Below(2);
  for (int i = 0; i < syllables; ++i) word += kSyllables[random.Below(16)];
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

struct Race {
  std::string name;
  std::array<int32_t, 4> tech = {100, 100, 100, 100};
  uint8_t relation = 0;
  bool doomed = false;
  int doom_start = 0;
  bool alive = true;
  int dead_turns = 0;
  int research_focus = 0;    // the technology it raises fastest
  int16_t name_number = 0;   // in names.txt
  int home = 0;              // index of the home planet
  std::vector<int> planets;  // indexes of the planets it holds
  int32_t capacity = 0;      // sum of the sizes of its planets
};

struct Planet {
  int32_t x = 0, y = 0, size = 0, resources = 0;
  std::string name;
  int owner = -1;
  int32_t population = 0, industry = 0;
  int32_t capital = 0, materials = 0, colonists = 0;
  std::string producing;
  // The numbers of the name and of what it produces in names.txt, -1 until
  // written (a name enters the list where it is first written).
  int16_t name_number = -1, producing_number = -1;
};

// Drive, weapons, shields and cargo are hundredths, but attacks is a plain count.
struct ShipType {
  int owner = 0;
  std::string name;
  int32_t drive = 0, attacks = 0, weapons = 0, shields = 0, cargo = 0;
};

// Values stay integers until they are written, so no rounding builds up from turn to turn: 1234
// becomes 12.34 only here.
ExtendedReal Centi(int32_t hundredths) {
  return static_cast<ExtendedReal>(hundredths) / 100.0L;
}

// The whole part of the square root of n >= 0, in integers alone, so
// that every host finds the same distances.
int64_t IntegerRoot(int64_t n) {
  int64_t root = 0;
  for (int64_t bit = int64_t{1} << 31; bit > 0; bit >>= 1) {
    if ((root + bit) * (root + bit) <= n) root += bit;
  }
  return root;
}

// The planets by the square of the map they lie in, made once (planets do
// not move), for finding the nearest planet of a kind around a point
// without looking at every planet.
class PlanetGrid {
 public:
  void Build(const std::vector<Planet>& planets) {
    side_ = std::max<int32_t>(1, static_cast<int32_t>(IntegerRoot(
                                     static_cast<int64_t>(planets.size()))));
    cell_ = (kMapSide + side_ - 1) / side_;
    start_.assign(static_cast<size_t>(side_) * side_ + 1, 0);
    for (const Planet& planet : planets) ++start_[CellOf(planet) + 1];
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    members_.resize(planets.size());
    std::vector<int32_t> next(start_.begin(), start_.end() - 1);
    for (size_t p = 0; p < planets.size(); ++p)
      members_[next[CellOf(planets[p])]++] = static_cast<int32_t>(p);
  }

  // The width of a square: about the distance between neighbours.
  int32_t Cell() const { return cell_; }

  // The planet nearest to `from` (never `from` itself) within `reach` for
  // which ok(index) holds, the lower index among equally near ones; -1 when
  // there is none. The squares are looked at ring by ring outwards, until
  // no farther ring can hold a nearer planet.
  template <typename Ok>
  int Nearest(const std::vector<Planet>& planets, int from, int64_t reach,
              Ok ok) const {
    const Planet& origin = planets[from];
    const int32_t cx = origin.x / cell_, cy = origin.y / cell_;
    const int64_t limit = reach * reach;
    int best = -1;
    int64_t best_distance = 0;
    const int32_t rings = static_cast<int32_t>(reach / cell_) + 1;
    for (int32_t k = 0; k <= rings; ++k) {
      if (k > 0) {
        int64_t inner = int64_t{k - 1} * cell_;
        if (best >= 0 && best_distance < inner * inner) break;
      }
      for (int32_t dy = -k; dy <= k; ++dy) {
        int32_t y = cy + dy;
        if (y < 0 || y >= side_) continue;
        bool edge = dy == -k || dy == k;
        int32_t step = edge || k == 0 ? 1 : 2 * k;
        for (int32_t dx = -k; dx <= k; dx += step) {
          int32_t x = cx + dx;
          if (x < 0 || x >= side_) continue;
          size_t c = static_cast<size_t>(y) * side_ + x;
          for (int32_t m = start_[c]; m < start_[c + 1]; ++m) {
            int p = members_[m];
            if (p == from) continue;
            int64_t ex = planets[p].x - origin.x, ey = planets[p].y - origin.y;
            int64_t distance = ex * ex + ey * ey;
            if (distance > limit) continue;
            if (best >= 0 && (distance > best_distance ||
                              (distance == best_distance && p > best)))
              continue;
            if (!ok(p)) continue;
            best = p;
            best_distance = distance;
          }
        }
      }
    }
    return best;
  }

 private:
  size_t CellOf(const Planet& planet) const {
    return static_cast<size_t>(planet.y / cell_) * side_ + planet.x / cell_;
  }

  int32_t side_ = 1, cell_ = kMapSide;
  std::vector<int32_t> start_;    // the first member of each square
  std::vector<int32_t> members_;  // planet indexes, square by square
};

class Game {
 public:
  explicit Game(const GameSize& size) : size_(size), random_(size.seed) {
    MakeRaces();
    MakePlanets();
    MakeShipTypes();
    if (!size_.scatter) grid_.Build(planets_);
  }

  // One turn of play: research, growth, colonies, wars, losses.
  void Advance(int turn_index) {
    if (size_.scatter) {
      AdvanceScattered(turn_index);
    } else {
      AdvanceByNeighbours(turn_index);
    }
    for (Race& race : races_) {
      if (!race.alive) {
        ++race.dead_turns;
      } else if (race.planets.empty()) {
        race.alive = false;
        race.dead_turns = 1;
      }
    }
  }

  // `report`, when given, gets the turn as its report: the planets, the
  // races and the game's ship types.
  void WriteTurn(int16_t turn, GchHistory& gch, OutFile& bin_races,
                 OutFile& bin_planets, HistorySink* report) {
    if (report != nullptr) report->Turn(turn);
    gch.WriteInteger(turn);
    gch.WriteInteger(static_cast<int16_t>(planets_.size()));
    std::vector<int32_t> population(races_.size()), industry(races_.size());
    for (size_t p = 0; p < planets_.size(); ++p) {
      const Planet& planet = planets_[p];
      if (planet.owner >= 0) {
        population[planet.owner] += planet.population;
        industry[planet.owner] += planet.industry;
      }
      WritePlanet(turn, static_cast<int>(p), gch, bin_planets, report);
    }
    if (report != nullptr) report->BeginRaces();
    int listed = 0;
    for (const Race& race : races_) listed += Listed(race) ? 1 : 0;
    gch.WriteInteger(static_cast<int16_t>(listed));
    for (size_t r = 0; r < races_.size(); ++r) {
      const Race& race = races_[r];
      if (!Listed(race)) continue;
      RaceRecord record;
      record.Name = race.name;
      record.Drive = Centi(race.tech[0]);
      record.Weapons = Centi(race.tech[1]);
      record.Shields = Centi(race.tech[2]);
      record.Cargo = Centi(race.tech[3]);
      record.Population = Centi(population[r]);
      record.Industry = Centi(industry[r]);
      record.Planets = static_cast<int16_t>(race.planets.size());
      record.Relations = race.relation;
      int32_t votes = population[r] / 100;
      record.Votes = Centi(votes);
      record.Full = race.alive &&
                    int64_t{population[r]} * 10 >= int64_t{race.capacity} * 9;
      gch.WriteRace(record);
      if (report != nullptr) report->Race(record);

      BinRaceRecord bin;
      bin.turn = static_cast<uint8_t>(turn);
      bin.name_number = race.name_number;
      bin.drive = static_cast<int16_t>(race.tech[0]);
      bin.weapons = static_cast<int16_t>(race.tech[1]);
      bin.shields = static_cast<int16_t>(race.tech[2]);
      bin.cargo = static_cast<int16_t>(race.tech[3]);
      bin.population = population[r];
      bin.industry = industry[r];
      bin.planets = record.Planets;
      bin.relations = race.relation;
      bin.votes = votes;
      uint8_t bytes[BinRaceRecord::kEncodedLength];
      bin.EncodeTo(bytes);
      bin_races.Write(bytes, sizeof bytes);
    }
    if (report != nullptr) {
      for (const ShipType& type : ship_types_) report->ShipType(Record(type));
    }
  }

  void WriteShipTypes(GchHistory& gch, OutFile& bin) {
    gch.WriteInteger(static_cast<int16_t>(ship_types_.size()));
    for (const ShipType& type : ship_types_) {
      gch.WriteShipType(Record(type));

      BinShipTypeRecord bin_type;
      bin_type.owner_number = NameNumber(races_[type.owner].name);
      bin_type.name_number = NameNumber(type.name);
      bin_type.drive = static_cast<int16_t>(type.drive);
      bin_type.attacks = static_cast<int16_t>(type.attacks);
      bin_type.weapons = static_cast<int16_t>(type.weapons);
      bin_type.shields = static_cast<int16_t>(type.shields);
      bin_type.cargo = static_cast<int16_t>(type.cargo);
      uint8_t bytes[BinShipTypeRecord::kEncodedLength];
      bin_type.EncodeTo(bytes);
      bin.Write(bytes, sizeof bytes);
    }
  }

  // Call this last: WriteTurn and WriteShipTypes still add names while they write their records.
  void WriteNames(OutFile& out) const { names_.WriteLines(out); }

 private:
  ShipTypeRecord Record(const ShipType& type) const {
    ShipTypeRecord record;
    record.Owner = races_[type.owner].name;
    record.Name = type.name;
    record.Drive = Centi(type.drive);
    record.Attacks = static_cast<int16_t>(type.attacks);
    record.Weapons = Centi(type.weapons);
    record.Shields = Centi(type.shields);
    record.Cargo = Centi(type.cargo);
    return record;
  }

  // A turn of the older games: every race settles and attacks anywhere on
  // the map, so that each one's planets lie all over it.
  void AdvanceScattered(int turn_index) {
    for (Race& race : races_) {
      if (!race.alive) continue;
      for (int32_t& level : race.tech)
        level = std::min(kMaxTech, level + random_.Below(15));
    }
    for (Planet& planet : planets_) {
      if (planet.owner < 0) continue;
      Grow(planet);
    }
    for (int r = 0; r < static_cast<int>(races_.size()); ++r) {
      Race& race = races_[r];
      if (!race.alive) continue;
      if (!race.doomed && random_.Chance(35)) Colonise(r);
      if (random_.Chance(8)) Attack(r);
      if (race.doomed && turn_index >= race.doom_start && !race.planets.empty())
        Lose(race.planets[random_.Below(
            static_cast<int32_t>(race.planets.size()))]);
      if (r > 0 && random_.Chance(5))
        race.relation = static_cast<uint8_t>(random_.Below(3));
    }
    AbandonSmallColonies(2);
  }

  // Now and then a small colony is abandoned: one of `percent` in a
  // hundred, a home planet never.
  void AbandonSmallColonies(int percent) {
    for (int p = 0; p < static_cast<int>(planets_.size()); ++p) {
      Planet& planet = planets_[p];
      if (planet.owner < 0 || races_[planet.owner].home == p) continue;
      if (planet.population < 2000 && random_.Chance(percent)) Abandon(p);
    }
  }

  // A turn where distance counts: a race settles the free planets nearest
  // to its own, so that an empire is a region; it fights the races whose
  // planets are near its own, the better armed winning more often; a
  // doomed race, once its decline has begun, loses its planets to its
  // neighbours one a turn until it is gone. Large empires research faster.
  void AdvanceByNeighbours(int turn_index) {
    for (Race& race : races_) {
      if (!race.alive) continue;
      int32_t pace =
          8 + std::min<int32_t>(24, static_cast<int32_t>(race.planets.size()));
      for (int t = 0; t < 4; ++t) {
        int32_t gain =
            random_.Below(t == race.research_focus ? 2 * pace : pace);
        race.tech[t] = std::min(kMaxTech, race.tech[t] + gain);
      }
    }
    for (Planet& planet : planets_) {
      if (planet.owner < 0) continue;
      Grow(planet);
    }
    for (int r = 0; r < static_cast<int>(races_.size()); ++r) {
      Race& race = races_[r];
      if (!race.alive || race.planets.empty()) continue;
      bool declining = race.doomed && turn_index >= race.doom_start;
      if (!declining && free_planets_ > 0 && random_.Chance(40)) SettleNear(r);
      if (!declining && random_.Chance(12)) AttackNeighbour(r);
      if (declining)
        LoseToNeighbour(race.planets[random_.Below(
            static_cast<int32_t>(race.planets.size()))]);
      if (r > 0 && random_.Chance(5))
        race.relation = static_cast<uint8_t>(random_.Below(3));
    }
    AbandonSmallColonies(1);
  }

  void MakeRaces() {
    std::unordered_set<std::string> used;
    races_.resize(size_.races);
    for (int r = 0; r < size_.races; ++r) {
      std::string name;
      if (r < static_cast<int>(kKnownRaces.size())) {
        name = kKnownRaces[r];
      } else {
        do {
          name = Word(random_);
          if (random_.Chance(30)) name += " " + Word(random_);
        } while (name.size() > kMaxNameLength || used.count(name) != 0);
      }
      used.insert(name);
      Race& race = races_[r];
      race.name = name;
      race.name_number = NameNumber(name);  // the race names come first
      race.relation = static_cast<uint8_t>(r % 3);
      // Every fifth race is beaten from some turn on until it dies out.
      race.doomed = r % 5 == 4;
      int third = std::max(1, size_.turns / 3);
      race.doom_start = third + random_.Below(third);
      race.home = r;
      race.research_focus = r % 4;
    }
  }

  // The home planets far apart: the map is cut into about as many squares
  // as there are races, each race gets a square of its own, chosen at
  // random, and its home lies in the middle half of that square.
  void PlaceHomes(std::unordered_set<int64_t>& places) {
    int32_t side = 1;
    while (side * side < size_.races) ++side;
    const int32_t square = kMapSide / side;
    std::vector<int32_t> squares(static_cast<size_t>(side) * side);
    for (size_t k = 0; k < squares.size(); ++k)
      squares[k] = static_cast<int32_t>(k);
    for (size_t k = squares.size() - 1; k > 0; --k)
      std::swap(squares[k],
                squares[random_.Below(static_cast<int32_t>(k + 1))]);
    for (int r = 0; r < size_.races; ++r) {
      Planet& home = planets_[r];
      do {
        home.x =
            squares[r] % side * square + square / 4 + random_.Below(square / 2);
        home.y =
            squares[r] / side * square + square / 4 + random_.Below(square / 2);
      } while (!places.insert(int64_t{home.x} * kMapSide + home.y).second);
    }
  }

  void MakePlanets() {
    std::unordered_set<int64_t> places;
    planets_.resize(size_.planets);
    free_planets_ = size_.planets;
    if (!size_.scatter) PlaceHomes(places);
    for (int p = 0; p < size_.planets; ++p) {
      Planet& planet = planets_[p];
      while (size_.scatter || p >= size_.races) {
        planet.x = random_.Below(kMapSide);
        planet.y = random_.Below(kMapSide);
        if (places.insert(int64_t{planet.x} * kMapSide + planet.y).second)
          break;
      }
      int kind = random_.Below(10);
      if (kind == 0) {
        planet.name.clear();  // never named
      } else if (kind <= 2) {
        planet.name =
            kind == 1 ? "New " + Word(random_) : Word(random_) + " Prime";
      } else {
        planet.name = Word(random_);
      }
      if (planet.name.size() > kMaxNameLength)
        planet.name.resize(kMaxNameLength);
      planet.size = 1000 + random_.Below(random_.Chance(10) ? 249'000 : 60'000);
      planet.resources = 10 + random_.Below(random_.Chance(5) ? 9'989 : 1'990);
      if (p < size_.races) {
        planet.size = kHomeSize;
        planet.resources = 1000;
        Settle(p, p, kHomeSize);
        planet.industry = kHomeSize;
        planet.producing = "Drive";
        planet.producing_number = -1;
      }
    }
  }

  void MakeShipTypes() {
    std::unordered_set<std::string> used;
    ship_types_.resize(size_.ship_types);
    for (int s = 0; s < size_.ship_types; ++s) {
      ShipType& type = ship_types_[s];
      // Steps of three spread the types: with 8 races the owners run 0, 3, 6, 1, 4, 7. Some races
      // may get none, which OwnShipType allows for.
      type.owner = (s * 3) % size_.races;
      std::string base(kShipNames[s % kShipNames.size()]);
      type.name = base;
      // The base names repeat after ten types, so type 10 becomes "Scout 2" and type 20 "Scout 3".
      // With 1000 types the longest is "Battle Station 100", 18 characters.
      for (int k = 2; used.count(type.name) != 0; ++k)
        type.name = base + " " + std::to_string(k);
      used.insert(type.name);
      type.drive = 100 + random_.Below(4900);
      type.attacks = random_.Below(7);
      // A type without attacks has no weapons either.
      type.weapons = type.attacks == 0 ? 0 : 100 + random_.Below(2900);
      type.shields = random_.Below(2000);
      type.cargo = random_.Below(1000);
    }
  }

  void Grow(Planet& planet) {
    // Closes a tenth of the gap to the size: 100 people on a planet of 100,000 become 100 + 9,990
    // = 10,090. The step of at least 1 lets the last few hundredths fill up, and the outer minimum
    // stops it at the size.
    planet.population = std::min(
        planet.size, planet.population +
                         std::max(1, (planet.size - planet.population) / 10));
    // Industry follows the new population by an eighth of the gap. The division cuts to whole
    // numbers, so it comes to rest up to 7 hundredths short.
    planet.industry += (planet.population - planet.industry) / 8;
    // Colonists gather only on a full planet: a home of 100,000 adds 100 (1.00) a turn.
    if (planet.population == planet.size)
      planet.colonists =
          std::min(kMaxColonists, planet.colonists + planet.population / 1000);
    if (planet.producing == "Capital")
      planet.capital =
          std::min(kMaxCapital, planet.capital + planet.industry / 50);
    // Industry is divided by 100 before the multiplication to stay inside int32_t: 9,998 times
    // 249,999 would pass its limit, 9,998 times 2,499 does not. A home with resources 1000 and
    // industry 100,000 gains 1000 (10.00).
    planet.materials = std::min(
        kMaxMaterials,
        planet.materials + planet.resources * (planet.industry / 100) / 1000);
  }

  void Settle(int p, int r, int32_t population) {
    Planet& planet = planets_[p];
    Race& race = races_[r];
    planet.owner = r;
    planet.population = std::min(planet.size, population);
    planet.industry = 0;
    int choice = random_.Below(static_cast<int32_t>(kProducts.size()) + 2);
    planet.producing_number = -1;
    planet.producing = choice < static_cast<int>(kProducts.size())
                           ? std::string(kProducts[choice])
                           : OwnShipType(r);
    race.planets.push_back(p);
    race.capacity += planet.size;
    --free_planets_;
  }

  // Takes the race's first type, or "Drive" when it has none.
  std::string OwnShipType(int r) const {
    for (const ShipType& type : ship_types_)
      if (type.owner == r) return type.name;
    return std::string(kProducts[0]);
  }

  void Unsettle(int p) {
    Planet& planet = planets_[p];
    Race& race = races_[planet.owner];
    auto it = std::find(race.planets.begin(), race.planets.end(), p);
    *it = race.planets.back();
    race.planets.pop_back();
    race.capacity -= planet.size;
    planet.owner = -1;
    ++free_planets_;
  }

  void Abandon(int p) {
    Unsettle(p);
    Planet& planet = planets_[p];
    planet.population = planet.industry = planet.colonists = 0;
    planet.capital = 0;
    planet.producing.clear();
    planet.producing_number = -1;
  }

  // Counts full planet sizes rather than present populations, so later growth cannot break the
  // limit.
  bool Fits(int r, int p) const {
    return races_[r].capacity + planets_[p].size <= kRaceCapacity;
  }

  // Settles the first free planet of a few looked at.
  void Colonise(int r) {
    // Gives up after four draws, so expansion slows by itself as free planets become rare. A
    // colony starts with 100 (1.00).
    for (int tries = 0; tries < 4; ++tries) {
      int p = random_.Below(size_.planets);
      if (planets_[p].owner < 0 && Fits(r, p)) {
        Settle(p, r, 100);
        return;
      }
    }
  }

  // Takes a random planet of another living race (never the player's).
  void Attack(int r) {
    // Starting at 1 leaves out the player, and at least two races are needed for Below's argument
    // to be above 0. A race that draws itself makes no attack.
    int victim = 1 + random_.Below(size_.races - 1);
    if (victim == r || !races_[victim].alive || races_[victim].planets.empty())
      return;
    const std::vector<int>& held = races_[victim].planets;
    // The planet's index is copied into the argument before Lose changes the list that held refers
    // to.
    Lose(held[random_.Below(static_cast<int32_t>(held.size()))], r);
  }

  // The planet goes to `winner` (or to a random race when -1) if it can
  // take it, else it is razed.
  void Lose(int p, int winner = -1) {
    if (winner < 0) winner = random_.Below(size_.races);
    int32_t survivors = planets_[p].population / 2;
    // A random winner can turn out to be the owner itself. Doomed races are refused so that they
    // cannot recover, which means that their own attacks raze the planet.
    if (planets_[p].owner == winner || !races_[winner].alive ||
        races_[winner].doomed || !Fits(winner, p)) {
      Abandon(p);
      return;
    }
    // Unsettle must come first: it finds the losing race through planet.owner, which Settle
    // overwrites.
    Unsettle(p);
    // Half the people remain, but at least 100; Settle still caps them by the planet's size.
    Settle(p, winner, std::max<int32_t>(survivors, 100));
  }

  // How far a race's ships carry its settlers and fleets: three times the
  // distance between neighbouring planets at the start, up to eight times
  // as its drive grows.
  int64_t Reach(int r) const {
    int64_t drive = std::min<int64_t>(races_[r].tech[0], 1100);
    return int64_t{grid_.Cell()} * (250 + drive / 2) / 100;
  }

  // The planet nearest to one of the race's own, picked at random in a few
  // tries, that `ok` takes within the race's reach; -1 when no try finds
  // one.
  template <typename Ok>
  int NearOwnPlanet(int r, int tries, Ok ok) {
    const std::vector<int>& held = races_[r].planets;
    for (int t = 0; t < tries && !held.empty(); ++t) {
      int base = held[random_.Below(static_cast<int32_t>(held.size()))];
      int target = grid_.Nearest(planets_, base, Reach(r), ok);
      if (target >= 0) return target;
    }
    return -1;
  }

  // Settles a free planet near its own: of those nearest to a few of its
  // planets, the one nearest to its home, so that the empire grows outwards
  // as a whole rather than along a few arms.
  void SettleNear(int r) {
    const Race& race = races_[r];
    const Planet& home = planets_[race.home];
    int chosen = -1;
    int64_t chosen_distance = 0;
    for (int t = 0; t < 3; ++t) {
      int base = race.planets[random_.Below(
          static_cast<int32_t>(race.planets.size()))];
      int target = grid_.Nearest(planets_, base, Reach(r), [&](int p) {
        return planets_[p].owner < 0 && Fits(r, p);
      });
      if (target < 0) continue;
      int64_t ex = planets_[target].x - home.x,
              ey = planets_[target].y - home.y;
      int64_t distance = ex * ex + ey * ey;
      if (chosen < 0 || distance < chosen_distance) {
        chosen = target;
        chosen_distance = distance;
      }
    }
    if (chosen >= 0) Settle(chosen, r, 100);
  }

  // Attacks the nearest planet of another race, the player's home planet
  // excepted: the better the attacker's weapons against the defender's
  // shields, the likelier it falls; a doomed race's planets fall more
  // easily, before its decline as during it.
  void AttackNeighbour(int r) {
    int target = NearOwnPlanet(r, 2, [&](int p) {
      int owner = planets_[p].owner;
      return owner >= 0 && owner != r && !(owner == 0 && p == races_[0].home);
    });
    if (target < 0) return;
    const Race& defender = races_[planets_[target].owner];
    int32_t odds = 40 + (races_[r].tech[1] - defender.tech[2]) / 25;
    if (defender.doomed) odds += 30;
    odds = std::clamp<int32_t>(odds, 10, 90);
    if (random_.Below(100) >= odds) return;
    ConquerBy(target, r);
  }

  // A planet of a declining race goes to the nearest race around that is
  // not doomed itself; with none in reach it is left.
  void LoseToNeighbour(int p) {
    int loser = planets_[p].owner;
    int neighbour = grid_.Nearest(planets_, p, 2 * Reach(loser), [&](int q) {
      int owner = planets_[q].owner;
      return owner >= 0 && owner != loser && !races_[owner].doomed;
    });
    if (neighbour < 0) {
      Abandon(p);
      return;
    }
    ConquerBy(p, planets_[neighbour].owner);
  }

  // The planet goes to `winner` with half its people, or is razed when
  // the winner's empire cannot hold it.
  void ConquerBy(int p, int winner) {
    if (!Fits(winner, p)) {
      Abandon(p);
      return;
    }
    int32_t survivors = planets_[p].population / 2;
    Unsettle(p);
    Settle(p, winner, std::max<int32_t>(survivors, 100));
  }

  static bool Listed(const Race& race) {
    return race.alive || race.dead_turns <= kDeadTurnsListed;
  }

  void WritePlanet(int16_t turn, int p, GchHistory& gch, OutFile& bin,
                   HistorySink* report) {
    Planet& planet = planets_[p];
    PlanetRecord record;
    record.ID = static_cast<int16_t>(p + 1);
    record.X = Centi(planet.x);
    record.Y = Centi(planet.y);
    record.Name = planet.name;
    record.Size = Centi(planet.size);
    record.Population = Centi(planet.population);
    record.Industry = Centi(planet.industry);
    record.Resources = Centi(planet.resources);
    record.Producing = planet.producing;
    record.Capital = Centi(planet.capital);
    record.Materials = Centi(planet.materials);
    record.Colonists = Centi(planet.colonists);
    if (planet.owner >= 0) record.Owner = races_[planet.owner].name;
    gch.WritePlanet(record);
    if (report != nullptr) report->Planet(record);

    BinPlanetRecord bin_planet;
    bin_planet.turn = static_cast<uint8_t>(turn);
    bin_planet.id = record.ID;
    bin_planet.x = planet.x;
    bin_planet.y = planet.y;
    if (planet.name_number < 0) planet.name_number = NameNumber(planet.name);
    bin_planet.name_number = planet.name_number;
    bin_planet.size = planet.size;
    bin_planet.population = planet.population;
    bin_planet.industry = planet.industry;
    bin_planet.resources = static_cast<int16_t>(planet.resources);
    if (planet.producing_number < 0)
      planet.producing_number = NameNumber(planet.producing);
    bin_planet.producing_number = planet.producing_number;
    bin_planet.capital = planet.capital;
    bin_planet.materials = planet.materials;
    bin_planet.colonists = planet.colonists;
    bin_planet.owner_number =
        planet.owner < 0 ? int16_t{0} : races_[planet.owner].name_number;
    uint8_t bytes[BinPlanetRecord::kEncodedLength];
    bin_planet.EncodeTo(bytes);
    bin.Write(bytes, sizeof bytes);
  }

  // The number of a name in names.txt, entering it when new; 0 for "".
  // The sizes CheckGameSize takes stay far below the list's limit.
  int16_t NameNumber(const std::string& name) {
    // At most 1,000 races, 9,999 planets, 1,000 ship types and 6 products enter names, 12,005 in
    // all, so the cast to int16_t loses nothing.
    return static_cast<int16_t>(names_.FindOrAddName(name));
  }

  GameSize size_;
  Random random_;
  std::vector<Race> races_;
  std::vector<Planet> planets_;
  std::vector<ShipType> ship_types_;
  PlanetGrid grid_;
  int free_planets_ = 0;
  NameList names_{std::string(kBinNameFile)};
};

void Usage(OutStream& out) {
  const GameSize defaults;
  auto line = [&](std::string_view text) {
    out.Write(text);
    out.Write("\n");
  };
  auto option = [&](std::string_view name, std::string_view what, auto value) {
    std::string text = "  ";
    text += name;
    text.resize(18, ' ');
    text += what;
    text += " (default ";
    if constexpr (std::is_same_v<decltype(value), std::string>) {
      text += value;
    } else {
      AppendInteger(text, static_cast<int64_t>(value));
    }
    text += ")";
    line(text);
  };
  line("gengame: writes a sample Galaxy PLUS game");
  line("Usage: gengame [OPTION...] [DIR]");
  line("Writes DIR/gcomm.his and the binary history DIR/names.txt, races.bin,");
  line("planets.bin and shiptype.bin (DIR: the current directory). The same");
  line("options always give the same files.");
  option("--turns N", "number of turns (the last one 255 at most)",
         defaults.turns);
  option("--first-turn N", "number of the first turn", defaults.first_turn);
  option("--races N", "races, 2 to 1000", defaults.races);
  option("--planets N", "planets, one per race or more, to 9999",
         defaults.planets);
  option("--ship-types N", "ship types, 0 to 1000", defaults.ship_types);
  option("--seed N", "seed of the game's random course", defaults.seed);
  option("--game NAME", "the game's name, 1 to 20 characters",
         defaults.game_name);
  line("  --reports RDIR  also write each turn's report to RDIR/turnNNN.txt");
  line("                  (NNN the turn in three digits; RDIR made when");
  line("                  missing)");
  line("  --scatter       the older games: every race settles and fights");
  line("                  anywhere on the map, not near its own planets");
  line("  --force         replace the game files DIR (and RDIR) hold already");
  line("  -q, --quiet     no progress line on standard error");
  line("  --help          print this text");
  line("  --version       print the version");
}

}  // namespace

// Reports the first limit broken, as a phrase that GenGameMain passes on as the usage error.
std::string CheckGameSize(const GameSize& size) {
  if (size.turns < 1) return "at least one turn";
  if (size.first_turn < 1) return "the first turn must be 1 or more";
  // Ten turns from turn 246 end at 255 and pass; from 247 they do not. With numbers of at most 9
  // digits from the command line the sum cannot overflow an int.
  if (size.first_turn + size.turns - 1 > kMaxTurn)
    return "the last turn must not pass 255";
  if (size.races < 2 || size.races > 1000) return "2 to 1000 races";
  if (size.planets < size.races || size.planets > 9999)
    return "a planet for every race, at most 9999 planets";
  if (size.ship_types < 0 || size.ship_types > 1000)
    return "0 to 1000 ship types";
  // Blanks inside are quoted in the reports' titles and read back; a
  // quotation mark, a tab or a control character is not taken.
  const std::string& name = size.game_name;
  // The cast keeps bytes above 127 from counting as negative where char is signed, so they are not
  // mistaken for control characters.
  bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || c == '"' || c == 127;
  });
  // The test for an empty name comes first because front and back need at least one character.
  if (name.empty() || name.size() > kMaxNameLength || !plain ||
      name.front() == ' ' || name.back() == ' ')
    return "a game name of 1 to 20 characters, without blanks at either end, "
           "quotation marks or control characters";
  return "";
}

// The game's folder is made when it is missing, but not its parents: a
// folder that cannot be made is left to the files' creation to report.
static void MakeMissingFolder(std::string_view dir) {
  // Trailing separators are dropped, so "game//" becomes "game", but a lone "/" is kept.
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) {
    dir.remove_suffix(1);
  }
  // Nothing is to be made for the current directory or for a bare drive such as "c:".
  if (dir.empty() || dir == "." || dir.back() == ':') return;
  std::string host = HostPathForWriting(dir);
  ::mkdir(host.c_str(), 0777);
}

// Ends the run when one of `files` (begun, not yet in place) would replace
// a file.
static void RefuseToReplace(const std::vector<const OutFile*>& files) {
  for (const OutFile* file : files) {
    std::optional<ReplacedFile> found = FileReplaced(*file);
    if (!found) continue;
    FailWith(kExitFailure,
             found->name +
                 " exists; give a new or empty folder, or --force to "
                 "replace it",
             FaultSide::kTarget);
  }
}

std::string ReportFileName(int turn) {
  std::string name = "turn";
  if (turn < 100) name += '0';
  if (turn < 10) name += '0';
  AppendInteger(name, turn);
  name += ".txt";
  return name;
}

void WriteSampleGame(const GameSize& size, std::string_view dir, bool replace,
                     std::optional<std::string_view> reports_dir) {
  Game game(size);
  GchHistory gch;
  gch.Create(InFolder(dir, GchHistory::FileNameFor("")));
  OutFile names, races, planets, ship_types;
  races.Create(InFolder(dir, kBinRaceFile));
  planets.Create(InFolder(dir, kBinPlanetFile));
  ship_types.Create(InFolder(dir, kBinShipTypeFile));
  names.Create(InFolder(dir, kBinNameFile));
  std::vector<const OutFile*> targets = {&gch.Writer(), &names, &races,
                                         &planets, &ship_types};
  std::vector<std::unique_ptr<OutFile>> reports;
  if (reports_dir) {
    for (int k = 0; k < size.turns; ++k) {
      reports.push_back(std::make_unique<OutFile>());
      reports.back()->Create(
          InFolder(*reports_dir, ReportFileName(size.first_turn + k)));
      targets.push_back(reports.back().get());
    }
  }
  // Looked for once the new files are begun, holding the folders' locks, so
  // that no other run of the suite puts a file there between.
  if (!replace) RefuseToReplace(targets);

  gch.WriteString(size.game_name);
  gch.WriteString(kPlayerRace);
  gch.WriteInteger(static_cast<int16_t>(size.turns));
  for (int k = 0; k < size.turns; ++k) {
    if (k > 0) game.Advance(k);
    auto turn = static_cast<int16_t>(size.first_turn + k);
    if (reports.empty()) {
      game.WriteTurn(turn, gch, races, planets, nullptr);
      continue;
    }
    // Each turn's report as the player receives it, written as the
    // Communicator file's report is: the ship types, which hold for the
    // whole game, come in every one.
    OutFileStream stream(*reports[k]);
    TxtHistory text;
    text.Create("", stream);
    ReportWriter writer(text);
    writer.Names(size.game_name, kPlayerRace);
    game.WriteTurn(turn, gch, races, planets, &writer);
    text.Close();
    // Written whole: closed and its buffer given back, so that the memory
    // of the run does not grow with the turns; put in place with the set.
    reports[k]->Finish();
  }
  game.WriteShipTypes(gch, ship_types);
  game.WriteNames(names);

  // The files replace the old game's all or none (the reports with them):
  // a failure or a signal part way never leaves files of two games side by
  // side.
  FileSet set;
  set.Add(gch.Writer());
  set.Add(races);
  set.Add(planets);
  set.Add(ship_types);
  set.Add(names);
  for (auto& report : reports) set.Add(*report);
  set.Commit();
}

const Tool kGenGame = {"gengame", GenGameMain};

int GenGameMain(std::span<const std::string> args, OutStream& out, OutStream&) {
  GameSize size;
  std::string dir;
  bool have_dir = false;
  bool force = false;
  std::optional<std::string> reports_dir;
  ToolArgs arg(args);
  while (arg.Next()) {
    // Before the operands: "/?" asks for help, as in every program of the
    // suite, rather than naming a folder at the root.
    if (arg.IsHelp()) {
      Usage(out);
      return 0;
    }
    if (arg.IsOperand()) {
      if (have_dir) {
        UsageError("one directory only, not " + QuotedInput(dir) + " and " +
                   QuotedInput(arg.Arg()));
      }
      dir = arg.Arg();
      have_dir = true;
      continue;
    }
    if (arg.Is(0, "version")) {
      WriteToolVersion("gengame", out);
      return 0;
    }
    if (arg.Is('q', "quiet")) {
      if (arg.FlagHasValue()) UsageError("option --quiet takes no value");
      QuietProgress();
      continue;
    }
    if (arg.Is(0, "force")) {
      if (arg.FlagHasValue()) UsageError("option --force takes no value");
      force = true;
      continue;
    }
    if (arg.Is(0, "scatter")) {
      if (arg.FlagHasValue()) UsageError("option --scatter takes no value");
      size.scatter = true;
      continue;
    }
    if (arg.Is(0, "reports")) {
      std::string value;
      if (!arg.Value(&value) || value.empty()) {
        UsageError("option " + arg.Option() + " needs a value");
      }
      reports_dir = value;
      continue;
    }
    int* number = nullptr;
    if (arg.Is(0, "turns")) number = &size.turns;
    if (arg.Is(0, "races")) number = &size.races;
    if (arg.Is(0, "planets")) number = &size.planets;
    if (arg.Is(0, "ship-types")) number = &size.ship_types;
    if (arg.Is(0, "first-turn")) number = &size.first_turn;
    bool seed = arg.Is(0, "seed");
    if (number == nullptr && !seed && !arg.Is(0, "game")) {
      UsageError("unknown option " + QuotedInput(arg.Arg()));
    }
    std::string value;
    if (!arg.Value(&value)) {
      UsageError("option " + arg.Option() + " needs a value");
    }
    if (number == nullptr && !seed) {
      size.game_name = value;
      continue;
    }
    bool digits = !value.empty() && value.size() <= 9 &&
                  value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      UsageError("option " + arg.Option() +
                 " needs a number of at most 9 digits, not " +
                 QuotedInput(value));
    }
    if (number != nullptr) {
      *number = ParseInteger(value);
    } else {
      size.seed = static_cast<uint64_t>(ParseInteger(value));
    }
  }
  std::string problem = CheckGameSize(size);
  if (!problem.empty()) UsageError(problem);
  MakeMissingFolder(dir);
  if (reports_dir) MakeMissingFolder(*reports_dir);
  WriteSampleGame(size, dir, force, reports_dir);
  return 0;
}

}  // namespace annals
