#ifndef COMMON_RACE_COLOUR_H_
#define COMMON_RACE_COLOUR_H_

// The colour of a race in every picture of the suite (the chart of annchart,
// the map and graphs of annatlas): race number `index` in the order the
// program shows the races gets the same "#rrggbb" everywhere. The palette
// holds kRaceColourCount colours, each far from the others (CIELAB), all of
// a middle lightness: each stands out at 3:1 or better both on white and on
// the atlas's dark map. Races beyond it get hues of their own, not all far
// apart; a picture of many races may colour only some of them, from the
// palette (annatlas: the player's, the chosen and the leading ones), and
// draw the rest grey.

#include <cstddef>
#include <string>

namespace annals {

inline constexpr size_t kRaceColourCount = 20;

std::string RaceColour(size_t index);

}  // namespace annals

#endif  // COMMON_RACE_COLOUR_H_
