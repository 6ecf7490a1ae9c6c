// End-to-end tests of COMM2REP: whole reports printed from Communicator
// history files written byte by byte, on standard output and into a file,
// and the runs that fail (missing, damaged or cut-short histories, a full
// output, a report that would overwrite its own history).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals {
namespace {

using test::Crlf;
using test::FileExists;
using test::GchBytes;
using test::GchPlanet;
using test::GchRace;
using test::GchShipType;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// Two turns, the second without planets; planets of owners A, B, A after
// unowned ones; ship types of two owners, the first of them the owner of the
// last planet heading (so the ship types need a heading of their own).
GchBytes TwoTurns() {
  GchBytes h;
  h.Str("Milky Way").Str("Zorg").Int(2);
  h.Int(1).Int(4);
  h.Planet({.id = 1,
            .x = 10,
            .y = 20.5L,
            .name = "Alpha",
            .size = 1000,
            .resources = 1.25L,
            .materials = 0.5L});
  h.Planet({.id = 2,
            .x = 1.125L,
            .y = 3,
            .name = "Home World",
            .size = 2500,
            .population = 1000,
            .industry = 750.5L,
            .resources = 10,
            .producing = "Drive",
            .capital = 12.5L,
            .colonists = 3.75L,
            .owner = "Zorg"});
  h.Planet({.id = 3,
            .x = 4,
            .y = 5,
            .size = 100,
            .resources = 0.5L,
            .colonists = -1,
            .owner = "Red Giants"});
  h.Planet({.id = 4,
            .x = 6,
            .y = 7,
            .name = "Outpost",
            .size = 50,
            .population = 1,
            .industry = 0.25L,
            .resources = 0.1L,
            .producing = "Research",
            .owner = "Zorg"});
  h.Int(2);
  h.Race({.name = "Zorg",
          .drive = 1,
          .weapons = 2,
          .shields = 3,
          .cargo = 4,
          .population = 1000,
          .industry = 750.5L,
          .planets = 2,
          .relations = 0,
          .votes = 1.5L});
  h.Race({.name = "Red Giants",
          .drive = 1.1L,
          .population = 100,
          .industry = 50,
          .planets = 1,
          .relations = 1,
          .full = true});
  h.Int(2).Int(0).Int(1);
  h.Race({.name = "Zorg",
          .drive = 1.5L,
          .weapons = 2,
          .shields = 3,
          .cargo = 4,
          .population = 1100,
          .industry = 800,
          .planets = -3,
          .relations = 2,
          .votes = -0.5L});
  h.Int(3);
  h.ShipType({.owner = "Zorg", .name = "Scout", .drive = 1});
  h.ShipType({.owner = "Zorg",
              .name = "Big Gun",
              .drive = 2.5L,
              .attacks = 3,
              .weapons = 10,
              .shields = 5.25L});
  h.ShipType({.owner = "Red Giants",
              .name = "Hauler",
              .drive = 1,
              .shields = 1,
              .cargo = 10});
  return h;
}

const std::string kTwoTurnsReport = Crlf(R"(
Zorg Report for Galaxy PLUS "Milky Way" Turn 1

Uninhabited Planets

# X Y N S R $ M
1 10 20.5 Alpha 1000 1.25 0 0.5

Zorg Planets

# X Y N S P I R P $ M C
2 1.13 3 "Home World" 2500 1000 750.5 10 Drive 12.5 0 3.75

Red Giants Planets

# X Y N S P I R P $ M C
3 4 5 - 100 0 0 0.5 - 0 0 -

Zorg Planets

# X Y N S P I R P $ M C
4 6 7 Outpost 50 1 0.25 0.1 Research 0 0 0

Status of Players

N D W S C P I # R V
Zorg 1 2 3 4 1000 750.5 2 P 1.5
"Red Giants" 1.1 0 0 0 100 50 1 W 0 *

Zorg Report for Galaxy PLUS "Milky Way" Turn 2

Status of Players

N D W S C P I # R V
Zorg 1.5 2 3 4 1100 800 - - -

Zorg Ship Types

N D A W S C
Scout 1 0 0 0 0
"Big Gun" 2.5 3 10 5.25 0

Red Giants Ship Types

N D A W S C
Hauler 1 0 0 1 10
)");

class Comm2RepTest : public testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.cwd = dir_.Path();
    return RunBinary("comm2rep", args, options);
  }
  std::string File(const std::string& name) { return dir_.File(name); }
  ScratchDir dir_;
};

// The other ways to name the history and the report are tested in
// shared_converters_test.cc.
TEST_F(Comm2RepTest, PrintsWholeReportOnStandardOutput) {
  WriteFile(File("gcomm.his"), TwoTurns().Data());
  RunResult r = Run({});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, kTwoTurnsReport);
}

TEST_F(Comm2RepTest, ReplacesAnExistingReportFile) {
  WriteFile(File("gcomm.his"), TwoTurns().Data());
  WriteFile(File("turns.txt"), std::string(100000, 'x'));
  RunResult r = Run({"", "turns.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(File("turns.txt")), kTwoTurnsReport);
}

// The title of a one-turn history without planets, races or ship types.
TEST_F(Comm2RepTest, TitleLineQuotesNamesAndGoesStraightToThePlayers) {
  struct Case {
    std::string game, race;
    GchBytes turn;  // the turn number as stored
    std::string title;
  };
  std::vector<Case> cases;
  cases.push_back({"Milky Way", "Zorg", GchBytes().Int(7),
                   R"(Zorg Report for Galaxy PLUS "Milky Way" Turn 7)"});
  cases.push_back({"Andromeda", "Red Giants", GchBytes().Int(12),
                   R"("Red Giants" Report for Galaxy PLUS Andromeda Turn 12)"});
  cases.push_back(
      {"", "", GchBytes().Int(0), "- Report for Galaxy PLUS - Turn 0"});
  cases.push_back({"-", "Tab\tName", GchBytes().Int(-5),
                   "\"Tab\tName\" Report for Galaxy PLUS \"-\" Turn -5"});
  cases.push_back({"\"Quoted", "Me", GchBytes().Byte(200),
                   "Me Report for Galaxy PLUS \"Quoted Turn 200"});
  for (Case& c : cases) {
    GchBytes h;
    h.Str(c.game).Str(c.race).Int(1);
    std::string bytes = h.Data();
    bytes += c.turn.Data().substr(12);  // the turn number without a header
    bytes += GchBytes().Int(0).Int(0).Int(0).Data().substr(12);
    WriteFile(File("gcomm.his"), bytes);
    RunResult r = Run({});
    EXPECT_EQ(r.exit_code, 0) << c.title << "\n" << r.out;
    EXPECT_EQ(r.out, "\r\n" + c.title +
                         "\r\n\r\nStatus of Players\r\n\r\n"
                         "N D W S C P I # R V\r\n")
        << c.title;
  }
}

TEST_F(Comm2RepTest, ShipTypesFollowTheTurnsUnderTheirOwnHeadings) {
  GchShipType scout{.owner = "Zorg", .name = "Scout", .drive = 1.5L};
  GchShipType unowned{.owner = "", .name = "Drone", .attacks = 1};
  struct Case {
    std::string name;
    GchBytes history;
    std::string report;
  };
  std::vector<Case> cases;
  cases.push_back({"no turns, no ship types",
                   GchBytes().Str("G").Str("R").Int(0).Int(0), ""});
  cases.push_back(
      {"negative counts", GchBytes().Str("G").Str("R").Int(-1).Int(-3), ""});
  cases.push_back(
      {"ship types only",
       GchBytes().Str("G").Str("R").Int(0).Int(1).ShipType(scout),
       Crlf("\nZorg Ship Types\n\nN D A W S C\nScout 1.5 0 0 0 0\n")});
  // The empty owner equals the empty section: no heading.
  cases.push_back({"ship type without owner",
                   GchBytes().Str("G").Str("R").Int(0).Int(1).ShipType(unowned),
                   Crlf("Drone 0 1 0 0 0\n")});
  // The ship types of the owner of the last planet heading still get one.
  cases.push_back(
      {"after a planet of the same owner",
       GchBytes()
           .Str("G")
           .Str("R")
           .Int(1)
           .Int(9)
           .Int(1)
           .Planet({.id = 5, .name = "Home", .owner = "Zorg"})
           .Int(0)
           .Int(1)
           .ShipType(scout),
       Crlf("\nR Report for Galaxy PLUS G Turn 9\n"
            "\nZorg Planets\n\n# X Y N S P I R P $ M C\n"
            "5 0 0 Home 0 0 0 0 - 0 0 0\n"
            "\nStatus of Players\n\nN D W S C P I # R V\n"
            "\nZorg Ship Types\n\nN D A W S C\nScout 1.5 0 0 0 0\n")});
  for (const Case& c : cases) {
    WriteFile(File("gcomm.his"), c.history.Data());
    RunResult r = Run({"", "out.txt"});
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(ReadFile(File("out.txt")), c.report) << c.name;
  }
}

TEST_F(Comm2RepTest, UncreatableReportEndsWithItsRunTimeError) {
  WriteFile(File("gcomm.his"), TwoTurns().Data());
  RunResult r = Run({"", "nodir/out.txt"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "Runtime error 003 at nodir/out.txt.\r\n");

  ASSERT_EQ(::mkdir(File("locked").c_str(), 0755), 0);
  RunOptions nobody;
  nobody.unprivileged = true;
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(File("gcomm.his").c_str(), 0644), 0);
  r = Run({"gcomm.his", "locked/out.txt"}, nobody);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at locked/out.txt.\r\n");
  EXPECT_FALSE(FileExists(File("locked/out.txt")));
}

// The first turn complete, the second cut inside its race, or holding a
// value of the wrong kind there: the report so far stays, then the error.
TEST_F(Comm2RepTest, DamagedHistoryLeavesTheReportSoFar) {
  const std::string full = TwoTurns().Data();
  const std::string first_turn_end =
      "\"Red Giants\" 1.1 0 0 0 100 50 1 W 0 *\r\n";
  const std::string so_far =
      kTwoTurnsReport.substr(
          0, kTwoTurnsReport.find(first_turn_end) + first_turn_end.size()) +
      Crlf(
          "\nZorg Report for Galaxy PLUS \"Milky Way\" Turn 2\n"
          "\nStatus of Players\n\nN D W S C P I # R V\n");
  // The race "Zorg" of the first turn comes first, that of the second next
  // (a string followed by a real: planet owners are followed by integers).
  const std::string zorg_race("\x06\x04Zorg\x05", 7);
  const size_t second_race = full.find(zorg_race, full.find(zorg_race) + 1);
  ASSERT_NE(second_race, std::string::npos);
  const size_t drive_tag = second_race + 6;

  struct Case {
    std::string name;
    std::string bytes;
    int code;
    std::string line;
  };
  std::string bad_tag = full;
  bad_tag[drive_tag] = '\x03';  // an integer where a real belongs
  const Case cases[] = {
      {"bad tag", bad_tag, 1, "Error in input file"},
      {"cut short", full.substr(0, drive_tag + 3), 100,
       "Runtime error 100 at gcomm.his, offset " +
           std::to_string(drive_tag + 3) + "."},
  };
  for (const Case& c : cases) {
    WriteFile(File("gcomm.his"), c.bytes);
    RunResult r = Run({});
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    EXPECT_EQ(r.out, so_far + c.line + "\r\n") << c.name;

    WriteFile(File("turns.txt"), "old report\r\n");
    r = Run({"", "turns.txt"});
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    EXPECT_EQ(r.out, c.line + "\r\n") << c.name;
    EXPECT_EQ(ReadFile(File("turns.txt")), so_far) << c.name;
  }
}

}  // namespace
}  // namespace annals
