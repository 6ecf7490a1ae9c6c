#ifndef CHART_CHART_DATA_H_
#define CHART_CHART_DATA_H_

// What annchart draws: every race listing read, as one series of points per
// listing in the order the listing gave them. A chart needs all its points
// at once (the axes depend on the whole range), so these are held in memory;
// a point is a few dozen bytes, and nothing else grows with the input.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace annals {

// The quantities of a listing line that get a panel, in panel order. The
// relation letter has no panel of its own: it is a band under kPlanets.
enum Quantity : int {
  kDrive,
  kWeapons,
  kShields,
  kCargo,
  kPopulation,
  kIndustry,
  kPlanets,
  kVotes,
  kQuantityCount
};

struct QuantityInfo {
  char column;             // its letter in the column line
  std::string_view title;  // the panel's title
};

inline constexpr std::array<QuantityInfo, kQuantityCount> kQuantities = {{
    {'D', "Drive"},
    {'W', "Weapons"},
    {'S', "Shields"},
    {'C', "Cargo"},
    {'P', "Population"},
    {'I', "Industry"},
    {'#', "Planets"},
    {'V', "Votes"},
}};

// One listing line. A value that the listing wrote as "Inf", "-Inf" or
// "NaN" is kept as such and drawn as a gap in its panel.
struct ChartPoint {
  int32_t turn = 0;
  std::array<double, kQuantityCount> value{};
  char relation = '?';  // 'P', 'W', '-' or '?'
};

// One listing: the race name exactly as its header gave it, and its lines;
// or one race of a history, its name as text.
struct RaceSeries {
  std::string name;
  std::vector<ChartPoint> points;
  // The race's number among the colours of the suite (RaceColour), as the
  // atlas of its history gives it; -1 for a listing's, whose colour is its
  // place in the chart.
  int colour = -1;
};

}  // namespace annals

#endif  // CHART_CHART_DATA_H_
