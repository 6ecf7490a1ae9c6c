/*
 * Draws charts from small race series into a string and checks the SVG by counting and matching
 * pieces of its text. Race and Point build the input, Chart runs WriteSvgChart on it, and Count,
 * Lines, Dots and FirstLine read the result back. The expected pieces include class names,
 * attribute order and line breaks, so a change in how the writer formats its elements can fail
 * these tests even when the picture stays the same.
 */
#include "chart/svg_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace annals {
namespace {

// Counts occurrences that do not overlap, since the search goes on behind the piece just found.
// The piece must not be empty, or the search would stay at one place for ever.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

// Gives every value of the point the same level, so that all panels break alike and the counts
// over a whole chart are multiples of eight.
ChartPoint Point(int32_t turn, double level, char relation = 'P') {
  ChartPoint point;
  point.turn = turn;
  for (double& value : point.value) value = level;
  point.relation = relation;
  return point;
}

// Uses the turn as the level too, which makes a line that rises with the turns.
RaceSeries Race(std::string name, const std::vector<int32_t>& turns) {
  RaceSeries race{std::move(name), {}};
  for (int32_t turn : turns) race.points.push_back(Point(turn, turn));
  return race;
}

// Takes the races by value because WriteSvgChart sorts each series in place; the caller's series
// keep their order.
std::string Chart(std::vector<RaceSeries> races, std::string_view title = "") {
  StringOutStream out;
  WriteSvgChart(races, title, out);
  return out.Text();
}

// Pieces of a race's line (polylines) and lone points (dots), all panels.
size_t Lines(const std::string& svg, const std::string& name) {
  return Count(svg, "<title>" + name + "</title></polyline>");
}
size_t Dots(const std::string& svg, const std::string& name) {
  return Count(svg, "<title>" + name + "</title></circle>");
}

TEST(SvgChartTest, BreaksALineOnlyWhereAnotherListingHasTheTurn) {
  struct Case {
    const char* what;
    std::vector<RaceSeries> races;
    std::vector<size_t> lines;  // per race, over the eight panels
    std::vector<size_t> dots;
  };
  // The counts are pieces per panel times eight panels. C with turns 1, 2, 4, 5 beside races that
  // have turn 3 falls into two pieces, so 16 lines; with turns 1, 3, 5 it leaves three lone
  // points, so 24 dots.
  const std::vector<Case> cases = {
      {"one race", {Race("A", {1, 2, 3, 4, 5})}, {8}, {0}},
      {"C lacks turn 3",
       {Race("A", {1, 2, 3, 4, 5}), Race("B", {1, 2, 3, 4, 5}),
        Race("C", {1, 2, 4, 5})},
       {8, 8, 16},
       {0, 0, 0}},
      {"C lacks turns 2 and 4: lone points",
       {Race("A", {1, 2, 3, 4, 5}), Race("C", {1, 3, 5})},
       {8, 0},
       {0, 24}},
      {"every listing skips the same turns",
       {Race("A", {0, 2, 4}), Race("B", {0, 2, 4})},
       {8, 8},
       {0, 0}},
      {"a turn listed twice stays in one line",
       {Race("A", {1, 2, 2, 3})},
       {8},
       {0}},
      {"one turn only", {Race("A", {7})}, {0}, {8}},
  };
  for (const Case& c : cases) {
    std::string svg = Chart(c.races);
    EXPECT_EQ(Count(svg, "<g class=\"panel\""), 8u) << c.what;
    for (size_t r = 0; r < c.races.size(); ++r) {
      EXPECT_EQ(Lines(svg, c.races[r].name), c.lines[r]) << c.what;
      EXPECT_EQ(Dots(svg, c.races[r].name), c.dots[r]) << c.what;
    }
  }
}

TEST(SvgChartTest, AValueThatIsNoNumberBreaksOnlyItsOwnPanel) {
  RaceSeries race = Race("A", {1, 2, 3, 4, 5});
  race.points[2].value[kDrive] = std::numeric_limits<double>::quiet_NaN();
  race.points[4].value[kVotes] = std::numeric_limits<double>::infinity();
  // A finite value, but beyond the 1e300 limit. Like the infinity in the last turn it sits at an
  // end of the line, so it shortens the line and leaves one piece, while the gap in turn 3 makes
  // two.
  race.points[0].value[kCargo] = 1e301;
  std::string svg = Chart({race});
  // Drive: 1-2 and 4-5; Votes: 1-4; Cargo: 2-5; five whole panels.
  EXPECT_EQ(Lines(svg, "A"), 2u + 1u + 1u + 5u);
  EXPECT_EQ(Dots(svg, "A"), 0u);
  // The values left out must not turn up as coordinates or axis labels either.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("Inf"), std::string::npos);
}

// The x and y coordinates of the first polyline.
std::vector<std::pair<double, double>> FirstLine(const std::string& svg) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(svg, match, std::regex("points=\"([^\"]*)\"")));
  std::vector<std::pair<double, double>> points;
  // The capture is copied into a named string because the regex iterators point into the text they
  // search, which has to outlive the loop.
  std::string list = match[1];
  std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), pair);
       it != std::sregex_iterator(); ++it) {
    points.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  return points;
}

TEST(SvgChartTest, LinesRunByTurnWhateverTheListingOrder) {
  RaceSeries race{"A", {Point(3, 30), Point(1, 10), Point(2, 20)}};
  std::vector<std::pair<double, double>> line = FirstLine(Chart({race}));
  ASSERT_EQ(line.size(), 3u);
  for (size_t i = 1; i < line.size(); ++i) {
    EXPECT_GT(line[i].first, line[i - 1].first);    // later turn: right
    // SVG counts y downwards, so the higher point has the smaller y.
    EXPECT_LT(line[i].second, line[i - 1].second);  // larger value: up
  }
}

TEST(SvgChartTest, RelationBandJoinsRunsOfOneLetter) {
  RaceSeries a{"A",
               {Point(1, 1, 'P'), Point(2, 1, 'P'), Point(3, 1, 'W'),
                Point(4, 1, '?'), Point(5, 1, '?')}};
  // B has no turn 3 although A does, so its run of one letter is split into two rectangles.
  RaceSeries b{
      "B",
      {Point(1, 1, '-'), Point(2, 1, '-'), Point(4, 1, '-'), Point(5, 1, '-')}};
  std::string svg = Chart({a, b});
  // A: P P | W | ? ?; B: - - (gap at 3) - -.
  EXPECT_EQ(Count(svg, "<rect class=\"relation\""), 5u);
  // Fill and stroke are matched together so that the counts cover the band's rectangles: one for
  // each run, not one for each turn.
  EXPECT_EQ(Count(svg, "fill=\"#66bd63\" stroke=\"#d0d0d0\""), 1u);  // P
  EXPECT_EQ(Count(svg, "fill=\"#d73027\" stroke=\"#d0d0d0\""), 1u);  // W
  EXPECT_EQ(Count(svg, "fill=\"#bdbdbd\" stroke=\"#d0d0d0\""), 2u);  // -
  EXPECT_EQ(Count(svg, "fill=\"#f6e8a6\" stroke=\"#d0d0d0\""), 1u);  // ?
  EXPECT_EQ(Count(svg, "<g class=\"relation-entry\">"), 4u);
}

TEST(SvgChartTest, EveryRaceHasItsOwnColourAndLegendEntry) {
  std::vector<RaceSeries> races;
  for (int i = 0; i < 40; ++i)
    races.push_back(Race("R" + std::to_string(i), {1, 2}));
  std::string svg = Chart(races);
  EXPECT_EQ(Count(svg, "<g class=\"legend-entry\">"), 40u);
  // The swatch line must follow its group tag directly, after one line feed; [^>]* keeps the match
  // inside that one tag.
  std::regex swatch(
      "<g class=\"legend-entry\">\n<line[^>]* stroke=\"(#[0-9a-f]{6})\"");
  std::set<std::string> colours;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), swatch);
       it != std::sregex_iterator(); ++it) {
    colours.insert((*it)[1]);
  }
  // The set drops repeated colours, so a size of 40 means that no two races share one.
  EXPECT_EQ(colours.size(), 40u);
}

TEST(SvgChartTest, TitleIsGivenOrTheRaceNamesWrapped) {
  std::string given =
      Chart({Race("A", {1, 2}), Race("B", {1, 2})}, "My <game>");
  EXPECT_EQ(Count(given, "class=\"title\""), 1u);
  EXPECT_NE(given.find("<title>My &lt;game&gt;</title>"), std::string::npos);

  std::string named = Chart({Race("A", {1, 2}), Race("B & C", {1, 2})});
  EXPECT_NE(named.find("<title>A, B &amp; C</title>"), std::string::npos);

  std::vector<RaceSeries> many;
  std::string all;
  for (int i = 0; i < 30; ++i) {
    many.push_back(Race("Race number " + std::to_string(i), {1}));
  }
  std::string wrapped = Chart(many);
  // The 30 names and their separators come to 468 characters, which must be spread over at least
  // three title lines.
  EXPECT_GE(Count(wrapped, "class=\"title\""), 3u);
  for (int i = 0; i < 30; ++i) {
    // The comma ends the name, so that number 2 is not found inside number 20. No comma follows
    // the last name.
    EXPECT_GE(Count(wrapped, "Race number " + std::to_string(i) + ","),
              i < 29 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace annals
