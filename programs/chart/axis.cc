/*
 * Fits an axis to a range: MakeAxis chooses a round step, the ticks and one label scale for the
 * whole axis, and TickLabel writes the labels from these. Ticks are kept as whole multiples of the
 * step, so zero is exact.
 */
#include "chart/axis.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"

namespace annals {

std::string Axis::TickLabel(int64_t k) const {
  if (k == 0) return "0";
  std::string out;
  AppendFixed(out, TickValue(k) / divisor, decimals);
  out += suffix;
  return out;
}

Axis MakeAxis(double lo, double hi, int target, bool round_ends,
              bool whole_steps) {
  Axis axis;
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
    lo = 0;
    hi = 1;
  }
  if (lo == hi) {
    if (round_ends) {
      hi = lo + 1;
    } else {
      lo -= 1;
      hi += 1;
    }
  }
  double raw = (hi - lo) / std::max(target, 1);
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double norm = raw / magnitude;
  // For 0 to 1234.5 and target 4, raw is 308.6 and norm 3.09, so the step is 500.
  double step = norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10;
  step *= magnitude;
  if (whole_steps && step < 1) step = 1;
  if (round_ends) {
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
  }
  axis.lo = lo;
  axis.hi = hi;
  axis.step = step;
  // The small tolerance keeps a tick at either end when the division is slightly off.
  auto first = static_cast<int64_t>(std::ceil(lo / step - 1e-9));
  auto last = static_cast<int64_t>(std::floor(hi / step + 1e-9));
  for (int64_t k = first; k <= last; ++k) axis.ticks.push_back(k);

  double largest = std::max(std::fabs(lo), std::fabs(hi));
  if (largest >= 1e10) {
    axis.divisor = 1e9;
    axis.suffix = "G";
  } else if (largest >= 1e7) {
    axis.divisor = 1e6;
    axis.suffix = "M";
  } else if (largest >= 1e4) {
    axis.divisor = 1e3;
    axis.suffix = "k";
  }
  double shown_step = step / axis.divisor;
  // A shown step of 0.5 gives one decimal, one of 20 none.
  axis.decimals =
      std::max(0, static_cast<int>(-std::floor(std::log10(shown_step) + 1e-9)));
  return axis;
}

}  // namespace annals
