// End-to-end tests of names in code pages: a Communicator history holding
// names in CP866, CP437 and UTF-8, listed by annals with and without
// ANNALS_CODEPAGE, drawn by annchart, and converted to tables that are
// marked with the page only when the variable is set.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_util.h"
#include "tests/report_fixtures.h"

namespace annals::test {
namespace {

// Терране, Земля and Разведчик in CP866; Müller in CP437; Ätna in UTF-8.
const std::string kCp866Race = "\x92\xA5\xE0\xE0\xA0\xAD\xA5";
const std::string kCp866Planet = "\x87\xA5\xAC\xAB\xEF";
const std::string kCp866Ship = "\x90\xA0\xA7\xA2\xA5\xA4\xE7\xA8\xAA";
const std::string kCp437Race = "M\x81ller";
const std::string kUtf8Race = "\xC3\x84tna";

// The environment variable set (or unset, for nullopt) for one scope.
class ScopedVariable {
 public:
  explicit ScopedVariable(const std::optional<std::string>& value) {
    if (const char* old = ::getenv("ANNALS_CODEPAGE")) old_ = old;
    if (value) {
      ::setenv("ANNALS_CODEPAGE", value->c_str(), 1);
    } else {
      ::unsetenv("ANNALS_CODEPAGE");
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv("ANNALS_CODEPAGE", old_->c_str(), 1);
    } else {
      ::unsetenv("ANNALS_CODEPAGE");
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

RunResult RunWith(const ScratchDir& dir, const std::string& program,
                  const std::vector<std::string>& args,
                  const std::optional<std::string>& page) {
  ScopedVariable variable(page);
  RunOptions options;
  options.cwd = dir.Path();
  return RunBinary(program, args, options);
}

// Two turns of three races, one planet and one ship type.
std::string History(const std::string& game = "Game",
                    const std::string& player = kCp866Race) {
  GchBytes gch;
  gch.Str(game).Str(player).Int(2);
  for (int turn : {5, 6}) {
    gch.Int(turn).Int(1);
    gch.Planet({.id = 1,
                .x = 1,
                .y = 2,
                .name = kCp866Planet,
                .size = 100,
                .producing = "Drive",
                .owner = kCp866Race});
    gch.Int(3);
    for (const std::string& name : {kCp866Race, kCp437Race, kUtf8Race}) {
      gch.Race({.name = name,
                .drive = static_cast<long double>(turn),
                .weapons = 1,
                .shields = 1,
                .cargo = 1,
                .population = 100,
                .industry = 50,
                .planets = 1,
                .votes = 2});
    }
  }
  gch.Int(1).ShipType({.owner = kCp866Race, .name = kCp866Ship, .drive = 1});
  return gch.Data();
}

const std::vector<std::string> kLines = {
    "5 5.00 1.00 1.00 1.00 100.00 50.00 1 P 2.00",
    "6 6.00 1.00 1.00 1.00 100.00 50.00 1 P 2.00",
};

// A game folder: gcomm.his, its tables in tables/ (made without the
// variable) and its turn reports in turns.txt.
void MakeGame(const ScratchDir& dir) {
  WriteFile(dir.File("gcomm.his"), History());
  ASSERT_EQ(
      RunWith(dir, "comm2tbl", {"gcomm.his", "tables/"}, std::nullopt).out, "");
  ASSERT_EQ(RunWith(dir, "comm2rep", {"gcomm.his", "turns.txt"}, std::nullopt)
                .exit_code,
            0);
}

TEST(CodePageNamesTest, AnnalsMatchesATypedNameInThePageOfTheVariable) {
  ScratchDir dir;
  ::mkdir(dir.File("tables").c_str(), 0777);
  MakeGame(dir);
  struct Case {
    std::optional<std::string> page;
    std::string typed;
    bool found;
  } cases[] = {
      {"cp866", "Терране", true},       {"IBM-866", "Терране", true},
      {std::nullopt, "Терране", false},  // the UTF-8 bytes, not stored
      {std::nullopt, kCp866Race, true},  // the stored bytes, as today
      {"cp437", "Müller", true},        {std::nullopt, "Müller", false},
      {"utf-8", "Ätna", true},          {std::nullopt, "Ätna", true},
  };
  for (std::string form : {"/Fgch", "/Fdbf", "/Ftxt"}) {
    std::string path = form == "/Fgch"   ? "/Igcomm.his"
                       : form == "/Fdbf" ? "/Itables/"
                                         : "/Iturns.txt";
    for (const Case& c : cases) {
      RunResult result = RunWith(dir, "annals", {form, path, c.typed}, c.page);
      EXPECT_EQ(result.exit_code, 0) << form << " " << c.typed;
      EXPECT_EQ(
          result.out,
          ListingOf(c.typed, c.found ? kLines : std::vector<std::string>{}))
          << form << " " << c.typed << " " << c.page.value_or("unset");
    }
  }

  // A name the page cannot hold, a name that is not UTF-8, and a page not
  // known: one line, exit code 1.
  struct Failure {
    std::string page;
    std::string typed;
    std::string line;
  } failures[] = {
      {"cp866", "Ätna",
       "\"Ä\" (U+00C4), character 1 of the race name, is not in CP866"},
      {"cp866", kCp866Race,
       "Byte 0x92 at byte 1 of the race name is not UTF-8"},
      {"klingon", "Терране",
       "Unknown code page \"klingon\" in ANNALS_CODEPAGE; known: CP437, "
       "CP850, CP852, CP866, KOI8-R, CP1250, CP1251, CP1252, ISO-8859-1, "
       "ISO-8859-2, UTF-8"},
  };
  for (const Failure& f : failures) {
    RunResult result =
        RunWith(dir, "annals", {"/Fgch", "/Igcomm.his", f.typed}, f.page);
    EXPECT_EQ(result.exit_code, 1) << f.line;
    EXPECT_EQ(result.out, f.line + "\r\n");
  }
}

// Runs annchart through the shell; its standard error into `*errors`.
int Annchart(const ScratchDir& dir, const std::string& args,
             const std::optional<std::string>& page, std::string* errors) {
  ScopedVariable variable(page);
  std::string command = "cd '" + dir.Path() + "' && '" +
                        ProgramPath("annchart") + "' " + args +
                        " >out.txt 2>errors.txt";
  int status = std::system(command.c_str());
  *errors = ReadFile(dir.File("errors.txt"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CodePageNamesTest, AnnchartShowsTheNamesInTheChosenPage) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), History());
  // A listing as annals prints it for the stored bytes, one for the name
  // typed in UTF-8 with the variable set, and an English one.
  WriteFile(
      dir.File("stored.txt"),
      RunWith(dir, "annals", {"/Fgch", "/Igcomm.his", kCp866Race}, std::nullopt)
          .out);
  WriteFile(
      dir.File("typed.txt"),
      RunWith(dir, "annals", {"/Fgch", "/Igcomm.his", "Терране"}, "cp866").out);
  WriteFile(dir.File("english.txt"),
            ListingOf("Red Giants", {"5 1.00 1.00 1.00 1.00 1.00 1.00 1 P "
                                     "1.00"}));
  const std::string mojibake = "ÆÑααá¡Ñ";  // CP866's bytes read as CP437
  struct Case {
    std::string args;
    std::optional<std::string> page;
    bool cyrillic;  // "Терране" shown, else the CP437 reading
    std::string errors;
  } cases[] = {
      {"--codepage cp866 stored.txt", std::nullopt, true, ""},
      {"--encoding=CP866 stored.txt", std::nullopt, true, ""},
      {"stored.txt", "cp866", true, ""},
      {"--codepage cp866 stored.txt", "cp437", true, ""},
      {"--codepage cp866 --verbose typed.txt", std::nullopt, true,
       "annchart: names read as CP866 (--codepage)\n"},
      {"typed.txt", "cp866", true, ""},
      {"typed.txt", std::nullopt, true, ""},
      {"--verbose stored.txt", std::nullopt, false,
       "annchart: names read as UTF-8 where valid, otherwise as CP437 "
       "(default)\n"
       "annchart: names look like CP866; try --codepage cp866\n"},
      {"english.txt stored.txt", std::nullopt, false,
       "annchart: names look like CP866; try --codepage cp866\n"},
      {"--codepage cp437 stored.txt", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    std::string errors;
    ASSERT_EQ(Annchart(dir, c.args + " -o chart.svg", c.page, &errors), 0)
        << c.args << ": " << errors;
    std::string svg = ReadFile(dir.File("chart.svg"));
    EXPECT_EQ(svg.find("Терране") != std::string::npos, c.cyrillic) << c.args;
    EXPECT_EQ(svg.find(mojibake) != std::string::npos, !c.cyrillic) << c.args;
    EXPECT_EQ(errors, c.errors) << c.args;
  }
  // English names alone give no hint.
  std::string errors;
  EXPECT_EQ(Annchart(dir, "english.txt -o chart.svg", std::nullopt, &errors),
            0);
  EXPECT_EQ(errors, "");
  EXPECT_NE(ReadFile(dir.File("chart.svg")).find("Red Giants"),
            std::string::npos);
  // A page not known is a usage error, and no chart is written.
  ::unlink(dir.File("chart.svg").c_str());
  EXPECT_EQ(Annchart(dir, "--codepage cp999 stored.txt -o chart.svg",
                     std::nullopt, &errors),
            2);
  EXPECT_EQ(Annchart(dir, "stored.txt -o chart.svg", "cp999", &errors), 2);
  EXPECT_FALSE(FileExists(dir.File("chart.svg")));
}

const char* const kTables[] = {"races", "planets", "shiptypes"};

TEST(CodePageNamesTest, TablesAreMarkedWithThePageOnlyWhenTheVariableIsSet) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), History());
  ASSERT_EQ(
      RunWith(dir, "comm2tbl", {"gcomm.his", "-"}, std::nullopt).exit_code, 0);
  ASSERT_EQ(RunWith(dir, "tbl2view", {"-", "gv.his"}, std::nullopt).exit_code,
            0);
  struct Case {
    std::optional<std::string> page;
    int language_byte;
    std::string cpg;  // empty: no .cpg files
  } cases[] = {
      {std::nullopt, 0, ""},           {"cp866", 0x26, "CP866"},
      {"ibm437", 0x01, "CP437"},       {"cp850", 0x02, "CP850"},
      {"cp852", 0x64, "CP852"},        {"windows-1250", 0xC8, "CP1250"},
      {"cp1251", 0xC9, "CP1251"},      {"cp1252", 0x03, "CP1252"},
      {"koi8-r", 0, "KOI8-R"},         {"latin1", 0, "ISO-8859-1"},
      {"iso-8859-2", 0, "ISO-8859-2"}, {"utf8", 0, "UTF-8"},
  };
  for (std::string program : {"comm2tbl", "view2tbl"}) {
    std::string source = program == "comm2tbl" ? "gcomm.his" : "gv.his";
    ::mkdir(dir.File("plain").c_str(), 0777);
    ASSERT_EQ(RunWith(dir, program, {source, "plain/"}, std::nullopt).exit_code,
              0);
    for (const Case& c : cases) {
      std::string what = program + " " + c.page.value_or("unset");
      std::string folder = "t" + std::to_string(c.language_byte) + c.cpg;
      ::mkdir(dir.File(folder).c_str(), 0777);
      RunResult result = RunWith(dir, program, {source, folder + "/"}, c.page);
      EXPECT_EQ(result.exit_code, 0) << what;
      EXPECT_EQ(result.out, "") << what;
      std::vector<std::string> files;
      for (const char* table : kTables) {
        files.push_back(std::string(table) + ".dbf");
        if (!c.cpg.empty()) files.push_back(std::string(table) + ".cpg");
      }
      std::sort(files.begin(), files.end());
      EXPECT_EQ(ListDir(dir.File(folder)), files) << what;
      for (const char* table : kTables) {
        std::string name = std::string(table);
        std::string marked = ReadFile(dir.File(folder + "/" + name + ".dbf"));
        std::string plain = ReadFile(dir.File("plain/" + name + ".dbf"));
        ASSERT_GT(marked.size(), 29u);
        EXPECT_EQ(static_cast<unsigned char>(marked[29]), c.language_byte)
            << what << " " << name;
        // Apart from that byte (and the date, bytes 1 to 3) the same file.
        ASSERT_EQ(marked.size(), plain.size());
        marked[29] = plain[29];
        marked.replace(1, 3, plain.substr(1, 3));
        EXPECT_EQ(marked, plain) << what << " " << name;
        if (!c.cpg.empty()) {
          EXPECT_EQ(ReadFile(dir.File(folder + "/" + name + ".cpg")), c.cpg)
              << what;
        }
      }
    }
    // A page not known: the message, exit code 1, and nothing written.
    ::mkdir(dir.File("none").c_str(), 0777);
    RunResult result = RunWith(dir, program, {source, "none/"}, "cp-none");
    EXPECT_EQ(result.exit_code, 1) << program;
    EXPECT_TRUE(result.out.starts_with(
        "Unknown code page \"cp-none\" in ANNALS_CODEPAGE; known: CP437"))
        << program << ": " << result.out;
    EXPECT_TRUE(ListDir(dir.File("none")).empty()) << program;
    // A .cpg file that cannot be written ends the run naming it, and no
    // table is put in place.
    ::mkdir(dir.File("blocked").c_str(), 0777);
    ::mkdir(dir.File("blocked/races.cpg").c_str(), 0777);
    result = RunWith(dir, program, {source, "blocked/"}, "cp866");
    EXPECT_EQ(result.exit_code, 5) << program;
    EXPECT_EQ(result.out, "Runtime error 005 at blocked/races.cpg.\r\n");
    EXPECT_EQ(ListDir(dir.File("blocked")),
              std::vector<std::string>{"races.cpg"});
  }
}

TEST(CodePageNamesTest, EveryOtherFileKeepsItsBytesWithTheVariableSet) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), History());
  ::mkdir(dir.File("marked").c_str(), 0777);
  ASSERT_EQ(
      RunWith(dir, "comm2tbl", {"gcomm.his", "marked/"}, "cp866").exit_code, 0);
  ASSERT_EQ(
      RunWith(dir, "comm2tbl", {"gcomm.his", "-"}, std::nullopt).exit_code, 0);
  // Each program run on the same input with and without the variable; the
  // tables read from marked tables too. Every output byte is the same.
  struct Step {
    std::string program;
    std::vector<std::string> args;
    std::string output;  // empty: standard output
  } steps[] = {
      {"tbl2comm", {"-", "back.his"}, "back.his"},
      {"tbl2comm", {"marked/", "back.his"}, "back.his"},
      {"tbl2view", {"-", "gv.his"}, "gv.his"},
      {"tbl2view", {"marked/", "gv.his"}, "gv.his"},
      {"comm2rep", {"gcomm.his", "-"}, ""},
      {"view2rep", {"gv.his", "-"}, ""},
  };
  std::string first_history;
  for (const Step& step : steps) {
    std::string outputs[2];
    int i = 0;
    for (const std::optional<std::string>& page :
         {std::optional<std::string>(), std::optional<std::string>("cp866")}) {
      RunResult result = RunWith(dir, step.program, step.args, page);
      EXPECT_EQ(result.exit_code, 0) << step.program;
      outputs[i++] =
          step.output.empty() ? result.out : ReadFile(dir.File(step.output));
    }
    EXPECT_FALSE(outputs[0].empty()) << step.program;
    EXPECT_EQ(outputs[0], outputs[1]) << step.program << " " << step.args[0];
    if (step.program == "tbl2comm") {
      // The history made back from the tables is the one they came from
      // (tables keep no game or player name).
      EXPECT_EQ(outputs[0], History("Unknown", "Unknown")) << step.args[0];
    }
  }
}

}  // namespace
}  // namespace annals::test
