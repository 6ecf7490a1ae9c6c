// Fault tests of the built programs: sources cut short at every byte, a
// full disk while a target is written, standard output that cannot be
// written, and targets in directories that cannot be written or do not
// exist. Whatever goes wrong, a program ends with its own message and exit
// code (never a signal), and the user's existing files stay as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bin_bytes.h"
#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::Crlf;
using test::FileExists;
using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// The last line of a program's output, without its line end.
std::string LastLine(const std::string& out) {
  if (out.size() < 2) return out;
  size_t end = out.size() - 2;
  size_t start = out.rfind("\r\n", end - 1);
  return out.substr(start == std::string::npos ? 0 : start + 2,
                    end - (start == std::string::npos ? 0 : start + 2));
}

// "Runtime error 100 at NAME, offset N." with N not beyond `cut`, or,
// where records are passed over without reading them, anywhere.
void ExpectShortRead(const RunResult& r, std::string_view name, size_t cut,
                     bool after_skip = false) {
  EXPECT_EQ(r.exit_code, 100) << "cut at " << cut << ":\n" << r.out;
  std::string line = LastLine(r.out);
  std::string prefix =
      "Runtime error 100 at " + std::string(name) + ", offset ";
  ASSERT_EQ(line.substr(0, prefix.size()), prefix) << "cut at " << cut;
  size_t offset = std::stoul(line.substr(prefix.size()));
  if (!after_skip) {
    EXPECT_LE(offset, cut) << line;
  }
  EXPECT_EQ(line.back(), '.') << line;
}

// A Communicator history of two turns with planets, races of every kind of
// value, and ship types, written value by value.
test::GchPlanet Planet(int id, std::string_view owner) {
  return {.id = id,
          .x = 10.5L,
          .y = -20,
          .name = "Home",
          .size = 1000,
          .population = 900.25L,
          .industry = 800,
          .resources = 10,
          .producing = "Drive",
          .capital = 1.5L,
          .materials = 2,
          .colonists = 3,
          .owner = std::string(owner)};
}
test::GchRace Race(std::string_view name, int relation, bool full) {
  return {.name = std::string(name),
          .drive = 3.5L,
          .weapons = 2,
          .shields = 1.25L,
          .cargo = 1,
          .population = 1234.5L,
          .industry = 987.75L,
          .planets = 7,
          .relations = relation,
          .votes = 12.5L,
          .full = full};
}
test::GchShipType ShipType(std::string_view name, std::string_view owner) {
  return {.owner = std::string(owner),
          .name = std::string(name),
          .drive = 1,
          .attacks = 2,
          .weapons = 3,
          .shields = 4.5L,
          .cargo = 0};
}

// The fixture and the offset at which its ship type section begins.
struct GchFixture {
  std::string bytes;
  size_t ship_types_at;
};

GchFixture SmallHistory() {
  test::GchBytes g;
  g.Str("Game").Str("Foo").Int(2);
  g.Int(1).Int(2).Planet(Planet(1, "Foo")).Planet(Planet(2, "Uninhabited"));
  g.Int(2).Race(Race("Foo", 0, false)).Race(Race("Bar", 255, true));
  g.Byte(3).Int(0).Byte(1).Race(Race("Foo", 2, false));
  size_t ship_types_at = g.size();
  g.Int(2).ShipType(ShipType("Scout", "Foo")).ShipType(ShipType("Gun", "Bar"));
  return {g.Data(), ship_types_at};
}

class FaultsTest : public testing::Test {
 protected:
  RunResult Run(std::string_view program, const std::vector<std::string>& args,
                RunOptions options = {}) {
    if (options.cwd.empty()) options.cwd = dir_.Path();
    return RunBinary(program, args, options);
  }

  ScratchDir dir_;
};

// Every file of `dir` (not its sub-directories) with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(dir)) {
    struct stat st {};
    std::string path = dir + "/" + name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      files[name] = ReadFile(path);
    }
  }
  return files;
}

// The listing lines of `out`: those after the column header, before the
// closing empty line.
std::string ListedLines(const std::string& out) {
  constexpr std::string_view kColumns = "T D W S C P I # R V\r\n";
  size_t at = out.find(kColumns);
  if (at == std::string::npos) return "(no header)";
  return out.substr(at + kColumns.size());
}

TEST_F(FaultsTest, CommunicatorFileCutAtEveryByteForTheLister) {
  GchFixture fixture = SmallHistory();
  WriteFile(dir_.File("hist.his"), fixture.bytes);
  const std::vector<std::string> args = {"/Fgch", "/Ihist.his", "Foo"};
  RunResult whole = Run("annals", args);
  ASSERT_EQ(whole.exit_code, 0) << whole.out;
  ASSERT_NE(whole.out.find("\r\n3 3.50"), std::string::npos) << whole.out;

  for (size_t cut = 0; cut < fixture.bytes.size(); ++cut) {
    WriteFile(dir_.File("hist.his"), fixture.bytes.substr(0, cut));
    RunResult r = Run("annals", args);
    if (cut < fixture.ship_types_at) {
      ExpectShortRead(r, "hist.his", cut);
    } else {
      // The lister stops after the last turn and never reads ship types.
      EXPECT_EQ(r.exit_code, 0) << "cut at " << cut;
      EXPECT_EQ(r.out, whole.out) << "cut at " << cut;
    }
    if (testing::Test::HasFailure()) break;
  }
}

// A binary history whose name list needs cleaning, so that the lister
// rewrites it when it closes.
class BinaryHistoryFaultsTest : public FaultsTest {
 protected:
  static std::string Record(int turn, int name) {
    return test::BinRaceBytes({.turn = turn, .name = name, .relations = 1});
  }
  void WriteHistory(std::string_view names, std::string_view races) {
    ::mkdir(dir_.File("h").c_str(), 0777);
    WriteFile(dir_.File("h/names.txt"), names);
    WriteFile(dir_.File("h/races.bin"), races);
    WriteFile(dir_.File("h/planets.bin"), std::string(43, '\0'));
    WriteFile(dir_.File("h/shiptype.bin"), std::string(14, '\0'));
  }
  RunResult List(RunOptions options = {}) {
    return Run("annals", {"/Fbin", "/Ih/", "Foo"}, options);
  }
  static constexpr std::string_view kNames = "Bar\r\n\r\nFoo\r\nBar\r\n";
  static constexpr std::string_view kLine =
      " 1.00 2.00 3.00 4.00 100.00 50.00 2 W 0.50";
};

TEST_F(BinaryHistoryFaultsTest, RaceFileCutAtEveryByte) {
  std::string races = Record(1, 2) + Record(2, 1) + Record(3, 2);
  for (size_t cut = 0; cut <= races.size(); ++cut) {
    WriteHistory(kNames, races.substr(0, cut));
    RunResult r = List();
    ASSERT_EQ(r.exit_code, 0) << "cut at " << cut << ":\n" << r.out;
    // Only whole records are read: Foo is in records 1 and 3.
    std::string lines;
    if (cut >= 27) lines += "1" + std::string(kLine) + "\r\n";
    if (cut >= 81) lines += "3" + std::string(kLine) + "\r\n";
    EXPECT_EQ(r.out, Crlf("Race Foo History\n\nT D W S C P I # R V\n") + lines +
                         "\r\n")
        << "cut at " << cut;
    EXPECT_EQ(ReadFile(dir_.File("h/names.txt")), "Bar\r\nFoo\r\n");
    if (testing::Test::HasFailure()) break;
  }
}

TEST_F(BinaryHistoryFaultsTest, NameListCutAtEveryByte) {
  std::string races = Record(1, 2) + Record(2, 1);
  std::string names(kNames);
  for (size_t cut = 0; cut <= names.size(); ++cut) {
    std::string cut_names = names.substr(0, cut);
    WriteHistory(cut_names, races);
    RunResult r = List();
    // Name 2 (Foo) exists once its first letter is there.
    size_t foo = names.find("Foo");
    if (cut <= foo) {
      EXPECT_EQ(r.exit_code, 213) << "cut at " << cut << ":\n" << r.out;
      EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 213 at ");
      EXPECT_EQ(ReadFile(dir_.File("h/names.txt")), cut_names)
          << "a failed run rewrote the name list";
    } else {
      EXPECT_EQ(r.exit_code, 0) << "cut at " << cut << ":\n" << r.out;
      bool whole_name = cut >= foo + 3;
      EXPECT_EQ(r.out.find("\r\n1" + std::string(kLine)) != std::string::npos,
                whole_name)
          << "cut at " << cut << ":\n"
          << r.out;
    }
    if (testing::Test::HasFailure()) break;
  }
}

TEST_F(BinaryHistoryFaultsTest, FullDiskKeepsTheNameList) {
  WriteHistory(kNames, Record(1, 2));
  RunOptions full;
  full.file_size_limit = 4;  // the cleaned list takes 10 bytes
  RunResult r = List(full);
  EXPECT_EQ(r.exit_code, 101) << r.out;
  EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 101 at ") << r.out;
  EXPECT_EQ(ReadFile(dir_.File("h/names.txt")), kNames);
  EXPECT_EQ(ListDir(dir_.File("h")),
            (std::vector<std::string>{"names.txt", "planets.bin", "races.bin",
                                      "shiptype.bin"}));
}

TEST_F(FaultsTest, StandardOutputOnAFullDeviceIsError101) {
  WriteFile(dir_.File("gcomm.his"), SmallHistory().bytes);
  struct Case {
    std::vector<std::string> args;
    int ok_code;  // the exit code when the output can be written
  };
  const Case cases[] = {
      {{"/Fgch", "Foo"}, 0},  // a listing
      {{"/?"}, 1},            // the usage text
      {{"Foo"}, 0},           // "Unknown format: "
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("annals", c.args).exit_code, c.ok_code) << c.args[0];
    RunOptions full;
    full.stdout_path = "/dev/full";
    EXPECT_EQ(Run("annals", c.args, full).exit_code, 101) << c.args[0];
  }
}

// One game in every form the converters write, made from the small
// Communicator history by the converters themselves: gcomm.his, the three
// tables, gv.his.
class ConverterFaultsTest : public FaultsTest {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("gcomm.his"), SmallHistory().bytes);
    ASSERT_EQ(Run("comm2tbl", {}).exit_code, 0);
    ASSERT_EQ(Run("tbl2view", {}).exit_code, 0);
    for (const char* name :
         {"gcomm.his", "gv.his", "races.dbf", "planets.dbf", "shiptypes.dbf"}) {
      ASSERT_TRUE(FileExists(dir_.File(name))) << name;
    }
  }
  // Old versions of every target, in `sub` or in the scratch directory.
  void WriteOldTargets(const std::string& sub = "") {
    std::string at = sub.empty() ? dir_.Path() : dir_.File(sub);
    ::mkdir(at.c_str(), 0777);
    for (const char* name : {"old.his", "races.dbf", "planets.dbf",
                             "shiptypes.dbf", "report.txt"}) {
      if (!sub.empty() || std::string_view(name) == "old.his" ||
          std::string_view(name) == "report.txt") {
        WriteFile(at + "/" + name, std::string("old ") + name + " bytes\n");
      }
    }
  }
};

TEST_F(ConverterFaultsTest, HistoryFilesCutAtEveryByte) {
  // The converters read a history to its last value: every cut is a short
  // read, and the tables in "old/" stay as they were.
  WriteOldTargets("old");
  const auto old_tables = Snapshot(dir_.File("old"));
  struct Case {
    std::string program;
    std::string file;
  };
  for (const Case& c :
       {Case{"comm2tbl", "gcomm.his"}, Case{"view2tbl", "gv.his"}}) {
    std::string whole = ReadFile(dir_.File(c.file));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      WriteFile(dir_.File("cut.his"), whole.substr(0, cut));
      RunResult r = Run(c.program, {"cut.his", "old/"});
      ExpectShortRead(r, "cut.his", cut);
      EXPECT_EQ(Snapshot(dir_.File("old")), old_tables)
          << c.program << " cut at " << cut;
      if (testing::Test::HasFailure()) return;
    }
    // The report converters print what they read before the cut.
    std::string report =
        Run(c.program == "comm2tbl" ? "comm2rep" : "view2rep", {c.file}).out;
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
      WriteFile(dir_.File("cut.his"), whole.substr(0, cut));
      RunResult r =
          Run(c.program == "comm2tbl" ? "comm2rep" : "view2rep", {"cut.his"});
      ExpectShortRead(r, "cut.his", cut);
      std::string printed = r.out.substr(0, r.out.rfind("Runtime error"));
      EXPECT_EQ(report.substr(0, printed.size()), printed) << "cut at " << cut;
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(ConverterFaultsTest, GalaxyViewFileCutAtEveryByteForTheLister) {
  // The lister passes over planet records without reading them, but every
  // block of this file is followed by a count it reads, except the last,
  // which has no planets: so every cut is a short read.
  std::string whole = ReadFile(dir_.File("gv.his"));
  const std::vector<std::string> args = {"/Fgvh", "/Icut.his", "Foo"};
  WriteFile(dir_.File("cut.his"), whole);
  RunResult full = Run("annals", args);
  ASSERT_EQ(full.exit_code, 0) << full.out;
  // The same lines as from the Communicator file, every relation "P".
  std::string expected = ListedLines(Run("annals", {"/Fgch", "Foo"}).out);
  for (size_t at; (at = expected.find(" - ")) != std::string::npos;) {
    expected.replace(at, 3, " P ");
  }
  ASSERT_EQ(ListedLines(full.out), expected);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    WriteFile(dir_.File("cut.his"), whole.substr(0, cut));
    ExpectShortRead(Run("annals", args), "cut.his", cut, /*after_skip=*/true);
    if (testing::Test::HasFailure()) break;
  }
}

TEST_F(ConverterFaultsTest, RaceTableCutAtEveryByte) {
  // A table cut short holds its whole rows only: the lister lists them, and
  // TBL2COMM writes a history that lists the same. A header cut short, in
  // its first 32 bytes or among its field descriptors, is a short read, and
  // then the old history stays as it was.
  std::string whole = ReadFile(dir_.File("races.dbf"));
  // The descriptors end where the header's end mark stands.
  const size_t descriptors_end = static_cast<unsigned char>(whole[8]) +
                                 256 * static_cast<unsigned char>(whole[9]) - 1;
  ASSERT_EQ(whole[descriptors_end], '\r');
  const std::vector<std::string> list = {"/Fdbf", "/Icut/", "Foo"};
  ::mkdir(dir_.File("cut").c_str(), 0777);
  WriteFile(dir_.File("cut/planets.dbf"), ReadFile(dir_.File("planets.dbf")));
  WriteFile(dir_.File("cut/shiptypes.dbf"),
            ReadFile(dir_.File("shiptypes.dbf")));
  const std::string all_lines =
      ListedLines(Run("annals", {"/Fgch", "Foo"}).out);
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    WriteFile(dir_.File("cut/races.dbf"), whole.substr(0, cut));
    WriteFile(dir_.File("old.his"), "old history");
    RunResult listed = Run("annals", list);
    RunResult converted = Run("tbl2comm", {"cut/", "old.his"});
    if (cut < descriptors_end) {
      EXPECT_EQ(listed.exit_code, 100) << "cut at " << cut << listed.out;
      EXPECT_EQ(LastLine(listed.out), "Runtime error 100 at cut/races.dbf.")
          << "cut at " << cut;
      EXPECT_NE(converted.exit_code, 0) << "cut at " << cut;
      EXPECT_EQ(LastLine(converted.out).substr(0, 14), "Runtime error ");
      EXPECT_EQ(ReadFile(dir_.File("old.his")), "old history");
      EXPECT_EQ(ListDir(dir_.File("cut")).size(), 3u);
    } else {
      ASSERT_EQ(listed.exit_code, 0) << "cut at " << cut << listed.out;
      std::string lines = ListedLines(listed.out);
      // Whole rows only, in order: a prefix of the whole listing.
      EXPECT_EQ(all_lines.substr(0, lines.size() - 2) + "\r\n", lines)
          << "cut at " << cut;
      ASSERT_EQ(converted.exit_code, 0) << "cut at " << cut << converted.out;
      EXPECT_EQ(ListedLines(Run("annals", {"/Fgch", "/Iold.his", "Foo"}).out),
                lines)
          << "cut at " << cut;
    }
    if (testing::Test::HasFailure()) break;
  }
  // The whole table lists every line.
  EXPECT_EQ(ListedLines(Run("annals", list).out), all_lines);
}

TEST_F(ConverterFaultsTest, FullDiskKeepsTheOldTargetAndLeavesNoTemporaryFile) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"tbl2comm", {"-", "old/old.his"}},
      {"tbl2view", {"-", "old/old.his"}},
      {"comm2tbl", {"-", "old/"}},
      {"view2tbl", {"-", "old/"}},
  };
  for (const Case& c : cases) {
    // Limits that stop the first block, and later ones.
    for (long limit : {0L, 1L, 40L, 300L, 700L}) {
      SCOPED_TRACE(c.program + " with a limit of " + std::to_string(limit));
      WriteOldTargets("old");
      const auto before = Snapshot(dir_.File("old"));
      RunOptions full;
      full.file_size_limit = limit;
      RunResult r = Run(c.program, c.args, full);
      if (r.exit_code == 0) {
        // The whole target fits the limit; only the small ones may.
        EXPECT_GE(limit, 300) << r.out;
        continue;
      }
      EXPECT_EQ(r.exit_code, 101) << r.out;
      EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 101 at ")
          << r.out;
      EXPECT_EQ(Snapshot(dir_.File("old")), before);
    }
  }
}

TEST_F(ConverterFaultsTest, FullDiskWhileWritingAReport) {
  // A report file is written as it goes: a full disk ends the run with 101
  // and leaves what fitted, the beginning of the report.
  for (const char* program : {"comm2rep", "view2rep"}) {
    ASSERT_EQ(Run(program, {"-", "whole.txt"}).exit_code, 0);
    std::string whole = ReadFile(dir_.File("whole.txt"));
    ASSERT_GT(whole.size(), 100u);
    RunOptions full;
    full.file_size_limit = 100;
    RunResult r = Run(program, {"-", "report.txt"}, full);
    EXPECT_EQ(r.exit_code, 101) << program << r.out;
    EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 101 at ") << r.out;
    std::string part = ReadFile(dir_.File("report.txt"));
    EXPECT_LE(part.size(), 100u);
    EXPECT_EQ(whole.substr(0, part.size()), part) << program;
  }
}

TEST_F(ConverterFaultsTest, StandardOutputOnAFullDeviceIsError101) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"comm2rep", {}},
      {"view2rep", {}},
      {"tbl2comm", {"/?"}},
      {"comm2tbl", {"/h"}},
  };
  for (const auto& [program, args] : cases) {
    RunOptions full;
    full.stdout_path = "/dev/full";
    RunResult r = Run(program, args, full);
    EXPECT_EQ(r.exit_code, 101) << program;
  }
}

// Targets in a directory that may not be written (an unprivileged run, as
// root writes anywhere), and targets through a directory that does not
// exist. Nothing is created or changed.
TEST_F(ConverterFaultsTest, TargetDirectoryUnwritableOrMissing) {
  WriteOldTargets("ro");
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0555), 0);
  const auto old_files = Snapshot(dir_.File("ro"));
  const auto top_files = Snapshot(dir_.Path());
  struct Case {
    std::string program;
    std::string source;
    std::string target;  // in the directory
  };
  const Case cases[] = {
      {"tbl2comm", "-", "x.his"},      {"tbl2comm", "-", "old.his"},
      {"tbl2view", "-", "old.his"},    {"comm2tbl", "-", ""},
      {"view2tbl", "-", ""},           {"comm2rep", "-", "new.txt"},
      {"view2rep", "-", "report.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.target);
    RunOptions nobody;
    nobody.unprivileged = true;
    RunResult r = Run(c.program, {c.source, "ro/" + c.target}, nobody);
    EXPECT_EQ(r.exit_code, 5) << r.out;
    EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 005 at ") << r.out;
    EXPECT_EQ(Snapshot(dir_.File("ro")), old_files);

    r = Run(c.program, {c.source, "none/deeper/" + c.target});
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(LastLine(r.out).substr(0, 21), "Runtime error 003 at ") << r.out;
    EXPECT_FALSE(FileExists(dir_.File("none")));
    EXPECT_EQ(Snapshot(dir_.Path()), top_files);
  }
  ::chmod(dir_.File("ro").c_str(), 0777);
}

}  // namespace
}  // namespace annals
