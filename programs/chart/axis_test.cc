/*
 * Checks the ranges, ticks and labels MakeAxis gives, first for ordinary ranges against exact
 * results, then for extreme or unusable ones against loose bounds. Labels turns an axis into the
 * texts a reader would see, so a wrong step, divisor or number of decimals shows up in one
 * comparison.
 */
#include "chart/axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace annals {
namespace {

std::vector<std::string> Labels(const Axis& axis) {
  std::vector<std::string> labels;
  for (int64_t k : axis.ticks) labels.push_back(axis.TickLabel(k));
  return labels;
}

TEST(AxisTest, RoundValuesAndReadableLabels) {
  struct Case {
    double lo, hi;
    int target;
    bool round_ends, whole_steps;
    double axis_lo, axis_hi;
    std::vector<std::string> labels;
  };
  // In the last row the raw step 1.7 becomes 2. The range stays -5 to 12 without round_ends, so
  // the first tick is -4, inside it. The row ending at 9999 stays just below 1e4 and so has no
  // "k".
  const Case cases[] = {
      {0, 1234.5, 4, true, false, 0, 1500, {"0", "500", "1000", "1500"}},
      {0, 3.5, 4, true, false, 0, 4, {"0", "1", "2", "3", "4"}},
      {0, 1.25, 4, true, false, 0, 1.5, {"0", "0.5", "1.0", "1.5"}},
      {-0.5,
       2,
       4,
       true,
       false,
       -0.5,
       2.0,
       {"-0.5", "0", "0.5", "1.0", "1.5", "2.0"}},
      {0, 0, 4, true, false, 0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {0, 3, 4, true, true, 0, 3, {"0", "1", "2", "3"}},
      {0,
       45678,
       4,
       true,
       false,
       0,
       50000,
       {"0", "10k", "20k", "30k", "40k", "50k"}},
      {0, 12345678, 4, true, false, 0, 15e6, {"0", "5M", "10M", "15M"}},
      {0,
       2.5e10,
       4,
       true,
       false,
       0,
       2.5e10,
       {"0", "5G", "10G", "15G", "20G", "25G"}},
      // The turn axis: the range as it is, whole steps.
      {1, 3, 10, false, true, 1, 3, {"1", "2", "3"}},
      {7, 7, 10, false, true, 6, 8, {"6", "7", "8"}},
      {0,
       9999,
       10,
       false,
       true,
       0,
       9999,
       {"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000",
        "9000"}},
      {-5,
       12,
       10,
       false,
       true,
       -5,
       12,
       {"-4", "-2", "0", "2", "4", "6", "8", "10", "12"}},
  };
  for (const Case& c : cases) {
    Axis axis = MakeAxis(c.lo, c.hi, c.target, c.round_ends, c.whole_steps);
    EXPECT_DOUBLE_EQ(axis.lo, c.axis_lo) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(axis.hi, c.axis_hi) << c.lo << ".." << c.hi;
    EXPECT_EQ(Labels(axis), c.labels) << c.lo << ".." << c.hi;
  }
}

TEST(AxisTest, DegenerateRangesStillGiveAUsableAxis) {
  // 1e300 is huge but finite, -1 puts the ends in the wrong order and 0 leaves the range empty.
  // The last two both become 0 to 1, with step 0.2 and six ticks.
  for (double hi : {1e300, -1.0, 0.0}) {
    Axis axis = MakeAxis(0, hi, 4, true, false);
    EXPECT_LT(axis.lo, axis.hi) << hi;
    EXPECT_GE(axis.ticks.size(), 2u) << hi;
    EXPECT_LE(axis.ticks.size(), 12u) << hi;
  }
}

}  // namespace
}  // namespace annals
