/*
 * Prepares database tables for conversion to and from history files: it opens or creates them,
 * ends the run with a named table on failure, and puts rows in turn order. CountTurnBlocks ties
 * the steps together: both tables are counted, the counts and the possibility of sorting are
 * checked, and then the sorts run. Codes passed to RunError fall back to a fixed one where a table
 * reports 0, so a failure is not told as error 0.
 */
#include "convert/table_order.h"

#include "common/codepage.h"
#include "common/numbers.h"
#include "common/path.h"

namespace annals {
namespace {

// Ends the run when the rows of a sorted table are not in numeric turn
// order (negative turns aside, which are left out wherever they stand).
void CheckTurnOrder(DbfTable& table, DbfField* turn_field,
                    const std::string& name) {
  // Starting at -1 lets the first row with turn 0 or above pass. Equal turns pass too; a step back
  // fails: text order 1, 10, 2 stops at turn 2 with previous at 10.
  int16_t previous = -1;
  for (table.First(); !table.AtEnd(); table.Next()) {
    auto turn = static_cast<int16_t>(turn_field->GetInteger());
    if (turn < 0) continue;
    if (turn < previous) {
      std::string line = "Cannot put the rows of " + name +
                         " in turn order: sorted by the text of \"Turn\", "
                         "turn ";
      AppendInteger(line, turn);
      line += " comes after turn ";
      AppendInteger(line, previous);
      FailWith(kTableOrderExitCode, line);
    }
    previous = turn;
  }
  // The check has run to the end of the table, so it goes back to the first row for the copying
  // pass.
  table.First();
}

}  // namespace

std::string TableFileName(std::string_view directory_path,
                          std::string_view file_name) {
  // No separator is added here, so the directory part has to bring its own.
  std::string name = SplitPath(directory_path).directory;
  name += file_name;
  return name;
}

void RequireOpenTable(const DbfTable& table, const std::string& name) {
  if (table.IsOpen()) return;
  int code = table.Error();
  RunError(code != 0 ? code : kErrRead, name);
}

TableNames::TableNames(std::string_view directory_path)
    : races(TableFileName(directory_path, "races.dbf")),
      planets(TableFileName(directory_path, "planets.dbf")),
      ship_types(TableFileName(directory_path, "shiptypes.dbf")) {}

void OpenSourceTables(HistoryTables& tables, std::string_view directory_path,
                      const TableNames& names) {
  tables.OpenRead(directory_path);
  RequireOpenTable(tables.RaceTable, names.races);
  RequireOpenTable(tables.PlanetTable, names.planets);
}

const CodePage* TargetCodePage() {
  std::string error;
  const CodePage* page = CodePageFromVariable(error);
  if (!error.empty()) {
    // The message becomes a line of its own and so starts with a capital; the test above ensures
    // there is a first character.
    error[0] = 'U';  // "unknown code page ..."
    FailWith(1, error);
  }
  return page;
}

void CreateTargetTables(HistoryTables& tables, std::string_view directory_path,
                        const TableNames& names, const CodePage* page) {
  if (page != nullptr) {
    tables.Create(directory_path, *page);
  } else {
    tables.Create(directory_path);
  }
  // When several tables failed, the first in this order is the one named.
  RequireOpenTable(tables.RaceTable, names.races);
  RequireOpenTable(tables.PlanetTable, names.planets);
  RequireOpenTable(tables.ShipTypeTable, names.ship_types);
}

void CloseTargetTables(HistoryTables& tables, const TableNames& names) {
  int code = tables.Close();
  if (code == 0) return;
  // Planets are closed first, then races, then ship types.
  const std::string* failed = &names.races;
  if (tables.PlanetTable.Error() != 0) {
    failed = &names.planets;
  } else if (tables.RaceTable.Error() == 0 &&
             tables.ShipTypeTable.Error() != 0) {
    failed = &names.ship_types;
  }
  RunError(code, *failed);
}

void RequireSortable(const DbfTable& table, const TurnCounts& counts,
                     const std::string& name) {
  // A read-only table that is already in order passes, since it needs no sort.
  if (counts.InOrder() || !table.IsReadOnly()) return;
  int code = table.Error();
  RunError(code != 0 ? code : kErrAccessDenied, name);
}

void PutInTurnOrder(DbfTable& table, const TurnCounts& counts,
                    const std::string& name, OutStream& out) {
  // Rows left out are reported even when the table needs no sorting.
  if (counts.LeftOut() > 0) {
    std::string line = "Left out ";
    AppendInteger(line, counts.LeftOut());
    line += counts.LeftOut() == 1 ? " row" : " rows";
    line += " of " + name + " with a negative turn";
    out.Line(line);
  }
  // A table in order returns with its cursor where the counting pass left it, at the end, while a
  // sorted one comes back on its first row. Callers should therefore call First before copying.
  if (counts.InOrder()) return;
  DbfField* turn_field = table.FieldByName("Turn");
  // Clears a status left by earlier calls, which would otherwise be taken for a failure of the
  // sort.
  table.ClearStatus();
  table.Sort(turn_field, true);
  if (table.Status() != 0) {
    int code = table.Error();
    RunError(code != 0 ? code : kErrWrite, name);
  }
  CheckTurnOrder(table, turn_field, name);
}

std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables,
                                       const TableNames& names,
                                       OutStream& out) {
  // CountTableTurns holds a reference to tables.Turn and looks at it after each read, so the
  // lambda only has to read the row. Both passes share that field, which is why the race pass is
  // finished before the planet pass starts.
  TurnCounts race_counts = CountTableTurns(tables.RaceTable, tables.Turn,
                                           [&] { tables.ReadRaceTurn(); });
  TurnCounts planet_counts = CountTableTurns(tables.PlanetTable, tables.Turn,
                                             [&] { tables.ReadPlanetTurn(); });
  // As above: the counts and the sorts are checked before a table is
  // sorted.
  std::vector<TurnBlock> blocks =
      TurnBlocks(race_counts, names.races, planet_counts, names.planets);
  RequireSortable(tables.RaceTable, race_counts, names.races);
  RequireSortable(tables.PlanetTable, planet_counts, names.planets);
  PutInTurnOrder(tables.RaceTable, race_counts, names.races, out);
  PutInTurnOrder(tables.PlanetTable, planet_counts, names.planets, out);
  return blocks;
}

}  // namespace annals
