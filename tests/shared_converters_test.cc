// End-to-end tests of what the six converters share, run over a table of
// programs: the help switches; for the two that read tables, missing,
// read-only, out-of-order and unsortable tables and counts a history file
// cannot hold; for the two that write tables, tables that cannot be
// created; for the two that write reports, a missing history, a failing
// write and a report that would overwrite its history. What differs
// between the programs (the bytes they write) is tested in each program's
// own file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/dbf_bytes.h"
#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals::test {
namespace {

RunResult RunIn(const std::string& program, const ScratchDir& dir,
                const std::vector<std::string>& args,
                bool unprivileged = false) {
  RunOptions options;
  options.cwd = dir.Path();
  options.unprivileged = unprivileged;
  return RunBinary(program, args, options);
}

// A Communicator history of one turn with one race, and the same as a
// GalaxyView history.
std::string OneTurnGch() {
  GchBytes g;
  g.Str("Game").Str("Me").Int(1).Int(1).Int(0).Int(1);
  g.Race({.name = "Zorg", .drive = 1, .population = 10}).Int(0);
  return g.Data();
}
std::string OneTurnGvh() {
  return Gvh{{"Zorg"}, {}, {{1, {{.drive = 1, .population = 10}}, {}}}}.Data();
}

TEST(SharedConvertersTest, HelpSwitchWritesBannerAndUsageAndCreatesNothing) {
  struct Converter {
    std::string program;
    std::string usage;
    std::string source;  // the default source, present in the directory
  };
  const Converter converters[] = {
      {"comm2tbl", "COMM2TBL [<gch_name> [<dbf_dir>]]", "gcomm.his"},
      {"view2tbl", "VIEW2TBL [<gvh_name> [<dbf_dir>]]", "gv.his"},
      {"tbl2comm", "TBL2COMM [<dbf_dir> [<gch_name>]]", "races.dbf"},
      {"tbl2view", "TBL2VIEW [<dbf_dir> [<gvh_name>]]", "races.dbf"},
      {"comm2rep", "COMM2REP [<gch_name> [<txt_name>]]", "gcomm.his"},
      {"view2rep", "VIEW2REP [<gvh_name> [<txt_name>]]", "gv.his"},
  };
  const std::vector<std::string> arg_lists[] = {
      {"/H"},
      {"/?"},
      {"--help"},
      {"old.his", "/h"},
      {"-", "-", "/?"},
      {"--help", "x.his"},
      {"-", "out", "/H"},
  };
  for (const Converter& c : converters) {
    std::string program = c.program;
    for (char& letter : program) letter = static_cast<char>(toupper(letter));
    for (const std::vector<std::string>& args : arg_lists) {
      SCOPED_TRACE(c.program + " " + testing::PrintToString(args));
      ScratchDir dir;
      WriteFile(dir.File(c.source), "not read");
      RunResult r = RunIn(c.program, dir, args);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, program +
                           "  Version 1.00  Galaxy PLUS history tools\r\n"
                           "Usage: " +
                           c.usage + "\r\n");
      EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{c.source});
    }
  }
}

// The converters that read the three tables, and the file each writes.
struct TableReader {
  const char* program;
  const char* target;
  // Whether the file is the same after the tables were sorted: not for a
  // GalaxyView file, whose name table takes the names in table order.
  bool same_after_sort;
};
constexpr TableReader kTableReaders[] = {{"tbl2comm", "gcomm.his", true},
                                         {"tbl2view", "gv.his", false}};

Row RaceRow(const std::string& turn, const std::string& name) {
  return {turn,      name,    "1.50", "2.25", "-3.00", "4.00",
          "1234.50", "99.75", "12",   "W",    "0.50",  "*"};
}
Row PlanetRow(const std::string& turn, const std::string& name) {
  return {turn,    "17",   "10.00", "-20.50", name,   "100.00", "50.25",
          "25.00", "1.00", "Drive", "3.00",   "3.50", "1.25",   ""};
}

std::vector<std::string> TurnCells(const std::string& table,
                                   const std::vector<Column>& columns) {
  std::vector<std::string> turns;
  for (int row = 0; row < RecordCount(table); ++row) {
    turns.push_back(Cell(table, columns, row, "TURN"));
  }
  return turns;
}

TEST(SharedConvertersTest, MissingRaceOrPlanetTableEndsBeforeTheFileIsTouched) {
  for (const TableReader& c : kTableReaders) {
    for (const std::string missing : {"races.dbf", "planets.dbf"}) {
      SCOPED_TRACE(std::string(c.program) + " without " + missing);
      ScratchDir dir;
      WriteTables(dir.Path(), {{RaceRow("1", "A")}, {PlanetRow("1", "P")}});
      ::unlink(dir.File(missing).c_str());
      WriteFile(dir.File(c.target), "old history");
      RunResult r = RunIn(c.program, dir, {});
      EXPECT_EQ(r.exit_code, 2);
      EXPECT_EQ(r.out, "Runtime error 002 at " + missing + ".\r\n");
      EXPECT_EQ(ReadFile(dir.File(c.target)), "old history");
      EXPECT_EQ(ListDir(dir.Path()).size(), 3u);  // no temporary file
    }
    // No such directory, named with either separator.
    for (const std::string nowhere : {"nowhere/", "nowhere\\"}) {
      SCOPED_TRACE(std::string(c.program) + " " + nowhere);
      ScratchDir dir;
      RunResult r = RunIn(c.program, dir, {nowhere});
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "Runtime error 003 at " + nowhere + "races.dbf.\r\n");
      EXPECT_TRUE(ListDir(dir.Path()).empty());
    }
  }
}

TEST(SharedConvertersTest, OutOfOrderTableIsLeftSortedByTurn) {
  for (const TableReader& c : kTableReaders) {
    SCOPED_TRACE(c.program);
    ScratchDir dir;
    WriteTables(dir.Path(), {{RaceRow("7", "G"), RaceRow("2", "B"),
                              RaceRow("10", "J"), RaceRow("2", "C")},
                             {PlanetRow("3", "P")}});
    const std::string planets = ReadFile(dir.File("planets.dbf"));
    RunResult r = RunIn(c.program, dir, {});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string races = ReadFile(dir.File("races.dbf"));
    EXPECT_EQ(TurnCells(races, kRaceColumns),
              (std::vector<std::string>{"  2", "  2", "  7", " 10"}));
    EXPECT_EQ(ReadFile(dir.File("planets.dbf")), planets);  // was in order

    // A second run finds the table in order and leaves it.
    ASSERT_EQ(RunIn(c.program, dir, {"-", "again.his"}).exit_code, 0);
    EXPECT_EQ(ReadFile(dir.File("races.dbf")), races);
    EXPECT_EQ(ReadFile(dir.File("again.his")) == ReadFile(dir.File(c.target)),
              c.same_after_sort);
  }
}

TEST(SharedConvertersTest, ReadOnlyTableIsReadButCannotBeSorted) {
  for (const TableReader& c : kTableReaders) {
    SCOPED_TRACE(c.program);
    ScratchDir dir;
    ::chmod(dir.Path().c_str(), 0777);  // the unprivileged run writes here
    // Every table in order and read-only: nothing needs writing.
    WriteTables(dir.Path(), {{RaceRow("1", "A"), RaceRow("2", "B")},
                             {PlanetRow("1", "P")}});
    for (const char* table : {"races.dbf", "planets.dbf", "shiptypes.dbf"}) {
      ::chmod(dir.File(table).c_str(), 0444);
    }
    RunResult r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(FileExists(dir.File(c.target)));
    ::unlink(dir.File(c.target).c_str());

    // A read-only race table in order beside a writable planet table out of
    // order: the planets are sorted.
    ::unlink(dir.File("planets.dbf").c_str());
    WriteFile(
        dir.File("planets.dbf"),
        DbfBytes(kPlanetColumns, {PlanetRow("2", "Q"), PlanetRow("1", "P")}));
    ::chmod(dir.File("planets.dbf").c_str(), 0666);
    r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(TurnCells(ReadFile(dir.File("planets.dbf")), kPlanetColumns),
              (std::vector<std::string>{"  1", "  2"}));
    ::unlink(dir.File(c.target).c_str());

    // A read-only race table out of order ends the run with run-time error
    // 5: no file is written, an old one stays, the table is as it was.
    ::unlink(dir.File("races.dbf").c_str());
    WriteFile(dir.File("races.dbf"),
              DbfBytes(kRaceColumns, {RaceRow("2", "B"), RaceRow("1", "A")}));
    ::chmod(dir.File("races.dbf").c_str(), 0444);
    const std::string races = ReadFile(dir.File("races.dbf"));
    r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.out, "Runtime error 005 at races.dbf.\r\n");
    EXPECT_FALSE(FileExists(dir.File(c.target)));
    EXPECT_EQ(ListDir(dir.Path()).size(), 3u);

    WriteFile(dir.File(c.target), "old history");
    ::chmod(dir.File(c.target).c_str(), 0666);
    r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(ReadFile(dir.File(c.target)), "old history");
    EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
    EXPECT_EQ(ReadFile(dir.File("races.dbf")), races);
  }
}

// When one of two out-of-order tables may only be read, neither is sorted:
// the run ends with run-time error 5 and leaves both as they were.
TEST(SharedConvertersTest, ReadOnlyUnsortedTableLeavesTheOtherUnsortedToo) {
  for (const TableReader& c : kTableReaders) {
    SCOPED_TRACE(c.program);
    ScratchDir dir;
    ::chmod(dir.Path().c_str(), 0777);  // the unprivileged run writes here
    WriteTables(dir.Path(), {{RaceRow("2", "A"), RaceRow("1", "B")},
                             {PlanetRow("2", "P"), PlanetRow("1", "Q")}});
    for (const char* table : {"races.dbf", "shiptypes.dbf"}) {
      ::chmod(dir.File(table).c_str(), 0666);
    }
    ::chmod(dir.File("planets.dbf").c_str(), 0444);
    const std::string races = ReadFile(dir.File("races.dbf"));
    const std::string planets = ReadFile(dir.File("planets.dbf"));
    RunResult r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.out, "Runtime error 005 at planets.dbf.\r\n");
    EXPECT_EQ(ReadFile(dir.File("races.dbf")), races);
    EXPECT_EQ(ReadFile(dir.File("planets.dbf")), planets);
    EXPECT_EQ(ListDir(dir.Path()).size(), 3u);
  }
}

TEST(SharedConvertersTest, TurnsThatDoNotSortAsTextEndTheRunWithoutAFile) {
  // Turn cells written left-justified: as text "10 " sorts before "5  ".
  const std::vector<std::string> turns = {"5  ", "10 ", "9  "};
  for (const TableReader& c : kTableReaders) {
    for (const std::string table : {"races.dbf", "planets.dbf"}) {
      SCOPED_TRACE(std::string(c.program) + " " + table);
      TableRows tables;
      for (const std::string& turn : turns) {
        if (table == "races.dbf") tables.races.push_back(RaceRow(turn, "A"));
        if (table == "planets.dbf") {
          tables.planets.push_back(PlanetRow(turn, "P"));
        }
      }
      ScratchDir dir;
      WriteTables(dir.Path(), tables);
      WriteFile(dir.File(c.target), "old history");
      RunResult r = RunIn(c.program, dir, {});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "Cannot put the rows of " + table +
                           " in turn order: sorted by the text of \"Turn\", "
                           "turn 5 comes after turn 10\r\n");
      EXPECT_EQ(ReadFile(dir.File(c.target)), "old history");
      EXPECT_EQ(ListDir(dir.Path()).size(), 4u);
    }
  }
}

// A turn with more rows than a history file can count ends the run before
// anything is written, and before an out-of-order table is sorted: the
// failed run leaves the tables as they were.
TEST(SharedConvertersTest, TooManyRowsInATurnLeaveAnUnsortedTableAsItWas) {
  for (const TableReader& c : kTableReaders) {
    for (bool many_planets : {false, true}) {
      SCOPED_TRACE(std::string(c.program) +
                   (many_planets ? " planets" : " races"));
      ScratchDir dir;
      TableRows tables;
      // Both tables out of order; one of them with 32768 rows of turn 1.
      tables.races.push_back(RaceRow("2", "A"));
      tables.planets.push_back(PlanetRow("2", "P"));
      for (int i = 0; i < (many_planets ? 1 : 32768); ++i) {
        tables.races.push_back(RaceRow("1", "A"));
      }
      for (int i = 0; i < (many_planets ? 32768 : 1); ++i) {
        tables.planets.push_back(PlanetRow("1", "P"));
      }
      WriteTables(dir.Path(), tables);
      const std::string races = ReadFile(dir.File("races.dbf"));
      const std::string planets = ReadFile(dir.File("planets.dbf"));
      RunResult r = RunIn(c.program, dir, {});
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_EQ(r.out, std::string("Too many rows of turn 1 in ") +
                           (many_planets ? "planets.dbf" : "races.dbf") +
                           ": 32768, a history file holds at most 32767\r\n");
      EXPECT_TRUE(ReadFile(dir.File("races.dbf")) == races);
      EXPECT_TRUE(ReadFile(dir.File("planets.dbf")) == planets);
      EXPECT_EQ(ListDir(dir.Path()).size(), 3u);
    }
  }
}

TEST(SharedConvertersTest,
     TablesThatCannotBeCreatedEndTheRunBeforeAnyTurnIsRead) {
  struct TableWriterCase {
    const char* program;
    const char* source;
    std::string bytes;  // unreadable where the turns begin
  };
  // Had the turns been read, each run would end with "Error in input file":
  // the Communicator file holds a real where the turn count stands, the
  // GalaxyView file's first race refers outside the name table.
  const TableWriterCase cases[] = {
      {"comm2tbl", "gcomm.his", Gch().Str("Game").Str("Me").Real(1).Data()},
      {"view2tbl", "gv.his",
       Gvh{{"Zorg"}, {}, {{1, {{.name_index = 99}}, {}}}}.Data()},
  };
  for (const TableWriterCase& c : cases) {
    SCOPED_TRACE(c.program);
    {
      ScratchDir dir;
      WriteFile(dir.File(c.source), c.bytes);
      RunResult r = RunIn(c.program, dir, {"-", "missing/"});
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "Runtime error 003 at missing/races.dbf.\r\n");
      EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{c.source});
    }
    {
      ScratchDir dir;
      ::chmod(dir.Path().c_str(), 0755);  // readable, not writable, by nobody
      WriteFile(dir.File(c.source), c.bytes);
      RunResult r = RunIn(c.program, dir, {}, /*unprivileged=*/true);
      EXPECT_EQ(r.exit_code, 5);
      EXPECT_EQ(r.out, "Runtime error 005 at races.dbf.\r\n");
      EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{c.source});
    }
  }
}

// The converters that write reports, their default source and a history
// of one turn in its form.
struct ReportWriterCase {
  const char* program;
  const char* source;
  std::string history;
};
const ReportWriterCase& Comm2Rep() {
  static const ReportWriterCase c{"comm2rep", "gcomm.his", OneTurnGch()};
  return c;
}
const ReportWriterCase& View2Rep() {
  static const ReportWriterCase c{"view2rep", "gv.his", OneTurnGvh()};
  return c;
}

// The report goes to standard output, or into the file named; the history
// is the default one or the file named, ".his" added to a name without an
// extension. Every way gives the same report.
TEST(SharedConvertersTest, PrintsWholeReportOnStandardOutputOrIntoAFile) {
  for (const ReportWriterCase* c : {&Comm2Rep(), &View2Rep()}) {
    SCOPED_TRACE(c->program);
    ScratchDir dir;
    WriteFile(dir.File(c->source), c->history);
    WriteFile(dir.File("game.his"), c->history);
    const RunResult first = RunIn(c->program, dir, {});
    ASSERT_EQ(first.exit_code, 0) << first.out;
    const std::string report = first.out;
    ASSERT_NE(report, "");
    struct Case {
      std::vector<std::string> args;
      std::string report_file;  // empty: the report is on standard output
    };
    const Case cases[] = {
        {{"-"}, ""},
        {{"-", "-"}, ""},
        {{"game.his"}, ""},
        {{"game"}, ""},
        {{"game.his", "-"}, ""},
        {{"game.his", "turns.txt"}, "turns.txt"},
        {{"-", "default.txt", "ignored"}, "default.txt"},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::PrintToString(k.args));
      RunResult r = RunIn(c->program, dir, k.args);
      EXPECT_EQ(r.exit_code, 0) << r.out;
      if (k.report_file.empty()) {
        EXPECT_EQ(r.out, report);
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(dir.File(k.report_file)), report);
      }
    }
  }
}

TEST(SharedConvertersTest, MissingHistoryLeavesTheReportAlone) {
  for (const ReportWriterCase* c : {&Comm2Rep(), &View2Rep()}) {
    SCOPED_TRACE(c->program);
    ScratchDir dir;
    WriteFile(dir.File("old.txt"), "old report\r\n");
    const std::string source = c->source;
    struct Case {
      std::vector<std::string> args;
      int code;
      std::string line;
    };
    const Case cases[] = {
        {{"", "old.txt"}, 2, "Runtime error 002 at " + source + "."},
        {{"other.his", "old.txt"}, 2, "Runtime error 002 at other.his."},
        {{"nodir/x.his", "old.txt"}, 3, "Runtime error 003 at nodir/x.his."},
        {{"games/", "new.txt"},
         3,
         "Runtime error 003 at games/" + source + "."},
        {{"", "new.txt"}, 2, "Runtime error 002 at " + source + "."},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::PrintToString(k.args));
      RunResult r = RunIn(c->program, dir, k.args);
      EXPECT_EQ(r.exit_code, k.code);
      EXPECT_EQ(r.out, k.line + "\r\n");
    }
    EXPECT_EQ(ReadFile(dir.File("old.txt")), "old report\r\n");
    EXPECT_FALSE(FileExists(dir.File("new.txt")));
  }
}

TEST(SharedConvertersTest, FailingWriteIsRunTimeError101) {
  for (const ReportWriterCase* c : {&Comm2Rep(), &View2Rep()}) {
    SCOPED_TRACE(c->program);
    ScratchDir dir;
    WriteFile(dir.File(c->source), c->history);
    // A device of our own that takes no byte, as /dev/full does.
    if (::mknod(dir.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      GTEST_SKIP() << "cannot make a device";
    }
    RunOptions full_stdout;
    full_stdout.cwd = dir.Path();
    full_stdout.stdout_path = dir.File("full");
    RunResult r = RunBinary(c->program, {}, full_stdout);
    EXPECT_EQ(r.exit_code, 101);

    r = RunIn(c->program, dir, {"", "full"});
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_EQ(r.out, "Runtime error 101 at full.\r\n");
  }
}

TEST(SharedConvertersTest, RefusesToPrintOverItsOwnHistory) {
  for (const ReportWriterCase* c : {&Comm2Rep(), &View2Rep()}) {
    SCOPED_TRACE(c->program);
    ScratchDir dir;
    const std::string source = c->source;
    WriteFile(dir.File(source), c->history);
    ASSERT_EQ(::link(dir.File(source).c_str(), dir.File("linked.txt").c_str()),
              0);
    std::string upper = source;
    for (char& letter : upper) letter = static_cast<char>(toupper(letter));
    for (const std::string& target :
         {source, upper, "./" + source, std::string("linked.txt")}) {
      SCOPED_TRACE(target);
      RunResult r = RunIn(c->program, dir, {"", target});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "Report file " + target +
                           " is the history file being read\r\n");
      EXPECT_EQ(ReadFile(dir.File(source)), c->history);
    }
  }
}

}  // namespace
}  // namespace annals::test
