// The Communicator reader on any bytes: `annals /Fgch` over the file, and a
// whole pass that reads every value to the last ship type. A damaged file
// may only end with "Error in input file" (1) or a short read (100).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annals/annals.h"
#include "comm/gch_history.h"
#include "fuzz/fuzz_util.h"
#include "records/records.h"

namespace {

using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

// Reads the whole file front to back, as the converters do.
int ReadWholeHistory(std::span<const std::string> args, annals::OutStream&) {
  annals::GchHistory history;
  history.OpenRead(args[0]);
  annals::ShortString text;
  history.ReadString(text);
  history.ReadString(text);
  annals::PlanetRecord planet;
  annals::RaceRecord race;
  annals::ShipTypeRecord ship_type;
  for (int turns = history.ReadInteger(); turns > 0; --turns) {
    history.Turn = history.ReadInteger();
    for (int n = history.ReadInteger(); n > 0; --n) history.ReadPlanet(planet);
    for (int n = history.ReadInteger(); n > 0; --n) history.ReadRace(race);
  }
  for (int n = history.ReadInteger(); n > 0; --n) {
    history.ReadShipType(ship_type);
  }
  history.Close();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  annals::fuzz::ResetSandbox();
  annals::fuzz::PutFile(
      "hist.his", std::string_view(reinterpret_cast<const char*>(data), size));
  RequireCode(RunChecked(annals::AnnalsMain, {"/Fgch", "/Ihist.his", "Foo"}),
              {0, 1, 100});
  RequireCode(RunChecked(ReadWholeHistory, {"hist.his"}), {0, 1, 100});
  return 0;
}
