// The reading side of turn reports: line ends, the end of the text, long
// lines, and race lines read back into records.

#include "report/txt_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal.h"
#include "report/txt_history.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ScratchDir;
using test::WriteFile;

std::vector<std::string> ReadLines(const std::string& bytes) {
  ScratchDir dir;
  std::string path = dir.File("in.txt");
  WriteFile(path, bytes);
  TxtHistory text;
  text.OpenRead(path);
  std::vector<std::string> lines;
  std::string line;
  while (text.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(text.ReadLine(line)) << "the end stays the end";
  text.Close();
  return lines;
}

TEST(TxtReaderTest, LineEndsAndTheEndOfTheText) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"\r\n\r\n", {"", ""}},
      {"\n\r", {"", ""}},  // LF then CR: two line ends
      {"a\r\n\x1A"
       "b\r\n",
       {"a"}},
      {"ab\x1A"
       "cd",
       {"ab"}},
      {"\x1A"
       "a",
       {}},
      {"a\r\x1A", {"a"}},
      {"a\r", {"a"}},
      {"  \t \r\n", {"  \t "}},  // blanks are kept: the line is not empty
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.bytes), c.lines) << "bytes: " << c.bytes;
  }
}

TEST(TxtReaderTest, LongLinesKeep255Characters) {
  std::string l255(255, 'a'), l256(256, 'b'), l100k(100000, 'c');
  auto lines = ReadLines(l255 + "\r\n" + l256 + "\n" + l100k + "\rnext\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], l255);
  EXPECT_EQ(lines[1], std::string(255, 'b'));
  EXPECT_EQ(lines[2], std::string(255, 'c'));
  EXPECT_EQ(lines[3], "next");
}

// Texts made of the pieces that matter to the line reader and to the scan
// for lines holding a text: the texts themselves and their beginnings, the
// three line ends, a byte 26 now and then, and lines near and far beyond
// 255 characters and the 64 KiB of the read buffer, so that line ends, the
// texts and the cut fall on every side of a buffer's end.
std::string MakeText(uint32_t seed) {
  static const char* const kPieces[] = {"Report", "Status", "Rep",  "St", "R",
                                        "\r",     "\n",     "\r\n", " ",  "x"};
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  std::string text;
  size_t length = 1000 + next() % 200000;
  while (text.size() < length) {
    uint32_t r = next() % 1000;
    if (r < 2) {
      text += '\x1A';
    } else if (r < 20) {
      text += std::string(240 + next() % 30, 'y');  // about the cut
    } else if (r < 22) {
      text += std::string(70000, 'z');  // longer than the buffer
    } else {
      text += kPieces[next() % 10];
    }
  }
  return text;
}

TEST(TxtReaderTest, ScanForLinesHoldingATextFindsWhatReadingEveryLineFinds) {
  ScratchDir dir;
  std::string path = dir.File("in.txt");
  for (uint32_t seed = 0; seed < 40; ++seed) {
    WriteFile(path, MakeText(seed));
    std::vector<std::string> expected, scanned;
    TxtHistory every;
    every.OpenRead(path);
    while (every.ReadWords()) {
      std::string_view line = every.Words().Line();
      if (line.find("Report") != line.npos ||
          line.find("Status") != line.npos) {
        expected.emplace_back(line);
      }
    }
    every.Close();
    TxtHistory scan;
    scan.OpenRead(path);
    while (scan.ReadWordsOfLineWith("Report", "Status")) {
      scanned.emplace_back(scan.Words().Line());
    }
    EXPECT_FALSE(scan.ReadWordsOfLineWith("Report", "Status"));
    scan.Close();
    EXPECT_EQ(scanned, expected) << "seed " << seed;
  }
}

// The lines a scan finds are read as ReadLine would: after one, every line
// reads on as before.
TEST(TxtReaderTest, LinesAfterAScanReadOn) {
  std::string filler;
  for (int i = 0; i < 2000; ++i)
    filler += "planet line " + std::to_string(i) + "\r\n";
  ScratchDir dir;
  std::string path = dir.File("in.txt");
  WriteFile(path, filler + "Status of Players\r\n\r\nN D\r\n" + filler +
                      "Earth Report for Galaxy PLUS x Turn 3\n" + "last");
  TxtHistory text;
  text.OpenRead(path);
  std::string line;
  ASSERT_TRUE(text.ReadWordsOfLineWith("Report", "Status"));
  EXPECT_EQ(text.Words().Line(), "Status of Players");
  ASSERT_TRUE(text.ReadLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(text.ReadLine(line));
  EXPECT_EQ(line, "N D");
  ASSERT_TRUE(text.ReadLine(line));
  EXPECT_EQ(line, "planet line 0");
  ASSERT_TRUE(text.ReadWordsOfLineWith("Report", "Status"));
  EXPECT_EQ(text.Words().WordAt(2), "Report");
  ASSERT_TRUE(text.ReadLine(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(text.ReadLine(line));
}

// A line that ends within 128 bytes of the read buffer comes with its
// blanks, tabs and quotation marks as bit masks; a longer line, or one near
// the end of the text, comes without.
TEST(TxtReaderTest, ShortLinesComeWithTheirMasks) {
  struct Case {
    std::string line;
    bool masked;
  } cases[] = {
      {"", true},
      {" ", true},
      {"\"Red Giants\"\t1.5 \"-\"", true},
      {std::string(62, 'a') + " \"", true},
      {"a" + std::string(63, ' ') + "\t\"b", true},
      {std::string(100, '\t') + "\"", true},
      {std::string(126, 'x') + " ", true},
      {std::string(127, ' '), true},
      {std::string(128, ' '), false},
      {std::string(200, '"'), false},
  };
  const std::string after(200, 'z');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), c.line + "\r\n" + after);
    TxtHistory text;
    text.OpenRead(dir.File("in.txt"));
    std::string_view line;
    ASSERT_TRUE(text.ReadLineView(&line));
    EXPECT_EQ(line, c.line.substr(0, WordList::kMaxLine));
    uint64_t separators[2] = {};
    uint64_t marks[2] = {};
    ASSERT_EQ(text.LineMasks(separators, marks), c.masked);
    if (c.masked) {
      uint64_t want_separators[2] = {};
      uint64_t want_marks[2] = {};
      for (size_t i = 0; i < c.line.size(); ++i) {
        const uint64_t bit = uint64_t{1} << (i % 64);
        if (c.line[i] == ' ' || c.line[i] == '\t')
          want_separators[i / 64] |= bit;
        if (c.line[i] == '"') want_marks[i / 64] |= bit;
      }
      EXPECT_EQ(separators[0], want_separators[0]);
      EXPECT_EQ(separators[1], want_separators[1]);
      EXPECT_EQ(marks[0], want_marks[0]);
      EXPECT_EQ(marks[1], want_marks[1]);
    }
    // The last line, read at the end of the text, comes without them.
    ASSERT_TRUE(text.ReadLineView(&line));
    EXPECT_EQ(line, after);
    EXPECT_FALSE(text.LineMasks(separators, marks));
  }
}

// The words of a planet line, quoted names and all, are the words a
// WordList finds, whether the line is short or long, in the read buffer or
// read at the end of the text.
TEST(TxtReaderTest, PlanetLinesHaveTheWordsOfAWordList) {
  struct Planets : HistorySink {
    void Planet(const PlanetRecord& p) override {
      names.push_back(std::string(p.Name.View()) + "|" +
                      std::string(p.Producing.View()));
    }
    std::vector<std::string> names;
  };
  const std::string heading =
      "Terrans Report for Galaxy PLUS Game Turn 3\r\n\r\nTerrans "
      "Planets\r\n\r\n# X Y N S P I R P $ M C\r\n";
  const std::string names[] = {"Uldorlo",    "\"Ultor Prime\"",
                               "\"-\"",      "-",
                               "\"\"",       "\"",
                               "\"a",        "a\"",
                               "\"a b c\"",  "\"a \"b\"",
                               "\"a\t\tb\"", "\"Red \"Giants",
                               "x\"y\"z",    "\"\" \"q\""};
  const std::string productions[] = {"Drive", "\"Drive\"", "-", "\"a b\"",
                                     "\"Cap"};
  const std::string pads[] = {"", std::string(40, ' '), std::string(70, '\t'),
                              std::string(130, ' ')};
  for (const std::string& name : names) {
    for (const std::string& production : productions) {
      for (const std::string& pad : pads) {
        const std::string line = pad + "5 63.82 340.89 " + name +
                                 " 1000 1000 999.93 10 " + production +
                                 " 1929.27 2374.28 154" + pad;
        SCOPED_TRACE(line);
        WordList words(line);
        std::vector<std::string> want;
        if (words.Count() == 12) {
          auto name_at = [&](int k) {
            return words.WordAt(k) == "-" && !words.QuotedAt(k)
                       ? std::string()
                       : std::string(words.WordAt(k));
          };
          want.push_back(name_at(4) + "|" + name_at(9));
        }
        for (const std::string& end : {std::string(), std::string(200, ' ')}) {
          ScratchDir dir;
          WriteFile(dir.File("in.txt"), heading + line + "\r\n" + end);
          TxtHistory text;
          text.OpenRead(dir.File("in.txt"));
          Planets sink;
          ReadTxtHistory(text, ReadPlan{}, sink, false);
          EXPECT_EQ(sink.names, want) << end.size();
        }
      }
    }
  }
}

TEST(TxtReaderTest, MissingFileIsRunError2) {
  ScratchDir dir;
  TxtHistory text;
  try {
    text.OpenRead(dir.File("none.txt"));
    FAIL() << "opened a missing file";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Code(), kErrFileNotFound);
    EXPECT_NE(e.Line().find("none.txt"), std::string::npos) << e.Line();
  }
}

TEST(TxtReaderTest, RaceLineWordsFillTheRecord) {
  struct Case {
    std::string line;
    std::string name;
    long double drive, votes;
    int16_t planets;
    uint8_t relations;
    bool full;
  } cases[] = {
      {"Zorg 1.5 2 0 1.25 1000 812.5 3 W 2.75", "Zorg", 1.5L, 2.75L, 3, 1,
       false},
      {"Zorg 1.5 2 0 1.25 1000 812.5 3 P 2.75 *", "Zorg", 1.5L, 2.75L, 3, 0,
       true},
      {"Zorg - 2 0 1.25 1000 812.5 - - -", "Zorg", 0, 0, 0, 2, false},
      {"Zorg 1 2 3 4 5 6 7 q 8", "Zorg", 1, 8, 7, kUnknownRelation, false},
      {"Zorg 1 2 3", "Zorg", 1, 0, 0, kUnknownRelation, false},
      {"Zorg 1 2 3 4 5 6 70000 PW 1 x y", "Zorg", 1, 1, 4464, 0, true},
      {"Zorg 1 2 3 4 5 6 $1F W- 1", "Zorg", 1, 1, 31, 1, false},
  };
  for (const Case& c : cases) {
    RaceRecord race;
    race.Full = !c.full;
    TxtHistory::ReadRace(WordList(c.line), race);
    EXPECT_EQ(race.Name, c.name) << c.line;
    EXPECT_EQ(race.Drive, c.drive) << c.line;
    EXPECT_EQ(race.Votes, c.votes) << c.line;
    EXPECT_EQ(race.Planets, c.planets) << c.line;
    EXPECT_EQ(race.Relations, c.relations) << c.line;
    EXPECT_EQ(race.Full, c.full) << c.line;
  }
}

TEST(TxtReaderTest, RaceWrittenByTheReportReadsBack) {
  ScratchDir dir;
  std::string path = dir.File("report.txt");
  RaceRecord race;
  race.Name = "Zorg";
  race.Drive = 1.5L;
  race.Weapons = 2.25L;
  race.Shields = 0;
  race.Cargo = 10;
  race.Population = 1234.5L;
  race.Industry = 99.75L;
  race.Planets = 12;
  race.Relations = 2;
  race.Votes = 3.5L;
  race.Full = true;
  StringOutStream console;
  TxtHistory report;
  report.Create(path, console);
  report.WriteRace(race);
  report.Close();

  TxtHistory text;
  text.OpenRead(path);
  ASSERT_TRUE(text.ReadWords());
  RaceRecord back;
  text.ReadRace(back);
  EXPECT_FALSE(text.ReadWords());
  EXPECT_EQ(text.Words().Count(), 0);
  text.Close();
  EXPECT_EQ(back.Name, race.Name);
  EXPECT_EQ(back.Drive, race.Drive);
  EXPECT_EQ(back.Weapons, race.Weapons);
  EXPECT_EQ(back.Shields, race.Shields);
  EXPECT_EQ(back.Cargo, race.Cargo);
  EXPECT_EQ(back.Population, race.Population);
  EXPECT_EQ(back.Industry, race.Industry);
  EXPECT_EQ(back.Planets, race.Planets);
  EXPECT_EQ(back.Relations, race.Relations);  // "-" is read as the word "-"
  EXPECT_EQ(back.Votes, race.Votes);
  EXPECT_EQ(back.Full, race.Full);
}

// The strict reading of the summary and the exporter: a race line cut
// short or holding a word that is no number, and a text with no title, end
// the run naming the line; the lister's reading takes them as it always
// did. The line is counted also over lines the scan for titles passes over.
TEST(TxtReaderTest, StrictReadingRefusesRaceLinesItCannotRead) {
  struct RaceCount : HistorySink {
    void Race(const RaceRecord&) override { ++races; }
    int races = 0;
  };
  const std::string title = "Terrans Report for Galaxy PLUS Game Turn 3";
  const std::string table = "Status of Players\n\nN D W S C P I # R V\n";
  struct Case {
    const char* what;
    std::string race_line;  // empty: no title and no table at all
    std::string message;    // empty: read
  } cases[] = {
      {"whole", "Vulcans 1 1 1 1 1000 1000 1 P 10 *", ""},
      {"not full, negative values", "Vulcans - 1 1 1 - 1000 - P 10", ""},
      {"cut short", "Vulcans 1 1 1 1 10",
       "line L: a race line of 6 fields, where 10 or 11 are wanted"},
      {"a real that is no number", "Foo 1 x 1 1 1000 1000 1 P 10 *",
       "line L: field 3 of the race line, \"x\", is not a number"},
      {"planets not an integer", "Foo 1 1 1 1 1000 1000 1.5 P 10 *",
       "line L: field 8 of the race line, \"1.5\", is not a number"},
      {"votes", "Foo 1 1 1 1 1000 1000 1 P ten", "field 10"},
      {"no title", "", "not a file of turn reports"},
  };
  // Filler long enough for the scan, with every kind of line end.
  std::string filler;
  for (int i = 0; i < 3000; ++i) {
    filler += "filler line " + std::to_string(i) +
              (i % 3 == 0   ? "\r\n"
               : i % 3 == 1 ? "\n"
                            : "\r");
  }
  const int race_line_number = 3000 + 1 + 3 + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.race_line.empty() ? filler + "Status of Players\n"
                                            : filler + title + "\r\n" + table +
                                                  c.race_line + "\r\n\r\n";
    std::string message = c.message;
    if (size_t at = message.find("line L"); at != std::string::npos) {
      message.replace(at + 5, 1, std::to_string(race_line_number));
    }
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), bytes);
    for (bool strict : {false, true}) {
      TxtHistory text;
      text.OpenRead(dir.File("in.txt"));
      RaceCount sink;
      auto read = [&] { ReadTxtHistory(text, ReadPlan{}, sink, strict); };
      if (!strict || message.empty()) {
        EXPECT_EQ(test::FatalCode(read), 0) << strict;
        EXPECT_EQ(sink.races, c.race_line.empty() ? 0 : 1);
      } else {
        FatalError error = test::CatchFatal(read);
        EXPECT_EQ(error.Code(), kExitFailure);
        EXPECT_NE(error.Line().find(message), std::string::npos)
            << error.Line();
      }
    }
  }
}

}  // namespace
}  // namespace annals
