/*
 * Walks a Communicator history from front to back, because each part is reached by reading what
 * precedes it, and prints the race rows that match the request.
 */
#include "annals/sources.h"
#include "comm/gch_history.h"

namespace annals {

void ListGch(const ListRequest& request, OutStream& out) {
  GchHistory history;
  history.OpenRead(request.history_path);
  ShortString name;
  history.ReadString(name);  // game name
  history.ReadString(name);  // race name of the file's owner
  RaceRecord race;
  int turns = history.ReadInteger();
  for (int t = 0; t < turns; ++t) {
    history.Turn = history.ReadInteger();
    int planets = history.ReadInteger();
    // Planets are not listed, but they have to be passed over to reach the race count behind them.
    for (int i = 0; i < planets; ++i) history.SkipPlanet();
    int races = history.ReadInteger();
    for (int i = 0; i < races; ++i) {
      history.ReadRace(race);
      if (request.Matches(history.Turn, race.Name)) {
        WriteRaceLine(out, history.Turn, race);
      }
    }
  }
  history.Close();
}

}  // namespace annals
