#include "convert/tbl2view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/scratch_file.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::DbfBytes;
using test::ListDir;
using test::ReadFile;
using test::Row;
using test::RunInProcess;
using test::ScratchDir;
using test::WriteFile;

// The planets' records kept aside while the tables are read the first time
// go to a scratch file; a write of it that fails (a full disk) at the
// first refill, at the last, or not at all, makes the same history, by
// reading the planets again, and leaves nothing beside it.
TEST(Tbl2View, AScratchFileThatFillsUpMakesTheSameHistory) {
  ScratchDir dir;
  std::vector<Row> races;
  std::vector<Row> planets;
  const int kTurns = 3;
  const int kPlanets = 3000;  // 9,000 records of 33 bytes: two refills
  for (int turn = 1; turn <= kTurns; ++turn) {
    const std::string t = std::to_string(turn);
    races.push_back({t, "Zorg", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00",
                     "1", "P", "0.50", ""});
    for (int p = 0; p < kPlanets; ++p) {
      // Every third planet changes its population each turn.
      const std::string population =
          std::to_string(p % 3 == 0 ? turn : 0) + ".00";
      planets.push_back({t, std::to_string(p), std::to_string(p % 500) + ".25",
                         std::to_string(p / 500) + ".50",
                         "P" + std::to_string(p), "100.00", population, "2.00",
                         "1.00", "", "0.00", "0.00", "0.00",
                         p % 2 == 0 ? "Zorg" : ""});
    }
  }
  WriteFile(dir.File("races.dbf"), DbfBytes(test::kRaceColumns, races));
  WriteFile(dir.File("planets.dbf"), DbfBytes(test::kPlanetColumns, planets));
  WriteFile(dir.File("shiptypes.dbf"), DbfBytes(test::kShipTypeColumns, {}));
  const std::vector<std::string> tables = ListDir(dir.Path());

  ASSERT_EQ(
      RunInProcess(Tbl2ViewMain, {dir.File(""), dir.File("gv.his")}).exit_code,
      0);
  const std::string expected = ReadFile(dir.File("gv.his"));
  const uint64_t records = uint64_t{kTurns} * kPlanets * 33;
  ASSERT_GT(records, 256u * 1024);
  for (uint64_t limit : {uint64_t{0}, uint64_t{256 * 1024}, records}) {
    SCOPED_TRACE("a scratch file of at most " + std::to_string(limit));
    ::unlink(dir.File("gv.his").c_str());
    ScratchFile::SetSizeLimitForTesting(limit);
    const test::RunResult result =
        RunInProcess(Tbl2ViewMain, {dir.File(""), dir.File("gv.his")});
    ScratchFile::SetSizeLimitForTesting(UINT64_MAX);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(ReadFile(dir.File("gv.his")) == expected);
    std::vector<std::string> left = tables;
    left.push_back("gv.his");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(ListDir(dir.Path()), left);
  }
}

}  // namespace
}  // namespace annals
