// A target that the user has write-protected is not replaced: every
// converter ends with run-time error 5 ("access denied") before it writes,
// the protected file keeps its bytes and no temporary file is left beside
// it, whether the target is a history file, a table or a report. The runs
// are unprivileged: for root the permission bits do not hold.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using testing::Bytes;
using testing::ListDir;
using testing::ReadFile;
using testing::RunBinary;
using testing::RunOptions;
using testing::RunResult;
using testing::ScratchDir;
using testing::WriteFile;

// A Communicator history without turns or ship types.
std::string EmptyCommunicatorHistory() {
  return Bytes()
      .Raw({0xDE, 0xDA, 0xAD, 0x1B, 3, 0, 0, 0, 0, 0, 0, 0})
      .U8(6)
      .U8(7)
      .Raw("Unknown")
      .U8(6)
      .U8(7)
      .Raw("Unknown")
      .U8(3)
      .I16(0)
      .U8(3)
      .I16(0)
      .Str();
}

// A GalaxyView history without names, planets or turns.
std::string EmptyGalaxyViewHistory() {
  return Bytes()
      .U8(18)
      .Raw("[GV+ History file]")
      .U8(0)
      .U8(0)
      .I16(0)
      .I16(0)
      .I16(0)
      .Str();
}

struct ProtectedCase {
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> targets;  // the protected files
};

TEST(ProtectedTargetTest, IsKeptAndTheRunEndsWithError5) {
  const std::vector<ProtectedCase> cases = {
      {"tbl2comm", {}, {"gcomm.his"}},
      {"tbl2comm", {"-", "new.his"}, {"new.his"}},
      {"tbl2view", {}, {"gv.his"}},
      {"comm2tbl",
       {"src.his", "out/"},
       {"out/races.dbf", "out/planets.dbf", "out/shiptypes.dbf"}},
      {"comm2tbl", {"src.his", "out/"}, {"out/shiptypes.dbf"}},
      {"view2tbl", {"src.gv", "out/"}, {"out/planets.dbf"}},
      {"comm2rep", {"src.his", "rep.txt"}, {"rep.txt"}},
      {"view2rep", {"src.gv", "rep.txt"}, {"rep.txt"}},
  };
  for (const ProtectedCase& c : cases) {
    ScratchDir dir;
    ::mkdir(dir.File("out").c_str(), 0777);
    WriteFile(dir.File("src.his"), EmptyCommunicatorHistory());
    WriteFile(dir.File("src.gv"), EmptyGalaxyViewHistory());
    // The source tables of the table converters.
    RunOptions as_root;
    as_root.cwd = dir.Path();
    ASSERT_EQ(RunBinary("comm2tbl", {"src.his"}, as_root).exit_code, 0);
    for (const std::string& target : c.targets) {
      WriteFile(dir.File(target), "protected " + target);
      ::chmod(dir.File(target).c_str(), 0444);
    }
    // The unprivileged run may write everywhere else.
    ::chmod(dir.Path().c_str(), 0777);
    ::chmod(dir.File("out").c_str(), 0777);
    const std::vector<std::string> before = ListDir(dir.Path());
    const std::vector<std::string> before_out = ListDir(dir.File("out"));

    RunOptions options;
    options.cwd = dir.Path();
    options.unprivileged = true;
    RunResult r = RunBinary(c.program, c.args, options);

    const std::string what = std::string(c.program) + " " + c.targets[0];
    EXPECT_EQ(r.exit_code, 5) << what << "\n" << r.out;
    EXPECT_EQ(r.out.rfind("Runtime error 005 at ", 0), 0u) << what << r.out;
    for (const std::string& target : c.targets) {
      EXPECT_EQ(ReadFile(dir.File(target)), "protected " + target) << what;
    }
    EXPECT_EQ(ListDir(dir.Path()), before) << what;
    EXPECT_EQ(ListDir(dir.File("out")), before_out) << what;
  }
}

}  // namespace
}  // namespace annals
