// The programs and their standard streams: descriptors handed over closed,
// reports written to pipes by name, a standard output that fails, too little
// memory at the start, and a terminal as the standard input of annals.
// Each case runs the built programs from bash, as a user's shell would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"

namespace annals {
namespace {

using test::GchBytes;
using test::kSanitized;
using test::ListDir;
using test::ReadFile;
using test::RunResult;
using test::RunShell;
using test::ScratchDir;
using test::WriteFile;

class StreamsTest : public testing::Test {
 protected:
  // The sample game in game/ and its tables in t/.
  void SetUp() override {
    RunResult made =
        Run("mkdir game t && $B/gengame game && "
            "$B/comm2tbl game/gcomm.his t/");
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  }
  RunResult Run(const std::string& script) {
    return RunShell(script, dir_.Path());
  }
  std::vector<std::string> Files() { return ListDir(dir_.Path()); }
  ScratchDir dir_;
};

// One turn in which the race Terrans stands `rows` times: a listing of
// about 50 bytes a row.
std::string RepeatedRace(int rows) {
  GchBytes h;
  h.Str("Game").Str("Terrans").Int(1).Int(1).Int(0).Int(rows);
  for (int i = 0; i < rows; ++i) {
    h.Race({.name = "Terrans",
            .drive = 1.5L + i,
            .population = 1000,
            .planets = 3,
            .votes = 2});
  }
  return h.Int(0).Data();
}

TEST_F(StreamsTest, ClosedDescriptorsNeverTakeAFileOfTheRun) {
  // A listing over 64 KiB, so that it is written before the run ends.
  WriteFile(dir_.File("big.his"), RepeatedRace(2000));
  RunResult made = Run("mkdir f1 && $B/comm2tbl big.his f1/");
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const std::string races = ReadFile(dir_.File("f1/races.dbf"));
  RunResult whole = Run("$B/annals /Fdbf /If1/ Terrans | wc -c");
  ASSERT_GT(std::stoi(whole.out), 64 * 1024);

  struct Case {
    const char* what;
    std::string script;
    int exit_code;
    std::string err;
  } cases[] = {
      {"standard output closed", "$B/annals /Fdbf /If1/ Terrans >&-", 101,
       "Runtime error 101 at standard output.\r\n"},
      {"all three closed", "$B/annals /Fdbf /If1/ Terrans <&- >&- 2>&-", 101,
       ""},
      {"a converter with standard output and error closed",
       "$B/tbl2comm f1/ back.his >&- 2>&- && $B/annals /Fgch /Iback.his "
       "Terrans | cmp -s - <($B/annals /Fdbf /If1/ Terrans)",
       0, ""},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.out.size(), 0u) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_TRUE(ReadFile(dir_.File("f1/races.dbf")) == races) << c.what;
  }
  // Reading a closed standard input still fails as it did.
  RunResult r = Run("$B/annals /Ftxt Terrans <&-");
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_NE(r.out.find("Runtime error 100 at standard input, offset 0.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Files(), (std::vector<std::string>{"back.his", "big.his", "f1",
                                               "game", "t"}));
}

TEST_F(StreamsTest, ReportsGoToPipesNamedAsTheirFile) {
  ASSERT_EQ(Run("$B/comm2rep game/gcomm.his r.txt").exit_code, 0);
  const std::string report = ReadFile(dir_.File("r.txt"));
  ASSERT_GT(report.size(), 10000u);
  const struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"a link to standard output",
       "ln -s /proc/self/fd/1 out && $B/comm2rep game/gcomm.his out | cat "
       "> got; s=${PIPESTATUS[0]}; rm out; exit $s"},
      {"process substitution",
       "$B/comm2rep game/gcomm.his >(cat > got); s=$?; wait; exit $s"},
      {"a FIFO",
       "mkfifo p && { cat p > got & } && $B/comm2rep game/gcomm.his p; s=$?; "
       "wait; rm p; exit $s"},
      {"a pipe into gzip",
       "$B/comm2rep game/gcomm.his >(gzip -c > got.gz); s=$?; sleep 0.2; "
       "gzip -dc got.gz > got && rm got.gz; exit $s"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.script);
    EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out.size(), 0u) << c.what;
    EXPECT_TRUE(ReadFile(dir_.File("got")) == report) << c.what;
    Run("rm -f got");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"game", "r.txt", "t"}));
}

TEST_F(StreamsTest, FailingStandardOutputSaysItsErrorOnStandardError) {
  // A descriptor open for reading only takes no write; a full device as a
  // second kind where the run may make one.
  std::vector<std::string> targets = {"1<ro"};
  if (Run("mknod full c 1 7").exit_code == 0) targets.push_back(">full");
  WriteFile(dir_.File("ro"), "");
  const struct Case {
    std::string command;
    int exit_code;
    std::string err;
  } cases[] = {
      {"$B/annals /Fgch /Igame/gcomm.his Terrans", 101,
       "Runtime error 101 at standard output.\r\n"},
      {"$B/annals /Fgch /Inone.his Terrans", 2,
       "Runtime error 002 at none.his.\r\n"},
      {"$B/tbl2comm /?", 101, "Runtime error 101 at standard output.\r\n"},
      {"$B/comm2rep game/gcomm.his", 101,
       "Runtime error 101 at standard output.\r\n"},
  };
  for (const std::string& target : targets) {
    for (const Case& c : cases) {
      RunResult r = Run(c.command + " " + target);
      EXPECT_EQ(r.exit_code, c.exit_code) << c.command << " " << target;
      EXPECT_EQ(r.err, c.err) << c.command << " " << target;
    }
  }
  // Standard error stays silent where standard output takes the message.
  RunResult r = Run("$B/annals /Fgch /Inone.his Terrans");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Runtime error 002 at none.his.\r\n"),
            std::string::npos);
  Run("rm -f ro full");
  EXPECT_EQ(Files(), (std::vector<std::string>{"game", "t"}));
}

// The programs of our own tell a standard output that takes no write alike:
// one line on standard error and exit code 1.
TEST_F(StreamsTest, OwnProgramsTellAFailingStandardOutputAlike) {
  WriteFile(dir_.File("ro"), "");
  const struct Case {
    std::string program;
    std::string args;
  } cases[] = {
      {"anninfo", "game/gcomm.his"},
      {"anninfo", "--version"},
      {"annexport", "-t jsonl game/gcomm.his"},
      {"annchart", "u.txt"},
      {"annatlas", "game/gcomm.his"},
      {"gengame", "--help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args);
    RunResult r = Run("$B/annals /Fgch /Igame/gcomm.his Terrans > u.txt; $B/" +
                      c.program + " --quiet " + c.args +
                      " 1<ro; s=$?; rm u.txt; exit $s");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(
        r.err,
        c.program + ": Cannot write standard output: bad file descriptor\n");
  }
  Run("rm -f ro");
  EXPECT_EQ(Files(), (std::vector<std::string>{"game", "t"}));
}

TEST_F(StreamsTest, TooLittleMemoryAtTheStartIsAnErrorNotAnAbort) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer needs more address space";
  // The old programs end with run-time error 203 on standard output; those
  // of our own with "NAME: out of memory" on standard error and exit code 1,
  // never a message in their output.
  const struct Case {
    std::string command;
    int heap_code;
    std::string said;  // on standard error, for those of our own
  } cases[] = {
      {"$B/comm2tbl game/gcomm.his u/", 203, ""},
      {"$B/annals /Fgch /Igame/gcomm.his Terrans", 203, ""},
      {"$B/anninfo game/gcomm.his", 1, "anninfo: out of memory\n"},
      {"$B/annexport --table races game/gcomm.his", 1,
       "annexport: out of memory\n"},
      {"$B/annchart u.txt", 1, "annchart: out of memory\n"},
      {"$B/annatlas -o u/atlas.html game/gcomm.his", 1,
       "annatlas: out of memory\n"},
      {"$B/gengame --quiet u", 1, "gengame: out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto run = [&](int kib) {
      return Run(
          "mkdir u; $B/annals /Fgch /Igame/gcomm.his Terrans > u.txt; "
          "ulimit -v " +
          std::to_string(kib) + "; " + c.command +
          "; s=$?; rm -rf u u.txt; exit $s");
    };
    // The least address space (in KiB) in which the program loads at all:
    // below it the loader gives up (127) before the program runs. The low
    // end is where the program and the loader are mapped but the C++
    // library is not: in still less the kernel cannot map the program
    // itself and kills it with SIGSEGV.
    int low = 1500, high = 64000;
    ASSERT_EQ(run(low).exit_code, 127);
    ASSERT_EQ(run(high).exit_code, 0);
    while (high - low > 4) {
      int middle = (low + high) / 2;
      (run(middle).exit_code == 127 ? low : high) = middle;
    }
    // Every limit from there up to half a MiB more, where the program's
    // requests for memory fail one after another, ends the run with its
    // error for a lack of memory or with a complete run, never with an
    // abort.
    int heap_errors = 0;
    for (int kib = high; kib < high + 512; kib += 16) {
      RunResult r = run(kib);
      SCOPED_TRACE("ulimit -v " + std::to_string(kib) + ": " + r.err);
      ASSERT_TRUE(r.exit_code == 0 || r.exit_code == c.heap_code)
          << r.exit_code;
      if (r.exit_code == c.heap_code) {
        if (c.said.empty()) {
          EXPECT_NE(r.out.find("Runtime error 203 at "), std::string::npos);
          EXPECT_EQ(r.err, "");
        } else {
          EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
          EXPECT_EQ(r.err, c.said);
        }
        ++heap_errors;
      }
    }
    EXPECT_GT(heap_errors, 0);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"game", "t"}));
}

TEST_F(StreamsTest, TerminalAsInputOfAnnalsIsTold) {
  if (Run("command -v script").exit_code != 0) {
    GTEST_SKIP() << "script (bsdutils) is not installed";
  }
  // script gives annals a pseudo-terminal and ends its input at once.
  RunResult r =
      Run("timeout 20 script -qec '$B/annals /Ftxt Terrans' typescript; s=$?; "
          "rm typescript; exit $s");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string notice =
      "T D W S C P I # R V\r\r\nReading turn reports from standard input "
      "until end of file (Ctrl-D).\r\r\n";
  EXPECT_NE(r.out.find(notice), std::string::npos) << r.out.substr(0, 500);
  // From a file or a pipe, nothing is said.
  r = Run("$B/comm2rep game/gcomm.his | $B/annals /Ftxt Terrans");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\r\n14 2.06 1.60 1.53 1.55 1536.25 1254.28 4 P 15.36"),
            std::string::npos);
  EXPECT_EQ(Files(), (std::vector<std::string>{"game", "t"}));
}

}  // namespace
}  // namespace annals
