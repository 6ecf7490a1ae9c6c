/*
 * Checks the listing reader with whole texts, most of them passed through a real file so that line
 * ends and line numbers are tested too. Read returns the series of a text that fits, and Failure
 * turns the FatalError of one that does not into its message. The tables of cases pair an input
 * with the expected series or with a part of the message. The last test calls ParseListingReal
 * directly, without a file.
 */
#include "chart/listing_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ScratchDir;
using test::WriteFile;

// Writes the text to a scratch file and reads it back through an InFile. The attached name
// "in.txt" replaces the scratch path, so the expected messages do not depend on the directory.
std::vector<RaceSeries> Read(const std::string& text) {
  ScratchDir dir;
  std::string path = dir.File("in.txt");
  WriteFile(path, text);
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  InFile in;
  in.Attach(fd, "in.txt");  // the name the messages give
  std::vector<RaceSeries> races;
  try {
    ReadListings(in, races);
  } catch (...) {
    ::close(fd);
    // The descriptor was opened here, so it is closed on this path as well before the error goes
    // on to Failure.
    throw;
  }
  ::close(fd);
  return races;
}

// The message of the failure that reading `text` ends with ("" if none).
std::string Failure(const std::string& text) {
  // A text that reads without error gives "", in which no expected message is found, so a missing
  // failure shows up as a failed check.
  try {
    Read(text);
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Code(), 1) << error.Line();
    return error.Line();
  }
  return "";
}

// The two lines differ where it matters: the second has a negative drive and the relation '?'. The
// column values of the first are distinct, apart from none being repeated by chance, so that
// swapped fields would be noticed.
constexpr char kRed[] =
    "Race Red History\r\n\r\nT D W S C P I # R V\r\n"
    "12 3.50 2.00 1.25 1.00 1234.50 987.75 7 W 12.50\r\n"
    "13 -0.50 2.00 1.25 1.00 1300.00 990.00 8 ? 13.00\r\n\r\n";

TEST(ListingReaderTest, ReadsEveryFieldOfALine) {
  std::vector<RaceSeries> races = Read(kRed);
  ASSERT_EQ(races.size(), 1u);
  EXPECT_EQ(races[0].name, "Red");
  ASSERT_EQ(races[0].points.size(), 2u);
  const ChartPoint& p = races[0].points[0];
  EXPECT_EQ(p.turn, 12);
  EXPECT_DOUBLE_EQ(p.value[kDrive], 3.5);
  EXPECT_DOUBLE_EQ(p.value[kWeapons], 2.0);
  EXPECT_DOUBLE_EQ(p.value[kShields], 1.25);
  EXPECT_DOUBLE_EQ(p.value[kCargo], 1.0);
  EXPECT_DOUBLE_EQ(p.value[kPopulation], 1234.5);
  EXPECT_DOUBLE_EQ(p.value[kIndustry], 987.75);
  EXPECT_DOUBLE_EQ(p.value[kPlanets], 7);
  EXPECT_EQ(p.relation, 'W');
  EXPECT_DOUBLE_EQ(p.value[kVotes], 12.5);
  EXPECT_DOUBLE_EQ(races[0].points[1].value[kDrive], -0.5);
  EXPECT_EQ(races[0].points[1].relation, '?');
}

// Each case gives the names and point counts expected, listing by listing. The name cases pin down
// where a name starts and ends: "Race  History" has two blanks and nothing between them, hence an
// empty name, and "Race History History" is a race named "History".
TEST(ListingReaderTest, AcceptsEveryLineEndAndLaxEndings) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    std::vector<size_t> counts;
  };
  const std::string line = "1 1.00 1.00 1.00 1.00 10.00 5.00 1 P 0.00";
  const std::vector<Case> cases = {
      {"LF only",
       "Race A History\n\nT D W S C P I # R V\n" + line + "\n\n",
       {"A"},
       {1}},
      {"lone CR",
       "Race A History\r\rT D W S C P I # R V\r" + line + "\r\r",
       {"A"},
       {1}},
      {"no closing empty line, no last line end",
       "Race A History\n\nT D W S C P I # R V\n" + line,
       {"A"},
       {1}},
      {"trailing blanks and runs of blanks",
       "Race A History  \r\n \r\nT D W S C P I # R V \r\n1  1.00 1.00 "
       "1.00 1.00 10.00 5.00 1 P 0.00\t\r\n\r\n",
       {"A"},
       {1}},
      {"several listings with empty lines between",
       "\r\nRace A History\r\n\r\nT D W S C P I # R V\r\n" + line + "\r\n" +
           line +
           "\r\n\r\n\r\n\r\nRace B History\r\n\r\nT D W S C P I # R "
           "V\r\n" +
           line + "\r\n\r\n",
       {"A", "B"},
       {2, 1}},
      {"names are kept as typed",
       "Race  Two  Blanks History\n\nT D W S C P I # R V\n" + line +
           "\n\nRace  History\n\nT D W S C P I # R V\n" + line +
           "\n\nRace History History\n\nT D W S C P I # R V\n" + line + "\n",
       {" Two  Blanks", "", "History"},
       {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<RaceSeries> races = Read(c.text);
    // Stops the test on a wrong number of series, since the loop below indexes `c.names` and
    // `c.counts` by it.
    ASSERT_EQ(races.size(), c.names.size()) << c.what;
    for (size_t i = 0; i < races.size(); ++i) {
      EXPECT_EQ(races[i].name, c.names[i]) << c.what;
      EXPECT_EQ(races[i].points.size(), c.counts[i]) << c.what;
    }
  }
}

// "Inf", "-Inf" and "NaN" are accepted as values here; leaving them out is left to the drawing,
// which skips values that are not finite.
TEST(ListingReaderTest, KeepsNonFiniteValuesAsSuch) {
  std::vector<RaceSeries> races = Read(
      "Race A History\n\nT D W S C P I # R V\n"
      "1 Inf -Inf NaN 1.00 10.00 5.00 1 P 0.00\n\n");
  // at() throws if the series or point is missing, where an index would read past the end.
  const ChartPoint& p = races.at(0).points.at(0);
  EXPECT_TRUE(std::isinf(p.value[kDrive]) && p.value[kDrive] > 0);
  EXPECT_TRUE(std::isinf(p.value[kWeapons]) && p.value[kWeapons] < 0);
  EXPECT_TRUE(std::isnan(p.value[kShields]));
}

TEST(ListingReaderTest, NamesTheLineThatDoesNotFit) {
  const std::string head = "Race A History\r\n\r\nT D W S C P I # R V\r\n";
  const std::string good = "1 1.00 1.00 1.00 1.00 10.00 5.00 1 P 0.00\r\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {head + good + "2 1.00 1.00 1.00 1.00 10.00 5.00 1 P\r\n",
       "Line 5 of in.txt: a listing line has 10 fields, found 9"},
      {head + "1 1.00 1.00 1.00 1.00 10.00 5.00 1 P 0.00 7\r\n",
       "Line 4 of in.txt: a listing line has 10 fields, found more"},
      {head + "1 1.00 1.00 1.00 1.00 12,5 5.00 1 P 0.00\r\n",
       "Line 4 of in.txt: field P of the listing line is not a number: "
       "\"12,5\""},
      {head + "x 1.00 1.00 1.00 1.00 10.00 5.00 1 P 0.00\r\n",
       "field T of the listing line is not a turn number"},
      {head + "1 1.00 1.00 1.00 1.00 10.00 5.00 1.5 P 0.00\r\n",
       "field # of the listing line is not a whole number"},
      {head + "99999999999 1.00 1.00 1.00 1.00 10.00 5.00 1 P 0.00\r\n",
       "field T of the listing line is not a turn number"},
      {head + "1 1.00 1.00 1.00 1.00 10.00 5.00 1 p 0.00\r\n",
       "field R of the listing line is not a relation letter"},
      {head + "1 1.00 1.00 1.00 . 10.00 5.00 1 P 0.00\r\n",
       "field C of the listing line is not a number"},
      {head + "1 1.00 1.00 1.00 1.00 10.00 5.00 1 P 1e99999\r\n",
       "field V of the listing line is not a number"},
      {head + good + "Runtime error 100 at gcomm.his, offset 12.\r\n",
       "Line 5 of in.txt: a listing line has 10 fields"},
      {"Race A History\r\nT D W S C P I # R V\r\n",
       "Line 2 of in.txt: expected the empty line after the header"},
      {"Race A History\r\n\r\nT D W S C P I # R\r\n",
       "Line 3 of in.txt: expected the column line"},
      {"\r\nAnnalist  Version 1.00\r\n",
       "Line 2 of in.txt: expected a listing header \"Race NAME History\", "
       "found \"Annalist  Version 1.00\""},
      {head + good + "\r\n" + good,
       "Line 6 of in.txt: expected a listing header"},
      {head + "Unknown format: XYZ\r\n",
       "Line 4 of in.txt: no turns listed for race \"A\" (Unknown format: "
       "XYZ)"},
      {"Race A History\r\n\r\nT D W S C P I # R V\r\nUnknown format: \r\n",
       "Line 4 of in.txt: no turns listed for race \"A\" (Unknown format:)"},
      {head + "\r\n", "Line 4 of in.txt: no turns listed for race \"A\""},
      {head, "Line 4 of in.txt: no turns listed for race \"A\""},
      {"Race A History\r\n\r\n",
       "Line 3 of in.txt: the input ends inside the header of race \"A\""},
  };
  for (const Case& c : cases) {
    std::string message = Failure(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos)
        << "input:\n"
        << c.text << "\nmessage: " << message;
  }
}

TEST(ListingReaderTest, RefusesALineBeyondTheLongestTaken) {
  std::string text = "Race A History\n\nT D W S C P I # R V\n";
  // One character over the limit and without a line end. It must fail for its length, before its
  // fields are counted.
  text += std::string(kMaxLineLength + 1, '1');
  EXPECT_NE(Failure(text).find("Line 4 of in.txt: longer than"),
            std::string::npos);
}

TEST(ListingReaderTest, RealFieldsTakeTheNumberFormsOfText) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Covers a sign, a missing digit on either side of the point and both cases of the exponent
  // letter; then the refused forms, such as a sign or point alone, an exponent without digits, a
  // decimal comma and a number out of range.
  const Case cases[] = {
      {"0.00", true, 0},     {"12.50", true, 12.5}, {"-0.50", true, -0.5},
      {"+3", true, 3},       {"5.", true, 5},       {".5", true, 0.5},
      {"1.5e3", true, 1500}, {"1E-2", true, 0.01},  {"", false, 0},
      {"-", false, 0},       {".", false, 0},       {"1.2.3", false, 0},
      {"1e", false, 0},      {"0x10", false, 0},    {"$10", false, 0},
      {"inf", false, 0},     {"12,50", false, 0},   {"1e99999", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(ParseListingReal(c.text, &value), c.ok) << c.text;
    // A refused text promises no value, so `value` is compared only after success.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace annals
