/*
 * Checks path handling in two ways: splitting, composing and respelling by their text alone, and
 * the lookups against real files in scratch directories. The lookup tests create names in one
 * letter case and ask in another, then compare the full path or the entry returned. They need a
 * file system that tells case apart, since some put names differing only in case side by side.
 */
#include "common/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ScratchDir;
using test::WriteFile;

// In each case the three parts joined give the path back, so nothing is lost in the cut. A dot in
// a folder name does not count: "a.b\c.d.e" has the name "c" and the extension ".d.e".
TEST(SplitPathTest, CutsAtTheLastSeparatorAndTheFirstDot) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"", "", "", ""},
      {"gcomm.his", "", "gcomm", ".his"},
      {"c:\\games\\", "c:\\games\\", "", ""},
      {"c:\\games", "c:\\", "games", ""},
      {"C:GAME.HIS", "C:", "GAME", ".HIS"},
      {"/home/me/old.his", "/home/me/", "old", ".his"},
      {"games/", "games/", "", ""},
      {".dat", "", "", ".dat"},
      {"a.b\\c.d.e", "a.b\\", "c", ".d.e"},
      {"turnhistory.history", "", "turnhistory", ".history"},
      {"mixed/dir\\file", "mixed/dir\\", "file", ""},
  };
  for (const Case& c : cases) {
    PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

TEST(ComposeFileNameTest, FillsEmptyNameAndExtension) {
  EXPECT_EQ(ComposeFileName("", "gcomm", ".his"), "gcomm.his");
  EXPECT_EQ(ComposeFileName("c:\\games\\", "gcomm", ".his"),
            "c:\\games\\gcomm.his");
  EXPECT_EQ(ComposeFileName("old", "gcomm", ".his"), "old.his");
  // Name and extension are filled in separately: an extension alone keeps its place and takes the
  // default name.
  EXPECT_EQ(ComposeFileName(".dat", "gcomm", ".his"), "gcomm.dat");
  EXPECT_EQ(ComposeFileName("old.his", "gcomm", ".his"), "old.his");
  EXPECT_EQ(ComposeFileName("turnhistory.his", "gv", ".his"),
            "turnhistory.his");
}

TEST(HostSpellingTest, DropsDriveAndTurnsBackslashes) {
  EXPECT_EQ(HostSpelling("c:\\games\\gcomm.his"), "/games/gcomm.his");
  // Without a separator after the colon the result is relative, unlike the line above.
  EXPECT_EQ(HostSpelling("C:GAME.HIS"), "GAME.HIS");
  EXPECT_EQ(HostSpelling("games\\x"), "games/x");
  EXPECT_EQ(HostSpelling("/abs/path"), "/abs/path");
  EXPECT_EQ(HostSpelling("1:x"), "1:x");
}

TEST(HostPathTest, FindsOldNamesIgnoringCase) {
  ScratchDir dir;
  ::mkdir(dir.File("Games").c_str(), 0777);
  WriteFile(dir.File("Games/GCOMM.HIS"), "x");
  // Folder and file both differ in case, so the lookup has to correct one component before it can
  // search for the next.
  EXPECT_EQ(HostPathForReading(dir.File("games/gcomm.his")),
            dir.File("Games/GCOMM.HIS"));
  EXPECT_EQ(HostPathForReading(dir.File("GAMES\\Gcomm.His")),
            dir.File("Games/GCOMM.HIS"));
  // A missing file keeps its spelling below the found directory.
  EXPECT_EQ(HostPathForReading(dir.File("games/none.his")),
            dir.File("Games/none.his"));
  // A new file replaces its one case variant, or gets the name as written.
  EXPECT_EQ(HostPathForWriting(dir.File("games/gcomm.his")),
            dir.File("Games/GCOMM.HIS"));
  EXPECT_EQ(HostPathForWriting(dir.File("games/new.his")),
            dir.File("Games/new.his"));
}

TEST(HostPathTest, AmbiguousCaseVariantsAreNotGuessed) {
  ScratchDir dir;
  WriteFile(dir.File("a.his"), "x");
  WriteFile(dir.File("A.HIS"), "y");
  // "A.his" equals neither file exactly and both ignoring case, so it comes back as written,
  // naming a file that does not exist.
  EXPECT_EQ(HostPathForReading(dir.File("A.his")), dir.File("A.his"));
  // An exact name is taken before variants are counted, so the second file does not make it
  // ambiguous.
  EXPECT_EQ(HostPathForReading(dir.File("a.his")), dir.File("a.his"));
}

TEST(FindEntryTest, TakesExactNamesFirstThenOneCaseVariantInTheGivenOrder) {
  constexpr std::string_view kNames[] = {"shiptypes.dbf", "shiptype.dbf"};
  struct Case {
    std::vector<std::string> files;
    std::string found;  // "" for none
    // The position in kNames, not in `files`; it is not checked where `found` is "".
    size_t index;
  } cases[] = {
      {{"shiptypes.dbf", "shiptype.dbf"}, "shiptypes.dbf", 0},
      {{"shiptype.dbf"}, "shiptype.dbf", 1},
      {{"SHIPTYPE.DBF"}, "SHIPTYPE.DBF", 1},
      {{"SHIPTYPES.DBF", "SHIPTYPE.DBF"}, "SHIPTYPES.DBF", 0},
      // An exact name before a case variant of an earlier one.
      {{"SHIPTYPES.DBF", "shiptype.dbf"}, "shiptype.dbf", 1},
      // Two variants of one name tell nothing: the next name is taken.
      {{"SHIPTYPES.DBF", "ShipTypes.dbf", "ShipType.DBF"}, "ShipType.DBF", 1},
      {{"SHIPTYPES.DBF", "ShipTypes.dbf"}, "", 0},
      {{"races.dbf", "shiptypes.dbf.bak"}, "", 0},
  };
  for (const Case& c : cases) {
    // A new directory for each case, as files left from an earlier one would add matches.
    ScratchDir dir;
    ::mkdir(dir.File("Tables").c_str(), 0777);
    std::string what;
    for (const std::string& file : c.files) {
      WriteFile(dir.File("Tables/" + file), "x");
      what += file + " ";
    }
    // The folder itself is found as for reading, in a DOS spelling too.
    std::optional<FoundEntry> found =
        FindEntryForReading(dir.Path() + "/TABLES\\", kNames);
    if (c.found.empty()) {
      // The streamed text is evaluated only when the expectation fails, that is when `found` holds
      // an entry, so an empty result is not dereferenced.
      EXPECT_FALSE(found) << what << found->entry;
      continue;
    }
    // ASSERT and not EXPECT: the test must stop here on an empty result, because the next lines
    // dereference it.
    ASSERT_TRUE(found) << what;
    EXPECT_EQ(found->entry, c.found) << what;
    EXPECT_EQ(found->index, c.index) << what;
  }
  ScratchDir empty;
  // A directory that cannot be opened gives no entry, the same answer as one without a match.
  EXPECT_FALSE(FindEntryForReading(empty.File("missing/"), kNames));
}

}  // namespace
}  // namespace annals
