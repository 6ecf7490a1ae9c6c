// Targets in every corner: a target that is not a regular file (a named
// pipe, a device, a link to either) is written in place and stays what it
// is; a link that leads nowhere is written where it leads; a table, which
// must seek, refuses a pipe before it writes; a converter never writes over
// its own source; a file size limit ends the run with 101; names as long as
// the host takes are written; a loop of links and a name too long are path
// errors (3); a replaced file keeps its owner; a table set is replaced all
// or nothing, also when another user's table in a sticky folder refuses the
// rename; and a later run removes what a killed run left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

const std::vector<std::string> kTables = {"planets.dbf", "races.dbf",
                                          "shiptypes.dbf"};

// A scratch folder with a generated game in game/ and its tables in t/,
// and the Communicator file that tbl2comm makes of them, ref.his.
class Game {
 public:
  explicit Game(const std::vector<std::string>& gengame_options = {}) {
    options_.cwd = dir_.Path();
    std::vector<std::string> args = gengame_options;
    args.push_back("game");
    ::mkdir(dir_.File("game").c_str(), 0777);
    ::mkdir(dir_.File("t").c_str(), 0777);
    EXPECT_EQ(Run("gengame", args).exit_code, 0);
    EXPECT_EQ(Run("comm2tbl", {"game/gcomm.his", "t/"}).exit_code, 0);
    EXPECT_EQ(Run("tbl2comm", {"t/", "ref.his"}).exit_code, 0);
  }
  RunResult Run(const char* program, const std::vector<std::string>& args,
                RunOptions options) {
    options.cwd = dir_.Path();
    return RunBinary(program, args, options);
  }
  RunResult Run(const char* program, const std::vector<std::string>& args) {
    return Run(program, args, options_);
  }
  std::string File(std::string_view name) const { return dir_.File(name); }
  const std::string& Path() const { return dir_.Path(); }
  // The bytes of the three tables of `folder` (not read from a pipe).
  std::vector<std::string> Tables(const std::string& folder) const {
    std::vector<std::string> bytes;
    for (const std::string& t : kTables) {
      const std::string path = File(folder + "/" + t);
      struct stat st;
      bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
      bytes.push_back(regular ? ReadFile(path) : "(not a file)");
    }
    return bytes;
  }

 private:
  ScratchDir dir_;
  RunOptions options_;
};

// Reads a named pipe to its end in a thread: until a writer has come and
// gone, or for at most 20 seconds (a program that replaced the pipe by a
// file never writes to it).
class PipeReader {
 public:
  explicit PipeReader(const std::string& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] {
          const auto deadline =
              std::chrono::steady_clock::now() + std::chrono::seconds(20);
          char buf[65536];
          while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
              text_.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
              break;
            }
          }
          if (fd_ >= 0) ::close(fd_);
        }) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  std::string Text() {
    thread_.join();
    return text_;
  }

 private:
  int fd_;
  std::string text_;
  std::thread thread_;
};

mode_t TypeOf(const std::string& path, bool follow = true) {
  struct stat st;
  int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(SpecialTargetTest, APipeIsWrittenInOrderAndStaysAPipe) {
  Game g;
  ASSERT_EQ(::mkfifo(g.File("pipe.his").c_str(), 0644), 0);
  PipeReader reader(g.File("pipe.his"));
  RunResult r = g.Run("tbl2comm", {"t/", "pipe.his"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(reader.Text(), ReadFile(g.File("ref.his")));
  EXPECT_EQ(TypeOf(g.File("pipe.his")), S_IFIFO);
  EXPECT_EQ(ListDir(g.Path()),
            (std::vector<std::string>{"game", "pipe.his", "ref.his", "t"}));
}

// Every program that writes its target in order writes a named pipe with
// the bytes it writes into a file, and a device stays a device.
TEST(SpecialTargetTest, EveryInOrderWriterWritesAPipeAsAFile) {
  Game g;
  ASSERT_EQ(g.Run("tbl2view", {"t/", "gv.his"}).exit_code, 0);
  RunResult listing = g.Run("annals", {"/Fgch", "/Igame/gcomm.his", "Terrans"});
  ASSERT_EQ(listing.exit_code, 0) << listing.out;
  WriteFile(g.File("listing.txt"), listing.out);
  const bool device =
      ::mknod(g.File("null.his").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  struct Case {
    const char* program;
    std::vector<std::string> args;  // the target is added last
  };
  const std::vector<Case> cases = {
      {"tbl2comm", {"t/"}},
      {"tbl2view", {"t/"}},
      {"comm2rep", {"game/gcomm.his"}},
      {"view2rep", {"gv.his"}},
      {"annchart", {"listing.txt", "-o"}},
      {"annatlas", {"game/gcomm.his", "-o"}},
      {"annexport", {"-t", "jsonl", "game/gcomm.his", "-o"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("file.out");
    RunResult r = g.Run(c.program, args);
    ASSERT_EQ(r.exit_code, 0) << c.program << r.out << r.err;
    const std::string expected = ReadFile(g.File("file.out"));
    ::unlink(g.File("file.out").c_str());

    ASSERT_EQ(::mkfifo(g.File("pipe.out").c_str(), 0644), 0);
    PipeReader reader(g.File("pipe.out"));
    args.back() = "pipe.out";
    r = g.Run(c.program, args);
    EXPECT_EQ(r.exit_code, 0) << c.program << r.out << r.err;
    EXPECT_EQ(reader.Text(), expected) << c.program;
    EXPECT_EQ(TypeOf(g.File("pipe.out")), S_IFIFO) << c.program;
    ::unlink(g.File("pipe.out").c_str());

    if (device) {
      args.back() = "null.his";
      r = g.Run(c.program, args);
      EXPECT_EQ(r.exit_code, 0) << c.program << r.out << r.err;
      EXPECT_EQ(TypeOf(g.File("null.his")), S_IFCHR) << c.program;
    }
  }
  std::vector<std::string> expected = {"game", "gv.his", "listing.txt",
                                       "ref.his", "t"};
  if (device) expected.insert(expected.begin() + 3, "null.his");
  EXPECT_EQ(ListDir(g.Path()), expected);
}

TEST(SpecialTargetTest, ALinkToThePipeOfStandardOutputWritesThere) {
  Game g;
  ASSERT_EQ(::symlink("/proc/self/fd/1", g.File("out.his").c_str()), 0);
  RunResult r = g.Run("tbl2comm", {"t/", "out.his"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, ReadFile(g.File("ref.his")));
  EXPECT_EQ(TypeOf(g.File("out.his"), /*follow=*/false), S_IFLNK);
}

TEST(SpecialTargetTest, ADeviceStaysADevice) {
  Game g;
  if (::mknod(g.File("null.his").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device here";
  }
  RunResult r = g.Run("tbl2comm", {"t/", "null.his"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(TypeOf(g.File("null.his")), S_IFCHR);
  // A table seeks: the null device lets it, and stays a device.
  ASSERT_EQ(::symlink("../null.his", g.File("t/races.dbf.new").c_str()), 0);
  ASSERT_EQ(::rename(g.File("t/races.dbf.new").c_str(),
                     g.File("t/races.dbf").c_str()),
            0);
  r = g.Run("comm2tbl", {"game/gcomm.his", "t/"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(TypeOf(g.File("null.his")), S_IFCHR);
  EXPECT_EQ(ListDir(g.File("t")), kTables);
}

TEST(SpecialTargetTest, ADanglingLinkIsWrittenWhereItLeads) {
  Game g;
  ASSERT_EQ(::symlink("elsewhere/made.his", g.File("new.his").c_str()), 0);
  RunResult r = g.Run("tbl2comm", {"t/", "new.his"});
  EXPECT_EQ(r.exit_code, 3) << r.out;  // elsewhere/ does not exist
  EXPECT_EQ(r.out, "Runtime error 003 at new.his.\r\n");
  EXPECT_EQ(TypeOf(g.File("new.his"), /*follow=*/false), S_IFLNK);
  ::mkdir(g.File("elsewhere").c_str(), 0777);
  r = g.Run("tbl2comm", {"t/", "new.his"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(TypeOf(g.File("new.his"), /*follow=*/false), S_IFLNK);
  EXPECT_EQ(ReadFile(g.File("elsewhere/made.his")),
            ReadFile(g.File("ref.his")));
  EXPECT_EQ(ListDir(g.File("elsewhere")), std::vector<std::string>{"made.his"});
}

TEST(SpecialTargetTest, ATableRefusesATargetThatCannotSeek) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* table;
    bool pipe_link;  // a link to standard output's pipe, not a named pipe
  };
  const std::vector<Case> cases = {
      {"comm2tbl", {"game/gcomm.his", "t/"}, "races.dbf", false},
      {"comm2tbl", {"game/gcomm.his", "t/"}, "shiptypes.dbf", true},
      {"view2tbl", {"gv.his", "t/"}, "planets.dbf", false},
  };
  for (const Case& c : cases) {
    Game g;
    ASSERT_EQ(g.Run("tbl2view", {"t/", "gv.his"}).exit_code, 0);
    const std::string table = g.File(std::string("t/") + c.table);
    ::unlink(table.c_str());
    if (c.pipe_link) {
      ASSERT_EQ(::symlink("/proc/self/fd/1", table.c_str()), 0);
    } else {
      ASSERT_EQ(::mkfifo(table.c_str(), 0644), 0);
    }
    const std::vector<std::string> before = g.Tables("t");
    RunResult r = g.Run(c.program, c.args);
    EXPECT_EQ(r.exit_code, 5) << c.table;
    EXPECT_EQ(r.out,
              std::string("Runtime error 005 at t/") + c.table + ".\r\n");
    EXPECT_EQ(g.Tables("t"), before) << c.table;
    EXPECT_EQ(ListDir(g.File("t")), kTables) << c.table;
  }
}

TEST(OwnSourceTest, AConverterRefusesToWriteOverWhatItReads) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"tbl2comm",
       {"X/", "X/races.dbf"},
       "History file X/races.dbf is the table X/races.dbf being read"},
      {"tbl2view",
       {"X/", "X/planets.dbf"},
       "History file X/planets.dbf is the table X/planets.dbf being read"},
      {"tbl2view",
       {"X/", "x/SHIPTYPES.DBF"},
       "History file x/SHIPTYPES.DBF is the table X/shiptypes.dbf being "
       "read"},
      {"tbl2comm",
       {"X/", "link.dbf"},
       "History file link.dbf is the table X/races.dbf being read"},
      {"view2tbl",
       {"X/races.dbf", "X/"},
       "Table X/races.dbf is the history file X/races.dbf being read"},
      {"comm2tbl",
       {"X/planets.dbf", "X/"},
       "Table X/planets.dbf is the history file X/planets.dbf being read"},
  };
  for (const Case& c : cases) {
    Game g;
    ASSERT_EQ(::rename(g.File("t").c_str(), g.File("X").c_str()), 0);
    ASSERT_EQ(::symlink("X/races.dbf", g.File("link.dbf").c_str()), 0);
    const std::vector<std::string> before = g.Tables("X");
    RunResult r = g.Run(c.program, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.program << " " << c.args[1];
    EXPECT_EQ(r.out, std::string(c.message) + "\r\n");
    EXPECT_EQ(g.Tables("X"), before) << c.program << " " << c.args[1];
    EXPECT_EQ(ListDir(g.File("X")), kTables) << c.program << " " << c.args[1];
  }
}

TEST(FileSizeLimitTest, EndsWithError101AndKeepsTheOldFiles) {
  Game g;
  ASSERT_EQ(g.Run("tbl2comm", {"t/", "old.his"}).exit_code, 0);
  const std::string old_history = ReadFile(g.File("old.his"));
  const std::vector<std::string> old_tables = g.Tables("t");
  RunOptions limited;
  limited.file_size_limit = 20 * 1024;
  limited.keep_sigxfsz = true;  // as a shell's ulimit -f leaves it
  RunResult r = g.Run("tbl2comm", {"t/", "old.his"}, limited);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at old.his.\r\n");
  EXPECT_EQ(ReadFile(g.File("old.his")), old_history);
  r = g.Run("comm2tbl", {"game/gcomm.his", "t/"}, limited);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.out, "Runtime error 101 at t/planets.dbf.\r\n");
  EXPECT_EQ(g.Tables("t"), old_tables);
  EXPECT_EQ(ListDir(g.File("t")), kTables);
  EXPECT_EQ(ListDir(g.Path()),
            (std::vector<std::string>{"game", "old.his", "ref.his", "t"}));
}

TEST(TargetNameTest, NamesAsLongAsTheHostTakesAreWritten) {
  Game g;
  for (size_t length : {246u, 251u, 255u}) {
    const std::string name(length - 4, 'n');
    RunResult r = g.Run("tbl2comm", {"t/", name + ".his"});
    EXPECT_EQ(r.exit_code, 0) << length << r.out;
    EXPECT_EQ(ReadFile(g.File(name + ".his")), ReadFile(g.File("ref.his")));
    r = g.Run("tbl2comm", {"t/", name + ".his"});  // and replaced
    EXPECT_EQ(r.exit_code, 0) << length << r.out;
    ::unlink(g.File(name + ".his").c_str());
  }
  EXPECT_EQ(ListDir(g.Path()),
            (std::vector<std::string>{"game", "ref.his", "t"}));
}

TEST(TargetNameTest, LoopsAndNamesTooLongArePathErrors) {
  Game g;
  ASSERT_EQ(::symlink("loop.his", g.File("loop.his").c_str()), 0);
  const std::string long_name(300, 'n');
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"tbl2comm", {"t/", "loop.his"}, "Runtime error 003 at loop.his."},
      {"tbl2comm",
       {"t/", long_name + ".his"},
       "Runtime error 003 at " + long_name + ".his."},
      {"comm2tbl",
       {"game/gcomm.his", "t/"},
       "Runtime error 003 at t/races.dbf."},
      {"annals",
       {"/Fgch", "/Iloop", "Foo"},
       "Race Foo History\r\n\r\nT D W S C P I # R V\r\n"
       "Runtime error 003 at loop.his."},
      {"annals",
       {"/Fdbf", "/It/", "Foo"},
       "Race Foo History\r\n\r\nT D W S C P I # R V\r\n"
       "Runtime error 003 at t/races.dbf."},
  };
  for (const Case& c : cases) {
    if (c.program == std::string("comm2tbl")) {
      // From here on races.dbf is a link to itself.
      ASSERT_EQ(::unlink(g.File("t/races.dbf").c_str()), 0);
      ASSERT_EQ(::symlink("races.dbf", g.File("t/races.dbf").c_str()), 0);
    }
    RunResult r = g.Run(c.program, c.args);
    EXPECT_EQ(r.exit_code, 3) << c.program << " " << c.args[1] << r.out;
    EXPECT_EQ(r.out, c.message + "\r\n") << c.program;
  }
  EXPECT_EQ(TypeOf(g.File("loop.his"), /*follow=*/false), S_IFLNK);
  EXPECT_EQ(ListDir(g.Path()),
            (std::vector<std::string>{"game", "loop.his", "ref.his", "t"}));
  EXPECT_EQ(ListDir(g.File("t")), kTables);
}

TEST(OwnerTest, RootConvertingIntoAUsersFileKeepsItTheUsers) {
  Game g;
  ::chmod(g.Path().c_str(), 0777);
  WriteFile(g.File("mine.his"), "the user's");
  ASSERT_EQ(::chown(g.File("mine.his").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(g.File("mine.his").c_str(), 0604), 0);
  ASSERT_EQ(g.Run("tbl2comm", {"t/", "mine.his"}).exit_code, 0);
  struct stat st;
  ASSERT_EQ(::stat(g.File("mine.his").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The user's own next run replaces it.
  RunOptions user;
  user.unprivileged = true;
  RunResult r = g.Run("tbl2comm", {"t/", "mine.his"}, user);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFile(g.File("mine.his")), ReadFile(g.File("ref.his")));

  // The user's own file in a folder the user may not write: a new version
  // cannot be put beside it, so it is refused and kept.
  ::mkdir(g.File("ro").c_str(), 0755);
  WriteFile(g.File("ro/mine.his"), "the user's");
  ASSERT_EQ(::chown(g.File("ro/mine.his").c_str(), 65534, 65534), 0);
  r = g.Run("tbl2comm", {"t/", "ro/mine.his"}, user);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at ro/mine.his.\r\n");
  EXPECT_EQ(ReadFile(g.File("ro/mine.his")), "the user's");
  EXPECT_EQ(ListDir(g.File("ro")), std::vector<std::string>{"mine.his"});
}

TEST(TableSetTest, ARefusedRenameLeavesTheOldSetWhole) {
  // A shared sticky folder: the user owns planets.dbf and shiptypes.dbf;
  // races.dbf is another user's, writable by all, so that only its rename
  // is refused.
  Game g;
  ::chmod(g.File("t").c_str(), 01777);
  for (const std::string& t : kTables) {
    ::chmod(g.File("t/" + t).c_str(), 0666);
    if (t != "races.dbf") ::chown(g.File("t/" + t).c_str(), 65534, 65534);
  }
  ::chmod(g.Path().c_str(), 0777);
  ::mkdir(g.File("other").c_str(), 0777);
  ASSERT_EQ(g.Run("gengame", {"--seed", "7", "other"}).exit_code, 0);
  const std::vector<std::string> before = g.Tables("t");
  RunOptions user;
  user.unprivileged = true;
  RunResult r = g.Run("comm2tbl", {"other/gcomm.his", "t/"}, user);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "Runtime error 005 at t/races.dbf.\r\n");
  EXPECT_EQ(g.Tables("t"), before);
  EXPECT_EQ(ListDir(g.File("t")), kTables);
}

}  // namespace
}  // namespace annals
