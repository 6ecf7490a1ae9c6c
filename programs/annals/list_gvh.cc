/*
 * Walks a GVH history turn by turn and prints the matching races as they are read.
 */
#include "annals/sources.h"
#include "view/gvh_history.h"

namespace annals {

void ListGvh(const ListRequest& request, OutStream& out) {
  GvhHistory history;
  history.OpenRead(request.history_path);
  RaceRecord race;
  int turns = history.ReadInt16();
  for (int t = 0; t < turns; ++t) {
    history.Turn = history.ReadInt16();
    int races = history.ReadInt16();
    if (request.InRange(history.Turn)) {
      for (int i = 0; i < races; ++i) {
        history.ReadRace(race);
        if (request.Matches(history.Turn, race.Name)) {
          WriteRaceLine(out, history.Turn, race);
        }
      }
    } else {
      // The planet count follows the races, so even an unwanted turn's races must be passed over
      // to keep the reads aligned.
      history.SkipRaces(races);
    }
    history.SkipPlanets(history.ReadInt16());
  }
  history.CheckSkips();
  history.Close();
}

}  // namespace annals
