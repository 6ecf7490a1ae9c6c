// End-to-end tests of anninfo and annexport, the programs that read a whole
// history of any form: sources cut short at every byte, the command lines
// they refuse, and their targets after a failure (left as they were) and
// when they are pipes or cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "binary/bin_records.h"
#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::FileExists;
using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::ScratchDir;
using test::Snapshot;
using test::WriteFile;

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

class HistoryToolsTest : public ::testing::Test {
 protected:
  // A small game in every form: game/ (Communicator file and binary
  // history), tables/, gv.his.
  void SetUp() override {
    std::filesystem::create_directory(dir_.File("game"));
    std::filesystem::create_directory(dir_.File("tables"));
    ASSERT_EQ(Tool("gengame", {"--quiet", "--turns", "2", "--races", "2",
                               "--planets", "3", "--ship-types", "1", "game"})
                  .code,
              0);
    ASSERT_EQ(Tool("comm2tbl", {"game/gcomm.his", "tables/"}).code, 0);
    ASSERT_EQ(Tool("tbl2view", {"tables/", "gv.his"}).code, 0);
  }

  ToolRun Tool(std::string_view program, const std::vector<std::string>& args,
               RunOptions options = {}) {
    options.cwd = dir_.Path();
    test::RunResult r = RunBinary(program, args, options);
    return {r.exit_code, r.out, r.err};
  }

  // A copy of `from` (a file or a folder) at `to`, with `file` of it (the
  // file itself, or one in the folder) cut to `cut` bytes.
  void CutCopy(const std::string& from, const std::string& to,
               const std::string& file, size_t cut) {
    std::filesystem::remove_all(dir_.File(to));
    if (file.empty()) {
      WriteFile(dir_.File(to), ReadFile(dir_.File(from)).substr(0, cut));
      return;
    }
    std::filesystem::copy(dir_.File(from), dir_.File(to));
    WriteFile(dir_.File(to + "/" + file),
              ReadFile(dir_.File(from + "/" + file)).substr(0, cut));
  }

  ScratchDir dir_;
};

TEST_F(HistoryToolsTest, SourcesCutAtEveryByteAreRefusedAndWriteNothing) {
  // The history files end inside a value wherever they are cut; a table
  // whose header counts more rows than it holds, and a binary history
  // file that ends inside a record, are damaged too. Only cuts that leave
  // whole records of the binary history (it has no count) and a table
  // without its end mark are whole sources.
  struct Case {
    std::string from;  // what is copied
    std::string file;  // the file cut (empty: `from` itself)
    size_t record;     // binary history: its record length
  };
  const Case cases[] = {
      {"game/gcomm.his", "", 0},
      {"gv.his", "", 0},
      {"game", "races.bin", BinRaceRecord::kEncodedLength},
      {"game", "planets.bin", BinPlanetRecord::kEncodedLength},
      {"game", "shiptype.bin", BinShipTypeRecord::kEncodedLength},
      {"tables", "races.dbf", 0},
      {"tables", "planets.dbf", 0},
      {"tables", "shiptypes.dbf", 0},
  };
  std::filesystem::create_directory(dir_.File("out"));
  ASSERT_EQ(Tool("annexport",
                 {"-q", "-t", "sqlite", "-o", "out/game.sqlite", "gv.his"})
                .code,
            0);
  WriteFile(dir_.File("out/races.csv"), "old races");
  WriteFile(dir_.File("out/all.jsonl"), "old lines");
  const auto old_targets = Snapshot(dir_.File("out"));
  for (const Case& c : cases) {
    std::string whole_file = c.file.empty() ? c.from : c.from + "/" + c.file;
    size_t size = ReadFile(dir_.File(whole_file)).size();
    std::string cut_name = c.file.empty() ? "cut" : "cut/" + c.file;
    // Forced forms: a cut file may no longer tell its form.
    std::string form = c.file.empty() ? (c.from == "gv.his" ? "gvh" : "gch")
                                      : (c.from == "game" ? "bin" : "dbf");
    for (size_t cut = 0; cut < size; ++cut) {
      // The tables are long and alike row by row: every third byte.
      if (form == "dbf" && cut % 3 != 0 && cut + 1 != size) continue;
      SCOPED_TRACE(whole_file + " cut at " + std::to_string(cut));
      CutCopy(c.from, "cut", c.file, cut);
      bool whole = c.record != 0 ? cut % c.record == 0
                                 : form == "dbf" && cut == size - 1;
      ToolRun info = Tool("anninfo", {"-q", "--form", form, "cut"});
      if (whole) {
        EXPECT_EQ(info.code, 0) << info.err;
        continue;
      }
      EXPECT_EQ(info.code, 1) << info.out;
      EXPECT_EQ(info.out, "") << "facts of a damaged source";
      EXPECT_EQ(info.err.rfind("anninfo: ", 0), 0u) << info.err;
      EXPECT_NE(info.err.find(cut_name), std::string::npos) << info.err;
      size_t at = info.err.find(", offset ");
      if (at != std::string::npos) {
        EXPECT_LE(std::stoul(info.err.substr(at + 9)), cut) << info.err;
      }
      // The exporter in every format: the message, and the old targets as
      // they were, with nothing beside them.
      if (cut % 7 != 0 && cut + 1 != size) continue;
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"-t", "sqlite", "-o", "out/game.sqlite"},
            std::vector<std::string>{"-o", "out/"},
            std::vector<std::string>{"-t", "jsonl", "-o", "out/all.jsonl"}}) {
        std::vector<std::string> command = args;
        command.insert(command.end(), {"-q", "--form", form, "cut"});
        ToolRun exported = Tool("annexport", command);
        EXPECT_EQ(exported.code, 1) << args[1];
        EXPECT_EQ(exported.err.rfind("annexport: ", 0), 0u) << exported.err;
        EXPECT_NE(exported.err.find(cut_name), std::string::npos)
            << exported.err;
        EXPECT_EQ(Snapshot(dir_.File("out")), old_targets) << args[1];
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(DamagedSourceTest, EveryProgramTellsTheSameRecordsReadBeforeTheDamage) {
  // Two turns of two planets and a race, cut inside the second planet of
  // turn 4, or inside its race: what was read whole is the same to a
  // program that passes over the planets (anninfo) as to those that read
  // them.
  test::GchBytes gch;
  gch.Str("Andromeda").Str("Terrans").Int(2);
  gch.Int(3).Int(2).Planet({.id = 1}).Planet({.id = 2});
  gch.Int(1).Race({.name = "Terrans"});
  gch.Int(4).Int(2).Planet({.id = 1});
  const size_t in_planet = gch.size() + 5;
  gch.Planet({.id = 2}).Int(1);
  const size_t in_race = gch.size() + 5;
  gch.Race({.name = "Terrans"}).Int(0);
  struct Case {
    size_t cut;
    std::string read;
  } cases[] = {
      {in_planet, "turn 4, 4 records"},
      {in_race, "turn 4, 5 records"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    WriteFile(dir.File("cut.his"), gch.Data().substr(0, c.cut));
    const std::string line =
        ": cut.his: Runtime error 100 at cut.his, offset " +
        std::to_string(c.cut) + ". (read as far as " + c.read +
        "; nothing of it is taken as the whole history)\n";
    RunOptions options;
    options.cwd = dir.Path();
    for (const char* program : {"anninfo", "annexport", "annatlas"}) {
      test::RunResult r = RunBinary(
          program, {"-q", "-o", std::string(program) + ".out", "cut.his"},
          options);
      EXPECT_EQ(r.exit_code, 1) << program;
      EXPECT_EQ(r.err, program + line);
    }
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"cut.his"}));
  }
}

// Tables damaged in their header or cut inside a record: refused by every
// program of our own with the old run-time error 100, the old page kept. A
// header no table has is refused by the lister too.
TEST_F(HistoryToolsTest, DamagedTablesAreRefusedByEveryProgram) {
  auto patch = [](std::string bytes, size_t at, std::string with) {
    return bytes.replace(at, with.size(), with);
  };
  const std::string races = ReadFile(dir_.File("tables/races.dbf"));
  const std::string planets = ReadFile(dir_.File("tables/planets.dbf"));
  const size_t drive_width = 32 + 2 * 32 + 16;  // races.dbf: DRIVE, 3rd
  struct Case {
    const char* what;
    std::string file;
    std::string bytes;
    bool broken_header;  // no writer makes it: the old programs read it as
                         // it stands, only the record's bytes counting
  } cases[] = {
      {"cut inside a record", "planets.dbf", planets.substr(0, 900), false},
      {"row count 4000000000", "races.dbf",
       patch(races, 4, std::string("\x00\x28\x6b\xee", 4)), false},
      {"header length 65535", "races.dbf",
       patch(races, 8, std::string("\xff\xff", 2)), false},
      {"record length 1", "races.dbf",
       patch(races, 10, std::string("\x01\x00", 2)), true},
      {"a field of width 0", "races.dbf",
       patch(races, drive_width, std::string("\x00", 1)), true},
  };
  WriteFile(dir_.File("atlas.html"), "old page");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.File("bad"));
    std::filesystem::copy(dir_.File("tables"), dir_.File("bad"));
    WriteFile(dir_.File("bad/" + c.file), c.bytes);
    const std::string message = "Runtime error 100 at bad/" + c.file;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"anninfo", "bad/"},
          std::vector<std::string>{"annexport", "-t", "jsonl", "bad/"},
          std::vector<std::string>{"annatlas", "-o", "atlas.html", "bad/"}}) {
      ToolRun r = Tool(command[0], {command.begin() + 1, command.end()});
      EXPECT_EQ(r.code, 1) << command[0];
      EXPECT_EQ(r.out, "") << command[0];
      EXPECT_EQ(r.err.rfind(command[0] + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(dir_.File("atlas.html")), "old page");
    // The old programs: the lister, and a converter of tables.
    ToolRun listed = Tool("annals", {"/Fdbf", "/Ibad/", "Terrans"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.out.find("Runtime error"), std::string::npos)
        << listed.out;
    if (c.broken_header) {
      ToolRun converted = Tool("tbl2comm", {"bad/", "out.his"});
      EXPECT_EQ(converted.out.find("Runtime error"), std::string::npos)
          << converted.out;
    }
  }
}

TEST_F(HistoryToolsTest, CommandLinesRefusedAsUsageErrors) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"anninfo", {}, "no source given"},
      {"anninfo", {"gv.his", "--player"}, "--player needs the name of a race"},
      {"anninfo", {"--frobnicate", "gv.his"}, "unknown option --frobnicate"},
      {"anninfo", {"--form", "xyz", "gv.his"}, "unknown form \"xyz\""},
      {"anninfo", {"--codepage", "cp999", "gv.his"}, "cp999"},
      {"anninfo", {"--json=yes", "gv.his"}, "--json takes no value"},
      {"anninfo", {"--verbose=no", "gv.his"}, "--verbose takes no value"},
      {"annexport", {}, "no source given"},
      {"annexport",
       {"--table", "races", "--player=", "gv.his"},
       "--player needs the name of a race"},
      {"annexport", {"-t", "xls", "-o", "x", "gv.his"}, "unknown format"},
      {"annexport", {"--table", "ships", "gv.his"}, "--table needs"},
      {"annexport", {"gv.his"}, "name a folder with -o DIR"},
      {"annexport", {"-t", "tsv", "-o", "-", "gv.his"}, "-o DIR"},
      {"annexport", {"-t", "sqlite", "gv.his"}, "-o FILE"},
      {"annexport", {"-t", "sqlite", "-o", "-", "gv.his"}, "-o FILE"},
      {"annexport", {"-t", "jsonl", "--bom", "gv.his"}, "--bom is for csv"},
      {"annexport",
       {"--bom=no", "--table", "races", "gv.his"},
       "--bom takes no value"},
      {"annexport",
       {"-t", "jsonl", "--overwrite", "gv.his"},
       "--overwrite is for sqlite"},
      {"annexport",
       {"-t", "sqlite", "--overwrite=yes", "-o", "x", "gv.his"},
       "--overwrite takes no value"},
      {"annexport", {"--verbose=no", "gv.his"}, "--verbose takes no value"},
      {"annexport", {"-t", "jsonl", "--form", "xyz", "gv.his"}, "xyz"},
      {"annexport", {"-t", "jsonl", "--codepage", "cp999", "gv.his"}, "cp999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.message);
    ToolRun r = Tool(c.program, c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    // One line that says what is wrong, one that points to --help.
    const std::string hint =
        "Try '" + c.program + " --help' for more information.\n";
    EXPECT_EQ(r.err.rfind(c.program + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    ASSERT_TRUE(r.err.ends_with("\n" + hint)) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - hint.size() - 1) << r.err;
  }
  EXPECT_EQ(ListDir(dir_.Path()),
            (std::vector<std::string>{"game", "gv.his", "tables"}));
  for (const char* program : {"anninfo", "annexport"}) {
    ToolRun help = Tool(program, {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program, 0), 0u);
    ToolRun version = Tool(program, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out,
              std::string(program) + " (Galaxy PLUS history tools) 1.00\n");
  }
}

// The programs that read a whole history share one scan of the command
// line: the same spellings of help, quiet, values and "--".
TEST_F(HistoryToolsTest, EveryProgramTakesTheSameSpellingsOfItsOptions) {
  std::filesystem::copy_file(dir_.File("gv.his"), dir_.File("-gv.his"));
  struct Program {
    std::string name;
    std::vector<std::string> args;  // before the source, to standard output
  };
  const Program programs[] = {
      {"anninfo", {}},
      {"annexport", {"--table", "races"}},
      {"annatlas", {}},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    for (const char* help : {"--help", "-h", "-?", "/?"}) {
      ToolRun r = Tool(p.name, {help});
      EXPECT_EQ(r.code, 0) << help << r.err;
      EXPECT_EQ(r.out.rfind("Usage: " + p.name + " ", 0), 0u) << help;
      EXPECT_EQ(r.err, "") << help;
    }
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args = p.args;
      args.insert(args.end(), more.begin(), more.end());
      return Tool(p.name, args);
    };
    // Each spelling against the run it stands for (the page is long: its
    // bytes are compared, not shown).
    const ToolRun plain = with({"gv.his"});
    const ToolRun cp437 = with({"--codepage", "cp437", "gv.his"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(cp437.code, 0) << cp437.err;
    if (p.name != "annexport") {
      ASSERT_NE(plain.out, cp437.out) << "the code page is not said";
    }
    struct Spelling {
      std::vector<std::string> args;
      const ToolRun& like;
    };
    const Spelling spellings[] = {
        {{"-q", "gv.his"}, plain},
        {{"--quiet", "--form=gvh", "gv.his"}, plain},
        {{"--form", "gvh", "--codepage=cp437", "gv.his"}, cp437},
        {{"--encoding", "cp437", "--", "gv.his"}, cp437},
    };
    for (const Spelling& spelling : spellings) {
      ToolRun r = with(spelling.args);
      EXPECT_EQ(r.code, 0) << spelling.args[0] << r.err;
      EXPECT_TRUE(r.out == spelling.like.out) << spelling.args[0];
    }
    // After "--" a source may begin with "-", and "/?" is a source.
    ToolRun dashed = with({"--", "-gv.his"});
    EXPECT_EQ(dashed.code, 0) << dashed.err;
    if (p.name == "annexport") {
      EXPECT_EQ(dashed.out, plain.out);
    } else {
      EXPECT_NE(dashed.out.find("-gv.his"), std::string::npos);
    }
    ToolRun named = with({"--", "/?"});
    EXPECT_EQ(named.code, 1);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err, p.name + ": /?: no such file or folder\n");
    ToolRun usage = with({"--quiet=yes", "gv.his"});
    EXPECT_EQ(usage.code, 2) << usage.err;
    EXPECT_EQ(usage.err.rfind(p.name + ": --quiet takes no value\n", 0), 0u)
        << usage.err;
  }
}

// anninfo -o: the facts of either shape in the file named, put in place
// only after the whole source was read; never over a file it reads.
TEST_F(HistoryToolsTest, AnninfoWritesItsFactsToTheFileNamed) {
  for (const char* json : {"", "--json"}) {
    SCOPED_TRACE(json);
    std::vector<std::string> args = {"game/gcomm.his"};
    if (*json) args.insert(args.begin(), json);
    const ToolRun shown = Tool("anninfo", args);
    ASSERT_EQ(shown.code, 0) << shown.err;
    ASSERT_NE(shown.out.find("gcomm.his"), std::string::npos);
    WriteFile(dir_.File("facts"), "old facts");
    for (const std::vector<std::string>& target :
         {std::vector<std::string>{"-o", "facts"},
          std::vector<std::string>{"--output=facts"},
          std::vector<std::string>{"-ofacts"}}) {
      std::vector<std::string> command = target;
      command.insert(command.end(), args.begin(), args.end());
      ToolRun r = Tool("anninfo", command);
      EXPECT_EQ(r.code, 0) << target[0] << r.err;
      EXPECT_EQ(r.out, "") << target[0];
      EXPECT_EQ(r.err, "") << target[0];
      EXPECT_EQ(ReadFile(dir_.File("facts")), shown.out) << target[0];
      WriteFile(dir_.File("facts"), "old facts");
    }
    std::vector<std::string> dash = {"-o", "-"};
    dash.insert(dash.end(), args.begin(), args.end());
    EXPECT_EQ(Tool("anninfo", dash).out, shown.out);
  }
  EXPECT_EQ(ReadFile(dir_.File("facts")), "old facts");

  // A source cut short, a target that is a file of the source, a target in
  // a folder that does not exist: the message, exit code 1, and every file
  // as it was, with nothing beside it.
  WriteFile(dir_.File("cut.his"),
            ReadFile(dir_.File("game/gcomm.his")).substr(0, 100));
  ASSERT_EQ(::symlink("races.dbf", dir_.File("tables/link").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", "facts", "cut.his"}, "anninfo: cut.his: Runtime error 100"},
      {{"-o", "facts", "--json", "cut.his"},
       "anninfo: cut.his: Runtime error 100"},
      {{"-o", "GV.HIS", "gv.his"},
       "anninfo: Cannot write GV.HIS: it is gv.his, which is being read\n"},
      {{"-o", "tables/link", "tables/"},
       "anninfo: Cannot write tables/link: it is tables/races.dbf, which is "
       "being read\n"},
      {{"-o", "./game/names.txt", "game/races.bin"},
       "anninfo: Cannot write ./game/names.txt: it is game/names.txt"},
      {{"-o", "nowhere/facts", "gv.his"},
       "anninfo: Cannot write nowhere/facts: no such folder\n"},
  };
  const auto before = Snapshot(dir_.Path());
  for (const Case& c : cases) {
    ToolRun r = Tool("anninfo", c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(Snapshot(dir_.Path()), before) << c.message;
  }
  // A folder the user may not write (an unprivileged run: root writes
  // anywhere).
  std::filesystem::create_directory(dir_.File("ro"));
  WriteFile(dir_.File("ro/facts"), "old facts");
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  RunOptions nobody;
  nobody.unprivileged = true;
  ToolRun denied = Tool("anninfo", {"-o", "ro/facts", "gv.his"}, nobody);
  EXPECT_EQ(denied.code, 1) << denied.err;
  EXPECT_EQ(denied.err.rfind("anninfo: Cannot write ro/facts: ", 0), 0u)
      << denied.err;
  EXPECT_EQ(ListDir(dir_.File("ro")), std::vector<std::string>{"facts"});
  EXPECT_EQ(ReadFile(dir_.File("ro/facts")), "old facts");
  for (const char* empty : {"-o", "--output="}) {
    std::vector<std::string> args = {empty};
    if (std::string_view(empty) == "-o") args.push_back("");
    args.push_back("gv.his");
    ToolRun r = Tool("anninfo", args);
    EXPECT_EQ(r.code, 2) << empty;
    EXPECT_NE(r.err.find("needs a file name"), std::string::npos) << r.err;
  }
}

// A form forced on a source of another form is refused by its content,
// before anything is read or written, by every program that takes --form.
TEST_F(HistoryToolsTest, AFormForcedOnAnotherFormIsRefusedByName) {
  struct Case {
    std::string form;
    std::string source;
    std::string message;
  };
  const Case cases[] = {
      {"gvh", "game/gcomm.his",
       "game/gcomm.his: not a GalaxyView history file (looks like a "
       "Communicator history file)"},
      {"gch", "gv.his",
       "gv.his: not a Communicator history file (looks like a GalaxyView "
       "history file)"},
      {"gch", "tables/races.dbf",
       "tables/races.dbf: not a Communicator history file (looks like dBase "
       "history tables)"},
      {"dbf", "game/",
       "game/: not a folder of dBase history tables (a folder holding a "
       "binary history)"},
      {"dbf", "gv.his",
       "gv.his: not a folder of dBase history tables (looks like a "
       "GalaxyView history file)"},
  };
  WriteFile(dir_.File("old"), "old target");
  const auto before = Snapshot(dir_.Path());
  for (const Case& c : cases) {
    for (const std::string program : {"anninfo", "annexport", "annatlas"}) {
      SCOPED_TRACE(program + " --form " + c.form + " " + c.source);
      std::vector<std::string> args = {"--form", c.form, "-o", "old", c.source};
      if (program == "annexport") {
        args.insert(args.begin(), {"-t", "jsonl"});
      }
      ToolRun r = Tool(program, args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, program + ": " + c.message + "\n");
      EXPECT_EQ(Snapshot(dir_.Path()), before);
    }
  }
  // The form each source is of still reads.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--form", "gch", "game/gcomm.his"},
        std::vector<std::string>{"--form", "gvh", "gv.his"},
        std::vector<std::string>{"--form", "dbf", "tables/races.dbf"},
        std::vector<std::string>{"--form", "bin", "game/"}}) {
    ToolRun r = Tool("anninfo", args);
    EXPECT_EQ(r.code, 0) << args[2] << r.err;
  }
}

TEST_F(HistoryToolsTest, ATargetThatIsAFileOfTheSourceIsRefused) {
  // Through another spelling, letter case or a link: the export would
  // replace the history it reads.
  ASSERT_EQ(::symlink("races.dbf", dir_.File("tables/planets.csv").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--table", "races", "-o", "gv.his", "gv.his"},
       "Cannot write gv.his: it is gv.his"},
      {{"-t", "sqlite", "-o", "./GV.HIS", "gv.his"}, "Cannot write ./GV.HIS"},
      {{"-t", "jsonl", "-o", "game/names.txt", "--form", "bin", "game/"},
       "it is game/names.txt"},
      {{"-o", "tables", "tables/"}, "Cannot write tables/planets.csv"},
  };
  const auto before = Snapshot(dir_.Path());
  for (const Case& c : cases) {
    ToolRun r = Tool("annexport", c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir_.Path()), before) << c.message;
  }
  // The atlas page likewise.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "GV.HIS", "gv.his"},
        std::vector<std::string>{"-o", "tables/planets.dbf", "tables"}}) {
    ToolRun r = Tool("annatlas", args);
    EXPECT_EQ(r.code, 1) << args[1];
    EXPECT_NE(r.err.find("annatlas: cannot write " + args[1] + ": it is "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Snapshot(dir_.Path()), before) << args[1];
  }
}

TEST_F(HistoryToolsTest, TargetsThatCannotBeWrittenOrAreNotFiles) {
  // A folder the user may not write (an unprivileged run: root writes
  // anywhere): the message names the target and nothing changes.
  std::filesystem::create_directory(dir_.File("ro"));
  WriteFile(dir_.File("ro/races.csv"), "old races");
  WriteFile(dir_.File("ro/game.sqlite"), "old database");
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  const auto before = Snapshot(dir_.File("ro"));
  RunOptions nobody;
  nobody.unprivileged = true;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "ro/", "gv.his"},
        std::vector<std::string>{"-t", "sqlite", "-o", "ro/game.sqlite",
                                 "gv.his"},
        std::vector<std::string>{"--table", "races", "-o", "ro/races.csv",
                                 "gv.his"}}) {
    ToolRun r = Tool("annexport", args, nobody);
    EXPECT_EQ(r.code, 1) << args[1] << r.err;
    EXPECT_EQ(r.err.rfind("annexport: Cannot write ro/", 0), 0u) << r.err;
    EXPECT_EQ(Snapshot(dir_.File("ro")), before);
  }
  // One table into a folder: its file there. A folder for every table as
  // JSON Lines, or for a database, is refused.
  std::filesystem::create_directory(dir_.File("folder"));
  EXPECT_EQ(
      Tool("annexport", {"--table", "races", "-o", "folder", "gv.his"}).code,
      0);
  EXPECT_EQ(Tool("annexport", {"-t", "jsonl", "--table", "planets", "-o",
                               "folder/", "gv.his"})
                .code,
            0);
  EXPECT_EQ(ListDir(dir_.File("folder")),
            (std::vector<std::string>{"planets.jsonl", "races.csv"}));
  EXPECT_EQ(ReadFile(dir_.File("folder/races.csv")),
            Tool("annexport", {"--table", "races", "gv.his"}).out);
  for (const char* format : {"jsonl", "sqlite"}) {
    ToolRun r = Tool("annexport", {"-t", format, "-o", "folder", "gv.his"});
    EXPECT_EQ(r.code, 1) << format;
    EXPECT_EQ(r.err.rfind("annexport: Cannot write folder: a folder (", 0), 0u)
        << r.err;
  }
  EXPECT_EQ(ListDir(dir_.File("folder")).size(), 2u);
  // A folder that does not exist in a folder that does not exist either
  // (a missing folder alone is made).
  ToolRun missing = Tool("annexport", {"-o", "nowhere/deeper/", "gv.his"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err,
            "annexport: Cannot write into nowhere/deeper/: no such folder "
            "nowhere/ (the folder -o names is made, not the folders above "
            "it)\n");
  EXPECT_FALSE(FileExists(dir_.File("nowhere")));

  // A pipe is written through; a database is not a stream and is refused,
  // leaving the pipe alone.
  ASSERT_EQ(::mkfifo(dir_.File("pipe").c_str(), 0666), 0);
  std::string through;
  RunOptions reader;
  reader.while_running = [&](int) { through = ReadFile(dir_.File("pipe")); };
  ToolRun piped =
      Tool("annexport", {"--table", "races", "-o", "pipe", "gv.his"}, reader);
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(through, Tool("annexport", {"--table", "races", "gv.his"}).out);
  EXPECT_EQ(through.rfind("turn,name,drive,", 0), 0u) << through;
  ToolRun database =
      Tool("annexport", {"-t", "sqlite", "-o", "pipe", "gv.his"});
  EXPECT_EQ(database.code, 1);
  EXPECT_NE(database.err.find("pipe"), std::string::npos) << database.err;
  struct stat st {};
  ASSERT_EQ(::lstat(dir_.File("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Standard output that cannot be written is a failure, not a success.
  RunOptions full;
  full.stdout_path = "/dev/full";
  for (const char* program : {"anninfo", "annexport"}) {
    std::vector<std::string> args = {"gv.his"};
    if (std::string_view(program) == "annexport") {
      args = {"-t", "jsonl", "gv.his"};
    }
    ToolRun r = Tool(program, args, full);
    EXPECT_EQ(r.code, 1) << program;
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
  }
}

TEST_F(HistoryToolsTest, AnEmptyListingPointsToTheClosestNamesAndAnninfo) {
  // Standard output and the exit code stay those of the old program; the
  // hint goes to standard error, only when no turn was listed.
  ToolRun wrong = Tool("annals", {"/Fgch", "/Igame/gcomm.his", "red giants"});
  EXPECT_EQ(wrong.code, 0);
  EXPECT_EQ(wrong.out, test::Crlf("Race red giants History\n\n"
                                  "T D W S C P I # R V\n\n"));
  EXPECT_EQ(wrong.err,
            "annals: no race named \"red giants\" was found in turns 0 to "
            "9999\n"
            "annals: the closest names are \"Red Giants\" and \"Terrans\"\n"
            "annals: \"anninfo --form gch game/gcomm.his\" lists every race "
            "of the history with its turns\n");
  ToolRun right = Tool("annals", {"/Fgch", "/Igame/gcomm.his", "Red Giants"});
  EXPECT_EQ(right.code, 0);
  EXPECT_EQ(right.err, "");
  EXPECT_NE(right.out.find("\r\n3 "), std::string::npos) << right.out;
  // Over the tables too, with the folder as anninfo takes it.
  ToolRun tables = Tool("annals", {"/Fdbf", "/Itables/", "Terran"});
  EXPECT_NE(tables.err.find("the closest names are \"Terrans\""),
            std::string::npos)
      << tables.err;
  EXPECT_NE(tables.err.find("\"anninfo --form dbf tables/\""),
            std::string::npos)
      << tables.err;
}

// The hints of an empty or failed listing hold in every form: the turns of
// the race asked for, the quoted name with blanks, and, for a missing or
// wrong format word, what the source looks like with the command that
// lists the race, which works when pasted.
TEST_F(HistoryToolsTest, AnnalsHintsInEveryForm) {
  const struct {
    std::string form;   // the right format word
    std::string path;   // after /I
    std::string wrong;  // a format word that fails on the source
    std::string looks_like;
  } cases[] = {
      {"gch", "game/gcomm.his", "gvh",
       "game/gcomm.his looks like a Communicator history file"},
      {"gvh", "gv.his", "gch", "gv.his looks like a GalaxyView history file"},
      {"dbf", "tables/", "gch", "tables/ looks like dBase history tables"},
      {"bin", "game/", "dbf", "game/ looks like a binary history"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string f = "/F" + c.form, i = "/I" + c.path;
    const std::string anninfo = "annals: \"anninfo --form " + c.form + " " +
                                c.path +
                                "\" lists every race of the history with "
                                "its turns\n";
    EXPECT_EQ(Tool("annals", {f, i, "Terrans", "10", "20"}).err,
              "annals: no race named \"Terrans\" was found in turns 10 to "
              "20\n"
              "annals: Terrans is in turns 3 to 4\n" +
                  anninfo);
    EXPECT_EQ(Tool("annals", {f, i, "Red", "Giants"}).err,
              "annals: no race named \"Red\" was found in turns 0 to 9999\n"
              "annals: \"Giants\" was taken for the first turn; a name with "
              "blanks is typed in quotes: annals " +
                  f + " " + i + " 'Red Giants'\n" + anninfo);
    const std::string command = "annals " + f + " " + i + " Terrans";
    ToolRun none = Tool("annals", {i, "Terrans"});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.err,
              "annals: no format was given; annals reads /Fgch, /Fgvh, "
              "/Fdbf, /Fbin and /Ftxt\n"
              "annals: " +
                  c.looks_like + ": " + command + "\n");
    ToolRun wrong = Tool("annals", {"/F" + c.wrong, i, "Terrans"});
    EXPECT_NE(wrong.code, 0) << wrong.out;
    EXPECT_EQ(wrong.err, "annals: " + c.looks_like + ": " + command + "\n")
        << wrong.out;
    test::RunResult pasted =
        test::RunShell("PATH=$B:$PATH; " + command, dir_.Path());
    EXPECT_EQ(pasted.exit_code, 0);
    EXPECT_NE(pasted.out.find("\r\n3 "), std::string::npos) << pasted.out;
  }
}

// A name stored in bytes that are not UTF-8 is shown decoded; the command
// anninfo and annals' hint give for it lists the race when pasted.
TEST_F(HistoryToolsTest, CommandsShownForNamesNotStoredAsUtf8WorkWhenPasted) {
  for (const char* table : {"races.dbf", "planets.dbf"}) {
    std::string bytes = ReadFile(dir_.File(std::string("tables/") + table));
    for (size_t at; (at = bytes.find("Red Giants")) != std::string::npos;) {
      bytes.replace(at, 10, "Red\xFFGiants");
    }
    WriteFile(dir_.File(std::string("tables/") + table), bytes);
  }
  auto last_line = [](const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    size_t start = text.rfind('\n', end);
    return text.substr(start + 1, end - start);
  };
  ToolRun info = Tool("anninfo", {"tables/"});
  ASSERT_EQ(info.code, 0) << info.err;
  std::string from_info = last_line(info.out);
  size_t at =
      from_info.find("ANNALS_CODEPAGE=cp437 annals /Fdbf /Itables/ 'Red");
  ASSERT_NE(at, std::string::npos) << info.out;
  from_info.erase(0, at);

  // The shown name typed as it is finds nothing; the hint says what does.
  ToolRun typed = Tool("annals", {"/Fdbf", "/Itables/", "Red\u00a0Giants"});
  EXPECT_EQ(typed.out.find("\r\n3 "), std::string::npos) << typed.out;
  at = typed.err.find(", type ");
  ASSERT_NE(at, std::string::npos) << typed.err;
  std::string from_hint =
      last_line(typed.err.substr(0, typed.err.find('\n', at)));
  from_hint.erase(0, from_hint.find(", type ") + 7);
  EXPECT_EQ(from_hint, from_info);

  for (const std::string& command : {from_info, from_hint}) {
    test::RunResult pasted =
        test::RunShell("PATH=$B:$PATH; " + command, dir_.Path());
    EXPECT_EQ(pasted.exit_code, 0) << command;
    EXPECT_NE(pasted.out.find("\r\n3 "), std::string::npos) << command << "\n"
                                                            << pasted.out;
  }
}

// Paths and names in messages reach the terminal with their control
// characters escaped and their quotation marks too where they are quoted.
TEST_F(HistoryToolsTest, MessagesEscapeControlCharacters) {
  std::string bytes = ReadFile(dir_.File("tables/races.dbf"));
  size_t at = bytes.find("Red Giants");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 10, "R\t\x1b[31m\"G\"");
  WriteFile(dir_.File("tables/races.dbf"), bytes);
  struct Case {
    std::vector<std::string> command;
    std::string shown;  // what the message must hold
  } cases[] = {
      {{"anninfo", "miss\x1b[31ming\nfile"}, "miss\\x1B[31ming\\nfile"},
      {{"annexport", "-t", "jsonl", "miss\x1b[31ming"}, "miss\\x1B[31ming"},
      {{"annatlas", "miss\x1b[31ming"}, "miss\\x1B[31ming"},
      {{"annals", "/Fdbf", "/Itables/", "R G"}, "\"R\\t\\x1B[31m\\\"G\\\"\""},
      {{"annals", "/Fdbf", "/Itables/", "a\x1b\"b"}, "\"a\\x1B\\\"b\""},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool(c.command[0], {c.command.begin() + 1, c.command.end()});
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\t'), std::string::npos) << r.err;
    for (size_t line = 0; line < r.err.size();) {
      size_t end = r.err.find('\n', line);
      EXPECT_TRUE(
          r.err.substr(line, end - line).starts_with(c.command[0] + ": "))
          << r.err;
      line = end + 1;
    }
  }
}

// A C1 control or a bidirectional mark in a name (U+009B starts an escape
// sequence, U+202E turns the text after it around) is escaped wherever the
// name reaches a terminal, in a form that bash reads back to the name's
// bytes when pasted; data keeps the name's exact bytes.
TEST_F(HistoryToolsTest, HiddenCharactersOfNamesAreEscapedOnTheTerminal) {
  const std::string giants = "R\u202eGiants";  // as long as "Red Giants"
  const std::string terrans = "T\u009brans";   // as long as "Terrans"
  for (const char* table : {"races.dbf", "planets.dbf"}) {
    std::string path = dir_.File(std::string("tables/") + table);
    std::string bytes = ReadFile(path);
    for (size_t at; (at = bytes.find("Red Giants")) != std::string::npos;) {
      bytes.replace(at, 10, giants);
    }
    for (size_t at; (at = bytes.find("Terrans")) != std::string::npos;) {
      bytes.replace(at, 7, terrans);
    }
    WriteFile(path, bytes);
  }
  std::filesystem::create_directory(dir_.File("named"));
  ASSERT_EQ(Tool("gengame", {"--quiet", "--turns", "2", "--races", "2",
                             "--game", "G\u202eame\u009b", "named"})
                .code,
            0);
  auto holds_hidden = [](const std::string& text) {
    return text.find("\u202e") != std::string::npos ||
           text.find("\u009b") != std::string::npos;
  };

  ToolRun info = Tool("anninfo", {"tables/"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_FALSE(holds_hidden(info.out)) << info.out;
  EXPECT_NE(info.out.find("\n$'T\\xc2\\x9brans'            3      4      2\n"
                          "$'R\\xe2\\x80\\xaeGiants'      3      4      2\n"),
            std::string::npos)
      << info.out;
  ToolRun game = Tool("anninfo", {"named/gcomm.his"});
  EXPECT_NE(game.out.find("\nGame:        G\\u202Eame\\u009B\n"),
            std::string::npos)
      << game.out;
  ToolRun hint = Tool("annals", {"/Fdbf", "/Itables/", "R Giants"});
  EXPECT_NE(hint.err.find("annals: the closest names are \"R\\u202EGiants\" "
                          "and \"T\\u009Brans\"\n"),
            std::string::npos)
      << hint.err;
  EXPECT_FALSE(holds_hidden(hint.err)) << hint.err;

  // The word shown, pasted into bash in the C locale, is the name again.
  test::RunResult pasted = test::RunShell(
      "export LC_ALL=C; $B/annals /Fdbf /Itables/ $'R\\xe2\\x80\\xaeGiants' 3 "
      "3",
      dir_.Path());
  EXPECT_EQ(pasted.exit_code, 0);
  EXPECT_NE(pasted.out.find("\r\n3 1.00"), std::string::npos) << pasted.out;

  // Data keeps the bytes.
  ToolRun json = Tool("anninfo", {"--json", "tables/"});
  EXPECT_NE(json.out.find("{\"name\":\"" + giants + "\""), std::string::npos)
      << json.out;
  ToolRun game_json = Tool("anninfo", {"--json", "named/gcomm.his"});
  EXPECT_NE(game_json.out.find("\"game\":\"G\u202eame\u009b\""),
            std::string::npos)
      << game_json.out;
  ASSERT_EQ(
      Tool("annexport", {"--table", "races", "-o", "races.csv", "tables/"})
          .code,
      0);
  std::string csv = ReadFile(dir_.File("races.csv"));
  EXPECT_NE(csv.find("\n3," + terrans + ","), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n3," + giants + ","), std::string::npos) << csv;
}

// A target that cannot be written: the message names it and says why.
TEST_F(HistoryToolsTest, TargetFailuresSayWhy) {
  std::filesystem::create_directory(dir_.File("folder"));
  std::filesystem::create_directory(dir_.File("ro"));
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(::symlink("missing/atlas.html", dir_.File("dangle").c_str()), 0);
  WriteFile(dir_.File("existing.txt"), "old");
  // A device of our own that is always full, as /dev/full is.
  ASSERT_EQ(::mknod(dir_.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)),
            0);
  const std::string long_name(262, 'a');
  RunOptions plain, nobody, small, full_out;
  nobody.unprivileged = true;
  small.file_size_limit = 2000;
  full_out.stdout_path = dir_.File("full");
  struct Case {
    std::vector<std::string> command;
    RunOptions* options;
    std::string message;
  } cases[] = {
      {{"annatlas", "-o", "folder", "gv.his"},
       &plain,
       "annatlas: cannot write folder: it is a folder"},
      {{"annatlas", "-o", "dangle", "gv.his"},
       &plain,
       "annatlas: cannot write dangle: no such folder"},
      {{"annatlas", "-o", "ro/atlas.html", "gv.his"},
       &nobody,
       "annatlas: cannot write ro/atlas.html: access denied"},
      {{"annatlas", "-o", "big.html", "gv.his"},
       &small,
       "annatlas: cannot write big.html: file too large"},
      {{"annatlas", "gv.his"},
       &full_out,
       "annatlas: Cannot write standard output: no space left on device"},
      {{"annexport", "-t", "jsonl", "-o", long_name, "gv.his"},
       &plain,
       "annexport: Cannot write " + long_name + ": name too long"},
      {{"annexport", "-t", "sqlite", "-o", long_name, "gv.his"},
       &plain,
       "annexport: Cannot write " + long_name + ": name too long"},
      {{"annexport", "-t", "sqlite", "-o", "ro/game.sqlite", "gv.his"},
       &nobody,
       "annexport: Cannot write ro/game.sqlite: access denied"},
      {{"annexport", "-o", "existing.txt", "gv.his"},
       &plain,
       "annexport: Cannot write into existing.txt: not a folder"},
      {{"annexport", "-t", "jsonl", "-o", "full", "gv.his"},
       &plain,
       "annexport: Cannot write full: no space left on device"},
      {{"annexport", "-t", "jsonl", "gv.his"},
       &full_out,
       "annexport: Cannot write standard output: no space left on device"},
      {{"annexport", "-t", "jsonl", "-o", "big.jsonl", "gv.his"},
       &small,
       "annexport: Cannot write big.jsonl: file too large"},
      {{"gengame", "--quiet", "big"},
       &small,
       "gengame: big/gcomm.his: file too large"},
      {{"anninfo", "gv.his"},
       &full_out,
       "anninfo: Cannot write standard output: no space left on device"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool(c.command[0], {c.command.begin() + 1, c.command.end()},
                     *c.options);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
  EXPECT_EQ(ReadFile(dir_.File("existing.txt")), "old");
  EXPECT_FALSE(FileExists(dir_.File("big.html")));
  EXPECT_FALSE(FileExists(dir_.File("big.jsonl")));
}

// A damaged source and a target that cannot be written in the same run:
// the fault met first is told, in the words of its side, and the other is
// not named. anninfo and annatlas write only after the whole source was
// read, so the source is told; annexport writes its rows as it reads, so
// its target fails first.
TEST_F(HistoryToolsTest, SourceAndTargetFaultsInOneRunAreToldApart) {
  ASSERT_EQ(Tool("gengame", {"--quiet", "big"}).code, 0);
  const std::string whole = ReadFile(dir_.File("big/gcomm.his"));
  const std::string cut = std::to_string(whole.size() - 20);
  WriteFile(dir_.File("late.his"), whole.substr(0, whole.size() - 20));
  const std::string damaged =
      ": late.his: Runtime error 100 at late.his, offset " + cut + ".";
  struct Case {
    std::vector<std::string> command;
    std::string message;  // the start of standard error, all of its line
  } cases[] = {
      {{"anninfo", "-o", "out", "late.his"}, "anninfo" + damaged},
      {{"annatlas", "-o", "out", "late.his"}, "annatlas" + damaged},
      {{"annexport", "-t", "jsonl", "-o", "out", "late.his"},
       "annexport: Cannot write out: file too large\n"},
      // The same targets with the whole source: the target is told.
      {{"anninfo", "-o", "out", "big/gcomm.his"},
       "anninfo: Cannot write out: file too large\n"},
      {{"annatlas", "-o", "out", "big/gcomm.his"},
       "annatlas: cannot write out: file too large\n"},
  };
  RunOptions small;
  small.file_size_limit = 512;  // less than any of the three writes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command.back());
    ToolRun r =
        Tool(c.command[0], {c.command.begin() + 1, c.command.end()}, small);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    // One message: the side not at fault is not named.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(FileExists(dir_.File("out")));
  }
}

// Text reports that cannot be read whole are refused by anninfo and
// annexport, naming the line; annals reads them as it always did.
TEST_F(HistoryToolsTest, DamagedReportsAreRefused) {
  ASSERT_EQ(Tool("comm2rep", {"game/gcomm.his", "report.txt"}).code, 0);
  const std::string report = ReadFile(dir_.File("report.txt"));
  const size_t heading = report.find("N D W S C P I # R V\r\n");
  ASSERT_NE(heading, std::string::npos);
  const size_t race = heading + 21;
  const size_t race_end = report.find("\r\n", race);
  const std::string line_number = std::to_string(
      std::count(report.begin(), report.begin() + race, '\n') + 1);
  auto with_race_line = [&](const std::string& line) {
    return report.substr(0, race) + line + report.substr(race_end);
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> form;  // forced form, if any
    std::string message;
  } cases[] = {
      {"cut short",
       with_race_line("Vulcans 1 1 1 1 10"),
       {},
       "line " + line_number + ": a race line of 6 fields"},
      {"a word that is no number",
       with_race_line("Foo 1 x 1 1 1000 1000 1 P 10 *"),
       {},
       "line " + line_number + ": field 3 of the race line, \"x\""},
      {"no title",
       ReadFile(dir_.File("game/planets.bin")),
       {"--form", "txt"},
       "not a file of turn reports"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_.File("bad.txt"), c.bytes);
    for (const char* program : {"anninfo", "annexport"}) {
      std::vector<std::string> args = c.form;
      if (std::string_view(program) == "annexport") {
        args.insert(args.end(), {"-t", "jsonl"});
      }
      args.push_back("bad.txt");
      ToolRun r = Tool(program, args);
      EXPECT_EQ(r.code, 1) << program;
      EXPECT_EQ(r.out, "") << program;
      EXPECT_EQ(r.err.rfind(std::string(program) + ": bad.txt: ", 0), 0u)
          << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  WriteFile(dir_.File("bad.txt"), cases[0].bytes);
  ToolRun listed = Tool("annals", {"/Ftxt", "/Ibad.txt", "Vulcans"});
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("\r\n3 1.00 1.00 1.00 1.00 10.00 0.00 0 ? 0.00"),
            std::string::npos)
      << listed.out;
}

}  // namespace
}  // namespace annals
