/*
 * Exercises file replacement against a real file system: a test lays out files, links or pipes in
 * a scratch folder, writes through OutFile, NewFile or FileSet, then checks the error number, the
 * contents and usually the folder listing, where a forgotten temporary file would show.
 * Single-file cases mostly go through Replace, while SetFixture drives commits of three files at
 * once. Signal and lock cases fork, because the signal ends the process and the lock needs a
 * second one; the parent then judges the child by its wait status and by what lies on disk.
 */
#include "common/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/fatal.h"
#include "common/host_file.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::FileExists;
using test::ListDir;
using test::ReadFile;
using test::RunAsNobody;
using test::ScratchDir;
using test::WriteFile;

// Writes `text` as the new version of `target`: 0 or the run-time error.
int Replace(const std::string& target, std::string_view text) {
  // An early return or a failed commit leaves the cleanup to this local's end, so callers can list
  // the folder straight after the call.
  OutFile out;
  int code = out.TryCreate(target);
  if (code != 0) return code;
  out.Write(text.data(), text.size());
  return out.TryCommit();
}

// Reads everything from the reading end of a named pipe in a thread.
class PipeReader {
 public:
  // Opening a pipe for reading blocks until a writer opens it, hence the thread. The loop ends
  // when read returns 0, once the writer has closed its end.
  explicit PipeReader(const std::string& fifo)
      : thread_([this, fifo] {
          int fd = ::open(fifo.c_str(), O_RDONLY);
          char buf[4096];
          ssize_t n;
          while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0) {
            text_.append(buf, static_cast<size_t>(n));
          }
          if (fd >= 0) ::close(fd);
        }) {}
  // The join makes text_ complete and free of races. Call it exactly once: a second join throws,
  // and destroying a thread that was never joined ends the program.
  std::string Text() {
    thread_.join();
    return text_;
  }

 private:
  // Declared before thread_ because members are constructed in that order: the thread appends to
  // this string as soon as it starts.
  std::string text_;
  std::thread thread_;
};

TEST(NewFileTest, ATargetThatIsNotARegularFileIsWrittenInOrder) {
  ScratchDir dir;
  // A named pipe, and a link that leads to one.
  for (const char* name : {"pipe.his", "link.his"}) {
    // Both rounds use the same pipe; the second reaches it through link.his, so the reader opens
    // the pipe itself while the writer opens the link.
    const std::string fifo = dir.File("pipe.his");
    if (!FileExists(fifo)) {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    if (std::string(name) == "link.his") {
      ASSERT_EQ(::symlink("pipe.his", dir.File(name).c_str()), 0);
    }
    // Must be running before Replace, whose opening of the pipe for writing would otherwise wait
    // for a reader.
    PipeReader reader(fifo);
    EXPECT_EQ(Replace(dir.File(name), "through the pipe"), 0) << name;
    EXPECT_EQ(reader.Text(), "through the pipe") << name;
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
  struct stat link;
  // lstat looks at the link itself; stat would follow it and report the pipe.
  ASSERT_EQ(::lstat(dir.File("link.his").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"link.his", "pipe.his"}));
  // A device (the null device, made here) takes the bytes and stays one.
  if (::mknod(dir.File("null.his").c_str(), S_IFCHR | 0666, makedev(1, 3)) ==
      0) {
    // Reached where mknod succeeded, which normally takes root; elsewhere the device case is
    // passed over without failing the test.
    EXPECT_EQ(Replace(dir.File("null.his"), "gone"), 0);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("null.his").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

TEST(NewFileTest, AWriterThatMustSeekRefusesAPipeBeforeOpeningIt) {
  ScratchDir dir;
  const std::string fifo = dir.File("races.dbf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("races.dbf", dir.File("link.dbf").c_str()), 0);
  for (const char* name : {"races.dbf", "link.dbf"}) {
    // NewFile is used directly here, since the test has to pass must_seek itself.
    NewFile file;
    int code = 0;
    // No reader: opening the pipe would wait for ever.
    EXPECT_EQ(file.Begin(dir.File(name), /*must_seek=*/true, &code), -1);
    EXPECT_EQ(code, 5) << name;
  }
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"link.dbf", "races.dbf"}));
}

TEST(NewFileTest, LinksAreFollowedToWhereTheyLead) {
  ScratchDir dir;
  ::mkdir(dir.File("elsewhere").c_str(), 0777);
  // The target does not exist yet, so the chain chain.his, new.his, elsewhere/made.his ends at a
  // missing file in an existing folder, and the write has to create it there.
  ASSERT_EQ(::symlink("elsewhere/made.his", dir.File("new.his").c_str()), 0);
  ASSERT_EQ(::symlink("new.his", dir.File("chain.his").c_str()), 0);
  EXPECT_EQ(Replace(dir.File("chain.his"), "made"), 0);
  EXPECT_EQ(ReadFile(dir.File("elsewhere/made.his")), "made");
  struct stat st;
  ASSERT_EQ(::lstat(dir.File("new.his").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ListDir(dir.File("elsewhere")),
            std::vector<std::string>{"made.his"});
  // A link into a folder that does not exist: path not found.
  ASSERT_EQ(::symlink("nowhere/x.his", dir.File("lost.his").c_str()), 0);
  EXPECT_EQ(Replace(dir.File("lost.his"), "x"), 3);
}

TEST(NewFileTest, LoopsAndNamesTooLongArePathNotFound) {
  ScratchDir dir;
  ASSERT_EQ(::symlink("loop.his", dir.File("loop.his").c_str()), 0);
  ASSERT_EQ(::symlink("b.his", dir.File("a.his").c_str()), 0);
  ASSERT_EQ(::symlink("a.his", dir.File("b.his").c_str()), 0);
  EXPECT_EQ(Replace(dir.File("loop.his"), "x"), 3);
  EXPECT_EQ(Replace(dir.File("a.his"), "x"), 3);
  // Linux allows 255 bytes in one name, so 256 is the shortest that is too long.
  EXPECT_EQ(Replace(dir.File(std::string(256, 'n')), "x"), 3);
  std::string deep = dir.Path();
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  // The components are 200 bytes, each within the limit for a name; it is the whole path, at least
  // 5000 bytes, that passes the limit of 4096.
  EXPECT_EQ(Replace(deep + "/x.his", "x"), 3);
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"a.his", "b.his", "loop.his"}));
}

TEST(NewFileTest, EveryNameTheHostTakesCanBeWritten) {
  ScratchDir dir;
  // The lengths straddle the switch to hashed temporary names. The plain form adds 11 bytes (a
  // dot, ".tmp" and six characters): 244 gives 255, which still fits, while 245 gives 256 and
  // needs the hashed form of 27 bytes.
  for (size_t length : {240u, 244u, 245u, 250u, 255u}) {
    const std::string name(length, 'x');
    WriteFile(dir.File(name), "old");
    EXPECT_EQ(Replace(dir.File(name), "new"), 0) << length;
    EXPECT_EQ(ReadFile(dir.File(name)), "new") << length;
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{name}) << length;
    ::unlink(dir.File(name).c_str());
  }
  // A path near the host's limit: the temporary name does not lengthen it.
  std::string deep = dir.Path();
  // Stops once a last name of at most 255 bytes can fill the path. Adding 201 bytes a round from
  // below 3838 ends between 3838 and 4038, which leaves 55 to 255 bytes for the file's name.
  while (deep.size() + 1 + 255 < 4094) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0777), 0);
  }
  const std::string file = deep + "/" + std::string(4093 - deep.size(), 'f');
  ASSERT_EQ(file.size(), 4094u);
  EXPECT_EQ(Replace(file, "near the limit"), 0);
  // The first call created the file; this one replaces an existing file at the same path length.
  EXPECT_EQ(Replace(file, "again"), 0);
  EXPECT_EQ(ListDir(deep).size(), 1u);
}

TEST(NewFileTest, ALaterRunRemovesTheLeftoversOfTheSameTarget) {
  ScratchDir dir;
  WriteFile(dir.File("gcomm.his"), "old");
  const std::vector<std::string> others = {
      ".gcomm.his.tmpABC",     // not a temporary name of ours
      ".other.his.tmpAbC123",  // another target's
      ".gcomm.his.tmpAB-123",  // not a suffix of ours
      "gcomm.his.tmpAbC123"};  // not hidden
  // These near misses must survive: removing by a looser pattern would delete files that belong to
  // another target or to the user.
  for (const std::string& name : others) WriteFile(dir.File(name), "keep");
  WriteFile(dir.File(".gcomm.his.tmpAbC123"), "left by a killed run");
  WriteFile(dir.File(".gcomm.his.tmpzzzzzz"), "and another");
  EXPECT_EQ(Replace(dir.File("gcomm.his"), "new"), 0);
  std::vector<std::string> expected = others;
  expected.push_back("gcomm.his");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDir(dir.Path()), expected);
}

TEST(NewFileTest, TheOwnerGroupAndBitsOfTheReplacedFileAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  ScratchDir dir;
  const std::string target = dir.File("gcomm.his");
  WriteFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  EXPECT_EQ(Replace(target, "new"), 0);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The user's own next run may replace it again.
  ::chmod(dir.Path().c_str(), 0777);
  // The run needs write access to the folder for its temporary file, and to the target itself,
  // since an existing file the process may not write is refused. The result comes back as text,
  // hence "0".
  EXPECT_EQ(
      RunAsNobody([&] { return std::to_string(Replace(target, "mine")); }),
      "0");
  EXPECT_EQ(ReadFile(target), "mine");
}

// Three files of a set: a.txt and b.txt exist, c.txt is new.
struct SetFixture {
  ScratchDir dir;
  SetFixture() {
    WriteFile(dir.File("a.txt"), "old a");
    WriteFile(dir.File("b.txt"), "old b");
  }
  // Writes "new X" to every file and commits them as one set.
  int Commit(std::string* failed) {
    OutFile a, b, c;
    for (OutFile* f : {&a, &b, &c}) {
      std::string name = f == &a ? "a.txt" : f == &b ? "b.txt" : "c.txt";
      int code = f->TryCreate(dir.File(name));
      // Returning here leaves *failed untouched; it is set by the set's commit, not by a failed
      // creation.
      if (code != 0) return code;
      std::string text = "new " + name.substr(0, 1);
      f->Write(text.data(), text.size());
    }
    // The set stores pointers to the three files, so they are declared first and outlive it. The
    // order of the Add calls fixes the step numbers the hooks see: a.txt is 1, b.txt 2, c.txt 3.
    FileSet set;
    set.Add(a);
    set.Add(b);
    set.Add(c);
    return set.TryCommit(failed);
  }
  // Comparing the whole listing also shows that c.txt was not left behind, nor a temporary or
  // set-aside file.
  bool OldSetWhole() {
    return ReadFile(dir.File("a.txt")) == "old a" &&
           ReadFile(dir.File("b.txt")) == "old b" &&
           ListDir(dir.Path()) == std::vector<std::string>{"a.txt", "b.txt"};
  }
  bool NewSetWhole() {
    return ReadFile(dir.File("a.txt")) == "new a" &&
           ReadFile(dir.File("b.txt")) == "new b" &&
           ReadFile(dir.File("c.txt")) == "new c" &&
           ListDir(dir.Path()) ==
               std::vector<std::string>{"a.txt", "b.txt", "c.txt"};
  }
};

// The hook is a plain function pointer and cannot capture, so the step to fail is passed through
// this global.
int g_fail_at = 0;
int FailAtStep(int step) { return step == g_fail_at ? EPERM : 0; }

TEST(FileSetTest, AFailureBetweenTwoFilesPutsBackTheOldSet) {
  SetFixture plain;
  std::string failed;
  EXPECT_EQ(plain.Commit(&failed), 0);
  EXPECT_TRUE(plain.NewSetWhole());
  // Failing at 1 has nothing to undo, at 2 a.txt must be put back, and at 3 both a.txt and b.txt.
  for (int step : {1, 2, 3}) {
    SetFixture f;
    g_fail_at = step;
    SetReplaceStepHookForTesting(FailAtStep);
    EXPECT_EQ(f.Commit(&failed), 5) << step;
    // The hook is global to the process, so it is cleared before a later commit can meet it.
    SetReplaceStepHookForTesting(nullptr);
    EXPECT_EQ(failed, f.dir.File(step == 1   ? "a.txt"
                                 : step == 2 ? "b.txt"
                                             : "c.txt"));
    EXPECT_TRUE(f.OldSetWhole()) << step;
  }
}

int RaiseAtStep(int step) {
  // At step 2 a.txt is already replaced and b.txt is not, the moment when dying would leave a
  // mixed set. The held signal stays pending, and the hook returns 0 so the commit carries on.
  if (step == 2) ::raise(SIGTERM);
  return 0;
}

TEST(FileSetTest, ASignalDuringTheReplacementWaitsUntilTheSetIsInPlace) {
  SetFixture f;
  pid_t pid = ::fork();
  if (pid == 0) {
    InstallCleanupHandlers();
    SetReplaceStepHookForTesting(RaiseAtStep);
    std::string failed;
    f.Commit(&failed);
    ::_exit(0);  // not reached: the held signal ends the run
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The cleanup handler raises the signal again, so the parent sees a death by SIGTERM and not a
  // normal exit.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(f.NewSetWhole());
}

TEST(FileSetTest, ARefusedRenamePutsBackTheOldSet) {
  // A shared sticky folder in which another user owns b.txt (and lets
  // everyone write it): the rename over it is refused.
  SetFixture f;
  ::chmod(f.dir.Path().c_str(), 01777);
  ::chmod(f.dir.File("b.txt").c_str(), 0666);
  ::chown(f.dir.File("a.txt").c_str(), 65534, 65534);
  // Mode 0666 lets b.txt pass the check for write access when its new version is begun, so the
  // refusal comes at the rename, after a.txt has been replaced and has to be put back.
  std::string result = RunAsNobody([&] {
    std::string failed;
    int code = f.Commit(&failed);
    return std::to_string(code) + " " + failed;
  });
  EXPECT_EQ(result, "5 " + f.dir.File("b.txt"));
  EXPECT_TRUE(f.OldSetWhole());
}

TEST(FileSetTest, WritersOfOneFolderTakeTurns) {
  ScratchDir dir;
  WriteFile(dir.File("a.txt"), "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The first writer holds the folder for 300 ms.
    OutFile out;
    int code = out.TryCreate(dir.File("a.txt"));
    char c = 'r';
    // Sent after TryCreate, so the parent knows the lock is held. It is sent even when creation
    // failed, or the parent would block in read; the code is judged at exit.
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out.Write("first", 5);
    ::_exit(code == 0 && out.TryCommit() == 0 ? 0 : 1);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  auto start = std::chrono::steady_clock::now();
  OutFile out;
  ASSERT_EQ(out.TryCreate(dir.File("b.txt")), 0);  // waits for the first
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ReadFile(dir.File("a.txt")), "first");
  // The bound is below the 300 ms sleep because the parent's clock may start a little after the
  // child has begun to sleep.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  out.Write("second", 6);
  EXPECT_EQ(out.TryCommit(), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FileSetTest, AWriterHoldingAnotherFolderDoesNotWait) {
  ScratchDir one;
  ScratchDir two;
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    OutFile out;
    int code = out.TryCreate(two.File("x"));
    char c = 'r';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    // Keeps the child alive, and its lock with it, until the parent has made its refused attempt.
    if (::read(done[0], &c, 1) != 1) ::_exit(2);
    ::_exit(code);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  OutFile first;
  ASSERT_EQ(first.TryCreate(one.File("y")), 0);
  OutFile second;
  // This process already holds the lock of folder one, so it gets 5 at once. Waiting would hang
  // the test, as the child leaves only after the parent writes to done.
  EXPECT_EQ(second.TryCreate(two.File("z")), 5);
  first.Abandon();
  EXPECT_EQ(ListDir(one.Path()), std::vector<std::string>{});
  EXPECT_EQ(ListDir(two.Path()).size(), 1u);  // the other run's temporary
  ASSERT_EQ(::write(done[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(NewFolderTest, AFolderMadeStaysOnlyWhenKept) {
  ScratchDir dir;
  {
    NewFolder kept;
    ASSERT_EQ(kept.Make(dir.File("kept/")), 0);
    kept.Keep();
    NewFolder failed;
    ASSERT_EQ(failed.Make(dir.File("failed")), 0);
    EXPECT_TRUE(FileExists(dir.File("failed")));
    // What another program put into it meanwhile is not lost.
    NewFolder filled;
    ASSERT_EQ(filled.Make(dir.File("filled")), 0);
    WriteFile(dir.File("filled/theirs"), "keep");
  }
  EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"filled", "kept"}));
  EXPECT_EQ(ReadFile(dir.File("filled/theirs")), "keep");
  NewFolder folder;
  EXPECT_EQ(folder.Make(dir.File("kept")), EEXIST);
  EXPECT_EQ(folder.Make(dir.File("no/such")), ENOENT);
  EXPECT_FALSE(FileExists(dir.File("no")));
}

TEST(NewFolderTest, ASignalRemovesTheFolderAfterTheFilesInIt) {
  ScratchDir dir;
  pid_t pid = ::fork();
  if (pid == 0) {
    InstallCleanupHandlers();
    NewFolder folder;
    NewFile file;
    int code = 0;
    if (folder.Make(dir.File("out")) != 0) ::_exit(2);
    if (file.Begin(dir.File("out/races.csv"), false, &code) < 0) ::_exit(3);
    ::raise(SIGTERM);
    ::_exit(4);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{});
}

TEST(SameFileTest, FindsTheFileThroughLinksCaseAndSpelling) {
  ScratchDir dir;
  ::mkdir(dir.File("t").c_str(), 0777);
  WriteFile(dir.File("t/races.dbf"), "x");
  WriteFile(dir.File("t/planets.dbf"), "y");
  ::symlink("t/races.dbf", dir.File("link.dbf").c_str());
  const std::string races = dir.File("t/races.dbf");
  EXPECT_TRUE(IsSameFile(races, races));
  EXPECT_TRUE(IsSameFile(races, dir.File("T/RACES.DBF")));
  EXPECT_TRUE(IsSameFile(races, dir.File("t\\.\\races.dbf")));
  EXPECT_TRUE(IsSameFile(dir.File("link.dbf"), races));
  EXPECT_FALSE(IsSameFile(races, dir.File("t/planets.dbf")));
  EXPECT_FALSE(IsSameFile(races, dir.File("t/new.dbf")));
}

}  // namespace
}  // namespace annals
