#ifndef REPORT_REPORT_WRITER_H_
#define REPORT_REPORT_WRITER_H_

// Turn reports as the target of a whole history, written in the order of
// the source: each turn block gives a title line, its planets under
// headings by owner and its races in the "Status of Players" table, whose
// heading comes where the source's races begin (after the planets of a
// Communicator file, before those of a GalaxyView file); the ship types
// come once, after the last turn, under headings by owner. The titles name
// the race and the game of the last Names, "Unknown" before any.

#include <string_view>

#include "records/history_sink.h"
#include "records/records.h"
#include "report/txt_history.h"

namespace annals {

// The title names of a report made from a history that names neither.
inline constexpr std::string_view kUnknownName = "Unknown";

class ReportWriter final : public HistorySink {
 public:
  explicit ReportWriter(TxtHistory& report) : report_(report) {}

  void Names(std::string_view game_name, std::string_view race_name) override {
    game_name_ = game_name;
    race_name_ = race_name;
  }
  void Turn(int16_t turn) override {
    report_.Turn = turn;
    report_.WriteTitle(race_name_, game_name_, turn);
    report_.ResetSection();
  }
  void Planet(const PlanetRecord& planet) override {
    report_.WritePlanet(planet);
  }
  void BeginRaces() override { report_.WritePlayersHeading(); }
  void Race(const RaceRecord& race) override { report_.WriteRace(race); }
  void ShipType(const ShipTypeRecord& ship_type) override {
    if (!ship_types_begun_) report_.ResetSection();
    ship_types_begun_ = true;
    report_.WriteShipType(ship_type);
  }

 private:
  TxtHistory& report_;
  ShortString game_name_ = kUnknownName;
  ShortString race_name_ = kUnknownName;
  bool ship_types_begun_ = false;
};

}  // namespace annals

#endif  // REPORT_REPORT_WRITER_H_
