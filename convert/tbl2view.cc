#include "convert/tbl2view.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/numbers.h"
#include "common/scratch_file.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"
#include "records/records.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

// A GalaxyView file keeps 20 characters of a race name. Tables written by
// other programs may hold longer names; a race and the planets it owns are
// then stored under the cut name, which the name table holds, rather than
// under a name that it cannot find.
void CutToStoredName(ShortString& name) {
  if (name.size() > kGvhNameArea) name.SetLength(kGvhNameArea);
}

// The GalaxyView file as the target of the tables' turn blocks, its tables
// written already: the counts of each block, known from the first pass, go
// ahead of its records.
//
// With `planets`, the planet records of the blocks, in order, were kept
// aside when the planet table was read first: they come from there, and
// the table is not read again.
class GvhWriter final : public HistorySink {
 public:
  GvhWriter(GvhHistory& history, std::span<const TurnBlock> blocks,
            ScratchFile* planets, const std::string& name)
      : history_(history), blocks_(blocks), planets_(planets), name_(name) {
    history_.WriteInt16(static_cast<int16_t>(blocks_.size()));
  }

  // The count of a block's planets: with the records kept aside, they are
  // copied from there now.
  void PlanetCount(int32_t count) override {
    if (planets_ == nullptr) return;
    WritePlanetCount();
    uint8_t records[64 * kGvhPlanetRecordSize];
    for (int32_t left = count; left > 0;) {
      const int32_t n = std::min<int32_t>(left, 64);
      const size_t size = static_cast<size_t>(n) * kGvhPlanetRecordSize;
      if (!planets_->Read(records, size)) RunError(kErrRead, name_);
      history_.WriteRecords(records, size);
      left -= n;
    }
  }
  void Turn(int16_t turn) override {
    WritePlanetCount();  // of a block before that held no planets
    block_ = &blocks_[next_block_++];
    history_.WriteInt16(turn);
    history_.WriteInt16(block_->races);
    planet_count_due_ = true;
  }
  void Race(const RaceRecord& race) override {
    if (race.Name.size() <= kGvhNameArea) return history_.WriteRace(race);
    race_ = race;  // rare: a copy under the cut name
    CutToStoredName(race_.Name);
    history_.WriteRace(race_);
  }
  void Planet(const PlanetRecord& planet) override {
    WritePlanetCount();
    if (planet.Owner.size() <= kGvhNameArea) {
      return history_.WritePlanet(planet);
    }
    planet_ = planet;
    CutToStoredName(planet_.Owner);
    history_.WritePlanet(planet_);
  }
  void End() override { WritePlanetCount(); }

 private:
  // The planet count of the open block, once, after its races.
  void WritePlanetCount() {
    if (!planet_count_due_) return;
    history_.WriteInt16(block_->planets);
    planet_count_due_ = false;
  }

  GvhHistory& history_;
  std::span<const TurnBlock> blocks_;
  ScratchFile* planets_;
  const std::string& name_;
  size_t next_block_ = 0;
  const TurnBlock* block_ = nullptr;
  bool planet_count_due_ = false;
  RaceRecord race_;
  PlanetRecord planet_;
};

}  // namespace

int Tbl2ViewMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "TBL2VIEW", kTbl2ViewUsage, out);
  if (!arguments) return kExitFailure;

  HistoryTables tables;
  OpenSourceTables(tables, arguments->source);
  const std::string sources[] = {tables.RaceTable.Name(),
                                 tables.PlanetTable.Name(),
                                 tables.ShipTypeTable.Name()};
  const std::string history_name = GvhHistory::FileNameFor(arguments->target);
  RefuseSourceAsTarget(history_name, "History file", sources, "table");
  GvhHistory history;
  history.Create(arguments->target);

  // The first pass enters every race name and planet in the file's tables.
  // It also keeps the planets' records aside as they go: when the planet
  // table turns out to be in turn order, they are the records of the
  // blocks in their order, and the table is not read a second time. Where
  // no file can be had for them, or one of its writes fails, the planets
  // are read again instead.
  ScratchFile spool;
  bool spooling = spool.Begin(history_name);
  int16_t spooled_turn = -1;
  uint8_t record[kGvhPlanetRecordSize];
  RaceRecord race;
  PlanetRecord planet;
  auto read_race = [&] {
    const int16_t turn = tables.ReadRaceName(race);
    if (turn >= 0) {
      CutToStoredName(race.Name);
      history.AddRaceName(race.Name);
    }
    return turn;
  };
  // What was found for each place the tables number (the same bytes, the
  // same place): its entry, and the position of the owner it had last.
  struct KnownPlace {
    int16_t planet = -1;
    int16_t owner = -1;
    uint8_t owner_length = 0;
    char owner_chars[kGvhNameArea] = {};
    bool owner_known = false;
    // The record made of the last row with this place.
    bool record_known = false;
    uint8_t record[kGvhPlanetRecordSize];
  };
  std::vector<KnownPlace> known_places;
  auto known_place = [&](int32_t number) -> KnownPlace* {
    if (number < 0) return nullptr;
    const auto at = static_cast<size_t>(number);
    if (at >= known_places.size()) known_places.resize(at + 1);
    return &known_places[at];
  };
  // A record kept aside; a write that fails ends the keeping.
  auto spool_record = [&](int16_t turn, const uint8_t* bytes) {
    spooled_turn = turn;
    spooling = spool.Write(bytes, kGvhPlanetRecordSize);
  };
  auto read_planet = [&] {
    int16_t turn;
    if (spooling) {
      // A row with the bytes of the last row of its place (a place read
      // before, and so added) makes the same record again.
      const bool as_before = tables.ReadPlanetUnlessAsBefore(planet);
      turn = tables.Turn;
      if (as_before && turn >= spooled_turn) {
        const KnownPlace* known = known_place(tables.PlaceNumber());
        if (known != nullptr && known->record_known) {
          spool_record(turn, known->record);
          if (!spooling) spool.Close();
          return turn;
        }
        // Every row of that place made its record, kept below; should one
        // be missing, the row is read again.
        tables.PlanetTable.SetRecNo(tables.PlanetTable.RecNo() - 1);
        tables.ReadPlanetWithoutDetails(planet);
      }
    } else {
      turn = tables.ReadPlanetPlace(planet);
    }
    if (turn < 0) return turn;
    // A place read before in this pass was added then. A value beyond
    // single precision matches no entry, not even its own: the record would
    // refer to no planet.
    KnownPlace* known = known_place(tables.PlaceNumber());
    int16_t index;
    if (!tables.PlaceReadBefore()) {
      index = history.AddPlanet(planet);
      if (index < 0) {
        std::string line =
            "A planet of " + tables.PlanetTable.Name() + " in turn ";
        AppendInteger(line, turn);
        line += " has a value that a GalaxyView file cannot hold";
        FailWith(kExitFailure, line);
      }
    } else if (known != nullptr && known->planet >= 0) {
      index = known->planet;
    } else {
      index = history.FindPlanet(planet);
    }
    if (known != nullptr) known->planet = index;
    if (spooling && turn < spooled_turn) spooling = false;  // to be sorted
    if (spooling) {
      CutToStoredName(planet.Owner);
      const std::string_view owner_name = planet.Owner;
      int16_t owner;
      if (known != nullptr && known->owner_known &&
          owner_name ==
              std::string_view(known->owner_chars, known->owner_length)) {
        owner = known->owner;
      } else {
        owner = history.FindRaceName(owner_name);
        if (known != nullptr) {
          known->owner = owner;
          known->owner_length = static_cast<uint8_t>(owner_name.size());
          std::memcpy(known->owner_chars, owner_name.data(), owner_name.size());
          known->owner_known = true;
        }
      }
      history.EncodePlanet(planet, owner, index, record);
      if (known != nullptr) {
        std::memcpy(known->record, record, sizeof record);
        known->record_known = true;
      }
      spool_record(turn, record);
    }
    if (!spooling && spool.IsOpen()) spool.Close();
    return turn;
  };
  bool planets_sorted = false;
  std::vector<TurnBlock> blocks =
      CountTurnBlocks(tables, read_race, read_planet, out, &planets_sorted);
  const bool spooled = spooling && !planets_sorted && spool.Rewind();
  if (!spooled) spool.Close();
  history.WriteTables();
  GvhWriter writer(history, blocks, spooled ? &spool : nullptr, history_name);
  // Of a planet only what a GalaxyView file keeps; no ship types.
  ReadPlan plan;
  plan.planets =
      spooled ? ReadPlan::Planets::kCounted : ReadPlan::Planets::kRecords;
  plan.planet_details = false;
  plan.ship_types = false;
  ReadTurnBlocks(tables, blocks, BlockOrder::kRacesFirst, 0, plan, writer);

  history.Close();
  CloseTables(tables);
  return 0;
}

}  // namespace annals
