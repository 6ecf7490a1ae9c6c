// The Communicator reader on any bytes: `annals /Fgch` over the file, and
// COMM2REP and COMM2TBL, which read every value to the last ship type. A
// damaged file may only end with "Error in input file" (1) or a short read
// (100). Tables that COMM2TBL wrote must read back: TBL2COMM and `annals /Fdbf`
// over them succeed.

#include <cstdint>
#include <string>
#include <string_view>

#include "annals/annals.h"
#include "convert/comm2tbl.h"
#include "convert/report_converters.h"
#include "convert/tbl2comm.h"
#include "fuzz/fuzz_util.h"

using annals::fuzz::RequireCode;
using annals::fuzz::RunChecked;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  annals::fuzz::ResetSandbox();
  annals::fuzz::PutFile(
      "hist.his", std::string_view(reinterpret_cast<const char*>(data), size));
  RequireCode(RunChecked(annals::AnnalsMain, {"/Fgch", "/Ihist.his", "Foo"}),
              {0, 1, 100});
  RequireCode(RunChecked(annals::Comm2RepMain, {"hist.his"}), {0, 1, 100});
  annals::fuzz::MakeDir("t");
  annals::fuzz::Outcome tables =
      RunChecked(annals::Comm2TblMain, {"hist.his", "t/"});
  RequireCode(tables, {0, 1, 100});
  if (tables.code == 0) {
    RequireCode(RunChecked(annals::Tbl2CommMain, {"t/", "back.his"}), {0});
    RequireCode(RunChecked(annals::AnnalsMain, {"/Fdbf", "/It/", "Foo"}), {0});
  }
  return 0;
}
