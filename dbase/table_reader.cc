#include "dbase/table_reader.h"

#include "common/fatal.h"
#include "records/turn_merge.h"

namespace annals {
namespace {

// The rows of the race or the planet table, as a source of TurnRows: a
// row whose turn cell cannot be read is passed over.
template <bool kRaces>
class TableRows {
 public:
  explicit TableRows(HistoryTables& tables) : tables_(tables) {}
  bool Peek(int16_t* turn) {
    DbfTable& table = kRaces ? tables_.RaceTable : tables_.PlanetTable;
    if (!started_) {
      table.First();
      started_ = true;
    }
    while (!table.AtEnd()) {
      *turn = kRaces ? tables_.PeekRaceTurn() : tables_.PeekPlanetTurn();
      if (*turn >= 0) return true;
      table.Next();
    }
    return false;
  }
  int64_t Key(int16_t turn) { return turn; }
  void Read(RaceRecord& race) { tables_.ReadRace(race); }
  void Read(PlanetRecord& planet) { tables_.ReadPlanet(planet); }

 private:
  HistoryTables& tables_;
  bool started_ = false;
};

}  // namespace

void OpenHistoryTables(HistoryTables& tables, std::string_view path) {
  OpenSourceTables(tables, path);
  if (tables.ShipTypeTable.Error() != kErrFileNotFound) {
    RequireOpenTable(tables.ShipTypeTable);
  }
}

void ReadTableHistory(HistoryTables& tables, const ReadPlan& plan,
                      HistorySink& sink) {
  TableRows<true> race_rows(tables);
  TableRows<false> planet_rows(tables);
  TurnRows<TableRows<true>, RaceRecord> races(race_rows);
  TurnRows<TableRows<false>, PlanetRecord> planets(
      planet_rows, plan.planets != ReadPlan::Planets::kNone);
  MergeTurnBlocks(races, planets, plan.planets, sink);
  DbfTable& ship_types = tables.ShipTypeTable;
  if (plan.ship_types && ship_types.IsOpen()) {
    ShipTypeRecord ship_type;
    for (ship_types.First(); !ship_types.AtEnd();) {
      tables.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
  }
  sink.End();
}

}  // namespace annals
