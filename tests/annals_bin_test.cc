// End-to-end tests of `annals /Fbin` over binary histories: the listing, the
// name list with its rewrite at close, and failures. The four files are
// written byte by byte here.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "testing/bin_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::Crlf;
using test::ListingHeader;
using test::ListingOf;
using test::ReadFile;
using test::RunBinary;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

using Stored = test::BinRace;

std::string Record(const Stored& s) { return test::BinRaceBytes(s); }
std::string Records(const std::vector<Stored>& records) {
  return test::BinRaceBytes(records);
}

// Lines of Foo's fixture race, whose planets hold the turn.
std::string FooLine(int turn) {
  // The turn fills the planets column as well, so a record matches this line only if its .planets
  // equals its turn; the other columns are the values a BinRace has when a test leaves them unset.
  return std::to_string(turn) + " 1.00 2.00 3.00 4.00 100.00 50.00 " +
         std::to_string(turn) + " P 0.50";
}

// googletest builds a new fixture for each test, so histories never leak from one test to the
// next. A test lays out the four files with WriteHistory, starts the program with Run, and reads
// names.txt back with Names, because a run may replace that file.
class AnnalsBinTest : public testing::Test {
 protected:
  // A binary history in the sub-directory `dir` of the scratch directory.
  void WriteHistory(std::string_view names, std::string_view races,
                    const std::string& dir = "h") {
    ::mkdir(dir_.File(dir).c_str(), 0777);
    // The result of mkdir is ignored: it fails when the directory is there already, as for "." or
    // a second call in one test. It makes one level only, so "h" must be written before "h/sub".
    WriteFile(dir_.File(dir + "/names.txt"), names);
    WriteFile(dir_.File(dir + "/races.bin"), races);
    // No expected listing depends on the contents of these two files, but both must exist: without
    // either one the run ends with error 002.
    WriteFile(dir_.File(dir + "/planets.bin"), std::string(43 * 2, '\0'));
    WriteFile(dir_.File(dir + "/shiptype.bin"), std::string(14, '\0'));
  }
  RunResult Run(std::vector<std::string> args, RunOptions options = {}) {
    // The format switch goes first, so tests pass just the path switch, race name and turns. The
    // working directory is set here too and replaces one given in `options`.
    args.insert(args.begin(), "/Fbin");
    options.cwd = dir_.Path();
    return RunBinary("annals", args, options);
  }
  std::string Names(const std::string& dir = "h") {
    return ReadFile(dir_.File(dir + "/names.txt"));
  }
  struct stat Stat(const std::string& file) {
    struct stat st {};
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. After a
    // failed call the caller gets the zeroed struct.
    EXPECT_EQ(::stat(dir_.File(file).c_str(), &st), 0) << file;
    return st;
  }

  ScratchDir dir_;
};

// Races are stored by name number, so the numbering rule decides which records are Foo's: those
// with number 2. The record with number 0 is passed over without an error, and so are the five
// bytes of an incomplete record at the end.
TEST_F(AnnalsBinTest, ListsTheRaceAndCleansTheNameList) {
  // Names: Bar 1, Foo 2, Baz 3; the empty line and the repeat take no number.
  WriteHistory("Bar\r\n\r\nFoo\r\nBar\r\nBaz\r\n",
               Records({
                   {.turn = 1, .name = 2, .planets = 1},
                   {.turn = 1, .name = 1},
                   {.turn = 2, .name = 3},
                   {.turn = 2,
                    .name = 2,
                    .drive = 350,
                    .weapons = -250,
                    .shields = 0,
                    .cargo = 1,
                    .population = -123456789,
                    .industry = 0,
                    .planets = -4,
                    .relations = 2,
                    .votes = -1},
                   {.turn = 3, .name = 0},
                   {.turn = 255, .name = 2, .planets = 255, .relations = 1},
                   {.turn = 2, .name = 2, .planets = 2, .relations = 7},
               }) + "\x02\x02\x00\x00\x00");  // a trailing partial record
  RunResult r = Run({"/Ih/", "Foo"});
  EXPECT_EQ(r.exit_code, 0);
  // The integers are hundredths: drive 350 prints as 3.50, cargo 1 as 0.01 and population
  // -123456789 as -1234567.89. Relations 0, 1 and 2 print as P, W and "-", and 7 as "?". Turn 255
  // stays positive, while planets may be negative.
  EXPECT_EQ(r.out,
            ListingOf("Foo", {FooLine(1),
                              "2 3.50 -2.50 0.00 0.01 -1234567.89 0.00 -4 - "
                              "-0.01",
                              "255 1.00 2.00 3.00 4.00 100.00 50.00 255 W 0.50",
                              "2 1.00 2.00 3.00 4.00 100.00 50.00 2 ? 0.50"}));
  // Removing the empty line and the repeat keeps the numbers in races.bin valid, because neither
  // had taken a number: Foo is still 2 and Baz still 3.
  EXPECT_EQ(Names(), "Bar\r\nFoo\r\nBaz\r\n");
}

// Matching is exact, so "foo" and "Foo " get numbers 2 and 3 of their own, and "Fo" lists nothing.
TEST_F(AnnalsBinTest, TurnRangeAndNameMatching) {
  WriteHistory("Foo\r\nfoo\r\nFoo \r\n", Records({{.turn = 5, .planets = 5},
                                                  {.turn = 0, .planets = 0},
                                                  {.turn = 9, .planets = 9},
                                                  {.turn = 7, .name = 2},
                                                  {.turn = 7, .name = 3},
                                                  {.turn = 200, .planets = 200},
                                                  {.turn = 5, .planets = 5}}));
  // Both bounds are inclusive and the lines stay in file order, repeats included. A start of 5
  // drops only turn 0; 9 to 5 is empty. "abc" counts as 0 and "$C8" is hexadecimal 200, so that
  // last range takes in all five records.
  const struct {
    std::vector<std::string> args;
    std::vector<int> turns;
  } cases[] = {
      {{"Foo"}, {5, 0, 9, 200, 5}},
      {{"Foo", "5"}, {5, 9, 200, 5}},
      {{"Foo", "5", "9"}, {5, 9, 5}},
      {{"Foo", "9", "5"}, {}},
      {{"Foo", "0", "0"}, {0}},
      {{"Foo", "201"}, {}},
      {{"Foo", "abc", "$C8"}, {5, 0, 9, 200, 5}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"/Ih\\"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> lines;
    for (int t : c.turns) lines.push_back(FooLine(t));
    EXPECT_EQ(Run(args).out, ListingOf("Foo", lines)) << c.args.size();
  }
  RunResult lower = Run({"/Ih\\", "foo"});
  EXPECT_EQ(lower.out,
            ListingOf("foo", {"7 1.00 2.00 3.00 4.00 100.00 50.00 2 P 0.50"}));
  EXPECT_EQ(Run({"/Ih\\", "Fo"}).out, ListingOf("Fo", {}));
}

// Each of the three histories has its own turn, so the listed line tells which directory was read.
// Without a trailing separator the last part is taken as a file name and dropped: "/Ih" reads the
// current directory (turn 3), "/Ih/" reads h (turn 1). That holds for "sub.his" even though a
// directory of that name exists.
TEST_F(AnnalsBinTest, UsesOnlyTheDirectoryOfThePath) {
  WriteHistory("Foo\r\n", Record({.turn = 1, .planets = 1}), "h");
  WriteHistory("Foo\r\n", Record({.turn = 2, .planets = 2}), "h/sub");
  ::mkdir(dir_.File("h/sub.his").c_str(), 0777);
  WriteHistory("Foo\r\n", Record({.turn = 3, .planets = 3}), ".");
  // The scratch path is absolute, so this gives a drive letter followed by a rooted path with
  // backslashes.
  std::string dos = "C:" + dir_.Path() + "/h/";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  const struct {
    std::string path;
    int turn;
  } cases[] = {
      {"", 3},
      {"/Ih", 3},
      {"/Ih/", 1},
      {"/Ih/names", 1},
      {"/Ih\\sub.his", 1},
      {"/Ih/sub/", 2},
      {"/I" + dos, 1},
      {"/I" + dos + "sub\\x.y", 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    if (!c.path.empty()) args.push_back(c.path);
    args.push_back("Foo");
    EXPECT_EQ(Run(args).out, ListingOf("Foo", {FooLine(c.turn)})) << c.path;
  }
}

TEST_F(AnnalsBinTest, FindsAndRewritesFilesWhateverTheirLetterCase) {
  ::mkdir(dir_.File("G").c_str(), 0777);
  // The repeat and the bare line feeds force a rewrite. It must land on the spelling found on
  // disk: the directory listing below would show a second "names.txt" or a leftover temporary
  // file.
  WriteFile(dir_.File("G/NAMES.TXT"), "Foo\nFoo\n");
  WriteFile(dir_.File("G/Races.Bin"), Record({.planets = 1}));
  WriteFile(dir_.File("G/PLANETS.BIN"), "");
  WriteFile(dir_.File("G/shipType.bin"), "");
  RunResult r = Run({"/Ig\\", "Foo"});
  EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(1)}));
  EXPECT_EQ(ReadFile(dir_.File("G/NAMES.TXT")), "Foo\r\n");
  EXPECT_EQ(test::ListDir(dir_.File("G")),
            (std::vector<std::string>{"NAMES.TXT", "PLANETS.BIN", "Races.Bin",
                                      "shipType.bin"}));
}

TEST_F(AnnalsBinTest, LineEndsOfTheNameList) {
  // CR, LF and CRLF all end a line, and the last line may lack an end. The octal escape \032 is
  // byte 26; a hexadecimal one would swallow the "Ba" of "Baz" as further digits.
  const char* texts[] = {
      "Bar\r\nFoo\r\n", "Bar\nFoo\n",       "Bar\rFoo\r",
      "Bar\rFoo",       "Bar\n\rFoo\r\n\n", "Bar\r\nFoo\032Baz\r\n",
  };
  for (const char* text : texts) {
    // The first run fails on purpose at name number 3, after Foo's line is out. The history is
    // then written again with a valid record, so the same text is also seen through a successful
    // close.
    WriteHistory(text, Records({{.name = 2, .planets = 1}, {.name = 3}}));
    RunResult r = Run({"/Ih/", "Foo"});
    // Without a third name the second record's number is out of range,
    // which also shows that byte 26 ended the text.
    EXPECT_EQ(r.exit_code, 213) << text;
    std::string listed =
        ListingHeader("Foo") + FooLine(1) +
        "\r\nRuntime error 213 at h/races.bin, offset 27, name number 3.\r\n";
    EXPECT_EQ(r.out, listed) << text;
    EXPECT_EQ(Names(), text) << "a failed run keeps the file";

    WriteHistory(text, Record({.name = 2, .planets = 1}));
    r = Run({"/Ih/", "Foo"});
    EXPECT_EQ(r.exit_code, 0) << text;
    EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(1)})) << text;
    EXPECT_EQ(Names(), "Bar\r\nFoo\r\n") << text;
  }
}

TEST_F(AnnalsBinTest, CleanNameListIsNotTouched) {
  WriteHistory("Bar\r\nFoo\r\n", Record({.name = 2, .planets = 1}));
  // A modification time far in the past makes a rewrite visible even if it happens within the same
  // second as the setup.
  struct timeval old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(dir_.File("h/names.txt").c_str(), old_times), 0);
  struct stat before = Stat("h/names.txt");
  RunResult r = Run({"/Ih/", "Foo"});
  EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(1)}));
  struct stat after = Stat("h/names.txt");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);

  // One flaw, and the file is replaced.
  WriteHistory("Bar\r\nFoo\n", Record({.name = 2, .planets = 1}));
  // The state is taken again because WriteHistory has just written the file. A changed inode shows
  // that the list is replaced by a new file, not overwritten in place.
  before = Stat("h/names.txt");
  EXPECT_EQ(Run({"/Ih/", "Foo"}).exit_code, 0);
  EXPECT_NE(Stat("h/names.txt").st_ino, before.st_ino);
  EXPECT_EQ(Names(), "Bar\r\nFoo\r\n");
}

TEST_F(AnnalsBinTest, MissingFileEndsTheRunAfterTheHeader) {
  for (const char* missing :
       {"planets.bin", "names.txt", "races.bin", "shiptype.bin"}) {
    // The history is laid out anew in each round, since the previous round deleted one file. The
    // name list has an empty line and a repeat, so an unwanted rewrite after the failure would
    // change it.
    WriteHistory("Foo\n\nFoo\n", Record({}));
    ASSERT_EQ(::unlink(dir_.File(std::string("h/") + missing).c_str()), 0);
    RunResult r = Run({"/Ih/", "Foo"});
    EXPECT_EQ(r.exit_code, 2) << missing;
    EXPECT_EQ(r.out, Crlf("Race Foo History\n\nT D W S C P I # R V\n"
                          "Runtime error 002 at h/" +
                          std::string(missing) + ".\n"));
    if (std::string(missing) != "names.txt") {
      EXPECT_EQ(Names(), "Foo\n\nFoo\n");
    }
  }
  // A missing directory gives error 3, not the 2 of a missing file.
  RunResult r = Run({"/Inowhere/", "Foo"});
  EXPECT_EQ(r.exit_code, 3);
}

// With one name the valid numbers end at 1, so 2 is just past the list and -1 shows that the
// number is signed. The first record is already listed, the third is never reached, and the name
// list stays as it was.
TEST_F(AnnalsBinTest, BadNameNumberIsError213) {
  for (int number : {2, -1}) {
    WriteHistory("Foo\n\n",
                 Records({{.planets = 1}, {.name = number}, {.planets = 3}}));
    RunResult r = Run({"/Ih/", "Foo"});
    EXPECT_EQ(r.exit_code, 213);
    EXPECT_EQ(r.out, ListingHeader("Foo") + FooLine(1) +
                         "\r\nRuntime error 213 at h/races.bin, "
                         "offset 27, name number " +
                         std::to_string(number) + ".\r\n");
    EXPECT_EQ(Names(), "Foo\n\n");
  }
}

TEST_F(AnnalsBinTest, TooManyNamesIsError214) {
  std::string names;
  // The loop stops at R16379; with entry 0 that makes 16380 entries, the most the list takes.
  for (int k = 1; k < 16380; ++k) names += "R" + std::to_string(k) + "\n";
  // 16379 names fill the list with its entry 0; repeats still fit.
  WriteHistory(names + "R1\nR16379\n\n", Record({.name = 16379}));
  RunResult r = Run({"/Ih/", "R16379"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("Runtime"), std::string::npos);
  // The leading line break ties the match to the start of a line, so the 1 is the whole turn.
  EXPECT_NE(r.out.find("\r\n1 1.00 2.00"), std::string::npos) << r.out;

  // This is name 16380, one too many. The run fails with the header already printed and leaves
  // names.txt unchanged.
  names += "One more\n";
  WriteHistory(names, Record({.name = 1}));
  r = Run({"/Ih/", "R1"});
  EXPECT_EQ(r.exit_code, 214);
  EXPECT_EQ(r.out.substr(0, 40).find("Race R1 History"), 0u);
  EXPECT_NE(r.out.find("\r\nRuntime error 214 at h/names.txt"),
            std::string::npos)
      << r.out.substr(0, 200);
  EXPECT_EQ(Names(), names);
}

TEST_F(AnnalsBinTest, FailedRewriteKeepsTheNameList) {
  // An unprivileged run in a directory it may not write to.
  WriteHistory("Foo\nFoo\n", Record({.planets = 1}));
  // Mode 0555 forbids creating files in the directory. Root would pass this check, hence the
  // unprivileged run.
  ASSERT_EQ(::chmod(dir_.File("h").c_str(), 0555), 0);
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult r = Run({"/Ih/", "Foo"}, unprivileged);
  EXPECT_EQ(r.exit_code, 5);
  // The rewrite comes at close, after the whole listing, so Foo's line is complete before the
  // error.
  EXPECT_EQ(r.out, ListingHeader("Foo") + FooLine(1) +
                       "\r\nRuntime error 005 at h/names.txt.\r\n");
  EXPECT_EQ(Names(), "Foo\nFoo\n");
  // Four entries mean that the failed rewrite left no temporary file behind.
  EXPECT_EQ(test::ListDir(dir_.File("h")).size(), 4u);

  // A clean list needs no writing, so the same run succeeds.
  ASSERT_EQ(::chmod(dir_.File("h").c_str(), 0777), 0);
  WriteFile(dir_.File("h/names.txt"), "Foo\r\n");
  ASSERT_EQ(::chmod(dir_.File("h").c_str(), 0555), 0);
  r = Run({"/Ih/", "Foo"}, unprivileged);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, ListingOf("Foo", {FooLine(1)}));
  ::chmod(dir_.File("h").c_str(), 0777);
}

}  // namespace
}  // namespace annals
