// End-to-end tests of annatlas --games: a folder of atlas pages, one per
// game, and the index that links them. How the index looks in a browser is
// tested in tests/browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::GchBytes;
using test::ListDir;
using test::ReadFile;
using test::RunResult;
using test::RunShell;
using test::ScratchDir;
using test::WriteFile;

// A game of the given turns: in each, a planet of the player's race and an
// uninhabited one, and the race.
std::string SmallGame(const std::string& game, const std::string& race,
                      const std::vector<int>& turns) {
  GchBytes g;
  // The header ends with the number of turn records to follow, not the last turn's number: {1, 2,
  // 5} writes 3. It must match the loop below.
  g.Str(game).Str(race).Int(static_cast<int>(turns.size()));
  for (int turn : turns) {
    // Each turn opens with its number and its count of planets, so the 2 must change together with
    // the number of Planet calls below.
    g.Int(turn).Int(2);
    g.Planet({.id = 1,
              .x = 10,
              .y = 20,
              .name = "Home",
              .size = 100,
              .population = 50,
              .owner = race});
    g.Planet({.id = 2, .x = 30, .y = 5, .name = "Rock", .size = 20});
    g.Int(1).Race({.name = race, .drive = 1, .population = 50, .planets = 1});
  }
  // After the last turn comes the count of ship types, here none. Without it the history would
  // lack its closing section.
  g.Int(0);
  return g.Data();
}

// Every file of `dir` with its bytes.
std::map<std::string, std::string> Contents(const std::string& dir) {
  // Keyed by name, so that two snapshots compared with == differ when a file is added, removed or
  // changed in a single byte.
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(dir)) {
    files[name] = ReadFile(dir + "/" + name);
  }
  return files;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The value of anninfo's line `label` ("Turns:") for `source`.
std::string InfoLine(const ScratchDir& dir, const std::string& source,
                     const std::string& label) {
  // The source goes into the shell command unquoted, so callers must pass paths without spaces or
  // shell characters.
  RunResult info = RunShell("$B/anninfo " + source, dir.Path());
  // The leading newline ties the label to the start of a line, so the same word inside another
  // line's value is not taken for it.
  size_t at = info.out.find("\n" + label);
  if (at == std::string::npos) return "(no " + label + " in anninfo)";
  // `at` is the newline before the label, hence the 1 added to step over it. The padding spaces
  // are skipped and the value runs to the end of its line.
  at = info.out.find_first_not_of(' ', at + 1 + label.size());
  return info.out.substr(at, info.out.find('\n', at) - at);
}

// Each page is compared with one that annatlas writes for the same source alone, and each card
// with what anninfo prints, so the test needs few fixed texts. The second half runs the same
// command again with a title and compares snapshots of the folder.
TEST(AnnatlasGames, EachGameGetsTheSinglePageAndTheIndexLinksEveryOne) {
  ScratchDir dir;
  // The second game is turned into tables in t/, so one source is a folder and not a history file.
  // The third has a space in its name, which its page name cannot keep as it is.
  ASSERT_EQ(RunShell("$B/gengame --quiet g1 && "
                     "$B/gengame --quiet --game Lyra --races 5 --seed 2 "
                     "--turns 6 g2 && mkdir t && $B/comm2tbl g2/gcomm.his t/ "
                     ">/dev/null && $B/gengame --quiet --game 'Vega Prime' "
                     "--first-turn 1 --turns 3 --races 3 --planets 9 g3",
                     dir.Path())
                .exit_code,
            0);
  // sources, pages and titles run in parallel: entry i of each belongs to the same game, in the
  // order of the command line.
  const std::vector<std::string> sources = {"g1/gcomm.his", "t/",
                                            "g3/gcomm.his"};
  RunResult run =
      RunShell("$B/annatlas --games -q -o league g1/gcomm.his t/ g3/gcomm.his",
               dir.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // The forms without a game's name take the source's.
  const std::vector<std::string> pages = {"Andromeda.html", "t.html",
                                          "Vega-Prime.html"};
  const std::vector<std::string> titles = {"Andromeda", "t", "Vega Prime"};
  // The expected names are in byte order, where capitals sort before small letters; that is why
  // Vega-Prime.html precedes index.html.
  EXPECT_EQ(ListDir(dir.File("league")),
            (std::vector<std::string>{"Andromeda.html", "Vega-Prime.html",
                                      "index.html", "t.html"}));
  const std::string index = ReadFile(dir.File("league/index.html"));
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    ASSERT_EQ(RunShell("$B/annatlas -o single.html " + sources[i], dir.Path())
                  .exit_code,
              0);
    EXPECT_EQ(ReadFile(dir.File("league/" + pages[i])),
              ReadFile(dir.File("single.html")));
    // Linked from its map and its title, in the order given.
    EXPECT_EQ(Count(index, "href=\"" + pages[i] + "\""), 2u);
    size_t card = index.find("<h2><a href=\"" + pages[i] + "\"><bdi>" +
                             titles[i] + "</bdi></a></h2>");
    // The steps below cut the card out around this position, so the test stops here if the heading
    // is not found.
    ASSERT_NE(card, std::string::npos);
    // The comparison is with the first mention of the previous game's page, wherever in its card
    // that is. The first game has no predecessor, so its heading need only lie past position 0.
    EXPECT_GT(card, i == 0 ? 0 : index.find(pages[i - 1]));
    // Its facts as anninfo tells them.
    const size_t item = index.rfind("<li", card);
    // Only the text from this game's <li to its </li> is searched, so that a fact shown on another
    // game's card cannot satisfy the checks.
    const std::string card_text =
        index.substr(item, index.find("</li>", card) - item);
    for (const std::string label : {"Turns", "Races", "Planets"}) {
      EXPECT_NE(card_text.find("<dt>" + label + "</dt><dd><bdi>" +
                               InfoLine(dir, sources[i], label + ":") +
                               "</bdi></dd>"),
                std::string::npos)
          << label << "\n"
          << card_text;
    }
    // Its map is of its last turn ("12, from 3 to 14, ...").
    const std::string turns = InfoLine(dir, sources[i], "Turns:");
    // The 4 is the length of " to ". In "12, from 3 to 14, ..." it is found at 10, so the number
    // starts at 14 and ends before the comma at 16, giving "14".
    const size_t to = turns.find(" to ") + 4;
    EXPECT_NE(card_text.find("aria-label=\"Map of turn " +
                             turns.substr(to, turns.find(',', to) - to) + "\""),
              std::string::npos)
        << turns;
  }
  EXPECT_NE(index.find("<dt>Player</dt><dd><bdi>Terrans</bdi></dd>"),
            std::string::npos);
  // Only t/ is made of tables, so this line can come from its card alone and the whole index may
  // be searched.
  EXPECT_NE(index.find("<dt>Form</dt><dd><bdi>dbf (dBase tables)</bdi></dd>"),
            std::string::npos);
  EXPECT_NE(index.find("<h1>Galaxy atlases</h1>\n<p>3 games,"),
            std::string::npos);
  // Nothing to fetch: no address, no script, no source of anything.
  for (const char* outside : {"http:", "https:", "//", "<script", "src="}) {
    EXPECT_EQ(index.find(outside), std::string::npos) << outside;
  }

  // Run again, the same files; --title names the index alone.
  const auto before = Contents(dir.File("league"));
  run = RunShell(
      "$B/annatlas --games -q --title 'Spring <league>' -o league "
      "g1/gcomm.his t/ g3/gcomm.his",
      dir.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  auto after = Contents(dir.File("league"));
  // `after` is not const because operator[] needs that, while the const `before` is read with
  // at(). The index must differ, or the title had no effect.
  EXPECT_NE(after["index.html"], before.at("index.html"));
  EXPECT_NE(after["index.html"].find("<title>Spring &lt;league&gt;</title>"),
            std::string::npos);
  // With the index taken out of both snapshots, the game pages must match byte for byte, and no
  // page may have come or gone.
  after.erase("index.html");
  auto pages_before = before;
  pages_before.erase("index.html");
  EXPECT_EQ(after, pages_before);
}

TEST(AnnatlasGames, NamesAreTextAndPageNamesSafe) {
  ScratchDir dir;
  // The race name begins with a quote and a bracket, which would end an attribute and its tag if
  // written raw. Turns 3 and 4 are left out to give the "2 missing: 3-4" checked below.
  WriteFile(dir.File("a.his"), SmallGame("<script>alert(1)</script>",
                                         "\"><img src=x>", {1, 2, 5}));
  // CON is a reserved device name on Windows, and "index" would claim the index's own file. "Con"
  // differs from "CON" by case alone, so on a file system that ignores case the two pages would be
  // one file; it gets a number.
  WriteFile(dir.File("b.his"), SmallGame("CON", "Terrans", {1}));
  WriteFile(dir.File("c.his"), SmallGame("index", "Terrans", {1}));
  WriteFile(dir.File("d.his"), SmallGame("Con", "Terrans", {1}));
  WriteFile(dir.File("e.his"), SmallGame("", "", {1}));
  RunResult run =
      RunShell("$B/annatlas --games -q -o out a.his b.his c.his d.his e.his",
               dir.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Runs of other characters in the first name become one hyphen each, with none at the ends:
  // ")</" between 1 and script gives a single one.
  EXPECT_EQ(ListDir(dir.File("out")),
            (std::vector<std::string>{"CON-game.html", "Con-game-2.html",
                                      "e.html", "index-game.html", "index.html",
                                      "script-alert-1-script.html"}));
  const std::string index = ReadFile(dir.File("out/index.html"));
  // No raw tag may appear, and the checks after this show that the names are still there in
  // escaped form and were not simply dropped.
  EXPECT_EQ(Count(index, "<script"), 0u);
  EXPECT_EQ(Count(index, "<img"), 0u);
  EXPECT_NE(index.find("<bdi>&lt;script&gt;alert(1)&lt;/script&gt;</bdi>"),
            std::string::npos);
  EXPECT_NE(index.find("<dt>Player</dt><dd><bdi>&quot;&gt;&lt;img src=x&gt;"
                       "</bdi></dd>"),
            std::string::npos);
  EXPECT_NE(index.find("<dt>Turns</dt><dd><bdi>3, from 1 to 5, 2 missing: "
                       "3-4</bdi></dd>"),
            std::string::npos);
  // A game without a name is called by its source.
  EXPECT_NE(index.find("<h2><a href=\"e.html\"><bdi>e</bdi></a></h2>"),
            std::string::npos);
}

TEST(AnnatlasGames, UsageErrorsAndRefusals) {
  ScratchDir dir;
  WriteFile(dir.File("g.his"), SmallGame("Game", "Terrans", {1, 2}));
  // The cut length reappears in the expected message as offset 120, with turn 1 and 0 records. A
  // change to what SmallGame writes can move that point and so alter the message.
  WriteFile(dir.File("cut.his"),
            SmallGame("Game", "Terrans", {1, 2}).substr(0, 120));
  // A history named as the page of its game would be.
  WriteFile(dir.File("Game.html"), SmallGame("Game", "Terrans", {1}));
  WriteFile(dir.File("file.txt"), "text");
  // Code 2 goes with command lines that are wrong in themselves, code 1 with those that fail on a
  // source or on the folder.
  struct Case {
    std::string args;
    int code;
    std::string err;
  } cases[] = {
      {"--games g.his", 2,
       "annatlas: --games needs -o DIR, the folder of the pages\n"
       "Try 'annatlas --help' for more information.\n"},
      {"--games -o - g.his", 2,
       "annatlas: --games needs -o DIR, the folder of the pages\n"
       "Try 'annatlas --help' for more information.\n"},
      {"--games -o out", 2,
       "annatlas: no source given\n"
       "Try 'annatlas --help' for more information.\n"},
      {"--force -o one.html g.his", 2,
       "annatlas: --force goes with --games\n"
       "Try 'annatlas --help' for more information.\n"},
      {"--games -o file.txt g.his", 1,
       "annatlas: cannot write into file.txt: not a folder (with --games, -o "
       "names the folder of the pages)\n"},
      {"--games -o no/such g.his", 1,
       "annatlas: cannot write into no/such: no such folder no/ (the folder "
       "-o names is made, not the folders above it)\n"},
      {"--games -o out g.his missing.his", 1,
       "annatlas: missing.his: no such file or folder\n"},
      {"--games -o . Game.html", 1,
       "annatlas: cannot write ./Game.html: it is Game.html, which is being "
       "read\n"},
      {"--games -o out g.his cut.his", 1,
       "annatlas: cut.his: Runtime error 100 at cut.his, offset 120. (read as "
       "far as turn 1, 0 records; nothing of it is taken as the whole "
       "history)\n"},
  };
  // Taken once, after all inputs are written. The cases share it, so a file left by one of them
  // makes the later ones fail as well.
  const auto before = Contents(dir.Path());
  for (const Case& c : cases) {
    RunResult run = RunShell("$B/annatlas -q " + c.args, dir.Path());
    EXPECT_EQ(run.exit_code, c.code) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    // Nothing made, nothing left behind.
    EXPECT_EQ(Contents(dir.Path()), before) << c.args;
  }
}

// The steps share the folder out and build on each other: each relies on the files the former ones
// left there, so their order matters.
TEST(AnnatlasGames, TheFolderIsReplacedWholeOrNotAtAll) {
  ScratchDir dir;
  WriteFile(dir.File("a.his"), SmallGame("Alpha", "Terrans", {1, 2}));
  WriteFile(dir.File("b.his"), SmallGame("Beta", "Vegans", {1}));
  // Given last on the command line below, so two sound games precede the damaged one and their
  // pages must still not appear.
  WriteFile(dir.File("cut.his"),
            SmallGame("Gamma", "Terrans", {1, 2}).substr(0, 200));
  ASSERT_EQ(
      RunShell("$B/annatlas --games -q -o out a.his", dir.Path()).exit_code, 0);
  WriteFile(dir.File("out/notes.txt"), "mine");
  const auto first = Contents(dir.File("out"));

  // A damaged game: every file as it was, no temporary file left.
  RunResult damaged =
      RunShell("$B/annatlas --games -q -o out b.his a.his cut.his", dir.Path());
  EXPECT_EQ(damaged.exit_code, 1);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
  // rest of the message is left open.
  EXPECT_EQ(damaged.err.rfind("annatlas: cut.his: ", 0), 0u) << damaged.err;
  EXPECT_EQ(Contents(dir.File("out")), first);

  // A file that annatlas did not write is kept, in any letter case...
  WriteFile(dir.File("out/BETA.HTML"), "my own page");
  // The second game's page would be Beta.html, which differs from the existing BETA.HTML by case
  // alone.
  RunResult refused =
      RunShell("$B/annatlas --games -q -o out a.his b.his", dir.Path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "annatlas: out/BETA.HTML exists and annatlas did not write it; "
            "give a new folder, or --force to replace it\n");
  EXPECT_EQ(ReadFile(dir.File("out/BETA.HTML")), "my own page");
  EXPECT_EQ(ReadFile(dir.File("out/index.html")), first.at("index.html"));
  // Removed so that the next refusal can be due to index.html and nothing else.
  std::filesystem::remove(dir.File("out/BETA.HTML"));
  WriteFile(dir.File("out/index.html"), "my own index");
  refused = RunShell("$B/annatlas --games -q -o out a.his", dir.Path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "annatlas: out/index.html exists and annatlas did not write it; "
            "give a new folder, or --force to replace it\n");
  EXPECT_EQ(ReadFile(dir.File("out/index.html")), "my own index");
  // ... unless forced; the files the run does not write stay.
  RunResult forced =
      RunShell("$B/annatlas --games --force -q -o out a.his b.his", dir.Path());
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(ListDir(dir.File("out")),
            (std::vector<std::string>{"Alpha.html", "Beta.html", "index.html",
                                      "notes.txt"}));
  EXPECT_EQ(ReadFile(dir.File("out/notes.txt")), "mine");
  EXPECT_NE(ReadFile(dir.File("out/index.html")).find("href=\"Beta.html\""),
            std::string::npos);
}

TEST(AnnatlasGames, AFolderThatMayNotBeWrittenIsSaidSo) {
  ScratchDir dir;
  WriteFile(dir.File("a.his"), SmallGame("Alpha", "Terrans", {1}));
  // The folder loses its write permission, while the source and the scratch folder are opened to
  // other users, so that the run below can fail only at writing.
  ASSERT_EQ(RunShell("mkdir out && chmod 555 out && chmod a+r a.his && "
                     "chmod a+rx .",
                     dir.Path())
                .exit_code,
            0);
  test::RunOptions nobody;
  nobody.cwd = dir.Path();
  // Root is not held back by permission bits, so as root the program would write into the folder
  // and the test would fail.
  nobody.unprivileged = true;
  RunResult run = test::RunBinary(
      "annatlas", {"--games", "-q", "-o", "out", "a.his"}, nobody);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "annatlas: cannot write out/index.html: access denied\n");
  EXPECT_EQ(ListDir(dir.File("out")), std::vector<std::string>{});
}

}  // namespace
}  // namespace annals
