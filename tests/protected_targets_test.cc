// Targets that are not plain files of the user's: a write-protected target
// is not replaced (every converter ends with run-time error 5 before it
// writes, the protected file keeps its bytes and no temporary file is left
// beside it, whether the target is a history file, a table or a report; the
// runs are unprivileged, as for root the permission bits do not hold); a
// target reached through a symbolic link is written where the link leads,
// and the link stays.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// A Communicator history without turns or ship types.
std::string EmptyCommunicatorHistory() {
  return test::Gch().Str("Unknown").Str("Unknown").Int(0).Int(0).Data();
}

// A GalaxyView history without names, planets or turns.
std::string EmptyGalaxyViewHistory() { return test::EmptyGvh(); }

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

TEST(LinkedTargetTest, IsWrittenWhereTheLinkLeads) {
  struct LinkCase {
    const char* program;
    std::vector<std::string> args;
    std::string link;  // the target named on the command line, a link
  };
  const std::vector<LinkCase> cases = {
      {"tbl2comm", {}, "gcomm.his"},
      {"tbl2view", {}, "gv.his"},
      {"comm2tbl", {"src.his", "out/"}, "out/races.dbf"},
      {"view2tbl", {"src.gv", "out/"}, "out/shiptypes.dbf"},
  };
  for (const LinkCase& c : cases) {
    ScratchDir dir;
    ::mkdir(dir.File("out").c_str(), 0777);
    ::mkdir(dir.File("real").c_str(), 0777);
    WriteFile(dir.File("src.his"), EmptyCommunicatorHistory());
    WriteFile(dir.File("src.gv"), EmptyGalaxyViewHistory());
    RunOptions options;
    options.cwd = dir.Path();
    ASSERT_EQ(RunBinary("comm2tbl", {"src.his"}, options).exit_code, 0);
    WriteFile(dir.File("real/file"), "old");
    ASSERT_EQ(
        ::symlink(dir.File("real/file").c_str(), dir.File(c.link).c_str()), 0);

    RunResult r = RunBinary(c.program, c.args, options);

    EXPECT_EQ(r.exit_code, 0) << c.program << "\n" << r.out;
    struct stat st;
    ASSERT_EQ(::lstat(dir.File(c.link).c_str(), &st), 0) << c.program;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.program << ": the link was replaced";
    const std::string written = ReadFile(dir.File("real/file"));
    EXPECT_NE(written, "old") << c.program;
    EXPECT_GT(written.size(), 20u) << c.program;
    EXPECT_EQ(ListDir(dir.File("real")), std::vector<std::string>{"file"})
        << c.program;
  }
}

}  // namespace
}  // namespace annals
