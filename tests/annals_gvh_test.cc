// End-to-end tests of `annals /Fgvh` over GalaxyView history files: the
// listing, the turn range tested once per turn block with the blocks outside
// it and every planet record passed over unread, the file name rule, and
// failures. The files are written byte by byte here.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::Crlf;
using test::ListingOf;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

struct Race {
  int name_index = 0;
  float drive = 1, weapons = 2, shields = 3, cargo = 4;
  float population = 100, industry = 50;
  int planets = 0;
  float votes = 0.5f;
};

// A planet record; an owner or planet index outside its table makes the
// record unreadable ("Error in input file" when read).
struct Planet {
  int owner = -1;
  int index = 0;
};

struct Block {
  Block(int t, std::vector<Race> r, std::vector<Planet> p = {},
        int stored_races = -99, int stored_planets = -99)
      : turn(t),
        races(std::move(r)),
        planets(std::move(p)),
        race_count(stored_races),
        planet_count(stored_planets) {}
  int turn;
  std::vector<Race> races;
  std::vector<Planet> planets;
  int race_count;    // the stored count when not -99, the list's size
  int planet_count;  // the same for planets
};

// A GalaxyView file: the name table, a planet table of one entry, and the
// turn blocks.
std::string GvhFile(const std::vector<std::string>& names,
                    const std::vector<Block>& blocks) {
  test::Gvh gvh{names, {{10, 20, 100, 5}}, {}};
  for (const Block& block : blocks) {
    test::GvhTurn& turn = gvh.turns.emplace_back();
    turn.turn = block.turn;
    for (const Race& r : block.races) {
      turn.races.push_back({r.name_index, r.drive, r.weapons, r.shields,
                            r.cargo, r.population, r.industry, r.planets,
                            r.votes});
    }
    for (const Planet& p : block.planets) {
      turn.planets.push_back({"World", p.owner, p.index, 7, 8});
    }
    if (block.race_count != -99) turn.race_count = block.race_count;
    if (block.planet_count != -99) turn.planet_count = block.planet_count;
  }
  return gvh.Data();
}

// Foo is name 0; its planets hold the turn so that every line shows which
// block it came from.
Race Foo(int turn) {
  Race r;
  r.planets = turn;
  return r;
}
std::string FooLine(int turn) {
  return std::to_string(turn) + " 1.00 2.00 3.00 4.00 100.00 50.00 " +
         std::to_string(turn) + " P 0.50";
}

const std::vector<std::string> kNames = {"Foo", "foo", "Foo ", "Bar"};

// Records that cannot be read: a race whose name index lies outside the
// name table, a planet whose owner does.
const Race kBadRace = {.name_index = 999};
const Planet kBadPlanet = {.owner = 999};

class AnnalsGvhTest : public testing::Test {
 protected:
  RunResult List(const std::vector<std::string>& args,
                 const std::string& cwd = "") {
    RunOptions options;
    options.cwd = cwd.empty() ? dir_.Path() : cwd;
    std::vector<std::string> all = {"/Fgvh"};
    all.insert(all.end(), args.begin(), args.end());
    return RunBinary("annals", all, options);
  }
  ScratchDir dir_;
};

TEST_F(AnnalsGvhTest, ListsRaceRecordsOfEveryBlockInRange) {
  Race bar = {.name_index = 3, .drive = 9};
  // Values that single precision cannot hold exactly: 0.1f is
  // 0.100000001..., 1234567.89 is stored as 1234567.875.
  Race precise = {.drive = 0.1f,
                  .weapons = 2.675f,
                  .population = 1234567.89f,
                  .industry = -3.5f,
                  .planets = -2,
                  .votes = 12.345f};
  WriteFile(dir_.File("gv.his"),
            GvhFile(kNames, {{1, {Foo(1), bar}, {{}}},
                             {2, {bar, {.name_index = 1}, {.name_index = 2}}},
                             {3, {precise, Foo(3)}, {{.owner = 3}, {}}}}));
  RunResult r = List({"Foo"});
  EXPECT_EQ(r.exit_code, 0);
  // Only "Foo" itself: not its lower-case twin, not "Foo " with a blank.
  EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(1),
                                     "3 0.10 2.67 3.00 4.00 1234567.88 -3.50 "
                                     "-2 P 12.35",
                                     FooLine(3)}));
  EXPECT_EQ(List({"Bar", "2", "2"}).out,
            ListingOf("Bar", {"2 9.00 2.00 3.00 4.00 100.00 50.00 0 P 0.50"}));
  EXPECT_EQ(List({"Foo ", "2"}).out,
            ListingOf("Foo ", {"2 1.00 2.00 3.00 4.00 100.00 50.00 0 P 0.50"}));
}

// A block outside the range is passed over without reading its races, and
// no block's planets are read: the unreadable records below would end the
// run with "Error in input file" if they were.
TEST_F(AnnalsGvhTest, PassesOverBlocksOutsideTheRangeAndAllPlanets) {
  WriteFile(dir_.File("gv.his"),
            GvhFile(kNames, {{1, {kBadRace, Foo(1)}, {kBadPlanet}},
                             {5, {Foo(5)}, {kBadPlanet, kBadPlanet}},
                             {9, {kBadRace}, {kBadPlanet}},
                             {2, {Foo(2), kBadRace}, {}},
                             {4, {}, {}, 0, -3},
                             {3, {}, {kBadPlanet}, -1},
                             {5, {Foo(5), Foo(5)}, {kBadPlanet}}}));
  struct Case {
    std::vector<std::string> range;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Turns 4 and 5 in file order, the blocks between them passed over.
      {{"4", "5"}, {FooLine(5), FooLine(5), FooLine(5)}},
      // Counts of 0 and -1 races, -3 planets: nothing read, nothing skipped.
      {{"3", "4"}, {}},
      {{"5", "5"}, {FooLine(5), FooLine(5), FooLine(5)}},
      {{"6", "8"}, {}},
      {{"10"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"Foo"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    RunResult r = List(args);
    EXPECT_EQ(r.exit_code, 0) << c.range[0] << "\n" << r.out;
    EXPECT_EQ(r.out, ListingOf("Foo", c.lines)) << c.range[0];
  }
  // A block in range is read race by race: its unreadable race is found.
  RunResult r = List({"Foo", "2", "2"});
  EXPECT_EQ(r.exit_code, 1);
  std::string expected = ListingOf("Foo", {FooLine(2)});
  expected.resize(expected.size() - 2);  // no closing empty line
  EXPECT_EQ(r.out, expected + "Error in input file\r\n");
}

TEST_F(AnnalsGvhTest, BlockCountsOfZeroOrLessListNothing) {
  WriteFile(dir_.File("zero.his"), GvhFile(kNames, {}));
  Bytes negative;
  std::string empty = GvhFile(kNames, {});
  negative.Raw(empty.substr(0, empty.size() - 2)).I16(-4);
  WriteFile(dir_.File("negative.his"), negative.Str());
  for (const char* file : {"/Izero.his", "/Inegative.his"}) {
    RunResult r = List({file, "Foo"});
    EXPECT_EQ(r.exit_code, 0) << file;
    EXPECT_EQ(r.out, ListingOf("Foo", {})) << file;
  }
}

// The file is the path with "gv" for an empty name and ".his" for an empty
// extension, DOS separators and drive letters allowed, found ignoring case.
TEST_F(AnnalsGvhTest, FileNameRule) {
  std::string history = GvhFile(kNames, {{7, {Foo(7)}, {}}});
  ::mkdir(dir_.File("Game").c_str(), 0777);
  WriteFile(dir_.File("Game/GV.HIS"), history);
  WriteFile(dir_.File("Game/old.his"), history);
  WriteFile(dir_.File("Game/old.bak"), history);
  std::string absolute = dir_.Path();
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  const char* relative_paths[] = {"/Igame\\", "/IC:game\\", "/Igame/gv",
                                  "/Igame\\old", "/IGAME\\OLD.BAK"};
  for (const char* path : relative_paths) {
    RunResult r = List({path, "Foo"});
    EXPECT_EQ(r.exit_code, 0) << path << "\n" << r.out;
    EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(7)})) << path;
  }
  RunResult r = List({"/IC:" + absolute + "\\game\\", "Foo"}, "/");
  EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(7)}));
  // No file: "gv.his" in the current directory, "game.his" beside "Game".
  r = List({"Foo"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, Crlf("Race Foo History\n\nT D W S C P I # R V\n"
                        "Runtime error 002 at gv.his.\n"));
  r = List({"/Igame", "Foo"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.out.find("Runtime error 002 at game.his."), std::string::npos)
      << r.out;
}

// A file that ends early ends the run with the read error, also when the
// end falls in records that would only have been passed over.
TEST_F(AnnalsGvhTest, FileCutShortIsReadError) {
  std::string history =
      GvhFile(kNames, {{1, {Foo(1)}, {{}, {}}}, {2, {Foo(2)}, {{}, {}}}});
  const size_t block = 2 + 2 + 32 + 2 + 2 * 33;
  struct Case {
    size_t cut;  // bytes kept
    std::string range;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {history.size() - 1, "1", {FooLine(1), FooLine(2)}},  // last planet
      {history.size() - 2 * 33, "1", {FooLine(1), FooLine(2)}},
      {history.size() - 2 * 33 - 10, "1", {FooLine(1)}},  // in a race read
      {history.size() - 2 * 33 - 10, "3", {}},            // in a race skipped
      {history.size() - block - 1, "1", {FooLine(1)}},    // in block 1
  };
  for (const Case& c : cases) {
    WriteFile(dir_.File("cut.his"), history.substr(0, c.cut));
    RunResult r = List({"/Icut.his", "Foo", c.range});
    EXPECT_EQ(r.exit_code, 100) << c.cut << "\n" << r.out;
    std::string expected = ListingOf("Foo", c.lines);
    expected.resize(expected.size() - 2);  // no closing empty line
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.cut;
    EXPECT_NE(r.out.find("Runtime error 100 at cut.his, offset "),
              std::string::npos)
        << r.out;
  }
  WriteFile(dir_.File("whole.his"), history);
  EXPECT_EQ(List({"/Iwhole.his", "Foo", "3"}).exit_code, 0);
}

}  // namespace
}  // namespace annals
