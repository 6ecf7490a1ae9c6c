/*
 * Pulls values out of a history in file order and hands each to a sink as soon as it is read. Each
 * count read bounds the loop after it, and the plan decides whether planets are decoded or skipped
 * and whether ship types are read at all. An error passes on to the caller, and the sink then gets
 * no End.
 */
#include "comm/gch_reader.h"

namespace annals {

void ReadGchHistory(GchHistory& history, const ReadPlan& plan,
                    HistorySink& sink) {
  ShortString game_name;
  ShortString race_name;
  history.ReadString(game_name);
  history.ReadString(race_name);
  sink.Names(game_name, race_name);

  RaceRecord race;
  PlanetRecord planet;
  const int16_t turns = history.ReadInteger();
  for (int16_t block = 0; block < turns; ++block) {
    sink.Turn(history.ReadInteger());
    const int16_t planets = history.ReadInteger();
    if (plan.planets == ReadPlan::Planets::kRecords) {
      for (int16_t i = 0; i < planets; ++i) {
        history.ReadPlanet(planet);
        sink.Planet(planet);
      }
    } else {
      // Declared outside the try so that the handler can still see it: if the fourth of ten
      // planets fails, it holds 3.
      int16_t passed = 0;
      try {
        for (; passed < planets; ++passed) history.SkipPlanet();
      } catch (...) {
        // The planets passed whole count as those read whole would, so
        // that a damaged file yields the same count either way.
        if (passed > 0 && plan.planets != ReadPlan::Planets::kNone) {
          sink.PlanetCount(passed);
        }
        throw;
      }
    }
    if (plan.planets != ReadPlan::Planets::kNone) {
      // A negative count runs neither loop above, so it is reported as 0.
      sink.PlanetCount(planets < 0 ? 0 : planets);
    }
    sink.BeginRaces();
    const int16_t races = history.ReadInteger();
    for (int16_t i = 0; i < races; ++i) {
      history.ReadRace(race);
      sink.Race(race);
    }
  }
  if (plan.ship_types) {
    ShipTypeRecord ship_type;
    const int16_t ship_types = history.ReadInteger();
    for (int16_t i = 0; i < ship_types; ++i) {
      history.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
  }
  sink.End();
}

}  // namespace annals
