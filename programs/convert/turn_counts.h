#ifndef CONVERT_TURN_COUNTS_H_
#define CONVERT_TURN_COUNTS_H_

// What the first pass of a table-reading converter learns about one table:
// how many rows each turn has, whether the rows come in turn order, and how
// many rows have a negative turn. The history files group records by turn,
// each group's count ahead of its records, so the counts are needed before
// the first record of a turn is written.
//
// Turns 0 to 32767 are counted, each only when it has rows (a table of a
// few turns numbered in the thousands costs a few entries). Rows with a
// negative turn have no place in a history file: they are counted as left
// out. The order test runs over every row, negative ones included,
// starting from a previous turn of -1, so any row whose turn is below the
// one before it marks the table as out of order.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace annals {

class TurnCounts {
 public:
  void Count(int16_t turn);

  bool InOrder() const { return in_order_; }
  int64_t LeftOut() const { return left_out_; }
  // Rows of `turn` (0 for a turn without rows).
  int64_t Of(int16_t turn) const;
  const std::map<int16_t, int64_t>& ByTurn() const { return counts_; }

 private:
  std::map<int16_t, int64_t> counts_;
  int16_t previous_ = -1;
  bool in_order_ = true;
  int64_t left_out_ = 0;
};

// One turn block of a history file: a turn that has race rows, planet rows
// or both, with each table's count.
struct TurnBlock {
  int16_t turn = 0;
  int16_t races = 0;
  int16_t planets = 0;
};

// The blocks of the turns that have rows in either table, in increasing
// turn order. A count, or the number of blocks, that a 16-bit count cannot
// hold ends the run with a message naming the table (`races_name`,
// `planets_name`) rather than have a wrong count written.
std::vector<TurnBlock> TurnBlocks(const TurnCounts& races,
                                  std::string_view races_name,
                                  const TurnCounts& planets,
                                  std::string_view planets_name);

// The largest count a history file can hold ahead of its records.
inline constexpr int64_t kMaxHistoryCount = 32767;

// Ends the run when `count` rows of `what` cannot be written ahead of them.
void CheckHistoryCount(int64_t count, std::string_view what);

}  // namespace annals

#endif  // CONVERT_TURN_COUNTS_H_
