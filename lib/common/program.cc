#include "common/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "common/fatal.h"
#include "common/host_file.h"
#include "common/message_text.h"
#include "common/progress.h"

namespace annals {
namespace {

constexpr std::string_view kHeapLine = "Runtime error 203 at heap.";

// Writes all of `text` to `fd` unbuffered; false when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A message line that standard output did not take goes to standard error
// as well, with the same line end.
void SayAside(int fd, std::string_view line) {
  if (fd < 0) return;
  ClearProgress();
  char text[512];
  size_t n = line.size() < sizeof text - 2 ? line.size() : sizeof text - 2;
  line.copy(text, n);
  text[n++] = '\r';
  text[n++] = '\n';
  WriteAll(fd, std::string_view(text, n));
}

// Writes the line of a fatal error after the output so far. When the output
// itself is what failed, its unwritable bytes are dropped first, and a line
// that cannot be written either is said on `aside_fd`. Allocates nothing, so
// that it also serves when memory has run out.
int Report(int code, std::string_view line, OutStream& out, int aside_fd) {
  try {
    out.Flush();
  } catch (const FatalError&) {
    out.Discard();
  } catch (const std::bad_alloc&) {
    out.Discard();
  }
  bool said = false;
  try {
    out.Line(line);
    out.Flush();
    said = true;
  } catch (const FatalError&) {
    out.Discard();
  } catch (const std::bad_alloc&) {
    out.Discard();
  }
  if (!said) SayAside(aside_fd, line);
  return code;
}

// Descriptors 0, 1 and 2 that were handed over closed are opened on
// /dev/null before anything else is, so that no file a program opens takes
// their place (a table opened as descriptor 1 would take the listing). Each
// is opened for the other direction: reading a closed standard input and
// writing a closed standard output still fail as they would have.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// Writes the pieces of a line on `err` as far as they go.
void SayOnTool(OutStream& err, std::initializer_list<std::string_view> pieces) {
  try {
    for (std::string_view piece : pieces) err.Write(piece);
    err.Flush();
  } catch (const FatalError&) {
    err.Discard();
  } catch (const std::bad_alloc&) {
    err.Discard();
  }
}

// What a program of our own says when its standard output fails.
constexpr std::string_view kOutputFailed = "Cannot write standard output";

// The output of a program of our own written out; false (with its message
// on `err`) when it cannot be.
bool FlushTool(OutStream& out, OutStream& err, std::string_view name) {
  try {
    out.Flush();
    return true;
  } catch (const FatalError& error) {
    out.Discard();
    ToolMessage(err, name,
                std::string(kOutputFailed) + ": " +
                    WriteFailureReason(error.SystemError()));
    return false;
  }
}

// Memory held back from the start of a run for the exception that reports
// that memory ran out: the run time allocates every exception it throws,
// and when the address space is used up even that would fail and end the
// program with an abort. The first failing request for memory gives the
// reserve back and then fails.
void* g_reserve = nullptr;
constexpr size_t kReserveSize = 32 * 1024;

void ReleaseReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

bool HoldReserve() {
  g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) return false;
  std::set_new_handler(ReleaseReserve);
  return true;
}

}  // namespace

void SayOnStandardError(std::string_view line) { SayAside(2, line); }

void UsageError(std::string_view text) {
  FailWith(kExitUsage, text, FaultSide::kUsage);
}

void ToolMessage(OutStream& err, std::string_view name, std::string_view text) {
  // Paths and names in the text reach a terminal: no control character of
  // theirs goes there raw.
  SayOnTool(err, {name, ": ", EscapedLine(text), "\n"});
}

std::string_view SuiteVersion() { return ANNALS_VERSION; }

void WriteToolVersion(std::string_view name, OutStream& out) {
  out.Write(name);
  out.Write(" (Galaxy PLUS history tools) ");
  out.Write(SuiteVersion());
  out.Write("\n");
}

int RunTool(const Tool& tool, std::span<const std::string> args, OutStream& out,
            OutStream& err) {
  const std::string_view name = tool.name;
  int code;
  try {
    code = tool.routine(args, out, err);
    err.Flush();
  } catch (const FatalError& error) {
    bool output_failed = !FlushTool(out, err, name);
    switch (error.Side()) {
      case FaultSide::kUsage:
        ToolMessage(err, name, error.Line());
        SayOnTool(err, {"Try '", name, " --help' for more information.\n"});
        return kExitUsage;
      case FaultSide::kTarget:
        // Standard output that failed during the run is told once, as at
        // its end.
        if (out.Failed()) {
          if (!output_failed) {
            ToolMessage(err, name,
                        std::string(kOutputFailed) + ": " +
                            WriteFailureReason(error.SystemError()));
          }
          return kExitFailure;
        }
        break;
      case FaultSide::kSource:
      case FaultSide::kCheck:
        break;
    }
    // A run-time error is a failed run whatever its number (2 is a file
    // that was not found).
    if (!error.Location().empty()) {
      std::string text;
      if (error.Side() == FaultSide::kTarget) text = tool.cannot_write;
      text += error.Location();
      text += ": ";
      text += error.SystemError() != 0 ? SystemErrorReason(error.SystemError())
                                       : RunErrorReason(error.Code());
      ToolMessage(err, name, text);
      return kExitFailure;
    }
    ToolMessage(err, name, error.Line());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    out.Discard();
    ToolMessage(err, name, "out of memory");
    return kExitFailure;
  }
  if (!FlushTool(out, err, name)) return kExitFailure;
  return code;
}

int ToolMain(const Tool& tool, int argc, char** argv) {
  const std::string_view name = tool.name;
  OpenStandardDescriptors();
  InstallCleanupHandlers();
  if (!HoldReserve()) {
    WriteAll(2, name);
    WriteAll(2, ": out of memory\n");
    return 1;
  }
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    FdOutStream out(1);
    FdOutStream err(2, "standard error");
    BeginProgress(name);
    int code = RunTool(tool, args, out, err);
    EndProgress();
    return code;
  } catch (const std::bad_alloc&) {
    EndProgress();
    WriteAll(2, name);
    WriteAll(2, ": out of memory\n");
    return 1;
  }
}

int RunProgram(MainRoutine routine, std::span<const std::string> args,
               OutStream& out, int aside_fd) {
  try {
    int code = routine(args, out);
    out.Flush();
    return code;
  } catch (const FatalError& error) {
    return Report(error.Code(), error.Line(), out, aside_fd);
  } catch (const std::bad_alloc&) {
    return Report(kErrHeap, kHeapLine, out, aside_fd);
  }
}

int ProgramMain(MainRoutine routine, int argc, char** argv) {
  OpenStandardDescriptors();
  InstallCleanupHandlers();
  if (!HoldReserve()) {
    if (!WriteAll(1, kHeapLine) || !WriteAll(1, "\r\n")) SayAside(2, kHeapLine);
    return kErrHeap;
  }
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    FdOutStream out(1);
    BeginProgress(argc > 0 ? argv[0] : "");
    int code = RunProgram(routine, args, out, 2);
    EndProgress();
    return code;
  } catch (const std::bad_alloc&) {
    // Not even the arguments or the output buffer fit: the line is written
    // unbuffered.
    EndProgress();
    if (!WriteAll(1, kHeapLine) || !WriteAll(1, "\r\n")) SayAside(2, kHeapLine);
    return kErrHeap;
  }
}

}  // namespace annals
