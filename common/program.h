#ifndef COMMON_PROGRAM_H_
#define COMMON_PROGRAM_H_

// The entry frame every program shares. A program's main routine takes its
// arguments (without the program name) and the sink for standard output and
// returns the exit code; fatal errors unwind to RunProgram, which writes
// their line after whatever was written before and returns their code. Tests
// and fuzzers call RunProgram in-process with a StringOutStream.

#include <span>
#include <string>

#include "common/out_stream.h"

namespace annals {

using MainRoutine = int (*)(std::span<const std::string> args, OutStream& out);

int RunProgram(MainRoutine routine, std::span<const std::string> args,
               OutStream& out);

// main(): installs the signal cleanup, runs `routine` on the command line
// with standard output as its sink.
int ProgramMain(MainRoutine routine, int argc, char** argv);

}  // namespace annals

#endif  // COMMON_PROGRAM_H_
