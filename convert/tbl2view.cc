#include "convert/tbl2view.h"

#include <span>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/numbers.h"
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
class GvhWriter final : public HistorySink {
 public:
  GvhWriter(GvhHistory& history, std::span<const TurnBlock> blocks)
      : history_(history), blocks_(blocks) {
    history_.WriteInt16(static_cast<int16_t>(blocks_.size()));
  }

  bool WantsShipTypes() const override { return false; }
  bool WantsPlanetDetails() const override { return false; }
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
  RefuseSourceAsTarget(GvhHistory::FileNameFor(arguments->target),
                       "History file", sources, "table");
  GvhHistory history;
  history.Create(arguments->target);

  // The first pass enters every race name and planet in the file's tables.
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
  auto read_planet = [&] {
    bool read_before = false;
    const int16_t turn = tables.ReadPlanetPlace(planet, &read_before);
    // A place read before in this pass was added then.
    if (turn < 0 || read_before) return turn;
    // A value beyond single precision matches no entry, not even its own:
    // the record would refer to no planet.
    if (history.AddPlanet(planet) < 0) {
      std::string line =
          "A planet of " + tables.PlanetTable.Name() + " in turn ";
      AppendInteger(line, turn);
      line += " has a value that a GalaxyView file cannot hold";
      FailWith(kExitFailure, line);
    }
    return turn;
  };
  std::vector<TurnBlock> blocks =
      CountTurnBlocks(tables, read_race, read_planet, out);
  history.WriteTables();
  GvhWriter writer(history, blocks);
  ReadTurnBlocks(tables, blocks, BlockOrder::kRacesFirst, 0, writer);

  history.Close();
  CloseTables(tables);
  return 0;
}

}  // namespace annals
