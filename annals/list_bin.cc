/*
 * Prints each race record that matches the request, one at a time in file order, until no whole
 * record is left.
 */
#include "annals/sources.h"
#include "binary/bin_history.h"

namespace annals {

void ListBin(const ListRequest& request, OutStream& out) {
  BinHistory history(request.history_path);
  RaceRecord race;
  while (history.HasRace()) {
    history.ReadRace(race);
    if (request.Matches(history.Turn, race.Name)) {
      WriteRaceLine(out, history.Turn, race);
    }
  }
  history.Close();
}

}  // namespace annals
