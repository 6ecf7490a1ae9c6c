/*
 * Counts a table's rows by turn, one row at a time, and merges the counts of two tables into a
 * list of turn blocks. Counting is done in 64 bits and has no limit of its own; the merge checks
 * each count before it is narrowed to 16 bits, and a count too large ends the run.
 */
#include "convert/turn_counts.h"

#include <string>

#include "common/fatal.h"
#include "common/numbers.h"

namespace annals {

void TurnCounts::Count(int16_t turn) {
  // The row is compared with the one just before it, not with the largest so far: 5, -3, 7 fails
  // at -3.
  if (previous_ > turn) in_order_ = false;
  previous_ = turn;
  if (turn < 0) {
    ++left_out_;
    return;
  }
  // Rows in turn order add to the last turn counted, the largest so far,
  // without a search.
  if (!counts_.empty() && counts_.rbegin()->first == turn) {
    ++counts_.rbegin()->second;
    return;
  }
  ++counts_[turn];
}

int64_t TurnCounts::Of(int16_t turn) const {
  auto found = counts_.find(turn);
  return found == counts_.end() ? 0 : found->second;
}

void CheckHistoryCount(int64_t count, std::string_view what) {
  // The limit itself passes: 32767 is accepted, 32768 is not.
  if (count <= kMaxHistoryCount) return;
  std::string line = "Too many ";
  line += what;
  line += ": ";
  AppendInteger(line, count);
  line += ", a history file holds at most ";
  AppendInteger(line, kMaxHistoryCount);
  FailWith(kExitFailure, line);
}

namespace {

void CheckTurnCount(int64_t count, int16_t turn, std::string_view table) {
  std::string what = "rows of turn ";
  AppendInteger(what, turn);
  what += " in ";
  what += table;
  CheckHistoryCount(count, what);
}

}  // namespace

std::vector<TurnBlock> TurnBlocks(const TurnCounts& races,
                                  std::string_view races_name,
                                  const TurnCounts& planets,
                                  std::string_view planets_name) {
  std::vector<TurnBlock> blocks;
  auto race = races.ByTurn().begin();
  auto planet = planets.ByTurn().begin();
  const auto race_end = races.ByTurn().end();
  const auto planet_end = planets.ByTurn().end();
  while (race != race_end || planet != planet_end) {
    TurnBlock block;
    int64_t race_count = 0;
    int64_t planet_count = 0;
    // The smaller of the two next turns opens the block, and on a tie both tables move on. Races
    // in turns 5 and 9 with planets in 2 and 5 give the blocks 2, 5 and 9.
    if (planet == planet_end ||
        (race != race_end && race->first <= planet->first)) {
      block.turn = race->first;
    } else {
      block.turn = planet->first;
    }
    if (race != race_end && race->first == block.turn) {
      race_count = race->second;
      ++race;
    }
    if (planet != planet_end && planet->first == block.turn) {
      planet_count = planet->second;
      ++planet;
    }
    CheckTurnCount(race_count, block.turn, races_name);
    CheckTurnCount(planet_count, block.turn, planets_name);
    // The checks above must stay ahead of these casts, which would otherwise cut a large count to
    // a wrong one.
    block.races = static_cast<int16_t>(race_count);
    block.planets = static_cast<int16_t>(planet_count);
    blocks.push_back(block);
  }
  CheckHistoryCount(static_cast<int64_t>(blocks.size()), "turns");
  return blocks;
}

}  // namespace annals
