// End-to-end tests of annchart: the built program on listings as annals
// prints them, its SVG checked with xmllint (libxml2-utils), rendered with
// headless Chromium where it is installed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/race_colour.h"
#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::FileExists;
using test::GchBytes;
using test::GchPlanet;
using test::GchRace;
using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// Runs the built annchart on race listings and histories and checks its chart, its messages and
// the files it leaves behind. Listing() and RacesGame() make the input, RunBinary() or Shell()
// runs the program, and the SVG is then examined through xmllint (XPath(), ExpectChart()) or cut
// up as plain text (Legend()). Tests of refused input put an old chart at the target first, to see
// that it survives. Some tests need other programs, asked for with HaveCommand(): without xmllint
// a chart check fails, while the terminal, Chromium and manual page tests are skipped.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// `name` goes into the command unquoted, so it must be a plain word. The shell's own lookup
// decides, and its output is thrown away.
bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its output (standard output and error) and status.
std::string Shell(const std::string& command, int* status) {
  // The added 2>&1 binds to the last command of the text only, and it follows redirections already
  // there. A command that sends its standard output to a file therefore needs braces around it if
  // its messages are to come back here.
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // Without a pipe there is no exit status; -1 fails a caller that expects 0 or 1.
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  // Read to the end before pclose: closing the pipe early would cut off a command still writing.
  // Bytes are appended by count, so a zero byte in the output does not end it.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The result of an XPath expression over an SVG file (elements are matched
// by local name, the document being in the SVG namespace).
std::string XPath(const std::string& file, const std::string& expression) {
  int status = 0;
  // The expressions hold single quotes themselves, as in [@class='panel']; Quote() carries them
  // through the shell.
  std::string out = Shell(
      "xmllint --xpath " + Quote(expression) + " " + Quote(file), &status);
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns a string. The caller goes on with whatever was printed.
  EXPECT_EQ(status, 0) << expression << ": " << out;
  // Just one line end is dropped, so that blanks or line ends belonging to the value stay.
  if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint adds it
  return out;
}

// An error text instead of a number becomes 0 here, but XPath() has by then reported the failed
// status, so a wanted count of 0 does not hide it.
int XPathCount(const std::string& file, const std::string& expression) {
  std::string count = XPath(file, "count(" + expression + ")");
  return std::atoi(count.c_str());
}

// An unprefixed name in XPath 1.0 matches only elements without a namespace, which those of an SVG
// are not. The result takes a further condition at its end: E("g") + "[@class='panel']".
std::string E(const std::string& name) {
  return "//*[local-name()='" + name + "']";
}

// A failed ASSERT leaves this function only; the calling test runs on.
void ExpectWellFormed(const std::string& file) {
  ASSERT_TRUE(HaveCommand("xmllint"))
      << "xmllint (package libxml2-utils) is needed to check the SVG";
  int status = 0;
  std::string out = Shell("xmllint --noout " + Quote(file), &status);
  EXPECT_EQ(status, 0) << out;
  // With --noout xmllint prints nothing for a good document, so text here is a complaint.
  EXPECT_EQ(out, "");
}

// A listing as annals prints it: one line per turn, values growing with the
// turn, relation letters cycling through P, W and -.
std::string Listing(const std::string& name, const std::vector<int>& turns) {
  // Turn 3 gives "3 1.30 2.00 1.25 1.00 300.50 240.75 3 P 3.50". Turns should stay below 10, as 10
  // would make the second field 1.100. Three lines come before the turns and an empty one after,
  // so five turns make nine lines, a count the expected line numbers of the error tests rest on.
  // Without turns only the heading and the empty line remain.
  std::string text = "Race " + name + " History\r\n\r\nT D W S C P I # R V\r\n";
  for (int turn : turns) {
    std::string t = std::to_string(turn);
    text += t + " 1." + t + "0 2.00 1.25 1.00 " + std::to_string(turn * 100) +
            ".50 " + std::to_string(turn * 80) + ".75 " + std::to_string(turn) +
            " " + "PW-"[turn % 3] + " " + t + ".50\r\n";
  }
  return text + "\r\n";
}

// Without gaps, so each race using it is drawn as one unbroken line in each panel.
const std::vector<int> kFive = {1, 2, 3, 4, 5};

// What a chart must hold in total. Each of the eight panels has one line per unbroken run of turns
// of a race and one dot per turn standing alone. Alpha and Beta with one run each and Gamma with
// two make 4 x 8 = 32 lines; Delta with turns 1, 3 and 5 has no line but 3 x 8 = 24 dots.
struct ChartCounts {
  int panels;
  int lines;
  int dots;
  int legend;
};

// `what` names the case in the failure messages, as many cases go through this one function.
void ExpectChart(const std::string& svg, const ChartCounts& counts,
                 const std::string& what) {
  ExpectWellFormed(svg);
  EXPECT_EQ(XPathCount(svg, "/" + E("svg").substr(1)), 1) << what;
  EXPECT_EQ(XPathCount(svg, E("g") + "[@class='panel']"), counts.panels)
      << what;
  EXPECT_EQ(XPathCount(svg, E("polyline") + "[@class='line']"), counts.lines)
      << what;
  EXPECT_EQ(XPathCount(svg, E("circle") + "[@class='dot']"), counts.dots)
      << what;
  EXPECT_EQ(XPathCount(svg, E("g") + "[@class='legend-entry']"), counts.legend)
      << what;
  // Self-contained: no scripts, no links, no style sheets or foreign content.
  EXPECT_EQ(XPathCount(svg, E("script") + "|" + E("a") + "|" + E("style") +
                                "|" + E("image") + "|" + E("foreignObject") +
                                "|//@*[local-name()='href']"),
            0)
      << what;
  // References inside attribute values, such as a fill taken from elsewhere, are not elements, so
  // they are looked for in the raw text.
  std::string text = ReadFile(svg);
  EXPECT_EQ(text.find("url("), std::string::npos) << what;
  EXPECT_EQ(text.find("@font-face"), std::string::npos) << what;
}

TEST(AnnchartTest, ChartsOneRaceAndSeveralRaces) {
  ScratchDir dir;
  WriteFile(dir.File("a.txt"), Listing("Alpha", kFive));
  WriteFile(dir.File("b.txt"), Listing("Beta", kFive));
  WriteFile(dir.File("c.txt"), Listing("Gamma", {1, 2, 4, 5}));
  const std::string three = Listing("Alpha", kFive) + Listing("Beta", kFive) +
                            Listing("Gamma", {1, 2, 4, 5});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    ChartCounts counts;
  };
  const std::vector<Case> cases = {
      {"one race from a file", {dir.File("a.txt")}, "", {8, 8, 0, 1}},
      // Gamma lacks turn 3: two pieces in each panel.
      {"three races on standard input", {}, three, {8, 32, 0, 3}},
      {"three races from three files",
       {dir.File("a.txt"), dir.File("b.txt"), dir.File("c.txt")},
       "",
       {8, 32, 0, 3}},
      {"files and standard input",
       {dir.File("a.txt"), "-"},
       Listing("Delta", {1, 3, 5}),
       {8, 8, 24, 2}},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.input = c.input;
    RunResult result = RunBinary("annchart", c.args, options);
    EXPECT_EQ(result.exit_code, 0) << c.what << ": " << result.out;
    // The program writes to standard output here; the chart is put in a file because xmllint is
    // run on a file name.
    std::string svg = dir.File("chart.svg");
    WriteFile(svg, result.out);
    ExpectChart(svg, c.counts, c.what);
  }
  // The same chart into a file with -o, titled as given.
  std::string target = dir.File("out.svg");
  // The title has angle brackets to show that they are escaped in the file: XPath gives back the
  // decoded text.
  RunResult result = RunBinary(
      "annchart", {"-o", target, "-t", "Game <7>", dir.File("a.txt")});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.out, "");
  ExpectChart(target, {8, 8, 0, 1}, "-o");
  // string() takes the first node found, the title in document order before those that may follow.
  // The same words must also stand in the chart as visible text.
  EXPECT_EQ(XPath(target, "string(" + E("title") + "[1])"), "Game <7>");
  EXPECT_EQ(XPath(target, "string(" + E("text") + "[@class='title'])"),
            "Game <7>");
}

TEST(AnnchartTest, NamesAreShownAsTyped) {
  struct Case {
    std::string name;   // as the listing has it
    std::string shown;  // the text of its legend entry, as UTF-8
  };
  // All names go into one input, so the choice between UTF-8 and CP437 has to be made for each
  // name: the Cyrillic one stays as it is although others beside it are not valid UTF-8.
  const std::vector<Case> cases = {
      {"A<b>&\"c\" 'd'", "A<b>&\"c\" 'd'"},
      {"  two  blanks ", "  two  blanks "},
      {"]]> &amp; <!--", "]]> &amp; <!--"},
      {"\xD0\x9A\xD0\xBE\xD1\x82", "\xD0\x9A\xD0\xBE\xD1\x82"},
      {"Caf\x82", "Caf\xC3\xA9"},    // not UTF-8: CP437 by default
      {"Caf\xE9", "Caf\xCE\x98"},    // (so 0xE9 is a theta)
      {"a\x01z", "a\xE2\x90\x81z"},  // a control picture
  };
  ScratchDir dir;
  std::string input;
  for (const Case& c : cases) input += Listing(c.name, kFive);
  RunOptions options;
  options.input = input;
  std::string svg = dir.File("names.svg");
  RunResult result = RunBinary("annchart", {"-o", svg}, options);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  ExpectWellFormed(svg);
  for (size_t i = 0; i < cases.size(); ++i) {
    // The parentheses matter: with them the number picks from all legend entries in document
    // order, without them it would count among the children of each parent. XPath counts from 1,
    // hence i + 1.
    EXPECT_EQ(
        XPath(svg, "string((" + E("g") + "[@class='legend-entry'])[" +
                       std::to_string(i + 1) + "]/*[local-name()='text'])"),
        cases[i].shown)
        << cases[i].name;
  }
}

TEST(AnnchartTest, BadInputGivesItsMessageAndWritesNothing) {
  ScratchDir dir;
  WriteFile(dir.File("good.txt"), Listing("Alpha", kFive));
  WriteFile(dir.File("bad.txt"),
            Listing("Alpha", kFive) +
                "Race Beta History\r\n\r\nT D W S C P I # R V\r\n"
                "1 1.00 2.00 1.25 1.00 100.50 80.75 1 W 1.50\r\n"
                "2 1.00 2.00 1.25 1.00 1O0.50 80.75 1 W 1.50\r\n\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    // The whole message, compared exactly; only the program's name before it and the line end
    // after it are added below.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty input", {}, "", "No race listing in the input"},
      {"only empty lines", {}, "\r\n\r\n\n", "No race listing in the input"},
      {"unknown format",
       {},
       "Race Alpha History\r\n\r\nT D W S C P I # R V\r\nUnknown format: "
       "XYZ\r\n",
       "Line 4 of standard input: no turns listed for race \"Alpha\" "
       "(Unknown format: XYZ)"},
      {"an empty listing after a good one",
       {},
       Listing("Alpha", kFive) + Listing("Beta", {}),
       "Line 13 of standard input: no turns listed for race \"Beta\""},
      {"a line that does not parse, in the second file",
       {dir.File("good.txt"), dir.File("bad.txt")},
       "",
       "Line 14 of " + dir.File("bad.txt") +
           ": field P of the listing line is not a number: \"1O0.50\""},
      {"annals' usage text",
       {},
       "Annalist  Version 1.00\r\nUsage: annals [<switches>] <racename>\r\n",
       "Line 1 of standard input: expected a listing header \"Race NAME "
       "History\", found \"Annalist  Version 1.00\""},
      {"a missing file",
       {dir.File("good.txt"), dir.File("none.txt")},
       "",
       "Cannot read " + dir.File("none.txt") + ": no such file"},
      {"a folder as input, holding no history",
       {dir.Path()},
       "",
       dir.Path() + ": a folder holding no history (no races.dbf, races.bin, "
                    "gcomm.his or gv.his)"},
      {"input quoted cut short, control characters escaped",
       {},
       "Race A\x1b[2J History\r\n\r\nT D W S C P I # R V\r\n" +
           std::string(500, 'x') + " 2 3 4 5 6 7 8 9 10 11\r\n",
       "Line 4 of standard input: a listing line has 10 fields, found more: "
       "\"" +
           std::string(60, 'x') + "...\""},
      {"a race name with control characters",
       {},
       "Race A\x1b[2J\x07 History\r\n\r\nT D W S C P I # R V\r\n\r\n",
       "Line 4 of standard input: no turns listed for race "
       "\"A\\x1B[2J\\x07\""},
      {"a race name with a C1 control and a bidirectional mark",
       {},
       "Race A\u009b2J\u202eB History\r\n\r\nT D W S C P I # R V\r\n\r\n",
       "Line 4 of standard input: no turns listed for race "
       "\"A\\u009B2J\\u202EB\""},
  };
  const std::string target = dir.File("kept.svg");
  for (const Case& c : cases) {
    // Each case runs twice, to standard output and to a file, and must fail alike.
    for (bool to_file : {false, true}) {
      // Written anew before each run, so that one run's damage cannot show up as another's
      // failure.
      WriteFile(target, "old chart");
      std::vector<std::string> args = c.args;
      if (to_file) args.insert(args.begin(), {"-o", target});
      RunOptions options;
      options.input = c.input;
      RunResult result = RunBinary("annchart", args, options);
      EXPECT_EQ(result.exit_code, 1) << c.what;
      EXPECT_EQ(result.err, "annchart: " + c.message + "\n") << c.what;
      EXPECT_EQ(result.out, "") << c.what;
      EXPECT_EQ(ReadFile(target), "old chart") << c.what;
      // The exact list of files shows that a refused run leaves no half-written or temporary file
      // beside the target.
      EXPECT_EQ(ListDir(dir.Path()),
                (std::vector<std::string>{"bad.txt", "good.txt", "kept.svg"}))
          << c.what;
    }
  }
}

// The legend of a chart: each race's name and colour, in order.
std::vector<std::pair<std::string, std::string>> Legend(
    const std::string& svg) {
  // Works on the raw text, so a name comes back as it is escaped in the SVG; the callers use names
  // that need no escaping.
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string entry = "<g class=\"legend-entry\">";
  for (size_t at = svg.find(entry); at != std::string::npos;
       at = svg.find(entry, at + 1)) {
    // Skips the 8 characters of the attribute's name, equals sign and opening quote; the value
    // runs to the next quote. The name below begins after the "> that ends the text element's
    // opening tag.
    const size_t stroke = svg.find("stroke=\"", at) + 8;
    const size_t text = svg.find("\">", svg.find("<text", at)) + 2;
    entries.emplace_back(svg.substr(text, svg.find("</text>", text) - text),
                         svg.substr(stroke, svg.find('"', stroke) - stroke));
  }
  return entries;
}

// A history's races drawn are those of annals' listings of them, in the
// same chart byte for byte, from every form that holds them at the
// listings' two decimals; the player's race and the next are the atlas'
// first two colours, as the listings' first two are.
TEST(AnnchartTest, ChartsTheRacesOfAHistoryAsTheirListings) {
  ScratchDir dir;
  RunOptions in_dir;
  in_dir.cwd = dir.Path();
  // Makes the game all sources are derived from. The Communicator file in it is then converted to
  // tables and to reports, so the forms hold the same turns.
  ASSERT_EQ(RunBinary("gengame", {"-q", "game"}, in_dir).exit_code, 0);
  ASSERT_EQ(::mkdir(dir.File("t").c_str(), 0777), 0);
  ASSERT_EQ(RunBinary("comm2tbl", {"game/gcomm.his", "t/"}, in_dir).exit_code,
            0);
  ASSERT_EQ(RunBinary("comm2rep", {"game/gcomm.his", "reports.txt"}, in_dir)
                .exit_code,
            0);
  for (const char* race : {"Terrans", "Red Giants"}) {
    RunResult listing =
        RunBinary("annals", {"/Fgch", "/Igame/gcomm.his", race}, in_dir);
    ASSERT_EQ(listing.exit_code, 0) << listing.out;
    WriteFile(dir.File(std::string(race) + ".txt"), listing.out);
  }
  // The chart of the two listings is the measure for the charts drawn from histories below.
  RunResult listed =
      RunBinary("annchart", {"Terrans.txt", "Red Giants.txt"}, in_dir);
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(Legend(listed.out),
            (std::vector<std::pair<std::string, std::string>>{
                {"Terrans", RaceColour(0)}, {"Red Giants", RaceColour(1)}}));
  for (const char* source : {"game/gcomm.his", "game", "t", "reports.txt"}) {
    // One race is named before the source and one after it, in the two spellings of the option;
    // neither may change the chart.
    RunResult drawn = RunBinary(
        "annchart", {"--race", "Terrans", source, "--race=Red Giants"}, in_dir);
    EXPECT_EQ(drawn.exit_code, 0) << source << ": " << drawn.err;
    EXPECT_EQ(drawn.err, "") << source;
    // Compared inside EXPECT_TRUE, so a difference does not print two whole charts.
    EXPECT_TRUE(drawn.out == listed.out) << source;
  }
  // Several sources are one history: the tables with the Communicator
  // file, and the game's reports, one file a turn, given out of order.
  ASSERT_EQ(RunBinary("gengame", {"-q", "--reports", "turns", "again"}, in_dir)
                .exit_code,
            0);
  // The folder "turns" holds the two files named before it as well, so turns 14 and 3 are given
  // twice and out of order, and the chart must stay the same.
  for (std::vector<std::string> sources :
       {std::vector<std::string>{"t", "game/gcomm.his"},
        std::vector<std::string>{"turns/turn014.txt", "turns/turn003.txt",
                                 "turns"}}) {
    std::vector<std::string> args = {"--race", "Terrans", "--race",
                                     "Red Giants"};
    args.insert(args.end(), sources.begin(), sources.end());
    RunResult drawn = RunBinary("annchart", args, in_dir);
    EXPECT_EQ(drawn.exit_code, 0) << sources.back() << ": " << drawn.err;
    EXPECT_TRUE(drawn.out == listed.out) << sources.back() << drawn.err;
  }
  // The races in the order named, a race named twice drawn once; beside
  // a listing, which is drawn whole.
  RunResult mixed = RunBinary("annchart",
                              {"--race", "Red Giants", "--race", "Terrans",
                               "--race", "Red Giants", "game", "Terrans.txt"},
                              in_dir);
  EXPECT_EQ(mixed.exit_code, 0) << mixed.err;
  EXPECT_EQ(Legend(mixed.out),
            (std::vector<std::pair<std::string, std::string>>{
                {"Red Giants", RaceColour(1)},
                {"Terrans", RaceColour(0)},
                {"Terrans", RaceColour(2)}}));
  // A listing stays a listing, also one whose text a history's would
  // hold.
  WriteFile(dir.File("odd.txt"), Listing("Status of Players", kFive));
  RunResult odd = RunBinary("annchart", {"odd.txt"}, in_dir);
  EXPECT_EQ(odd.exit_code, 0) << odd.err;
  EXPECT_EQ(Legend(odd.out), (std::vector<std::pair<std::string, std::string>>{
                                 {"Status of Players", RaceColour(0)}}));
}

// Turns of a Communicator file, each a list of races (name and
// population); turn 1 has a planet of `owner` first, the player is `player`.
std::string RacesGame(
    const std::string& player, const std::string& owner,
    const std::vector<std::vector<std::pair<std::string, int>>>& turns) {
  // Values go out in the order the format has them: game, player, number of turns, and for each
  // turn its number, planets and races. An empty `owner` leaves the planet without one.
  GchBytes g;
  g.Str("Game").Str(player).Int(static_cast<int>(turns.size()));
  for (size_t t = 0; t < turns.size(); ++t) {
    g.Int(static_cast<int>(t + 1));
    if (t == 0) {
      g.Int(1).Planet(GchPlanet{.id = 1, .name = "Home", .owner = owner});
    } else {
      g.Int(0);
    }
    g.Int(static_cast<int>(turns[t].size()));
    for (const auto& [name, population] : turns[t]) {
      g.Race(GchRace{.name = name,
                     .population = static_cast<long double>(population),
                     .planets = 1});
    }
  }
  // The count of ship types, none, ends the file.
  g.Int(0);
  return g.Data();
}

// Each race has the colour the atlas of the same history gives it: the
// player's race the first, then the others as the history first names
// them, a planet's owner too.
TEST(AnnchartTest, AHistorysRacesHaveTheAtlasColours) {
  ScratchDir dir;
  // The order is chosen to tell the rules apart. Zed comes last among the races but is the player,
  // so first; Bar owns the planet, which stands before the races in the turn, and so comes ahead
  // of Foo.
  WriteFile(dir.File("g.his"),
            RacesGame("Zed", "Bar", {{{"Foo", 10}, {"Bar", 20}, {"Zed", 30}}}));
  RunResult chart = RunBinary("annchart", {dir.File("g.his")});
  ASSERT_EQ(chart.exit_code, 0) << chart.err;
  const std::vector<std::pair<std::string, std::string>> legend =
      Legend(chart.out);
  EXPECT_EQ(legend, (std::vector<std::pair<std::string, std::string>>{
                        {"Zed", RaceColour(0)},
                        {"Bar", RaceColour(1)},
                        {"Foo", RaceColour(2)}}));
  // The atlas: its names, and its races as [name number, colour].
  RunResult atlas = RunBinary("annatlas", {dir.File("g.his")});
  ASSERT_EQ(atlas.exit_code, 0) << atlas.err;
  const size_t names = atlas.out.find("\"names\":[");
  const size_t races = atlas.out.find("\"races\":[");
  ASSERT_NE(names, std::string::npos);
  ASSERT_NE(races, std::string::npos);
  std::vector<std::string> name_list;
  // Reads quoted names until something other than a quote follows. The start skips the 9
  // characters of the key with its colon and bracket. The names of this game hold no quotes or
  // escapes, which this simple search relies on.
  for (size_t at = names + 9; atlas.out[at] == '"';) {
    const size_t end = atlas.out.find('"', at + 1);
    name_list.push_back(atlas.out.substr(at + 1, end - at - 1));
    at = end + 1;
    if (atlas.out[at] == ',') ++at;
  }
  std::vector<std::pair<std::string, std::string>> atlas_colours;
  for (size_t at = races + 9; atlas.out[at] == '[';) {
    const size_t comma = atlas.out.find(',', at);
    const size_t number = std::stoul(atlas.out.substr(at + 1, comma - at - 1));
    // Checked before the number is used as an index into the names.
    ASSERT_LT(number, name_list.size());
    // After the comma comes a quote, so the colour starts two characters on and is 7 long, "#" and
    // six digits.
    atlas_colours.emplace_back(name_list[number],
                               atlas.out.substr(comma + 2, 7));
    at = atlas.out.find(']', at) + 1;
    if (atlas.out[at] == ',') ++at;
  }
  // Order counts as well as colour: both programs must list the races alike.
  EXPECT_EQ(atlas_colours, legend);
}

// Without --race, a history of more than eight races is drawn with the
// eight of its last turns, the most populous first, and standard error
// says so; a race named that the history lacks is refused, naming it.
TEST(AnnchartTest, TheRacesDrawnWithoutRaceAndRacesNotThere) {
  ScratchDir dir;
  std::vector<std::pair<std::string, int>> first, second;
  // Turn 1 has ten races of 100 each. In turn 2, R1 to R9 have 10 to 90, so R1 is too small for
  // the eight places and R10 is no longer there.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "R" + std::to_string(i);
    first.emplace_back(name, 100);
    // R10 is gone in turn 2; R1 is the smallest there.
    if (i < 10) second.emplace_back(name, i * 10);
  }
  WriteFile(dir.File("g.his"), RacesGame("R1", "", {first, second}));
  RunOptions in_dir;
  in_dir.cwd = dir.Path();
  RunResult chart = RunBinary("annchart", {"g.his"}, in_dir);
  EXPECT_EQ(chart.exit_code, 0) << chart.err;
  EXPECT_EQ(chart.err,
            "annchart: g.his: the 8 largest of its 10 races drawn (--race "
            "chooses others)\n");
  std::vector<std::pair<std::string, std::string>> expected;
  // Expected are R2 to R9, in the history's order and not by population. R1 is the player and
  // holds colour 0 though it is not drawn, so R2 begins with colour 1.
  for (int i = 2; i <= 9; ++i) {
    expected.emplace_back("R" + std::to_string(i),
                          RaceColour(static_cast<size_t>(i - 1)));
  }
  EXPECT_EQ(Legend(chart.out), expected);
  // Those left out, when named.
  chart =
      RunBinary("annchart", {"--race", "R10", "--race", "R1", "g.his"}, in_dir);
  EXPECT_EQ(chart.exit_code, 0) << chart.err;
  // With races named the choice is the user's, so the notice about left-out races must not appear.
  EXPECT_EQ(chart.err, "");
  // R10 keeps the tenth colour, number 9, although it is drawn first here.
  EXPECT_EQ(Legend(chart.out),
            (std::vector<std::pair<std::string, std::string>>{
                {"R10", RaceColour(9)}, {"R1", RaceColour(0)}}));

  WriteFile(dir.File("kept.svg"), "old chart");
  // "r2" differs from R2 only in case and must not match it. That R1 exists does not save the run:
  // one unknown name refuses the whole chart.
  RunResult missing = RunBinary(
      "annchart", {"-o", "kept.svg", "--race", "R1", "--race", "r2", "g.his"},
      in_dir);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "annchart: no race \"r2\" in g.his (anninfo g.his lists its "
            "races)\n");
  EXPECT_EQ(ReadFile(dir.File("kept.svg")), "old chart");
  RunResult no_name = RunBinary("annchart", {"g.his", "--race"}, in_dir);
  EXPECT_EQ(no_name.exit_code, 2);
  EXPECT_EQ(no_name.err.rfind("annchart: option --race needs a race name\n", 0),
            0u)
      << no_name.err;
  // A damaged history is refused, and nothing is written.
  std::string cut = ReadFile(dir.File("g.his"));
  // The last 20 bytes are missing, so the history breaks off before its end.
  WriteFile(dir.File("cut.his"), cut.substr(0, cut.size() - 20));
  RunResult damaged =
      RunBinary("annchart", {"-o", "kept.svg", "cut.his"}, in_dir);
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_EQ(damaged.err.rfind("annchart: cut.his: Runtime error 100 at ", 0),
            0u)
      << damaged.err;
  EXPECT_EQ(ReadFile(dir.File("kept.svg")), "old chart");
  // Three files only: the refused runs have left nothing else in the folder.
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"cut.his", "g.his", "kept.svg"}));
}

// The help has the layout of the other programs of our own: the usage
// line first, then what the program does, then the options, those it
// shares with annatlas worded as there.
TEST(AnnchartTest, UsageForHelpAndBadOptions) {
  // annatlas' own help is fetched to hold the shared option lines against.
  RunResult atlas = RunBinary("annatlas", {"--help"});
  ASSERT_EQ(atlas.exit_code, 0);
  for (std::string help : {"-h", "-?", "--help", "/?"}) {
    // "a.txt" is not there; the help must come without an attempt to read it.
    RunResult result = RunBinary("annchart", {help, "a.txt"});
    EXPECT_EQ(result.exit_code, 0) << help;
    EXPECT_EQ(result.err, "") << help;
    EXPECT_EQ(result.out.rfind(
                  "Usage: annchart [-o FILE] [-t TITLE] [--codepage NAME] "
                  "[--verbose] [-q]\n"
                  "                [--race NAME]... [LISTING|SOURCE...]\n",
                  0),
              0u)
        << result.out;
    // These lines must stand word for word in both helps, so a change in one program has to be
    // made in the other too.
    for (std::string shared :
         {"  --verbose          say on standard error how the names are "
          "read\n",
          "  -q, --quiet        no progress line on a terminal\n",
          "  --help, --version  print this text or the version and exit\n"}) {
      EXPECT_NE(atlas.out.find(shared), std::string::npos) << shared;
      EXPECT_NE(result.out.find(shared), std::string::npos) << shared;
    }
    EXPECT_NE(result.out.find("\n  -o, --output FILE  write the chart to FILE "
                              "(default, or \"-\": standard\n"),
              std::string::npos)
        << result.out;
    // Rules out the style of annals' usage text, with its <racename> placeholders and "Version"
    // heading. The search minds case, so the word "version" in the options is allowed.
    EXPECT_EQ(result.out.find('<'), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Version"), std::string::npos) << result.out;
  }
  // After "--" every argument is a file name, "/?" too.
  RunResult after_dashes = RunBinary("annchart", {"--", "/?"});
  // Code 1 with a file message, not the help and not code 2, proves that "/?" was taken as a name.
  EXPECT_EQ(after_dashes.exit_code, 1);
  EXPECT_EQ(after_dashes.out, "");
  EXPECT_EQ(after_dashes.err, "annchart: Cannot read /?: no such file\n");
  RunResult version = RunBinary("annchart", {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "annchart (Galaxy PLUS history tools) 1.00\n");
  const struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-x", "a.txt"}, "unknown option \"-x\""},
      {{"--colour=red"}, "unknown option \"--colour=red\""},
      {{"-o"}, "option -o needs a file name"},
      {{"a.txt", "--title"}, "option --title needs a title"},
      {{"--codepage"}, "option --codepage needs the name of a code page"},
  };
  for (const Case& c : cases) {
    RunResult result = RunBinary("annchart", c.args);
    EXPECT_EQ(result.exit_code, 2) << c.args[0];
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a usage error gives its message and the pointer
    // to the help, not the help itself.
    EXPECT_EQ(result.err,
              "annchart: " + c.message +
                  "\nTry 'annchart --help' for more information.\n");
  }
}

// The chart goes to standard output without -o and with "-o -"; the
// messages never do, so a refused input leaves a redirected chart empty.
TEST(AnnchartTest, StandardOutputCarriesOnlyTheChart) {
  ScratchDir dir;
  // Different ways of asking for the same thing: no output option, "-" in each spelling, the quiet
  // switches, and "-" as the input.
  for (std::vector<std::string> args : {std::vector<std::string>{},
                                        {"-o", "-"},
                                        {"--output=-"},
                                        {"-o-"},
                                        {"-q"},
                                        {"--quiet", "-"}}) {
    RunOptions options;
    options.input = Listing("Alpha", kFive);
    RunResult result = RunBinary("annchart", args, options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    WriteFile(dir.File("chart.svg"), result.out);
    ExpectChart(dir.File("chart.svg"), {8, 8, 0, 1}, "standard output");
    EXPECT_FALSE(FileExists(dir.File("-")));
  }
  int status = 0;
  std::string said = Shell("{ printf 'Race A History\\r\\n' | " +
                               Quote(test::ProgramPath("annchart")) + " > " +
                               Quote(dir.File("chart.svg")) + "; }",
                           &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said,
            "annchart: Line 2 of standard input: the input ends inside the "
            "header of race \"A\"\n");
  // The shell empties the file before annchart starts, so the chart of the loop above is gone and
  // nothing may have replaced it.
  EXPECT_EQ(ReadFile(dir.File("chart.svg")), "");
}

// At a terminal nothing else tells that annchart waits for listings to be
// typed; it says so on standard error, as annals does for turn reports.
// script gives it a pseudo-terminal and types the listing there, then
// Ctrl-D. From a file named, the terminal is not read and nothing is said.
TEST(AnnchartTest, TerminalAsInputIsTold) {
  if (!HaveCommand("script")) GTEST_SKIP() << "script (bsdutils) is missing";
  ScratchDir dir;
  // A terminal turns a carriage return into a line feed: plain line ends.
  std::string listing = Listing("Alpha", kFive);
  std::string typed;
  for (char c : listing) {
    if (c != '\r') typed += c;
  }
  WriteFile(dir.File("typed.txt"), typed);
  WriteFile(dir.File("a.txt"), listing);
  // Ends in a carriage return and a line feed because the pseudo-terminal turns each line feed of
  // the output into both.
  const std::string notice =
      "annchart: Reading race listings from standard input until end of file "
      "(Ctrl-D).\r\n";
  const std::string program = Quote(test::ProgramPath("annchart"));
  // The notice is expected with -q as well, since it is no progress line: without it a user would
  // not know that the program waits.
  const struct Case {
    std::string args;
    bool told;
  } cases[] = {
      {"-o chart.svg", true},
      {"-q -o chart.svg -", true},
      {"-o chart.svg a.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    int status = 0;
    std::string said =
        Shell("cd " + Quote(dir.Path()) + " && timeout 20 script -qec " +
                  Quote(program + " " + c.args) + " typescript < typed.txt",
              &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find(notice) != std::string::npos, c.told) << said;
    ExpectChart(dir.File("chart.svg"), {8, 8, 0, 1}, c.args);
    // Removed so that the next case cannot pass on this one's chart.
    std::remove(dir.File("chart.svg").c_str());
    std::remove(dir.File("typescript").c_str());
  }
}

TEST(AnnchartTest, TargetThatCannotBeWrittenIsReported) {
  ScratchDir dir;
  // The first run is made without root's rights and must still be able to enter the scratch
  // folder, or the error would come from there and not from the locked one.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  std::string locked = dir.File("locked");
  // Readable and searchable but not writable, so the folder is found and only creating the file
  // fails.
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  RunOptions options;
  options.input = Listing("Alpha", kFive);
  options.unprivileged = true;  // root writes anywhere
  RunResult result =
      RunBinary("annchart", {"-o", locked + "/out.svg"}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "annchart: Cannot write " + locked + "/out.svg: access denied\n");
  EXPECT_TRUE(ListDir(locked).empty());

  // The remaining failures do not depend on rights, so they run with the plain options and just
  // the same input.
  RunOptions privileged;
  privileged.input = options.input;
  result = RunBinary("annchart", {"-o", dir.File("none/out.svg")}, privileged);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "annchart: Cannot write " + dir.File("none/out.svg") +
                            ": no such directory\n");
  // Here the target itself is a folder, not a file inside it.
  result = RunBinary("annchart", {"-o", locked}, privileged);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "annchart: Cannot write " + locked + ": is a directory\n");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"locked"});
}

TEST(AnnchartTest, AListingIsNeverReplacedByItsChart) {
  ScratchDir dir;
  const std::string listing = Listing("Alpha", kFive);
  WriteFile(dir.File("a.txt"), listing);
  WriteFile(dir.File("b.txt"), Listing("Beta", kFive));
  // The link's text is relative to the folder it is in, so link.svg leads to a.txt beside it.
  ASSERT_EQ(::symlink("a.txt", dir.File("link.svg").c_str()), 0);
  RunOptions options;
  options.cwd = dir.Path();
  // Three names for one file: its own, a link to it and a longer path. Comparing the names as
  // typed would catch only the first.
  for (const char* target : {"a.txt", "link.svg", "./a.txt"}) {
    // a.txt is the second input, so the target has to be compared with more than the first one.
    RunResult result =
        RunBinary("annchart", {"-o", target, "b.txt", "a.txt"}, options);
    EXPECT_EQ(result.exit_code, 1) << target;
    EXPECT_EQ(result.err, std::string("annchart: Cannot write ") + target +
                              ": it is a.txt, which is being read\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(dir.File("a.txt")), listing) << target;
  }
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"a.txt", "b.txt", "link.svg"}));
}

// PNG: signature, then the IHDR chunk with width and height (big-endian).
bool PngSize(const std::string& png, uint32_t* width, uint32_t* height) {
  // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then 4 each for width (from 16) and height (from 20). On failure the outputs are left as they
  // were.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      // The cast keeps a byte of 0x80 or more from being widened as a negative number, which would
      // set the higher bits. Bytes 00 00 03 20 give 800.
      v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    }
    return v;
  };
  *width = word(16);
  *height = word(20);
  return true;
}

std::string Screenshot(const std::string& svg, const std::string& png,
                       const std::string& size, const ScratchDir& dir) {
  // Each run gets a profile folder of its own, so the two screenshots do not share settings or a
  // lock with each other or with a browser already open.
  static int run = 0;
  std::string profile = dir.File("profile" + std::to_string(run++));
  std::string command = "timeout 120 chromium --headless --disable-gpu";
  // Chromium refuses to start as root with its sandbox on, and tests in a container often run as
  // root.
  if (::geteuid() == 0) command += " --no-sandbox";
  command +=
      " --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --user-data-dir=" +
      Quote(profile) + " --window-size=" + size +
      " --screenshot=" + Quote(png) + " " + Quote("file://" + svg);
  int status = 0;
  std::string out = Shell(command, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(AnnchartTest, RendersInHeadlessChromium) {
  if (!HaveCommand("chromium")) {
    GTEST_SKIP() << "chromium is not installed: the chart is not rendered";
  }
  ScratchDir dir;
  std::string svg = dir.File("chart.svg");
  RunOptions options;
  options.input = Listing("Alpha", kFive) + Listing("Beta", kFive) +
                  Listing("Gamma", {1, 2, 4, 5});
  RunResult result = RunBinary("annchart", {"-o", svg}, options);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  // atoi drops a fraction, so one pixel more makes the window at least as large as the chart.
  int width = std::atoi(XPath(svg, "string(/*/@width)").c_str()) + 1;
  int height = std::atoi(XPath(svg, "string(/*/@height)").c_str()) + 1;
  std::string size = std::to_string(width) + "," + std::to_string(height);
  // A blank page of the same size, to tell a drawn chart from an empty one.
  std::string blank = dir.File("blank.svg");
  // The drawing is only 10 by 10, but it is shown in a window of the chart's size, so both
  // pictures have the same number of pixels.
  WriteFile(blank,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
            "height=\"10\"/>");
  Screenshot(svg, dir.File("chart.png"), size, dir);
  Screenshot(blank, dir.File("blank.png"), size, dir);
  std::string png = ReadFile(dir.File("chart.png"));
  std::string empty = ReadFile(dir.File("blank.png"));
  uint32_t png_width = 0, png_height = 0;
  ASSERT_TRUE(PngSize(png, &png_width, &png_height));
  EXPECT_EQ(png_width, static_cast<uint32_t>(width));
  EXPECT_EQ(png_height, static_cast<uint32_t>(height));
  // Lines, bands and text compress far worse than a blank page.
  EXPECT_GT(png.size(), 5 * empty.size());
}

TEST(AnnchartTest, ManualPageIsCleanRoff) {
  // The source tree is found from the path this file was compiled under: what stands before the
  // last "/tests/" is its root. A path without that part ends in the check that the page exists.
  std::string source = __FILE__;
  std::string page =
      source.substr(0, source.rfind("/tests/")) + "/programs/chart/annchart.1";
  ASSERT_TRUE(FileExists(page)) << page;
  int status = 0;
  std::string out;
  if (HaveCommand("groff")) {
    // -ww turns on all of groff's warnings and -z suppresses the formatted page, so text that
    // comes back is a warning or an error.
    out = Shell("groff -ww -man -z " + Quote(page), &status);
  } else if (HaveCommand("man")) {
    out = Shell("MANWIDTH=80 man --warnings -l " + Quote(page) + " >/dev/null",
                &status);
  } else {
    GTEST_SKIP() << "neither groff nor man is installed: the page is not "
                    "checked";
  }
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace annals
