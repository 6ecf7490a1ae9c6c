#include "common/race_colour.h"

#include <cmath>

namespace annals {
namespace {

void AppendHexByte(std::string& out, int value) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[(value >> 4) & 15];
  out += kDigits[value & 15];
}

}  // namespace

std::string RaceColour(size_t index) {
  // The most distinct first: each is the colour of the band farthest from
  // those before it.
  static constexpr const char* kPalette[kRaceColourCount] = {
      "#1f77b4", "#e16900", "#00a52d", "#ff3ca5", "#784bd2",
      "#78692d", "#00a596", "#964b69", "#d20f3c", "#d2785a",
      "#879600", "#2d87ff", "#c369c3", "#2d783c", "#b4870f",
      "#695aa5", "#e15a78", "#c31ea5", "#b43c1e", "#b42d78"};
  if (index < kRaceColourCount) return kPalette[index];
  // Beyond the palette: hues a golden angle apart at two middle
  // lightnesses, each its own but not all far apart.
  double hue = std::fmod(static_cast<double>(index) * 137.508, 360.0) / 60.0;
  double lightness = index % 2 == 0 ? 0.42 : 0.50;
  double saturation = 0.65;
  double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
  double second = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0:
      r = chroma, g = second;
      break;
    case 1:
      r = second, g = chroma;
      break;
    case 2:
      g = chroma, b = second;
      break;
    case 3:
      g = second, b = chroma;
      break;
    case 4:
      r = second, b = chroma;
      break;
    default:
      r = chroma, b = second;
      break;
  }
  double base = lightness - chroma / 2;
  std::string out = "#";
  for (double channel : {r, g, b}) {
    AppendHexByte(out, static_cast<int>(std::lround((channel + base) * 255)));
  }
  return out;
}

}  // namespace annals
