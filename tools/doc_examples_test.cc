// The README and the manual pages, read as a player reads them: every
// example runs as written on the demo game, what the README shows a command
// printing is what it prints, and every copy of the glossary is the one of
// docs/glossary.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunResult;
using test::RunShell;
using test::ScratchDir;

const std::string kSource = ANNALS_SOURCE_DIR;

// An example: the commands of one block, and for a console block what each
// command prints.
struct Example {
  std::string where;  // file and line
  std::vector<std::string> commands;
  std::vector<std::string> outputs;  // one a command; only for console
  bool console = false;
};

// The README's examples: a ```sh block is a script that must succeed, a
// ```console block holds commands after "$ " (going on over lines that end
// in a backslash) each followed by what it prints, standard error too.
// Blocks of any other kind ("```sh setup", for the host, or plain "```")
// are not run, but for the commands the demo's output offers to try next
// (its lines after "Next, in ..."). The last column of a table whose
// header names it "example" holds a command too.
std::vector<Example> ReadmeExamples(const std::string& text) {
  std::vector<Example> examples;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool example_table = false;
  while (std::getline(lines, line)) {
    ++number;
    if (line.starts_with("|")) {
      example_table = example_table || line.ends_with("| example |");
      const std::string end = "` |";
      size_t start = line.rfind("| `");
      if (example_table && line.ends_with(end) && start != std::string::npos) {
        std::string command =
            line.substr(start + 3, line.size() - start - 3 - end.size());
        for (size_t at; (at = command.find("\\|")) != std::string::npos;)
          command.erase(at, 1);
        examples.push_back(
            {"README.md:" + std::to_string(number), {command}, {}, false});
      }
      continue;
    }
    example_table = false;
    // An indented block would be an example that is never run.
    if (line.starts_with("    ")) {
      ADD_FAILURE() << "README.md:" << number
                    << ": an indented block; fence it as ```sh";
    }
    if (!line.starts_with("```")) continue;
    const std::string info = line.substr(3);
    Example example;
    example.where = "README.md:" + std::to_string(number);
    example.console = info == "console";
    const bool run = info == "sh" || example.console;
    bool going_on = false;
    bool next = false;
    while (std::getline(lines, line)) {
      ++number;
      if (line.starts_with("```")) break;
      if (!run) {
        if (next && line.starts_with("  ")) {
          example.commands.push_back(line.substr(2));
        }
        next = next || line.starts_with("Next, in ");
        continue;
      }
      if (!example.console) {
        example.commands.push_back(line);
        continue;
      }
      if (going_on) {
        example.commands.back() += "\n" + line;
      } else if (line.starts_with("$ ")) {
        example.commands.push_back(line.substr(2));
        example.outputs.emplace_back();
      } else if (!example.commands.empty()) {
        example.outputs.back() += line + "\n";
      } else {
        ADD_FAILURE() << "README.md:" << number << ": output before a command";
      }
      going_on = !line.empty() && line.back() == '\\';
    }
    if (run || !example.commands.empty()) examples.push_back(example);
  }
  return examples;
}

// A line of a page's source as it is typed: the escapes of the examples
// undone, the terminal's branch of a conditional taken.
std::string Unescape(std::string line) {
  if (line.starts_with(".ie ")) {
    // .ie 'COND' TEXT: TEXT is what a UTF-8 terminal shows.
    size_t end = line.find('\'', line.find("'\\*[.T]'") + 8);
    line = line.substr(line.find(' ', end) + 1);
  }
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    char c = line[++i];
    if (c == '-') {
      out += '-';
    } else if (c == 'e' || c == '\\') {
      out += '\\';
    } else if (c == '&') {
    } else if (c == '(') {
      std::string name = line.substr(i + 1, 2);
      i += 2;
      out += name == "dq" ? "\"" : name == "aq" ? "'" : "?";
    } else if (c == '[' && line.compare(i + 1, 1, "u") == 0) {
      size_t end = line.find(']', i);
      unsigned long code =
          std::stoul(line.substr(i + 2, end - i - 2), nullptr, 16);
      if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (code & 0x3F));
      i = end;
    } else {
      out += '\\';
      out += c;
    }
  }
  return out;
}

// The examples of a manual page: each .nf (or .EX) block of its EXAMPLES
// section is a script.
std::vector<Example> PageExamples(const std::string& page) {
  std::vector<Example> examples;
  std::istringstream lines(ReadFile(kSource + "/" + page));
  std::string line;
  int number = 0;
  bool in_examples = false;
  while (std::getline(lines, line)) {
    ++number;
    if (line.starts_with(".SH ")) in_examples = line == ".SH EXAMPLES";
    if (!in_examples || (line != ".nf" && line != ".EX")) continue;
    Example example;
    example.where = page + ":" + std::to_string(number);
    while (std::getline(lines, line)) {
      ++number;
      if (line == ".fi" || line == ".EE") break;
      if (line.starts_with(".el ") || line.starts_with(".\\\"")) continue;
      if (line.starts_with(".") && !line.starts_with(".ie ")) continue;
      example.commands.push_back(Unescape(line));
    }
    examples.push_back(example);
  }
  return examples;
}

// The demo, run once into a scratch folder, and a fresh copy of its
// results for each example: the folder every example runs in.
class DemoGame {
 public:
  DemoGame() {
    fs::create_directory(scratch_.File("build"));
    std::string command = "cd '" + scratch_.Path() + "' && sh '" + kSource +
                          "/tools/demo.sh' '" + std::getenv("ANNALS_BIN") +
                          "' build/demo > demo.txt 2>&1";
    ok_ = std::system(command.c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string Demo() const { return scratch_.File("build/demo"); }
  // A copy of the demo's results, named after `n`.
  std::string Fresh(int n) const {
    std::string dir = scratch_.File("run" + std::to_string(n));
    fs::copy(Demo(), dir, fs::copy_options::recursive);
    return dir;
  }

 private:
  ScratchDir scratch_;
  bool ok_ = false;
};

const DemoGame& Game() {
  static const DemoGame game;
  return game;
}

// What every example's shell starts with: the built programs on the PATH,
// the variables a user may have set cleared, and a failing command (also
// one inside a pipeline) the end of the script.
const std::string kPrelude =
    "export PATH=\"$B:$PATH\"; unset ANNALS_CODEPAGE ANNALS_PROGRESS; "
    "set -eo pipefail\n";

void RunExamples(const std::vector<Example>& examples) {
  ASSERT_TRUE(Game().ok());
  static int runs = 0;
  for (const Example& example : examples) {
    std::string dir = Game().Fresh(++runs);
    struct Remove {
      std::string dir;
      ~Remove() { fs::remove_all(dir); }
    } remove{dir};
    if (!example.console) {
      std::string script;
      for (const std::string& command : example.commands)
        script += command + "\n";
      RunResult result = RunShell(kPrelude + script, dir);
      EXPECT_EQ(result.exit_code, 0) << example.where << "\n"
                                     << script << result.err;
      EXPECT_EQ(result.err, "") << example.where << "\n" << script;
      continue;
    }
    for (size_t i = 0; i < example.commands.size(); ++i) {
      RunResult result =
          RunShell(kPrelude + "{ " + example.commands[i] + "\n} 2>&1", dir);
      // Line ends as a terminal shows them (the old programs end theirs in
      // CR LF).
      std::erase(result.out, '\r');
      EXPECT_EQ(result.exit_code, 0)
          << example.where << ": " << example.commands[i] << "\n"
          << result.out;
      EXPECT_EQ(result.out, example.outputs[i])
          << example.where << ": " << example.commands[i];
    }
  }
}

TEST(Examples, OfTheReadmeRunOnTheDemoGameAndPrintWhatItShows) {
  std::vector<Example> examples =
      ReadmeExamples(ReadFile(kSource + "/README.md"));
  int consoles = 0;
  for (const Example& example : examples) consoles += example.console;
  // The player's journeys show what their commands print, and the demo
  // offers commands to try next.
  EXPECT_GE(consoles, 4);
  EXPECT_TRUE(
      std::any_of(examples.begin(), examples.end(), [](const Example& example) {
        return !example.commands.empty() &&
               example.commands[0].starts_with("annals ");
      }));
  EXPECT_GE(examples.size(), 10u);
  RunExamples(examples);
}

TEST(Examples, OfEveryManualPageRunOnTheDemoGame) {
  for (const char* page :
       {"man/annals.1", "man/comm2rep.1", "man/comm2tbl.1", "man/tbl2comm.1",
        "man/tbl2view.1", "man/view2rep.1", "man/view2tbl.1",
        "programs/atlas/annatlas.1", "programs/chart/annchart.1",
        "programs/export/annexport.1", "programs/info/anninfo.1",
        "tools/gengame.1"}) {
    std::vector<Example> examples = PageExamples(page);
    EXPECT_FALSE(examples.empty()) << page;
    RunExamples(examples);
  }
}

// The lines a console block shows are read as printed: a command, its
// output, a command going on over two lines.
TEST(Examples, AConsoleBlockIsReadAsCommandsAndWhatTheyPrint) {
  std::vector<Example> examples = ReadmeExamples(
      "text\n```console\n$ echo a\na\n$ printf 'b\\n\\\n  c\\n'\nb\nc\n```\n"
      "```sh setup\nnot run\n```\n```sh\ntrue\n```\n```\nnot run\n```\n"
      "```\noutput\nNext, in build/demo:\n  echo next\n```\n"
      "| a | example |\n|---|---|\n| `x` | `echo 1 \\| cat` |\n\n"
      "| a | b |\n| `x` | `not run` |\n");
  ASSERT_EQ(examples.size(), 4u);
  EXPECT_TRUE(examples[0].console);
  EXPECT_EQ(examples[0].commands,
            (std::vector<std::string>{"echo a", "printf 'b\\n\\\n  c\\n'"}));
  EXPECT_EQ(examples[0].outputs, (std::vector<std::string>{"a\n", "b\nc\n"}));
  EXPECT_EQ(examples[1].commands, (std::vector<std::string>{"true"}));
  EXPECT_FALSE(examples[2].console);
  EXPECT_EQ(examples[2].commands, (std::vector<std::string>{"echo next"}));
  EXPECT_EQ(examples[3].commands, (std::vector<std::string>{"echo 1 | cat"}));
  EXPECT_EQ(Unescape("annexport \\-\\-table races | tr \\(dqa\\(dq \\e"),
            "annexport --table races | tr \"a\" \\");
  EXPECT_EQ(Unescape(".ie '\\*[.T]'utf8' x \\(dq\\[u0422]\\(dq"), "x \"Т\"");
}

// The README, the manual pages and the atlas page's help hold the
// glossary of docs/glossary.txt as cmake/glossary.cmake renders it.
TEST(Glossary, EveryCopyIsTheGlossary) {
  ASSERT_TRUE(Game().ok());
  std::string command = std::string("'") + ANNALS_CMAKE_COMMAND +
                        "' -DMODE=check -DATLAS_PAGE='" + Game().Demo() +
                        "/atlas.html' -P '" + kSource +
                        "/cmake/glossary.cmake' 2>&1";
  RunResult result = RunShell(command, "");
  EXPECT_EQ(result.exit_code, 0) << result.out;
}

}  // namespace
}  // namespace annals
