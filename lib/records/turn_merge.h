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
// The rows of a stream come from a Source, a class with
//   // Moves to the next row to take (rows to be passed over are passed
//   // over here) and gives its turn: false at the end. A source may read
//   // the whole row here.
//   bool Peek(int16_t* turn);
//   int64_t Key(int16_t turn);  // the order of a row's turn; called once
//                               // for each row, in row order
//   // The row peeked, read where Peek did not, valid until the next Peek;
//   // the next row becomes the one to peek.
//   const Record& Take();

#include <cstdint>

#include "records/history_sink.h"

namespace annals {

// The rows of one Source, each peeked once.
template <typename Source>
class TurnRows {
 public:
  explicit TurnRows(Source& source, bool wanted = true)
      : source_(source), wanted_(wanted) {}
  bool HasRow() {
    if (peeked_) return true;
    if (!wanted_ || !source_.Peek(&turn_)) return false;
    key_ = source_.Key(turn_);
    peeked_ = true;
    return true;
  }
  int64_t Key() const { return key_; }
  int16_t Turn() const { return turn_; }
  decltype(auto) Take() {
    peeked_ = false;
    return source_.Take();
  }

 private:
  Source& source_;
  bool wanted_;
  bool peeked_ = false;
  int16_t turn_ = 0;
  int64_t key_ = 0;
};

// Merges the rows into turn blocks for `sink`, the planets as `planets`
// says (all of a block's planet rows are read, also those passed over).
template <typename RaceSource, typename PlanetSource>
void MergeTurnBlocks(TurnRows<RaceSource>& races,
                     TurnRows<PlanetSource>& planets, ReadPlan::Planets plan,
                     HistorySink& sink) {
  for (;;) {
    const bool race_left = races.HasRow();
    const bool planet_left = planets.HasRow();
    if (!race_left && !planet_left) return;
    const bool from_races =
        race_left && (!planet_left || races.Key() <= planets.Key());
    const int64_t key = from_races ? races.Key() : planets.Key();
    sink.Turn(from_races ? races.Turn() : planets.Turn());
    sink.BeginRaces();
    while (races.HasRow() && races.Key() == key) sink.Race(races.Take());
    int32_t count = 0;
    for (; planets.HasRow() && planets.Key() == key; ++count) {
      const PlanetRecord& planet = planets.Take();
      if (plan == ReadPlan::Planets::kRecords) sink.Planet(planet);
    }
    if (plan != ReadPlan::Planets::kNone) sink.PlanetCount(count);
  }
}

}  // namespace annals

#endif  // RECORDS_TURN_MERGE_H_
