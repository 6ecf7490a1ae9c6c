/*
 * Runs InFile and OutFile against real files, mostly inside a ScratchDir. The reading tests fill
 * files longer than the 64 KiB buffer with a computed byte pattern, so a position can be checked
 * by the byte found there after a refill. The writing tests follow an OutFile from Create through
 * Write to Commit or destruction, and compare both the target's content and the directory listing,
 * which shows a leftover temporary file. Failures are checked as numbers returned by the Try
 * methods or as a caught FatalError.
 */
#include "common/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "common/fatal.h"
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
  // Since 7 is odd, the byte values repeat only every 256 bytes, so a position wrong by less than
  // that gives a different byte.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
  WriteFile(dir.File("f.bin"), data);
  InFile in;
  in.Open(dir.File("f.bin"));
  char buf[10];
  in.Read(buf, 3);
  EXPECT_EQ(std::string(buf, 3), data.substr(0, 3));
  // The skip counts from the 3 bytes taken, not from what was read ahead: 3 + 100000 = 100003,
  // beyond the first 65536-byte buffer.
  in.Skip(100000);
  EXPECT_EQ(in.Tell(), 100003u);
  EXPECT_EQ(in.Get(), static_cast<unsigned char>(data[100003]));
  in.Seek(199998);
  EXPECT_EQ(in.ReadSome(buf, 10), 2u);
  EXPECT_EQ(in.Get(), -1);
  // Only 5 of the 10 bytes asked for exist. The error names offset 200000, where the data ran out,
  // not 199995, where the read began.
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
  // 257 passes of 255 bytes reach 65535, so with a full first buffer the next pass takes one byte
  // from it and 254 from the refill. The loop stops at 69870, leaving a byte for Get.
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
    // The inner scope destroys `out` before the final checks, so they also show that the
    // destructor leaves a committed target alone.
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
    // More than the buffer holds, so part of it has been written out before the destructor runs
    // without a Commit.
    std::string big(300000, 'x');
    out.Write(big.data(), big.size());
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
}

TEST(OutFileTest, SeekRewritesEarlierBytes) {
  ScratchDir dir;
  OutFile out;
  out.Create(dir.File("x"));
  out.Write("abcdef", 6);
  out.Seek(1);
  out.Write("XY", 2);
  // The second write left the position at 3; without this seek the "g" would replace the "d".
  out.Seek(6);
  out.Write("g", 1);
  out.Commit();
  EXPECT_EQ(ReadFile(dir.File("x")), "aXYdefg");
}

TEST(OutFileTest, CreateFailuresHaveTheOldNumbers) {
  ScratchDir dir;
  OutFile out;
  // One object takes all three attempts, so a failed creation must leave it ready for another.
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
  // Mode 0444 does not hold back a superuser, so the attempt has to run as an ordinary user to be
  // refused.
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
  // The single byte stays in the buffer, so this call succeeds; the device refuses it when Commit
  // flushes.
  out.Write("x", 1);
  EXPECT_EQ(CatchFatal([&] { out.Commit(); }).Code(), 101);
}

}  // namespace
}  // namespace annals
