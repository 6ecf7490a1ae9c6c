/*
 * Sets up what a test needs on disk, runs code under test, and hands back what it wrote and how it
 * ended. RunBinary and RunShell fork with one pipe for each output stream, then share
 * CollectOutput to drain both pipes and WaitFor to turn the wait status into an exit code, in that
 * order. RunInProcess and RunToolInProcess call the routine directly and collect its output in
 * string streams, changing the working directory of the whole test process meanwhile. Code that
 * must meet real permission checks runs in a child that first switches to user 65534.
 */
#include "testing/test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/coding.h"

namespace annals::test {

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/annals-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy of the pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = buf.data();
  // Unprivileged runs must be able to reach it.
  ::chmod(path_.c_str(), 0777);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier contents. The stream is flushed and closed as it leaves scope, so another
// process can read the bytes once this returns.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True for a directory too. Symbolic links are followed, so a dangling one counts as absent.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes the result comparable to a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// Two snapshots compare equal when the same relative paths hold the same bytes. Directories get no
// entry of their own, so an empty one leaves no trace.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(dir).string()] =
          ReadFile(entry.path().string());
    }
  }
  return files;
}

// Keeps the low eight bits: -1 appends FF and 256 appends 00.
Bytes& Bytes::U8(int v) {
  data_ += static_cast<char>(v & 0xFF);
  return *this;
}
Bytes& Bytes::I16(int v) {
  uint8_t b[2];
  EncodeU16(b, static_cast<uint16_t>(v));
  data_.append(reinterpret_cast<char*>(b), 2);
  return *this;
}
Bytes& Bytes::I32(int32_t v) {
  uint8_t b[4];
  EncodeI32(b, v);
  data_.append(reinterpret_cast<char*>(b), 4);
  return *this;
}
Bytes& Bytes::F32(float v) {
  uint8_t b[4];
  EncodeF32(b, v);
  data_.append(reinterpret_cast<char*>(b), 4);
  return *this;
}
// Appends exactly kExtendedSize bytes, whatever size the compiler gives a long double in memory.
Bytes& Bytes::Ext(long double v) {
  uint8_t b[kExtendedSize];
  EncodeExtended(b, v);
  data_.append(reinterpret_cast<char*>(b), kExtendedSize);
  return *this;
}
Bytes& Bytes::Raw(std::string_view s) {
  data_ += s;
  return *this;
}
Bytes& Bytes::Raw(std::initializer_list<int> bytes) {
  for (int b : bytes) data_ += static_cast<char>(b & 0xFF);
  return *this;
}
Bytes& Bytes::Fill(size_t count, char c) {
  data_.append(count, c);
  return *this;
}

std::string ProgramPath(std::string_view name) {
  const char* bin = std::getenv("ANNALS_BIN");
  std::string dir = bin && *bin ? bin : "build/bin";
  return dir + "/" + std::string(name);
}

namespace {

// Copies of the programs that an unprivileged user can run: the build tree
// may lie below a directory that only root may enter (a clone in /root).
class StagedPrograms {
 public:
  ~StagedPrograms() {
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  // Gives the path of the staged copy, making the directory on first use. When the directory or
  // the copy cannot be made, the original path is returned and the run goes ahead with that.
  // mkdtemp leaves the directory open to its owner only, hence the chmod before another user can
  // run anything in it.
  std::string PathFor(const std::string& program) {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/annals-bin-XXXXXX";
      if (::mkdtemp(tmpl) == nullptr) return program;
      dir_ = tmpl;
      ::chmod(dir_.c_str(), 0755);
    }
    std::string staged =
        dir_ + "/" + std::filesystem::path(program).filename().string();
    // Copies are keyed by file name alone and made once; later runs of the same program reuse the
    // first copy.
    if (!FileExists(staged)) {
      std::error_code ec;
      std::filesystem::copy_file(program, staged, ec);
      if (ec) return program;
      ::chmod(staged.c_str(), 0755);
    }
    return staged;
  }

 private:
  std::string dir_;
};

}  // namespace

namespace {

// Reads both pipes to their ends, each into its text, and closes them.
void CollectOutput(int out_fd, int err_fd, RunResult& result) {
  // Both pipes are polled together because a child blocked on one full pipe would never close the
  // other, and reading them one after the other could then hang.
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed write end may report only POLLHUP,
      // and the read then returns 0 to mark the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe is left out while the other is
        // still read.
        fds[i].fd = -1;
        --open;
      } else {
        texts[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
}

// The exit code of the child, or minus the signal that ended it.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Negative values keep signals apart from exit codes: a child killed by SIGKILL gives -9.
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult RunBinary(std::string_view name, const std::vector<std::string>& args,
                    const RunOptions& options) {
  std::string program = ProgramPath(name);
  if (options.unprivileged) {
    // Static, so that all unprivileged runs in this test process share the copies, which are
    // removed when it exits.
    static StagedPrograms staged;
    program = staged.PathFor(program);
  }
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  std::string input_file;
  // Input goes through a temporary file, so the parent need not feed a pipe while it is also
  // draining the outputs.
  if (!options.input.empty()) {
    char tmpl[] = "/tmp/annals-input-XXXXXX";
    int fd = ::mkstemp(tmpl);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    input_file = tmpl;
    ::close(fd);
    WriteFile(input_file, options.input);
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before privileges are dropped, since mkstemp creates the file readable by its owner
    // only.
    int in =
        ::open(input_file.empty() ? "/dev/null" : input_file.c_str(), O_RDONLY);
    ::dup2(in, 0);
    if (!options.stdout_path.empty()) {
      // Opened before the chdir below, so a relative path counts from the test's directory, not
      // from options.cwd. Standard output then bypasses the pipe and result.out stays empty.
      int out = ::open(options.stdout_path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(out, 1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(120);
    if (options.file_size_limit >= 0) {
      // An ignored signal stays ignored across execv, so a write past the limit fails with EFBIG
      // instead of killing the program. A limit of 0 is a real limit; only negative values mean
      // none.
      if (!options.keep_sigxfsz) ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim;
      lim.rlim_cur = lim.rlim_max =
          static_cast<rlim_t>(options.file_size_limit);
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (options.unprivileged) {
      // Groups go first and the user last: once setuid has given up root, the process may no
      // longer change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
          ::setuid(65534) != 0) {
        _exit(121);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers the child
    // inherited from the test process.
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The pipes are not being drained yet, so a program that fills one blocks until this callback
  // returns. The parent's write ends are already closed; otherwise CollectOutput would never see
  // the end of the output.
  if (options.while_running) options.while_running(static_cast<int>(pid));
  RunResult result;
  CollectOutput(out_pipe[0], err_pipe[0], result);
  // Waiting comes after collecting, since a child stuck on a full pipe could not exit.
  result.exit_code = WaitFor(pid);
  if (!input_file.empty()) ::unlink(input_file.c_str());
  return result;
}

RunResult RunShell(const std::string& script, const std::string& cwd) {
  std::string bin = ProgramPath("");
  // ProgramPath("") ends in a slash, as in "build/bin/"; dropping it lets scripts write $B/name.
  bin.pop_back();
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in}) {
      // Descriptors 0 to 2 are the child's standard streams by now, and closing one would undo its
      // dup2.
      if (fd > 2) ::close(fd);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(120);
    ::setenv("B", bin.c_str(), 1);
    ::execl("/bin/bash", "bash", "-c", script.c_str(),
            static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunResult result;
  CollectOutput(out_pipe[0], err_pipe[0], result);
  result.exit_code = WaitFor(pid);
  return result;
}

// Only the one output stream is captured; result.err stays empty.
RunResult RunInProcess(MainRoutine routine,
                       const std::vector<std::string>& args,
                       const std::string& cwd) {
  std::string old;
  if (!cwd.empty()) {
    old = std::filesystem::current_path().string();
    std::filesystem::current_path(cwd);
  }
  StringOutStream out;
  RunResult result;
  result.exit_code = RunProgram(routine, args, out);
  result.out = out.Text();
  if (!cwd.empty()) std::filesystem::current_path(old);
  return result;
}

RunResult RunToolInProcess(const Tool& tool,
                           const std::vector<std::string>& args,
                           const std::string& cwd) {
  std::string old;
  if (!cwd.empty()) {
    old = std::filesystem::current_path().string();
    std::filesystem::current_path(cwd);
  }
  StringOutStream out;
  StringOutStream err;
  RunResult result;
  result.exit_code = RunTool(tool, args, out, err);
  result.out = out.Text();
  result.err = err.Text();
  if (!cwd.empty()) std::filesystem::current_path(old);
  return result;
}

// Expects bare LF line ends: a CR already present is kept, so "a\r\n" would become "a\r\r\n".
std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Exceptions other than FatalError pass through to the caller.
int FatalCode(const std::function<void()>& body) {
  try {
    body();
  } catch (const FatalError& error) {
    return error.Code();
  }
  return 0;
}

FatalError CatchFatal(const std::function<void()>& body) {
  try {
    body();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "no fatal error";
  // ADD_FAILURE does not leave the function, so a placeholder with code 0 is returned for the
  // caller to go on with.
  return FatalError(FaultSide::kCheck, 0, "");
}

std::string ListingHeader(std::string_view race_name) {
  return Crlf("Race " + std::string(race_name) +
              " History\n\nT D W S C P I # R V\n");
}

// The lines come without line ends, which are added here. With no lines the result is the header
// followed by one empty line.
std::string ListingOf(std::string_view race_name,
                      const std::vector<std::string>& lines) {
  std::string out = ListingHeader(race_name);
  for (const std::string& line : lines) out += line + "\r\n";
  return out + "\r\n";
}

std::string RunAsNobody(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0) {
      out = "cannot drop privileges";
    } else {
      try {
        out = body();
      } catch (const FatalError& e) {
        out = "fatal " + e.Line();
      }
    }
    // The text travels back through the pipe; a failed or partial write becomes exit code 1, which
    // the parent reports in place of the text.
    ssize_t w = ::write(fds[1], out.data(), out.size());
    ::_exit(w == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  // Read to the end before waiting, so that a text larger than the pipe holds cannot block the
  // child for good.
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The number is the raw wait status, not the exit code: on Linux a child that exits with 1
    // gives "exit 256", and one killed by signal 9 without a core dump gives "exit 9".
    return "exit " + std::to_string(status);
  }
  return out;
}

}  // namespace annals::test
