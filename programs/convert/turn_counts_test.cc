/*
 * Tests the counting of rows by turn and the merging of two tables' counts into blocks. The cases
 * cover the order test around its starting value, negative turns, turns found in one table only,
 * and counts at the limit and one beyond it.
 */
#include "convert/turn_counts.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/fatal.h"

namespace annals {
namespace {

// Feeds the turns in the order given, as the rows of a table would come, because InOrder() depends
// on it.
TurnCounts CountAll(const std::vector<int16_t>& turns) {
  TurnCounts counts;
  for (int16_t turn : turns) counts.Count(turn);
  return counts;
}

TEST(TurnCountsTest, FindsRowsOutOfTurnOrder) {
  struct Case {
    std::vector<int16_t> turns;
    bool in_order;
  };
  const Case cases[] = {
      {{}, true},
      {{0, 0, 1, 5, 5, 300}, true},
      {{-1, -1, 0, 2}, true},  // -1 is where the order test starts
      {{3, 2}, false},
      {{1, 2, 3, 4, 0}, false},
      {{-2, 0}, false},     // below the starting -1
      {{5, -3, 7}, false},  // a negative turn after a larger one
      {{254, 255, 256, 1000, 32767}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountAll(c.turns).InOrder(), c.in_order)
        << testing::PrintToString(c.turns);
  }
}

TEST(TurnCountsTest, CountsEveryTurnAndLeavesOutNegativeOnes) {
  // Of the ten rows two are negative and left out; the other eight fall on five different turns.
  TurnCounts counts = CountAll({9, 5, 9, -4, 1000, 9, -1, 32767, 5, 0});
  EXPECT_EQ(counts.Of(0), 1);
  EXPECT_EQ(counts.Of(5), 2);
  EXPECT_EQ(counts.Of(9), 3);
  EXPECT_EQ(counts.Of(1000), 1);
  EXPECT_EQ(counts.Of(32767), 1);
  EXPECT_EQ(counts.Of(6), 0);
  // The row of turn -4 never entered the map, so it reads like a turn without rows.
  EXPECT_EQ(counts.Of(-4), 0);
  EXPECT_EQ(counts.LeftOut(), 2);
  EXPECT_EQ(counts.ByTurn().size(), 5u);
}

TEST(TurnBlocksTest, MergesBothTablesInIncreasingTurnOrder) {
  // Planets only in turn 2, races only in turn 9, both in 5 and 300.
  TurnCounts races = CountAll({300, 9, 5, 5, 9, 9});
  // The row of turn -7 must not open a block.
  TurnCounts planets = CountAll({2, 5, 300, 300, -7});
  std::vector<TurnBlock> blocks =
      TurnBlocks(races, "races.dbf", planets, "planets.dbf");
  ASSERT_EQ(blocks.size(), 4u);
  // Each entry holds the turn, its race rows and its planet rows.
  const int16_t expected[][3] = {{2, 0, 1}, {5, 2, 1}, {9, 3, 0}, {300, 1, 2}};
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].turn, expected[i][0]) << i;
    EXPECT_EQ(blocks[i].races, expected[i][1]) << i;
    EXPECT_EQ(blocks[i].planets, expected[i][2]) << i;
  }
  EXPECT_TRUE(TurnBlocks(TurnCounts(), "r", TurnCounts(), "p").empty());
}

TEST(TurnBlocksTest, CountsBeyondSixteenBitsEndTheRun) {
  TurnCounts fits;
  for (int i = 0; i < 32767; ++i) fits.Count(7);
  EXPECT_EQ(TurnBlocks(fits, "races.dbf", TurnCounts(), "planets.dbf")[0].races,
            32767);

  TurnCounts too_many = fits;
  // The copy already stands at the limit, so one more row is enough to pass it.
  too_many.Count(7);
  try {
    TurnBlocks(TurnCounts(), "races.dbf", too_many, "planets.dbf");
    FAIL() << "32768 rows of one turn were accepted";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code(), kExitFailure);
    EXPECT_EQ(error.Line(),
              "Too many rows of turn 7 in planets.dbf: 32768, a history file "
              "holds at most 32767");
  }

  // Here each count is only 1, but the 32768 blocks are one more than the file can number.
  TurnCounts every_turn;
  // The counter is an int because an int16_t could not go past 32767 to end the loop.
  for (int turn = 0; turn <= 32767; ++turn) {
    every_turn.Count(static_cast<int16_t>(turn));
  }
  EXPECT_THROW(TurnBlocks(every_turn, "races.dbf", TurnCounts(), "planets.dbf"),
               FatalError);
}

}  // namespace
}  // namespace annals
