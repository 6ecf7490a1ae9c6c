/*
 * Feeds a history kept in dBase tables to a sink. RaceRows and PlanetRows are cursors that hold
 * one row ahead, and MergeTurnBlocks draws on both to bring races and planets together; ship types
 * follow in a separate pass, and End comes last. The tables have to be opened before
 * ReadTableHistory, as the cursors position them on construction.
 */
#include "dbase/table_reader.h"

#include "common/fatal.h"
#include "records/turn_merge.h"

namespace annals {
namespace {

class RaceRows {
 public:
  explicit RaceRows(HistoryTables& tables) : tables_(tables) {
    tables_.RaceTable.First();
  }
  // Reads on until a row with a turn of 0 or more is held, dropping negative ones: turns -1, 4
  // yield only 4. Until Deliver releases that row, further calls read nothing.
  bool HasRow() {
    if (read_) return true;
    while (!tables_.RaceTable.AtEnd()) {
      turn_ = tables_.ReadRace(race_);
      read_ = turn_ >= 0;
      if (read_) return true;
    }
    return false;
  }
  int64_t Key() const { return turn_; }
  int16_t Turn() const { return turn_; }
  void Deliver(HistorySink& sink) {
    read_ = false;
    sink.Race(race_);
  }

 private:
  HistoryTables& tables_;
  bool read_ = false;  // a row of turn_ is in race_, yet to be handed over
  int16_t turn_ = 0;
  RaceRecord race_;
};

class PlanetRows {
 public:
  PlanetRows(HistoryTables& tables, bool wanted)
      : tables_(tables), wanted_(wanted) {
    if (wanted_) tables_.PlanetTable.First();
  }
  bool HasRow() {
    if (read_) return true;
    // An unwanted table was never positioned by First, so it must not be read.
    if (!wanted_) return false;
    while (!tables_.PlanetTable.AtEnd()) {
      turn_ = tables_.ReadPlanet(planet_).turn;
      read_ = turn_ >= 0;
      if (read_) return true;
    }
    return false;
  }
  int64_t Key() const { return turn_; }
  int16_t Turn() const { return turn_; }
  void Deliver(HistorySink& sink) {
    read_ = false;
    sink.Planet(planet_);
  }

 private:
  HistoryTables& tables_;
  bool wanted_;
  bool read_ = false;  // a row of turn_ is in planet_, yet to be handed over
  int16_t turn_ = 0;
  PlanetRecord planet_;
};

}  // namespace

void OpenHistoryTables(HistoryTables& tables, std::string_view path) {
  OpenSourceTables(tables, path);
  // Only a file not found is let pass; ReadTableHistory then skips the table by its IsOpen test.
  if (tables.ShipTypeTable.Error() != kErrFileNotFound) {
    RequireOpenTable(tables.ShipTypeTable);
  }
}

void ReadTableHistory(HistoryTables& tables, HistorySink& sink) {
  RaceRows races(tables);
  PlanetRows planets(tables, sink.WantsPlanets());
  MergeTurnBlocks(races, planets, sink);
  DbfTable& ship_types = tables.ShipTypeTable;
  if (sink.WantsShipTypes() && ship_types.IsOpen()) {
    ShipTypeRecord ship_type;
    for (ship_types.First(); !ship_types.AtEnd();) {
      tables.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
  }
  sink.End();
}

}  // namespace annals
