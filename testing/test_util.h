#ifndef TESTING_TEST_UTIL_H_
#define TESTING_TEST_UTIL_H_

// Helpers shared by the unit and end-to-end tests: a scratch directory, file
// contents as strings, byte builders, and a way to run a built program (or a
// main routine in-process) and capture its output and exit code.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.h"
#include "common/program.h"

namespace annals::test {

// Whether the tests run under the address sanitizer, which takes more
// address space and keeps freed memory: limits on memory do not hold.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// A fresh directory under $TMPDIR, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
// Names in `dir`, sorted (without "." and "..").
std::vector<std::string> ListDir(const std::string& dir);
// Every file under `dir` and its folders, by its path from `dir` ("a/b"),
// with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir);

// Little-endian byte builders.
class Bytes {
 public:
  Bytes& U8(int v);
  Bytes& I16(int v);
  Bytes& I32(int32_t v);
  Bytes& F32(float v);
  Bytes& Ext(long double v);  // 80-bit extended
  Bytes& Raw(std::string_view s);
  Bytes& Raw(std::initializer_list<int> bytes);
  Bytes& Fill(size_t count, char c);
  const std::string& Str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

struct RunResult {
  int exit_code = -1;  // -signal when killed by one
  std::string out;     // standard output
  std::string err;     // standard error
};

struct RunOptions {
  std::string cwd;            // empty: the current directory
  std::string input;          // standard input (empty: /dev/null)
  bool unprivileged = false;  // run as user and group 65534 (nobody)
  long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  bool keep_sigxfsz = false;  // with the limit, leave SIGXFSZ as it was
  std::string stdout_path;    // write standard output to this file instead
  // Called in the test with the program's process id while it runs, before
  // its output is collected (to feed it through a pipe, or signal it).
  std::function<void(int pid)> while_running;
};

// The path of a built program: $ANNALS_BIN/name.
std::string ProgramPath(std::string_view name);

// Runs a built program with `args` and captures its standard output and
// standard error.
RunResult RunBinary(std::string_view name, const std::vector<std::string>& args,
                    const RunOptions& options = {});

// Runs `script` with bash in the directory `cwd`, standard input on
// /dev/null, $B naming the directory of the built programs; captures its
// standard output and standard error apart. For the shell's own means:
// closed descriptors, limits, pipes and process substitution.
RunResult RunShell(const std::string& script, const std::string& cwd);

// Runs a main routine in-process (in the given directory, restored after).
RunResult RunInProcess(MainRoutine routine,
                       const std::vector<std::string>& args,
                       const std::string& cwd = "");

// Runs the main routine of a program of our own in-process, with its
// standard output and standard error captured apart.
RunResult RunToolInProcess(const Tool& tool,
                           const std::vector<std::string>& args,
                           const std::string& cwd = "");

// The text with every line ended by CR LF: "a\nb\n" gives "a\r\nb\r\n".
std::string Crlf(std::string_view text);

// Runs `body` in a child process as user and group 65534 (nobody), for
// whom permission bits hold, and returns what it gives back: its text, the
// line of the fatal error it ends with after "fatal ", or "exit N" when the
// child fails to report.
std::string RunAsNobody(const std::function<std::string()>& body);

// The code of the fatal error that `body` ends with; 0 when it returns.
int FatalCode(const std::function<void()>& body);
// The fatal error that `body` ends with; a test failure (and code 0) when
// it returns.
FatalError CatchFatal(const std::function<void()>& body);

// What annals writes for `race_name` around the listing lines `lines`: the
// three header lines, each line, and the closing empty line, all CR LF.
std::string ListingHeader(std::string_view race_name);
std::string ListingOf(std::string_view race_name,
                      const std::vector<std::string>& lines);

}  // namespace annals::test

#endif  // TESTING_TEST_UTIL_H_
