/*
 * Measures the colours RaceColour returns instead of trusting the table: the test parses each text
 * back to channels, computes its WCAG contrast with white and with the map's background, and
 * gathers the texts in one set to catch repeats up to index 99.
 */
#include "common/race_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace annals {
namespace {

double Luminance(const std::string& colour) {
  long n = std::stol(colour.substr(1), nullptr, 16);
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    // Shifts of 16, 8 and 0 take red, green and blue in turn.
    double s = static_cast<double>((n >> (16 - 8 * i)) & 255) / 255.0;
    s = s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    sum += weights[i] * s;
  }
  return sum;
}

double Contrast(const std::string& a, const std::string& b) {
  double x = Luminance(a), y = Luminance(b);
  // Lighter over darker, so the argument order is free; black on white gives 1.05 / 0.05 = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(RaceColour, DistinctColoursThatStandOutOnWhiteAndOnTheMap) {
  std::set<std::string> seen;
  for (size_t i = 0; i < kRaceColourCount; ++i) {
    std::string c = RaceColour(i);
    ASSERT_EQ(c.size(), 7u) << c;
    EXPECT_TRUE(seen.insert(c).second) << c << " twice";
    EXPECT_GE(Contrast(c, "#ffffff"), 3.0) << c;
    EXPECT_GE(Contrast(c, "#0d1321"), 3.0) << c;  // the atlas's map
  }
  EXPECT_EQ(RaceColour(0), "#1f77b4");
  // beyond the palette, still each race its own
  for (size_t i = kRaceColourCount; i < 100; ++i) {
    std::string c = RaceColour(i);
    EXPECT_EQ(c.size(), 7u) << c;
    // The set still holds the palette, so a hue equal to a palette colour fails too.
    EXPECT_TRUE(seen.insert(c).second) << c << " twice";
  }
}

}  // namespace
}  // namespace annals
