#include "convert/view2tbl.h"

#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "dbase/history_tables.h"
#include "view/gvh_history.h"

namespace annals {

int View2TblMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "VIEW2TBL", kView2TblUsage, out);
  if (!arguments) return kHelpExitCode;
  const TableNames names(arguments->target);

  GvhHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  for (const std::string* table :
       {&names.races, &names.planets, &names.ship_types}) {
    RefuseSourceAsTarget(*table, "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, names);

  RaceRecord race;
  PlanetRecord planet;
  const int16_t turns = history.ReadInt16();
  for (int16_t block = 0; block < turns; ++block) {
    const int16_t turn = history.ReadInt16();
    history.Turn = turn;
    tables.Turn = turn;
    const int16_t races = history.ReadInt16();
    for (int16_t i = 0; i < races; ++i) {
      history.ReadRace(race);
      tables.WriteRace(race);
    }
    const int16_t planets = history.ReadInt16();
    for (int16_t i = 0; i < planets; ++i) {
      history.ReadPlanet(planet);
      tables.WritePlanet(planet);
    }
  }

  CloseTargetTables(tables, names);
  history.Close();
  return 0;
}

}  // namespace annals
