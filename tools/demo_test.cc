#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ReadFile;
using test::ScratchDir;

// The block of the README that shows what the demo prints.
std::string ReadmeDemoOutput() {
  std::string readme = ReadFile(std::string(ANNALS_SOURCE_DIR) + "/README.md");
  const std::string marker = "<!-- demo output -->\n```\n";
  size_t start = readme.find(marker);
  if (start == std::string::npos) return "";
  start += marker.size();
  size_t end = readme.find("```\n", start);
  return readme.substr(start, end - start);
}

// Runs the demo as the build's demo target does, from a folder that holds
// a build/ of its own, and compares its output with the README.
TEST(Demo, PrintsWhatTheReadmeShowsAndAllFiveListingsAgree) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("build"));
  std::string command = "cd '" + dir.Path() + "' && sh '" + ANNALS_SOURCE_DIR +
                        "/tools/demo.sh' '" + std::getenv("ANNALS_BIN") +
                        "' build/demo > out.txt 2>&1";
  int status = std::system(command.c_str());
  std::string out = ReadFile(dir.File("out.txt"));
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("All five listings agree."), std::string::npos);
  EXPECT_EQ(out, ReadmeDemoOutput());
  for (const char* file :
       {"game/gcomm.his", "game/races.bin", "tables/races.dbf",
        "tables/planets.dbf", "tables/shiptypes.dbf", "back/gcomm.his",
        "view/gv.his", "view-tables/planets.dbf", "reports/comm.txt",
        "reports/view.txt", "info.txt", "game.sqlite"}) {
    EXPECT_GT(std::filesystem::file_size(dir.File("build/demo/") + file), 0u)
        << file;
  }
  // What the README names and nothing else: the logs of steps that did not
  // fail are gone.
  EXPECT_EQ(test::ListDir(dir.File("build/demo")),
            (std::vector<std::string>{
                "atlas.html", "back", "game", "game.sqlite", "info.txt",
                "listings", "reports", "tables", "view", "view-tables"}));
}

}  // namespace
}  // namespace annals
