// End-to-end tests of tbl2comm: tables laid out byte by byte go in, the
// Communicator file that comes out is compared byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/numbers.h"
#include "testing/dbf_bytes.h"
#include "testing/gch_bytes.h"

namespace annals::test {
namespace {

// One race row and the values it gives in the file. Every real is exact in
// binary, so that the expected bytes need no rounding.
Row RaceRow(const std::string& turn, const std::string& name) {
  // Twelve cells in table column order. A changed value here must be changed in AddRace too, since
  // the tests compare whole files.
  return {turn,      name,    "1.50", "2.25", "-3.00", "4.00",
          "1234.50", "99.75", "12",   "W",    "0.50",  "*"};
}
// Gives what RaceRow's cells become, in the same order: "W" turns into 1 and "*" into true. The
// turn is absent because the file holds it once per block, so callers add it themselves.
void AddRace(Gch& gch, const std::string& name) {
  gch.Str(name).Real(1.5L).Real(2.25L).Real(-3.0L).Real(4.0L);
  gch.Real(1234.5L).Real(99.75L).Int(12).Int(1).Real(0.5L).Bool(true);
}

// The last cell, left blank here, is the planet's owner. AddPlanet expects the word "Uninhabited"
// for it, not an empty string.
Row PlanetRow(const std::string& turn, const std::string& name) {
  return {turn,    "17",   "10.00", "-20.50", name,   "100.00", "50.25",
          "25.00", "1.00", "Drive", "0.00",   "3.50", "1.25",   ""};
}
// Mirrors PlanetRow without its turn, starting from the planet ID 17. The name comes after the two
// reals that follow the ID, as in the table.
void AddPlanet(Gch& gch, const std::string& name) {
  gch.Int(17).Real(10.0L).Real(-20.5L).Str(name).Real(100.0L).Real(50.25L);
  gch.Real(25.0L).Real(1.0L).Str("Drive").Real(0.0L).Real(3.5L).Real(1.25L);
  gch.Str("Uninhabited");
}

// Adds only the two strings that precede the block count. The twelve bytes before them, spelled
// out in the 36-byte test, have to come from Gch itself. Each test goes on with the block count,
// the blocks and the ship type count.
Gch Start() {
  Gch gch;
  gch.Str("Unknown").Str("Unknown");
  return gch;
}

// Runs in the scratch directory, so relative arguments and the default names resolve there and not
// in the directory the tests were started from.
RunResult Tbl2Comm(const ScratchDir& dir, const std::vector<std::string>& args,
                   bool unprivileged = false) {
  RunOptions options;
  options.cwd = dir.Path();
  options.unprivileged = unprivileged;
  return RunBinary("tbl2comm", args, options);
}

TEST(Tbl2CommTest, ThreeEmptyTablesGiveThe36ByteFile) {
  ScratchDir dir;
  WriteTables(dir.Path(), {});
  RunResult result = Tbl2Comm(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  // Written without Gch, so a mistake in that builder cannot hide here as it could in the other
  // tests. The sizes add up as 12 + 9 + 9 + 6 = 36; the last six bytes are two integers of a tag
  // and two bytes each, the zero counts of blocks and ship types.
  const std::string expected =
      Bytes()
          .Raw({0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0})
          .Raw({6, 7})
          .Raw("Unknown")
          .Raw({6, 7})
          .Raw("Unknown")
          .Raw({3, 0, 0, 3, 0, 0})
          .Str();
  ASSERT_EQ(expected.size(), 36u);
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected);
  // The full listing also shows that no temporary file stays behind.
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"gcomm.his", "planets.dbf", "races.dbf",
                                      "shiptypes.dbf"}));
}

TEST(Tbl2CommTest, WritesOneBlockPerTurnWithRowsInIncreasingOrder) {
  // One expected turn. Planets stand before races here because the file has them in that order,
  // while Case lists its input tables races first.
  struct Block {
    int turn;
    std::vector<std::string> planets;
    std::vector<std::string> races;
  };
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> races;    // turn, name
    std::vector<std::pair<std::string, std::string>> planets;  // turn, name
    std::vector<Block> blocks;
  };
  // The blocks are the union of the turns in both tables: a turn found in just one table still
  // gets a block, with a zero count for the other kind. In the last case the races 5, 5, 3 come
  // out as A, B2, B1, so the equal turns swap places.
  const Case cases[] = {
      {"planets but no races in one turn, races only in the next",
       {{"4", "Zorg"}},
       {{"3", "Earth"}},
       {{3, {"Earth"}, {}}, {4, {}, {"Zorg"}}}},
      {"gaps in the numbering stay",
       {{"5", "A"}, {"9", "B"}},
       {{"5", "P5"}, {"9", "P9"}},
       {{5, {"P5"}, {"A"}}, {9, {"P9"}, {"B"}}}},
      {"rows of one turn keep their table order",
       {{"0", "A"}, {"0", "B"}, {"1", "C"}, {"1", "D"}},
       {{"1", "X"}, {"1", "Y"}},
       {{0, {}, {"A", "B"}}, {1, {"X", "Y"}, {"C", "D"}}}},
      {"turns above 255",
       {{"255", "A"}, {"300", "B"}, {"999", "C"}},
       {{"256", "P"}},
       {{255, {}, {"A"}},
        {256, {"P"}, {}},
        {300, {}, {"B"}},
        {999, {}, {"C"}}}},
      {"out of order: the sort does not keep equal turns in order",
       {{"5", "B1"}, {"5", "B2"}, {"3", "A"}},
       {{"8", "P8"}, {"2", "P2"}},
       {{2, {"P2"}, {}},
        {3, {}, {"A"}},
        {5, {}, {"B2", "B1"}},
        {8, {"P8"}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    TableRows tables;
    // The rows go in exactly as listed, without sorting, because some cases depend on an
    // out-of-order table.
    for (const auto& [turn, name] : c.races) {
      tables.races.push_back(RaceRow(turn, name));
    }
    for (const auto& [turn, name] : c.planets) {
      tables.planets.push_back(PlanetRow(turn, name));
    }
    WriteTables(dir.Path(), tables);
    RunResult result = Tbl2Comm(dir, {});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");

    Gch expected = Start();
    expected.Int(static_cast<int>(c.blocks.size()));
    for (const Block& block : c.blocks) {
      // Both counts are written even when zero. Turn 3 of the first case is 3, 1, Earth, 0.
      expected.Int(block.turn).Int(static_cast<int>(block.planets.size()));
      for (const std::string& name : block.planets) AddPlanet(expected, name);
      expected.Int(static_cast<int>(block.races.size()));
      for (const std::string& name : block.races) AddRace(expected, name);
    }
    // The ship type table is empty in these cases, so its count closes the file.
    expected.Int(0);
    EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected.Data());
  }
}

TEST(Tbl2CommTest, TablesInOrderAreLeftUnchanged) {
  ScratchDir dir;
  // Equal turns and a leading -1 are in order too (the order test starts
  // from -1).
  TableRows tables{{RaceRow("-1", "Old"), RaceRow("1", "A"), RaceRow("1", "B"),
                    RaceRow("2", "C")},
                   {PlanetRow("0", "P"), PlanetRow("2", "Q")},
                   {}};
  WriteTables(dir.Path(), tables);
  // Taken before the run, so that the comparison afterwards covers every byte of the table and not
  // just the order of its rows.
  const std::string races = ReadFile(dir.File("races.dbf"));
  const std::string planets = ReadFile(dir.File("planets.dbf"));
  RunResult result = Tbl2Comm(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  // Being in order does not keep the -1 row in the output: it is still left out and counted, here
  // with the singular "row".
  EXPECT_EQ(result.out, "Left out 1 row of races.dbf with a negative turn\r\n");
  EXPECT_EQ(ReadFile(dir.File("races.dbf")), races);
  EXPECT_EQ(ReadFile(dir.File("planets.dbf")), planets);
}

TEST(Tbl2CommTest, NegativeTurnsAreLeftOutWithOneLinePerTable) {
  ScratchDir dir;
  // -3 after 5 sends the table to the sort, which puts " -3" after "  7".
  WriteTables(dir.Path(), {{RaceRow("5", "A"), RaceRow("-3", "X"),
                            RaceRow("7", "B"), RaceRow("-99", "Y")},
                           {PlanetRow("-1", "Q"), PlanetRow("-2", "R"),
                            PlanetRow("5", "P")},
                           {}});
  // Cells compare as text, and a space sorts before a minus sign, so the races become 5, 7, -3,
  // -99 and the planets 5, -1, -2. The negative rows therefore end up last, and dropping only
  // leading ones would not be enough.
  RunResult result = Tbl2Comm(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "Left out 2 rows of races.dbf with a negative turn\r\n"
            "Left out 2 rows of planets.dbf with a negative turn\r\n");
  Gch expected = Start();
  // Turns 5 and 7 remain. The planets' only valid row belongs to turn 5, so turn 7 has a planet
  // count of 0.
  expected.Int(2);
  expected.Int(5).Int(1);
  AddPlanet(expected, "P");
  expected.Int(1);
  AddRace(expected, "A");
  expected.Int(7).Int(0).Int(1);
  AddRace(expected, "B");
  expected.Int(0);
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected.Data());
}

TEST(Tbl2CommTest, ShipTypesAreCopiedInTableOrderNameFirst) {
  ScratchDir dir;
  WriteTables(dir.Path(),
              {{},
               {},
               {{"Zorg", "Zeta", "1.00", "2", "3.50", "4.25", "0.00"},
                {"Ants", "Alpha", "0.00", "0", "-1.00", "0.00", "10.50"},
                {"Men", "", "99.99", "-5", "0.00", "0.00", "0.00"}}});
  ASSERT_EQ(Tbl2Comm(dir, {}).exit_code, 0);
  Gch expected = Start();
  // No turn blocks, then three ship types. They stay in table order, Zeta before Alpha, and the
  // second cell of each row is written ahead of the first.
  expected.Int(0).Int(3);
  expected.Str("Zeta")
      .Str("Zorg")
      .Real(1.0L)
      .Int(2)
      .Real(3.5L)
      .Real(4.25L)
      .Real(0.0L);
  expected.Str("Alpha")
      .Str("Ants")
      .Real(0.0L)
      .Int(0)
      .Real(-1.0L)
      .Real(0.0L)
      .Real(10.5L);
  // An empty name is kept as an empty string. 99.99 has no exact binary form, so the expected
  // value is parsed from the same text as the cell instead of relying on how a literal is rounded.
  expected.Str("")
      .Str("Men")
      .Real(ParseReal("99.99"))
      .Int(-5)
      .Real(0.0L)
      .Real(0.0L)
      .Real(0.0L);
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected.Data());
}

TEST(Tbl2CommTest, RowValuesBecomeTaggedValues) {
  ScratchDir dir;
  // Relation letters and codes, a blank Full, an owned planet, a planet ID
  // of -1 and blank numeric cells.
  WriteTables(
      dir.Path(),
      {{{"1", "Peace", "0.00", "0.00", "0.00", "0.00", "", "", "", "P", "", ""},
        {"1", "Minus", "0.00", "0.00", "0.00", "0.00", "", "", "", "-", "",
         "T"},
        {"1", "Unknown rel", "0.00", "0.00", "0.00", "0.00", "", "", "", "", "",
         ""}},
       {{"1", "-1", "0.25", "0.75", "Home", "2.00", "", "", "", "", "", "", "",
         "Peace"}},
       {}});
  ASSERT_EQ(Tbl2Comm(dir, {}).exit_code, 0);
  Gch expected = Start();
  // One block for turn 1 with one planet. Its ID of -1 does not drop the row, as only a negative
  // turn does that.
  expected.Int(1).Int(1).Int(1);
  expected.Int(-1)
      .Real(0.25L)
      .Real(0.75L)
      .Str("Home")
      .Real(2.0L)
      .Real(0.0L)
      .Real(0.0L)
      .Real(0.0L)
      .Str("")
      .Real(0.0L)
      .Real(0.0L)
      .Real(0.0L)
      .Str("Peace");
  expected.Int(3);
  // "P" gives 0, "-" gives 2 and a blank relation 255, while RaceRow covers "W" as 1. A "T" in the
  // last cell means true, like "*", and a blank means false.
  for (auto [name, relation, full] :
       {std::tuple{"Peace", 0, false}, std::tuple{"Minus", 2, true},
        std::tuple{"Unknown rel", 255, false}}) {
    // Four of these six zeros come from "0.00" cells and two from blank ones; both kinds must give
    // the same value.
    expected.Str(name).Real(0).Real(0).Real(0).Real(0).Real(0).Real(0);
    expected.Int(0).Int(relation).Real(0).Bool(full);
  }
  expected.Int(0);
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected.Data());
}

TEST(Tbl2CommTest, ArgumentsNameTheTableDirectoryAndTheFile) {
  struct Case {
    std::vector<std::string> args;
    std::string written;  // relative to the scratch directory
  };
  // A "-" keeps the default for its place, a missing extension becomes .his, backslashes separate
  // folders and a third argument has no effect. The output name is relative to the working
  // directory, not to the table folder: "sub/" with "-" writes gcomm.his beside sub.
  const Case cases[] = {
      {{}, "gcomm.his"},
      {{"-", "new.his"}, "new.his"},
      {{"-", "new"}, "new.his"},
      {{"sub/", "-"}, "gcomm.his"},
      {{"sub\\", "out\\x.his", "ignored"}, "out/x.his"},
      {{"sub\\races.dbf"}, "gcomm.his"},
      // Without its closing separator the directory names its parent.
      {{"sub/tables", "from_sub.his"}, "from_sub.his"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScratchDir dir;
    ::mkdir(dir.File("sub").c_str(), 0755);
    ::mkdir(dir.File("out").c_str(), 0755);
    WriteTables(dir.Path(), {});
    // Every first argument other than "-" in these cases leads to sub. The tables outside it are
    // empty and those in it hold one race, so the output shows which folder was read.
    const bool from_sub = c.args.size() > 0 && c.args[0] != "-";
    WriteTables(dir.File("sub"), {{RaceRow("4", "Sub")}, {}, {}});
    RunResult result = Tbl2Comm(dir, c.args);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    Gch expected = Start();
    if (from_sub) {
      expected.Int(1).Int(4).Int(0).Int(1);
      AddRace(expected, "Sub");
    } else {
      expected.Int(0);
    }
    expected.Int(0);
    EXPECT_EQ(ReadFile(dir.File(c.written)), expected.Data());
  }
}

TEST(Tbl2CommTest, MissingShipTypeTableReadsAsEmpty) {
  ScratchDir dir;
  // The table is created with the others and then deleted, so only its absence differs from a
  // normal run.
  WriteTables(dir.Path(), {{RaceRow("2", "A")}, {}, {}});
  ::unlink(dir.File("shiptypes.dbf").c_str());
  RunResult result = Tbl2Comm(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  Gch expected = Start();
  expected.Int(1).Int(2).Int(0).Int(1);
  AddRace(expected, "A");
  expected.Int(0);
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), expected.Data());
}

// The same for more ship types than the file can count.
TEST(Tbl2CommTest, TooManyShipTypesLeaveAnUnsortedTableAsItWas) {
  ScratchDir dir;
  TableRows tables;
  // Turn 2 before turn 1 would call for a sort, so the unchanged bytes checked below show that the
  // row count is refused before the table is touched.
  tables.races = {RaceRow("2", "A"), RaceRow("1", "A")};
  tables.ship_types.assign(
      32768, {"Zorg", "Zeta", "1.00", "2", "3.50", "4.25", "0.00"});
  WriteTables(dir.Path(), tables);
  const std::string races = ReadFile(dir.File("races.dbf"));
  RunResult r = Tbl2Comm(dir, {});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(r.out,
            "Too many rows in shiptypes.dbf: 32768, a history file holds at "
            "most 32767\r\n");
  EXPECT_EQ(ReadFile(dir.File("races.dbf")), races);
  // Just the three tables: neither gcomm.his nor a temporary file may be left after the refusal.
  EXPECT_EQ(ListDir(dir.Path()).size(), 3u);
}

}  // namespace
}  // namespace annals::test
