// End-to-end tests of VIEW2REP: whole reports printed from GalaxyView
// history files written byte by byte, on standard output and into a file,
// and the runs that fail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals {
namespace {

using test::Crlf;
using test::FileExists;
using test::GvhBytes;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// Runs view2rep in a scratch directory on histories built in memory and compares the exit code and
// the text printed or written with fixed expectations. TwoTurns builds the main history from the
// two tables below, and kTwoTurnsReport is the text it must give, so a change to one needs a
// matching change to the other. The damage test cuts and patches those same bytes and takes its
// expected output from the same report.
const std::vector<std::string> kNames = {"Zorg", "Red Giants", "Blue"};
const std::vector<test::GvhEntry> kPlanets = {
    {.x = 10, .y = 20.5f, .size = 1000, .resources = 1.25f},
    {.x = 1.5f, .y = 3, .size = 2500, .resources = 10},
};

// Two turns; the last planet heading of the first turn has the owner of the
// second turn's planet, which gets a heading all the same.
GvhBytes TwoTurns() {
  // The order of calls is the file layout: tables, number of turns, then for each turn its number,
  // race count, races, planet count and planets. A count must match the records after it, or the
  // reader takes the wrong bytes for the next field.
  GvhBytes h(kNames, kPlanets);
  h.Int(2);
  h.Int(3).Int(2);
  h.Race({.name_index = 0,
          .drive = 1,
          .weapons = 2,
          .shields = 3,
          .cargo = 4,
          .population = 1000,
          .industry = 750.5f,
          .planets = 2,
          .votes = 1.5f});
  h.Race({.name_index = 1,
          .drive = 0.1f,
          .population = 100,
          .industry = 50,
          .planets = 1});
  h.Int(3);
  h.Planet({.name = "Alpha", .owner = -1, .planet_index = 0});
  h.Planet({.name = "Home",
            .owner = 0,
            .planet_index = 1,
            .population = 1000,
            .industry = 750.5f});
  // The empty name prints as "-". Sharing planet_index 1 with Home gives this planet the same
  // position, size and resources, since those come from kPlanets and not from the record.
  h.Planet({.name = "",
            .owner = 1,
            .planet_index = 1,
            .population = 5,
            .industry = 2});
  h.Int(4).Int(1);
  h.Race({.name_index = 2,
          .drive = 1,
          .weapons = 1,
          .shields = 1,
          .cargo = 1,
          .population = 10,
          .industry = 10,
          .votes = -1});
  h.Int(1);
  h.Planet(
      {.name = "Colony", .owner = 1, .planet_index = 0, .population = 0.25f});
  return h;
}

// A name with a blank is quoted in the race table but not in a heading, votes of -1 print as "-",
// and a planet with owner -1 comes under "Uninhabited Planets".
const std::string kTwoTurnsReport = Crlf(R"(
Unknown Report for Galaxy PLUS Unknown Turn 3

Status of Players

N D W S C P I # R V
Zorg 1 2 3 4 1000 750.5 2 P 1.5
"Red Giants" 0.1 0 0 0 100 50 1 P 0

Uninhabited Planets

# X Y N S R $ M
- 10 20.5 Alpha 1000 1.25 0 0

Zorg Planets

# X Y N S P I R P $ M C
- 1.5 3 Home 2500 1000 750.5 10 - 0 0 0

Red Giants Planets

# X Y N S P I R P $ M C
- 1.5 3 - 2500 5 2 10 - 0 0 0

Unknown Report for Galaxy PLUS Unknown Turn 4

Status of Players

N D W S C P I # R V
Blue 1 1 1 1 10 10 0 P -

Red Giants Planets

# X Y N S P I R P $ M C
- 10 20.5 Colony 1000 0.25 0 1.25 - 0 0 0
)");

class View2RepTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so files carry over between the runs of one
  // test but not from one test to another.
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.cwd = dir_.Path();
    return RunBinary("view2rep", args, options);
  }
  std::string File(const std::string& name) { return dir_.File(name); }
  ScratchDir dir_;
};

// The other ways to name the history and the report are tested in
// shared_converters_test.cc.
TEST_F(View2RepTest, PrintsWholeReportOnStandardOutput) {
  WriteFile(File("gv.his"), TwoTurns().Data());
  RunResult r = Run({});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, kTwoTurnsReport);
}

TEST_F(View2RepTest, HistoryWithoutTurnsPrintsAnEmptyReport) {
  struct Case {
    std::string name;
    GvhBytes history;
  };
  std::vector<Case> cases;
  cases.push_back({"empty tables", GvhBytes({}, {}).Int(0)});
  cases.push_back({"tables, no turns", GvhBytes(kNames, kPlanets).Int(0)});
  cases.push_back({"negative count", GvhBytes(kNames, kPlanets).Int(-2)});
  for (const Case& c : cases) {
    WriteFile(File("gv.his"), c.history.Data());
    // Written again for each case, so that an empty file afterwards shows that this run replaced
    // the old report.
    WriteFile(File("out.txt"), "old report\r\n");
    RunResult r = Run({"", "out.txt"});
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(ReadFile(File("out.txt")), "") << c.name;
  }
}

// The history damaged in the second turn's planet: the report so far stays,
// then the error.
TEST_F(View2RepTest, DamagedHistoryLeavesTheReportSoFar) {
  const std::string full = TwoTurns().Data();
  // rfind picks the second turn's heading, as the first turn has the same one. The blank line
  // before it is cut too: neither is printed until the planet has been read and checked.
  const std::string so_far =
      kTwoTurnsReport.substr(0, kTwoTurnsReport.rfind("\r\nRed Giants"));
  // A planet record takes 33 bytes: a length byte and 20 name bytes, the owner at 21 and the
  // planet index at 23, two bytes each with the low byte first, then two 4-byte reals.
  const size_t planet_at = full.size() - 33;
  ASSERT_EQ(full.substr(planet_at, 7),
            "\x06"
            "Colony");
  std::string bad_owner = full;
  bad_owner[planet_at + 21] = 3;  // owner index 3: outside the name table
  std::string bad_planet = full;
  bad_planet[planet_at + 23] = 2;  // planet index 2: outside the table
  struct Case {
    std::string name;
    std::string bytes;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"cut short", full.substr(0, full.size() - 1), 100,
       "Runtime error 100 at gv.his, offset " +
           std::to_string(full.size() - 1) + "."},
      {"owner outside the table", bad_owner, 1, "Error in input file"},
      {"planet outside the table", bad_planet, 1, "Error in input file"},
  };
  for (const Case& c : cases) {
    WriteFile(File("gv.his"), c.bytes);
    RunResult r = Run({});
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    EXPECT_EQ(r.out, so_far + c.line + "\r\n") << c.name;

    // With a report file named, standard output holds the error line alone.
    r = Run({"", "turns.txt"});
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    EXPECT_EQ(r.out, c.line + "\r\n") << c.name;
    EXPECT_EQ(ReadFile(File("turns.txt")), so_far) << c.name;
  }
}

}  // namespace
}  // namespace annals
