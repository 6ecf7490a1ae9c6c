#ifndef CONVERT_TABLE_ORDER_H_
#define CONVERT_TABLE_ORDER_H_

// The two passes with which a table-reading converter turns tables whose
// rows may come in any order into the turn blocks of a history file, whose
// grammar puts each block's counts ahead of its records.
//
// First pass (CountTurnBlocks): every row of the race table, then of the
// planet table, is read once to count the rows of each turn and to see
// whether they come in turn order; a table that goes back in turn number at
// least once is sorted by its "Turn" column in place (the table file is
// left in that order), and the sorted order is checked, since the sort
// orders the column's text, which is the numeric order only for
// right-justified turns. A sort that fails (a table that may only be read)
// ends the run with its run-time error; an order that is still not the
// numeric one ends it with a message. Either way the history file being
// written is never put in place. The counts of both tables are checked
// against what a history file can hold before either table is sorted.
//
// Second pass (ReadTurnBlocks): the blocks, in increasing turn order, into
// a HistorySink: Turn, BeginRaces and the rows of that turn of each table
// (rows with a negative turn are passed over), then the ship types and End.
// The planets come from a PlanetSource: the planet table read again, or
// what the converter kept of them in its first pass.
// The sink may write each block's counts with its turn: the rows delivered
// are the rows counted, or the run ends first.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/out_stream.h"
#include "convert/turn_counts.h"
#include "dbase/history_tables.h"
#include "records/history_sink.h"

namespace annals {

// What the first pass reads of a row: it reads the current row of its
// table, moves to the next and returns the row's turn.
using ReadRowTurn = std::function<int16_t()>;

// The first passes over the race table and then the planet table of
// `tables` (opened with OpenSourceTables) with `read_race` and
// `read_planet`, each table put in turn order after its pass, and the turn
// blocks they give. With `planets_sorted`, *planets_sorted tells whether
// the planet table had to be sorted (its rows did not come in turn order).
std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables,
                                       const ReadRowTurn& read_race,
                                       const ReadRowTurn& read_planet,
                                       OutStream& out,
                                       bool* planets_sorted = nullptr);

// The same for a converter that needs nothing of the rows but their turns.
std::vector<TurnBlock> CountTurnBlocks(HistoryTables& tables, OutStream& out);

// Which table's rows come first in a block: the order of the history file
// being written.
enum class BlockOrder { kPlanetsFirst, kRacesFirst };

// Where the second pass takes the planets of each block from.
class PlanetSource {
 public:
  // The `block.planets` planets of `block`, in their order, to the sink of
  // the pass; the run ends where they cannot be had.
  virtual void Deliver(const TurnBlock& block) = 0;

 protected:
  PlanetSource() = default;
  ~PlanetSource() = default;
};

// The planet table, read again from its first row: the rows of each block,
// with `cells`, each handed to `sink` (rows with a negative turn are passed
// over). Rows that are not the rows counted end the run.
class TablePlanets final : public PlanetSource {
 public:
  TablePlanets(HistoryTables& tables, PlanetCells cells, HistorySink& sink);
  void Deliver(const TurnBlock& block) override;

 private:
  HistoryTables& tables_;
  PlanetCells cells_;
  HistorySink& sink_;
  PlanetRecord planet_;
};

// The second pass: the races of each block from the race table, its
// planets from `planets`, which hands them to `sink`, then the block's
// PlanetCount. `ship_types` is the number of rows of the ship table found
// before the first pass (0 when it is missing), or nullopt for a pass that
// reads none; a table that then holds another number ends the run.
void ReadTurnBlocks(HistoryTables& tables, std::span<const TurnBlock> blocks,
                    BlockOrder order, std::optional<int32_t> ship_types,
                    PlanetSource& planets, HistorySink& sink);

}  // namespace annals

#endif  // CONVERT_TABLE_ORDER_H_
