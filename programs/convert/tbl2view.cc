#include "convert/tbl2view.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/scratch_file.h"
#include "convert/converter_args.h"
#include "convert/gvh_first_pass.h"
#include "convert/table_order.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"
#include "records/records.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

// The GalaxyView file as the target of the tables' turn blocks, its tables
// written already: the counts of each block, known from the first pass, go
// ahead of its records.
class GvhWriter final : public HistorySink {
 public:
  GvhWriter(GvhHistory& history, std::span<const TurnBlock> blocks)
      : history_(history), blocks_(blocks) {
    history_.WriteInt16(static_cast<int16_t>(blocks_.size()));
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
  // The next `count` planet records of `records`, as they stand, named
  // `name` in a message when they cannot be read.
  void CopyPlanets(ScratchFile& records, int32_t count,
                   const std::string& name) {
    WritePlanetCount();
    uint8_t buffer[64 * kGvhPlanetRecordSize];
    for (int32_t left = count; left > 0;) {
      const int32_t n = std::min<int32_t>(left, 64);
      const size_t size = static_cast<size_t>(n) * kGvhPlanetRecordSize;
      if (!records.Read(buffer, size))
        RunError(FaultSide::kSource, kErrRead, name);
      history_.WriteRecords(buffer, size);
      left -= n;
    }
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

// The planets of the blocks as the first pass kept their records, in the
// blocks' order: copied to the writer as they stand.
class KeptPlanets final : public PlanetSource {
 public:
  KeptPlanets(ScratchFile& records, GvhWriter& writer, const std::string& name)
      : records_(records), writer_(writer), name_(name) {}
  void Deliver(const TurnBlock& block) override {
    writer_.CopyPlanets(records_, block.planets, name_);
  }

 private:
  ScratchFile& records_;
  GvhWriter& writer_;
  const std::string& name_;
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

  // The first pass fills the file's tables and keeps the planets' records
  // aside where it can; the second takes the planets from there, or reads
  // the planet table again, of each row what the file keeps.
  GvhFirstPass first(tables, history, history_name);
  bool planets_sorted = false;
  std::vector<TurnBlock> blocks = CountTurnBlocks(
      tables, [&] { return first.ReadRace(); },
      [&] { return first.ReadPlanet(); }, out, &planets_sorted);
  ScratchFile* kept = first.KeptPlanets(planets_sorted);
  history.WriteTables();
  GvhWriter writer(history, blocks);
  if (kept != nullptr) {
    KeptPlanets planets(*kept, writer, history_name);
    ReadTurnBlocks(tables, blocks, BlockOrder::kRacesFirst, std::nullopt,
                   planets, writer);
  } else {
    TablePlanets planets(tables, PlanetCells::kWithoutDetails, writer);
    ReadTurnBlocks(tables, blocks, BlockOrder::kRacesFirst, std::nullopt,
                   planets, writer);
  }

  history.Close();
  CloseTables(tables);
  return 0;
}

}  // namespace annals
