#ifndef FUZZ_FUZZ_UTIL_H_
#define FUZZ_FUZZ_UTIL_H_

// What every fuzz target shares: a private working directory, input files
// made from the fuzzed bytes, and an in-process run of a program's main
// routine that checks what must hold after any run, good or bad:
//   - the run ended through the suite's own exit (a FatalError caught in
//     RunProgram, or a return); anything thrown past it is a finding;
//   - the exit code agrees with the "Runtime error NNN" line written;
//   - no file descriptor is left open and no temporary file is left behind;
//   - the working directory is unchanged.
// A broken rule aborts, which libFuzzer records as a crash with the input.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"

namespace annals::fuzz {

// The working directory of the runs: made at the first call under
// $ANNALS_FUZZ_DIR, else /dev/shm when writable, else $TMPDIR or /tmp,
// removed at exit; RunChecked runs each routine in it. Standard input becomes
// /dev/null, so a source that reads the console sees an empty text.
const std::string& Sandbox();

// Removes everything in the sandbox (between runs).
void ResetSandbox();

// Writes `bytes` to `name` (relative to the sandbox), making directories.
void PutFile(const std::string& name, std::string_view bytes);

// Makes the directory `name` (relative to the sandbox).
void MakeDir(const std::string& name);

struct Outcome {
  int code = 0;
  std::string out;
};

// Runs `routine` on `args` through RunProgram and checks the rules above.
Outcome RunChecked(MainRoutine routine, const std::vector<std::string>& args);

// Runs `routine` on `args` in a child process through the programs' own
// frame (ProgramMain, as main() does), in the sandbox, with standard output
// collected into the outcome and standard error on /dev/null; `prepare`
// runs in the child first (to close standard descriptors, say). The bytes
// the run writes meanwhile into each of `drained` (the parent's ends,
// open for reading without blocking, of named pipes in the sandbox) are
// collected into `drained_bytes`. A run that has not ended after 10 s, or
// ends by a signal, is a finding; so is a temporary file left behind, and
// an exit code other than 0 or 1 without its line "Runtime error NNN"
// (unless standard output was closed).
Outcome RunInChild(MainRoutine routine, const std::vector<std::string>& args,
                   void (*prepare)(int), int prepare_arg,
                   const std::vector<int>& drained,
                   std::vector<std::string>* drained_bytes, bool output_closed);

// True when a temporary file of a target is left in the sandbox.
bool LeftTemporaryFile();

// Runs the main routine of one of our own programs (anninfo, annexport:
// messages on standard error, exit codes 0, 1 and 2) with the checks of
// RunChecked but for the old programs' error lines; standard error is
// captured into `err` (left alone when ANNALS_FUZZ_STDERR is set, to see
// a finding's report). A failure must come with a message.
struct ToolOutcome {
  int code = 0;
  std::string out;
  std::string err;
};
ToolOutcome RunTool(MainRoutine routine, const std::vector<std::string>& args);

// Aborts unless the run ended with one of `codes`; code 1 must come with
// the usage text or "Error in input file" as its last line.
void RequireCode(const Outcome& outcome, std::initializer_list<int> codes);

// Splits `data` at each occurrence of `marker`, into at most `max_parts`
// parts (the last part keeps the rest, markers included).
std::vector<std::string_view> SplitInput(std::string_view data,
                                         std::string_view marker,
                                         size_t max_parts);

// A command-line argument made from fuzzed bytes that can only name files
// inside the sandbox: zero bytes are dropped, a run of dots becomes one,
// and a "d" goes before a separator that would start the host path at the
// root (a leading "/" or "\", or one after a drive letter). The caller
// adds switches itself.
std::string SafeArgument(std::string_view raw);

// Whether `text` is one JSON value and nothing else (blanks around it
// aside), strictly as RFC 8259 has it.
bool IsOneJsonValue(std::string_view text);

// Aborts with `what` when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace annals::fuzz

#endif  // FUZZ_FUZZ_UTIL_H_
