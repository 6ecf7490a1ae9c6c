#ifndef CONVERT_TABLE_ORDER_H_
#define CONVERT_TABLE_ORDER_H_

// The two passes with which a table-reading converter turns a table whose
// rows may come in any order into turn blocks of a history file.
//
// First pass (CountTableTurns, then PutInTurnOrder): every row is read once
// to count the rows of each turn and to see whether they come in turn
// order; a table that goes back in turn number at least once is sorted by
// its "Turn" column in place (the table file is left in that order), and the
// sorted order is checked, since the sort orders the column's text, which
// is the numeric order only for right-justified turns. A sort that fails
// (a table that may only be read) ends the run with its run-time error; an
// order that is still not the numeric one ends it with a message. Either
// way the history file being written is never put in place. The counts of
// both tables are checked against what a history file can hold before
// either table is sorted.
//
// Second pass (CopyTurnRows once per turn block, in increasing turn order,
// after First on the table): the rows of one turn are copied from the
// current row on; rows with a negative turn are passed over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.h"
#include "common/out_stream.h"
#include "convert/turn_counts.h"
#include "dbase/dbf_table.h"
#include "dbase/history_tables.h"
#include "records/records.h"

namespace annals {

// The name of one table of the directory that `directory_path` names (only
// its directory part counts), as the user would recognise it in messages:
// TableFileName("c:\\games\\", "races.dbf") is "c:\games\races.dbf".
std::string TableFileName(std::string_view directory_path,
                          std::string_view file_name);

// Ends the run with the run-time error of a table that could not be opened
// or created (2 missing, 3 no such directory, 5 denied, 100 unreadable).
void RequireOpenTable(const DbfTable& table, const std::string& name);

// The three table names of one directory, for messages.
struct TableNames {
  explicit TableNames(std::string_view directory_path);
  std::string races;
  std::string planets;
  std::string ship_types;
};

// Opens the tables that a history file is built from. "races.dbf" and
// "planets.dbf" must open: either failing ends the run with its run-time
// error, before the caller creates its target. "shiptypes.dbf" is opened
// too and left to the caller.
void OpenSourceTables(HistoryTables& tables, std::string_view directory_path,
                      const TableNames& names);

// The code page that created tables are marked with: the one the
// environment variable ANNALS_CODEPAGE names, or nullptr when it is not
// set. A name that no page has ends the run with its message, exit code 1.
const CodePage* TargetCodePage();

// Creates the tables that a history file is converted into, ending the run
// with the run-time error of a table that cannot be created (a missing
// directory 3, no permission 5) before anything is read. With a `page` the
// tables carry its language byte and a .cpg file each (see HistoryTables).
void CreateTargetTables(HistoryTables& tables, std::string_view directory_path,
                        const TableNames& names,
                        const CodePage* page = nullptr);

// Closes created tables: all three are written out before any replaces its
// old file. A failure ends the run with its run-time error, naming the
// table.
void CloseTargetTables(HistoryTables& tables, const TableNames& names);

// Reads every row of `table` from the first with `read_row`, which reads
// the current row, sets `row_turn` and moves to the next row.
template <typename ReadRow>
TurnCounts CountTableTurns(DbfTable& table, const int16_t& row_turn,
                           ReadRow read_row) {
  TurnCounts counts;
  table.First();
  while (!table.AtEnd()) {
    read_row();
    counts.Count(row_turn);
  }
  return counts;
}

// Writes the line for rows left out, and sorts the table when its rows are
// not in turn order (see above).
void PutInTurnOrder(DbfTable& table, const TurnCounts& counts,
                    const std::string& name, OutStream& out);
// Ends the run with the table's run-time error (5) when its rows are not in
// turn order and it may only be read, so that it cannot be sorted; called
// for both tables before either is sorted.
void RequireSortable(const DbfTable& table, const TurnCounts& counts,
                     const std::string& name);

// Copies the `expected` rows of `turn` with `read_row` and `write_row`. The
// first row of a later turn is left current, to be read again for its own
// turn. Ends the run when the rows found are not the rows counted.
template <typename ReadRow, typename WriteRow>
void CopyTurnRows(DbfTable& table, const int16_t& row_turn, int16_t turn,
                  int16_t expected, const std::string& name, ReadRow read_row,
                  WriteRow write_row) {
  int32_t copied = 0;
  while (!table.AtEnd()) {
    read_row();
    if (row_turn == turn) {
      write_row();
      ++copied;
    } else if (row_turn >= 0) {
      table.SetRecNo(table.RecNo() - 1);
      break;
    }
  }
  if (copied != expected) {
    FailWith(kTableOrderExitCode, "The rows of " + name + " changed order");
  }
}

// The first passes over the race table and then the planet table of
// `tables` (opened with OpenSourceTables), each table put in turn order
// after its pass, and the turn blocks they give. `on_race` and `on_planet`
// see, in table order, every row that will be written (those of turn 0 and
// above) just after its race's Name, or its planet's X, Y, Size and
// Resources, are read into `race` or `planet` (the fields that enter a
// GalaxyView file's tables; the others are not read in this pass).
template <typename OnRace, typename OnPlanet>
std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables,
                                       const TableNames& names,
                                       RaceRecord& race, PlanetRecord& planet,
                                       OutStream& out, OnRace on_race,
                                       OnPlanet on_planet) {
  TurnCounts race_counts = CountTableTurns(tables.RaceTable, tables.Turn, [&] {
    tables.ReadRaceName(race);
    if (tables.Turn >= 0) on_race();
  });
  TurnCounts planet_counts =
      CountTableTurns(tables.PlanetTable, tables.Turn, [&] {
        tables.ReadPlanetPlace(planet);
        if (tables.Turn >= 0) on_planet();
      });
  // Counts that a history file cannot hold, and a table that needs a sort
  // but may only be read, end the run before a table is sorted, so that
  // the failed run leaves the tables as they were.
  std::vector<TurnBlock> blocks =
      TurnBlocks(race_counts, names.races, planet_counts, names.planets);
  RequireSortable(tables.RaceTable, race_counts, names.races);
  RequireSortable(tables.PlanetTable, planet_counts, names.planets);
  PutInTurnOrder(tables.RaceTable, race_counts, names.races, out);
  PutInTurnOrder(tables.PlanetTable, planet_counts, names.planets, out);
  return blocks;
}

// The same first passes for a converter that needs nothing of the rows but
// their turns: only the "Turn" of each row is read.
std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables,
                                       const TableNames& names, OutStream& out);

}  // namespace annals

#endif  // CONVERT_TABLE_ORDER_H_
