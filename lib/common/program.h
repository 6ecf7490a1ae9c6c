#ifndef COMMON_PROGRAM_H_
#define COMMON_PROGRAM_H_

// The entry frame every program shares. A program's main routine takes its
// arguments (without the program name) and the sink for standard output and
// returns the exit code; fatal errors unwind to RunProgram, which writes
// their line after whatever was written before and returns their code. Tests
// and fuzzers call RunProgram in-process with a StringOutStream.
//
// ProgramMain first opens descriptors 0, 1 and 2 that were handed over
// closed (on /dev/null, each for the direction it is not used in, so that
// using it still fails), and allocates nothing outside the frame: a program
// started with too little memory ends with run-time error 203.

#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

using MainRoutine = int (*)(std::span<const std::string> args, OutStream& out);

// `aside_fd`, when not -1, takes the error line as well when `out` cannot
// (standard error beside standard output).
int RunProgram(MainRoutine routine, std::span<const std::string> args,
               OutStream& out, int aside_fd = -1);

// main(): installs the signal cleanup, runs `routine` on the command line
// with standard output as its sink.
int ProgramMain(MainRoutine routine, int argc, char** argv);

// Writes `line` and CR LF on standard error, unbuffered, ignoring failures
// (a notice of an old program that its standard output must not carry).
void SayOnStandardError(std::string_view line);

// The frame of the programs of our own (annchart, gengame, anninfo,
// annexport, annatlas): the result goes to `out` (standard output) or a
// file, every message to `err` (standard error) as a line "NAME: text"
// ending in LF. A fatal error unwinds to RunTool, which says it by its side
// (FatalError::Side) and returns 1, or 2 for a usage error:
//   usage    its line, then "Try 'NAME --help' for more information.";
//   target   standard output that failed (OutStream::Failed) as "Cannot
//            write standard output: reason", told once; a run-time error
//            of a file as the program's words for it (Tool::cannot_write),
//            its location and the reason ("Cannot write out.csv: no space
//            left on device"); any other, its line;
//   source,
//   check    a run-time error as "LOCATION: reason", any other its line.
// Tests call RunTool with StringOutStreams.
using ToolRoutine = int (*)(std::span<const std::string> args, OutStream& out,
                            OutStream& err);

// A program of our own, as its frame runs it.
struct Tool {
  std::string_view name;  // "annexport"
  ToolRoutine routine;
  // The words before the name of a file written whose run-time error ends
  // the run ("Cannot write "); empty: the file's name begins the message.
  std::string_view cannot_write = {};
};

int RunTool(const Tool& tool, std::span<const std::string> args, OutStream& out,
            OutStream& err);

// main() of a program of our own: as ProgramMain, with standard error as
// the sink of messages. A program that cannot get the memory to start ends
// with "NAME: out of memory" and exit code 1.
int ToolMain(const Tool& tool, int argc, char** argv);

// A usage error of a program of our own: "NAME: text", the line that points
// to --help, and exit code 2 (a fault of the usage side).
[[noreturn]] void UsageError(std::string_view text);

// A message of a program of our own: "NAME: text" and LF on `err`, written
// at once; a failure to write it is ignored.
void ToolMessage(OutStream& err, std::string_view name, std::string_view text);

// The suite's version ("1.00"), as --version and the manual pages of the
// programs of our own show it.
std::string_view SuiteVersion();

// The answer to --version of a program of our own:
// "NAME (Galaxy PLUS history tools) 1.00" and LF.
void WriteToolVersion(std::string_view name, OutStream& out);

}  // namespace annals

#endif  // COMMON_PROGRAM_H_
