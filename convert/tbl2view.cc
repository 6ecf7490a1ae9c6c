#include "convert/tbl2view.h"

#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/numbers.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

// A GalaxyView file stores names of at most 20 characters. Tables written by
// other programs may hold longer ones; the races and owners are entered and
// looked up by the name as stored, or their records would refer to no
// entry and the file could not be read back.
std::string_view StoredName(const ShortString& name) {
  return name.View().substr(0, kGvhNameArea);
}
void CutToStored(ShortString& name) {
  if (name.View().size() > kGvhNameArea) name = ShortString(StoredName(name));
}

}  // namespace

int Tbl2ViewMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "TBL2VIEW", kTbl2ViewUsage, out);
  if (!arguments) return kHelpExitCode;
  const TableNames names(arguments->source);

  HistoryTables tables;
  OpenSourceTables(tables, arguments->source, names);
  GvhHistory history;
  history.Create(arguments->target);

  RaceRecord race;
  PlanetRecord planet;
  auto add_planet = [&] {
    history.AddPlanet(planet);
    // A value beyond single precision matches no entry, not even its own:
    // the record would refer to no planet.
    if (history.FindPlanet(planet) < 0) {
      std::string line = "A planet of " + names.planets + " in turn ";
      AppendInteger(line, tables.Turn);
      line += " has a value that a GalaxyView file cannot hold";
      FailWith(kTableOrderExitCode, line);
    }
  };
  std::vector<TurnBlock> blocks = CountTurnBlocks(
      tables, names, race, planet, out,
      [&] { history.AddRaceName(StoredName(race.Name)); }, add_planet);
  history.WriteTables();

  auto read_race = [&] {
    tables.ReadRace(race);
    CutToStored(race.Name);
  };
  auto read_planet = [&] {
    tables.ReadPlanet(planet);
    CutToStored(planet.Owner);
  };
  history.WriteInt16(static_cast<int16_t>(blocks.size()));
  tables.RaceTable.First();
  tables.PlanetTable.First();
  for (const TurnBlock& block : blocks) {
    history.WriteInt16(block.turn);
    history.WriteInt16(block.races);
    CopyTurnRows(tables.RaceTable, tables.Turn, block.turn, block.races,
                 names.races, read_race, [&] { history.WriteRace(race); });
    history.WriteInt16(block.planets);
    CopyTurnRows(tables.PlanetTable, tables.Turn, block.turn, block.planets,
                 names.planets, read_planet,
                 [&] { history.WritePlanet(planet); });
  }

  history.Close();
  if (int code = tables.Close()) RunError(code, names.races);
  return 0;
}

}  // namespace annals
