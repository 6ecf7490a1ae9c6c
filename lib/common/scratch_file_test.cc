#include "common/scratch_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ListDir;
using test::ScratchDir;
using test::WriteFile;

// Bytes written in pieces of every size, small and larger than the buffer,
// come back as they went in, in pieces of other sizes; the file lies
// hidden beside the target while open, and goes when closed or destroyed,
// the target untouched.
TEST(ScratchFile, GivesBackWhatWasWrittenAndLeavesNothing) {
  ScratchDir dir;
  WriteFile(dir.File("gv.his"), "old history");
  std::string data;
  for (size_t i = 0; data.size() < 1'300'000; ++i) {
    data += static_cast<char>(i * 131 % 251);
  }
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    auto scratch = std::make_unique<ScratchFile>();
    ASSERT_TRUE(scratch->Begin(dir.File("gv.his")));
    const size_t pieces[] = {1, 7, 33, 300'000, 0, 4096, 700'000};
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
      const size_t n =
          std::min(pieces[i % std::size(pieces)], data.size() - at);
      ASSERT_TRUE(scratch->Write(data.data() + at, n));
      at += n;
    }
    EXPECT_EQ(ListDir(dir.Path()).size(), 2u);
    ASSERT_TRUE(scratch->Rewind());
    std::string back(data.size(), '\0');
    const size_t reads[] = {33, 262'144, 5, 100'000};
    at = 0;
    for (size_t i = 0; at < back.size(); ++i) {
      const size_t n = std::min(reads[i % std::size(reads)], back.size() - at);
      ASSERT_TRUE(scratch->Read(back.data() + at, n));
      at += n;
    }
    EXPECT_EQ(back, data);
    char more;
    EXPECT_FALSE(scratch->Read(&more, 1));
    if (destroy) {
      scratch.reset();
    } else {
      scratch->Close();
      EXPECT_FALSE(scratch->IsOpen());
    }
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"gv.his"});
    EXPECT_EQ(test::ReadFile(dir.File("gv.his")), "old history");
  }
}

// Where no file can be had beside the target, Begin says so: the caller
// does without. A named pipe is not opened (that would wait for a reader).
TEST(ScratchFile, NoneBesideAPipeOrInAMissingFolder) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  ScratchFile scratch;
  EXPECT_FALSE(scratch.Begin(dir.File("pipe")));
  EXPECT_FALSE(scratch.Begin(dir.File("none/gv.his")));
  EXPECT_FALSE(scratch.IsOpen());
  EXPECT_FALSE(scratch.Write("x", 1) && scratch.Rewind());
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"pipe"});
}

}  // namespace
}  // namespace annals

namespace annals {
namespace {

// A file of no name in $TMPDIR: nothing of it there, read back at any
// offset and in order, and reachable by its path while open.
TEST(ScratchFile, OneOfNoNameIsReadBackAtAnyOffset) {
  test::ScratchDir dir;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", dir.Path().c_str(), 1);
  ScratchFile scratch;
  const bool begun = scratch.BeginUnnamed();
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(begun);
  std::string data;
  for (size_t i = 0; data.size() < 600'000; ++i) {
    data += static_cast<char>(i * 7 % 253);
  }
  ASSERT_TRUE(scratch.Write(data.data(), data.size()));
  EXPECT_TRUE(test::ListDir(dir.Path()).empty());
  ASSERT_TRUE(scratch.Rewind());
  EXPECT_EQ(scratch.Size(), data.size());
  for (size_t offset : {size_t{500'000}, size_t{3}, size_t{262'140}}) {
    std::string piece(1000, '\0');
    ASSERT_TRUE(scratch.ReadAt(offset, piece.data(), piece.size()));
    EXPECT_EQ(piece, data.substr(offset, 1000)) << offset;
  }
  char past[2];
  EXPECT_FALSE(scratch.ReadAt(data.size() - 1, past, 2));
  EXPECT_EQ(test::ReadFile(scratch.ProcPath()), data);
  std::string all(data.size(), '\0');
  ASSERT_TRUE(scratch.Read(all.data(), all.size()));
  EXPECT_EQ(all, data);
  scratch.Close();
  EXPECT_TRUE(test::ListDir(dir.Path()).empty());
}

}  // namespace
}  // namespace annals
