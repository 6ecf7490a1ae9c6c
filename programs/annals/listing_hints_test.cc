/*
 * Pins the texts annals says about turns: TurnSet gathers turn numbers and words them as runs, and
 * WrappedTurnLines says which turn words do not fit 16 bits and what they were read as. Both are
 * compared as exact strings, so a change of wording shows here.
 */
#include "annals/listing_hints.h"

#include <gtest/gtest.h>

namespace annals {
namespace {

TEST(TurnSet, RunsOfTurnsInOrder) {
  // Up to three runs are spelled out; a fourth, as in 3 to 5, 8, 30 to 31 and 40, leaves only the
  // lowest and the highest turn.
  const struct {
    std::vector<int16_t> turns;  // in the order met
    std::string text;
  } cases[] = {
      {{}, ""},
      {{7}, "turn 7"},
      {{7, 7}, "turn 7"},
      {{9, 3, 4, 5, 6, 7, 8}, "turns 3 to 9"},
      {{3, 4, 5, 8, 30, 31, 32}, "turns 3 to 5, 8 and 30 to 32"},
      {{3, 4, 5, 8, 30, 31, 40}, "turns 3 to 40 (with gaps)"},
      {{5, 8}, "turns 5 and 8"},
      {{1, 3, 5, 7}, "turns 1 to 7 (with gaps)"},
      {{-32768, -32767, 32767}, "turns -32768 to -32767 and 32767"},
      {{-1, 0}, "turns -1 to 0"},
  };
  for (const auto& c : cases) {
    TurnSet set;
    for (int16_t turn : c.turns) set.Add(turn);
    EXPECT_EQ(set.Empty(), c.turns.empty());
    EXPECT_EQ(set.Text(), c.text);
  }
}

TEST(WrappedTurnLines, OnlyTurnsBeyondSixteenBits) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(WrappedTurnLines(Words{"Terrans"}), "");
  // The first word is the race, so its 99999 is not taken for a turn.
  EXPECT_EQ(WrappedTurnLines(Words{"99999", "32767", "abc"}), "");
  // 99999 - 2 * 65536 = -31073.
  EXPECT_EQ(WrappedTurnLines(Words{"Terrans", "0", "99999"}),
            "annals: turns are 16-bit numbers, up to 32767: the last turn "
            "99999 was read as -31073\n");
  // $10005 is hexadecimal: 65541 - 65536 = 5.
  EXPECT_EQ(WrappedTurnLines(Words{"Terrans", "$10005", "32768"}),
            "annals: turns are 16-bit numbers, up to 32767: the first turn "
            "$10005 was read as 5\n"
            "annals: turns are 16-bit numbers, up to 32767: the last turn "
            "32768 was read as -32768\n");
  // The turn as typed, its leading blank kept.
  EXPECT_EQ(WrappedTurnLines(Words{"T", " 99999"}),
            "annals: turns are 16-bit numbers, up to 32767: the first turn "
            " 99999 was read as -31073\n");
}

}  // namespace
}  // namespace annals
