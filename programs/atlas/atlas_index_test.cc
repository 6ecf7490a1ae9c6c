/*
 * Checks the pieces an atlas index is made from: page file names, the last turn gathered from
 * planet records, its small map, a game's card and the mark by which written pages are known
 * again. PageNames and LastTurn keep state between calls, so the order of calls in their tests is
 * part of what is checked. The map and card tests compare the whole output text, so a change of
 * markup has to be matched here.
 */
#include "atlas/atlas_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "atlas/page.h"
#include "common/race_colour.h"
#include "testing/test_util.h"

namespace annals {
namespace {

TEST(AtlasIndex, PageNamesAreSafeEverywhereAndUniqueInARun) {
  // One PageNames serves every row, so a row depends on those above it: ".." gives "game-2.html"
  // only because "/" has already taken "game.html".
  PageNames names;
  struct Case {
    std::string game;
    std::string source;
    std::string page;
  } cases[] = {
      {"Andromeda", "g1/gcomm.his", "Andromeda.html"},
      {"andromeda", "g2/gcomm.his", "andromeda-2.html"},  // case ignored
      {"ANDROMEDA", "g3/gcomm.his", "ANDROMEDA-3.html"},
      {"<script>alert(1)</script>", "x", "script-alert-1-script.html"},
      {"../../etc/passwd", "x", "etc-passwd.html"},
      {"C:\\game\\one", "x", "C-game-one.html"},
      {"  Lyra  Nova  ", "x", "Lyra-Nova.html"},
      {"con", "x", "con-game.html"},
      {"LPT1", "x", "LPT1-game.html"},
      {"Index", "x", "Index-game.html"},
      {"Галактика", "leagues/spring.gvh", "spring.html"},
      {"", "tables/", "tables.html"},
      {"", "/", "game.html"},
      {"", "..", "game-2.html"},
      {"-_-", "x", "_.html"},
      {std::string(100, 'a'), "x", std::string(64, 'a') + ".html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names.Take(c.game, c.source), c.page) << c.game;
  }
  // A long name taken again keeps its number within the length.
  EXPECT_EQ(names.Take(std::string(100, 'a'), "x"),
            std::string(62, 'a') + "-2.html");
}

TEST(AtlasIndex, PageNamesTakenFromAStemCutAtAGapEndWithoutADash) {
  // A cut after 64 characters would leave the dash that stands for the blank at the end, so the
  // stem stops at the 63 letters.
  EXPECT_EQ(PageStem(std::string(63, 'b') + " cd"), std::string(63, 'b'));
  EXPECT_EQ(PageStem("a/b\\c:d"), "a-b-c-d");
  EXPECT_EQ(PageStem("\x01\x7f\xff"), "");
}

PlanetRecord Planet(int id, long double x, long double y,
                    const std::string& owner) {
  // Only the number, place and owner are set. The number is narrowed to int16_t, so ids in these
  // tests must fit it.
  PlanetRecord planet;
  planet.ID = static_cast<int16_t>(id);
  planet.X = x;
  planet.Y = y;
  planet.Owner = owner;
  return planet;
}

TEST(AtlasIndex, TheLastTurnIsTheHighestWithItsBlocksMerged) {
  LastTurn last;
  EXPECT_FALSE(last.Seen());
  last.Turn(5);
  last.Planet(Planet(1, 0, 0, "Old"));
  last.Turn(7);
  last.Planet(Planet(1, 0, 0, "Terrans"));
  last.Planet(Planet(2, 10, 0, ""));
  last.Turn(6);  // an earlier turn after it counts for nothing
  last.Planet(Planet(3, 5, 5, "Late"));
  last.Turn(7);  // the last turn again: planet by planet, the later counts
  last.Planet(Planet(2, 10, 0, "Vegans"));
  last.Planet(Planet(4, 20, 0, "Terrans"));
  ASSERT_TRUE(last.Seen());
  EXPECT_EQ(last.Number(), 7);
  EXPECT_EQ(last.Owners(), (std::vector<std::string>{"Terrans", "Vegans"}));
  // Planets 1, 2 and 4 remain: planet 2 once, with its later owner, and planet 3 not at all, as it
  // came under turn 6.
  ASSERT_EQ(last.Dots().size(), 3u);
  // A dot's owner is an index into Owners(), so 0 is Terrans and 1 is Vegans.
  EXPECT_EQ(last.Dots()[0].owner, 0);
  EXPECT_EQ(last.Dots()[1].owner, 1);
  EXPECT_EQ(last.Dots()[1].x, 10);
  EXPECT_EQ(last.Dots()[2].owner, 0);
}

TEST(AtlasIndex, TheMapDrawsEachOwnerInTheAtlasColourAndThePlayerRinged) {
  // The planets with a finite place span 0 to 10 both ways, so one unit is (400 - 2 * 10) / 10 =
  // 38. Planet 4 at (5, 10) thus lands at 10 + 5 * 38 = 200 and 10 + 10 * 38 = 390. The player's
  // ring is a white dot 17 wide under the coloured one of 14, which leaves a rim of 1.5.
  LastTurn last;
  last.Turn(3);
  last.Planet(Planet(1, 0, 0, "Terrans"));
  last.Planet(Planet(2, 10, 0, ""));
  last.Planet(Planet(3, std::numeric_limits<long double>::infinity(), 0,
                     "Vegans"));  // no place on a map
  last.Planet(Planet(4, 5, 10, "Vegans"));
  // The page's races: Vegans 3, Terrans 0 (the player).
  auto colour_of = [&](int owner) {
    // The owner is looked up by name, as its index in Owners() is not its colour number: the races
    // of a page may be numbered differently.
    return last.Owners()[owner] == "Terrans" ? 0 : 3;
  };
  // Three dots of 14 units, 10 from the edge, the galaxy centred.
  EXPECT_EQ(LastTurnSvg(last, colour_of, 0),
            "<svg viewBox=\"0 0 400 400\" width=\"240\" height=\"240\" "
            "role=\"img\" aria-label=\"Map of turn 3\"><rect width=\"400\" "
            "height=\"400\" fill=\"#0d1321\"/><g fill=\"none\" "
            "stroke-linecap=\"round\" stroke-width=\"14\">"
            "<path stroke=\"#8a93a6\" d=\"M390 10h0\"/>"
            "<path stroke=\"" +
                RaceColour(3) +
                "\" d=\"M200 390h0\"/>"
                "<path stroke=\"#ffffff\" stroke-width=\"17\" d=\"M10 10h0\"/>"
                "<path stroke=\"" +
                RaceColour(0) + "\" d=\"M10 10h0\"/></g></svg>");
  // Without a player's race, no ring.
  EXPECT_EQ(LastTurnSvg(last, colour_of, -1).find("#ffffff"),
            std::string::npos);
  // No turn, or no planet with a place: no map.
  EXPECT_EQ(LastTurnSvg(LastTurn(), colour_of, 0), "");
}

TEST(AtlasIndex, ACardShowsItsNamesAsText) {
  // The names hold markup, quotes and a control byte, which must come out as references and a
  // blank, so that a name cannot open an element or end an attribute.
  IndexCard card{"x.html",
                 "<img src=x onerror=alert(1)>\x1b",
                 {{"Player", "\"Ter&rans\""}},
                 "",
                 std::nullopt};
  StringOutStream out;
  WriteIndexCard(card, out);
  EXPECT_EQ(out.Text(),
            "<li class=\"game\">\n<h2><a href=\"x.html\"><bdi>&lt;img src=x "
            "onerror=alert(1)&gt; </bdi></a></h2>\n<p class=\"nomap\">No "
            "turn</p>\n<dl>\n<dt>Player</dt><dd><bdi>&quot;Ter&amp;rans&quot;"
            "</bdi></dd>\n</dl>\n</li>\n");
}

TEST(AtlasIndex, OurPagesAreKnownByTheirHead) {
  test::ScratchDir dir;
  StringOutStream page;
  WritePageHead("Atlas", page);
  StringOutStream index;
  WriteIndexHead("League", 3, index);
  test::WriteFile(dir.File("page.html"), page.Text());
  test::WriteFile(dir.File("index.html"), index.Text());
  test::WriteFile(dir.File("other.html"), "<!DOCTYPE html>\n<p>mine</p>\n");
  // The mark starts at byte 16 + 1024 = 1040, past the part of a file that counts, so its presence
  // alone is not enough.
  test::WriteFile(dir.File("late.html"),
                  "<!DOCTYPE html>\n" + std::string(kGeneratorMarkWithin, ' ') +
                      std::string(kGeneratorMark));
  EXPECT_TRUE(WrittenByAtlas(dir.File("page.html")));
  EXPECT_TRUE(WrittenByAtlas(dir.File("index.html")));
  EXPECT_FALSE(WrittenByAtlas(dir.File("other.html")));
  EXPECT_FALSE(WrittenByAtlas(dir.File("late.html")));
  EXPECT_FALSE(WrittenByAtlas(dir.File("missing.html")));
  // A folder, like the missing file above, is answered with false and not with a failure.
  EXPECT_FALSE(WrittenByAtlas(dir.Path()));
}

}  // namespace
}  // namespace annals
