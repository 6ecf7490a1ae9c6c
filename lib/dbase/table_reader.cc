#include "dbase/table_reader.h"

#include <type_traits>

#include "common/fatal.h"
#include "records/turn_merge.h"

namespace annals {
namespace {

// Rows marked deleted passed over and counted, unless the plan reads them.
class DeletedRows {
 public:
  explicit DeletedRows(const ReadPlan& plan) : pass_over_(!plan.deleted_rows) {}
  // Whether the current row of `table` is passed over: then the next row
  // is current.
  bool PassOver(DbfTable& table) {
    if (!pass_over_ || !table.Deleted()) return false;
    ++rows_;
    table.Next();
    return true;
  }
  // The count of `table` into `notes`, when it has any.
  void Tell(const DbfTable& table, ReadNotes* notes) {
    if (rows_ > 0 && notes != nullptr) {
      notes->deleted_rows.push_back({table.Name(), rows_});
    }
    rows_ = 0;
  }

 private:
  bool pass_over_;
  int64_t rows_ = 0;
};

// The rows of the race or the planet table, as a source of TurnRows: a
// row of a negative turn is passed over, and so is a row marked deleted
// unless the plan reads them.
template <bool kRaces>
class TableRows {
 public:
  TableRows(HistoryTables& tables, const ReadPlan& plan)
      : tables_(tables), deleted_(plan) {}
  DbfTable& Table() { return kRaces ? tables_.RaceTable : tables_.PlanetTable; }
  DeletedRows& Deleted() { return deleted_; }
  // Each row is read whole once, here.
  bool Peek(int16_t* turn) {
    DbfTable& table = Table();
    if (!started_) {
      table.First();
      started_ = true;
    }
    while (!table.AtEnd()) {
      if (deleted_.PassOver(table)) continue;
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
  DeletedRows deleted_;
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
                      HistorySink& sink, ReadNotes* notes) {
  TableRows<true> race_rows(tables, plan);
  TableRows<false> planet_rows(tables, plan);
  TurnRows<TableRows<true>> races(race_rows);
  TurnRows<TableRows<false>> planets(planet_rows,
                                     plan.planets != ReadPlan::Planets::kNone);
  MergeTurnBlocks(races, planets, plan.planets, sink);
  race_rows.Deleted().Tell(race_rows.Table(), notes);
  planet_rows.Deleted().Tell(planet_rows.Table(), notes);
  DbfTable& ship_types = tables.ShipTypeTable;
  if (plan.ship_types && ship_types.IsOpen()) {
    DeletedRows deleted(plan);
    ShipTypeRecord ship_type;
    for (ship_types.First(); !ship_types.AtEnd();) {
      if (deleted.PassOver(ship_types)) continue;
      tables.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
    deleted.Tell(ship_types, notes);
  }
  sink.End();
}

}  // namespace annals
