/*
 * Copies a set of history tables into one sequential history file, whose counts each stand ahead
 * of the records they count. So the run takes two passes: CountTurnBlocks finds the turns with
 * their numbers of planets and races, then the rows are copied block by block. Ship types belong
 * to no turn and follow the last block. Source checks come before the target is created, and the
 * history is closed only once the rows copied match the counts.
 */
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
  const TableNames names(arguments->source);

  HistoryTables tables;
  OpenSourceTables(tables, arguments->source, names);
  // Older table sets have no ship type table.
  if (tables.ShipTypeTable.Error() != kErrFileNotFound) {
    RequireOpenTable(tables.ShipTypeTable, names.ship_types);
  }

  const std::string sources[] = {names.races, names.planets, names.ship_types};
  // This has to come before Create: a target that is also a source must be refused while that
  // table is still untouched.
  RefuseSourceAsTarget(GchHistory::FileNameFor(arguments->target),
                       "History file", sources, "table");
  GchHistory history;
  history.Create(arguments->target);
  history.WriteString("Unknown");  // the game's name
  history.WriteString("Unknown");  // the player's race name

  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  auto read_race = [&] { tables.ReadRace(race); };
  auto read_planet = [&] { tables.ReadPlanet(planet); };
  // Checked before CountTurnBlocks may sort a table.
  int32_t ship_type_count = tables.ShipTypeTable.RecCount();
  CheckHistoryCount(ship_type_count, "rows in " + names.ship_types);
  std::vector<TurnBlock> blocks = CountTurnBlocks(tables, names, out);

  history.WriteInteger(static_cast<int16_t>(blocks.size()));
  // The copy starts from the first row of each table, whatever row the counting left current.
  tables.RaceTable.First();
  tables.PlanetTable.First();
  for (const TurnBlock& block : blocks) {
    history.WriteInteger(block.turn);
    history.WriteInteger(block.planets);
    // read_planet fills the shared `planet`, sets tables.Turn and steps to the next row; the last
    // lambda then writes that same record.
    CopyTurnRows(tables.PlanetTable, tables.Turn, block.turn, block.planets,
                 names.planets, read_planet,
                 [&] { history.WritePlanet(planet); });
    history.WriteInteger(block.races);
    CopyTurnRows(tables.RaceTable, tables.Turn, block.turn, block.races,
                 names.races, read_race, [&] { history.WriteRace(race); });
  }

  history.WriteInteger(static_cast<int16_t>(ship_type_count));
  int32_t ship_types_written = 0;
  for (tables.ShipTypeTable.First(); !tables.ShipTypeTable.AtEnd();) {
    tables.ReadShipType(ship_type);
    history.WriteShipType(ship_type);
    ++ship_types_written;
  }
  // The count is already in the file. With 5 written and 4 rows copied, the run ends here, before
  // history.Close.
  if (ship_types_written != ship_type_count) {
    FailWith(kTableOrderExitCode,
             "The rows of " + names.ship_types + " changed in number");
  }

  history.Close();
  if (int code = tables.Close()) RunError(code, names.races);
  return 0;
}

}  // namespace annals
