#include "common/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/out_stream.h"
#include "common/program.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::FileExists;
using test::ListDir;
using test::ReadFile;
using test::RunAsNobody;
using test::ScratchDir;
using test::WriteFile;

TEST(InFileTest, ReadsSkipsAndReportsShortReads) {
  ScratchDir dir;
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
  WriteFile(dir.File("f.bin"), data);
  InFile in;
  in.Open(dir.File("f.bin"));
  char buf[10];
  in.Read(buf, 3);
  EXPECT_EQ(std::string(buf, 3), data.substr(0, 3));
  in.Skip(100000);
  EXPECT_EQ(in.Tell(), 100003u);
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(data[100003]));
  in.Seek(199998);
  EXPECT_EQ(in.ReadSome(buf, 10), 2u);
  EXPECT_EQ(in.Get(), -1);
  in.Seek(199995);
  try {
    in.Read(buf, 10);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Code(), 100);
    EXPECT_EQ(e.Line(),
              "Runtime error 100 at " + dir.File("f.bin") + ", offset 200000.");
  }
}

// Pass moves like Read, across buffer ends, and fails at the end of the
// file as Read does.
TEST(InFileTest, PassMovesAsReadAndFailsAtTheEndAsRead) {
  ScratchDir dir;
  std::string data;
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i * 13);
  WriteFile(dir.File("f.bin"), data);
  InFile in;
  in.Open(dir.File("f.bin"));
  uint64_t expected = 0;
  while (expected + 255 <= data.size()) {
    in.Pass(255);
    expected += 255;
    ASSERT_EQ(in.Tell(), expected);
  }
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(data[expected]));
  in.Seek(69995);
  try {
    in.Pass(10);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Line(),
              "Runtime error 100 at " + dir.File("f.bin") + ", offset 70000.");
  }
}

TEST(InFileTest, OpenFailuresHaveTheOldNumbers) {
  ScratchDir dir;
  InFile in;
  EXPECT_EQ(in.TryOpen(dir.File("missing.his")), 2);
  EXPECT_EQ(in.TryOpen(dir.File("nodir/missing.his")), 3);
  EXPECT_EQ(in.TryOpen(dir.Path()), 5);
  try {
    in.Open("c:\\no\\such\\gcomm.his");
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Line(), "Runtime error 003 at c:\\no\\such\\gcomm.his.");
  }
}

TEST(OutFileTest, ReplacesTheTargetOnlyAtCommit) {
  ScratchDir dir;
  std::string target = dir.File("gcomm.his");
  WriteFile(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    OutFile out;
    out.Create(target);
    out.Write("new", 3);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(ListDir(dir.Path()).size(), 2u);  // target and temporary
    out.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new");
  struct stat st;
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"gcomm.his"});
}

TEST(OutFileTest, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
  ScratchDir dir;
  std::string target = dir.File("t.dbf");
  WriteFile(target, "old");
  {
    OutFile out;
    out.Create(target);
    std::string big(300000, 'x');
    out.Write(big.data(), big.size());
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
}

// A file finished long before it is put in place (many files written one
// after another, then put in place together) is put in place by its own
// Commit or by its set, and stays out of place until then.
TEST(OutFileTest, AFinishedFileIsPutInPlaceOnlyByItsCommitOrItsSet) {
  ScratchDir dir;
  const std::string alone = dir.File("alone.txt");
  const std::string first = dir.File("first.txt");
  const std::string second = dir.File("second.txt");
  for (const std::string& name : {alone, first, second}) {
    WriteFile(name, "old");
  }
  OutFile out;
  out.Create(alone);
  out.Write("new", 3);
  out.Finish();
  EXPECT_EQ(ReadFile(alone), "old");
  EXPECT_EQ(ListDir(dir.Path()).size(), 4u);  // the temporary file is whole
  EXPECT_EQ(out.TryCommit(), 0);
  EXPECT_EQ(ReadFile(alone), "new");
  EXPECT_EQ(ListDir(dir.Path()).size(), 3u);

  OutFile a, b;
  a.Create(first);
  b.Create(second);
  std::string big(200000, 'a');
  a.Write(big.data(), big.size());
  a.Finish();
  a.Finish();  // once more changes nothing
  b.Put('b');
  FileSet set;
  set.Add(a);
  set.Add(b);
  EXPECT_EQ(ReadFile(first), "old");
  set.Commit();
  EXPECT_EQ(ReadFile(first), big);
  EXPECT_EQ(ReadFile(second), "b");
  EXPECT_EQ(ListDir(dir.Path()),
            (std::vector<std::string>{"alone.txt", "first.txt", "second.txt"}));
}

// A file begun and finished without a write is an empty new version; one
// finished and then dropped leaves the old file.
TEST(OutFileTest, FinishedWithoutAWriteOrDropped) {
  ScratchDir dir;
  const std::string target = dir.File("t.txt");
  WriteFile(target, "old");
  {
    OutFile out;
    out.Create(target);
    out.Finish();
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t.txt"});
  OutFile out;
  out.Create(target);
  out.Finish();
  out.Commit();
  EXPECT_EQ(ReadFile(target), "");
}

// A write that fails when the file is finished ends the run there, and
// the old file stays, without a temporary file beside it.
TEST(OutFileTest, AFailedFinishKeepsTheOldFile) {
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string target = dir.File("t.txt");
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  std::string line = RunAsNobody([&] {
    // Past the limit a write fails (EFBIG) instead of raising SIGXFSZ.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("limit");
    OutFile out;
    out.Create(target);
    out.Write("0123456789abcdef", 16);
    out.Finish();
    return std::string("finished");
  });
  EXPECT_EQ(line, "fatal Runtime error 101 at " + target + ".");
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t.txt"});
}

TEST(OutFileTest, SeekRewritesEarlierBytes) {
  ScratchDir dir;
  OutFile out;
  out.Create(dir.File("x"));
  out.Write("abcdef", 6);
  out.Seek(1);
  out.Write("XY", 2);
  out.Seek(6);
  out.Write("g", 1);
  out.Commit();
  EXPECT_EQ(ReadFile(dir.File("x")), "aXYdefg");
}

TEST(OutFileTest, CreateFailuresHaveTheOldNumbers) {
  ScratchDir dir;
  OutFile out;
  EXPECT_EQ(out.TryCreate(dir.File("nodir/x.his")), 3);
  EXPECT_EQ(out.TryCreate(dir.Path()), 5);
  EXPECT_EQ(CatchFatal([&] { out.Create(dir.File("nodir/x.his")); }).Code(), 3);
}

TEST(OutFileTest, WriteProtectedTargetIsNotReplaced) {
  ScratchDir dir;
  ::chmod(dir.Path().c_str(), 0777);  // the directory would allow a rename
  const std::string target = dir.File("gcomm.his");
  WriteFile(target, "protected");
  ::chmod(target.c_str(), 0444);
  // Writes "new" over the target: 0 or the run-time error number.
  auto replace = [&] {
    OutFile out;
    int code = out.TryCreate(target);
    if (code == 0) {
      out.Write("new", 3);
      code = out.TryCommit();
    }
    return code;
  };
  EXPECT_EQ(RunAsNobody([&] { return std::to_string(replace()); }), "5");
  EXPECT_EQ(ReadFile(target), "protected");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"gcomm.his"});
  // A writable target of the same user is replaced as ever.
  ::chmod(target.c_str(), 0666);
  EXPECT_EQ(RunAsNobody([&] { return std::to_string(replace()); }), "0");
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(OutFileTest, FullDiskIsWriteError) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  OutFile out;
  ASSERT_EQ(out.TryCreate("/dev/full", OutFile::Mode::kDirect), 0);
  out.Write("x", 1);
  EXPECT_EQ(CatchFatal([&] { out.Commit(); }).Code(), 101);
}

// Every fatal error says the side of the run it was raised on: a file read
// is the source, a file or stream written the target, the command line the
// usage, and a check of the program's own its own side unless the caller
// names one.
TEST(FaultSideTest, EachRaisingSiteSaysItsSide) {
  ScratchDir dir;
  WriteFile(dir.File("short.bin"), "abc");
  // A device of our own that is always full, as /dev/full is.
  const std::string full = dir.File("full");
  const bool have_full =
      ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const std::string big(200 * 1024, 'x');
  struct Case {
    const char* what;
    std::function<void()> raise;
    FaultSide side;
    int code;
  } cases[] = {
      {"a read past the end",
       [&] {
         InFile in;
         in.Open(dir.File("short.bin"));
         char bytes[8];
         in.Read(bytes, sizeof bytes);
       },
       FaultSide::kSource, kErrRead},
      {"a file to read that is missing",
       [&] {
         InFile in;
         in.Open(dir.File("missing.bin"));
       },
       FaultSide::kSource, kErrFileNotFound},
      {"a file to write in a missing folder",
       [&] {
         OutFile out;
         out.Create(dir.File("none/out.bin"));
       },
       FaultSide::kTarget, kErrPathNotFound},
      {"a write to a full device",
       [&] {
         OutFile out;
         out.Create(full);
         out.Write(big.data(), big.size());
       },
       FaultSide::kTarget, kErrWrite},
      {"a stream onto a full device",
       [&] {
         struct Fd {
           int fd;
           ~Fd() { ::close(fd); }
         } device{::open(full.c_str(), O_WRONLY | O_CLOEXEC)};
         FdOutStream stream(device.fd, "standard output");
         stream.Write(big);
         stream.Flush();
       },
       FaultSide::kTarget, kErrWrite},
      {"a usage error", [] { UsageError("unknown option --x"); },
       FaultSide::kUsage, kExitUsage},
      {"a value of the wrong kind", [] { InputError(); }, FaultSide::kSource,
       kExitFailure},
      {"a check", [] { FailWith(kExitFailure, "too many"); }, FaultSide::kCheck,
       kExitFailure},
      {"a check that names its side",
       [] { FailWith(kExitFailure, "exists", FaultSide::kTarget); },
       FaultSide::kTarget, kExitFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.what).find("full") != std::string_view::npos &&
        !have_full) {
      continue;  // no device can be made here
    }
    FatalError error = CatchFatal(c.raise);
    EXPECT_EQ(error.Side(), c.side) << error.Line();
    EXPECT_EQ(error.Code(), c.code) << error.Line();
  }
}

// A stream says that its sink failed, so that the frame tells its output
// from the other targets by the stream, not by a name.
TEST(FaultSideTest, AStreamKnowsItFailed) {
  ScratchDir dir;
  const std::string full = dir.File("full");
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device here";
  }
  int fd = ::open(full.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FdOutStream stream(fd, "somewhere");
  stream.Write("text");
  EXPECT_FALSE(stream.Failed());
  FatalError error = CatchFatal([&] { stream.Flush(); });
  ::close(fd);
  EXPECT_TRUE(stream.Failed());
  EXPECT_EQ(error.Location(), "somewhere");
  EXPECT_EQ(error.SystemError(), ENOSPC);
}

}  // namespace
}  // namespace annals
