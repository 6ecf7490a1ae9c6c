/*
 * Feeds hand-made records into the part sinks of a TurnSpool, merges them and checks what comes
 * out. CallLog turns each call it takes into one line of text, so comparing logs checks the order
 * of the calls along with the values. Every test keeps the order the spool needs: Begin, then each
 * part read to its End before the next is asked for, and Merge last. Drives, sizes and attack
 * counts mostly differ between rival records, so a value in the output tells which record was
 * kept.
 */
#include "sources/turn_spool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace annals {
namespace {

// Every call a sink takes, one a line.
class CallLog final : public HistorySink {
 public:
  void Names(std::string_view game, std::string_view race) override {
    log += "names " + std::string(game) + "/" + std::string(race) + "\n";
  }
  void Turn(int16_t turn) override {
    log += "turn " + std::to_string(turn) + "\n";
  }
  void BeginRaces() override { log += "races\n"; }
  void Planet(const PlanetRecord& p) override {
    // The place is left out of the line. std::to_string prints six decimals, so a size of 5 reads
    // 5.000000 in the expected texts.
    log += "planet " + std::to_string(p.ID) + " " + p.Name.Str() + " " +
           std::to_string(static_cast<double>(p.Size)) + "\n";
  }
  void PlanetCount(int32_t count) override {
    log += "count " + std::to_string(count) + "\n";
  }
  void Race(const RaceRecord& r) override {
    log += "race " + r.Name.Str() + " " +
           std::to_string(static_cast<double>(r.Drive)) + "\n";
  }
  void ShipType(const ShipTypeRecord& s) override {
    log += "ship " + s.Owner.Str() + "/" + s.Name.Str() + " " +
           std::to_string(s.Attacks) + "\n";
  }
  void End() override { log += "end\n"; }
  std::string log;
};

RaceRecord Race(std::string_view name, ExtendedReal drive) {
  RaceRecord r;
  r.Name = name;
  r.Drive = drive;
  return r;
}

PlanetRecord Planet(int16_t id, std::string_view name, ExtendedReal x,
                    ExtendedReal y, ExtendedReal size) {
  PlanetRecord p;
  p.ID = id;
  p.Name = name;
  p.X = x;
  p.Y = y;
  p.Size = size;
  return p;
}

ShipTypeRecord Ship(std::string_view owner, std::string_view name,
                    int16_t attacks) {
  ShipTypeRecord s;
  s.Owner = owner;
  s.Name = name;
  s.Attacks = attacks;
  return s;
}

// One turn block, races first unless `planets_first`.
void Block(HistorySink& sink, int16_t turn, std::vector<RaceRecord> races,
           std::vector<PlanetRecord> planets, bool planets_first = false) {
  sink.Turn(turn);
  auto give_planets = [&] {
    for (const PlanetRecord& p : planets) sink.Planet(p);
    sink.PlanetCount(static_cast<int32_t>(planets.size()));
  };
  if (planets_first) give_planets();
  sink.BeginRaces();
  for (const RaceRecord& r : races) sink.Race(r);
  if (!planets_first) give_planets();
}

std::string Merged(TurnSpool& spool,
                   std::vector<std::pair<size_t, int16_t>>* twice = nullptr) {
  CallLog log;
  // A failed Merge is reported without ending the test, so the caller's comparison still shows how
  // far the output got.
  EXPECT_TRUE(spool.Merge(ReadPlan{}, log, [&](size_t part, int16_t turn) {
    if (twice != nullptr) twice->push_back({part, turn});
  }));
  return log.log;
}

TEST(TurnSpool, APartAloneComesOutAsItWentInTurnsAscending) {
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  HistorySink& part = spool.Part(0, 0);
  part.Names("Andromeda", "Terrans");
  // Turn 7 goes in before turn 5 and with its planets first: the merge has to reorder the turns
  // but keep the order inside each block, race B before race A included.
  Block(part, 7, {Race("B", 2), Race("A", 1)}, {Planet(2, "Two", 1, 1, 5)},
        true);
  Block(part, 5, {Race("A", 1)}, {});
  part.ShipType(Ship("A", "Scout", 1));
  part.End();
  EXPECT_EQ(Merged(spool),
            "turn 5\nraces\nrace A 1.000000\ncount 0\n"
            "turn 7\nplanet 2 Two 5.000000\ncount 1\nraces\n"
            "race B 2.000000\nrace A 1.000000\n"
            "ship A/Scout 1\nend\n");
  ASSERT_TRUE(spool.NamesOf(0));
  EXPECT_EQ(spool.NamesOf(0)->game, "Andromeda");
  EXPECT_EQ(spool.NamesOf(0)->race, "Terrans");
}

TEST(TurnSpool, TheMoreExactPartWinsThenTheLaterThenTheLaterCopy) {
  struct Case {
    const char* what;
    int rank0, rank1;
    const char* winner;  // the drive of race A kept
  } cases[] = {
      {"a more exact first part", 4, 0, "1.000000"},
      {"a more exact second part", 0, 4, "2.000000"},
      {"of one rank, the later part", 3, 3, "2.000000"},
  };
  // Both parts hold race A in turn 3, with drive 1 in the first and 2 in the second, so the drive
  // in the log names the winner. With equal ranks of 3 the later part wins, giving 2.000000.
  for (const Case& c : cases) {
    TurnSpool spool;
    ASSERT_TRUE(spool.Begin());
    HistorySink& first = spool.Part(0, c.rank0);
    Block(first, 3, {Race("A", 1), Race("OnlyFirst", 9)}, {});
    first.End();
    HistorySink& second = spool.Part(1, c.rank1);
    Block(second, 3, {Race("OnlySecond", 8), Race("A", 2)}, {});
    second.End();
    std::vector<std::pair<size_t, int16_t>> twice;
    const std::string log = Merged(spool, &twice);
    EXPECT_NE(log.find("race A " + std::string(c.winner)), std::string::npos)
        << c.what << "\n"
        << log;
    // Seven lines: the turn, the races line, three races, the count and the end. An eighth would
    // mean that race A was not matched.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 7) << log;
    EXPECT_TRUE(twice.empty()) << c.what;
  }
  // The order: the winning block's records, then those only others hold.
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  HistorySink& first = spool.Part(0, 0);
  Block(first, 3, {Race("A", 1), Race("OnlyFirst", 9)}, {});
  first.End();
  // The second part ranks 4 against 0, so its block sets the order, OnlySecond then A, and
  // OnlyFirst is appended although its part was read first.
  HistorySink& second = spool.Part(1, 4);
  Block(second, 3, {Race("OnlySecond", 8), Race("A", 2)}, {});
  second.End();
  EXPECT_EQ(Merged(spool),
            "turn 3\nraces\nrace OnlySecond 8.000000\nrace A 2.000000\n"
            "race OnlyFirst 9.000000\ncount 0\nend\n");
}

TEST(TurnSpool, ATurnTwiceInOnePartIsToldAndTheLaterCopyKept) {
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  HistorySink& part = spool.Part(0, 0);
  Block(part, 5, {Race("A", 1)}, {Planet(1, "One", 1, 1, 10)});
  Block(part, 6, {Race("A", 1)}, {});
  // Part and rank equal those of the first copy, so the later chunk decides: drive 3 and size 30
  // replace 1 and 10.
  Block(part, 5, {Race("A", 3)}, {Planet(1, "One", 1, 1, 30)});
  part.End();
  HistorySink& other = spool.Part(1, 0);
  Block(other, 6, {Race("A", 1)}, {});
  other.End();
  std::vector<std::pair<size_t, int16_t>> twice;
  EXPECT_EQ(Merged(spool, &twice),
            "turn 5\nraces\nrace A 3.000000\nplanet 1 One 30.000000\n"
            "count 1\nturn 6\nraces\nrace A 1.000000\ncount 0\nend\n");
  // Turn 6 of two parts is held once by each.
  EXPECT_EQ(twice, (std::vector<std::pair<size_t, int16_t>>{{0, 5}}));
}

TEST(TurnSpool, PlanetsMatchedByNumberElseByNameAndPlace) {
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  // A GalaxyView file's planets: no numbers, places at single precision.
  HistorySink& view = spool.Part(0, 2);
  // The float literals carry the rounding of single precision: 565.2000122 must match the report's
  // 565.2, about 0.00001 away. The two Rilos differ in place, so the name alone cannot pair them.
  Block(view, 4, {},
        {Planet(-1, "Kaul", 565.2000122f, 369.5f, 1000),
         Planet(-1, "Rilo", 94.69f, 849.27f, 330),
         Planet(-1, "Rilo", 831.06f, 618.64f, 317)});
  view.End();
  // A report of the same turn: numbers, places at two decimals; a second
  // Rilo elsewhere, and one planet the file lacks.
  HistorySink& report = spool.Part(1, 0);
  // Planet 40 lies 0.01 from planet 33 in X, a whole step of the second decimal, so it must stay a
  // planet of its own. The view outranks the report, so its three planets come first and take the
  // numbers 1, 14 and 33; planets 40 and 2 follow in the report's order.
  Block(report, 4, {},
        {Planet(1, "Kaul", 565.2L, 369.5L, 999),
         Planet(14, "Rilo", 94.69L, 849.27L, 331),
         Planet(33, "Rilo", 831.06L, 618.64L, 318),
         Planet(40, "Rilo", 831.07L, 618.64L, 1),
         Planet(2, "Berriqua", 51.92L, 14.46L, 1000)});
  report.End();
  EXPECT_EQ(Merged(spool),
            "turn 4\nraces\nplanet 1 Kaul 1000.000000\n"
            "planet 14 Rilo 330.000000\nplanet 33 Rilo 317.000000\n"
            "planet 40 Rilo 1.000000\nplanet 2 Berriqua 1000.000000\n"
            "count 5\nend\n");
}

TEST(TurnSpool, AKeptRecordTakesWhatItsFormLacksFromAMatchedOne) {
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  // Rank 2 against 0 keeps the view's records, while the three flags say which of their fields are
  // only defaults and have to be filled from the report.
  HistorySink& view =
      spool.Part(0, 2,
                 TurnSpool::kLacksPlanetDetails | TurnSpool::kLacksRelation |
                     TurnSpool::kLacksFull);
  RaceRecord race = Race("A", 1);
  PlanetRecord planet = Planet(-1, "Kaul", 565.2000122f, 369.5f, 1000);
  Block(view, 4, {race}, {planet});
  view.End();
  HistorySink& report = spool.Part(1, 0);
  race.Drive = 9;
  race.Relations = 1;
  race.Full = true;
  planet = Planet(1, "Kaul", 565.2L, 369.5L, 999);
  planet.Producing = "Drive";
  planet.Materials = 20;
  Block(report, 4, {race}, {planet});
  report.End();
  struct Kept final : public HistorySink {
    void Race(const RaceRecord& r) override { race = r; }
    void Planet(const PlanetRecord& p) override { planet = p; }
    RaceRecord race;
    PlanetRecord planet;
  } kept;
  ASSERT_TRUE(spool.Merge(ReadPlan{}, kept, [](size_t, int16_t) {}));
  EXPECT_EQ(kept.race.Drive, 1);  // the file's
  EXPECT_EQ(kept.race.Relations, 1);
  EXPECT_TRUE(kept.race.Full);
  EXPECT_EQ(kept.planet.ID, 1);
  EXPECT_EQ(kept.planet.Size, 1000);  // the file's
  EXPECT_EQ(kept.planet.Producing.View(), "Drive");
  EXPECT_EQ(kept.planet.Materials, 20);
}

TEST(TurnSpool, ShipTypesAreTheUnionByOwnerAndName) {
  TurnSpool spool;
  ASSERT_TRUE(spool.Begin());
  HistorySink& first = spool.Part(0, 0);
  Block(first, 1, {}, {});
  first.ShipType(Ship("A", "Scout", 1));
  first.ShipType(Ship("B", "Scout", 2));
  first.End();
  HistorySink& second = spool.Part(1, 4);
  // This part has no turn block at all, so ship types must be merged apart from the turns. Its
  // rank of 4 puts B/Scout with 5 attacks and A/Drone first; only A/Scout is left to add from the
  // first part.
  second.ShipType(Ship("B", "Scout", 5));
  second.ShipType(Ship("A", "Drone", 3));
  second.End();
  CallLog log;
  ReadPlan plan;
  plan.planets = ReadPlan::Planets::kCounted;
  ASSERT_TRUE(spool.Merge(plan, log, [](size_t, int16_t) {}));
  EXPECT_EQ(log.log,
            "turn 1\nraces\ncount 0\nship B/Scout 5\nship A/Drone 3\n"
            "ship A/Scout 1\nend\n");
}

}  // namespace
}  // namespace annals
