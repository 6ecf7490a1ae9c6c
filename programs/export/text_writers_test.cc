/*
 * Checks the shortest text of reals, the escaping of JSON strings and the two row writers. The
 * writer tests push the same race row through WriteRow into a target in memory and mostly compare
 * the whole output, headers included. A change to the race columns therefore has to reach
 * WriteRow, kRaceHeader and the expected texts together.
 */
#include "export/text_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/json_text.h"
#include "common/real_text.h"

namespace annals {
namespace {

class StringTarget : public ByteTarget {
 public:
  // Appends, so a stream handed over in several pieces is compared as one.
  void Write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

std::string Shortest(ExtendedReal x, RealPrecision precision) {
  char text[kShortestBufferSize];
  // The returned length bounds the text; no terminating zero is counted on.
  return std::string(text, FormatShortest(text, x, precision));
}

TEST(FormatShortest, ReadsBackAtTheFormsPrecision) {
  using P = RealPrecision;
  // The same value can need different digits: the float nearest 1.09 is 1.09 among floats, but
  // takes 1.090000033378601 to be told from its neighbours among doubles.
  struct Case {
    ExtendedReal x;
    P precision;
    const char* text;
  } cases[] = {
      {1000, P::kExtended, "1000"},
      {0.25L, P::kExtended, "0.25"},
      {1.09L, P::kExtended, "1.09"},
      // The double nearest 1.09 is not the 80-bit 1.09: all its digits.
      {static_cast<ExtendedReal>(1.09), P::kExtended, "1.0900000000000000799"},
      {static_cast<ExtendedReal>(1.09f), P::kSingle, "1.09"},
      {static_cast<ExtendedReal>(1.09f), P::kDouble, "1.090000033378601"},
      {1234567.89L, P::kDouble, "1234567.89"},
      {-0.5L, P::kSingle, "-0.5"},
      {1e30L, P::kExtended, "1e+30"},
      {std::numeric_limits<ExtendedReal>::infinity(), P::kSingle, "inf"},
      {-std::numeric_limits<ExtendedReal>::infinity(), P::kExtended, "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shortest(c.x, c.precision), c.text) << c.text;
  }
  EXPECT_EQ(Shortest(std::nanl(""), RealPrecision::kDouble), "nan");
}

TEST(AppendJsonString, EscapesQuotesBackslashesAndControls) {
  std::string out;
  AppendJsonString(
      out, std::string("a\"b\\c\n\r\t\b\f\x01\x1f\x7f", 13) + "Терране");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001f\x7fТерране\"");
}

// One race row with a hostile name, written by a writer.
void WriteRow(RowWriter& writer, std::string_view name) {
  // Twelve values, one for each name in kRaceHeader.
  writer.BeginRow(RecordTable::kRaces);
  writer.Integer(7);
  writer.Text(name);
  // The six reals from drive to industry.
  for (int i = 0; i < 6; ++i) writer.Real(1.5L);
  writer.Integer(-3);
  // The relation, which shows how each format writes a null.
  writer.Null();
  writer.Real(0.1L);
  writer.Boolean(true);
  writer.EndRow();
}

constexpr char kRaceHeader[] =
    "turn,name,drive,weapons,shields,cargo,population,industry,planets,"
    "relation,votes,full\n";

TEST(DelimitedWriter, CsvQuotesWhatRfc4180AndSpreadsheetsSplitOn) {
  struct Case {
    std::string name, field;
  } cases[] = {
      {"Plain", "Plain"},
      {"Red Giants", "Red Giants"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"semi;colon", "\"semi;colon\""},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {" padded ", "\" padded \""},
      {"ctl\x01", "ctl\x01"},
      {"", ""},
  };
  for (const Case& c : cases) {
    StringTarget target;
    // A fresh writer for each case, so every expected text starts with the header.
    DelimitedWriter writer(DelimitedWriter::Style::kCsv, false,
                           RealPrecision::kExtended,
                           {&target, nullptr, nullptr});
    WriteRow(writer, c.name);
    writer.Finish();
    // The two commas after -3 enclose the null relation.
    EXPECT_EQ(target.text, std::string(kRaceHeader) + "7," + c.field +
                               ",1.5,1.5,1.5,1.5,1.5,1.5,-3,,0.1,1\n")
        << c.name;
  }
}

TEST(DelimitedWriter, TsvEscapesTabsLineEndsAndBackslashes) {
  StringTarget target;
  DelimitedWriter writer(DelimitedWriter::Style::kTsv, true,
                         RealPrecision::kExtended, {&target, nullptr, nullptr});
  WriteRow(writer, "a\tb\\c\r\nd\"e,f");
  writer.Finish();
  // Swapping the commas for tabs is enough, as no column name holds a comma.
  std::string header = kRaceHeader;
  for (char& c : header) {
    if (c == ',') c = '\t';
  }
  EXPECT_EQ(target.text, "\xEF\xBB\xBF" + header +
                             "7\ta\\tb\\\\c\\r\\nd\"e,f\t1.5\t1.5\t1.5\t1.5\t"
                             "1.5\t1.5\t-3\t\t0.1\t1\n");
}

TEST(DelimitedWriter, EachTableToItsOwnTargetWithItsHeaderEvenWhenEmpty) {
  StringTarget races, planets, ship_types;
  DelimitedWriter writer(DelimitedWriter::Style::kCsv, false,
                         RealPrecision::kSingle,
                         {&races, &planets, &ship_types});
  // Each row takes 38 bytes, 190,000 in all, so the buffer of 65,536 is handed over twice before
  // Finish sends the rest. A row lost or doubled at a handover would change the size.
  for (int i = 0; i < 5000; ++i) WriteRow(writer, "R");  // past the buffer
  writer.Finish();
  EXPECT_EQ(
      races.text.size(),
      sizeof kRaceHeader - 1 +
          5000 * std::string("7,R,1.5,1.5,1.5,1.5,1.5,1.5,-3,,0.1,1\n").size());
  EXPECT_EQ(planets.text,
            "turn,id,x,y,name,size,population,industry,resources,producing,"
            "capital,materials,colonists,owner\n");
  EXPECT_EQ(ship_types.text,
            "owner,name,drive,attacks,weapons,shields,cargo\n");
}

TEST(JsonLinesWriter, KeysInColumnOrderNullsAndTheTableKey) {
  StringTarget target;
  JsonLinesWriter writer(RealPrecision::kExtended, target, true);
  WriteRow(writer, "q\"\t\x02");
  // A second row of another table shows that the keys start again from that table's first.
  writer.BeginRow(RecordTable::kShipTypes);
  writer.Text("O");
  writer.Text("S");
  // A NaN has to come out as the same null that the explicit Null below gives.
  writer.Real(std::numeric_limits<ExtendedReal>::quiet_NaN());
  writer.Integer(2);
  writer.Real(1);
  writer.Real(2);
  writer.Null();
  writer.EndRow();
  writer.Finish();
  EXPECT_EQ(target.text,
            "{\"table\":\"races\",\"turn\":7,\"name\":\"q\\\"\\t\\u0002\","
            "\"drive\":1.5,\"weapons\":1.5,\"shields\":1.5,\"cargo\":1.5,"
            "\"population\":1.5,\"industry\":1.5,\"planets\":-3,"
            "\"relation\":null,\"votes\":0.1,\"full\":true}\n"
            "{\"table\":\"shiptypes\",\"owner\":\"O\",\"name\":\"S\","
            "\"drive\":null,\"attacks\":2,\"weapons\":1,\"shields\":2,"
            "\"cargo\":null}\n");
}

}  // namespace
}  // namespace annals
