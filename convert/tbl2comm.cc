#include "convert/tbl2comm.h"

#include <vector>

#include "comm/gch_history.h"
#include "common/fatal.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"

namespace annals {

int Tbl2CommMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "TBL2COMM", kTbl2CommUsage, out);
  if (!arguments) return kHelpExitCode;
  const std::string races_name = TableFileName(arguments->source, "races.dbf");
  const std::string planets_name =
      TableFileName(arguments->source, "planets.dbf");
  const std::string ship_types_name =
      TableFileName(arguments->source, "shiptypes.dbf");

  HistoryTables tables;
  tables.OpenRead(arguments->source);
  RequireOpenTable(tables.RaceTable, races_name);
  RequireOpenTable(tables.PlanetTable, planets_name);
  // Older table sets have no ship type table.
  if (tables.ShipTypeTable.Error() != kErrFileNotFound) {
    RequireOpenTable(tables.ShipTypeTable, ship_types_name);
  }

  GchHistory history;
  history.Create(arguments->target);
  history.WriteString("Unknown");  // the game's name
  history.WriteString("Unknown");  // the player's race name

  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  auto read_race = [&] { tables.ReadRace(race); };
  auto read_planet = [&] { tables.ReadPlanet(planet); };

  TurnCounts race_counts =
      CountTableTurns(tables.RaceTable, tables.Turn, read_race);
  PutInTurnOrder(tables.RaceTable, race_counts, races_name, out);
  TurnCounts planet_counts =
      CountTableTurns(tables.PlanetTable, tables.Turn, read_planet);
  PutInTurnOrder(tables.PlanetTable, planet_counts, planets_name, out);

  std::vector<TurnBlock> blocks =
      TurnBlocks(race_counts, races_name, planet_counts, planets_name);
  int32_t ship_type_count = tables.ShipTypeTable.RecCount();
  CheckHistoryCount(ship_type_count, "rows in " + ship_types_name);

  history.WriteInteger(static_cast<int16_t>(blocks.size()));
  tables.RaceTable.First();
  tables.PlanetTable.First();
  for (const TurnBlock& block : blocks) {
    history.WriteInteger(block.turn);
    history.WriteInteger(block.planets);
    CopyTurnRows(tables.PlanetTable, tables.Turn, block.turn, block.planets,
                 planets_name, read_planet,
                 [&] { history.WritePlanet(planet); });
    history.WriteInteger(block.races);
    CopyTurnRows(tables.RaceTable, tables.Turn, block.turn, block.races,
                 races_name, read_race, [&] { history.WriteRace(race); });
  }

  history.WriteInteger(static_cast<int16_t>(ship_type_count));
  int32_t ship_types_written = 0;
  for (tables.ShipTypeTable.First(); !tables.ShipTypeTable.AtEnd();) {
    tables.ReadShipType(ship_type);
    history.WriteShipType(ship_type);
    ++ship_types_written;
  }
  if (ship_types_written != ship_type_count) {
    FailWith(kTableOrderExitCode,
             "The rows of " + ship_types_name + " changed in number");
  }

  history.Close();
  if (int code = tables.Close()) RunError(code, races_name);
  return 0;
}

}  // namespace annals
