// End-to-end tests of annconvert: from one source of a converter's form,
// the target holds the bytes that converter writes, for each of the six
// pairs; text reports become a Communicator file that annals lists as it
// lists the reports; a target may be its own source and is replaced only
// after a whole run; the target's form comes from -t, an existing target
// or its name; and the usage errors name what is wrong.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals::test {
namespace {

constexpr const char* kTables[] = {"races.dbf", "planets.dbf", "shiptypes.dbf"};

class AnnconvertTest : public ::testing::Test {
 protected:
  // The sample game (game/gcomm.his), its tables (t/), a GalaxyView file
  // made from them (view.his) and the reports of the game (reports.txt,
  // one file holding every turn).
  void SetUp() override {
    RunResult r = Shell(
        "$B/gengame --quiet --turns 6 --races 5 --planets 24 game && "
        "mkdir t && $B/comm2tbl game/gcomm.his t/ && "
        "$B/tbl2view t/ view.his && $B/comm2rep game/gcomm.his reports.txt");
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  RunResult Shell(const std::string& script) {
    return RunShell(script, dir_.Path());
  }
  RunResult Convert(const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary("annconvert", args, options);
  }
  std::string Read(const std::string& name) {
    return ReadFile(dir_.File(name));
  }
  // The names in the scratch folder that a run left behind it: its
  // temporary files begin with a dot.
  std::vector<std::string> Leftovers(const std::string& folder = "") {
    std::vector<std::string> left;
    for (const std::string& name :
         ListDir(folder.empty() ? dir_.Path() : dir_.File(folder))) {
      if (name[0] == '.') left.push_back(name);
    }
    return left;
  }

  ScratchDir dir_;
};

TEST_F(AnnconvertTest, WritesTheBytesOfTheConverterOfEachPair) {
  struct Pair {
    std::string converter;            // the old converter's run, in the shell
    std::string convert;              // annconvert's run
    std::vector<std::string> theirs;  // files compared, pairwise
    std::vector<std::string> ours;
  };
  auto tables = [](const std::string& folder) {
    std::vector<std::string> files;
    for (const char* table : kTables) files.push_back(folder + table);
    return files;
  };
  const Pair pairs[] = {
      {"$B/comm2tbl game/gcomm.his c/", "$B/annconvert -o c2/ game/gcomm.his",
       tables("c/"), tables("c2/")},
      {"$B/view2tbl view.his v/", "$B/annconvert -o v2/ view.his", tables("v/"),
       tables("v2/")},
      {"$B/tbl2comm t/ theirs.his",
       "$B/annconvert -o ours.his t/",
       {"theirs.his"},
       {"ours.his"}},
      {"$B/tbl2view t/ theirs_gv.his",
       "$B/annconvert -t gvh -o ours_gv t/",
       {"theirs_gv.his"},
       {"ours_gv.his"}},
      {"$B/comm2rep game/gcomm.his theirs.txt",
       "$B/annconvert -o ours.txt game/gcomm.his",
       {"theirs.txt"},
       {"ours.txt"}},
      {"$B/view2rep view.his > theirs_gv.txt",
       "$B/annconvert view.his > ours_gv.txt",
       {"theirs_gv.txt"},
       {"ours_gv.txt"}},
      // The tables marked with the code page of the run, and its .cpg.
      {"ANNALS_CODEPAGE=cp866 $B/comm2tbl game/gcomm.his m/",
       "ANNALS_CODEPAGE=cp866 $B/annconvert -o m2/ game/gcomm.his",
       {"m/races.dbf", "m/planets.dbf", "m/shiptypes.dbf", "m/races.cpg"},
       {"m2/races.dbf", "m2/planets.dbf", "m2/shiptypes.dbf", "m2/races.cpg"}},
      {"ANNALS_CODEPAGE=koi8-r $B/comm2tbl game/gcomm.his k/",
       "$B/annconvert --codepage koi8-r -o k2/ game/gcomm.his",
       {"k/races.dbf", "k/races.cpg"},
       {"k2/races.dbf", "k2/races.cpg"}},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.convert);
    RunResult theirs = Shell("mkdir -p c v m k && " + pair.converter);
    ASSERT_EQ(theirs.exit_code, 0) << theirs.err;
    RunResult ours = Shell(pair.convert);
    ASSERT_EQ(ours.exit_code, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    for (size_t i = 0; i < pair.theirs.size(); ++i) {
      const std::string expected = Read(pair.theirs[i]);
      ASSERT_FALSE(expected.empty()) << pair.theirs[i];
      EXPECT_TRUE(Read(pair.ours[i]) == expected) << pair.ours[i];
    }
  }
}

// A planet owned by a race whose own row comes only in a later turn: the
// GalaxyView file names its owner from the whole name table, as TBL2VIEW's
// first pass over every race does. Races longer than the file's 20
// characters are stored under the cut name.
TEST_F(AnnconvertTest, GalaxyViewFileFindsOwnersOfLaterTurns) {
  GchBytes g;
  g.Str("Game").Str("Me").Int(2);
  g.Int(1).Int(2);
  g.Planet({.id = 1,
            .x = 1,
            .y = 2,
            .name = "Far",
            .size = 5,
            .owner = "Latecomers"});
  g.Planet({.id = 2,
            .x = 3,
            .y = 4,
            .name = "Near",
            .size = 7,
            .owner = "A race whose name is long"});
  g.Int(1).Race({.name = "A race whose name is long", .drive = 1});
  g.Int(2).Int(1);
  g.Planet({.id = 1,
            .x = 1,
            .y = 2,
            .name = "Far",
            .size = 5,
            .owner = "Latecomers"});
  g.Int(2).Race({.name = "Latecomers", .drive = 2});
  g.Race({.name = "A race whose name is long", .drive = 3});
  g.Int(0);
  WriteFile(dir_.File("late.his"), g.Data());
  RunResult r = Shell(
      "mkdir lt && $B/comm2tbl late.his lt/ && $B/tbl2view lt/ theirs.gv && "
      "$B/annconvert -t gvh -o ours.gv late.his && "
      "$B/annconvert -t gvh -o ours_from_tables.gv lt/");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string theirs = Read("theirs.gv");
  ASSERT_FALSE(theirs.empty());
  EXPECT_TRUE(Read("ours.gv") == theirs);
  EXPECT_TRUE(Read("ours_from_tables.gv") == theirs);
  // Turn 1's planet "Far" names its owner's entry, 1 ("Latecomers"), not
  // none: view2rep shows it under its owner's heading.
  RunResult shown = Shell("$B/view2rep ours.gv");
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("Report for Galaxy PLUS Unknown Turn 1\r\n"
                           "\r\nStatus of Players\r\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("Latecomers Planets\r\n\r\n"
                           "# X Y N S P I R P $ M C\r\n"
                           "- 1 2 Far 5 0 0 0 - 0 0 0\r\n"
                           "\r\nA race whose name is Planets"),
            std::string::npos)
      << shown.out;
}

// The reports of a game (here one file of every turn) become a
// Communicator file that annals lists as it lists the reports, that names
// the game and the player as their titles do, and that gives the same
// reports again.
TEST_F(AnnconvertTest, ReportsBecomeACommunicatorFileListedAsTheReports) {
  RunResult r = Convert({"reports.txt", "-t", "gch", "-o", "g.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* race : {"Terrans", "Red Giants", "Blue Nomads"}) {
    SCOPED_TRACE(race);
    RunResult from_reports =
        Shell(std::string("$B/annals /Ftxt /Ireports.txt '") + race + "'");
    RunResult from_file =
        Shell(std::string("$B/annals /Fgch /Ig.his '") + race + "'");
    ASSERT_EQ(from_reports.exit_code, 0) << from_reports.err;
    ASSERT_EQ(from_file.exit_code, 0) << from_file.err;
    EXPECT_NE(from_reports.out.find("\r\n6 "), std::string::npos);
    EXPECT_EQ(from_file.out, from_reports.out);
  }
  const std::string file = Read("g.his");
  EXPECT_EQ(file.substr(12, 22), std::string("\x06\x09"
                                             "Andromeda"
                                             "\x06\x07"
                                             "Terrans",
                                             20) +
                                     std::string("\x03\x06", 2));
  RunResult back = Convert({"-o", "back.txt", "g.his"});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_TRUE(Read("back.txt") == Read("reports.txt"));
}

// Names the tables and a GalaxyView file lack come from --game and
// --player; a source that names them keeps its own.
TEST_F(AnnconvertTest, NamesTheSourceLacksComeFromGameAndPlayer) {
  RunResult r = Convert(
      {"--game", "Nebula", "--player", "Red Giants", "-o", "named.his", "t/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Read("named.his").substr(12, 22),
            std::string("\x06\x06Nebula\x06\x0aRed Giants\x03\x06", 22));
  RunResult reports =
      Convert({"--game", "Nebula", "--player", "Red Giants", "view.his"});
  ASSERT_EQ(reports.exit_code, 0) << reports.err;
  const std::string title =
      "\r\n\"Red Giants\" Report for Galaxy PLUS Nebula Turn 3\r\n";
  EXPECT_EQ(reports.out.substr(0, title.size()), title);
  RunResult kept =
      Convert({"--game", "Nebula", "-o", "kept.his", "game/gcomm.his"});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_TRUE(Read("kept.his") == Read("game/gcomm.his"));
}

// A target that is its source is read whole before it is replaced.
TEST_F(AnnconvertTest, TargetMayBeItsOwnSource) {
  ASSERT_EQ(Shell("cp game/gcomm.his g.his && cp reports.txt r.txt && "
                  "cp -r t u")
                .exit_code,
            0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;  // each as it was
  };
  const Case cases[] = {
      {{"-o", "g.his", "g.his"}, {"g.his"}},
      {{"-o", "r.txt", "r.txt"}, {"r.txt"}},
      {{"-o", "u", "u/"}, {"u/races.dbf", "u/planets.dbf", "u/shiptypes.dbf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> before;
    for (const std::string& file : c.files) before.push_back(Read(file));
    RunResult r = Convert(c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_TRUE(Read(c.files[i]) == before[i]) << c.files[i];
    }
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_EQ(Leftovers("u"), std::vector<std::string>{});
}

// A source damaged after many turns ends the run with its message, and the
// target of every form, the source itself too, is left as it was, with no
// file of the run beside it.
TEST_F(AnnconvertTest, DamagedSourceLeavesTheTargetAsItWas) {
  const std::string whole = Read("game/gcomm.his");
  WriteFile(dir_.File("cut.his"), whole.substr(0, whole.size() / 2));
  WriteFile(dir_.File("old.his"), "old Communicator file");
  WriteFile(dir_.File("gv.his"), "old GalaxyView file");
  WriteFile(dir_.File("old.txt"), "old reports");
  ASSERT_EQ(Shell("cp -r t old && cp cut.his self.his").exit_code, 0);
  const std::string cut_line =
      "annconvert: cut.his: Runtime error 100 at cut.his, offset " +
      std::to_string(whole.size() / 2) + ". (read as far as turn ";
  struct Case {
    std::vector<std::string> args;
    std::string target;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", "old.his", "cut.his"}, "old.his", cut_line},
      {{"-o", "gv.his", "cut.his"}, "gv.his", cut_line},
      {{"-t", "gch", "-o", "gv.his", "cut.his"}, "gv.his", cut_line},
      {{"-o", "old.txt", "cut.his"}, "old.txt", cut_line},
      {{"-o", "old/", "cut.his"}, "old/races.dbf", cut_line},
      {{"-o", "self.his", "self.his"},
       "self.his",
       "annconvert: self.his: Runtime error 100 at self.his, offset " +
           std::to_string(whole.size() / 2) + ". (read as far as turn "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " to " + c.target);
    const std::string before = Read(c.target);
    RunResult r = Convert(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    EXPECT_NE(r.err.find(" records; nothing of it is taken as the whole "
                         "history)\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Read(c.target) == before);
  }
  for (const char* table : kTables) {
    EXPECT_TRUE(Read(std::string("old/") + table) ==
                Read(std::string("t/") + table));
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_EQ(Leftovers("old"), std::vector<std::string>{});
  // A folder the run was to make is not left behind.
  RunResult r = Convert({"-o", "new/", "cut.his"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(FileExists(dir_.File("new")));
}

// Without -t, the form of an existing target, else the one its name says.
TEST_F(AnnconvertTest, TargetFormComesFromTheTargetOrItsName) {
  ASSERT_EQ(Shell("mkdir folder && cp view.his old.his && "
                  "cp reports.txt old.rep && cp reports.txt names.his")
                .exit_code,
            0);
  const std::string gch("\xDE\xDA\xAD\x1B", 4);
  const std::string gvh("\x12[GV+ History file]", 19);
  const std::string txt("\r\nTerrans Report for Galaxy PLUS Andromeda Turn 3");
  struct Case {
    std::string target;
    std::string written;  // the file to look at
    std::string begins;   // its first bytes
  };
  const Case cases[] = {
      {"new.his", "new.his", gch},
      {"GCOMM.HIS", "GCOMM.HIS", gch},
      {"gv.his", "gv.his", gvh},
      {"sub/GV.HIS", "sub/GV.HIS", gvh},
      {"new.TXT", "new.TXT", txt},
      {"folder", "folder/races.dbf", std::string(1, '\x03')},
      {"tables/", "tables/races.dbf", std::string(1, '\x03')},
      {"folder/planets.dbf", "folder/planets.dbf", std::string(1, '\x03')},
      // Existing files, whatever their names say.
      {"old.his", "old.his", gvh},
      {"old.rep", "old.rep", txt},
      {"names.his", "names.his", txt},
  };
  ASSERT_EQ(Shell("mkdir sub").exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RunResult r = Convert({"-o", c.target, "game/gcomm.his"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Read(c.written).substr(0, c.begins.size()), c.begins);
  }
}

TEST_F(AnnconvertTest, UsageErrorsNameWhatIsWrong) {
  WriteFile(dir_.File("plain"), "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-t", "bin", "-o", "x", "t/"},
       "unknown target form \"bin\" (gch, gvh, dbf or txt)"},
      {{"--to=html", "t/"},
       "unknown target form \"html\" (gch, gvh, dbf or txt)"},
      {{"-o", "out.html", "t/"},
       "cannot tell the form of target \"out.html\" (give -t gch, gvh, dbf "
       "or txt)"},
      {{"-o", "plain", "t/"},
       "cannot tell the form of target \"plain\" (give -t gch, gvh, dbf or "
       "txt)"},
      {{"-t", "gch", "t/"},
       "a Communicator history file cannot go to standard output (give -o "
       "FILE)"},
      {{"-t", "dbf", "-o", "-", "t/"},
       "dBase history tables cannot go to standard output (give -o FILE)"},
      {{"-t", "dbf", "-o", "plain", "t/"},
       "target \"plain\" is a file; history tables go to a folder"},
      {{"-o", "x.his"}, "no source given"},
      {{"-t"}, "-t needs a form (gch, gvh, dbf or txt)"},
      {{"--game"}, "--game needs a name"},
      {{"--colour", "t/"}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = Convert(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "annconvert: " + c.message +
                         "\nTry 'annconvert --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(FileExists(dir_.File("x")));
  EXPECT_FALSE(FileExists(dir_.File("x.his")));
  EXPECT_EQ(Read("plain"), "x");
}

TEST_F(AnnconvertTest, SaysWhatItWroteAndRefusesAPipeForAHistoryFile) {
  RunResult r = Convert({"--verbose", "-o", "g.his", "reports.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "annconvert: names read as UTF-8 where valid, otherwise as CP437 "
            "(default)\n"
            "annconvert: wrote g.his (a Communicator history file) from "
            "reports.txt: 6 turns, 29 race records, 144 planet records, 6 "
            "ship types\n");
  ASSERT_EQ(Shell("mkfifo pipe.his").exit_code, 0);
  RunResult pipe = Convert({"-o", "pipe.his", "t/"});
  EXPECT_EQ(pipe.exit_code, 1);
  EXPECT_EQ(pipe.err,
            "annconvert: cannot write pipe.his: not a regular file, where a "
            "Communicator history file cannot be put\n");
}

// A target that cannot be written is named, in every form, before any of
// the source is read.
TEST_F(AnnconvertTest, TargetThatCannotBeWrittenIsNamed) {
  ASSERT_EQ(
      Shell("mkdir locked && chmod 555 locked && chmod -R a+rX .").exit_code,
      0);
  const char* targets[] = {"locked/x.his", "locked/gv.his", "locked/",
                           "locked/x.txt"};
  const char* named[] = {"locked/x.his", "locked/gv.his", "locked/races.dbf",
                         "locked/x.txt"};
  for (size_t i = 0; i < std::size(targets); ++i) {
    SCOPED_TRACE(targets[i]);
    RunOptions options;
    options.cwd = dir_.Path();
    options.unprivileged = true;
    RunResult r =
        RunBinary("annconvert", {"-o", targets[i], "game/gcomm.his"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("annconvert: cannot write ") + named[i] +
                         ": access denied\n");
  }
  EXPECT_EQ(ListDir(dir_.File("locked")), std::vector<std::string>{});
}

}  // namespace
}  // namespace annals::test
