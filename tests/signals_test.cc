// A conversion stopped by a signal that can be caught (Ctrl-C, SIGTERM, a
// closed terminal) leaves the old tables as they were and no temporary file.
// The history is fed through a named pipe, so the program is certainly in
// the middle of its run, with its temporary tables created, when the signal
// arrives: it waits for the rest of the history.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// The start of a Communicator history: one turn announced with five
// planets, none of which follows yet.
std::string CommunicatorStart() {
  return test::Gch().Str("Game").Str("Me").Int(1).Int(7).Int(5).Data();
}

// The start of a GalaxyView history: empty tables, one turn announced with
// five races, none of which follows yet.
std::string GalaxyViewStart() {
  return test::GvhBytes({}, {}).Int(1).Int(7).Int(5).Data();
}

// Opens the writing end of `fifo` once the program has opened it for
// reading (up to ten seconds); -1 when it never does.
int OpenFeed(const std::string& fifo) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    if (errno != ENXIO) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Waits until `dir` holds at least `count` names (up to ten seconds).
bool WaitForNames(const std::string& dir, size_t count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ListDir(dir).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct SignalCase {
  const char* program;
  std::string (*start)();
  int signal;
};

class StoppedConversionTest : public testing::TestWithParam<SignalCase> {};

TEST_P(StoppedConversionTest, LeavesOldTablesAndNoTemporaryFile) {
  const SignalCase& c = GetParam();
  ScratchDir dir;
  const std::vector<std::string> tables = {"planets.dbf", "races.dbf",
                                           "shiptypes.dbf"};
  for (const std::string& t : tables) WriteFile(dir.File(t), "old " + t);
  const std::string fifo = dir.File("feed.his");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> before = ListDir(dir.Path());

  bool temps_seen = false;
  RunOptions options;
  options.cwd = dir.Path();
  options.while_running = [&](int pid) {
    int fd = OpenFeed(fifo);
    if (fd >= 0) {
      std::string start = c.start();
      EXPECT_EQ(::write(fd, start.data(), start.size()),
                static_cast<ssize_t>(start.size()));
      // The three temporary tables appear beside the old ones.
      temps_seen = WaitForNames(dir.Path(), before.size() + tables.size());
    }
    ::kill(pid, c.signal);
    // The writing end stays open until the program has ended, so that it
    // cannot end on a history cut short instead.
    siginfo_t info;
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    if (fd >= 0) ::close(fd);
  };
  RunResult r = RunBinary(c.program, {"feed.his"}, options);

  EXPECT_TRUE(temps_seen) << "the temporary tables never appeared";
  EXPECT_EQ(r.exit_code, -c.signal) << r.out;
  EXPECT_EQ(ListDir(dir.Path()), before);
  for (const std::string& t : tables) {
    EXPECT_EQ(ReadFile(dir.File(t)), "old " + t);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedConversionTest,
    testing::Values(SignalCase{"comm2tbl", CommunicatorStart, SIGTERM},
                    SignalCase{"comm2tbl", CommunicatorStart, SIGINT},
                    SignalCase{"comm2tbl", CommunicatorStart, SIGHUP},
                    SignalCase{"view2tbl", GalaxyViewStart, SIGTERM},
                    SignalCase{"view2tbl", GalaxyViewStart, SIGINT}),
    [](const testing::TestParamInfo<SignalCase>& param_info) {
      return std::string(param_info.param.program) + "_signal" +
             std::to_string(param_info.param.signal);
    });

// A run killed by SIGKILL leaves its temporary tables; the next run into the
// same folder removes them.
TEST(KilledConversionTest, TheNextRunRemovesItsLeftovers) {
  ScratchDir dir;
  const std::string fifo = dir.File("feed.his");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir.File("whole.his"),
            test::Gch().Str("G").Str("R").Int(0).Int(0).Data());
  RunOptions options;
  options.cwd = dir.Path();
  ASSERT_EQ(RunBinary("comm2tbl", {"whole.his"}, options).exit_code, 0);
  const std::vector<std::string> before = ListDir(dir.Path());
  bool temps_seen = false;
  options.while_running = [&](int pid) {
    int fd = OpenFeed(fifo);
    if (fd >= 0) {
      std::string start = CommunicatorStart();
      EXPECT_EQ(::write(fd, start.data(), start.size()),
                static_cast<ssize_t>(start.size()));
      temps_seen = WaitForNames(dir.Path(), before.size() + 3);
    }
    ::kill(pid, SIGKILL);
    siginfo_t info;
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    if (fd >= 0) ::close(fd);
  };
  RunResult r = RunBinary("comm2tbl", {"feed.his"}, options);
  ASSERT_EQ(r.exit_code, -SIGKILL);
  ASSERT_TRUE(temps_seen);
  EXPECT_EQ(ListDir(dir.Path()).size(), before.size() + 3);

  options.while_running = nullptr;
  r = RunBinary("comm2tbl", {"whole.his"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ListDir(dir.Path()), before);
}

// Two conversions into one folder at once: the second waits for the first
// (held up reading its history from a pipe) and then replaces the whole
// set; the tables of the two never mix.
TEST(ConcurrentConversionTest, TheSecondWaitsAndNeverMixes) {
  ScratchDir dir;
  ::mkdir(dir.File("t").c_str(), 0777);
  ::mkdir(dir.File("a").c_str(), 0777);
  ::mkdir(dir.File("b").c_str(), 0777);
  RunOptions options;
  options.cwd = dir.Path();
  ASSERT_EQ(RunBinary("gengame", {"--seed", "1", "a"}, options).exit_code, 0);
  ASSERT_EQ(RunBinary("gengame", {"--seed", "2", "--turns", "5", "b"}, options)
                .exit_code,
            0);
  // The tables each game alone gives.
  ::mkdir(dir.File("ta").c_str(), 0777);
  ::mkdir(dir.File("tb").c_str(), 0777);
  ASSERT_EQ(RunBinary("comm2tbl", {"a/gcomm.his", "ta/"}, options).exit_code,
            0);
  ASSERT_EQ(RunBinary("comm2tbl", {"b/gcomm.his", "tb/"}, options).exit_code,
            0);
  const std::string history = ReadFile(dir.File("a/gcomm.his"));
  const std::string fifo = dir.File("feed.his");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  std::atomic<bool> second_done{false};
  RunResult second;
  bool waited = false;
  options.while_running = [&](int) {
    int fd = OpenFeed(fifo);
    ASSERT_GE(fd, 0);
    size_t half = history.size() / 2;
    EXPECT_EQ(::write(fd, history.data(), half), static_cast<ssize_t>(half));
    // The first run holds the folder: its three temporary tables are there.
    EXPECT_TRUE(WaitForNames(dir.File("t"), 3));
    std::thread other([&] {
      RunOptions plain;
      plain.cwd = dir.Path();
      second = RunBinary("comm2tbl", {"b/gcomm.his", "t/"}, plain);
      second_done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    waited = !second_done && ListDir(dir.File("t")).size() == 3;
    EXPECT_EQ(::write(fd, history.data() + half, history.size() - half),
              static_cast<ssize_t>(history.size() - half));
    ::close(fd);
    other.join();
  };
  RunResult first = RunBinary("comm2tbl", {"feed.his", "t/"}, options);
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_TRUE(waited) << "the second run did not wait";
  const std::vector<std::string> tables = {"planets.dbf", "races.dbf",
                                           "shiptypes.dbf"};
  EXPECT_EQ(ListDir(dir.File("t")), tables);
  for (const std::string& t : tables) {
    EXPECT_EQ(ReadFile(dir.File("t/" + t)), ReadFile(dir.File("tb/" + t))) << t;
  }
}

}  // namespace
}  // namespace annals
