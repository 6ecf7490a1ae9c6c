#ifndef COMMON_RACE_COLOUR_H_
#define COMMON_RACE_COLOUR_H_

// The colour of a race in every picture of the suite (the chart of annchart,
// the map and graphs of annatlas): race number `index` in the order the
// program shows the races gets the same "#rrggbb" everywhere. Ten colours
// that are told apart easily, then hues a golden angle apart with
// alternating lightness, so that 60 races stay apart.

#include <cstddef>
#include <string>

namespace annals {

std::string RaceColour(size_t index);

}  // namespace annals

#endif  // COMMON_RACE_COLOUR_H_
