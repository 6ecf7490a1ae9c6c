#include "convert/table_order.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/out_stream.h"
#include "common/progress.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::DbfBytes;
using test::Row;
using test::ScratchDir;
using test::WriteFile;

// A clock a second later at every look, so that every refill draws.
uint64_t g_now = 0;
uint64_t EverySecond() { return g_now += 1000000000; }

// What the lines drawn on `text` say they are doing, each change once.
std::vector<std::string> Doings(const std::string& text) {
  std::vector<std::string> doings;
  for (size_t at = text.find('\r'); at != std::string::npos;
       at = text.find('\r', at + 1)) {
    size_t end = text.find("  ", at);
    if (end == std::string::npos) break;
    std::string doing = text.substr(at + 1, end - at - 1);
    if (doings.empty() || doings.back() != doing) doings.push_back(doing);
  }
  return doings;
}

// While a table out of turn order is sorted, the progress line names the
// sort in place of the reading.
TEST(CountTurnBlocks, TheProgressLineNamesEachSort) {
  ScratchDir dir;
  std::vector<Row> races;
  std::vector<Row> planets;
  for (const char* turn : {"2", "1"}) {
    races.push_back({turn, "Zorg", "1.00", "2.00", "3.00", "4.00", "5.00",
                     "6.00", "1", "P", "0.50", ""});
    planets.push_back({turn, "7", "1.25", "2.50", "P7", "100.00", "1.00",
                       "2.00", "1.00", "", "0.00", "0.00", "0.00", "Zorg"});
  }
  WriteFile(dir.File("races.dbf"), DbfBytes(test::kRaceColumns, races));
  WriteFile(dir.File("planets.dbf"), DbfBytes(test::kPlanetColumns, planets));
  WriteFile(dir.File("shiptypes.dbf"), DbfBytes(test::kShipTypeColumns, {}));

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // From the tables' folder, so that the names fit on the line.
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  BeginProgressForTest("tbl2comm", fds[1], EverySecond);
  HistoryTables tables;
  OpenSourceTables(tables, "");
  StringOutStream out;
  const std::vector<TurnBlock> blocks = CountTurnBlocks(tables, out);
  EndProgress();
  ASSERT_EQ(::fchdir(cwd), 0);
  ::close(cwd);
  std::string drawn;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    drawn.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  ::close(fds[1]);

  EXPECT_EQ(blocks.size(), 2u);
  // Opening the tables reads each whole (one refill); each table is then
  // sorted, and read again to see the sorted order.
  EXPECT_EQ(Doings(drawn), (std::vector<std::string>{
                               "tbl2comm: reading races.dbf",
                               "tbl2comm: reading planets.dbf",
                               "tbl2comm: reading shiptypes.dbf",
                               "tbl2comm: sorting races.dbf",
                               "tbl2comm: reading races.dbf",
                               "tbl2comm: sorting planets.dbf",
                               "tbl2comm: reading planets.dbf",
                           }));
}

}  // namespace
}  // namespace annals
