#include "convert/comm2tbl.h"

#include "comm/gch_history.h"
#include "common/fatal.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "dbase/history_tables.h"

namespace annals {

int Comm2TblMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "COMM2TBL", kComm2TblUsage, out);
  if (!arguments) return kHelpExitCode;
  const TableNames names(arguments->target);

  GchHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  for (const std::string* table :
       {&names.races, &names.planets, &names.ship_types}) {
    RefuseSourceAsTarget(*table, "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, names);

  ShortString name;
  history.ReadString(name);  // the game's name
  history.ReadString(name);  // the player's race name

  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  const int16_t turns = history.ReadInteger();
  for (int16_t block = 0; block < turns; ++block) {
    const int16_t turn = history.ReadInteger();
    history.Turn = turn;
    tables.Turn = turn;
    const int16_t planets = history.ReadInteger();
    for (int16_t i = 0; i < planets; ++i) {
      history.ReadPlanet(planet);
      tables.WritePlanet(planet);
    }
    const int16_t races = history.ReadInteger();
    for (int16_t i = 0; i < races; ++i) {
      history.ReadRace(race);
      tables.WriteRace(race);
    }
  }
  const int16_t ship_types = history.ReadInteger();
  for (int16_t i = 0; i < ship_types; ++i) {
    history.ReadShipType(ship_type);
    tables.WriteShipType(ship_type);
  }

  CloseTargetTables(tables, names);
  history.Close();
  return 0;
}

}  // namespace annals
