#include "dbase/table_reader.h"

#include <type_traits>

#include "common/fatal.h"
#include "records/turn_merge.h"

namespace annals {
namespace {

// The rows of the race or the planet table, as a source of TurnRows: a
// row of a negative turn is passed over.
template <bool kRaces>
class TableRows {
 public:
  explicit TableRows(HistoryTables& tables) : tables_(tables) {}
  // Each row is read whole once, here.
  bool Peek(int16_t* turn) {
    DbfTable& table = kRaces ? tables_.RaceTable : tables_.PlanetTable;
    if (!started_) {
      table.First();
      started_ = true;
    }
    while (!table.AtEnd()) {
      if constexpr (kRaces) {
        *turn = tables_.ReadRace(record_);
      } else {
        *turn = tables_.ReadPlanet(record_).turn;
      }
      if (*turn >= 0) return true;
    }
    return false;
  }
  int64_t Key(int16_t turn) { return turn; }
  const auto& Take() { return record_; }

 private:
  HistoryTables& tables_;
  bool started_ = false;
  std::conditional_t<kRaces, RaceRecord, PlanetRecord> record_;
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
  TurnRows<TableRows<true>> races(race_rows);
  TurnRows<TableRows<false>> planets(planet_rows,
                                     plan.planets != ReadPlan::Planets::kNone);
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
