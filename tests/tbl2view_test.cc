// End-to-end tests of tbl2view: tables laid out byte by byte go in, the
// GalaxyView file that comes out is compared byte for byte; and the round
// trip of tables through tbl2view and view2tbl.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/dbf_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals::test {
namespace {

RunResult RunIn(std::string_view program, const ScratchDir& dir,
                const std::vector<std::string>& args,
                bool unprivileged = false) {
  RunOptions options;
  options.cwd = dir.Path();
  options.unprivileged = unprivileged;
  return RunBinary(program, args, options);
}

RunResult Tbl2View(const ScratchDir& dir, const std::vector<std::string>& args,
                   bool unprivileged = false) {
  return RunIn("tbl2view", dir, args, unprivileged);
}

// One race row and the record it gives. Every real is exact in single
// precision; relation and flag have no place in the file.
Row RaceRow(const std::string& turn, const std::string& name) {
  return {turn,      name,    "1.50", "2.25", "-3.00", "4.00",
          "1234.50", "99.75", "12",   "W",    "0.50",  "*"};
}
GvhRace RaceOf(int name) {
  return {name, 1.5f, 2.25f, -3.0f, 4.0f, 1234.5f, 99.75f, 12, 0.5f};
}

// One planet row, told apart from others by its X, and what it gives: its
// entry in the planet table and its record.
Row PlanetRow(const std::string& turn, const std::string& name,
              const std::string& x, const std::string& owner = "") {
  return {turn,    "17",   x,       "-20.50", name,   "100.00", "50.25",
          "25.00", "1.00", "Drive", "3.00",   "3.50", "1.25",   owner};
}
GvhEntry EntryOf(float x) { return {x, -20.5f, 100.0f, 1.0f}; }
GvhPlanet PlanetOf(const std::string& name, int owner, int index) {
  return {name, owner, index, 50.25f, 25.0f};
}

// The tables, with one ship type, which a GalaxyView file leaves out.
void WriteTablesWithShipType(const std::string& dir, TableRows tables) {
  tables.ship_types = {{"Zorg", "Zeta", "1.00", "2", "3.50", "4.25", "0.00"}};
  WriteTables(dir, tables);
}

TEST(Tbl2ViewTest, EmptyTablesGiveThe27ByteFile) {
  ScratchDir dir;
  WriteTablesWithShipType(dir.Path(), {});
  RunResult result = Tbl2View(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  const std::string expected = Bytes()
                                   .U8(18)
                                   .Raw("[GV+ History file]")
                                   .Raw({0, 0, 0, 0, 0, 0, 0, 0})
                                   .Str();
  ASSERT_EQ(expected.size(), 27u);
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected);
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"gv.his", "planets.dbf", "races.dbf",
                                      "shiptypes.dbf"}));
}

TEST(Tbl2ViewTest, WritesTheTablesThenOneBlockPerTurnInIncreasingOrder) {
  struct Case {
    std::string what;
    TableRows tables;
    Gvh expected;
  };
  const Case cases[] = {
      {"planets but no races in one turn, races only in the next",
       {{RaceRow("4", "Zorg")}, {PlanetRow("3", "Earth", "10.00")}},
       {{"Zorg"},
        {EntryOf(10)},
        {{3, {}, {PlanetOf("Earth", -1, 0)}}, {4, {RaceOf(0)}, {}}}}},
      {"gaps stay; a name of many turns and a renamed planet are stored once",
       {{RaceRow("5", "A"), RaceRow("9", "A"), RaceRow("9", "B")},
        {PlanetRow("5", "P", "10.00", "A"),
         PlanetRow("9", "Renamed", "10.00", "B")}},
       {{"A", "B"},
        {EntryOf(10)},
        {{5, {RaceOf(0)}, {PlanetOf("P", 0, 0)}},
         {9, {RaceOf(0), RaceOf(1)}, {PlanetOf("Renamed", 1, 0)}}}}},
      {"turns above 255",
       {{RaceRow("255", "A"), RaceRow("300", "B"), RaceRow("999", "C")},
        {PlanetRow("256", "P", "1.00")}},
       {{"A", "B", "C"},
        {EntryOf(1)},
        {{255, {RaceOf(0)}, {}},
         {256, {}, {PlanetOf("P", -1, 0)}},
         {300, {RaceOf(1)}, {}},
         {999, {RaceOf(2)}, {}}}}},
      {"out of order: tables filled in table order, then the rows sorted",
       {{RaceRow("5", "B1"), RaceRow("5", "B2"), RaceRow("3", "A")},
        {PlanetRow("8", "P8", "8.00"), PlanetRow("2", "P2", "2.00")}},
       {{"B1", "B2", "A"},
        {EntryOf(8), EntryOf(2)},
        {{2, {}, {PlanetOf("P2", -1, 1)}},
         {3, {RaceOf(2)}, {}},
         // The sort does not keep equal turns in order.
         {5, {RaceOf(1), RaceOf(0)}, {}},
         {8, {}, {PlanetOf("P8", -1, 0)}}}}},
      {"in turn order but for the last row: sorted, as any table out of "
       "order",
       {{RaceRow("1", "A")},
        {PlanetRow("1", "P", "1.00", "A"), PlanetRow("2", "P", "1.00", "A"),
         PlanetRow("3", "Q", "2.00"), PlanetRow("2", "P", "1.00", "A")}},
       {{"A"},
        {EntryOf(1), EntryOf(2)},
        {{1, {RaceOf(0)}, {PlanetOf("P", 0, 0)}},
         {2, {}, {PlanetOf("P", 0, 0), PlanetOf("P", 0, 0)}},
         {3, {}, {PlanetOf("Q", -1, 1)}}}}},
      {"an owner without a race row has no owner; 0.01 apart is another "
       "planet",
       {{RaceRow("1", "A")},
        {PlanetRow("1", "P", "100.00", "Ghost"),
         PlanetRow("1", "Q", "100.01", "A"),
         PlanetRow("2", "R", "100.00", "A")}},
       {{"A"},
        {EntryOf(100), EntryOf(100.01f)},
        {{1, {RaceOf(0)}, {PlanetOf("P", -1, 0), PlanetOf("Q", 0, 1)}},
         {2, {}, {PlanetOf("R", 0, 0)}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteTablesWithShipType(dir.Path(), c.tables);
    RunResult result = Tbl2View(dir, {});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(dir.File("gv.his")), c.expected.Data());
  }
}

// The sort itself is tested with TBL2COMM's in shared_converters_test.cc.
TEST(Tbl2ViewTest, NamesOfAnOutOfOrderTableEnterInTableOrder) {
  ScratchDir dir;
  WriteTablesWithShipType(dir.Path(), {{RaceRow("7", "G"), RaceRow("2", "B"),
                                        RaceRow("10", "J"), RaceRow("2", "C")},
                                       {PlanetRow("3", "P", "1.00")}});
  RunResult result = Tbl2View(dir, {});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  const Gvh expected{{"G", "B", "J", "C"},
                     {EntryOf(1)},
                     {{2, {RaceOf(1), RaceOf(3)}, {}},
                      {3, {}, {PlanetOf("P", -1, 0)}},
                      {7, {RaceOf(0)}, {}},
                      {10, {RaceOf(2)}, {}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
}

TEST(Tbl2ViewTest, NegativeTurnsAreLeftOutWithTheirNamesAndPlanets) {
  ScratchDir dir;
  // -3 after 5 sends the table to the sort, which puts " -3" after "  7".
  WriteTables(
      dir.Path(),
      {{RaceRow("5", "A"), RaceRow("-3", "X"), RaceRow("7", "B")},
       {PlanetRow("-1", "Q", "99.00", "A"), PlanetRow("-2", "R", "98.00"),
        PlanetRow("5", "P", "1.00", "X")}});
  RunResult result = Tbl2View(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "Left out 1 row of races.dbf with a negative turn\r\n"
            "Left out 2 rows of planets.dbf with a negative turn\r\n");
  const Gvh expected{
      {"A", "B"},
      {EntryOf(1)},
      {{5, {RaceOf(0)}, {PlanetOf("P", -1, 0)}}, {7, {RaceOf(1)}, {}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
}

// A row of a negative turn ahead of rows in turn order leaves the table in
// order: the planets of the later turns, at the same place, are stored as
// any other, and its name too.
TEST(Tbl2ViewTest, ANegativeTurnAheadOfTheRowsIsLeftOut) {
  ScratchDir dir;
  WriteTablesWithShipType(dir.Path(), {{RaceRow("1", "A")},
                                       {PlanetRow("-1", "Q", "99.00", "A"),
                                        PlanetRow("1", "P", "99.00", "A"),
                                        PlanetRow("2", "P", "99.00")}});
  RunResult result = Tbl2View(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "Left out 1 row of planets.dbf with a negative turn\r\n");
  const Gvh expected{{"A"},
                     {EntryOf(99)},
                     {{1, {RaceOf(0)}, {PlanetOf("P", 0, 0)}},
                      {2, {}, {PlanetOf("P", -1, 0)}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
  EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
}

TEST(Tbl2ViewTest, ShipTypeTableIsNotRead) {
  ScratchDir dir;
  WriteTablesWithShipType(dir.Path(), {{RaceRow("2", "A")}, {}});
  WriteFile(dir.File("shiptypes.dbf"), "not a table");
  ASSERT_EQ(Tbl2View(dir, {}).exit_code, 0);
  ::unlink(dir.File("shiptypes.dbf").c_str());
  ASSERT_EQ(Tbl2View(dir, {"-", "again"}).exit_code, 0);
  const Gvh expected{{"A"}, {}, {{2, {RaceOf(0)}, {}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
  EXPECT_EQ(ReadFile(dir.File("again.his")), expected.Data());
}

TEST(Tbl2ViewTest, CountsThatAFileCannotHoldEndTheRunWithoutAFile) {
  // 16384 rows in each of turns 1 and 2, `distinct` telling whether their
  // names (or planets) all differ, or all rows in one turn.
  auto many = [](bool planets, bool distinct, int turns) {
    TableRows tables;
    const int rows = 32768;
    for (int i = 0; i < rows; ++i) {
      std::string turn = std::to_string(1 + i % turns);
      std::string id = distinct ? std::to_string(i) : "0";
      if (planets) {
        // X from 0 to 327.67 in steps of 0.01: every planet its own entry.
        std::string x = std::to_string(i / 100) + "." +
                        std::string(i % 100 < 10 ? "0" : "") +
                        std::to_string(i % 100);
        tables.planets.push_back(PlanetRow(turn, "P", distinct ? x : "1.00"));
      } else {
        tables.races.push_back(RaceRow(turn, "R" + id));
      }
    }
    return tables;
  };
  struct Case {
    std::string what;
    TableRows tables;
    std::string out;
  };
  const Case cases[] = {
      {"32768 race names", many(false, true, 2),
       "Too many race names for a GalaxyView history (at most 32767)\r\n"},
      {"32768 planets", many(true, true, 2),
       "Too many planets for a GalaxyView history (at most 32767)\r\n"},
      {"32768 races in one turn", many(false, false, 1),
       "Too many rows of turn 1 in races.dbf: 32768, a history file holds at "
       "most 32767\r\n"},
      {"32768 planets in one turn", many(true, false, 1),
       "Too many rows of turn 1 in planets.dbf: 32768, a history file holds "
       "at most 32767\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteTablesWithShipType(dir.Path(), c.tables);
    WriteFile(dir.File("gv.his"), "old history");
    RunResult result = Tbl2View(dir, {});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(ReadFile(dir.File("gv.his")), "old history");
    EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
  }

  // One row fewer fits.
  ScratchDir dir;
  TableRows tables = many(false, true, 2);
  tables.races.pop_back();
  WriteTablesWithShipType(dir.Path(), tables);
  ASSERT_EQ(Tbl2View(dir, {}).exit_code, 0);
  const std::string file = ReadFile(dir.File("gv.his"));
  ASSERT_GT(file.size(), 23u);
  EXPECT_EQ(file.substr(21, 2), Bytes().I16(32767).Str());
}

TEST(Tbl2ViewTest, PlanetBeyondSinglePrecisionEndsTheRunWithoutAFile) {
  // Cells written with an exponent by another program. Such a value narrows
  // to an infinity, which matches no planet entry, not even its own.
  struct Case {
    int column;
    std::string cell;
  };
  for (const Case& c :
       {Case{2, "1e39"}, Case{3, "-1e39"}, Case{5, "1e40"}, Case{8, "1e39"}}) {
    SCOPED_TRACE(c.cell + " in column " + std::to_string(c.column));
    ScratchDir dir;
    Row odd = PlanetRow("2", "Odd", "1.00");
    odd[static_cast<size_t>(c.column)] = c.cell;
    WriteTablesWithShipType(dir.Path(),
                            {{}, {PlanetRow("1", "P", "1.00"), odd}});
    WriteFile(dir.File("gv.his"), "old history");
    RunResult result = Tbl2View(dir, {});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out,
              "A planet of planets.dbf in turn 2 has a value that a "
              "GalaxyView file cannot hold\r\n");
    EXPECT_EQ(ReadFile(dir.File("gv.his")), "old history");
    EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
  }
  // The largest values single precision holds are stored.
  ScratchDir dir;
  Row big = PlanetRow("1", "Big", "3e38");
  big[8] = "-3e38";
  WriteTablesWithShipType(dir.Path(), {{}, {big, big}});
  ASSERT_EQ(Tbl2View(dir, {}).exit_code, 0);
  const Gvh expected{
      {},
      {{3e38f, -20.5f, 100.0f, -3e38f}},
      {{1, {}, {PlanetOf("Big", -1, 0), PlanetOf("Big", -1, 0)}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
}

TEST(Tbl2ViewTest, LongNamesOfWiderColumnsAreStoredCut) {
  // Tables of another program with 30-character name and owner columns.
  std::vector<Column> race_columns = kRaceColumns;
  race_columns[1].width = 30;
  std::vector<Column> planet_columns = kPlanetColumns;
  planet_columns[13].width = 30;
  const std::string long_name = "The Long Named Race of Vega 4";  // 29
  ScratchDir dir;
  WriteTablesWithShipType(dir.Path(), {});
  WriteFile(
      dir.File("races.dbf"),
      DbfBytes(race_columns, {RaceRow("1", "Short"), RaceRow("1", long_name),
                              RaceRow("2", long_name)}));
  WriteFile(dir.File("planets.dbf"),
            DbfBytes(planet_columns, {PlanetRow("2", "P", "1.00", long_name)}));
  RunResult result = Tbl2View(dir, {});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  const Gvh expected{{"Short", long_name.substr(0, 20)},
                     {EntryOf(1)},
                     {{1, {RaceOf(0), RaceOf(1)}, {}},
                      {2, {RaceOf(1)}, {PlanetOf("P", 1, 0)}}}};
  EXPECT_EQ(ReadFile(dir.File("gv.his")), expected.Data());
}

TEST(Tbl2ViewTest, ArgumentsNameTheTableDirectoryAndTheFile) {
  struct Case {
    std::vector<std::string> args;
    bool from_sub;        // the tables read are those of sub/
    std::string written;  // relative to the scratch directory
  };
  const Case cases[] = {
      {{}, false, "gv.his"},
      {{"-", "new"}, false, "new.his"},
      {{"sub/", ".gvh"}, true, "gv.gvh"},
      {{"sub\\races.dbf", "out\\", "ignored"}, true, "out/gv.his"},
      // Without its closing separator a directory names its parent.
      {{"sub/tables", "out/x.his"}, true, "out/x.his"},
      {{"sub", "-"}, false, "gv.his"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScratchDir dir;
    ::mkdir(dir.File("sub").c_str(), 0755);
    ::mkdir(dir.File("out").c_str(), 0755);
    WriteTablesWithShipType(dir.Path(), {});
    WriteTablesWithShipType(dir.File("sub"), {{RaceRow("4", "Sub")}, {}});
    RunResult result = Tbl2View(dir, c.args);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    const Gvh expected =
        c.from_sub ? Gvh{{"Sub"}, {}, {{4, {RaceOf(0)}, {}}}} : Gvh{};
    EXPECT_EQ(ReadFile(dir.File(c.written)), expected.Data());
  }
}

// TBL2VIEW then VIEW2TBL keeps what a GalaxyView file stores, at single
// precision and two decimals: each race's name, six values, planets and
// votes; each planet's position, name, size, resources, population,
// industry and owner. What the file does not store comes back fixed:
// relation "P", a blank flag, ID -1, a blank "Producing", zero stocks; an
// owner without a race row comes back blank. Values beyond seven digits
// lose their cents to single precision (1234567.89 comes back 1234567.88).
// The rows come back grouped by turn in increasing order, races of a turn
// in table order; the ship type table comes back empty.
TEST(Tbl2ViewTest, RoundTripThroughAGalaxyViewFileKeepsWhatItStores) {
  const std::vector<Row> races = {
      {"1", "Big Red Ants", "1.24", "2.00", "0.13", "-3.50", "1234567.89",
       "567.89", "3", "W", "2.50", "*"},
      {"1", "Zorg", "99.99", "0.00", "0.00", "0.00", "0.01", "-0.01", "-2", "-",
       "0.00", ""},
      {"300", "Big Red Ants", "1.25", "2.00", "0.13", "-3.50", "9999999.99",
       "0.00", "4", "", "-9.99", ""},
  };
  const std::vector<Row> planets = {
      {"1", "17", "12.35", "-7.50", "New Earth", "100.50", "1234.57", "99.99",
       "0.13", "Drive Research", "9999.99", "-3.25", "1.50", "Big Red Ants"},
      {"300", "-1", "0.00", "0.00", "Rock", "0.00", "0.00", "0.00", "0.00", "",
       "0.00", "0.00", "0.00", ""},
      {"300", "5", "12.35", "-7.50", "New Earth II", "100.50", "-1.01", "0.00",
       "0.13", "Ships", "1.00", "2.00", "3.00", "Nobody"},
  };
  ScratchDir dir;
  ::mkdir(dir.File("back").c_str(), 0755);
  WriteTablesWithShipType(dir.Path(), {races, planets});
  RunResult result = Tbl2View(dir, {"-", "game.his"});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  result = RunIn("view2tbl", dir, {"game.his", "back/"});
  ASSERT_EQ(result.exit_code, 0) << result.out;

  std::vector<Row> races_back = races;
  for (Row& row : races_back) {
    row[9] = "P";
    row[11] = "";
  }
  races_back[0][6] = "1234567.88";
  std::vector<Row> planets_back = planets;
  for (Row& row : planets_back) {
    row[1] = "-1";
    row[9] = "";
    row[10] = row[11] = row[12] = "0.00";
  }
  planets_back[2][13] = "";
  EXPECT_EQ(TableRecords(ReadFile(dir.File("back/races.dbf"))),
            TableRecords(DbfBytes(kRaceColumns, races_back)));
  EXPECT_EQ(TableRecords(ReadFile(dir.File("back/planets.dbf"))),
            TableRecords(DbfBytes(kPlanetColumns, planets_back)));
  EXPECT_EQ(RecordCount(ReadFile(dir.File("back/shiptypes.dbf"))), 0);
}

}  // namespace
}  // namespace annals::test
