// The three history tables on any bytes: the input is split at "\xff\xfe"
// into "races.dbf", "planets.dbf" and "shiptypes.dbf" (a missing part is a
// missing table), then `annals /Fdbf`, TBL2COMM and TBL2VIEW read them. The
// converters sort tables that are out of turn order, so they may also end
// on their own checks. A history file that a converter wrote must read back
// whole: COMM2REP and VIEW2REP over it succeed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annals/annals.h"
#include "convert/report_converters.h"
#include "convert/tbl2comm.h"
#include "convert/tbl2view.h"
#include "fuzz/fuzz_util.h"

using annals::fuzz::Outcome;
using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts =
      annals::fuzz::SplitInput(input, "\xff\xfe", 3);
  annals::fuzz::ResetSandbox();
  const char* names[] = {"t/races.dbf", "t/planets.dbf", "t/shiptypes.dbf"};
  annals::fuzz::MakeDir("t");
  for (size_t i = 0; i < parts.size(); ++i) {
    annals::fuzz::PutFile(names[i], parts[i]);
  }
  // 2: a missing race table; 100: one whose header is cut short; 252/255:
  // a field of the wrong type or none.
  RequireCode(RunChecked(annals::AnnalsMain, {"/Fdbf", "/It/", "Foo"}),
              {0, 2, 100, 252, 255});
  Outcome comm = RunChecked(annals::Tbl2CommMain, {"t/", "h.his"});
  if (comm.code == 0) {
    RequireCode(RunChecked(annals::Comm2RepMain, {"h.his"}), {0});
  }
  Outcome view = RunChecked(annals::Tbl2ViewMain, {"t/", "v.his"});
  if (view.code == 0) {
    RequireCode(RunChecked(annals::View2RepMain, {"v.his"}), {0});
  }
  return 0;
}
