/*
 * Checks the choice of the largest races, the JSON form of a game's facts and the table for
 * people. Feed plays small hand-written blocks into a sink in place of a history file, and FactsOf
 * runs such blocks through the summary and LargestRaces together before building the row. The
 * expected texts are compared whole where the layout matters and by fragments where only the nulls
 * do.
 */
#include "history/game_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace annals {
namespace {

struct Race {
  const char* name;
  long double population;
  int planets;
};

// The default planet count lets a case leave it out; it is the 40 seen in the expected JSON and in
// the table's second game.
struct Block {
  int16_t turn;
  std::vector<Race> races;
  int32_t planets = 40;
};

// Turn() goes first in each block because LargestRaces files the races that follow under it. End()
// is sent once, after the last block, and not between blocks.
void Feed(HistorySink& sink, const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    sink.Turn(block.turn);
    sink.PlanetCount(block.planets);
    sink.BeginRaces();
    for (const Race& race : block.races) {
      RaceRecord record;
      record.Name = race.name;
      record.Population = race.population;
      record.Planets = static_cast<int16_t>(race.planets);
      sink.Race(record);
    }
  }
  sink.End();
}

// The numbers are chosen so that a lower turn holds the greater values: B's 50 and 50 in turn 3
// must lose to the smaller ones of turn 5.
TEST(LargestRaces, AreThoseOfTheHighestTurnFirstOfEquals) {
  struct Case {
    std::vector<Block> blocks;
    const char* by_population;
    const char* by_planets;
  } cases[] = {
      // The last turn decides, whatever came before.
      {{{3, {{"A", 9, 9}, {"B", 1, 1}}}, {4, {{"A", 1, 1}, {"B", 2, 3}}}},
       "B",
       "B"},
      // Blocks out of order, and the last turn in two blocks.
      {{{5, {{"A", 1, 7}}}, {3, {{"B", 50, 50}}}, {5, {{"C", 2, 1}}}},
       "C",
       "A"},
      // Equals: the first seen.
      {{{2, {{"A", 5, 2}, {"B", 5, 2}}}}, "A", "A"},
  };
  for (const Case& c : cases) {
    LargestRaces largest;
    Feed(largest, c.blocks);
    EXPECT_EQ(largest.ByPopulation(), c.by_population);
    EXPECT_EQ(largest.ByPlanets(), c.by_planets);
  }
  // A turn without races leaves both names unset.
  LargestRaces none;
  Feed(none, {{3, {}}});
  EXPECT_FALSE(none.ByPopulation());
  EXPECT_FALSE(none.ByPlanets());
}

// The facts of blocks read from `source`, numbered `id`.
GameFacts FactsOf(const std::vector<Block>& blocks,
                  const HistorySourcePath& source, int64_t id,
                  bool names = true) {
  HistorySummary summary;
  LargestRaces largest;
  // One pass feeds both sinks, so the summary and the largest races come from the same records.
  TeeSink both(summary, largest);
  if (names) both.Names("Orion", "Terrans");
  Feed(both, blocks);
  NameDecoder decoder;
  return FactsOfGame(id, summary, largest, source, decoder);
}

// Turns 3 and 5 leave one gap, "4". In turn 5 Krell leads by population (20 against 12) and
// Terrans by planets (3 against 1), so the two facts must differ. The ship type count is 0 for
// gch, whose form has ship types though none were fed, but null for gvh, whose form has none.
TEST(GameFacts, AsJsonTheFactsAFormLacksAreNull) {
  GameFacts gch = FactsOf(
      {{3, {{"Terrans", 10, 2}}}, {5, {{"Terrans", 12, 3}, {"Krell", 20, 1}}}},
      {HistoryForm::kGch, "g/gcomm.his", "g/gcomm.his"}, 1);
  EXPECT_EQ(GameFactsJson(gch),
            "{\"id\":1,\"game\":\"Orion\",\"race\":\"Terrans\",\"form\":"
            "\"gch\",\"description\":\"Communicator history file\",\"files\":"
            "[\"g/gcomm.his\"],\"names_read_as\":\"names read as UTF-8 where "
            "valid, otherwise as CP437 (default)\",\"codepage\":null,"
            "\"precision\":\"extended\",\"turns\":2,\"first_turn\":3,"
            "\"last_turn\":5,\"missing_turns\":1,\"missing\":\"4\",\"races\":2,"
            "\"min_races_per_turn\":1,\"max_races_per_turn\":2,"
            "\"min_planets_per_turn\":40,\"max_planets_per_turn\":40,"
            "\"ship_types\":0,\"decimals\":null,\"values_read_as_zero\":null,"
            "\"largest_by_population\":\"Krell\",\"largest_by_planets\":"
            "\"Terrans\"}");
  // Fed with no blocks at all, so the facts that depend on a turn or a race have to come out null
  // as well.
  GameFacts gvh = FactsOf({}, {HistoryForm::kGvh, "gv.his", "gv.his"}, 2,
                          /*names=*/false);
  std::string json = GameFactsJson(gvh);
  EXPECT_NE(json.find("\"game\":null,\"race\":null,"), std::string::npos);
  EXPECT_NE(json.find("\"turns\":0,\"first_turn\":null,\"last_turn\":null,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"ship_types\":null,"), std::string::npos);
  EXPECT_NE(json.find("\"largest_by_population\":null,\"largest_by_planets\":"
                      "null}"),
            std::string::npos);
  EXPECT_EQ(GamesJson({gch, gvh}),
            "[" + GameFactsJson(gch) + ",\n" + json + "]\n");
}

// The first game's planet counts 38, 40, 40 and 39 become the range "38 to 40", while the second's
// single count stays "40". The second game has no names, so its file stands in the first column
// and "-" in the second.
TEST(GameFacts, TheTableShowsGapsRangesAndWhatAFormLacks) {
  std::vector<GameFacts> games = {
      FactsOf({{3, {{"Terrans", 1, 1}}, 38},
               {5, {{"Terrans", 2, 2}}, 40},
               {7, {{"Terrans", 3, 3}}, 40},
               {8, {{"Terrans", 4, 4}}, 39}},
              {HistoryForm::kGch, "a/gcomm.his", "a/gcomm.his"}, 1),
      FactsOf({{1, {{"Red Giants", 5, 6}, {"Krell", 9, 2}}}},
              {HistoryForm::kGvh, "b/gv.his", "b/gv.his"}, 2,
              /*names=*/false),
  };
  // The last column ends without padding, since spaces at the end of a line are removed.
  EXPECT_EQ(GamesTable(games),
            "Game      Player   Turns            Races  Planets   Largest by "
            "population  Largest by planets\n"
            "Orion     Terrans  4: 3-8 but 4, 6      1  38 to 40  Terrans"
            "                Terrans\n"
            "b/gv.his  -        1: 1                 2  40        Krell"
            "                  Red Giants\n");
}

}  // namespace
}  // namespace annals
