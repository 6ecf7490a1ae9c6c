#include "common/program.h"

#include <new>
#include <vector>

#include "common/fatal.h"
#include "common/host_file.h"
#include "common/progress.h"

namespace annals {
namespace {

// Writes the line of a fatal error after the output so far. When the output
// itself is what failed, its unwritable bytes are dropped first.
int Report(const FatalError& error, OutStream& out) {
  try {
    out.Flush();
  } catch (const FatalError&) {
    out.Discard();
  }
  try {
    out.Line(error.Line());
    out.Flush();
  } catch (const FatalError&) {
    out.Discard();
  }
  return error.Code();
}

}  // namespace

int RunProgram(MainRoutine routine, std::span<const std::string> args,
               OutStream& out) {
  try {
    int code = routine(args, out);
    out.Flush();
    return code;
  } catch (const FatalError& error) {
    return Report(error, out);
  } catch (const std::bad_alloc&) {
    return Report(FatalError(kErrHeap, "Runtime error 203 at heap."), out);
  }
}

int ProgramMain(MainRoutine routine, int argc, char** argv) {
  InstallCleanupHandlers();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  FdOutStream out(1);
  BeginProgress(argc > 0 ? argv[0] : "");
  int code = RunProgram(routine, args, out);
  EndProgress();
  return code;
}

}  // namespace annals
