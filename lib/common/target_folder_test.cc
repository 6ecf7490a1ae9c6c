/*
 * Runs the folder and output-file helpers against scratch directories. The cases cover how a
 * folder and a file name are joined, when a target folder is taken or made and whether it outlives
 * the run, the fatal error raised when it cannot be had, and how the file an output replaces is
 * found.
 */
#include "common/target_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/fatal.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::FileExists;
using test::RunAsNobody;
using test::ScratchDir;
using test::WriteFile;

TEST(TargetFolderTest, AFileInAFolderHasOneSeparatorBefore) {
  struct Case {
    std::string folder, path;
  } cases[] = {
      {"out", "out/f.html"},
      {"out/", "out/f.html"},
      {"c:\\out\\", "c:\\out\\f.html"},
      {"", "f.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InFolder(c.folder, "f.html"), c.path) << c.folder;
  }
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(TargetFolderTest, AFolderThereIsTakenAMissingOneMadeForTheRun) {
  ScratchDir dir;
  {
    // The block bounds the life of `made`: it is destroyed without Keep, and the folder made
    // through it is expected to be gone by the check after the block.
    NewFolder made;
    PrepareTargetFolder(dir.Path(), made, "cannot write ", "note");
    PrepareTargetFolder(dir.File("new"), made, "cannot write ", "note");
    EXPECT_TRUE(IsFolder(dir.File("new")));
  }
  EXPECT_FALSE(FileExists(dir.File("new")));  // the run did not succeed
  NewFolder kept;
  PrepareTargetFolder(dir.File("kept/"), kept, "cannot write ", "note");
  kept.Keep();
  EXPECT_TRUE(IsFolder(dir.File("kept")));
}

TEST(TargetFolderTest, AFolderThatCannotBeHadEndsTheRunNamingIt) {
  ScratchDir dir;
  // A plain file stands where a folder is wanted. "ro" (0555) can be entered but not written, and
  // its parent is set to 0755 so that another user can reach it.
  WriteFile(dir.File("file"), "");
  ::mkdir(dir.File("ro").c_str(), 0555);
  ::chmod(dir.Path().c_str(), 0755);
  struct Case {
    std::string folder, words, message;
  } cases[] = {
      {dir.File("file"), "cannot write ",
       "cannot write into " + dir.File("file") + ": not a folder (note)"},
      {dir.File("no/such/"), "Cannot write ",
       "Cannot write into " + dir.File("no/such/") + ": no such folder " +
           dir.File("no/") +
           " (the folder -o names is made, not the folders above it)"},
  };
  for (const Case& c : cases) {
    NewFolder made;
    FatalError error = CatchFatal(
        [&] { PrepareTargetFolder(c.folder, made, c.words, "note"); });
    EXPECT_EQ(error.Line(), c.message);
    EXPECT_EQ(error.Side(), FaultSide::kTarget);
    EXPECT_EQ(error.Code(), kExitFailure);
  }
  // Permission bits hold for an unprivileged user only.
  std::string ro = dir.File("ro/pages");
  for (std::string_view words : {"cannot write ", "Cannot write "}) {
    // The message about making the folder takes its capital from the words passed in.
    std::string first = words[0] == 'C' ? "C" : "c";
    EXPECT_EQ(
        RunAsNobody([&] {
          // The result "made" would show that no fatal error was raised.
          NewFolder made;
          PrepareTargetFolder(ro, made, words, "note");
          return std::string("made");
        }),
        "fatal " + first + "annot make the folder " + ro + ": access denied");
  }
}

TEST(TargetFolderTest, TheFileReplacedIsFoundInAnyLetterCase) {
  ScratchDir dir;
  WriteFile(dir.File("GCOMM.HIS"), "old");
  OutFile same, other, none;
  same.Create(dir.File("GCOMM.HIS"));
  // Differs from the file on disk in case alone; the name found must still be the spelling on
  // disk.
  other.Create(dir.File("gcomm.his"));
  none.Create(dir.File("races.bin"));
  for (const OutFile* file : {&same, &other}) {
    std::optional<ReplacedFile> found = FileReplaced(*file);
    ASSERT_TRUE(found) << file->Name();
    EXPECT_EQ(found->name, dir.File("GCOMM.HIS"));
    EXPECT_EQ(found->host, dir.File("GCOMM.HIS"));
  }
  EXPECT_FALSE(FileReplaced(none));
  same.Abandon();
  other.Abandon();
  none.Abandon();
}

}  // namespace
}  // namespace annals
