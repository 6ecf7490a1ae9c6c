// End-to-end tests of view2tbl: GalaxyView files built record by record go
// in, the table rows that come out are compared byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/dbf_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals::test {
namespace {

// Runs view2tbl in a scratch directory and checks the three tables it leaves there. Most tests
// start from SmallHistory, turn it into bytes with Data(), write it under the source name and run
// the program. Successful runs are compared with rows from RaceRow and PlanetRow, which spell out
// by hand what the records of SmallHistory become, so the three must be changed together. Failing
// runs start from WriteOldTables and compare snapshots of the tables taken before and after, to
// show that a damaged or absent source changes nothing.
RunResult View2Tbl(const ScratchDir& dir, const std::vector<std::string>& args,
                   bool unprivileged = false) {
  RunOptions options;
  options.cwd = dir.Path();
  options.unprivileged = unprivileged;
  return RunBinary("view2tbl", args, options);
}

// The expected rows go through the same TableRecords cut as the program's output, so the two sides
// are compared over the same part of a table.
std::string ExpectedRecords(const std::vector<Column>& columns,
                            const std::vector<Row>& rows) {
  return TableRecords(DbfBytes(columns, rows));
}

GvhRace Race(int name, float population = 1234.5f) {
  return {name, 1.5f, 2.25f, 0.125f, -3.0f, population, 99.75f, 12, 0.5f};
}

// Two names, two planets; turn blocks out of order and a turn repeated.
Gvh SmallHistory() {
  Gvh gvh;
  gvh.names = {"Zorg", "Big Red Ants"};
  gvh.entries = {{10.0f, -20.5f, 100.0f, 1.0f}, {0.0f, 0.0f, 2.5f, 0.0f}};
  // Earth and Old Earth both use entry 0, so their rows share position, size and resources under
  // different names. 1234567.89f is stored as 1234567.875, the nearest multiple of 0.125, which is
  // the step of single precision at that size; at two decimals it gives 1234567.88.
  gvh.turns = {
      {3,
       {Race(0), Race(1, 1234567.89f)},
       {{"Earth", 0, 0, 50.25f, 25.0f}, {"", -1, 1, 0.0f, 0.0f}}},
      {1, {}, {{"Old Earth", 1, 0, 1.0f, 2.0f}}},
      {1000, {Race(1)}, {}},
      {3, {Race(0)}, {}},
  };
  return gvh;
}

// The cells are the values of Race at two decimals, in column order, so its defaults and these
// must change together: 1234.5f becomes "1234.50".
Row RaceRow(const std::string& turn, const std::string& name,
            const std::string& population = "1234.50") {
  return {turn,       name,    "1.50", "2.25", "0.13", "-3.00",
          population, "99.75", "12",   "P",    "0.50", ""};
}

// A row joins two parts of the history: position, size and resources come from the planet's entry,
// the rest from its record. For Earth, entry 0 gives 10.00, -20.50, 100.00 and 1.00, and the
// record gives population 50.25 and industry 25.00.
Row PlanetRow(const std::string& turn, const std::string& x,
              const std::string& y, const std::string& name,
              const std::string& size, const std::string& population,
              const std::string& industry, const std::string& resources,
              const std::string& owner) {
  return {turn,     "-1",      x,  y,      name,   size,   population,
          industry, resources, "", "0.00", "0.00", "0.00", owner};
}

TEST(View2TblTest, EveryRecordBecomesARowInFileOrder) {
  ScratchDir dir;
  WriteFile(dir.File("gv.his"), SmallHistory().Data());
  RunResult result = View2Tbl(dir, {});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, "");
  // Relations "P" and a blank Full for every race; 0.125 rounds away from
  // zero; 1234567.89 carries single precision only; turn 1000 is too wide.
  EXPECT_EQ(
      TableRecords(ReadFile(dir.File("races.dbf"))),
      ExpectedRecords(
          kRaceColumns,
          {RaceRow("3", "Zorg"), RaceRow("3", "Big Red Ants", "1234567.88"),
           RaceRow("999", "Big Red Ants"), RaceRow("3", "Zorg")}));
  // ID -1 (two blanks first), a blank Producing, zero stocks, and a blank
  // Owner for a planet without owner.
  EXPECT_EQ(
      TableRecords(ReadFile(dir.File("planets.dbf"))),
      ExpectedRecords(kPlanetColumns,
                      {PlanetRow("3", "10.00", "-20.50", "Earth", "100.00",
                                 "50.25", "25.00", "1.00", "Zorg"),
                       PlanetRow("3", "0.00", "0.00", "", "2.50", "0.00",
                                 "0.00", "0.00", ""),
                       PlanetRow("1", "10.00", "-20.50", "Old Earth", "100.00",
                                 "1.00", "2.00", "1.00", "Big Red Ants")}));
  const std::string planets = ReadFile(dir.File("planets.dbf"));
  // Raw cells, so that the blanks padding a number on the left are checked against literals too.
  EXPECT_EQ(Cell(planets, kPlanetColumns, 0, "ID"), "  -1");
  EXPECT_EQ(Cell(planets, kPlanetColumns, 0, "CAPITAL"), "   0.00");
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"gv.his", "planets.dbf", "races.dbf",
                                      "shiptypes.dbf"}));
}

TEST(View2TblTest, ShipTypeTableIsAlwaysWrittenEmpty) {
  for (const std::string& source : {EmptyGvh(), SmallHistory().Data()}) {
    ScratchDir dir;
    WriteFile(dir.File("gv.his"), source);
    // The old table has a row, so a record count of 0 shows that the run replaced it.
    WriteFile(dir.File("shiptypes.dbf"),
              DbfBytes(kShipTypeColumns, {{"Zorg", "Zeta", "1.00", "2", "3.50",
                                           "4.25", "0.00"}}));
    ASSERT_EQ(View2Tbl(dir, {}).exit_code, 0);
    const std::string ship_types = ReadFile(dir.File("shiptypes.dbf"));
    // A header of 32 bytes, 32 for each of the 7 fields, a terminator and the end mark: 32 + 224 +
    // 1 + 1 = 258.
    EXPECT_EQ(ship_types.size(), 258u);
    EXPECT_EQ(RecordCount(ship_types), 0);
    // The header and descriptors of a table of seven fields, dates aside.
    const std::string expected = DbfBytes(kShipTypeColumns, {});
    // These eight bytes hold the record count, the header length and the record length. The date
    // of last update lies just before them, at bytes 1 to 3, and would differ from day to day.
    EXPECT_EQ(ship_types.substr(4, 8), expected.substr(4, 8));
    EXPECT_EQ(ship_types.back(), '\x1A');
  }
  ScratchDir dir;
  WriteFile(dir.File("gv.his"), EmptyGvh());
  ASSERT_EQ(View2Tbl(dir, {}).exit_code, 0);
  // No tables exist here beforehand, so the run has to create them. The sizes follow the same sum:
  // 12 fields give 418 bytes and 14 give 482.
  EXPECT_EQ(ReadFile(dir.File("races.dbf")).size(), 418u);
  EXPECT_EQ(ReadFile(dir.File("planets.dbf")).size(), 482u);
}

// Existing tables with rows, to show that a failed run leaves them.
void WriteOldTables(const std::string& dir) {
  WriteFile(dir + "/races.dbf", DbfBytes(kRaceColumns, {RaceRow("1", "Old")}));
  WriteFile(dir + "/planets.dbf", DbfBytes(kPlanetColumns, {}));
  WriteFile(dir + "/shiptypes.dbf",
            DbfBytes(kShipTypeColumns,
                     {{"Zorg", "Zeta", "1.00", "2", "3.50", "4.25", "0.00"}}));
}

TEST(View2TblTest, FileCutShortAtAnyLengthLeavesTheTablesAsTheyWere) {
  const std::string whole = SmallHistory().Data();
  ScratchDir dir;
  WriteOldTables(dir.Path());
  // One snapshot serves all lengths, since each failed run must leave the tables exactly as the
  // first one found them.
  const TableFiles before(dir.Path());
  // Takes each proper prefix, the empty file included. The reader runs out of bytes right at the
  // cut, so the offset reported equals the length.
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    WriteFile(dir.File("gv.his"), whole.substr(0, length));
    RunResult result = View2Tbl(dir, {});
    EXPECT_EQ(result.exit_code, 100);
    EXPECT_EQ(result.out, "Runtime error 100 at gv.his, offset " +
                              std::to_string(length) + ".\r\n");
    EXPECT_TRUE(TableFiles(dir.Path()) == before);
    EXPECT_EQ(ListDir(dir.Path()).size(), 4u);  // no temporary files
    // The same fault would probably show at the lengths that follow, so the first failing one ends
    // the loop.
    if (testing::Test::HasFailure()) break;
  }
}

TEST(View2TblTest, IndexOutsideItsTableIsADamagedFile) {
  struct Case {
    std::string what;
    void (*damage)(Gvh&);
  };
  // SmallHistory has two names and two entries, so 2 is the first index past either table. An
  // owner of -1 is valid and means no owner, while -1 as a name or planet index is an error. The
  // case in turns[3] fails in the last block, after good ones, and still no table may change.
  const Case cases[] = {
      {"race name index past the table",
       [](Gvh& g) { g.turns[0].races[0].name_index = 2; }},
      {"negative race name index",
       [](Gvh& g) { g.turns[3].races[0].name_index = -1; }},
      {"planet index past the table",
       [](Gvh& g) { g.turns[1].planets[0].planet_index = 2; }},
      {"negative planet index",
       [](Gvh& g) { g.turns[0].planets[1].planet_index = -1; }},
      {"owner index past the table",
       [](Gvh& g) { g.turns[0].planets[0].owner = 2; }},
      {"a race in a file without names",
       [](Gvh& g) {
         // The planets of both turns name owners 0 and 1, which would be out of range as well.
         // Clearing them leaves the race name index as the only bad reference.
         g.names.clear();
         g.turns[0].planets.clear();
         g.turns[1].planets.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteOldTables(dir.Path());
    const TableFiles before(dir.Path());
    Gvh gvh = SmallHistory();
    c.damage(gvh);
    WriteFile(dir.File("gv.his"), gvh.Data());
    RunResult result = View2Tbl(dir, {});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Error in input file\r\n");
    EXPECT_TRUE(TableFiles(dir.Path()) == before);
    EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
  }
}

TEST(View2TblTest, MissingSourceEndsBeforeTheTablesAreTouched) {
  ScratchDir dir;
  WriteOldTables(dir.Path());
  const TableFiles before(dir.Path());
  RunResult result = View2Tbl(dir, {"old"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "Runtime error 002 at old.his.\r\n");
  EXPECT_TRUE(TableFiles(dir.Path()) == before);
  // Just the three old tables: the failed open must not create old.his.
  EXPECT_EQ(ListDir(dir.Path()).size(), 3u);
}

TEST(View2TblTest, ArgumentsNameTheFileAndTheTableDirectory) {
  struct Case {
    std::vector<std::string> args;
    std::string source;  // relative to the scratch directory
    std::string tables;  // directory of the tables written
  };
  // A backslash separates directories as a slash does, and what follows the last separator is no
  // part of the table directory: "games/sub" writes to games/. An empty name before the extension
  // falls back to gv, and a third argument is ignored.
  const Case cases[] = {
      {{}, "gv.his", ""},
      {{"-", "games\\"}, "gv.his", "games/"},
      {{"old", "games/sub"}, "old.his", "games/"},
      {{"games\\.his", "games"}, "games/gv.his", ""},  // names the parent
      {{"games/x.gvh", "games/races.dbf", "third"}, "games/x.gvh", "games/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScratchDir dir;
    ::mkdir(dir.File("games").c_str(), 0755);
    WriteFile(dir.File(c.source), SmallHistory().Data());
    RunResult result = View2Tbl(dir, c.args);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // SmallHistory has 2 + 0 + 1 + 1 races and 2 + 1 + 0 + 0 planets over its four blocks.
    EXPECT_EQ(RecordCount(ReadFile(dir.File(c.tables + "races.dbf"))), 4);
    EXPECT_EQ(RecordCount(ReadFile(dir.File(c.tables + "planets.dbf"))), 3);
    EXPECT_TRUE(FileExists(dir.File(c.tables + "shiptypes.dbf")));
  }
}

}  // namespace
}  // namespace annals::test
