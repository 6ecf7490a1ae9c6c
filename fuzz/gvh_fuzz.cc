// The GalaxyView reader on any bytes: `annals /Fgvh` (which passes over
// records by moving the file position), VIEW2REP to a file, and VIEW2TBL. A
// damaged file may only end with "Error in input file" (1), a short read (100),
// or memory (203). Tables that VIEW2TBL wrote must read back: TBL2VIEW and
// `annals /Fdbf` over them succeed.

#include <cstdint>
#include <string>
#include <string_view>

#include "annals/annals.h"
#include "convert/report_converters.h"
#include "convert/tbl2view.h"
#include "convert/view2tbl.h"
#include "fuzz/fuzz_util.h"

using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  annals::fuzz::ResetSandbox();
  annals::fuzz::PutFile(
      "hist.his", std::string_view(reinterpret_cast<const char*>(data), size));
  RequireCode(RunChecked(annals::AnnalsMain, {"/Fgvh", "/Ihist.his", "Foo"}),
              {0, 1, 100, 203});
  RequireCode(RunChecked(annals::View2RepMain, {"hist.his", "r.txt"}),
              {0, 1, 100, 203});
  annals::fuzz::MakeDir("t");
  annals::fuzz::Outcome tables =
      RunChecked(annals::View2TblMain, {"hist.his", "t/"});
  RequireCode(tables, {0, 1, 100, 203});
  if (tables.code == 0) {
    RequireCode(RunChecked(annals::Tbl2ViewMain, {"t/", "back.his"}), {0});
    RequireCode(RunChecked(annals::AnnalsMain, {"/Fdbf", "/It/", "Foo"}), {0});
  }
  return 0;
}
