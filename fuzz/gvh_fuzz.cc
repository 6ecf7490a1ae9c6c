// The GalaxyView reader on any bytes: a whole pass over the turn blocks,
// reading or skipping records by turn. A damaged file may only end with
// "Error in input file" (1), a short read (100), or memory (203).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "records/records.h"
#include "view/gvh_history.h"

namespace {

using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

// Reads every record of odd turns and skips those of even turns.
int ReadWholeHistory(std::span<const std::string> args, annals::OutStream&) {
  annals::GvhHistory history;
  history.OpenRead(args[0]);
  annals::RaceRecord race;
  annals::PlanetRecord planet;
  for (int turns = history.ReadInt16(); turns > 0; --turns) {
    history.Turn = history.ReadInt16();
    bool skip = history.Turn % 2 == 0;
    int races = history.ReadInt16();
    if (skip) {
      history.SkipRaces(races);
    } else {
      for (int n = races; n > 0; --n) history.ReadRace(race);
    }
    int planets = history.ReadInt16();
    if (skip) {
      history.SkipPlanets(planets);
    } else {
      for (int n = planets; n > 0; --n) history.ReadPlanet(planet);
    }
  }
  history.Close();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  annals::fuzz::ResetSandbox();
  annals::fuzz::PutFile(
      "hist.his", std::string_view(reinterpret_cast<const char*>(data), size));
  RequireCode(RunChecked(ReadWholeHistory, {"hist.his"}), {0, 1, 100, 203});
  return 0;
}
