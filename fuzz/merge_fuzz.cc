// Many parts merged as one history: a small history made from the first
// bytes (turns, races, numbered and unnumbered planets, ship types) is
// split into parts by the bytes that follow (each turn block given to one
// part or more, at a rank each part draws; each part's blocks in an order
// drawn, a turn given twice to one part), and the merge of the parts must
// give the history back: every turn once, in ascending order, with its
// records in their order, and the ship types once each (in any order).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "records/history_sink.h"
#include "sources/turn_spool.h"

namespace {

using annals::ExtendedReal;
using annals::HistorySink;
using annals::PlanetRecord;
using annals::RaceRecord;
using annals::ReadPlan;
using annals::ShipTypeRecord;
using annals::TurnSpool;
using annals::fuzz::Require;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Block {
  int16_t turn = 0;
  std::vector<RaceRecord> races;
  std::vector<PlanetRecord> planets;
};

void Give(HistorySink& sink, const Block& block) {
  sink.Turn(block.turn);
  sink.BeginRaces();
  for (const RaceRecord& race : block.races) sink.Race(race);
  for (const PlanetRecord& planet : block.planets) sink.Planet(planet);
  sink.PlanetCount(static_cast<int32_t>(block.planets.size()));
}

// Every call, one a line.
class CallLog final : public HistorySink {
 public:
  void Turn(int16_t turn) override { log += "T" + std::to_string(turn) + "\n"; }
  void BeginRaces() override { log += "B\n"; }
  void Planet(const PlanetRecord& p) override {
    log += "P" + std::to_string(p.ID) + " " + p.Name.Str() + " " +
           std::to_string(static_cast<double>(p.X)) + " " +
           std::to_string(static_cast<double>(p.Size)) + "\n";
  }
  void PlanetCount(int32_t count) override {
    log += "C" + std::to_string(count) + "\n";
  }
  void Race(const RaceRecord& r) override {
    log += "R" + r.Name.Str() + " " +
           std::to_string(static_cast<double>(r.Drive)) + "\n";
  }
  // The ship types in any order: the union keeps the winning part's.
  void ShipType(const ShipTypeRecord& s) override {
    ships.push_back("S" + s.Owner.Str() + "/" + s.Name.Str() + " " +
                    std::to_string(s.Attacks) + "\n");
  }
  void End() override {
    std::sort(ships.begin(), ships.end());
    for (const std::string& ship : ships) log += ship;
    log += "E\n";
  }
  std::string log;
  std::vector<std::string> ships;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  // The history, turns ascending from a first turn that may be negative.
  const int turns = 1 + in.Next() % 12;
  const int16_t first = static_cast<int16_t>(static_cast<int8_t>(in.Next()));
  std::vector<Block> history;
  int16_t turn = first;
  for (int t = 0; t < turns; ++t) {
    Block block;
    block.turn = turn;
    turn = static_cast<int16_t>(turn + 1 + in.Next() % 3);
    const int races = in.Next() % 5;
    for (int r = 0; r < races; ++r) {
      RaceRecord race;
      race.Name = "Race" + std::to_string(r);
      race.Drive = in.Next();
      block.races.push_back(race);
    }
    const int planets = in.Next() % 6;
    for (int p = 0; p < planets; ++p) {
      PlanetRecord planet;
      // Unnumbered planets stand apart by their place.
      planet.ID = in.Next() % 2 == 0 ? static_cast<int16_t>(p + 1) : -1;
      planet.Name = in.Next() % 2 == 0 ? "Planet" : "Other";
      planet.X = static_cast<ExtendedReal>(p * 10);
      planet.Y = 5;
      planet.Size = in.Next();
      block.planets.push_back(planet);
    }
    history.push_back(block);
  }
  std::vector<ShipTypeRecord> ship_types;
  const int ships = in.Next() % 4;
  for (int s = 0; s < ships; ++s) {
    ShipTypeRecord ship;
    ship.Owner = "Race" + std::to_string(s % 2);
    ship.Name = "Ship" + std::to_string(s);
    ship.Attacks = static_cast<int16_t>(s);
    ship_types.push_back(ship);
  }

  CallLog expected;
  for (const Block& block : history) Give(expected, block);
  for (const ShipTypeRecord& ship : ship_types) expected.ShipType(ship);
  expected.End();

  // The parts: each turn given to one part or more, some twice.
  const size_t parts = 1 + in.Next() % 4;
  std::vector<std::vector<size_t>> blocks_of(parts);
  for (size_t b = 0; b < history.size(); ++b) {
    const uint8_t spread = in.Next();
    bool given = false;
    for (size_t p = 0; p < parts; ++p) {
      if (spread & (1u << p)) {
        blocks_of[p].push_back(b);
        given = true;
        if (spread & 0x80) blocks_of[p].push_back(b);
      }
    }
    if (!given) blocks_of[spread % parts].push_back(b);
  }
  TurnSpool spool;
  Require(spool.Begin(), "a scratch file");
  for (size_t p = 0; p < parts; ++p) {
    std::vector<size_t>& blocks = blocks_of[p];
    // Shuffled by the bytes.
    for (size_t i = blocks.size(); i > 1; --i) {
      std::swap(blocks[i - 1], blocks[in.Next() % i]);
    }
    HistorySink& part = spool.Part(p, in.Next() % 5);
    for (size_t b : blocks) Give(part, history[b]);
    // Every part holds the ship types, or some of them.
    for (size_t s = 0; s < ship_types.size(); ++s) {
      if (p == 0 || in.Next() % 2 == 0) part.ShipType(ship_types[s]);
    }
    part.End();
  }
  CallLog merged;
  Require(spool.Merge(ReadPlan{}, merged, [](size_t, int16_t) {}),
          "the merge reads its scratch file back");
  if (merged.log != expected.log && std::getenv("ANNALS_FUZZ_STDERR")) {
    std::fprintf(stderr, "expected:\n%s\nmerged:\n%s\n", expected.log.c_str(),
                 merged.log.c_str());
  }
  Require(merged.log == expected.log,
          "the parts merge into the history they were split from");
  return 0;
}
