#include "common/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/host_file.h"
#include "common/out_stream.h"
#include "testing/test_util.h"

namespace annals {
namespace {

constexpr uint64_t kMs = 1000000;
uint64_t g_now = 0;
uint64_t FakeNow() { return g_now; }

// The line drawn on the write end of a pipe, with a clock the test moves.
class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    g_now = 5000 * kMs;
    BeginProgressForTest("comm2tbl", fds_[1], FakeNow);
  }
  void TearDown() override {
    EndProgress();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // What was drawn since the last call.
  std::string Drawn() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  void At(uint64_t ms) { g_now = 5000 * kMs + ms * kMs; }

  int fds_[2];
};

constexpr uint64_t kMiB = 1024 * 1024;

TEST_F(ProgressTest, ShowsNothingInTheFirstSecondThenTheShareAndTheRate) {
  At(999);
  ProgressRead("gcomm.his", 10 * kMiB, 40 * kMiB, 10 * kMiB);
  EXPECT_EQ(Drawn(), "");
  At(2000);
  ProgressRead("gcomm.his", 20 * kMiB, 40 * kMiB, 10 * kMiB);
  EXPECT_EQ(Drawn(),
            "\rcomm2tbl: reading gcomm.his  50%  20.0 MiB  10.0 MiB/s\033[K");
  ClearProgress();
  EXPECT_EQ(Drawn(), "\r\033[K");
  ClearProgress();  // nothing stands: nothing to erase
  EXPECT_EQ(Drawn(), "");
}

// However small the refills, and however often the line was erased in
// between (as before each write to a terminal), it is drawn at most four
// times a second.
TEST_F(ProgressTest, RedrawsAtMostFourTimesASecond) {
  for (bool erased : {false, true}) {
    SCOPED_TRACE(erased ? "erased after each refill" : "left standing");
    EndProgress();
    Drawn();
    g_now = 5000 * kMs;
    BeginProgressForTest("comm2rep", fds_[1], FakeNow);
    int lines = 0;
    // A refill every millisecond for two seconds after the first.
    for (uint64_t ms = 1000; ms < 3000; ++ms) {
      At(ms);
      ProgressRead("in.his", ms * 1024, 0, 1024);
      if (erased) ClearProgress();
      std::string drawn = Drawn();
      for (size_t at = 0; (at = drawn.find("comm2rep:", at)) != drawn.npos;
           ++at) {
        ++lines;
      }
    }
    EXPECT_EQ(lines, 8);
  }
}

// Output to a file is no reason to erase the line; the line is erased
// before output to a terminal (checked on a pseudo-terminal end to end).
TEST_F(ProgressTest, OutputToAFileLeavesTheLineStanding) {
  test::ScratchDir dir;
  int fd = ::open(dir.File("report.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  At(1000);
  ProgressRead("gcomm.his", 1, 2, 1);
  EXPECT_NE(Drawn(), "");
  {
    FdOutStream report(fd, "report.txt");
    report.Write("Turn 3\n");
    report.Flush();
  }
  ::close(fd);
  EXPECT_EQ(Drawn(), "");
  EXPECT_EQ(test::ReadFile(dir.File("report.txt")), "Turn 3\n");
}

TEST_F(ProgressTest, ANamedTaskOrWritingTakesThePlaceOfReading) {
  At(1500);
  ProgressWrote("gcomm.his", 3 * kMiB);  // nothing read: the writing shows
  EXPECT_EQ(Drawn(), "\rcomm2tbl: writing gcomm.his  3.0 MiB  2.0 MiB/s\033[K");
  At(2000);
  ProgressDoing("sorting planets.dbf");
  EXPECT_EQ(Drawn(),
            "\rcomm2tbl: sorting planets.dbf  3.0 MiB  1.5 MiB/s\033[K");
  At(3000);
  ProgressDoing("");
  ProgressRead("races.dbf", kMiB, 4 * kMiB, kMiB);
  EXPECT_EQ(Drawn(),
            "\rcomm2tbl: reading races.dbf  25%  1.0 MiB  0.3 MiB/s\033[K");
}

TEST_F(ProgressTest, KeepsToOneLineOfTheTerminal) {
  At(1000);
  ProgressRead(std::string(200, 'n'), 1, 2, 1);
  std::string drawn = Drawn();
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn.size(), 1 + 79 + 3u);  // "\r", 79 columns of 80, "\033[K"
}

// A long name gives way to the figures, and is cut between characters; a
// name's control characters are escaped, not sent to the terminal.
TEST_F(ProgressTest, NamesAreCutAndEscapedTheFiguresKept) {
  std::string accents;
  for (int i = 0; i < 50; ++i) accents += "\u00e9";
  struct {
    std::string name;
    std::string shown;  // the start of the drawn line after "\r"
  } cases[] = {
      {std::string(200, 'n'), "comm2tbl: reading nnn"},
      {"\u0422" + std::string(120, '\xD0'), "comm2tbl: reading \u0422\\xD0"},
      {accents, "comm2tbl: reading \u00e9\u00e9"},
      {"evil\x1B[31m.his", "comm2tbl: reading evil\\x1B[31m.his  50%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    At(1000 + 300 * (&c - cases));
    ProgressRead(c.name, 1, 2, 1);
    std::string drawn = Drawn();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn.rfind("\r" + c.shown, 0), 0u) << drawn;
    EXPECT_EQ(drawn.find('\x1B'), drawn.size() - 3) << drawn;  // "\033[K"
    EXPECT_NE(drawn.find("50%  0.0 MiB  "), std::string::npos) << drawn;
    std::string line = drawn.substr(1, drawn.size() - 4);
    size_t characters = 0;
    for (char byte : line) {
      characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    EXPECT_LE(characters, 79u);
    EXPECT_TRUE(line.back() != '\xD0' && line.back() != '\xC3') << drawn;
  }
}

TEST_F(ProgressTest, EndAndQuietEraseAndStopTheLine) {
  At(1000);
  ProgressRead("gv.his", 1, 2, 1);
  EXPECT_NE(Drawn(), "");
  QuietProgress();
  EXPECT_EQ(Drawn(), "\r\033[K");
  At(9000);
  ProgressRead("gv.his", 2, 2, 1);
  ProgressWrote("gv.his", 1);
  EXPECT_EQ(Drawn(), "");
}

// The file layer reports its refills: a file read through InFile shows up.
TEST_F(ProgressTest, InFileReportsItsRefills) {
  test::ScratchDir dir;
  std::string path = dir.File("big.his");
  test::WriteFile(path, std::string(200 * 1024, 'x'));
  At(1000);
  InFile in;
  in.Open(path);
  char buffer[1000];
  in.Read(buffer, sizeof buffer);
  std::string drawn = Drawn();
  EXPECT_NE(drawn.find("reading " + path + "  32%  0.1 MiB"), std::string::npos)
      << drawn;
}

}  // namespace
}  // namespace annals
