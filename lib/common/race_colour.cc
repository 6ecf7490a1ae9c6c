#include "common/race_colour.h"

namespace annals {

std::string RaceColour(size_t index) {
  // The most distinct first: each is the colour of the band farthest from
  // those before it.
  static constexpr const char* kPalette[kRaceColourCount] = {
      "#1f77b4", "#e16900", "#00a52d", "#ff3ca5", "#784bd2",
      "#78692d", "#00a596", "#964b69", "#d20f3c", "#d2785a",
      "#879600", "#2d87ff", "#c369c3", "#2d783c", "#b4870f",
      "#695aa5", "#e15a78", "#c31ea5", "#b43c1e", "#b42d78"};
  return kPalette[index % kRaceColourCount];
}

}  // namespace annals
