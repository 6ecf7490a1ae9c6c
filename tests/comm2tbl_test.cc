// End-to-end tests of comm2tbl, and of the round trip through tbl2comm.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "testing/dbf_bytes.h"
#include "testing/gch_bytes.h"

namespace annals::test {
namespace {

// The scratch directory becomes the working directory, so default and relative names in `args`
// resolve inside it and tests can name files without a path.
RunResult Comm2Tbl(const ScratchDir& dir, const std::vector<std::string>& args,
                   bool unprivileged = false) {
  RunOptions options;
  options.cwd = dir.Path();
  options.unprivileged = unprivileged;
  return RunBinary("comm2tbl", args, options);
}

// Leaves the history just before its turn count: each caller goes on with that count, then for
// each turn its number, the planet count, the planets, the race count and the races, and last the
// ship type count.
Gch Start() {
  Gch gch;
  gch.Str("Game").Str("Me");
  return gch;
}

// A race and a planet with plain values, identified by name.
void AddRace(Gch& gch, const std::string& name) {
  // The order matters, because the reader goes by position. The values line up with the race
  // columns after TURN: name, six reals, planet count 7, relation code 1, votes 8, full flag.
  gch.Str(name).Real(1).Real(2).Real(3).Real(4).Real(5).Real(6);
  gch.Int(7).Int(1).Real(8).Bool(false);
}
void AddPlanet(Gch& gch, const std::string& name) {
  // Same order as the planet columns after TURN: number, position, name, four reals, "Cap" as the
  // product, three reals, owner.
  gch.Int(1).Real(2).Real(3).Str(name).Real(4).Real(5).Real(6).Real(7);
  gch.Str("Cap").Real(8).Real(9).Real(1).Str("Uninhabited");
}

TEST(Comm2TblTest, EmptyHistoryGivesThreeEmptyTables) {
  ScratchDir dir;
  Gch gch = Start();
  // No turns and no ship types; even an empty history has to state both counts.
  gch.Int(0).Int(0);
  WriteFile(dir.File("gcomm.his"), gch.Data());
  RunResult result = Comm2Tbl(dir, {});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  struct Expected {
    const char* name;
    size_t size;
  };
  // A table without rows is 32 bytes of header, 32 for each column, the header's end mark and the
  // closing 1A byte. Races have 12 columns: 32 + 384 + 1 + 1 = 418; planets have 14, giving 482,
  // and ship types 7, giving 258. A new column moves its table's size by 32.
  for (auto [name, size] :
       {Expected{"races.dbf", 418}, Expected{"planets.dbf", 482},
        Expected{"shiptypes.dbf", 258}}) {
    const std::string table = ReadFile(dir.File(name));
    EXPECT_EQ(table.size(), size) << name;
    EXPECT_EQ(RecordCount(table), 0) << name;
    EXPECT_EQ(table.back(), '\x1A') << name;
  }
  // The source and the three tables; a temporary file left behind would make it five.
  EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
}

TEST(Comm2TblTest, RowsFollowTheFileOrderWithTheTurnOfTheirBlock) {
  ScratchDir dir;
  Gch gch = Start();
  // Four blocks follow. Their turns run 7, 1000, 3, 7, so sorting the rows or merging equal turns
  // would show in the order checked below.
  gch.Int(4);
  gch.Int(7).Int(0).Int(2);  // no planets, two races
  AddRace(gch, "R7a");
  AddRace(gch, "R7b");
  gch.Int(1000).Int(1);  // stored as 999
  AddPlanet(gch, "P1000");
  gch.Int(0);
  gch.Byte(3).Byte(1);  // lower than the turn before; counts with tag 2
  AddPlanet(gch, "P3");
  gch.Byte(1);
  AddRace(gch, "R3");
  // The race count follows the negative planet count directly. A reader that took -4 as anything
  // but zero would lose its place and miss R7c.
  gch.Int(7).Int(-4).Int(1);  // turn 7 again; a negative count is none
  AddRace(gch, "R7c");
  gch.Int(0);
  WriteFile(dir.File("gcomm.his"), gch.Data());
  RunResult result = Comm2Tbl(dir, {});
  ASSERT_EQ(result.exit_code, 0) << result.out;

  const std::string races = ReadFile(dir.File("races.dbf"));
  ASSERT_EQ(RecordCount(races), 4);
  const std::pair<const char*, const char*> race_rows[] = {
      {"  7", "R7a"}, {"  7", "R7b"}, {"  3", "R3"}, {"  7", "R7c"}};
  for (int i = 0; i < 4; ++i) {
    // Numbers are right-justified in the three-character TURN column, hence the two leading
    // blanks; names are padded on the right to 20.
    EXPECT_EQ(Cell(races, kRaceColumns, i, "TURN"), race_rows[i].first) << i;
    EXPECT_EQ(
        Cell(races, kRaceColumns, i, "NAME"),
        std::string(race_rows[i].second) +
            std::string(20 - std::string(race_rows[i].second).size(), ' '))
        << i;
  }
  const std::string planets = ReadFile(dir.File("planets.dbf"));
  ASSERT_EQ(RecordCount(planets), 2);
  EXPECT_EQ(Cell(planets, kPlanetColumns, 0, "TURN"), "999");
  EXPECT_EQ(Cell(planets, kPlanetColumns, 1, "TURN"), "  3");
  // The blank after "P3" proves that the name ends there, which a comparison of two characters
  // would not.
  EXPECT_EQ(Cell(planets, kPlanetColumns, 1, "NAME").substr(0, 3), "P3 ");
}

TEST(Comm2TblTest, ArgumentsNameTheFileAndTheTableDirectory) {
  // The first argument names the source, with "-" for the default name and .his added where the
  // extension is absent. Of the second only the part up to the last separator counts, so "games"
  // alone gives the current directory while "games\sub" gives games/. A third argument does no
  // harm.
  struct Case {
    std::vector<std::string> args;
    std::string tables;  // directory of the tables written
  };
  const Case cases[] = {
      {{}, ""},
      {{"-", "games\\"}, "games/"},
      {{"-", "games/"}, "games/"},
      {{"old.his", "games"}, ""},  // names the parent: the current directory
      {{"old", "games\\sub"}, "games/"},
      {{"games\\old.his", "games\\races.dbf", "third"}, "games/"},
      // "@" stands for the scratch directory in DOS form, c:\tmp\...
      {{"-", "@\\games\\"}, "games/"},
      {{"old.his", "@\\games"}, ""},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that tables written by an earlier case cannot satisfy the
    // checks of a later one.
    ScratchDir dir;
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg[0] != '@') continue;
      std::string dos = "c:" + dir.Path();
      std::replace(dos.begin(), dos.end(), '/', '\\');
      arg.replace(0, 1, dos);
    }
    SCOPED_TRACE(testing::PrintToString(args));
    ::mkdir(dir.File("games").c_str(), 0755);
    Gch gch = Start();
    gch.Int(1).Int(5).Int(0).Int(1);
    AddRace(gch, "Here");
    gch.Int(0);
    // gcomm.his by default; old.his where the arguments name it.
    std::string source = "gcomm.his";
    // Looks at the case's own arguments, not at the expanded copy. "old" and "old.his" both lead
    // to old.his, and a leading "games" puts the source in that directory.
    if (!c.args.empty() && c.args[0] != "-") {
      source = c.args[0].find("games") == 0 ? "games/old.his" : "old.his";
    }
    WriteFile(dir.File(source), gch.Data());
    RunResult result = Comm2Tbl(dir, args);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    const std::string races = ReadFile(dir.File(c.tables + "races.dbf"));
    EXPECT_EQ(RecordCount(races), 1);
    EXPECT_TRUE(FileExists(dir.File(c.tables + "planets.dbf")));
    EXPECT_TRUE(FileExists(dir.File(c.tables + "shiptypes.dbf")));
  }
}

// Existing tables with rows, to show that a failed run leaves them.
void WriteOldTables(const std::string& dir) {
  // The three old files differ in kind: a table with a row, an empty table and plain text. The
  // text shows that the old contents need not be a valid table, either to be kept or to be
  // replaced.
  WriteFile(dir + "/races.dbf",
            DbfBytes(kRaceColumns, {{"1", "Old", "1.00", "1.00", "1.00", "1.00",
                                     "1.00", "1.00", "1", "P", "1.00", ""}}));
  WriteFile(dir + "/planets.dbf", DbfBytes(kPlanetColumns, {}));
  WriteFile(dir + "/shiptypes.dbf", "not even a table");
}

TEST(Comm2TblTest, FailedRunLeavesExistingTablesAsTheyWere) {
  Gch good = Start();
  good.Int(2).Int(1).Int(1);
  AddPlanet(good, "P");
  good.Int(1);
  AddRace(good, "R");
  // `whole` ends exactly after the first turn block although the count promises two, so reading on
  // fails at its very last offset. `complete` adds an empty second turn and the ship type count.
  const std::string whole = good.Data();
  good.Int(2).Int(0).Int(0).Int(0);
  const std::string complete = good.Data();

  struct Case {
    std::string what;
    std::string source;
    int exit_code;
    std::string out;
  };
  // Exit code 2 means that the source is missing, 100 that the data ended too early, with the
  // offset where it ended, and 1 that a value is present but has the wrong type or an unknown tag.
  const Case cases[] = {
      {"no source", "", 2, "Runtime error 002 at gcomm.his.\r\n"},
      {"cut short inside the header", "\xDE\xDA\xAD", 100,
       "Runtime error 100 at gcomm.his, offset 3.\r\n"},
      {"cut short inside a real", complete.substr(0, 60), 100,
       "Runtime error 100 at gcomm.his, offset 60.\r\n"},
      {"cut short before the second turn", whole, 100,
       "Runtime error 100 at gcomm.his, offset " +
           std::to_string(whole.size()) + ".\r\n"},
      {"a real where the ship type count stands",
       Start().Int(1).Int(1).Int(0).Int(0).Real(1).Data(), 1,
       "Error in input file\r\n"},
      {"a bad tag", complete.substr(0, 34) + "\x07", 1,
       "Error in input file\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteOldTables(dir.Path());
    // An empty source stands for no file at all, not for a file of zero bytes.
    if (!c.source.empty()) WriteFile(dir.File("gcomm.his"), c.source);
    const TableFiles before(dir.Path());
    // Listed after the source is written, so that the only possible difference is what the run
    // itself adds or removes.
    const std::vector<std::string> names = ListDir(dir.Path());
    RunResult result = Comm2Tbl(dir, {});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_TRUE(TableFiles(dir.Path()) == before);
    EXPECT_EQ(ListDir(dir.Path()), names);  // no temporary files
  }

  // The complete file does replace them.
  ScratchDir dir;
  WriteOldTables(dir.Path());
  WriteFile(dir.File("gcomm.his"), complete);
  ASSERT_EQ(Comm2Tbl(dir, {}).exit_code, 0);
  EXPECT_EQ(RecordCount(ReadFile(dir.File("races.dbf"))), 1);
  // The old table also had one row, so the count alone cannot tell the two apart; the name "R" in
  // place of "Old" does.
  EXPECT_EQ(Cell(ReadFile(dir.File("races.dbf")), kRaceColumns, 0, "NAME")
                .substr(0, 2),
            "R ");
  EXPECT_EQ(ReadFile(dir.File("shiptypes.dbf")).size(), 258u);
}

// COMM2TBL then TBL2COMM gives back the history, up to what the tables
// keep: the game and race names become "Unknown"; every integer is written
// with tag 3; reals keep two decimals (and a value too wide for its column
// comes back as nines); texts lose blanks at both ends and are cut to the
// column width; a turn above 999 comes back as 999.
TEST(Comm2TblTest, RoundTripThroughTheTablesKeepsWhatTheColumnsHold) {
  const std::string long_name =
      "Planetoid of the far reaches";  // 28 characters
  GchBytes source;
  source.Str("The Game").Str("Big Red Ants");
  // The expected history has this count with tag 3, since the tables keep the number but not how
  // it was stored.
  source.Byte(2);  // two turns, the count with tag 2
  // Turn 1: one planet, one race.
  source.Byte(1).Int(1);
  source.Planet({.id = 17,
                 .x = 12.3456L,
                 .y = -7.5L,
                 .name = "New Earth",
                 .size = 100.5L,
                 .population = 1234.567L,
                 .industry = 99.999L,
                 .resources = 0.126L,
                 .producing = "Drive Research",
                 .capital = 12345.678L,
                 .materials = -3.25L,
                 .colonists = 1.5L,
                 .owner = "Big Red Ants"});
  source.Int(1);
  source.Race({.name = "Big Red Ants",
               .drive = 1.237L,
               .weapons = 2,
               .shields = 3,
               .cargo = 4,
               .population = 567.891L,
               .industry = 1e8L,
               .planets = 3,
               .relations = 0,
               .votes = 2.5L,
               .full = true});
  // Turn 1000: an uninhabited planet without a number, four races with the
  // relation codes 1, 2 and 255 and no flags.
  source.Int(1000).Int(1);
  source.Planet({.id = -1, .name = long_name});
  source.Int(3);
  // The leading blank is deliberate: it must be gone in the expected history.
  for (auto [name, relation] : {std::pair{" Lead blank", 1},
                                std::pair{"Minus", 2}, std::pair{"Odd", 255}}) {
    source.Race(
        {.name = name, .drive = -1.25L, .planets = -2, .relations = relation});
  }
  source.Int(1);
  source.ShipType({.owner = "Big Red Ants",
                   .name = "Cruiser Mk 2",
                   .drive = 12.5L,
                   .attacks = 3,
                   .weapons = 1.006L,
                   .shields = 0,
                   .cargo = -1});

  GchBytes expected;
  expected.Str("Unknown").Str("Unknown").Int(2);
  expected.Int(1).Int(1);
  // Comparison is byte for byte, so values such as 12.35, which binary cannot hold exactly, are
  // parsed from their decimal text as they stand in the cell. Values such as -7.5 are exact and
  // can be literals. Rounding is to the nearest hundredth: 99.999 becomes 100 and 0.126 becomes
  // 0.13.
  expected.Planet({.id = 17,
                   .x = ParseReal("12.35"),
                   .y = -7.5L,
                   .name = "New Earth",
                   .size = 100.5L,
                   .population = ParseReal("1234.57"),
                   .industry = 100,
                   .resources = ParseReal("0.13"),
                   .producing = "Drive Research",
                   // 12345.68 is too wide for 7 characters
                   .capital = ParseReal("9999.99"),
                   .materials = -3.25L,
                   .colonists = 1.5L,
                   .owner = "Big Red Ants"});
  expected.Int(1);
  // 1e8 would need twelve characters, "100000000.00", so it comes back as the largest value that
  // fits ten.
  expected.Race({.name = "Big Red Ants",
                 .drive = ParseReal("1.24"),
                 .weapons = 2,
                 .shields = 3,
                 .cargo = 4,
                 .population = ParseReal("567.89"),
                 // 1e8 is too wide for 10 characters
                 .industry = ParseReal("9999999.99"),
                 .planets = 3,
                 .relations = 0,
                 .votes = 2.5L,
                 .full = true});
  expected.Int(999).Int(1);
  // The first 20 characters are "Planetoid of the far".
  expected.Planet({.id = -1, .name = long_name.substr(0, 20)});
  expected.Int(3);
  for (auto [name, relation] : {std::pair{"Lead blank", 1},
                                std::pair{"Minus", 2}, std::pair{"Odd", 255}}) {
    expected.Race(
        {.name = name, .drive = -1.25L, .planets = -2, .relations = relation});
  }
  expected.Int(1);
  expected.ShipType({.owner = "Big Red Ants",
                     .name = "Cruiser Mk 2",
                     .drive = 12.5L,
                     .attacks = 3,
                     .weapons = ParseReal("1.01"),
                     .shields = 0,
                     .cargo = -1});

  ScratchDir dir;
  ::mkdir(dir.File("tables").c_str(), 0755);
  WriteFile(dir.File("gcomm.his"), source.Data());
  // The closing slash is needed; without it "tables" would be taken as a file name and the tables
  // would go to the current directory.
  RunResult result = Comm2Tbl(dir, {"gcomm.his", "tables/"});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  // Row 3 is "Odd", after the one race of the first turn and two of the second. Its code 255 is
  // stored as "?", and the final comparison shows that "?" turns back into 255.
  EXPECT_EQ(Cell(ReadFile(dir.File("tables/races.dbf")), kRaceColumns, 3,
                 "RELATIONS"),
            "?");
  RunOptions options;
  options.cwd = dir.Path();
  result = RunBinary("tbl2comm", {"tables/", "back.his"}, options);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  // Equality of the whole files also covers tags, counts and the order of the blocks, which a
  // check of single values would miss.
  EXPECT_EQ(ReadFile(dir.File("back.his")), expected.Data());
}

}  // namespace
}  // namespace annals::test
