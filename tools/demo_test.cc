#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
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
        "reports/view.txt", "reports.his", "info.txt", "game.sqlite",
        "russian/gcomm.his", "russian/gv.his"}) {
    EXPECT_GT(std::filesystem::file_size(dir.File("build/demo/") + file), 0u)
        << file;
  }
  // What the README names and nothing else: the logs of steps that did not
  // fail are gone.
  EXPECT_EQ(test::ListDir(dir.File("build/demo")),
            (std::vector<std::string>{
                "atlas.html", "back", "game", "game.sqlite", "info.txt",
                "listings", "reports", "reports.his", "russian", "tables",
                "turns", "turns.html", "view", "view-tables"}));
}

// The packages of every "apt-get install" command of `text` (a command
// goes on over lines that end in a backslash).
std::set<std::string> InstalledPackages(const std::string& text) {
  std::set<std::string> packages;
  std::istringstream lines(text);
  std::string line;
  bool going_on = false;
  while (std::getline(lines, line)) {
    size_t start = line.find("apt-get install ");
    if (!going_on && start == std::string::npos) continue;
    going_on = !line.empty() && line.back() == '\\';
    std::istringstream words(
        start == std::string::npos ? line : line.substr(start + 16));
    std::string word;
    while (words >> word) {
      if (word != "\\" && word[0] != '-') packages.insert(word);
    }
  }
  return packages;
}

// The README's set-up names what CI installs on a fresh machine: the
// packages .ci/run adds for a missing command or file, and those of
// .ci/packages.
TEST(Readme, SetUpInstallsWhatCiInstalls) {
  const std::string source = ANNALS_SOURCE_DIR;
  std::string readme = ReadFile(source + "/README.md");
  size_t start = readme.find("\n## Set-up\n");
  size_t end = readme.find("\n## ", start + 1);
  ASSERT_NE(start, std::string::npos);
  std::set<std::string> named =
      InstalledPackages(readme.substr(start, end - start));

  std::set<std::string> ci;
  std::string run = ReadFile(source + "/.ci/run");
  const std::string add = "need+=(";
  for (size_t at = run.find(add); at != std::string::npos;
       at = run.find(add, at + 1)) {
    size_t from = at + add.size();
    std::string package = run.substr(from, run.find('\n', from) - from);
    package = package.substr(0, package.rfind(')'));
    if (package.find('$') == std::string::npos) {
      ci.insert(package);
      continue;
    }
    // A name made when CI runs ("libclang-rt-$(...)-dev"): the README
    // names one of its shape.
    std::string word = package.substr(package[0] == '"' ? 1 : 0);
    if (!word.empty() && word.back() == '"') word.pop_back();
    const std::string prefix = word.substr(0, word.find('$'));
    if (prefix.empty()) continue;  // the lines of .ci/packages, read below
    const std::string suffix = word.substr(word.rfind(')') + 1);
    bool found = false;
    for (const std::string& name : named) {
      if (name.size() > prefix.size() + suffix.size() &&
          name.starts_with(prefix) && name.ends_with(suffix)) {
        ci.insert(name);
        found = true;
      }
    }
    EXPECT_TRUE(found) << package;
  }
  std::istringstream lines(ReadFile(source + "/.ci/packages"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command, package;
    if (words >> command >> package && command[0] != '#') ci.insert(package);
  }
  EXPECT_GT(ci.size(), 10u);
  EXPECT_EQ(named, ci);
}

}  // namespace
}  // namespace annals
