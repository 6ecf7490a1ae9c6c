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
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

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

// The names of a game: by default Терране's, in CP866, beside a CP437 and
// a UTF-8 race.
struct GameNames {
  std::string game = "Game";
  std::string player = kCp866Race;
  std::string race = kCp866Race;  // the player's race, owning what there is
  std::string planet = kCp866Planet;
  std::string ship = kCp866Ship;
  std::vector<std::string> others = {kCp437Race, kUtf8Race};
};

// Two turns of three races, one planet and one ship type.
std::string History(const GameNames& names = {}) {
  GchBytes gch;
  gch.Str(names.game).Str(names.player).Int(2);
  std::vector<std::string> races = {names.race};
  races.insert(races.end(), names.others.begin(), names.others.end());
  for (int turn : {5, 6}) {
    gch.Int(turn).Int(1);
    gch.Planet({.id = 1,
                .x = 1,
                .y = 2,
                .name = names.planet,
                .size = 100,
                .producing = "Drive",
                .owner = names.race});
    gch.Int(static_cast<int>(races.size()));
    for (const std::string& name : races) {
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
  gch.Int(1).ShipType({.owner = names.race, .name = names.ship, .drive = 1});
  return gch.Data();
}

// Two games in other pages, and the tables comm2tbl writes of them into
// the folders named, each of them one of:
//   plain   dos.his, no page named: CP437 by the language byte
//   t866    dos.his in CP866
//   cpg866  dos.his in CP866 (its language byte to be unmarked later)
//   t437    dos.his in CP437
//   tkoi    koi.his in KOI8-R
// dos.his is a game without UTF-8 names: read as CP437 by a language byte,
// a UTF-8 name is no Cyrillic one, and the hint counts every name decoded
// (the summary decodes each race once, the exporter each row). koi.his is
// a game of KOI8-R names: its tables are marked by .cpg files alone, as
// KOI8-R has no language byte.
void WriteTablesOfOtherPages(const ScratchDir& dir,
                             const std::vector<std::string>& folders) {
  WriteFile(dir.File("dos.his"), History({.others = {kCp437Race, "Vulcans"}}));
  const std::string koi8_race = "\xF4\xC5\xD2\xD2\xC1\xCE\xC5";  // Терране
  WriteFile(dir.File("koi.his"), History({.player = koi8_race,
                                          .race = koi8_race,
                                          .planet = "Earth",
                                          .ship = "Scout",
                                          .others = {"Vulcans"}}));
  const std::map<std::string,
                 std::pair<std::string, std::optional<std::string>>>
      tables = {{"plain", {"dos.his", std::nullopt}},
                {"t866", {"dos.his", "cp866"}},
                {"cpg866", {"dos.his", "cp866"}},
                {"t437", {"dos.his", "cp437"}},
                {"tkoi", {"koi.his", "koi8-r"}}};
  for (const std::string& folder : folders) {
    const auto& [history, page] = tables.at(folder);
    ::mkdir(dir.File(folder).c_str(), 0777);
    ASSERT_EQ(RunWith(dir, "comm2tbl", {history, folder + "/"}, page).exit_code,
              0);
  }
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

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (words for the shell) in `dir`, with
// ANNALS_CODEPAGE set to `page` or unset.
Outcome RunShell(const ScratchDir& dir, const std::string& program,
                 const std::string& args,
                 const std::optional<std::string>& page) {
  ScopedVariable variable(page);
  std::string command = "cd '" + dir.Path() + "' && '" + ProgramPath(program) +
                        "' " + args + " >out.txt 2>errors.txt";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          ReadFile(dir.File("out.txt")), ReadFile(dir.File("errors.txt"))};
}

// Runs annchart; its standard error into `*errors`.
int Annchart(const ScratchDir& dir, const std::string& args,
             const std::optional<std::string>& page, std::string* errors) {
  Outcome outcome = RunShell(dir, "annchart", args, page);
  *errors = outcome.err;
  return outcome.code;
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

// The programs of our own that turn names into text choose the page by
// the same rule and say so alike: the option (or its alias), the
// variable, a table's language byte, the default; --verbose says which,
// and CP866 names read as CP437 give the hint once. annchart reads a
// listing annals printed for the stored bytes in place of the history,
// and no tables.
TEST(CodePageNamesTest, EveryProgramOfOurOwnChoosesAndSaysThePageAlike) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), History());
  WriteFile(dir.File("english.his"), History({.player = "Terrans",
                                              .race = "Terrans",
                                              .planet = "Earth",
                                              .ship = "Scout",
                                              .others = {"Red Giants"}}));
  WriteTablesOfOtherPages(dir, {"plain", "t866", "t437", "tkoi"});
  ASSERT_EQ(ReadFile(dir.File("tkoi/races.cpg")).substr(0, 6), "KOI8-R");
  WriteFile(
      dir.File("stored.txt"),
      RunWith(dir, "annals", {"/Fgch", "/Igcomm.his", kCp866Race}, std::nullopt)
          .out);
  WriteFile(dir.File("english.txt"),
            RunWith(dir, "annals", {"/Fgch", "/Ienglish.his", "Terrans"},
                    std::nullopt)
                .out);

  const std::string cyrillic = "Терране";
  const std::string mojibake = "ÆÑααá¡Ñ";  // CP866's bytes read as CP437
  const std::string hint = "names look like CP866; try --codepage cp866";
  const std::string by_default =
      "names read as UTF-8 where valid, otherwise as CP437 (default)";
  struct Case {
    std::string args;  // before the source
    std::optional<std::string> page;
    std::string source;  // a folder: tables, which annchart does not read
    std::string shown;   // the player's race as the text shows it
    std::string choice;  // the --verbose line; empty: no --verbose
    bool hint;
  } cases[] = {
      {"--codepage cp866", std::nullopt, "gcomm.his", cyrillic,
       "names read as CP866 (--codepage)", false},
      {"--encoding=IBM866", std::nullopt, "gcomm.his", cyrillic,
       "names read as CP866 (--codepage)", false},
      {"--codepage cp866", "cp437", "gcomm.his", cyrillic,
       "names read as CP866 (--codepage)", false},
      {"--codepage Cp-866", "klingon", "gcomm.his", cyrillic,
       "names read as CP866 (--codepage)", false},
      {"", "cp866", "gcomm.his", cyrillic,
       "names read as CP866 (ANNALS_CODEPAGE)", false},
      {"", std::nullopt, "gcomm.his", mojibake, by_default, true},
      {"", std::nullopt, "gcomm.his", mojibake, "", true},
      {"--codepage cp437", std::nullopt, "gcomm.his", mojibake,
       "names read as CP437 (--codepage)", false},
      {"", std::nullopt, "english.his", "Terrans", by_default, false},
      {"", std::nullopt, "t866", cyrillic,
       "names read as CP866 (language byte of races.dbf)", false},
      {"", std::nullopt, "t866/races.dbf", cyrillic,
       "names read as CP866 (language byte of races.dbf)", false},
      {"", "cp437", "t866", mojibake, "names read as CP437 (ANNALS_CODEPAGE)",
       false},
      {"--codepage cp866", std::nullopt, "t437", cyrillic,
       "names read as CP866 (--codepage)", false},
      {"", std::nullopt, "t437", mojibake,
       "names read as CP437 (language byte of races.dbf)", true},
      {"", std::nullopt, "plain", mojibake, by_default, true},
      {"", std::nullopt, "tkoi", cyrillic, "names read as KOI8-R (races.cpg)",
       false},
      {"", std::nullopt, "tkoi/races.dbf", cyrillic, "", false},
      // The variable over the .cpg file: the KOI8-R bytes read as CP866.
      {"", "cp866", "tkoi", "Ї┼╥╥┴╬┼", "", false},
  };
  struct Program {
    const char* name;
    const char* args;  // before the case's
  } programs[] = {
      {"anninfo", ""},
      {"annexport", "-t jsonl"},
      {"annatlas", ""},
      {"annchart", ""},
  };
  for (const Program& program : programs) {
    std::string name = program.name;
    bool chart = name == "annchart";
    for (const Case& c : cases) {
      std::string source = c.source;
      if (chart) {
        if (!source.ends_with(".his")) continue;
        source = source == "gcomm.his" ? "stored.txt" : "english.txt";
      }
      std::string args = std::string(program.args) + " " + c.args;
      if (!c.choice.empty()) args += " --verbose";
      std::string what = name + " " + args + " " + source + " with " +
                         c.page.value_or("no variable");
      Outcome run = RunShell(dir, name, args + " " + source, c.page);
      EXPECT_EQ(run.code, 0) << what << ": " << run.err;
      EXPECT_NE(run.out.find(c.shown), std::string::npos) << what;
      // Where the names look like CP866, the command anninfo gives for
      // annals is in CP866, as the hint says.
      std::string shown = run.out;
      if (c.hint && name == "anninfo") {
        size_t at = shown.find("\n  ANNALS_CODEPAGE=cp866 annals ");
        EXPECT_NE(at, std::string::npos) << what << ": " << shown;
        EXPECT_TRUE(shown.ends_with(" " + cyrillic + "\n")) << what;
        shown.erase(std::min(at, shown.size()));
      }
      if (c.shown == cyrillic) {
        EXPECT_EQ(shown.find(mojibake), std::string::npos) << what;
      } else {
        EXPECT_EQ(shown.find(cyrillic), std::string::npos) << what;
      }
      std::string err;
      if (!c.choice.empty()) err += name + ": " + c.choice + "\n";
      if (c.hint) err += name + ": " + hint + "\n";
      EXPECT_EQ(run.err, err) << what;
    }
    // A page not known, by the option or by the variable the option does
    // not override: a usage error naming it, and nothing written.
    struct Unknown {
      std::string args;
      std::optional<std::string> page;
      std::string message;
    } unknown[] = {
        {"--codepage cp999", std::nullopt,
         "unknown code page \"cp999\" in --codepage; known: CP437, CP850, "
         "CP852, CP866, KOI8-R, CP1250, CP1251, CP1252, ISO-8859-1, "
         "ISO-8859-2, UTF-8"},
        {"--encoding=", "cp866", "unknown code page \"\" in --codepage"},
        {"", "cp999", "unknown code page \"cp999\" in ANNALS_CODEPAGE"},
    };
    for (const Unknown& u : unknown) {
      std::string args = std::string(program.args) + " " + u.args + " " +
                         (chart ? "stored.txt" : "gcomm.his");
      Outcome run = RunShell(dir, name, args, u.page);
      EXPECT_EQ(run.code, 2) << name << " " << args;
      EXPECT_TRUE(run.err.starts_with(name + ": " + u.message))
          << name << " " << args << ": " << run.err;
      EXPECT_EQ(run.out, "") << name << " " << args;
    }
  }
}

const char* const kTables[] = {"races", "planets", "shiptypes"};

// Tables marked with a page (by the language byte or by races.cpg alone)
// and names that look like CP866: every hint of annals and anninfo shows
// the names in the page the run would choose (the mark, else CP866 when
// they look like it), and the command it gives lists the race when pasted.
TEST(CodePageNamesTest, HintsTakeThePageOfTheMarkOrTheGuess) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), History());
  WriteTablesOfOtherPages(dir, {"plain", "t866", "cpg866", "t437", "tkoi"});
  // Marked by races.cpg alone: a language byte of 0, as other programs
  // write it.
  std::string races = ReadFile(dir.File("cpg866/races.dbf"));
  races[29] = '\0';
  WriteFile(dir.File("cpg866/races.dbf"), races);
  ASSERT_EQ(ReadFile(dir.File("cpg866/races.cpg")).substr(0, 5), "CP866");

  const std::string hint = "names look like CP866; try --codepage cp866\n";
  struct Case {
    std::string form, source;
    std::string command;  // the one both programs give
    bool hint;            // anninfo's hint on standard error
  } cases[] = {
      {"gch", "gcomm.his", "ANNALS_CODEPAGE=cp866 annals /Fgch /Igcomm.his",
       true},
      {"dbf", "plain/", "ANNALS_CODEPAGE=cp866 annals /Fdbf /Iplain/", true},
      {"dbf", "t866/", "ANNALS_CODEPAGE=cp866 annals /Fdbf /It866/", false},
      {"dbf", "cpg866/", "ANNALS_CODEPAGE=cp866 annals /Fdbf /Icpg866/", false},
      {"dbf", "t437/", "ANNALS_CODEPAGE=cp866 annals /Fdbf /It437/", true},
      {"dbf", "tkoi/", "ANNALS_CODEPAGE=koi8-r annals /Fdbf /Itkoi/", false},
  };
  ScopedVariable unset(std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string command = c.command + " Терране";
    // anninfo: the command on standard output, the hint (if any) on
    // standard error.
    Outcome info = RunShell(dir, "anninfo", c.source, std::nullopt);
    EXPECT_EQ(info.code, 0);
    EXPECT_TRUE(info.out.ends_with(
        "\nNames not stored as UTF-8 are typed to annals with their code "
        "page set:\n  " +
        command + "\n"))
        << info.out;
    EXPECT_EQ(info.err, c.hint ? "anninfo: " + hint : "");
    // annals: the name typed as anninfo shows it finds nothing; its hint
    // names the race in the same page and gives the same command.
    RunResult listed =
        RunWith(dir, "annals", {"/F" + c.form, "/I" + c.source, "Терране"}, {});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, ListingOf("Терране", {}));
    EXPECT_NE(listed.err.find("\nannals: the closest names are \"Терране\""),
              std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("\nannals: to list \"Терране\", type " + command +
                              "\n"),
              std::string::npos)
        << listed.err;
    // Pasted into bash, the command lists the race.
    RunResult pasted = test::RunShell("PATH=$B:$PATH; " + command, dir.Path());
    EXPECT_EQ(pasted.exit_code, 0) << pasted.err;
    EXPECT_EQ(pasted.out, ListingOf("Терране", kLines));
  }
}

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
      EXPECT_EQ(outputs[0], History({.game = "Unknown", .player = "Unknown"}))
          << step.args[0];
    }
  }
}

}  // namespace
}  // namespace annals::test
