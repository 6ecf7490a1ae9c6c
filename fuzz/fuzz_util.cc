/*
 * Runs program routines inside a temporary directory and aborts the process at the first broken
 * expectation. A caller empties the directory with ResetSandbox, fills it with PutFile and
 * MakeDir, then starts a routine through RunChecked, RunTool or RunInChild, which hand back its
 * exit code and output after checking for leftovers. The first two run the routine in this
 * process, the third in a forked child with a time limit. The directory's path is shared by all of
 * them and is made on first use. Working directory and descriptors belong to the whole process, so
 * in-process runs must not overlap.
 */
#include "fuzz/fuzz_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>

#include "common/fatal.h"
#include "common/out_stream.h"
#include "common/path.h"

namespace annals::fuzz {

namespace {

// A strict JSON reader: whether a text holds one value.
class Json {
 public:
  explicit Json(std::string_view text) : s_(text) {}
  // A failed Value may leave `at_` in mid-text; that is harmless, since its false ends the whole
  // reading. The last comparison refuses trailing text, such as the 2 in "1 2".
  bool WholeValue() {
    Blank();
    if (!Value(0)) return false;
    Blank();
    return at_ == s_.size();
  }

 private:
  void Blank() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' ||
                               s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Eat(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Digits() {
    size_t start = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > start;
  }
  bool Number() {
    Eat('-');
    // A leading zero stands alone: for "01" only the 0 is taken, and the 1 left over is refused by
    // the caller, which expects a comma, a bracket or the end.
    if (Eat('0')) {
    } else if (!Digits()) {
      return false;
    }
    if (Eat('.') && !Digits()) return false;
    if (Eat('e') || Eat('E')) {
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    while (at_ < s_.size()) {
      // Unsigned, because as a negative char a byte from 0x80 up would fall under the control
      // character test below.
      auto c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (at_ >= s_.size()) return false;
        char e = s_[at_++];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (at_ >= s_.size() ||
                !std::isxdigit(static_cast<unsigned char>(s_[at_++]))) {
              return false;
            }
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) ==
                   std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool Value(int depth) {
    // The outermost value has depth 0 and a value at depth 65 is refused, which bounds the
    // recursion on input made of brackets.
    if (depth > 64 || at_ >= s_.size()) return false;
    char c = s_[at_];
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++at_;
      Blank();
      if (Eat(close)) return true;
      for (;;) {
        Blank();
        if (c == '{') {
          if (!String()) return false;
          Blank();
          if (!Eat(':')) return false;
          Blank();
        }
        if (!Value(depth + 1)) return false;
        Blank();
        if (Eat(close)) return true;
        // After a comma the loop demands another member, so "[1,]" fails: Value meets the bracket
        // and finds no number.
        if (!Eat(',')) return false;
      }
    }
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

bool IsOneJsonValue(std::string_view text) { return Json(text).WholeValue(); }
namespace {

// Set once by Sandbox() and not freed, so references to the string stay valid, even for the exit
// handler.
std::string* g_sandbox = nullptr;

void RemoveSandbox() {
  if (g_sandbox == nullptr) return;
  std::error_code ignored;
  std::filesystem::remove_all(*g_sandbox, ignored);
}

// The count includes "." and ".." and the descriptor of the listing itself, so it is of use only
// for comparison with another count. Without /proc both counts are -1 and compare equal.
int CountOpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

bool IsTemporaryName(const std::string& name) {
  // Temporary files are ".NAME.tmpXXXXXX" beside their target.
  if (name.size() < 11 || name[0] != '.') return false;
  // The ending ".tmpXXXXXX" is 10 characters long: in ".a.tmpAB12cd", of 12, it starts at 2. The
  // minimum of 11 keeps this subtraction from wrapping and the leading dot apart from the ending.
  size_t at = name.size() - 10;
  return name.compare(at, 4, ".tmp") == 0;
}

}  // namespace

// Searches subdirectories too. An error ends the walk, and the answer is then false.
bool LeftTemporaryFile() {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(
           Sandbox(),
           std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator();
       it.increment(error)) {
    if (IsTemporaryName(it->path().filename().string())) return true;
  }
  return false;
}

namespace {

// The number of a "Runtime error NNN at ..." line ending `out`, or -1.
int RuntimeErrorNumber(const std::string& out) {
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) {
    return -1;
  }
  size_t start = out.rfind("\r\n", out.size() - 3);
  start = start == std::string::npos ? 0 : start + 2;
  std::string_view line(out.data() + start, out.size() - 2 - start);
  constexpr std::string_view kPrefix = "Runtime error ";
  if (line.substr(0, kPrefix.size()) != kPrefix) return -1;
  // The prefix has matched, so this start lies within the line. Three digits are needed: "003"
  // gives 3, while "3 a" gives -1.
  std::string_view digits = line.substr(kPrefix.size(), 3);
  if (digits.size() != 3) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

// abort does not run exit handlers, so after a failed check the sandbox stays on disk with its
// files.
void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// The first call makes the directory, points standard input at /dev/null and registers the removal
// at exit; later calls only return the path.
const std::string& Sandbox() {
  if (g_sandbox != nullptr) return *g_sandbox;
  // Committed files are synced; on a memory file system that costs nothing,
  // so the runs go there when the machine has one.
  const char* tmp = std::getenv("ANNALS_FUZZ_DIR");
  // The order is ANNALS_FUZZ_DIR, a writable /dev/shm, TMPDIR, then /tmp. A variable that is set
  // but empty counts as unset.
  if (tmp == nullptr || *tmp == '\0') {
    tmp = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  }
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/annals-fuzz.XXXXXX";
  // mkdtemp overwrites the six X in place, so it needs a writable, terminated copy.
  std::unique_ptr<char[]> name(new char[pattern.size() + 1]);
  pattern.copy(name.get(), pattern.size());
  name[pattern.size()] = '\0';
  Require(::mkdtemp(name.get()) != nullptr, "cannot make the sandbox");
  // Links must be resolved because SandboxRun::Leave compares this path with the one from getcwd,
  // which contains none.
  char* resolved = ::realpath(name.get(), nullptr);
  Require(resolved != nullptr, "cannot resolve the sandbox");
  g_sandbox = new std::string(resolved);
  std::free(resolved);
  // A routine that reads standard input meets its end at once instead of waiting for a terminal.
  int null = ::open("/dev/null", O_RDONLY);
  Require(null >= 0 && ::dup2(null, 0) == 0, "cannot redirect stdin");
  ::close(null);
  std::atexit(RemoveSandbox);
  return *g_sandbox;
}

// Only the contents go; the directory itself stays, as its path is kept for the life of the
// process.
void ResetSandbox() {
  const std::string& root = Sandbox();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// `name` must be relative, since an absolute path would replace the sandbox path in the join.
// Missing parent directories are made, an existing file is overwritten, and empty `bytes` give an
// empty file.
void PutFile(const std::string& name, std::string_view bytes) {
  std::filesystem::path path = std::filesystem::path(Sandbox()) / name;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Require(fd >= 0, "cannot write an input file");
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    Require(n > 0, "cannot write an input file");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// A directory that already exists is no error.
void MakeDir(const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(Sandbox()) / name,
                                      error);
  Require(!error, "cannot make a directory");
}

namespace {

// A run of a program in the sandbox: entered when made; Leave checks that
// the run left no file open, no temporary file and the working directory
// as it was, and goes back to where the run was started from.
class SandboxRun {
 public:
  SandboxRun() : root_(Sandbox()) {
    Require(::getcwd(home_, sizeof home_) != nullptr, "no working directory");
    Require(::chdir(root_.c_str()) == 0, "cannot enter the sandbox");
    descriptors_ = CountOpenDescriptors();
  }
  const std::string& Root() const { return root_; }
  // There is no destructor to do this, so each run must call it, and only after closing whatever
  // descriptors it opened itself since the constructor counted them.
  void Leave() {
    Require(CountOpenDescriptors() == descriptors_, "a file was left open");
    Require(!LeftTemporaryFile(), "a temporary file was left behind");
    char cwd[4096];
    Require(::getcwd(cwd, sizeof cwd) != nullptr && root_ == cwd,
            "the working directory changed");
    Require(::chdir(home_) == 0, "cannot leave the sandbox");
  }

 private:
  const std::string& root_;
  char home_[4096];
  int descriptors_ = 0;
};

}  // namespace

Outcome RunChecked(MainRoutine routine, const std::vector<std::string>& args) {
  SandboxRun run;
  Outcome outcome;
  {
    StringOutStream out;
    outcome.code = RunProgram(routine, args, out);
    outcome.out = out.Text();
  }
  run.Leave();
  Require(outcome.code >= 0 && outcome.code <= 255, "exit code out of range");
  int number = RuntimeErrorNumber(outcome.out);
  // The check goes one way: an error line must match the code, but a failing code may come with
  // other text, as long as there is some.
  if (number >= 0) {
    Require(number == outcome.code, "exit code differs from its error line");
  }
  if (outcome.code != 0) {
    Require(!outcome.out.empty(), "a failure without a message");
  }
  return outcome;
}

namespace {

// Reads what `fd` holds now into `bytes`; false at its end.
bool DrainDescriptor(int fd, std::string* bytes) {
  // `fd` must be non-blocking. On a blocking one the read after the last data would wait, and
  // RunInChild could not reach its deadline check.
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes->append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0;  // EAGAIN: more may come
  }
}

}  // namespace

// The parent keeps reading while the child runs, so the child cannot stall on a full pipe. The
// caller must pass `drained` descriptors that are already non-blocking, and a `drained_bytes` that
// is not null.
Outcome RunInChild(MainRoutine routine, const std::vector<std::string>& args,
                   void (*prepare)(int), int prepare_arg,
                   const std::vector<int>& drained,
                   std::vector<std::string>* drained_bytes,
                   bool output_closed) {
  const std::string& root = Sandbox();
  int descriptors = CountOpenDescriptors();
  int out_pipe[2];
  Require(::pipe2(out_pipe, O_CLOEXEC) == 0, "cannot make a pipe");
  // Text still in stdio buffers would be copied by fork and could be written twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  Require(pid >= 0, "cannot fork");
  if (pid == 0) {
    // The child: never back into the fuzzer, never through exit handlers
    // (they would remove the sandbox).
    int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(root.c_str()) != 0 || null < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(null, 2) < 0) {
      ::_exit(126);
    }
    ::close(null);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    // The parent reads these, so the child drops its copies. `prepare` comes after the
    // redirections, so what it changes in them stands.
    for (int fd : drained) ::close(fd);
    if (prepare != nullptr) prepare(prepare_arg);
    std::vector<std::string> argv_text = {"program"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // The pointers lead into the strings of `argv_text`, which must not change from here on. The
    // closing null is not counted in argc.
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::_exit(
        ProgramMain(routine, static_cast<int>(argv_text.size()), argv.data()));
  }
  ::close(out_pipe[1]);
  ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  drained_bytes->assign(drained.size(), std::string());
  Outcome outcome;
  bool out_open = true;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Waiting up to 5 ms for output, or sleeping 1 ms once it has ended, keeps this loop from
    // spinning.
    if (out_open) {
      struct pollfd p = {out_pipe[0], POLLIN, 0};
      ::poll(&p, 1, 5);
      out_open = DrainDescriptor(out_pipe[0], &outcome.out);
    } else {
      ::usleep(1000);
    }
    for (size_t i = 0; i < drained.size(); ++i) {
      DrainDescriptor(drained[i], &(*drained_bytes)[i]);
    }
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // The child is killed and reaped before the check aborts, so it does not outlive the fuzzer.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      Require(false, "a run did not end in 10 s");
    }
  }
  while (out_open) out_open = DrainDescriptor(out_pipe[0], &outcome.out);
  // Picks up what the child wrote between the last pass of the loop and its end.
  for (size_t i = 0; i < drained.size(); ++i) {
    DrainDescriptor(drained[i], &(*drained_bytes)[i]);
  }
  ::close(out_pipe[0]);
  Require(WIFEXITED(status), "a run ended by a signal");
  outcome.code = WEXITSTATUS(status);
  // 126 is reserved for a failed set-up, so a routine that returned it would be reported as such.
  Require(outcome.code != 126, "the child could not be set up");
  Require(CountOpenDescriptors() == descriptors, "a descriptor was left open");
  Require(!LeftTemporaryFile(), "a temporary file was left behind");
  // Codes 0 and 1 need no error line, and with the output closed there is no text to compare.
  if (!output_closed && outcome.code != 0 && outcome.code != 1) {
    // The last line, or (when the name in it holds a line break) a line.
    char line[20];
    std::snprintf(line, sizeof line, "Runtime error %03d at ", outcome.code);
    int number = RuntimeErrorNumber(outcome.out);
    Require(number == outcome.code ||
                (number < 0 && outcome.out.find(line) != std::string::npos),
            "exit code differs from its error line");
  }
  return outcome;
}

ToolOutcome RunTool(MainRoutine routine, const std::vector<std::string>& args) {
  SandboxRun run;
  // Read once, at the first call. When set, messages go to the real standard error, `err` stays
  // empty and the check for a message is skipped.
  static const bool keep_stderr = std::getenv("ANNALS_FUZZ_STDERR") != nullptr;
  // Standard error goes to a file beside the sandbox, not in it.
  std::string err_path = run.Root() + ".err";
  int saved = -1;
  if (!keep_stderr) {
    saved = ::dup(2);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Require(saved >= 0 && err >= 0 && ::dup2(err, 2) == 2,
            "cannot capture standard error");
    ::close(err);
  }
  ToolOutcome outcome;
  {
    StringOutStream out;
    outcome.code = RunProgram(routine, args, out);
    outcome.out = out.Text();
  }
  if (!keep_stderr) {
    // Restoring comes before Leave: its failure messages must reach the real standard error, and
    // `saved` must be closed before it counts descriptors.
    Require(::dup2(saved, 2) == 2, "cannot restore standard error");
    ::close(saved);
    std::error_code ignored;
    // The stream closes at the end of this block, again ahead of that count.
    std::ifstream in(err_path, std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    std::filesystem::remove(err_path, ignored);
  }
  run.Leave();
  Require(outcome.code >= 0 && outcome.code <= 2, "exit code out of range");
  if (outcome.code != 0 && !keep_stderr) {
    Require(!outcome.err.empty(), "a failure without a message");
  }
  return outcome;
}

void RequireCode(const Outcome& outcome, std::initializer_list<int> codes) {
  bool listed = false;
  for (int code : codes) listed = listed || code == outcome.code;
  if (!listed) {
    std::fprintf(stderr, "unexpected exit code %d after:\n%s\n", outcome.code,
                 outcome.out.c_str());
    std::abort();
  }
  // Code 1 has no numbered error line, so its text is checked instead: the input error must come
  // last, while "Usage:" may stand anywhere.
  if (outcome.code == 1) {
    constexpr std::string_view kInputError = "Error in input file\r\n";
    std::string_view out = outcome.out;
    bool input_error =
        out.size() >= kInputError.size() &&
        out.substr(out.size() - kInputError.size()) == kInputError;
    Require(input_error || out.find("Usage:") != std::string_view::npos,
            "exit code 1 without its message");
  }
}

// The last part keeps any further markers: "a|b|c" split at "|" into at most 2 gives "a" and
// "b|c". There is at least one part, even for empty data. The parts are views, so the caller must
// keep the bytes alive.
std::vector<std::string_view> SplitInput(std::string_view data,
                                         std::string_view marker,
                                         size_t max_parts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < max_parts) {
    size_t at = data.find(marker);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + marker.size());
  }
  parts.push_back(data);
  return parts;
}

std::string SafeArgument(std::string_view raw) {
  std::string arg;
  arg.reserve(raw.size() + 1);
  for (char c : raw) {
    if (c == '\0') continue;
    // Comparing with what was kept, not with the raw text, also catches two dots with a zero byte
    // between them. "../x" becomes "./x".
    if (c == '.' && !arg.empty() && arg.back() == '.') continue;  // no ".."
    arg.push_back(c);
  }
  // The host drops a leading drive letter; what follows must not be a
  // separator, or the path would start at the root.
  size_t rest = HostSpelling(arg).size() < arg.size() ? 2 : 0;
  // "/x" becomes "d/x". When HostSpelling shortens "C:/x", `rest` is 2 and the result is "C:d/x".
  if (rest < arg.size() && (arg[rest] == '/' || arg[rest] == '\\')) {
    arg.insert(rest, 1, 'd');
  }
  return arg;
}

}  // namespace annals::fuzz
