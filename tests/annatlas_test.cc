// End-to-end tests of annatlas: the built program's options, refusals and
// targets. What the page shows is tested in a browser (tests/browser).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::FileExists;
using test::Gch;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::ScratchDir;
using test::WriteFile;

// Runs the built annatlas through a shell in a scratch folder and checks its exit code, standard
// output and standard error. Each test writes its input files, mostly a one-turn Communicator
// history from SmallGame(), hands the arguments to Atlas() and compares the AtlasRun that comes
// back. The scratch folder is what the steps share: relative names in the arguments mean files
// there, and both output streams pass through files there. A wrong command line is expected to end
// with code 2, a source or target that fails with code 1.
struct AtlasRun {
  int code;
  std::string out;
  std::string err;
};

// Inside single quotes the shell treats only the quote itself as special, so that one closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs annatlas with `args` in `dir`, standard output and error apart;
// `env` ("NAME=value ") goes before the command.
AtlasRun Atlas(const ScratchDir& dir, const std::vector<std::string>& args,
               const std::string& env = "") {
  // The cd makes relative names in `args` mean files of `dir`. `env` stays unquoted and right
  // before the program, where the shell takes NAME=value as an assignment for that one command;
  // ahead of the cd it would not reach annatlas.
  std::string command = "cd " + Quote(dir.Path()) + " && " + env +
                        Quote(test::ProgramPath("annatlas"));
  for (const std::string& arg : args) command += " " + Quote(arg);
  // Both files lie in `dir` itself, so a listing of that folder would show them. The next run
  // overwrites them, which is why they are read into the result at once.
  command += " > " + Quote(dir.File(".out")) + " 2> " + Quote(dir.File(".err"));
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          ReadFile(dir.File(".out")), ReadFile(dir.File(".err"))};
}

// A game of one turn: one planet of the player's race.
std::string SmallGame(const std::string& race = "Terrans") {
  Gch g;
  // The history is a plain sequence of values, so their order is the format: game name, player's
  // race, number of turns (1), then the turn's number (7) and its count of planets (1).
  g.Str("Game").Str(race).Int(1).Int(7).Int(1);
  // The planet's record starts with its id and its place (1, 2) and ends with its owner, here the
  // same race as the player.
  g.Int(1)
      .Real(1)
      .Real(2)
      .Str("Home")
      .Real(100)
      .Real(50)
      .Real(25)
      .Real(1)
      .Str("Drive")
      .Real(0)
      .Real(0)
      .Real(0)
      .Str(race);
  // One race follows the planets: four technologies of 1, population 50, industry 25, one planet,
  // relation 0 and 5 votes.
  g.Int(1)
      .Str(race)
      .Real(1)
      .Real(1)
      .Real(1)
      .Real(1)
      .Real(50)
      .Real(25)
      .Int(1)
      .Int(0)
      .Real(5)
      .Bool(false);
  // A count of zero ship types closes the history; left out, the file would end too early.
  g.Int(0);
  return g.Data();
}

TEST(Annatlas, HelpVersionAndUsageErrors) {
  ScratchDir dir;
  AtlasRun help = Atlas(dir, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: annatlas"), std::string::npos);
  AtlasRun version = Atlas(dir, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "annatlas (Galaxy PLUS history tools) 1.00\n");
  struct Case {
    std::vector<std::string> args;
    // Only a part of the message, looked for anywhere in standard error; the prefix and the
    // closing hint are checked apart from it.
    const char* message;
  } cases[] = {
      {{}, "no source given"},
      {{"a", "--player="}, "--player needs the name of a race"},
      {{"--frobnicate", "a"}, "unknown option --frobnicate"},
      {{"a", "-o"}, "-o needs a file name"},
      {{"--output=", "a"}, "--output needs a file name"},
      {{"a", "--title"}, "--title needs a text"},
      {{"a", "--form"}, "--form needs a form"},
      {{"--quiet=yes", "a"}, "--quiet takes no value"},
      {{"--verbose=no", "a"}, "--verbose takes no value"},
      {{"--form", "xyz", "a"}, "unknown form \"xyz\""},
      {{"--codepage", "cp999", "game.his"}, "cp999"},
      {{"--encoding=cp999", "game.his"}, "cp999"},
  };
  // The code page cases name a file that exists, so that nothing but the unknown code page is
  // wrong with them. The source "a" does not exist, yet the mistake in the options is what must be
  // told.
  WriteFile(dir.File("game.his"), SmallGame());
  for (const Case& c : cases) {
    AtlasRun r = Atlas(dir, c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    // rfind with position 0 can match only at the start, so this says "begins with".
    EXPECT_EQ(r.err.rfind("annatlas: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(
        r.err.ends_with("\nTry 'annatlas --help' for more information.\n"))
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Annatlas, RefusesWhatHoldsNoPlanetsOrCannotBeRead) {
  ScratchDir dir;
  // The planet line has 11 fields under a heading of 12, and with the blank lines counted it is
  // the seventh line, the number the message must give.
  WriteFile(dir.File("report.txt"),
            "\r\nTerrans Report for Galaxy PLUS Andromeda Turn 3\r\n"
            "\r\nTerrans Planets\r\n\r\n# X Y N S P I R P $ M C\r\n"
            "1 2 3 Home 1000 1000 1000 10 Drive 0 0\r\n");
  WriteFile(dir.File("cut.his"), SmallGame().substr(0, 40));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"missing.his"}, "missing.his: no such file or folder"},
      {{"report.txt"},
       "report.txt: line 7: a planet line of 11 fields, where 8 (unowned) or "
       "12 (owned) are wanted (read as far as turn 3, 0 records; nothing of "
       "it is taken as the whole history)"},
      {{"--form", "txt", "report.txt"}, "line 7: a planet line of 11"},
      {{"--form", "bin", "."}, "Runtime error 002 at ./names.txt"},
      {{"cut.his"}, "cut.his"},
  };
  for (const Case& c : cases) {
    AtlasRun r = Atlas(dir, c.args);
    // Code 1 tells a source that was refused from a wrong command line, which ends with 2.
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err.rfind("annatlas: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A binary history is drawn as any other form: its planets are those of
// the Communicator file it was made with.
TEST(Annatlas, DrawsTheMapOfABinaryHistory) {
  ScratchDir dir;
  RunOptions in_dir;
  in_dir.cwd = dir.Path();
  ASSERT_EQ(RunBinary("gengame", {"-q", "g"}, in_dir).exit_code, 0);
  AtlasRun bin = Atlas(dir, {"-o", "bin.html", "g/races.bin"});
  ASSERT_EQ(bin.code, 0) << bin.err;
  AtlasRun gch = Atlas(dir, {"-o", "gch.html", "g/gcomm.his"});
  ASSERT_EQ(gch.code, 0) << gch.err;
  // Cuts out the planets only, up to the first "]]", because other parts of the two pages may
  // differ, such as the name of the file read. A page without the key gives an empty string.
  auto places = [](const std::string& page) {
    size_t at = page.find("\"places\":");
    return at == std::string::npos ? std::string()
                                   : page.substr(at, page.find("]]", at) - at);
  };
  const std::string of_bin = places(ReadFile(dir.File("bin.html")));
  // Guards against two empty cuts, which would compare equal below.
  EXPECT_GT(of_bin.size(), 100u);
  EXPECT_EQ(of_bin, places(ReadFile(dir.File("gch.html"))));
}

TEST(Annatlas, OneFileOfTheSameBytesEveryTime) {
  ScratchDir dir;
  WriteFile(dir.File("game.his"), SmallGame());
  AtlasRun to_stdout = Atlas(dir, {"--title", "My <title>", "game.his"});
  ASSERT_EQ(to_stdout.code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.err, "");
  AtlasRun to_file =
      Atlas(dir, {"-o", "atlas.html", "--title=My <title>", "game.his"});
  ASSERT_EQ(to_file.code, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  std::string page = ReadFile(dir.File("atlas.html"));
  EXPECT_EQ(page, to_stdout.out);
  // "-" as the output file means standard output.
  EXPECT_EQ(Atlas(dir, {"--output=-", "--title", "My <title>", "game.his"}).out,
            page);
  // Every spelling of the options gives the same page.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "-oother.html", "--form=gch",
                                 "--title=My <title>", "game.his"},
        std::vector<std::string>{"--quiet", "--output", "other.html", "--form",
                                 "gch", "--title", "My <title>", "--",
                                 "game.his"}}) {
    // Removed before each run, so that a page left by the previous spelling cannot pass for this
    // one's.
    std::filesystem::remove(dir.File("other.html"));
    AtlasRun r = Atlas(dir, args);
    ASSERT_EQ(r.code, 0) << args[0] << r.err;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(ReadFile(dir.File("other.html")), page) << args[0];
  }
  // No address of anything outside the page, the data once, no time.
  // No address but the SVG name space, the data once, no time.
  std::string rest = page;
  // The name space address is 26 characters long. With each occurrence cut out, an address still
  // found below would point outside the page.
  for (size_t at;
       (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) {
    rest.erase(at, 26);
  }
  EXPECT_EQ(rest.find("http://"), std::string::npos);
  EXPECT_EQ(rest.find("https://"), std::string::npos);
  EXPECT_EQ(rest.find("src="), std::string::npos);
  size_t data = page.find("type=\"application/json\"");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(page.find("type=\"application/json\"", data + 1),
            std::string::npos);
  EXPECT_NE(page.find("\"title\":\"My \\u003ctitle>\""), std::string::npos)
      << "the title is not the one given";
}

TEST(Annatlas, TheSameHistoryFromAnotherFolderGivesTheSameBytes) {
  // The page names the file read, never the folders it is in.
  ScratchDir dir;
  WriteFile(dir.File("game.his"), SmallGame());
  ASSERT_EQ(std::system(("mkdir " + Quote(dir.File("deep"))).c_str()), 0);
  WriteFile(dir.File("deep/game.his"), SmallGame());
  AtlasRun here = Atlas(dir, {"game.his"});
  // The same bytes are read here through an absolute path, above through a relative one.
  AtlasRun there = Atlas(dir, {dir.File("deep/game.his")});
  ASSERT_EQ(here.code, 0) << here.err;
  EXPECT_EQ(here.out, there.out);
  EXPECT_NE(here.out.find("\"files\":\"game.his\""), std::string::npos);
  EXPECT_EQ(there.out.find(dir.Path()), std::string::npos);
}

TEST(Annatlas, NamesAreDecodedAsTheCodePageSays) {
  ScratchDir dir;
  // "Терране" in CP866
  WriteFile(dir.File("game.his"), SmallGame("\x92\xa5\xe0\xe0\xa0\xad\xa5"));
  const std::string utf8 = "\"Терране\"";
  struct Case {
    std::vector<std::string> args;
    std::string env;
    // Whether the UTF-8 name is expected in the page. Together the cases give the order of
    // precedence: the option beats the environment variable, and without either the bytes are not
    // read as CP866.
    bool cyrillic;
  } cases[] = {
      {{"--codepage", "cp866", "game.his"}, "", true},
      {{"--encoding=CP-866", "game.his"}, "", true},
      {{"game.his"}, "ANNALS_CODEPAGE=cp866 ", true},
      {{"--codepage", "cp437", "game.his"}, "ANNALS_CODEPAGE=cp866 ", false},
      {{"game.his"}, "", false},
  };
  for (const Case& c : cases) {
    AtlasRun r = Atlas(dir, c.args, c.env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find(utf8) != std::string::npos, c.cyrillic)
        << c.env << c.args[0];
  }
  // Tables whose race table says CP866 in its language byte.
  std::string tables = "cd " + Quote(dir.Path()) + " && mkdir t && " +
                       Quote(test::ProgramPath("comm2tbl")) +
                       " game.his t/ > /dev/null";
  ASSERT_EQ(std::system(tables.c_str()), 0);
  std::string races = ReadFile(dir.File("t/races.dbf"));
  ASSERT_GT(races.size(), 32u);
  // Byte 29 lies within the 32-byte header of a dBASE file, hence the size check. One byte is
  // replaced by another, so the lengths the header states still hold.
  races[29] = '\x65';
  WriteFile(dir.File("t/races.dbf"), races);
  AtlasRun marked = Atlas(dir, {"t/"});
  ASSERT_EQ(marked.code, 0) << marked.err;
  EXPECT_NE(marked.out.find(utf8), std::string::npos);
  EXPECT_NE(marked.out.find("CP866"), std::string::npos);
  // The option outranks the mark in the table too.
  EXPECT_EQ(Atlas(dir, {"--codepage", "cp437", "t/"}).out.find(utf8),
            std::string::npos);
}

TEST(Annatlas, AFailedRunLeavesTheOldPage) {
  ScratchDir dir;
  WriteFile(dir.File("cut.his"), SmallGame().substr(0, 60));
  WriteFile(dir.File("atlas.html"), "old");
  AtlasRun r = Atlas(dir, {"-o", "atlas.html", "cut.his"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadFile(dir.File("atlas.html")), "old");
  EXPECT_FALSE(FileExists(dir.File("missing/atlas.html")));
  // Source and target are both bad here, and the message must name the target.
  AtlasRun no_dir = Atlas(dir, {"-o", "missing/atlas.html", "cut.his"});
  EXPECT_EQ(no_dir.code, 1);
  EXPECT_NE(no_dir.err.find("missing/atlas.html"), std::string::npos)
      << no_dir.err;
}

}  // namespace
}  // namespace annals
