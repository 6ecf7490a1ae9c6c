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

// A GalaxyView file keeps 20 characters of a race name. Tables written by
// other programs may hold longer names; a race and the planets it owns are
// then stored under the cut name, which the name table holds, rather than
// under a name that it cannot find.
void CutToStoredName(ShortString& name) {
  if (name.size() > kGvhNameArea) name.SetLength(kGvhNameArea);
}

}  // namespace

int Tbl2ViewMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "TBL2VIEW", kTbl2ViewUsage, out);
  if (!arguments) return kHelpExitCode;
  const TableNames names(arguments->source);

  HistoryTables tables;
  OpenSourceTables(tables, arguments->source, names);
  const std::string sources[] = {names.races, names.planets, names.ship_types};
  RefuseSourceAsTarget(GvhHistory::FileNameFor(arguments->target),
                       "History file", sources, "table");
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
      [&] {
        CutToStoredName(race.Name);
        history.AddRaceName(race.Name);
      },
      add_planet);
  history.WriteTables();

  auto read_race = [&] { tables.ReadRace(race); };
  auto read_planet = [&] { tables.ReadPlanet(planet); };
  history.WriteInt16(static_cast<int16_t>(blocks.size()));
  tables.RaceTable.First();
  tables.PlanetTable.First();
  for (const TurnBlock& block : blocks) {
    history.WriteInt16(block.turn);
    history.WriteInt16(block.races);
    CopyTurnRows(tables.RaceTable, tables.Turn, block.turn, block.races,
                 names.races, read_race, [&] {
                   CutToStoredName(race.Name);
                   history.WriteRace(race);
                 });
    history.WriteInt16(block.planets);
    CopyTurnRows(tables.PlanetTable, tables.Turn, block.turn, block.planets,
                 names.planets, read_planet, [&] {
                   CutToStoredName(planet.Owner);
                   history.WritePlanet(planet);
                 });
  }

  history.Close();
  if (int code = tables.Close()) RunError(code, names.races);
  return 0;
}

}  // namespace annals
