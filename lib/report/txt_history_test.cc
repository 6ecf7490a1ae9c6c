// The writing side of turn reports: field texts, the heading rules and the
// exact shape of the text.

#include "report/txt_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::Crlf;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

TEST(FieldTextTest, RealText) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {12.5L, "12.5"},
      {12.0L, "12"},
      {0.0L, "0"},
      {-0.0L, "0"},
      {0.25L, "0.25"},
      {100.0L, "100"},
      {10.0L, "10"},
      {3.1L, "3.1"},
      {0.1L, "0.1"},
      {0.05L, "0.05"},
      {1.10L, "1.1"},
      {20.5L, "20.5"},
      {-0.5L, "-"},
      {-0.001L, "-"},
      {-1000.0L, "-"},
      {0.004L, "0"},
      {99.999L, "100"},
      {1.125L, "1.13"},
      {1234567.8L, "1234567.8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealText(c.value), c.text) << "value " << c.value;
  }
}

// The record lines write their reals with WriteRealTextFast where it takes
// the value: the same bytes as AppendRealText, and no fast text where the
// value is out of its reach.
TEST(FieldTextTest, FastRealTextIsTheRealText) {
  // The fast text is compared with the slow one, not with a written constant, so any value can be
  // fed in. An ASSERT inside a lambda returns from the lambda only, so a failing value does not
  // stop the sweep over the others.
  auto expect_same = [](long double value) {
    std::string slow;
    AppendRealText(slow, value);
    char fast[kFixedBufferSize];
    char* end = WriteRealTextFast(fast, value);
    // 2^63 hundredths are about 9.223e16, so the bound of 9.2e16 lies just below the limit.
    // Refusing a larger value is allowed, not demanded: if a text does come back, it still has to
    // equal the slow one.
    if (end == nullptr) {
      // Only values of 2^63 hundredths or more, and the infinities and
      // NaNs, are left to the slow path.
      EXPECT_TRUE(!std::isfinite(value) || std::fabs(value) >= 9.2e16L)
          << "value " << value;
      return;
    }
    ASSERT_LE(end - fast, static_cast<long>(kFixedBufferSize));
    // The fast writer is used by its end pointer, not by a terminating zero, so the string is
    // built from the range between the two pointers.
    EXPECT_EQ(std::string(fast, end), slow) << "value " << value;
  };
  // 0.125 and 0.375 are exact in binary and therefore real ties; 0.125 tells rounding up (0.13)
  // from rounding to even (0.12). 0.995, 9.995 and 99.995 sit where rounding may carry into the
  // whole part. 9.2e16 and 9.3e16 stand on either side of the fast path's limit.
  const long double edges[] = {0.0L,
                               -0.0L,
                               0.001L,
                               0.004L,
                               0.005L,
                               0.0049999L,
                               0.01L,
                               0.05L,
                               0.1L,
                               0.125L,
                               0.375L,
                               0.995L,
                               1.005L,
                               1.1L,
                               9.995L,
                               9.99L,
                               10.0L,
                               99.995L,
                               100.0L,
                               12345.675L,
                               1e15L,
                               1e16L,
                               9.2e16L,
                               9.3e16L,
                               1e19L,
                               1e30L,
                               -0.001L,
                               -1.0L,
                               -1e30L,
                               std::numeric_limits<long double>::denorm_min(),
                               std::numeric_limits<long double>::min(),
                               std::numeric_limits<long double>::max(),
                               std::numeric_limits<long double>::infinity(),
                               -std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
  for (long double value : edges) expect_same(value);
  // Every number of hundredths up to 10^k / 100 in turn for small k, then
  // values of 0 to 4 decimals and of any binary fraction at random.
  for (int n = 0; n < 20000; ++n) {
    expect_same(static_cast<long double>(n) / 100);
    // Thousandths from 0 to 19.999 bring in each possible third decimal, so values next to a
    // rounding boundary come up at every hundredth in that range.
    expect_same(static_cast<long double>(n) / 1000);
  }
  // The fixed seed makes a failing run repeatable.
  std::mt19937_64 random(23);
  const long double powers[] = {1, 10, 100, 1000, 10000};
  for (int i = 0; i < 200000; ++i) {
    // The remainder is below 2 * 10^12 and fits int64_t; it is cast before the subtraction so that
    // the result is a signed number, -100000 at the lowest.
    int64_t n = static_cast<int64_t>(random() % 2000000000000) - 100000;
    expect_same(static_cast<long double>(n) / powers[random() % 5]);
    // The exponent runs from -100 to 19, so a 64-bit number is scaled to anything from a tiny
    // fraction up to nearly 2^83. That covers both sides of the fast path's limit.
    expect_same(std::ldexp(static_cast<long double>(random()),
                           static_cast<int>(random() % 120) - 100));
  }
}

// -32768 has no positive counterpart in int16_t, so it would catch a version that negates the
// value before looking at its sign.
TEST(FieldTextTest, IntegerText) {
  struct Case {
    int16_t value;
    const char* text;
  } cases[] = {
      {0, "0"},         {7, "7"},  {1200, "1200"},
      {32767, "32767"}, {-1, "-"}, {-32768, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerText(c.value), c.text) << "value " << c.value;
  }
}

// An empty name and the name "-" must stay distinct in the report, hence "-" for the first and the
// quoted form for the second. Only a lone dash is special: "--" stays bare.
TEST(FieldTextTest, QuoteName) {
  struct Case {
    std::string name;
    std::string text;
  } cases[] = {
      {"", "-"},
      {"-", "\"-\""},
      {"--", "--"},
      {"Zorg", "Zorg"},
      {"Red Giants", "\"Red Giants\""},
      {"Tab\tName", "\"Tab\tName\""},
      {" lead", "\" lead\""},
      {"\"Quoted", "\"Quoted"},  // a leading quote is not a reason
      {"end\"", "end\""},
      {"\"a b\"", "\"\"a b\"\""},  // inner quotes are not escaped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteName(c.name), c.text) << "name [" << c.name << "]";
  }
}

// The starting "x=" shows that the text is extended, not replaced. The pieces are 12, "-" for
// -3.0, "-" for -2 and the quoted name, with no separator added between them.
TEST(FieldTextTest, AppendFormsAddToTheText) {
  std::string text = "x=";
  AppendRealText(text, 12.0L);
  AppendRealText(text, -3.0L);
  AppendIntegerText(text, -2);
  AppendQuoteName(text, "a b");
  EXPECT_EQ(text, "x=12--\"a b\"");
}

// With the defaults the row after the name reads 1.5 2 0 1.25 1000 812.5 3 P 2.75, which mixes
// reals of zero, one and two decimals. Several tests spell these values out, so changing one here
// means changing their expected text.
RaceRecord Race(std::string_view name, uint8_t relations = 0,
                bool full = false) {
  RaceRecord r;
  r.Name = name;
  r.Drive = 1.5L;
  r.Weapons = 2;
  r.Shields = 0;
  r.Cargo = 1.25L;
  r.Population = 1000;
  r.Industry = 812.5L;
  r.Planets = 3;
  r.Relations = relations;
  r.Votes = 2.75L;
  r.Full = full;
  return r;
}

// All fields are filled even when the owner is empty. An unowned planet's line must leave out 500,
// 250.25, Capital and 3.5, and any of them slipping in would show in the exact comparisons.
PlanetRecord Planet(int16_t id, std::string_view owner,
                    std::string_view name = "P") {
  PlanetRecord p;
  p.ID = id;
  p.X = 10.5L;
  p.Y = 20;
  p.Name = name;
  p.Size = 1000;
  p.Population = 500;
  p.Industry = 250.25L;
  p.Resources = 0.75L;
  p.Producing = "Capital";
  p.Capital = 1;
  p.Materials = 2;
  p.Colonists = 3.5L;
  p.Owner = owner;
  return p;
}

// The owner comes first and only steers the heading; the row itself starts with the name. Both are
// string views, so swapped arguments would still compile.
ShipTypeRecord Ship(std::string_view owner, std::string_view name) {
  ShipTypeRecord s;
  s.Owner = owner;
  s.Name = name;
  s.Drive = 1;
  s.Attacks = 2;
  s.Weapons = 3.5L;
  s.Shields = 4;
  s.Cargo = 0;
  return s;
}

// A report written to a string.
class ReportTest : public testing::Test {
 protected:
  ReportTest() { report_.Create("", out_); }
  // Close comes first because it flushes the report. A test therefore calls this, or Headings
  // which uses it, once and after its last write.
  std::string Text() {
    report_.Close();
    return out_.Text();
  }
  // The heading lines written (every line after a blank that is followed
  // by a blank line).
  std::vector<std::string> Headings() {
    // The split relies on the text ending with CR LF, as each written line does.
    std::string text = Text();
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    std::vector<std::string> headings;
    // The first and last lines lack a neighbour and cannot qualify. A column line also follows a
    // blank, and is told from a heading only by the record below it, so a test using this must
    // write at least one record under each heading. The bound is written as i + 1 so that an empty
    // list does not wrap around.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      if (lines[i - 1].empty() && lines[i + 1].empty() && !lines[i].empty()) {
        headings.push_back(lines[i]);
      }
    }
    return headings;
  }

  // The report keeps a pointer to this stream, so the stream is declared first: it is then built
  // before the report and destroyed after it.
  StringOutStream out_;
  TxtHistory report_;
};

// A line with reals beyond the fast path, one of them longer than the
// line's buffer, keeps every field and blank in place.
TEST_F(ReportTest, LineOfHugeRealsKeepsItsFields) {
  PlanetRecord p = Planet(4, "");
  p.X = 1e30L;
  // The number is longer than the 2048 bytes of the row buffer, so the line has to go out in
  // parts.
  p.Y = std::ldexp(1.0L, 12000);  // 3,613 digits
  p.Size = -2;
  report_.WritePlanet(p);
  RaceRecord r = Race("Zorg");
  r.Drive = 1e4000L;
  r.Votes = 12.5L;
  report_.WriteRace(r);
  RaceRecord last = Race("Last", 1, true);  // only its last real is huge
  // 1e20 is above the fast path's limit, so the slow text is followed directly by the " *" of a
  // full race.
  last.Votes = 1e20L;
  report_.WriteRace(last);
  std::string x, y, drive, votes;
  AppendRealText(votes, last.Votes);
  AppendRealText(x, p.X);
  AppendRealText(y, p.Y);
  AppendRealText(drive, r.Drive);
  // Makes sure the number really outgrows the row buffer; otherwise the checks below would pass
  // without testing the split.
  ASSERT_GT(y.size(), 3000u);
  const std::string text = Text();
  // The CR LF on both sides of the searched text proves that the row is a whole line with nothing
  // before or after it.
  EXPECT_NE(text.find("\r\n4 " + x + " " + y + " P - 0.75 1 2\r\n"),
            std::string::npos);
  EXPECT_NE(
      text.find("\r\nZorg " + drive + " 2 0 1.25 1000 812.5 3 P 12.5\r\n"),
      std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\nLast 1.5 2 0 1.25 1000 812.5 3 W " + votes +
                             " *\r\n"))
      << text.substr(text.size() - 80);
}

// The title prints the turn as a signed number, "Turn -3", while a negative integer in a record
// becomes "-", as for planet -1. Names are quoted in the title and in rows but not in section
// headings. The lone dash before 2.75 is the letter for relation code 2, not a missing value.
TEST_F(ReportTest, WholeTurnHasTheExactShape) {
  report_.WriteTitle("Red Giants", "Big Game", -3);
  report_.ResetSection();
  report_.WritePlanet(Planet(-1, "", ""));
  PlanetRecord owned = Planet(7, "Red Giants", "-");
  owned.Producing = "";
  report_.WritePlanet(owned);
  report_.WritePlayersHeading();
  report_.WriteRace(Race("Red Giants", 2, true));
  RaceRecord odd = Race("Zorg", kUnknownRelation);
  odd.Votes = -1;
  odd.Planets = -2;
  report_.WriteRace(odd);
  EXPECT_EQ(Text(), Crlf("\n"
                         "\"Red Giants\" Report for Galaxy PLUS \"Big Game\" "
                         "Turn -3\n"
                         "\n"
                         "Uninhabited Planets\n"
                         "\n"
                         "# X Y N S R $ M\n"
                         "- 10.5 20 - 1000 0.75 1 2\n"
                         "\n"
                         "Red Giants Planets\n"
                         "\n"
                         "# X Y N S P I R P $ M C\n"
                         "7 10.5 20 \"-\" 1000 500 250.25 0.75 - 1 2 3.5\n"
                         "\n"
                         "Status of Players\n"
                         "\n"
                         "N D W S C P I # R V\n"
                         "\"Red Giants\" 1.5 2 0 1.25 1000 812.5 3 - 2.75 *\n"
                         "Zorg 1.5 2 0 1.25 1000 812.5 - ? -\n"));
}

TEST_F(ReportTest, EveryLineEndsWithCrLfAndHasSingleBlanks) {
  // If an empty name printed as nothing, it would leave two blanks side by side, which the loop
  // below looks for.
  report_.WriteTitle("", "", 1);
  report_.WritePlayersHeading();
  report_.WriteRace(Race("A"));
  report_.WriteRace(Race("B", 1, true));
  report_.ResetSection();
  report_.WritePlanet(Planet(1, ""));
  report_.WritePlanet(Planet(2, "A"));
  report_.ResetSection();
  report_.WriteShipType(Ship("A", "Scout"));
  std::string text = Text();
  // Keeps size() - 2 from wrapping around on a short text.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      ASSERT_EQ(text[i + 1], '\n') << "at " << i;
      EXPECT_TRUE(i == 0 || text[i - 1] != ' ') << "trailing blank at " << i;
    } else if (text[i] == '\n') {
      EXPECT_EQ(text[i - 1], '\r') << "bare LF at " << i;
    } else if (text[i] == ' ') {
      // Reading one place past the last character is defined for std::string and gives a zero
      // character, so a blank at the very end does no harm here.
      EXPECT_NE(text[i + 1], ' ') << "double blank at " << i;
      EXPECT_TRUE(i > 0 && text[i - 1] != '\n') << "leading blank at " << i;
    }
  }
}

// Only the owner of the last heading is remembered, so A gets a second heading once B has come
// between.
TEST_F(ReportTest, OwnerChangesGiveHeadings) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, "A"));
  report_.WritePlanet(Planet(2, "A"));
  report_.WritePlanet(Planet(3, "B"));
  report_.WritePlanet(Planet(4, "A"));
  report_.WritePlanet(Planet(5, "a"));  // owners compare case-sensitively
  EXPECT_EQ(Headings(), (std::vector<std::string>{"A Planets", "B Planets",
                                                  "A Planets", "a Planets"}));
}

TEST_F(ReportTest, RunOfUnownedPlanetsGetsOneHeading) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, ""));
  report_.WritePlanet(Planet(2, ""));
  report_.WritePlanet(Planet(3, ""));
  // The section holds the word, not the empty owner, so the next unowned planet must be matched
  // against "Uninhabited" for the run to stay under one heading.
  EXPECT_EQ(report_.Section(), "Uninhabited");
  report_.ResetSection();
  report_.WritePlanet(Planet(4, ""));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"Uninhabited Planets",
                                                  "Uninhabited Planets"}));
}

// The heading depends on the section, but the row's layout depends on whether the owner is empty.
// Planet 2 therefore gets no heading of its own and still prints all twelve fields of an owned
// planet.
TEST_F(ReportTest, RaceNamedUninhabitedJoinsTheUnownedSection) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, ""));
  report_.WritePlanet(Planet(2, "Uninhabited"));
  EXPECT_EQ(Text(), Crlf("\n"
                         "Uninhabited Planets\n"
                         "\n"
                         "# X Y N S R $ M\n"
                         "1 10.5 20 P 1000 0.75 1 2\n"
                         "2 10.5 20 P 1000 500 250.25 0.75 Capital 1 2 3.5\n"));
}

TEST_F(ReportTest, OwnerWithBlanksIsNotQuotedInItsHeading) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, "Red Giants"));
  // The owner is the same for the planet and the ship type, so without this reset no "Ship Types"
  // heading would be written.
  report_.ResetSection();
  report_.WriteShipType(Ship("Red Giants", "Big Ship"));
  EXPECT_EQ(Text(), Crlf("\n"
                         "Red Giants Planets\n"
                         "\n"
                         "# X Y N S P I R P $ M C\n"
                         "1 10.5 20 P 1000 500 250.25 0.75 Capital 1 2 3.5\n"
                         "\n"
                         "Red Giants Ship Types\n"
                         "\n"
                         "N D A W S C\n"
                         "\"Big Ship\" 1 2 3.5 4 0\n"));
}

// Planets and ship types share one section. "NoHeading" lands directly under A's planets because
// the owner is unchanged, and "Orphan" gets no heading because its empty owner equals the section
// just emptied. The section is then still empty, so "Three" brings the heading for B again.
TEST_F(ReportTest, ShipTypesHeadingFollowsTheSection) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, "A"));
  report_.WriteShipType(Ship("A", "NoHeading"));  // same owner, no reset
  report_.WriteShipType(Ship("B", "One"));
  report_.WriteShipType(Ship("B", "Two"));
  report_.ResetSection();
  report_.WriteShipType(Ship("", "Orphan"));  // equals the empty section
  report_.WriteShipType(Ship("B", "Three"));
  EXPECT_EQ(Headings(), (std::vector<std::string>{"A Planets", "B Ship Types",
                                                  "B Ship Types"}));
}

// The title, the players table and race rows do not touch the section, so planet 2 follows the
// race row without a new heading.
TEST_F(ReportTest, RaceWritesLeaveTheSectionAlone) {
  report_.ResetSection();
  report_.WritePlanet(Planet(1, "A"));
  report_.WriteTitle("x", "y", 2);
  report_.WritePlayersHeading();
  report_.WriteRace(Race("A"));
  EXPECT_EQ(report_.Section(), "A");
  report_.WritePlanet(Planet(2, "A"));
  // The title stands between blank lines too; no second "A Planets".
  EXPECT_EQ(Headings(), (std::vector<std::string>{
                            "A Planets", "x Report for Galaxy PLUS y Turn 2",
                            "Status of Players"}));
}

TEST_F(ReportTest, FullAddsAnAsteriskAndRelationLettersComeFromTheTable) {
  report_.WriteRace(Race("F", 0, true));
  report_.WriteRace(Race("N", 1, false));
  // Code 3 is past the last known relation letter, so it prints "?" just as kUnknownRelation does.
  report_.WriteRace(Race("U", 3, false));
  EXPECT_EQ(Text(), Crlf("F 1.5 2 0 1.25 1000 812.5 3 P 2.75 *\n"
                         "N 1.5 2 0 1.25 1000 812.5 3 W 2.75\n"
                         "U 1.5 2 0 1.25 1000 812.5 3 ? 2.75\n"));
}

TEST(ReportFileTest, FileHoldsWhatTheConsoleWouldShow) {
  ScratchDir dir;
  std::string path = dir.File("turns.txt");
  WriteFile(path, std::string(100000, 'x'));  // an old longer file is emptied
  StringOutStream console;
  // Both reports are given the same console. The file report must leave it alone, or the console
  // text would hold its lines too and differ from the file.
  TxtHistory file_report, console_report;
  file_report.Create(path, console);
  console_report.Create("", console);
  for (TxtHistory* r : {&file_report, &console_report}) {
    r->WriteTitle("Me", "Game", 5);
    r->WritePlayersHeading();
    // A row takes at least 37 bytes with its CR LF, so 5000 of them come to over 185,000 bytes and
    // fill the 64 KiB buffer more than twice.
    for (int i = 0; i < 5000; ++i) r->WriteRace(Race("R" + std::to_string(i)));
    r->Close();
  }
  EXPECT_GT(console.Text().size(), 64u * 1024);  // more than one buffer
  EXPECT_EQ(ReadFile(path), console.Text());
}

TEST(ReportFileTest, ReportCutShortByAFailureKeepsWhatWasWritten) {
  ScratchDir dir;
  std::string path = dir.File("turns.txt");
  StringOutStream console;
  {
    // The inner scope ends before the file is read. The title is far smaller than the buffer, so
    // it reaches the file only through the flush in the destructor.
    TxtHistory report;
    report.Create(path, console);
    report.WriteTitle("Me", "Game", 5);
    // destroyed without Close, as when a fatal error unwinds the run
  }
  EXPECT_EQ(ReadFile(path), Crlf("\nMe Report for Galaxy PLUS Game Turn 5\n"));
  EXPECT_EQ(console.Text(), "");
}

TEST(ReportFileTest, PathThatCannotBeCreatedIsARunError) {
  ScratchDir dir;
  EXPECT_EQ(CatchFatal([&] {
              StringOutStream console;
              TxtHistory report;
              // The directory does not exist, so Create itself fails, before anything is written.
              report.Create(dir.File("missing/turns.txt"), console);
            }).Code(),
            kErrPathNotFound);
}

TEST(ReportFileTest, FailingWriteIsRunError101) {
  EXPECT_EQ(CatchFatal([] {
              StringOutStream console;
              TxtHistory report;
              // On Linux this device opens normally and refuses every write for lack of space, so
              // Create succeeds.
              report.Create("/dev/full", console);
              report.WriteTitle("Me", "Game", 1);
              // The title still sits in the buffer, so the failure comes up here. Without this
              // call the destructor would flush and ignore the error, and no run-time error would
              // be raised.
              report.Close();
            }).Code(),
            kErrWrite);
}

}  // namespace
}  // namespace annals
