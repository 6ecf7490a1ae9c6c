/*
 * Drives HistorySummary with hand-made sink calls and checks its facts, then the text and JSON
 * written from them. Feed plays the reader's part: for each block it sends the turn, then the
 * planets and races, and after the blocks the ship types and End, without which the turn facts
 * would stay zero. Spans joins the race list into one string, so that a single comparison covers
 * order, first and last turn and number of turns.
 */
#include "history/history_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/summary_text.h"

namespace annals {
namespace {

// Feeds the summary turn blocks of races ("Name") and a planet count.
struct Block {
  int16_t turn;
  std::vector<std::string> races;
  int planets = 0;
};

void Feed(HistorySummary& summary, const std::vector<Block>& blocks,
          int ship_types = 0) {
  for (const Block& block : blocks) {
    summary.Turn(block.turn);
    PlanetRecord planet;
    // Planets come one by one and PlanetCount is not called, so these tests count through Planet
    // alone.
    for (int i = 0; i < block.planets; ++i) summary.Planet(planet);
    for (const std::string& name : block.races) {
      RaceRecord race;
      race.Name = name;
      summary.Race(race);
    }
  }
  ShipTypeRecord ship_type;
  for (int i = 0; i < ship_types; ++i) summary.ShipType(ship_type);
  summary.End();
}

std::string Spans(const HistorySummary& summary) {
  std::string text;
  for (const RaceSpan& race : summary.Races()) {
    text += race.name + " " + std::to_string(race.first) + "-" +
            std::to_string(race.last) + " " + std::to_string(race.turns) + "; ";
  }
  return text;
}

TEST(HistorySummary, MissingTurnsAndRacesThatComeLateAndVanish) {
  HistorySummary summary;
  Feed(summary,
       {{2, {"Old", "Main"}, 5},
        {3, {"Old", "Main"}, 5},
        {6, {"Main", "Late"}, 7},
        {7, {"Main", "Late"}, 7},
        {9, {"Main", "Old"}, 6}},
       4);
  EXPECT_TRUE(summary.Complete());
  EXPECT_EQ(summary.TurnCount(), 5);
  EXPECT_EQ(summary.FirstTurn(), 2);
  EXPECT_EQ(summary.LastTurn(), 9);
  // Turns 2 to 9 are eight numbers and five were seen, which leaves 4, 5 and 8.
  EXPECT_EQ(summary.MissingCount(), 3);
  EXPECT_EQ(TurnRangesText(summary.MissingTurns()), "4-5, 8");
  EXPECT_EQ(summary.MinRaces(), 2);
  EXPECT_EQ(summary.MaxRaces(), 2);
  // Five planets come from turns 2 and 3, seven from turns 6 and 7.
  EXPECT_EQ(summary.MinPlanets(), 5);
  EXPECT_EQ(summary.MaxPlanets(), 7);
  EXPECT_EQ(summary.ShipTypes(), 4);
  // First appearance order; a race that comes back counts its turns once.
  EXPECT_EQ(Spans(summary), "Old 2-9 3; Main 2-9 5; Late 6-7 2; ");
}

TEST(HistorySummary, TurnBlocksOutOfOrderAndRepeatedCountEachTurnOnce) {
  HistorySummary summary;
  // Tables out of turn order give a turn in two blocks; its counts add up.
  Feed(summary, {{5, {"A"}, 1},
                 {3, {"A", "B"}, 2},
                 {5, {"B"}, 1},
                 {4, {"A"}, 0},
                 {-2, {"C"}, 0}});
  // Five blocks but four turns, as 5 comes twice.
  EXPECT_EQ(summary.TurnCount(), 4);
  EXPECT_EQ(summary.FirstTurn(), -2);
  EXPECT_EQ(summary.LastTurn(), 5);
  // A range with a negative end is written with "to", since a hyphen would run into the minus
  // sign.
  EXPECT_EQ(TurnRangesText(summary.MissingTurns()), "-1 to 2");
  EXPECT_EQ(summary.MinRaces(), 1);
  // Turn 5 reaches two races only by adding A of its first block to B of its second; its planets
  // add up to 2 likewise.
  EXPECT_EQ(summary.MaxRaces(), 2);
  EXPECT_EQ(summary.MinPlanets(), 0);
  EXPECT_EQ(summary.MaxPlanets(), 2);
  EXPECT_EQ(Spans(summary), "A 3-5 3; B 3-5 2; C -2--2 1; ");
}

TEST(HistorySummary, TurnsOfOneRaceMergeWhereverTheyCome) {
  HistorySummary summary;
  std::vector<Block> blocks;
  // 11 joins 10 and 12, 13 joins that range to 14, and 2 extends 1; the second 12 adds nothing.
  // The ranges end as 1-2, 10-14 and 20, which makes 8 turns.
  for (int turn : {10, 12, 14, 11, 13, 1, 12, 20, 2}) {
    blocks.push_back({static_cast<int16_t>(turn), {"R"}, 0});
  }
  Feed(summary, blocks);
  EXPECT_EQ(Spans(summary), "R 1-20 8; ");
}

TEST(HistorySummary, NoTurnsAndNamesOnlyFromTheFirstCall) {
  HistorySummary summary;
  EXPECT_FALSE(summary.CurrentTurn());
  summary.Names("Game", "Me");
  summary.Names("Other", "You");
  summary.End();
  EXPECT_EQ(summary.TurnCount(), 0);
  EXPECT_EQ(summary.MissingCount(), 0);
  EXPECT_TRUE(summary.MissingTurns().empty());
  EXPECT_EQ(*summary.GameName(), "Game");
  EXPECT_EQ(*summary.RaceName(), "Me");
}

TEST(SummaryText, SixtyRacesFitEightyColumns) {
  HistorySummary summary;
  std::vector<Block> blocks;
  // Two turns are left out after each multiple of 7: 8-9 after 7, 15-16 after 14. The 35 gaps up
  // to 250 make a list too long for one line.
  for (int turn = 1; turn <= 250; turn += (turn % 7 == 0 ? 3 : 1)) {
    Block block{static_cast<int16_t>(turn), {}, 1500};
    for (int r = 0; r < 60; ++r) {
      block.races.push_back("Race of the number " + std::to_string(r));
    }
    blocks.push_back(block);
  }
  summary.Names("A game with a long name", "Race of the number 1");
  Feed(summary, blocks, 120);
  HistorySourcePath source{HistoryForm::kGch, "game/gcomm.his",
                           "game/gcomm.his"};
  NameDecoder names;
  std::string text = SummaryText(summary, source, names);
  size_t lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    // The length is in bytes, which equals columns for the plain ASCII names used here.
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
    ++lines;
  }
  EXPECT_GT(lines, 60u);
  // Each number has a space before it and is right-aligned in six columns. The search stops short
  // of the third, the 180 turns seen (250 less 35 gaps of two).
  EXPECT_NE(text.find("'Race of the number 59'      1    250    "),
            std::string::npos)
      << text;
  // Every turn has the same count, so one number stands in place of a range.
  EXPECT_NE(text.find("Planets:     1500 a turn\n"), std::string::npos);
  EXPECT_NE(text.find("missing:\n             8-9, 15-16, 22-23,"),
            std::string::npos)
      << text;
}

TEST(SummaryText, FactsAFormDoesNotHoldAreLeftOut) {
  HistorySummary summary;
  Feed(summary, {{1, {"A"}, 3}});
  NameDecoder names;
  std::string gvh =
      SummaryText(summary, {HistoryForm::kGvh, "gv.his", "gv.his"}, names);
  // Feed makes no Names call, so the summary has no game name to show.
  EXPECT_EQ(gvh.find("Game:"), std::string::npos);
  EXPECT_EQ(gvh.find("Ship types:"), std::string::npos);
  EXPECT_NE(gvh.find("Planets:"), std::string::npos);
  std::string json =
      SummaryJson(summary, {HistoryForm::kGvh, "gv.his", "gv.his"}, names);
  // The JSON keeps these keys with null where the text drops the lines.
  EXPECT_NE(json.find("\"ship_types\":null,\"decimals\":null,"
                      "\"values_read_as_zero\":null"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"game\":null"), std::string::npos);
}

}  // namespace
}  // namespace annals
