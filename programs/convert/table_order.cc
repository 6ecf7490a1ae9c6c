#include "convert/table_order.h"

#include "common/fatal.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "records/records.h"

namespace annals {
namespace {

// Ends the run when the rows of a sorted table are not in numeric turn
// order (negative turns aside, which are left out wherever they stand).
void CheckTurnOrder(DbfTable& table, DbfField* turn_field,
                    const std::string& name) {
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
      FailWith(kExitFailure, line);
    }
    previous = turn;
  }
  table.First();
}

// Ends the run with the table's run-time error (5) when its rows are not in
// turn order and it may only be read, so that it cannot be sorted; called
// for both tables before either is sorted.
void RequireSortable(const DbfTable& table, const TurnCounts& counts,
                     const std::string& name) {
  if (counts.InOrder() || !table.IsReadOnly()) return;
  RunError(FaultSide::kSource, table.ErrorOr(kErrAccessDenied), name);
}

// Writes the line for rows left out, and sorts the table when its rows are
// not in turn order.
void PutInTurnOrder(DbfTable& table, const TurnCounts& counts,
                    const std::string& name, OutStream& out) {
  if (counts.LeftOut() > 0) {
    std::string line = "Left out ";
    AppendInteger(line, counts.LeftOut());
    line += counts.LeftOut() == 1 ? " row" : " rows";
    line += " of " + name + " with a negative turn";
    out.Line(line);
  }
  if (counts.InOrder()) return;
  DbfField* turn_field = table.FieldByName("Turn");
  table.ClearStatus();
  ProgressDoing("sorting " + name);
  table.Sort(turn_field, true);
  ProgressDoing("");
  if (table.Status() != 0)
    RunError(FaultSide::kTarget, table.ErrorOr(kErrWrite), name);
  CheckTurnOrder(table, turn_field, name);
}

TurnCounts CountTableTurns(DbfTable& table, const ReadRowTurn& read_row) {
  TurnCounts counts;
  for (table.First(); !table.AtEnd();) counts.Count(read_row());
  return counts;
}

// Delivers the `expected` rows of `turn` from the current row of `table`
// on: `read` reads the current row, moves to the next and returns its
// turn, and `hand` hands the row read to the sink. Rows with a negative
// turn are passed over; the first row of a later turn is left to be read
// again. Ends the run when the rows found are not the rows counted.
template <typename Read, typename Hand>
void DeliverTurnRows(HistoryTables& tables, const DbfTable& table, int16_t turn,
                     int16_t expected, Read read, Hand hand) {
  int32_t delivered = 0;
  while (!table.AtEnd()) {
    const int16_t row_turn = read();
    if (row_turn == turn) {
      hand();
      ++delivered;
    } else if (row_turn >= 0) {
      tables.Reread();
      break;
    }
  }
  if (delivered != expected) {
    FailWith(kExitFailure, "The rows of " + table.Name() + " changed order");
  }
}

}  // namespace

std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables,
                                       const ReadRowTurn& read_race,
                                       const ReadRowTurn& read_planet,
                                       OutStream& out, bool* planets_sorted) {
  DbfTable& races = tables.RaceTable;
  DbfTable& planets = tables.PlanetTable;
  TurnCounts race_counts = CountTableTurns(races, read_race);
  TurnCounts planet_counts = CountTableTurns(planets, read_planet);
  // Counts that a history file cannot hold, and a table that needs a sort
  // but may only be read, end the run before a table is sorted, so that
  // the failed run leaves the tables as they were.
  std::vector<TurnBlock> blocks =
      TurnBlocks(race_counts, races.Name(), planet_counts, planets.Name());
  RequireSortable(races, race_counts, races.Name());
  RequireSortable(planets, planet_counts, planets.Name());
  PutInTurnOrder(races, race_counts, races.Name(), out);
  PutInTurnOrder(planets, planet_counts, planets.Name(), out);
  if (planets_sorted != nullptr) *planets_sorted = !planet_counts.InOrder();
  return blocks;
}

std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables, OutStream& out) {
  RaceRecord race;
  PlanetRecord planet;
  return CountTurnBlocks(
      tables, [&] { return tables.ReadRace(race, RaceCells::kTurn); },
      [&] { return tables.ReadPlanet(planet, PlanetCells::kTurn).turn; }, out);
}

TablePlanets::TablePlanets(HistoryTables& tables, PlanetCells cells,
                           HistorySink& sink)
    : tables_(tables), cells_(cells), sink_(sink) {
  tables_.PlanetTable.First();
}

void TablePlanets::Deliver(const TurnBlock& block) {
  DeliverTurnRows(
      tables_, tables_.PlanetTable, block.turn, block.planets,
      [&] { return tables_.ReadPlanet(planet_, cells_).turn; },
      [&] { sink_.Planet(planet_); });
}

void ReadTurnBlocks(HistoryTables& tables, std::span<const TurnBlock> blocks,
                    BlockOrder order, std::optional<int32_t> ship_types,
                    PlanetSource& planets, HistorySink& sink) {
  RaceRecord race;
  auto races = [&](const TurnBlock& block) {
    DeliverTurnRows(
        tables, tables.RaceTable, block.turn, block.races,
        [&] { return tables.ReadRace(race); }, [&] { sink.Race(race); });
  };
  tables.RaceTable.First();
  for (const TurnBlock& block : blocks) {
    sink.Turn(block.turn);
    if (order == BlockOrder::kPlanetsFirst) {
      planets.Deliver(block);
      sink.PlanetCount(block.planets);
      sink.BeginRaces();
      races(block);
    } else {
      sink.BeginRaces();
      races(block);
      planets.Deliver(block);
      sink.PlanetCount(block.planets);
    }
  }
  if (ship_types) {
    DbfTable& table = tables.ShipTypeTable;
    ShipTypeRecord ship_type;
    int32_t delivered = 0;
    for (table.First(); !table.AtEnd(); ++delivered) {
      tables.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
    if (delivered != *ship_types) {
      FailWith(kExitFailure,
               "The rows of " + table.Name() + " changed in number");
    }
  }
  sink.End();
}

}  // namespace annals
