// End-to-end tests of table rows that a dBase program marked deleted: the
// programs of our own leave them out and say how many on standard error
// (--deleted reads them); the old programs read every row as before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/dbf_bytes.h"

namespace annals::test {
namespace {

Row RaceRow(const std::string& turn, const std::string& name) {
  return {turn,      name,    "1.50", "2.25", "-3.00", "4.00",
          "1234.50", "99.75", "12",   "W",    "0.50",  "*"};
}

Row PlanetRow(const std::string& turn, const std::string& name) {
  return {turn,    "17",   "10.00", "-20.50", name,   "100.00", "50.25",
          "25.00", "1.00", "Drive", "0.00",   "3.50", "1.25",   "Ants"};
}

Row ShipTypeRow(const std::string& owner, const std::string& name) {
  return {owner, name, "1.00", "2", "3.50", "4.25", "0.00"};
}

// Tables in t/ of turns 5 to 7, whose rows of turn 6 and of the race Bees
// in turn 5 and of Bees' ship type are marked deleted (unless `plain`).
class DeletedRowsTest : public testing::Test {
 protected:
  void SetUp() override { Write(dir_.File("t"), true); }
  void Write(const std::string& folder, bool marked) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    WriteTables(
        folder,
        {{RaceRow("5", "Ants"), RaceRow("5", "Bees"), RaceRow("6", "Ants"),
          RaceRow("7", "Ants"), RaceRow("7", "Bees")},
         {PlanetRow("5", "Earth"), PlanetRow("6", "Earth"),
          PlanetRow("7", "Earth")},
         {ShipTypeRow("Ants", "Alpha"), ShipTypeRow("Bees", "Beta")}});
    if (!marked) return;
    MarkDeleted(folder + "/races.dbf", {1, 2});
    MarkDeleted(folder + "/planets.dbf", {1});
    MarkDeleted(folder + "/shiptypes.dbf", {1});
  }
  RunResult Run(std::string_view program,
                const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary(program, args, options);
  }
  // What each program of our own says of the tables above.
  static std::string LeftOut(std::string_view program) {
    const std::string p(program);
    return p +
           ": t/races.dbf: 2 rows marked deleted were left out (--deleted "
           "reads them)\n" +
           p +
           ": t/planets.dbf: 1 row marked deleted was left out (--deleted "
           "reads them)\n" +
           p +
           ": t/shiptypes.dbf: 1 row marked deleted was left out (--deleted "
           "reads them)\n";
  }
  ScratchDir dir_;
};

TEST_F(DeletedRowsTest, AnnexportLeavesThemOutUnlessAsked) {
  const std::string head =
      "turn,name,drive,weapons,shields,cargo,population,industry,planets,"
      "relation,votes,full\n";
  auto line = [](std::string_view turn, std::string_view name) {
    return std::string(turn) + "," + std::string(name) +
           ",1.5,2.25,-3,4,1234.5,99.75,12,W,0.5,1\n";
  };
  RunResult left = Run("annexport", {"--table", "races", "t"});
  EXPECT_EQ(left.exit_code, 0) << left.err;
  EXPECT_EQ(left.out,
            head + line("5", "Ants") + line("7", "Ants") + line("7", "Bees"));
  EXPECT_EQ(left.err, LeftOut("annexport"));

  RunResult all = Run("annexport", {"--deleted", "--table", "races", "t"});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.out, head + line("5", "Ants") + line("5", "Bees") +
                         line("6", "Ants") + line("7", "Ants") +
                         line("7", "Bees"));
  EXPECT_EQ(all.err, "");

  // Every table of one run: the planet and the ship type left out too.
  RunResult jsonl = Run("annexport", {"-t", "jsonl", "t"});
  EXPECT_EQ(jsonl.exit_code, 0) << jsonl.err;
  EXPECT_EQ(jsonl.out.find("\"Beta\""), std::string::npos) << jsonl.out;
  EXPECT_NE(jsonl.out.find("\"Alpha\""), std::string::npos) << jsonl.out;
  EXPECT_EQ(jsonl.out.find("\"turn\":6"), std::string::npos) << jsonl.out;
  EXPECT_EQ(jsonl.err, LeftOut("annexport"));
  jsonl = Run("annexport", {"-t", "jsonl", "--deleted", "t"});
  EXPECT_NE(jsonl.out.find("\"Beta\""), std::string::npos) << jsonl.out;
  EXPECT_NE(jsonl.out.find("\"turn\":6"), std::string::npos) << jsonl.out;
  EXPECT_EQ(jsonl.err, "");
}

TEST_F(DeletedRowsTest, AnninfoAndAnnatlasCountWhatIsLeft) {
  // The facts of each run from its turns on, up to the names' line, and
  // its table of races.
  auto facts = [](const std::string& out) {
    const size_t from = out.find("Turns:");
    const size_t names = out.find("Names:");
    const size_t races = out.find("\nRace ");
    if (from == std::string::npos || names == std::string::npos ||
        races == std::string::npos) {
      return out;
    }
    return out.substr(from, names - from) + out.substr(races + 1);
  };
  RunResult left = Run("anninfo", {"t"});
  EXPECT_EQ(left.exit_code, 0) << left.err;
  EXPECT_EQ(facts(left.out),
            "Turns:       2, from 5 to 7, 1 missing:\n"
            "             6\n"
            "Races:       1 to 2 a turn, 2 in all\n"
            "Planets:     1 a turn\n"
            "Ship types:  1\n"
            "Race  First   Last  Turns\n"
            "Ants      5      7      2\n"
            "Bees      7      7      1\n");
  EXPECT_EQ(left.err, LeftOut("anninfo"));

  RunResult all = Run("anninfo", {"--deleted", "t"});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(facts(all.out),
            "Turns:       3, from 5 to 7, none missing\n"
            "Races:       1 to 2 a turn, 2 in all\n"
            "Planets:     1 a turn\n"
            "Ship types:  2\n"
            "Race  First   Last  Turns\n"
            "Ants      5      7      3\n"
            "Bees      5      7      2\n");
  EXPECT_EQ(all.err, "");

  // The page's counts: turn blocks, planet rows, race rows, ship types.
  RunResult page = Run("annatlas", {"t"});
  EXPECT_EQ(page.exit_code, 0) << page.err;
  EXPECT_NE(page.out.find("\"counts\":[2,2,3,1]"), std::string::npos);
  EXPECT_EQ(page.err, LeftOut("annatlas"));
  page = Run("annatlas", {"--deleted", "t"});
  EXPECT_EQ(page.exit_code, 0) << page.err;
  EXPECT_NE(page.out.find("\"counts\":[3,3,5,2]"), std::string::npos);
  EXPECT_EQ(page.err, "");

  for (const char* program : {"anninfo", "annexport", "annatlas"}) {
    RunResult valued = Run(program, {"--deleted=yes", "t"});
    EXPECT_EQ(valued.exit_code, 2) << program;
    EXPECT_EQ(valued.err, std::string(program) +
                              ": --deleted takes no value\n"
                              "Try '" +
                              program + " --help' for more information.\n")
        << program;
  }
}

// The old programs read every row, marked or not, as they always did: the
// marked tables give what the same tables unmarked give.
TEST_F(DeletedRowsTest, OldProgramsReadEveryRow) {
  Write(dir_.File("plain"), false);
  RunResult marked = Run("annals", {"/Fdbf", "/It\\", "Bees"});
  RunResult plain = Run("annals", {"/Fdbf", "/Iplain\\", "Bees"});
  EXPECT_EQ(marked.exit_code, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
  EXPECT_NE(marked.out.find("\r\n5 1.50 "), std::string::npos) << marked.out;

  marked = Run("tbl2comm", {"t\\", "t\\gcomm.his"});
  plain = Run("tbl2comm", {"plain\\", "plain\\gcomm.his"});
  EXPECT_EQ(marked.exit_code, 0) << marked.out;
  EXPECT_EQ(marked.out, plain.out);
  const std::string gch = ReadFile(dir_.File("t/gcomm.his"));
  EXPECT_EQ(gch, ReadFile(dir_.File("plain/gcomm.his")));
  EXPECT_NE(gch.find("Beta"), std::string::npos);
}

// annconvert leaves them out as our other programs do, and with --deleted
// writes what tbl2comm, which reads every row, writes of the tables.
TEST_F(DeletedRowsTest, AnnconvertReadsThemWhenAsked) {
  RunResult left = Run("annconvert", {"-o", "left.his", "t"});
  EXPECT_EQ(left.exit_code, 0) << left.err;
  EXPECT_EQ(left.err, LeftOut("annconvert"));
  EXPECT_EQ(ReadFile(dir_.File("left.his")).find("Beta"), std::string::npos);
  RunResult all = Run("annconvert", {"--deleted", "-o", "all.his", "t"});
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.err, "");
  ASSERT_EQ(Run("tbl2comm", {"t\\", "old.his"}).exit_code, 0);
  EXPECT_EQ(ReadFile(dir_.File("all.his")), ReadFile(dir_.File("old.his")));
}

}  // namespace
}  // namespace annals::test
