#include "common/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/message_text.h"

namespace annals {

namespace progress_internal {
bool active = false;
}  // namespace progress_internal

namespace {

constexpr uint64_t kSecond = 1000000000;
constexpr uint64_t kFirstAfter = kSecond;       // a run shorter shows nothing
constexpr uint64_t kRedrawAfter = kSecond / 4;  // at most four lines a second
constexpr char kErase[] = "\r\033[K";

uint64_t SystemNow() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * kSecond +
         static_cast<uint64_t>(t.tv_nsec);
}

struct State {
  int fd = 2;
  uint64_t (*now)() = SystemNow;
  std::string program;
  std::string doing;
  std::string file;  // the file of the last refill
  bool writing = false;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t read = 0;
  uint64_t written = 0;
  uint64_t start = 0;
  uint64_t drawn = 0;  // when the line was last drawn
  bool ever_drawn = false;
  size_t width = 80;
  bool shown = false;
};

State& TheState() {
  static State state;
  return state;
}

// Read by the signal handler: whether a line stands on `g_fd`.
volatile sig_atomic_t g_shown = 0;
volatile sig_atomic_t g_fd = 2;

void Put(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a line that cannot be shown is no failure
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void AppendMiB(std::string& line, double bytes, const char* unit) {
  char text[48];
  std::snprintf(text, sizeof text, "  %.1f %s", bytes / (1024.0 * 1024.0),
                unit);
  line += text;
}

// `text` cut to at most `columns` characters, never inside a UTF-8
// character (a character is taken as one column).
void CutToColumns(std::string& text, size_t columns) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == columns) {
      text.resize(i);
      return;
    }
    ++characters;
  }
}

void Draw(State& s, uint64_t now) {
  // What is done, with the file's name as a message shows it (a name may
  // hold control characters), then the figures, which are kept whole.
  std::string head = s.program;
  head += ": ";
  if (!s.doing.empty()) {
    head += s.doing;
  } else {
    head += s.writing ? "writing " : "reading ";
    head += EscapedLine(s.file);
  }
  std::string figures;
  double seconds = static_cast<double>(now - s.start) / kSecond;
  uint64_t moved = s.writing ? s.written : s.read;
  if (!s.writing && s.size > 0) {
    uint64_t share = s.offset >= s.size ? 100 : s.offset * 100 / s.size;
    figures += "  " + std::to_string(share) + "%";
  }
  AppendMiB(figures, static_cast<double>(moved), "MiB");
  AppendMiB(figures, static_cast<double>(moved) / seconds, "MiB/s");
  // One terminal line: a line that wrapped could not be rewritten in place.
  const size_t columns = s.width > 1 ? s.width - 1 : 0;
  CutToColumns(head, columns > figures.size() ? columns - figures.size() : 0);
  std::string line = head + figures;
  CutToColumns(line, columns);
  std::string out = "\r" + line + "\033[K";
  Put(s.fd, out.data(), out.size());
  s.shown = true;
  g_shown = 1;
  s.drawn = now;
  s.ever_drawn = true;
}

void Tick(State& s) {
  uint64_t now = s.now();
  if (now - s.start < kFirstAfter) return;
  // Timed from the last drawing even when the line was erased since (as
  // before each write to a terminal): a run that writes between refills
  // must not draw it anew each time.
  if (s.ever_drawn && now - s.drawn < kRedrawAfter) return;
  Draw(s, now);
}

void Start(std::string_view program, int fd, uint64_t (*now)()) {
  State& s = TheState();
  s = State();
  s.fd = fd;
  g_fd = fd;
  s.now = now;
  s.program = std::string(program);
  s.start = now();
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    s.width = size.ws_col;
  }
  progress_internal::active = true;
}

}  // namespace

namespace progress_internal {

void Read(std::string_view file, uint64_t offset, uint64_t size,
          uint64_t bytes) {
  State& s = TheState();
  if (s.file != file) s.file = std::string(file);
  s.writing = false;
  s.offset = offset;
  s.size = size;
  s.read += bytes;
  Tick(s);
}

void Wrote(std::string_view file, uint64_t bytes) {
  State& s = TheState();
  s.written += bytes;
  // A run that reads shows its reading; only a run that reads nothing (or
  // has read it all) shows its writing.
  if (s.read > 0 && s.size > 0 && s.offset < s.size) {
    Tick(s);
    return;
  }
  if (s.file != file) s.file = std::string(file);
  s.writing = true;
  Tick(s);
}

}  // namespace progress_internal

void BeginProgress(std::string_view program) {
  progress_internal::active = false;
  const char* setting = std::getenv("ANNALS_PROGRESS");
  if (setting != nullptr && std::string_view(setting) == "0") return;
  if (::isatty(2) != 1) return;
  size_t slash = program.rfind('/');
  if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
  Start(program, 2, SystemNow);
}

void BeginProgressForTest(std::string_view program, int fd,
                          uint64_t (*now_ns)()) {
  Start(program, fd, now_ns);
}

void QuietProgress() { EndProgress(); }

void ProgressDoing(std::string_view what) {
  if (!progress_internal::active) return;
  State& s = TheState();
  s.doing = std::string(what);
  if (!what.empty()) Tick(s);
}

void ClearProgress() {
  State& s = TheState();
  if (!s.shown) return;
  Put(s.fd, kErase, sizeof kErase - 1);
  s.shown = false;
  g_shown = 0;
}

void EndProgress() {
  ClearProgress();
  progress_internal::active = false;
}

void EraseProgressOnSignal() {
  if (g_shown) {
    ssize_t ignored = ::write(g_fd, kErase, sizeof kErase - 1);
    (void)ignored;
  }
}

}  // namespace annals
