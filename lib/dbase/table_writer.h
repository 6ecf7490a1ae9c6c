#ifndef DBASE_TABLE_WRITER_H_
#define DBASE_TABLE_WRITER_H_

// The history tables as the target of a whole history: every race, planet
// and ship type handed over becomes a row of its table, with the turn of
// its block. Rows are written in the order they come; the tables are
// created and closed by the caller.

#include "dbase/history_tables.h"
#include "records/history_sink.h"

namespace annals {

class TableWriter final : public HistorySink {
 public:
  explicit TableWriter(HistoryTables& tables) : tables_(tables) {}

  void Turn(int16_t turn) override { tables_.Turn = turn; }
  void Planet(const PlanetRecord& planet) override {
    tables_.WritePlanet(planet);
  }
  void Race(const RaceRecord& race) override { tables_.WriteRace(race); }
  void ShipType(const ShipTypeRecord& ship_type) override {
    tables_.WriteShipType(ship_type);
  }

 private:
  HistoryTables& tables_;
};

}  // namespace annals

#endif  // DBASE_TABLE_WRITER_H_
