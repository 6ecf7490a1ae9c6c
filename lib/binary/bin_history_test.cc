/*
 * Writes small histories byte by byte into a scratch folder and checks what BinHistory makes of
 * them. The tests cover the decoding of races, the numbering of names, the rewriting of
 * "names.txt" at Close and the errors for bad input. They compare file contents, inodes and the
 * number of files in the folder to tell a rewritten name list from an untouched one. The last test
 * needs no folder and checks the layout of a race record alone.
 */
#include "binary/bin_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/bin_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// One race record as the bytes of "races.bin".
std::string Record(const test::BinRace& r) { return test::BinRaceBytes(r); }

// Lays out all four files for a test, because the constructor fails when one is missing. Planets
// and ship types are zero bytes that no test here reads; only names and races vary.
class BinHistoryTest : public testing::Test {
 protected:
  void Write(std::string_view names, std::string_view races) {
    WriteFile(dir_.File("names.txt"), names);
    WriteFile(dir_.File("races.bin"), races);
    WriteFile(dir_.File("planets.bin"), std::string(43, '\0'));
    WriteFile(dir_.File("shiptype.bin"), std::string(14, '\0'));
  }
  // The history path of the directory; the name part is ignored.
  std::string Path() const { return dir_.Path() + "/ignored.xyz"; }
  std::vector<std::string> Names(const BinHistory& h) const {
    std::vector<std::string> out;
    // Starts at 1 because entry 0 is the empty name, which has no line in the file.
    for (int k = 1; k < h.Names().Count(); ++k) {
      out.emplace_back(h.Names().NameAt(k));
    }
    return out;
  }
  // Writing a new file and putting it in place changes the inode even when the text is the same,
  // which a comparison of contents would not show.
  ino_t Inode(const std::string& file) const {
    struct stat st;
    EXPECT_EQ(::stat(dir_.File(file).c_str(), &st), 0);
    return st.st_ino;
  }

  ScratchDir dir_;
};

TEST_F(BinHistoryTest, DecodesEveryFieldOfARecord) {
  Write("Foo\r\nBar\r\n", Record({.turn = 200,
                                  .name = 2,
                                  .drive = 350,
                                  .weapons = -250,
                                  .shields = 0,
                                  .cargo = 1,
                                  .population = 123456789,
                                  .industry = -7,
                                  .planets = -3,
                                  .relations = 2,
                                  .votes = 100000,
                                  .spare = 0xEE}));
  BinHistory h(Path());
  ASSERT_TRUE(h.HasRace());
  RaceRecord r;
  // Set to true so that the check below proves ReadRace clears it.
  r.Full = true;
  h.ReadRace(r);
  EXPECT_EQ(h.Turn, 200);  // the turn byte is unsigned
  EXPECT_EQ(r.Name, "Bar");
  EXPECT_EQ(r.Drive, 3.5L);
  EXPECT_EQ(r.Weapons, -2.5L);
  EXPECT_EQ(r.Shields, 0.0L);
  EXPECT_EQ(r.Cargo, 1.0L / 100.0L);
  EXPECT_EQ(r.Population, 123456789.0L / 100.0L);
  // Exact comparison holds because -7 and 100 are exact and their quotient is rounded once, just
  // as the literal is.
  EXPECT_EQ(r.Industry, -0.07L);
  EXPECT_EQ(r.Planets, -3);
  EXPECT_EQ(r.Relations, 2);
  EXPECT_EQ(r.Votes, 1000.0L);
  EXPECT_FALSE(r.Full);
  EXPECT_FALSE(h.HasRace());
}

TEST_F(BinHistoryTest, TrailingPartialRecordIsNeverRead) {
  // A race takes 27 bytes, so 26 is the longest tail that is still not a record.
  for (size_t extra : {0, 1, 5, 26}) {
    Write("Foo\r\n", Record({.turn = 1}) + Record({.turn = 2}) +
                         std::string(extra, '\x01'));
    BinHistory h(Path());
    RaceRecord r;
    std::vector<int> turns;
    while (h.HasRace()) {
      h.ReadRace(r);
      turns.push_back(h.Turn);
    }
    EXPECT_EQ(turns, (std::vector<int>{1, 2})) << extra;
    h.Close();
  }
}

TEST_F(BinHistoryTest, NameNumberZeroIsTheEmptyName) {
  Write("Foo\r\n", Record({.name = 0}));
  BinHistory h(Path());
  RaceRecord r;
  // A lookup that left the field alone for number 0 would show this text.
  r.Name = "stale";
  h.ReadRace(r);
  EXPECT_EQ(r.Name, "");
}

TEST_F(BinHistoryTest, NameNumberOutsideTheListIsError213) {
  // With one name loaded, 2 is the first number past the list, -1 lies below it and 32767 is the
  // largest the field can hold.
  for (int number : {2, -1, 32767}) {
    Write("Foo\r\n", Record({.name = 1}) + Record({.name = number}));
    BinHistory h(Path());
    RaceRecord r;
    h.ReadRace(r);
    try {
      h.ReadRace(r);
      ADD_FAILURE() << number;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.Code(), kErrRange) << number;
      // The first record is good and 27 bytes long, so the offset must be the start of the second,
      // not the position after it.
      EXPECT_NE(e.Line().find("races.bin, offset 27"), std::string::npos)
          << e.Line();
    }
  }
}

// Loading "names.txt" and writing it back at close.
TEST_F(BinHistoryTest, LoadsAndRewritesTheNameList) {
  // Longer than the 255 characters that are kept, so the case below shows the cut both in the list
  // and in the file.
  std::string long_line(300, 'L');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::string written;
  } cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
      {"LF", "A\nB\n", {"A", "B"}, "A\r\nB\r\n"},
      {"CR", "A\rB\r", {"A", "B"}, "A\r\nB\r\n"},
      {"mixed", "A\nB\r\nC\rD", {"A", "B", "C", "D"}, "A\r\nB\r\nC\r\nD\r\n"},
      {"LF CR is two ends", "A\n\rB", {"A", "B"}, "A\r\nB\r\n"},
      {"empty lines", "\r\nA\r\n\r\n\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
      {"repeats",
       "A\r\nB\r\nA\r\nB\r\nC\r\n",
       {"A", "B", "C"},
       "A\r\nB\r\nC\r\n"},
      {"no last line end", "A\r\nB", {"A", "B"}, "A\r\nB\r\n"},
      {"byte 26 ends the text", "A\r\nB\032C\r\n", {"A", "B"}, "A\r\nB\r\n"},
      {"byte 26 after a line end", "A\r\n\x1a", {"A"}, "A\r\n"},
      {"long line cut to 255",
       "A\r\n" + long_line + "\r\nB\r\n",
       {"A", long_line.substr(0, 255), "B"},
       "A\r\n" + long_line.substr(0, 255) + "\r\nB\r\n"},
      {"blanks are names",
       " \r\nA \r\nA\r\n",
       {" ", "A ", "A"},
       " \r\nA \r\nA\r\n"},
      {"empty file", "", {}, ""},
      {"only line ends", "\r\n\n\r", {}, ""},
  };
  for (const Case& c : cases) {
    Write(c.text, "");
    BinHistory h(Path());
    EXPECT_EQ(Names(h), c.names) << c.what;
    h.Close();
    EXPECT_EQ(ReadFile(dir_.File("names.txt")), c.written) << c.what;
    // Just the four files of the history: a temporary file left behind by the rewrite would make
    // five.
    EXPECT_EQ(test::ListDir(dir_.Path()).size(), 4u) << c.what;
  }
}

// The empty line and the second A take no number, so C, on the fifth line, is number 3.
TEST_F(BinHistoryTest, NumbersFollowTheKeptLines) {
  Write("A\r\n\r\nB\r\nA\r\nC\r\n",
        Record({.name = 1}) + Record({.name = 2}) + Record({.name = 3}));
  BinHistory h(Path());
  RaceRecord r;
  std::vector<std::string> read;
  while (h.HasRace()) {
    h.ReadRace(r);
    read.push_back(r.Name.Str());
  }
  EXPECT_EQ(read, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(BinHistoryTest, CleanNameListIsNotTouched) {
  Write("A\r\nB\r\n", "");
  ino_t before = Inode("names.txt");
  // The temporary object is gone at the end of this statement, before the inode is looked at.
  BinHistory(Path()).Close();
  EXPECT_EQ(Inode("names.txt"), before);

  // The same text with one flaw is rewritten (a new file is put in place).
  for (std::string text : {"A\r\nB\n", "A\r\nB", "A\r\nB\r\n\r\n",
                           "A\r\nB\r\nA\r\n", "A\r\nB\r\n\x1a"}) {
    Write(text, "");
    // Taken again after each Write, so that only what Close does can account for a difference.
    before = Inode("names.txt");
    BinHistory(Path()).Close();
    EXPECT_NE(Inode("names.txt"), before) << text;
    EXPECT_EQ(ReadFile(dir_.File("names.txt")), "A\r\nB\r\n") << text;
  }
}

TEST_F(BinHistoryTest, NameListIsKeptWithoutClose) {
  // Has LF ends, a repeat, an empty line and no last line end, so Close would have rewritten it.
  Write("A\nA\n\nB", Record({.name = 1}));
  {
    // The inner block destroys the history before the file is checked.
    BinHistory h(Path());
    RaceRecord r;
    h.ReadRace(r);
  }
  EXPECT_EQ(ReadFile(dir_.File("names.txt")), "A\nA\n\nB");
  EXPECT_EQ(test::ListDir(dir_.Path()).size(), 4u);
}

TEST_F(BinHistoryTest, EveryFileMustExist) {
  for (const char* missing :
       {"names.txt", "races.bin", "planets.bin", "shiptype.bin"}) {
    // Puts back the file removed in the round before. The LF end makes the list one that Close
    // would rewrite, so the check below would notice a write.
    Write("A\n", Record({}));
    ASSERT_EQ(::unlink(dir_.File(missing).c_str()), 0);
    try {
      BinHistory h(Path());
      ADD_FAILURE() << missing;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.Code(), kErrFileNotFound) << missing;
      EXPECT_EQ(e.Line(),
                "Runtime error 002 at " + dir_.Path() + "/" + missing + ".");
    }
    // The name list is read before the record files are opened, and a
    // failed open leaves it as it was.
    if (std::string(missing) != "names.txt") {
      EXPECT_EQ(ReadFile(dir_.File("names.txt")), "A\n");
    }
  }
}

TEST_F(BinHistoryTest, TooManyNamesIsError214) {
  std::string text;
  // Together with the empty name at entry 0 these make one entry more than kMaxEntries.
  for (int k = 1; k <= NameList::kMaxEntries; ++k) {
    text += "Race" + std::to_string(k) + "\r\n";
  }
  Write(text, "");
  try {
    BinHistory h(Path());
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Code(), kErrOverflow);
  }
  // The constructor threw, so no Close ran and the file keeps its text.
  EXPECT_EQ(ReadFile(dir_.File("names.txt")), text);
}

// Compares the encoded bytes with a layout spelled out field by field, so that a mistake made
// alike in encoding and decoding cannot pass. The widths add up to 27: three single bytes, six of
// two bytes and three of four.
TEST(BinRaceRecordTest, SizeAndRoundTrip) {
  EXPECT_EQ(BinRaceRecord::kEncodedLength, 27);
  BinRaceRecord r;
  r.turn = 255;
  r.name_number = -2;
  r.drive = -32768;
  // Written as a difference because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  r.population = -2147483647 - 1;
  r.votes = 2147483647;
  r.relations = 7;
  r.spare = 9;
  uint8_t bytes[BinRaceRecord::kEncodedLength];
  r.EncodeTo(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof bytes),
            Bytes()
                .U8(255)
                .I16(-2)
                .I16(-32768)
                .I16(0)
                .I16(0)
                .I16(0)
                .I32(-2147483647 - 1)
                .I32(0)
                .I16(0)
                .U8(7)
                .I32(2147483647)
                .U8(9)
                .Str());
  BinRaceRecord back = BinRaceRecord::DecodeFrom(bytes);
  EXPECT_EQ(back.population, r.population);
  EXPECT_EQ(back.votes, r.votes);
  EXPECT_EQ(back.name_number, -2);
}

}  // namespace
}  // namespace annals
