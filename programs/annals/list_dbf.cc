#include "annals/sources.h"
#include "common/fatal.h"
#include "dbase/history_tables.h"

namespace annals {

void ListDbf(const ListRequest& request, OutStream& out) {
  HistoryTables tables;
  tables.OpenRead(request.history_path);
  // Only the race table is read; the other two may be missing. A race
  // table that failed without an operating-system error could not be read
  // as a table (a header cut short).
  DbfTable& races = tables.RaceTable;
  if (!races.IsOpen()) {
    RunError(FaultSide::kSource, races.ErrorOr(kErrRead), races.Name());
  }
  RaceRecord race;
  while (!races.AtEnd()) {
    tables.ReadRace(race);
    if (request.Matches(tables.Turn, race.Name)) {
      WriteRaceLine(out, tables.Turn, race);
    }
  }
  tables.Close();
}

}  // namespace annals
