/*
 * Runs small routines through RunTool with in-memory streams and compares the exit code and both
 * texts with what each kind of ending should give. A second test steps ToolArgs through argument
 * lists and records how each argument is classified.
 */
#include "common/program.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/tool_args.h"

namespace annals {
namespace {

// Holds the expected and the actual result alike; its strings are its own, so they outlive the
// streams in RunProg.
struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

ToolRun RunProg(ToolRoutine routine) {
  StringOutStream out;
  StringOutStream err;
  std::vector<std::string> args;
  int code = RunTool({"prog", routine}, args, out, err);
  return {code, out.Text(), err.Text()};
}

// How every way out of a program of our own is told: a usage error points
// to --help; a run-time error is a failed run whatever its number, 2 (a file
// not found) too.
TEST(RunTool, EveryEndHasItsLinesAndExitCode) {
  struct Case {
    const char* what;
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
         // The lambda has no return statement, so without the explicit int it would be deduced as
         // void and not convert to ToolRoutine.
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
         // The expected line takes its reason from RunErrorReason, so the wording can change
         // without breaking this case.
         RunError(FaultSide::kSource, kErrFileNotFound, "a.txt");
       },
       {1, "", "prog: a.txt: " + RunErrorReason(kErrFileNotFound) + "\n"}},
      {"memory ran out",
       [](std::span<const std::string>, OutStream& out, OutStream&) -> int {
         // Unlike the failed run above, which keeps its "part", running out of memory drops the
         // output still pending: the expected text is empty.
         out.Write("part");
         throw std::bad_alloc();
       },
       {1, "", "prog: out of memory\n"}},
      {"message and code of the routine",
       [](std::span<const std::string>, OutStream&, OutStream& err) {
         // A routine may write its own message and return a code; RunTool must then add no second
         // line.
         ToolMessage(err, "prog", "a.txt: damaged");
         return kExitFailure;
       },
       {1, "", "prog: a.txt: damaged\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = RunProg(c.routine);
    EXPECT_EQ(run.code, c.expected.code);
    EXPECT_EQ(run.out, c.expected.out);
    EXPECT_EQ(run.err, c.expected.err);
  }
}

// A value may be attached ("-oout.csv"), follow an equals sign, or be the next argument, which is
// then consumed: "gch" must not turn up as an operand. After "--" even "-x" is an operand, and
// "--" itself is not reported.
TEST(ToolArgs, ScansOptionsValuesAndOperands) {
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
      // Arg still gives the option after Value has run, so "--form" yields "--f" here and not the
      // start of "gch".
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

  // Two misuses: a flag given a value still matches its name but is told by FlagHasValue, and an
  // option that ends the list has no value to take.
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
