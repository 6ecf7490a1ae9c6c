/*
 * Writes the rows of the history tables into one history file, grouped by turn. A first pass over
 * the tables counts the rows of each turn; a second hands the rows, block by block, to a sink that
 * writes each count ahead of its group. The sink and the second pass share one list of blocks and
 * must go through it in the same order.
 */
#include "convert/tbl2comm.h"

#include <span>
#include <vector>

#include "comm/gch_history.h"
#include "common/fatal.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"
#include "dbase/table_reader.h"
#include "report/report_writer.h"

namespace annals {
namespace {

// The Communicator file as the target of the tables' turn blocks: the
// counts of each block, known from the first pass, go ahead of its records.
class GchWriter final : public HistorySink {
 public:
  GchWriter(GchHistory& history, std::span<const TurnBlock> blocks,
            int32_t ship_types)
      : history_(history), blocks_(blocks), ship_types_(ship_types) {
    history_.WriteString(kUnknownName);  // the game's name
    history_.WriteString(kUnknownName);  // the player's race name
    history_.WriteInteger(static_cast<int16_t>(blocks_.size()));
  }

  void Turn(int16_t turn) override {
    // The block is taken by position and `turn` is not compared with it, so Turn must come once
    // for each block, in the order of `blocks_`.
    block_ = &blocks_[next_block_++];
    history_.WriteInteger(turn);
    history_.WriteInteger(block_->planets);
  }
  void Planet(const PlanetRecord& planet) override {
    history_.WritePlanet(planet);
  }
  void BeginRaces() override { history_.WriteInteger(block_->races); }
  void Race(const RaceRecord& race) override { history_.WriteRace(race); }
  void ShipType(const ShipTypeRecord& ship_type) override {
    WriteShipTypeCount();
    history_.WriteShipType(ship_type);
  }
  // A table without rows brings no ShipType call, so its count of 0 is written here; otherwise the
  // flag makes this do nothing.
  void End() override { WriteShipTypeCount(); }

 private:
  void WriteShipTypeCount() {
    if (ship_type_count_written_) return;
    // The cast loses nothing: Tbl2CommMain has passed the number through CheckHistoryCount.
    history_.WriteInteger(static_cast<int16_t>(ship_types_));
    ship_type_count_written_ = true;
  }

  GchHistory& history_;
  // A view of the caller's vector, which must outlive the writer and stay unchanged.
  std::span<const TurnBlock> blocks_;
  size_t next_block_ = 0;
  const TurnBlock* block_ = nullptr;
  int32_t ship_types_;
  bool ship_type_count_written_ = false;
};

}  // namespace

int Tbl2CommMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "TBL2COMM", kTbl2CommUsage, out);
  if (!arguments) return kExitFailure;

  HistoryTables tables;
  OpenHistoryTables(tables, arguments->source);
  const std::string sources[] = {tables.RaceTable.Name(),
                                 tables.PlanetTable.Name(),
                                 tables.ShipTypeTable.Name()};
  RefuseSourceAsTarget(GchHistory::FileNameFor(arguments->target),
                       "History file", sources, "table");
  GchHistory history;
  history.Create(arguments->target);

  // Checked before CountTurnBlocks may sort a table.
  const int32_t ship_types = tables.ShipTypeTable.RecCount();
  CheckHistoryCount(ship_types, "rows in " + tables.ShipTypeTable.Name());
  std::vector<TurnBlock> blocks = CountTurnBlocks(tables, out);
  // The constructor already writes the head of the file with the number of blocks, so the counting
  // has to be finished by now.
  GchWriter writer(history, blocks, ship_types);
  TablePlanets planets(tables, PlanetCells::kAll, writer);
  ReadTurnBlocks(tables, blocks, BlockOrder::kPlanetsFirst, ship_types, planets,
                 writer);

  history.Close();
  CloseTables(tables);
  return 0;
}

}  // namespace annals
