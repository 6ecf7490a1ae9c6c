#ifndef CHART_AXIS_H_
#define CHART_AXIS_H_

// The scale of one chart axis: its range, and ticks at round values (1, 2
// or 5 times a power of ten) with labels that are short enough to read
// (zero as "0", large values in thousands "k", millions "M" or billions "G").

#include <cstdint>
#include <string>
#include <vector>

namespace annals {

struct Axis {
  double lo = 0;
  double hi = 1;
  double step = 1;
  std::vector<int64_t> ticks;  // tick k stands at k * step
  double divisor = 1;          // labels show value / divisor and the suffix
  const char* suffix = "";
  int decimals = 0;

  // Where `value` lies between lo (0) and hi (1).
  double Fraction(double value) const { return (value - lo) / (hi - lo); }
  double TickValue(int64_t k) const { return static_cast<double>(k) * step; }
  std::string TickLabel(int64_t k) const;
};

// An axis over [lo, hi] (finite, lo <= hi) with about `target` ticks. With
// `round_ends` the range grows to the ticks next outside it; with
// `whole_steps` the step is at least 1. An empty range is widened by 1 on
// the upper side (round_ends) or on both sides.
Axis MakeAxis(double lo, double hi, int target, bool round_ends,
              bool whole_steps);

}  // namespace annals

#endif  // CHART_AXIS_H_
