/*
 * Runs small routines through RunTool in-process and checks the exit code and both streams they
 * leave, then checks how ToolArgs splits a command line. RunProg builds fresh string streams for
 * each routine, so no case sees another's text. Most routines end by raising an error, and the
 * expected text shows how RunTool words it for the side at fault. ClosedPipe stands in for an
 * output that cannot be written. The ToolArgs test needs no frame: it steps through the arguments
 * with Next and records how each one is classed.
 */
#include "common/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/tool_args.h"

namespace annals {
namespace {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// Every tool run here is named "prog" and puts "Cannot write " before a failed target, which is
// where those words in the expected lines come from. The streams are read only after RunTool has
// returned, since it may still add the error line.
ToolRun RunProg(ToolRoutine routine) {
  StringOutStream out;
  StringOutStream err;
  std::vector<std::string> args;
  int code = RunTool({"prog", routine, "Cannot write "}, args, out, err);
  return {code, out.Text(), err.Text()};
}

// An output whose every write fails, as a closed pipe's.
class ClosedPipe final : public OutStream {
 protected:
  // The mark is set before the error is raised, because raising leaves the function. RunTool goes
  // by that mark to name standard output instead of "the pipe".
  void Sink(const char*, size_t) override {
    MarkFailed();
    RunError(FaultSide::kTarget, kErrWrite, "the pipe", EPIPE);
  }
};

// How every way out of a program of our own is told: a usage error points
// to --help; a run-time error is a failed run whatever its number, 2 (a file
// not found) too.
TEST(RunTool, EveryEndHasItsLinesAndExitCode) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below capture nothing. Those without a return
    // statement spell out "-> int"; otherwise their type would be void and they would not convert.
    ToolRoutine routine;
    ToolRun expected;
  };
  const Case cases[] = {
      {"success",
       [](std::span<const std::string>, OutStream& out, OutStream&) {
         out.Write("result\n");
         return 0;
       },
       {0, "result\n", ""}},
      {"usage error",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         UsageError("unknown option --x");
       },
       {2, "",
        "prog: unknown option --x\n"
        "Try 'prog --help' for more information.\n"}},
      {"failed run",
       [](std::span<const std::string>, OutStream& out, OutStream&) -> int {
         out.Write("part");
         FailWith(kExitFailure, "Cannot read a.txt: no such file");
       },
       {1, "part", "prog: Cannot read a.txt: no such file\n"}},
      {"run-time error 2",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         RunError(FaultSide::kSource, kErrFileNotFound, "a.txt");
       },
       {1, "", "prog: a.txt: " + RunErrorReason(kErrFileNotFound) + "\n"}},
      {"a file written",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         // With an errno the reason is the system's, here "no space left on device"; the next case
         // passes none and gets the words of the error number itself.
         RunError(FaultSide::kTarget, kErrWrite, "out.csv", ENOSPC);
       },
       {1, "", "prog: Cannot write out.csv: no space left on device\n"}},
      {"a file written, put in place",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         RunError(FaultSide::kTarget, kErrAccessDenied, "out.csv");
       },
       {1, "", "prog: Cannot write out.csv: access denied\n"}},
      {"a file read",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         RunError(FaultSide::kSource, kErrRead, "in.his, offset 12");
       },
       {1, "",
        "prog: in.his, offset 12: read failed or the file ends too early\n"}},
      // Named as the output is, but a file read: no failing output.
      {"a source named standard output",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         RunError(FaultSide::kSource, kErrAccessDenied, "standard output");
       },
       {1, "", "prog: standard output: access denied\n"}},
      {"a target whose line is whole",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         // The line already says what failed, so "Cannot write " must not be put before it a
         // second time.
         FailWith(kExitFailure, "Cannot write t: a folder", FaultSide::kTarget);
       },
       {1, "", "prog: Cannot write t: a folder\n"}},
      // A line of code 2 raised by a check is no usage error.
      {"a check of code 2",
       [](std::span<const std::string>, OutStream&, OutStream&) -> int {
         FailWith(kExitUsage, "the same file");
       },
       {1, "", "prog: the same file\n"}},
      {"memory ran out",
       [](std::span<const std::string>, OutStream& out, OutStream&) -> int {
         out.Write("part");
         // Unlike the failed run above, the "part" written before is not expected in the output.
         throw std::bad_alloc();
       },
       {1, "", "prog: out of memory\n"}},
      {"message and code of the routine",
       [](std::span<const std::string>, OutStream&, OutStream& err) {
         // The routine has told its own error, so RunTool passes the code on and adds no line.
         ToolMessage(err, "prog", "a.txt: damaged");
         return kExitFailure;
       },
       {1, "", "prog: a.txt: damaged\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = RunProg(c.routine);
    // EXPECT, not ASSERT, so that one wrong ending does not hide the cases after it.
    EXPECT_EQ(run.code, c.expected.code);
    EXPECT_EQ(run.out, c.expected.out);
    EXPECT_EQ(run.err, c.expected.err);
  }
}

// The output that failed is told as standard output once, whatever the
// location its error names, and ends the run with 1.
TEST(RunTool, AFailingOutputIsToldOnce) {
  ClosedPipe pipe;
  StringOutStream err;
  std::vector<std::string> args;
  int code =
      RunTool({"prog",
               [](std::span<const std::string>, OutStream& out, OutStream&) {
                 out.Write("rows");
                 // Pushes the text to Sink while the routine still runs; the error then unwinds
                 // past the return of 0.
                 out.Flush();
                 return 0;
               },
               "Cannot write "},
              args, pipe, err);
  EXPECT_EQ(code, kExitFailure);
  EXPECT_EQ(err.Text(),
            "prog: Cannot write standard output: the pipe is closed\n");
}

// Without words of the program's for a target, a file written that fails
// is named as a file read is.
TEST(RunTool, ATargetWithoutWordsIsNamedAlone) {
  StringOutStream out;
  StringOutStream err;
  std::vector<std::string> args;
  int code =
      RunTool({"prog",
               [](std::span<const std::string>, OutStream&, OutStream&) -> int {
                 // The Tool above leaves cannot_write at its empty default, so the message begins
                 // with the location, folder included.
                 RunError(FaultSide::kTarget, kErrWrite, "big/g.his", EFBIG);
               }},
              args, out, err);
  EXPECT_EQ(code, kExitFailure);
  EXPECT_EQ(err.Text(), "prog: big/g.his: file too large\n");
}

TEST(ToolArgs, ScansOptionsValuesAndOperands) {
  // Values come in three forms: joined to a letter, after "=", and as the next argument. The "--"
  // ends the options and is not itself reported, so "-x" after it is an operand.
  const std::vector<std::string> args = {
      "-oout.csv", "--table=races", "--form", "gch", "--json",
      "-q",        "src",           "--",     "-x"};
  ToolArgs arg(args);
  std::vector<std::string> seen;
  while (arg.Next()) {
    std::string value;
    if (arg.IsOperand()) {
      seen.push_back("operand " + arg.Arg());
    } else if (arg.Is('o', "output") || arg.Is(0, "table") ||
               arg.Is(0, "form")) {
      EXPECT_TRUE(arg.Value(&value)) << arg.Arg();
      // Three characters are enough to tell the options apart: "-oout.csv" gives "-oo",
      // "--table=races" gives "--t". The argument is still the option itself after Value has taken
      // "gch" from the next one.
      seen.push_back(arg.Arg().substr(0, 3) + " = " + value);
    } else if (arg.Is(0, "json") || arg.Is('q', "quiet")) {
      EXPECT_FALSE(arg.FlagHasValue());
      seen.push_back("flag " + arg.Arg());
    } else {
      seen.push_back("unknown " + arg.Arg());
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "-oo = out.csv", "--t = races", "--f = gch",
                      "flag --json", "flag -q", "operand src", "operand -x"}));

  // Two misuses the caller must detect: a value given to a flag, and an option that needs a value
  // but stands last, where Value returns false.
  const std::vector<std::string> bad = {"--json=yes", "--form"};
  ToolArgs flags(bad);
  ASSERT_TRUE(flags.Next());
  EXPECT_TRUE(flags.Is(0, "json"));
  EXPECT_TRUE(flags.FlagHasValue());
  ASSERT_TRUE(flags.Next());
  EXPECT_TRUE(flags.Is(0, "form"));
  std::string value;
  EXPECT_FALSE(flags.Value(&value));
}

}  // namespace
}  // namespace annals
