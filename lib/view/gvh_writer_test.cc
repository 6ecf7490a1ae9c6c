#include "view/gvh_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Gvh;
using test::ReadFile;
using test::ScratchDir;

// Blocks whose planets come first (as from a Communicator file) are
// written races first, after the tables of every race name and planet of
// the whole history; an owner whose race comes later is found, one that is
// no race is none, and a name longer than 20 characters is cut.
TEST(GvhHistoryWriterTest, WritesTheTablesOfTheWholeHistoryBeforeItsTurns) {
  ScratchDir dir;
  GvhHistory history;
  history.Create(dir.File("gv.his"));
  {
    GvhHistoryWriter writer(history);
    PlanetRecord planet;
    planet.X = 1;
    planet.Y = 2;
    planet.Size = 3;
    planet.Name = "Home";
    planet.Owner = "Later";
    planet.Population = 5;
    RaceRecord race;
    writer.Names("Game", "Me");
    writer.Turn(7);
    writer.Planet(planet);
    writer.PlanetCount(1);
    writer.BeginRaces();
    race.Name = "First race of a long name";
    race.Drive = 1;
    writer.Race(race);
    writer.Turn(8);
    writer.BeginRaces();
    race.Name = "Later";
    race.Drive = 2;
    writer.Race(race);
    planet.Owner = "Nobody";
    writer.Planet(planet);
    planet.X = 10;
    planet.Owner = "First race of a long name";
    writer.Planet(planet);
    writer.PlanetCount(2);
    ShipTypeRecord ship;
    ship.Name = "Probe";
    writer.ShipType(ship);
    writer.End();
  }
  history.Close();
  const std::string expected = Gvh{
      {"First race of a long", "Later"},
      {{1, 2, 3, 0}, {10, 2, 3, 0}},
      {{7,
        {{.name_index = 0, .drive = 1}},
        {{.name = "Home", .owner = 1, .planet_index = 0, .population = 5}}},
       {8,
        {{.name_index = 1, .drive = 2}},
        {{.name = "Home", .owner = -1, .planet_index = 0, .population = 5},
         {.name = "Home",
          .owner = 0,
          .planet_index = 1,
          .population = 5}}}}}.Data();
  EXPECT_TRUE(ReadFile(dir.File("gv.his")) == expected);
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"gv.his"});
}

// A scratch file that fills up ends the run as a failed write of the
// target, and nothing of the run stays beside it.
TEST(GvhHistoryWriterTest, FullScratchFileEndsTheRunAndLeavesNothing) {
  ScratchDir dir;
  ScratchFile::SetSizeLimitForTesting(1000);
  {
    GvhHistory history;
    history.Create(dir.File("gv.his"));
    GvhHistoryWriter writer(history);
    RaceRecord race;
    race.Name = "Me";
    FatalError error = test::CatchFatal([&] {
      for (int turn = 0; turn < 100; ++turn) {
        writer.Turn(static_cast<int16_t>(turn));
        writer.Race(race);
      }
      writer.End();
    });
    EXPECT_EQ(error.Side(), FaultSide::kTarget);
    EXPECT_EQ(error.Code(), kErrWrite);
    EXPECT_EQ(error.Location(), dir.File("gv.his"));
  }
  ScratchFile::SetSizeLimitForTesting(UINT64_MAX);
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace annals
