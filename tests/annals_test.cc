// End-to-end tests of `annals` over Communicator history files: the command
// line, the usage text, the header, the listing, paths and failures. The
// fixtures are written byte by byte here, independently of the program's
// own file writer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::Crlf;
using test::ListingHeader;
using test::ListingOf;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// Defaults differ from column to column, so a swapped pair of fields would show in the listing: an
// untouched race prints as "1.00 2.00 3.00 4.00 100.00 50.00 0 P 0.50". Some tests initialise this
// struct by position, so the order of the fields matters.
struct Race {
  std::string name;
  long double drive = 1, weapons = 2, shields = 3, cargo = 4;
  long double population = 100, industry = 50;
  int planets = 0;
  // Printed as one character: the expected lines below pair 0 with "P", 1 with "W", 2 with "-" and
  // 255 with "?".
  int relations = 0;
  long double votes = 0.5L;
};

// One turn as Turns() writes it. The race count comes from the list's size, so a negative or
// mismatched count has to be written by hand with Int(), as StreamShapes does.
struct TurnBlock {
  int turn;
  std::vector<Race> races;
  int planets = 1;  // uninhabited planets ahead of the races
};

// A Communicator file as the client writes it.
class GchFile : public test::GchRecords<GchFile> {
 public:
  // Both strings stand ahead of the turn count, so Turns(), or the Int() calls that replace it,
  // must come directly after construction.
  GchFile() { Str("Game").Str("Me"); }
  // This overload hides the base class's Planet, hence the qualified call. Only the id and the
  // name change from planet to planet, because the listing shows nothing of these records; they
  // are there to be read past.
  GchFile& Planet(int id) {
    return GchRecords::Planet({.id = id,
                               .x = 1,
                               .y = 2,
                               .name = "P" + std::to_string(id),
                               .size = 10,
                               .resources = 0.5L});
  }
  // Inside this class plain "Race" finds the base class's record writer, so the parameter needs
  // "struct Race" to name the type above, while the call in the body reaches the writer.
  GchFile& RaceValues(const struct Race& r) {
    return Race({.name = r.name,
                 .drive = r.drive,
                 .weapons = r.weapons,
                 .shields = r.shields,
                 .cargo = r.cargo,
                 .population = r.population,
                 .industry = r.industry,
                 .planets = r.planets,
                 .relations = r.relations,
                 .votes = r.votes,
                 .full = true});
  }
  // Writes the turn count, then for each turn its number, the planet count, the planets, the race
  // count and the races. A reader has no other way to find a race than to go through everything
  // before it. Planet ids start at 1 again in each turn, and a planet count of zero or less is
  // written as it is with no planets after it.
  GchFile& Turns(const std::vector<TurnBlock>& turns) {
    Int(static_cast<int>(turns.size()));
    for (const TurnBlock& t : turns) {
      Int(t.turn).Int(t.planets);
      for (int i = 0; i < t.planets; ++i) Planet(i + 1);
      Int(static_cast<int>(t.races.size()));
      for (const struct Race& r : t.races) RaceValues(r);
    }
    return *this;
  }
};

// Compared byte for byte by IsUsage(), so spelling, spacing and line ends are all part of what is
// tested.
const std::string kUsage = Crlf(
    "Usage: annals [<switches>] <racename> [<startturn> [<endturn>]]\n"
    "Switches:\n"
    "   /F<format>  specify history format:\n"
    "      dbf   dBase III files \"races.dbf\", \"planets.dbf\", and "
    "\"shiptype.dbf\"\n"
    "      gch   Galaxy Communicator history file (by default "
    "\"gcomm.his\")\n"
    "      gvh   GalaxyView history file (by default \"gv.his\")\n"
    "      txt   Plain text file (by default standart input)\n"
    "   /I<path>  specify history path\n");

// The first line needs only to begin with the program's name and version; whatever follows on that
// line is ignored. Everything after the first line end must be the usage text and nothing more.
// The npos test comes before substr() so that output without a line end gives false instead of a
// wrapped position.
bool IsUsage(const std::string& out) {
  size_t eol = out.find("\r\n");
  return out.rfind("Annalist  Version 1.00", 0) == 0 &&
         eol != std::string::npos && out.substr(eol + 2) == kUsage;
}

// `dir` with "\" separators and a drive letter, as a DOS user types it.
std::string DosPath(const std::string& dir) {
  // For example, "/tmp/a" becomes "C:\tmp\a".
  std::string p = "C:" + dir;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

// Foo's line in a turn of the edge-case fixture: planets hold the turn.
std::string FooLine(int turn) {
  // The turn appears twice, first as the turn column and again as the planet count: turn 5 gives
  // "5 1.00 2.00 3.00 4.00 100.00 50.00 5 W 0.50". It must stay in step with the values Foo() sets
  // and the defaults of Race.
  return std::to_string(turn) + " 1.00 2.00 3.00 4.00 100.00 50.00 " +
         std::to_string(turn) + " W 0.50";
}

// Relations of 1 print "W", while Bar and Red Giants keep the default "P" and no planets, so a
// line taken from a neighbouring record cannot pass for Foo's.
Race Foo(int turn) {
  Race r{"Foo"};
  r.planets = turn;
  r.relations = 1;
  return r;
}

class AnnalsCommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<TurnBlock> turns;
    // The turns sit on the edges of the default range of 0 to 9999: -1 and 10000 fall just outside
    // it, 0 and 9999 just inside. Foo stands between two other races, so the reader has to get
    // past a record on either side of it.
    for (int t : {-1, 0, 3, 5, 7, 9999, 10000}) {
      turns.push_back({t, {Race{"Bar"}, Foo(t), Race{"Red Giants"}}});
    }
    WriteFile(dir_.File("gcomm.his"), GchFile().Turns(turns).Data());
    // Each further file holds a single turn of its own, 42, 43 or 44, so the listed turn tells
    // which file a path led to.
    WriteFile(dir_.File("game1.his"),
              GchFile().Turns({{42, {Foo(42)}}}).Data());
    ::mkdir(dir_.File("G").c_str(), 0777);
    WriteFile(dir_.File("G/gcomm.his"),
              GchFile().Turns({{43, {Foo(43)}}}).Data());
    WriteFile(dir_.File("GAME.his"), GchFile().Turns({{44, {Foo(44)}}}).Data());
  }

  // The scratch directory is the working directory, so the default "gcomm.his" and relative /I
  // paths are looked up among the files of SetUp().
  RunResult Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.Path();
    return RunBinary("annals", args, options);
  }

  ScratchDir dir_;
};

// Usage is shown for no arguments, for a help switch in any of the positions tried, for a lone "/"
// or "-", for an unknown switch, for a missing race name and for a third argument after the name.
// "-3" also belongs here: the leading dash makes it a switch, so a negative turn cannot be typed
// in that form.
TEST_F(AnnalsCommandLineTest, UsageCases) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/h"},
      {"-?"},
      {"/H"},
      {"-h"},
      {"/?", "Foo"},
      {"/Fgch", "Foo", "/h"},
      {"/Fgch", "Foo", "1", "2", "3"},
      {"/Fgch", "Foo", "-3"},
      {"/"},
      {"-"},
      {"/Fgch", "/", "Foo"},
      {"/Fgch", "-", "Foo"},
      {"/x", "Foo"},
      {"/Fgch"},
      {"/Fgch", "/Igame1"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "]";
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 1) << shown;
    EXPECT_TRUE(IsUsage(r.out)) << shown << "\n" << r.out;
  }
}

// A bound that is no integer counts as 0: "abc" as the first turn still gives 0 to 9999, but "5e3"
// as the last turn gives 4 to 0, which is empty. Numbers keep their low 16 bits as a signed value,
// so 65541 - 65536 = 5 and $FFFF = 65535 becomes -1. A first turn above the last is not swapped;
// it lists nothing.
TEST_F(AnnalsCommandLineTest, ListingCases) {
  const std::string g = DosPath(dir_.Path());
  // The switch cases show that only the first three letters of a format count, in either case, and
  // that the last /F and the last /I win. An empty /I keeps the default file, a path ending in a
  // separator gets the default name, and a name without an extension gets ".his".
  const struct {
    std::vector<std::string> args;
    std::string name;
    std::vector<int> turns;  // Foo's lines, by turn
  } cases[] = {
      {{"/Fgch", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/fgch", "Foo", "5"}, "Foo", {5, 7, 9999}},
      {{"/Fgch", "Foo", "7", "3"}, "Foo", {}},
      {{"/Fgch", "Foo", "abc"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/Fgch", "foo"}, "foo", {}},
      {{"/Fgch", "Foo", "5", "5"}, "Foo", {5}},
      {{"/Fgch", "Foo", "$5", "$7"}, "Foo", {5, 7}},
      {{"/Fgch", "Foo", " +5", "7"}, "Foo", {5, 7}},
      {{"/Fgch", "Foo", "65541", "7"}, "Foo", {5, 7}},   // low 16 bits: 5
      {{"/Fgch", "Foo", "$FFFF", "0"}, "Foo", {-1, 0}},  // 65535 is -1
      {{"/Fgch", "Foo", "0", "32767"}, "Foo", {0, 3, 5, 7, 9999, 10000}},
      {{"/Fgch", "Foo", "4", "5e3"}, "Foo", {}},  // "5e3" is no integer
      {{"/Fdbf", "/Fgch", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/Fgchx", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/FGCH", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"-fGcH", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/Fgch", "/I", "Foo"}, "Foo", {0, 3, 5, 7, 9999}},
      {{"/Fgch", "/Igame1", "Foo"}, "Foo", {42}},
      {{"/Igame1", "/Fgch", "/Igcomm", "Foo", "9999"}, "Foo", {9999}},
      {{"/Fgch", "/I" + g + "\\G\\", "Foo"}, "Foo", {43}},
      {{"/Fgch", "/I" + g + "\\GAME", "Foo"}, "Foo", {44}},
      {{"/Fgch", "/IC:G\\", "Foo"}, "Foo", {43}},
  };
  for (const auto& c : cases) {
    // Brackets mark where each argument begins and ends, so one that contains a blank can be told
    // from two in a failure message.
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    std::vector<std::string> lines;
    for (int t : c.turns) lines.push_back(FooLine(t));
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << shown;
    EXPECT_EQ(r.out, ListingOf(c.name, lines)) << shown;
  }
}

TEST_F(AnnalsCommandLineTest, LaterFormatSwitchWins) {
  // /Fdbf after /Fgch: the Communicator file is not read at all.
  RunResult r = Run({"/Fgch", "/Fdbf", "Foo"});
  // Only the start of the output is compared, since SetUp() writes no dBase files and the run
  // cannot list anything after the header. Turn 5 is in gcomm.his, so its line would appear if
  // that file had been read.
  EXPECT_EQ(r.out.rfind(ListingHeader("Foo"), 0), 0u) << r.out;
  EXPECT_EQ(r.out.find(FooLine(5)), std::string::npos) << r.out;
}

// The header comes out before the format is judged, and the exit code stays 0. The word is shown
// in capitals and cut to three letters, so "dbase" is reported as "DBA"; no /F at all and an empty
// one both give an empty word.
TEST_F(AnnalsCommandLineTest, UnknownFormatAfterTheHeader) {
  const struct {
    std::vector<std::string> args;
    std::string word;
  } cases[] = {
      {{"Foo"}, ""},
      {{"/Fg", "Foo"}, "G"},
      {{"/Fdbase", "Foo"}, "DBA"},
      {{"/Fhis", "Foo", "1", "2"}, "HIS"},
      {{"/F", "Foo"}, ""},
      {{"/Fgch", "/Fxyz", "Foo"}, "XYZ"},
  };
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.word;
    EXPECT_EQ(r.out,
              ListingHeader("Foo") + "Unknown format: " + c.word + "\r\n");
  }
}

TEST_F(AnnalsCommandLineTest, RaceNameWithBlanksAsTyped) {
  RunResult r = Run({"/Fgch", "Red Giants", "5", "5"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            ListingOf("Red Giants", {"5 1.00 2.00 3.00 4.00 100.00 50.00 0 P "
                                     "0.50"}));
}

// The options are taken by value, so setting the directory here leaves the caller's copy alone; a
// cwd given by the caller is overwritten.
RunResult RunIn(const ScratchDir& dir, const std::vector<std::string>& args,
                RunOptions options = {}) {
  options.cwd = dir.Path();
  return RunBinary("annals", args, options);
}

TEST(AnnalsListingTest, ExampleLineAndFieldForms) {
  ScratchDir dir;
  Race example{"Foo", 3.5L, 2, 1.25L, 1, 1234.5L, 987.75L, 7, 1, 12.5L};
  // 0.125 and 1.125 are exact in binary and lie halfway between two hundredths; the expected 0.13
  // and 1.13 show that ties round away from zero. The -12.375 votes of the next race do the same
  // and become -12.38.
  Race peace{"Foo", 5, 0, 0.125L, 1.125L, 0, 0, 0, 0, 0};
  // A small negative value keeps its sign when it rounds to zero: -0.001 prints as "-0.00".
  Race negative{"Foo", -0.5L, -0.001L, 0, 0, 1e6L, 0.994L, -2, 2, -12.375L};
  Race unknown{"Foo", 0, 0, 0, 0, 0, 0, 32767, 255, 0};
  WriteFile(dir.File("gcomm.his"), GchFile()
                                       .Turns({{12, {example}},
                                               {13, {peace}},
                                               {-14, {negative}},
                                               {15, {unknown}}})
                                       .Data());
  RunResult r = RunIn(dir, {"/Fgch", "Foo", "-$7FFF"});
  // "-$7FFF" is a switch; the range is given with a hexadecimal low end.
  EXPECT_EQ(r.exit_code, 1);
  // $8000 is 32768, which wraps to -32768, the lowest 16-bit turn. The last turn stays at 9999, so
  // turn -14 is in range, and it is listed in file order between 13 and 15.
  r = RunIn(dir, {"/Fgch", "Foo", "$8000"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(
      r.out,
      ListingOf("Foo", {"12 3.50 2.00 1.25 1.00 1234.50 987.75 7 W 12.50",
                        "13 5.00 0.00 0.13 1.13 0.00 0.00 0 P 0.00",
                        "-14 -0.50 -0.00 0.00 0.00 1000000.00 0.99 -2 - "
                        "-12.38",
                        "15 0.00 0.00 0.00 0.00 0.00 0.00 32767 ? 0.00"}));
}

TEST(AnnalsListingTest, StreamShapes) {
  // Negative counts act as zero. In the hand-written case, turn 1 has -1 planets and -5 races, so
  // the very next integer is turn 2, which has no planets and one race. In the tag 2 case each tag
  // is followed by a one-byte value, and the pairs read as one turn, turn 7, no planets, one race.
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"no turns", GchFile().Int(0).Data(), {}},
      {"negative turn count", GchFile().Int(-3).Data(), {}},
      {"race twice in a turn, turns out of order",
       GchFile()
           .Turns({{8, {Foo(1), Race{"Bar"}, Foo(2)}}, {4, {Foo(3)}}})
           .Data(),
       {"8 1.00 2.00 3.00 4.00 100.00 50.00 1 W 0.50",
        "8 1.00 2.00 3.00 4.00 100.00 50.00 2 W 0.50",
        "4 1.00 2.00 3.00 4.00 100.00 50.00 3 W 0.50"}},
      {"negative planet and race counts",
       GchFile()
           .Int(2)
           .Int(1)
           .Int(-1)
           .Int(-5)
           .Int(2)
           .Int(0)
           .Int(1)
           .RaceValues(Foo(9))
           .Data(),
       {"2 1.00 2.00 3.00 4.00 100.00 50.00 9 W 0.50"}},
      {"many planets before the races",
       GchFile().Turns({{6, {Foo(6)}, 40}}).Data(),
       {"6 1.00 2.00 3.00 4.00 100.00 50.00 6 W 0.50"}},
      {"ship types after the last turn are not read",
       GchFile().Turns({{1, {Foo(1)}}}).Raw("\x05garbage").Data(),
       {"1 1.00 2.00 3.00 4.00 100.00 50.00 1 W 0.50"}},
      {"integers with tag 2",
       GchFile()
           .Raw(Bytes().Raw({2, 1, 2, 7, 2, 0, 2, 1}).Str())
           .RaceValues(Foo(0))
           .Data(),
       {"7 1.00 2.00 3.00 4.00 100.00 50.00 0 W 0.50"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("gcomm.his"), c.file);
    RunResult r = RunIn(dir, {"/Fgch", "Foo"});
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, ListingOf("Foo", c.lines)) << c.what;
  }
}

// The hints annals gives on standard error after an empty listing or a
// failed run. Standard output and the exit code are the old program's.
class AnnalsHintTest : public testing::Test {
 protected:
  // Terrans and Red Giants are in turns 3 to 12, Zorgons in 3 to 9, Blue Sky Lords in 5 and 6; the
  // hints below quote these spans. All four share turn 5, which ExpectPastedCommandLists() relies
  // on, so changing the turns means changing both.
  void SetUp() override {
    std::vector<TurnBlock> turns;
    for (int t = 3; t <= 12; ++t) {
      TurnBlock block{t, {Race{"Terrans"}, Race{"Red Giants"}}};
      if (t <= 9) block.races.push_back(Race{"Zorgons"});
      if (t == 5 || t == 6) block.races.push_back(Race{"Blue Sky Lords"});
      turns.push_back(block);
    }
    WriteFile(dir_.File("hints.his"), GchFile().Turns(turns).Data());
  }

  RunResult Run(const std::vector<std::string>& args) {
    return RunIn(dir_, args);
  }

  // The command a hint line suggests, pasted into bash, lists `race`.
  void ExpectPastedCommandLists(const std::string& err,
                                const std::string& race) {
    // The search runs from the end, so the last suggested command is the one tried. Adding 2 skips
    // the colon and the blank, and the text runs to the end of that line.
    size_t at = err.rfind(": annals /F");
    ASSERT_NE(at, std::string::npos) << err;
    std::string command = err.substr(at + 2, err.find('\n', at) - at - 2);
    RunResult pasted = test::RunShell("PATH=$B:$PATH; " + command, dir_.Path());
    EXPECT_EQ(pasted.exit_code, 0) << command;
    EXPECT_EQ(pasted.out.rfind(ListingHeader(race), 0), 0u) << command;
    // Turn 5 must be listed, not just the header: a command with the wrong file, format or range
    // could still print the right name above an empty listing.
    EXPECT_NE(pasted.out.find("\r\n5 1.00 "), std::string::npos)
        << command << "\n"
        << pasted.out;
  }

  ScratchDir dir_;
};

// Closes the expected hints when a listing came out empty. The path is given as typed after /I,
// here "hints" without its extension.
const std::string kAnninfoLine =
    "annals: \"anninfo --form gch hints\" lists every race of the history "
    "with its turns\n";

TEST_F(AnnalsHintTest, RaceInOtherTurnsUnquotedNamesAndWrappedTurns) {
  // Words of an unquoted name fall into the turn arguments and count as 0: "Red Giants" gives
  // turns 0 to 9999, "Blue Sky Lords" gives 0 to 0. The suggested command joins the name again and
  // keeps a real turn, such as the 5. For the wrapped numbers, 99999 - 131072 = -31073 and $10003
  // = 65539 becomes 3.
  const struct {
    std::vector<std::string> args;
    std::string name;  // as the header shows it
    std::string err;
    std::string paste;  // the race the suggested command lists
  } cases[] = {
      {{"/Fgch", "/Ihints", "Zorgons", "10", "20"},
       "Zorgons",
       "annals: no race named \"Zorgons\" was found in turns 10 to 20\n"
       "annals: Zorgons is in turns 3 to 9\n" +
           kAnninfoLine,
       ""},
      {{"/Fgch", "/Ihints", "Red Giants", "9", "3"},
       "Red Giants",
       "annals: no race named \"Red Giants\" was found in turns 9 to 3\n"
       "annals: 'Red Giants' is in turns 3 to 12\n" +
           kAnninfoLine,
       ""},
      {{"/Fgch", "/Ihints", "Blue Sky Lords", "7"},
       "Blue Sky Lords",
       "annals: no race named \"Blue Sky Lords\" was found in turns 7 to "
       "9999\n"
       "annals: 'Blue Sky Lords' is in turns 5 to 6\n" +
           kAnninfoLine,
       ""},
      {{"/Fgch", "/Ihints", "Red", "Giants"},
       "Red",
       "annals: no race named \"Red\" was found in turns 0 to 9999\n"
       "annals: \"Giants\" was taken for the first turn; a name with blanks "
       "is typed in quotes: annals /Fgch /Ihints 'Red Giants'\n" +
           kAnninfoLine,
       "Red Giants"},
      {{"/Fgch", "/Ihints", "Red", "Giants", "5"},
       "Red",
       "annals: no race named \"Red\" was found in turns 0 to 5\n"
       "annals: \"Giants\" was taken for the first turn; a name with blanks "
       "is typed in quotes: annals /Fgch /Ihints 'Red Giants' 5\n" +
           kAnninfoLine,
       "Red Giants"},
      {{"/Fgch", "/Ihints", "Blue", "Sky", "Lords"},
       "Blue",
       "annals: no race named \"Blue\" was found in turns 0 to 0\n"
       "annals: \"Sky\" and \"Lords\" were taken for the turns; a name with "
       "blanks is typed in quotes: annals /Fgch /Ihints 'Blue Sky Lords'\n" +
           kAnninfoLine,
       "Blue Sky Lords"},
      {{"/Fgch", "/Ihints", "Terrans", "0", "99999"},
       "Terrans",
       "annals: turns are 16-bit numbers, up to 32767: the last turn 99999 "
       "was read as -31073\n"
       "annals: no race named \"Terrans\" was found in turns 0 to -31073\n"
       "annals: Terrans is in turns 3 to 12\n" +
           kAnninfoLine,
       ""},
      {{"/Fgch", "/Ihints", "Terrans", "$10003", "4"},
       "Terrans",
       "annals: turns are 16-bit numbers, up to 32767: the first turn $10003 "
       "was read as 3\n",
       ""},
      // A name met nowhere keeps the closest names.
      {{"/Fgch", "/Ihints", "Zorgon", "10", "20"},
       "Zorgon",
       "annals: no race named \"Zorgon\" was found in turns 10 to 20\n"
       "annals: the closest names are \"Terrans\" and \"Red Giants\"\n" +
           kAnninfoLine,
       ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << shown;
    // Only the wrapped first turn leaves turns to list (3 and 4).
    std::vector<std::string> lines;
    // Reads the fourth argument unchecked, so each case in the table needs at least four. Here the
    // range is 3 to 4 and the listing is not empty, which is why the expected hint stops after the
    // note on the wrapped number.
    if (c.args[3] == "$10003") {
      for (int turn : {3, 4}) {
        lines.push_back(std::to_string(turn) +
                        " 1.00 2.00 3.00 4.00 100.00 50.00 0 P 0.50");
      }
    }
    EXPECT_EQ(r.out, ListingOf(c.name, lines)) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    // An empty paste marks a case whose hints contain no command to try.
    if (!c.paste.empty()) ExpectPastedCommandLists(r.err, c.paste);
  }
}

TEST_F(AnnalsHintTest, MissingOrWrongFormatSaysWhatTheSourceLooksLike) {
  // Left without a line end, because a case with a turn argument appends it to the command first:
  // "/Fxyz" with turn 5 expects "Terrans 5".
  const std::string looks_like =
      "annals: hints.his looks like a Communicator history file: "
      "annals /Fgch /Ihints.his Terrans";
  const std::string formats =
      "annals reads /Fgch, /Fgvh, /Fdbf, /Fbin and /Ftxt\n";
  // An unknown format still exits with 0, while a reader that fails gives its runtime error
  // number. "/Inowhere" leads to no file, so no format is suggested. With "/I" and "hints.his"
  // typed apart, the path is empty, "hints.his" becomes the race name and the default gcomm.his is
  // the file not found.
  const struct {
    std::vector<std::string> args;
    std::string name;  // as the header shows it
    int code;
    std::string after_header;  // standard output after the header
    std::string err;
  } cases[] = {
      {{"/Ihints.his", "Terrans"},
       "Terrans",
       0,
       "Unknown format: \r\n",
       "annals: no format was given; " + formats + looks_like + "\n"},
      {{"/Fxyz", "/Ihints", "Terrans", "5"},
       "Terrans",
       0,
       "Unknown format: XYZ\r\n",
       "annals: /Fxyz is no format; " + formats + looks_like + " 5\n"},
      {{"/Inowhere", "Terrans"},
       "Terrans",
       0,
       "Unknown format: \r\n",
       "annals: no format was given; " + formats},
      {{"/Fgvh", "/Ihints.his", "Terrans"},
       "Terrans",
       100,
       "Runtime error 100 at hints.his, offset 4066.\r\n",
       looks_like + "\n"},
      {{"/Fdbf", "/Ihints.his", "Terrans"},
       "Terrans",
       2,
       "Runtime error 002 at races.dbf.\r\n",
       looks_like + "\n"},
      {{"/Fgch", "/I", "hints.his", "Terrans"},
       "hints.his",
       2,
       "Runtime error 002 at gcomm.his.\r\n",
       "annals: \"hints.his\" was taken for the race name: a path is typed "
       "right after /I, with no blank\n" +
           looks_like + "\n"},
      {{"/Ftxt", "/Ihints.his", "Terrans"},
       "Terrans",
       0,
       "\r\n",
       "annals: no race named \"Terrans\" was found in turns 0 to 9999\n" +
           looks_like +
           "\n"
           "annals: \"anninfo --form txt hints.his\" lists every race of "
           "the history with its turns\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << shown;
    EXPECT_EQ(r.out, ListingHeader(c.name) + c.after_header) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
    // The "/Inowhere" case expects only the list of formats, so there is no command to paste.
    if (c.err.find(": annals /F") != std::string::npos) {
      ExpectPastedCommandLists(r.err, "Terrans");
    }
  }
  // A source of the form asked for that fails for its own reason gets no
  // hint.
  WriteFile(dir_.File("cut.his"),
            test::ReadFile(dir_.File("hints.his")).substr(0, 80));
  RunResult cut = Run({"/Fgch", "/Icut.his", "Terrans"});
  EXPECT_EQ(cut.exit_code, 100);
  EXPECT_EQ(cut.err, "");
}

TEST(AnnalsPathTest, FindsFilesThroughDosPaths) {
  ScratchDir dir;
  ::mkdir(dir.File("GAMES").c_str(), 0777);
  ::mkdir(dir.File("GAMES/Old").c_str(), 0777);
  // Stored in capitals and mixed case while the arguments use other spellings, so on a file system
  // that tells case apart an exact match would find nothing. The two files hold turns 1 and 10,
  // which shows which one was opened.
  WriteFile(dir.File("GCOMM.HIS"), GchFile().Turns({{1, {Foo(1)}}}).Data());
  WriteFile(dir.File("GAMES/Old/Turn10.His"),
            GchFile().Turns({{10, {Foo(10)}}}).Data());
  const struct {
    std::vector<std::string> args;
    int turn;
  } cases[] = {
      {{"/Fgch", "Foo"}, 1},  // gcomm.his found as GCOMM.HIS
      {{"/Fgch", "/Igames\\old\\turn10", "Foo"}, 10},
      {{"/Fgch", "/Ic:games\\OLD\\TURN10.HIS", "Foo"}, 10},
      {{"/Fgch", "/I" + DosPath(dir.Path()) + "\\games\\old\\turn10.his",
        "Foo"},
       10},
      {{"/Fgch", "/Igames/old/turn10.his", "Foo"}, 10},
  };
  for (const auto& c : cases) {
    RunResult r = RunIn(dir, c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[1];
    EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(c.turn)})) << c.args[1];
  }
}

TEST(AnnalsFailureTest, FailuresEndWithTheirMessage) {
  const std::string good =
      GchFile().Turns({{1, {Foo(1)}}, {2, {Foo(2)}}}).Data();
  // Cut inside the second turn's race: the first turn is listed already.
  const std::string cut = good.substr(0, good.size() - 5);
  // A single tag byte where the turn count belongs. This is a wrong kind of value rather than a
  // short file, so it expects "Error in input file" and exit code 1 instead of runtime error 100.
  const std::string bad_tag = GchFile().Data() + "\x05";
  // The header comes first in each case, even when the file cannot be opened. A runtime error's
  // number is also the exit code, and for a short file the offset is the number of bytes there
  // are. Messages show the completed name: "/Inone\" is reported as "none\gcomm.his".
  const struct {
    const char* what;
    std::string file;  // empty: no gcomm.his
    std::vector<std::string> args;
    std::string out;
    int code;
  } cases[] = {
      {"missing file",
       "",
       {"/Fgch", "Foo"},
       ListingHeader("Foo") + "Runtime error 002 at gcomm.his.\r\n",
       2},
      {"missing directory",
       "",
       {"/Fgch", "/Inone\\", "Foo"},
       ListingHeader("Foo") + "Runtime error 003 at none\\gcomm.his.\r\n",
       3},
      {"directory as the file",
       "",
       {"/Fgch", "/Isub.his", "Foo"},
       ListingHeader("Foo") + "Runtime error 005 at sub.his.\r\n",
       5},
      {"cut short",
       cut,
       {"/Fgch", "Foo"},
       ListingHeader("Foo") + FooLine(1) +
           "\r\nRuntime error 100 at gcomm.his, offset " +
           std::to_string(cut.size()) + ".\r\n",
       100},
      {"cut in the header",
       good.substr(0, 5),
       {"/Fgch", "Foo"},
       ListingHeader("Foo") + "Runtime error 100 at gcomm.his, offset 5.\r\n",
       100},
      {"real in place of the turn count",
       bad_tag,
       {"/Fgch", "Foo"},
       ListingHeader("Foo") + "Error in input file\r\n",
       1},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so a gcomm.his written earlier cannot turn a missing file
    // into a found one.
    ScratchDir dir;
    if (!c.file.empty()) WriteFile(dir.File("gcomm.his"), c.file);
    ::mkdir(dir.File("sub.his").c_str(), 0777);
    RunResult r = RunIn(dir, c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

TEST(AnnalsFailureTest, UnreadableFileIsAccessDenied) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), GchFile().Int(0).Data());
  ::chmod(dir.File("gcomm.his").c_str(), 0);
  RunOptions options;
  // Mode 0 does not stop root from reading a file, so without this the test would fail when run as
  // root.
  options.unprivileged = true;
  RunResult r = RunIn(dir, {"/Fgch", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out,
            ListingHeader("Foo") + "Runtime error 005 at gcomm.his.\r\n");
}

TEST(AnnalsFailureTest, FullStandardOutputIsWriteError) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), GchFile().Turns({{1, {Foo(1)}}}).Data());
  RunOptions options;
  // On Linux every write to this device fails as if the disk were full. The output is lost, so the
  // exit code is all that can be checked.
  options.stdout_path = "/dev/full";
  RunResult r = RunIn(dir, {"/Fgch", "Foo"}, options);
  EXPECT_EQ(r.exit_code, 101);
}

}  // namespace
}  // namespace annals
