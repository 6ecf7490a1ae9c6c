/*
 * Hands a sink one record at a time as the history is read, with the plan deciding whether planets
 * are decoded, passed over but still counted, or left out altogether.
 */
#include "view/gvh_reader.h"

namespace annals {

void ReadGvhHistory(GvhHistory& history, const ReadPlan& plan,
                    HistorySink& sink) {
  RaceRecord race;
  PlanetRecord planet;
  const int16_t turns = history.ReadInt16();
  for (int16_t block = 0; block < turns; ++block) {
    sink.Turn(history.ReadInt16());
    sink.BeginRaces();
    const int16_t races = history.ReadInt16();
    for (int16_t i = 0; i < races; ++i) {
      history.ReadRace(race);
      sink.Race(race);
    }
    const int16_t planets = history.ReadInt16();
    if (plan.planets == ReadPlan::Planets::kRecords) {
      for (int16_t i = 0; i < planets; ++i) {
        history.ReadPlanet(planet);
        sink.Planet(planet);
      }
    } else {
      history.SkipPlanets(planets);
    }
    if (plan.planets != ReadPlan::Planets::kNone) {
      // A negative count gives no records in the loop above, so the sink is told 0.
      sink.PlanetCount(planets < 0 ? 0 : planets);
    }
  }
  if (plan.planets != ReadPlan::Planets::kRecords) history.CheckSkips();
  sink.End();
}

}  // namespace annals
