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

// Ten colours that are told apart easily, then hues a golden angle apart.
std::string RaceColour(size_t index) {
  static constexpr const char* kPalette[] = {
      "#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b",
      "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#393b79"};
  constexpr size_t kPaletteSize = sizeof kPalette / sizeof kPalette[0];
  if (index < kPaletteSize) return kPalette[index];
  double hue = std::fmod(static_cast<double>(index) * 137.508, 360.0) / 60.0;
  double lightness = index % 2 == 0 ? 0.40 : 0.55;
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
