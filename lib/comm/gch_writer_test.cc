/*
 * Drives the writer by hand through its sink calls and compares the finished file byte for byte
 * with one built by GchBytes. The cases cover mixed event order, a history with no event but End,
 * and a count one past the limit. A file is read back only after Close, which puts it in place.
 */
#include "comm/gch_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fatal.h"
#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::GchBytes;
using test::ReadFile;
using test::ScratchDir;

RaceRecord Race(std::string_view name, long double drive) {
  RaceRecord race;
  race.Name = name;
  race.Drive = drive;
  return race;
}

// One id sets ID, X and the name, so id 2 gives X 2 and "P2", and a planet written in the wrong
// place shows in the bytes.
PlanetRecord Planet(int id, std::string_view owner) {
  PlanetRecord planet;
  planet.ID = static_cast<int16_t>(id);
  planet.X = id;
  planet.Name = "P" + std::to_string(id);
  planet.Owner = owner;
  return planet;
}

// Blocks whose races come before their planets (as from the tables or
// reports) are written planets first, each count ahead of its records;
// the names are the first the history gives, and a turn may come twice.
TEST(GchHistoryWriterTest, WritesBlocksOfAnyOrderWithTheirCountsAhead) {
  ScratchDir dir;
  GchHistory history;
  history.Create(dir.File("g.his"));
  GchHistoryWriter writer(history, "Unknown", "Unknown");
  writer.Names("Game", "Me");
  writer.Turn(4);
  writer.BeginRaces();
  writer.Race(Race("Me", 1));
  writer.Race(Race("You", 2));
  writer.Planet(Planet(1, "Me"));
  writer.PlanetCount(1);
  // Too late to have an effect: the first Turn has already written the head.
  writer.Names("Other", "Names");
  writer.Turn(5);  // no races, no planets
  writer.BeginRaces();
  writer.PlanetCount(0);
  writer.Turn(4);
  // An empty owner is expected in the file as "Uninhabited".
  writer.Planet(Planet(2, ""));
  writer.Planet(Planet(3, "You"));
  writer.PlanetCount(2);
  writer.BeginRaces();
  writer.Race(Race("You", 3));
  ShipTypeRecord ship;
  ship.Name = "Probe";
  ship.Owner = "Me";
  writer.ShipType(ship);
  writer.End();
  history.Close();

  auto planet = [](int id, const std::string& owner) {
    return test::GchPlanet{.id = id,
                           .x = static_cast<long double>(id),
                           .name = "P" + std::to_string(id),
                           .owner = owner};
  };
  GchBytes expected;
  // The 3 counts blocks, not distinct turn numbers: 4, 5 and 4 again.
  expected.Str("Game").Str("Me").Int(3);
  expected.Int(4).Int(1).Planet(planet(1, "Me")).Int(2);
  expected.Race({.name = "Me", .drive = 1}).Race({.name = "You", .drive = 2});
  expected.Int(5).Int(0).Int(0);
  expected.Int(4).Int(2).Planet(planet(2, "Uninhabited"));
  expected.Planet(planet(3, "You")).Int(1).Race({.name = "You", .drive = 3});
  expected.Int(1).ShipType({.owner = "Me", .name = "Probe"});
  EXPECT_TRUE(ReadFile(dir.File("g.his")) == expected.Data());
}

TEST(GchHistoryWriterTest, HistoryWithoutRecordsIsTheSmallestFile) {
  ScratchDir dir;
  GchHistory history;
  history.Create(dir.File("g.his"));
  GchHistoryWriter writer(history, "Unknown", "Unknown");
  // With no Turn before it, End itself writes the head, using the names given to the constructor.
  writer.End();
  history.Close();
  GchBytes expected;
  // The two zeros are the turn count and the ship type count.
  expected.Str("Unknown").Str("Unknown").Int(0).Int(0);
  EXPECT_EQ(ReadFile(dir.File("g.his")), expected.Data());
}

// A count beyond 16 bits ends the run before the file is put in place.
TEST(GchHistoryWriterTest, CountBeyondSixteenBitsEndsTheRun) {
  ScratchDir dir;
  GchHistory history;
  history.Create(dir.File("g.his"));
  GchHistoryWriter writer(history, "Unknown", "Unknown");
  writer.Turn(1);
  // 32767 races are still accepted; the next one fails at once, without waiting for the block to
  // end.
  for (int i = 0; i < 32767; ++i) writer.Race(Race("R", 0));
  FatalError error = CatchFatal([&] { writer.Race(Race("R", 0)); });
  EXPECT_EQ(error.Code(), kExitFailure);
  EXPECT_EQ(error.Line(), "Too many races in turn 1 for " + dir.File("g.his") +
                              ": 32768, a history file holds at most 32767");
}

}  // namespace
}  // namespace annals
