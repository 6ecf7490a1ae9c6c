#ifndef RECORDS_TURN_MERGE_H_
#define RECORDS_TURN_MERGE_H_

// Turn blocks of a history kept as two row streams, one of races and one of
// planets, each with its own turns (the tables, the binary history): the
// rows are merged into blocks as a HistorySink takes them, in one pass and
// without buffering. A block holds the rows at the head of both streams
// whose turn is the lower of the two heads' turns, races before planets.
// Streams in turn order so give each turn once, with all its races and
// planets in the same block; a stream that goes back in turn gives a turn
// again in a later block, in row order.
//
// A stream is a class with
//   bool HasRow();        // a row is left (rows to be passed over are
//                         // passed over here)
//   int64_t Key();        // the order of the current row's turn
//   int16_t Turn();       // the turn given to the sink for it
//   void Deliver(HistorySink& sink);  // reads the row, hands it over and
//                                     // moves to the next

#include <cstdint>

#include "records/history_sink.h"

namespace annals {

template <typename Races, typename Planets>
void MergeTurnBlocks(Races& races, Planets& planets, HistorySink& sink) {
  for (;;) {
    const bool race_left = races.HasRow();
    const bool planet_left = planets.HasRow();
    if (!race_left && !planet_left) return;
    const bool from_races =
        race_left && (!planet_left || races.Key() <= planets.Key());
    const int64_t key = from_races ? races.Key() : planets.Key();
    sink.Turn(from_races ? races.Turn() : planets.Turn());
    sink.BeginRaces();
    while (races.HasRow() && races.Key() == key) races.Deliver(sink);
    while (planets.HasRow() && planets.Key() == key) planets.Deliver(sink);
  }
}

}  // namespace annals

#endif  // RECORDS_TURN_MERGE_H_
