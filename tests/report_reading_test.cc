// Turn reports read whole: every race, planet and ship type the report
// writer prints reads back as the Communicator file holds it (at the
// report's two decimals), whatever blanks, tabs, line ends and text stand
// around and between the reports; and the programs that take a whole
// history tell what they read of reports.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/out_stream.h"
#include "convert/report_converters.h"
#include "history/history_source.h"
#include "report/txt_history.h"
#include "testing/test_util.h"
#include "testing/trace_sink.h"
#include "tools/sample_game.h"

namespace annals {
namespace {

using test::Only;
using test::ReadFile;
using test::RunBinary;
using test::RunInProcess;
using test::ScratchDir;
using test::TraceSink;
using test::WriteFile;

TraceSink Read(HistoryForm form, const std::string& path,
               ReadNotes* notes = nullptr, ReadPlan plan = {}) {
  TraceSink sink;
  ReadHistory(form, path, plan, sink, CutRecords::kRefused, notes);
  return sink;
}

TEST(ReportsReadWhole, EveryRecordOfAGameReadsBackAsItsCommunicatorFile) {
  ScratchDir dir;
  GameSize size;
  size.turns = 20;
  size.races = 12;
  size.planets = 90;
  size.ship_types = 10;
  ASSERT_EQ(::mkdir(dir.File("game").c_str(), 0755), 0);
  WriteSampleGame(size, dir.File("game/"));
  const std::string gch = dir.File("game/gcomm.his");
  const std::string txt = dir.File("report.txt");
  ASSERT_EQ(RunInProcess(Comm2RepMain, {gch, txt}).exit_code, 0);

  TraceSink from_gch = Read(HistoryForm::kGch, gch);
  ReadNotes notes;
  TraceSink from_txt = Read(HistoryForm::kTxt, txt, &notes);
  // The same records in the same order, the planets of a block before its
  // players' table as in the Communicator file, each block's count where
  // its races begin.
  EXPECT_EQ(from_txt.lines, from_gch.lines);
  EXPECT_EQ(from_txt.names.back(), "Andromeda/Terrans");
  // The game holds races and planets of every kind the report shows.
  std::string all;
  for (const std::string& line : from_txt.lines) all += line + "\n";
  EXPECT_NE(all.find(" [Red Giants]\n"), std::string::npos);
  EXPECT_NE(all.find(" [" + std::string(kPlayerRace) + "]\n"),
            std::string::npos);
  EXPECT_NE(all.find(" []\n"), std::string::npos) << "unowned";
  EXPECT_EQ(Only(from_txt.lines, "S").size(), 10u);
  EXPECT_EQ(notes.values_read_as_zero, 0);

  // Passed over, the same counts; without planets and ship types, the
  // same races.
  ReadPlan counted;
  counted.planets = ReadPlan::Planets::kCounted;
  EXPECT_EQ(Read(HistoryForm::kTxt, txt, nullptr, counted).lines,
            Only(from_gch.lines, "TBRCSE"));
  ReadPlan races_only{ReadPlan::Planets::kNone, true, false};
  EXPECT_EQ(Read(HistoryForm::kTxt, txt, nullptr, races_only).lines,
            Only(from_gch.lines, "TBRE"));
}

// A report of records that show every kind of field, written by the report
// writer.
std::string WrittenReport(const std::string& path) {
  StringOutStream console;
  TxtHistory report;
  report.Create(path, console);
  report.WriteTitle("Red Giants", "Milky Way", 7);
  report.ResetSection();
  auto planet = [&](int16_t id, ExtendedReal x, std::string_view name,
                    ExtendedReal size, ExtendedReal population,
                    std::string_view producing, ExtendedReal colonists,
                    std::string_view owner) {
    PlanetRecord p;
    p.ID = id;
    p.X = x;
    p.Y = 20.25L;
    p.Name = name;
    p.Size = size;
    p.Population = population;
    p.Industry = owner.empty() ? 0 : 250;
    p.Resources = 1.5L;
    p.Producing = producing;
    p.Capital = owner.empty() ? -3 : 4;
    p.Materials = 0.25L;
    p.Colonists = colonists;
    p.Owner = owner;
    report.WritePlanet(p);
  };
  planet(1, 10.5L, "Home", 1000, 1000, "Drive", 12.75L, "Red Giants");
  planet(2, -4, "", 500, -1, "", -2, "Red Giants");  // no name, no production
  planet(3, 30, "-", 2.5L, 0, "", 0, "");            // the name "-"
  planet(-1, 40, "Far Out", -7, 0, "", 0, "");       // no number
  planet(4, 50, "Odd", 10, 5, "Cargo", 1, "Uninhabited");  // a race so named
  planet(5, 60, "Last", 10, 5, "Big Ship", 1, "Children of the Void");
  report.WritePlayersHeading();
  RaceRecord race;
  race.Name = "Red Giants";
  race.Drive = 1.5L;
  race.Weapons = -2;
  race.Shields = 3;
  race.Cargo = 4;
  race.Population = 1000;
  race.Industry = 250.25L;
  race.Planets = -1;
  race.Relations = 2;
  race.Votes = 2.5L;
  race.Full = true;
  report.WriteRace(race);
  race.Name = "Children of the Void";
  race.Relations = 1;
  race.Full = false;
  report.WriteRace(race);
  report.ResetSection();
  ShipTypeRecord ship;
  ship.Owner = "Red Giants";
  ship.Name = "Big Gun";
  ship.Drive = 2.5L;
  ship.Attacks = -1;
  ship.Weapons = 30;
  ship.Shields = -0.5L;
  ship.Cargo = 0;
  report.WriteShipType(ship);
  ship.Owner = "Children of the Void";
  ship.Name = "-";
  report.WriteShipType(ship);
  report.Close();
  return ReadFile(path);
}

// What the report above reads back as: every field, "-" values as 0, the
// planet without a number -1, names in quotation marks whole.
const std::vector<std::string> kWrittenRecords = {
    "T 7",
    "P 1 1050 2025 [Home] 100000 100000 25000 150 [Drive] 400 25 1275 [Red "
    "Giants]",
    "P 2 0 2025 [] 50000 0 25000 150 [] 400 25 0 [Red Giants]",
    "P 3 3000 2025 [-] 250 0 0 150 [] 0 25 0 []",
    "P -1 4000 2025 [Far Out] 0 0 0 150 [] 0 25 0 []",
    "P 4 5000 2025 [Odd] 1000 500 25000 150 [Cargo] 400 25 100 [Uninhabited]",
    "P 5 6000 2025 [Last] 1000 500 25000 150 [Big Ship] 400 25 100 "
    "[Children of the Void]",
    "C 6",
    "B",
    "R [Red Giants] 150 0 300 400 100000 25025 0 2 250 full",
    "R [Children of the Void] 150 0 300 400 100000 25025 0 1 250",
    "S [Red Giants] [Big Gun] 250 0 3000 0 0",
    "S [Children of the Void] [-] 250 0 3000 0 0",
    "E",
};
// The values shown as "-": planet 2's x, population and colonists, the
// capital of planets 3 and "Far Out" and its size; the race's weapons and
// planets, twice; the attacks and shields of both ship types.
constexpr int64_t kWrittenDashes = 3 + 2 + 1 + 2 * 2 + 2 * 2;

TEST(ReportsReadWhole, EveryFieldTheWriterPrintsReadsBack) {
  ScratchDir dir;
  const std::string report = WrittenReport(dir.File("r.txt"));
  // The report shows what is read back: "-" for negative values, for no
  // number and for no name, "\"-\"" for the name "-", unquoted owners.
  for (const char* line :
       {"Red Giants Planets\r\n", "2 - 20.25 - 500 - 250 1.5 - 4 0.25 -\r\n",
        "3 30 20.25 \"-\" 2.5 1.5 - 0.25\r\n", "- 40 20.25 \"Far Out\" - ",
        "Uninhabited Planets\r\n\r\n# X Y N S R $ M\r\n",
        "4 50 20.25 Odd 10 5 250 1.5 Cargo 4 0.25 1\r\n",
        "Children of the Void Planets\r\n",
        "\"Children of the Void\" 1.5 - 3 4 1000 250.25 - W 2.5\r\n",
        "Children of the Void Ship Types\r\n\r\nN D A W S C\r\n\"-\" 2.5 - 30 "
        "- 0"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  }
  ReadNotes notes;
  EXPECT_EQ(Read(HistoryForm::kTxt, dir.File("r.txt"), &notes).lines,
            kWrittenRecords);
  EXPECT_EQ(notes.values_read_as_zero, kWrittenDashes);
}

// `text` with every CR LF replaced by `end`.
std::string WithLineEnds(const std::string& text, std::string_view end) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += end;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `text` with a tab and blanks around each blank between words (not in a
// heading, whose owner keeps its blanks; nor in a quoted name) and blanks
// at the start and the end of every line with words.
std::string Spread(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    start = end + 2;
    const bool heading = line.ends_with(" Planets") ||
                         line.ends_with(" Ship Types") ||
                         line.find('"') != std::string::npos;
    if (!line.empty() && !heading) {
      std::string spread = " \t";
      for (char c : line)
        spread += c == ' ' ? std::string(" \t  ") : std::string(1, c);
      line = spread + "\t ";
    } else if (!line.empty()) {
      line = "\t" + line + "  ";
    }
    out += line + "\r\n";
  }
  return out;
}

TEST(ReportsReadWhole, BlanksTabsLineEndsAndTextAroundDoNotMatter) {
  ScratchDir dir;
  const std::string report = WrittenReport(dir.File("r.txt"));
  const std::string before =
      "From: referee@example.org\r\nSubject: Planets and Ship Types\r\n\r\n"
      "Here are your Planets\r\n\r\nand more text.\r\n";
  const std::string after =
      "\r\n-- \r\nThe referee\r\nShip Types\r\nYour Planets\r\n\r\nare "
      "yours.\r\n";
  // Two reports of one turn in one text: the turn twice, the ship types
  // once.
  std::vector<std::string> twice = kWrittenRecords;
  twice.pop_back();
  const size_t ship_types = twice.size() - 2;
  std::vector<std::string> second(kWrittenRecords.begin(),
                                  kWrittenRecords.begin() + ship_types);
  twice.insert(twice.begin() + ship_types, second.begin(), second.end());
  twice.push_back("E");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
    int64_t dashes;
  } cases[] = {
      {"LF", WithLineEnds(report, "\n"), kWrittenRecords, kWrittenDashes},
      {"CR", WithLineEnds(report, "\r"), kWrittenRecords, kWrittenDashes},
      {"blanks and tabs", Spread(report), kWrittenRecords, kWrittenDashes},
      {"text around", before + report + after, kWrittenRecords, kWrittenDashes},
      {"two reports", report + WithLineEnds(Spread(report), "\n"), twice,
       2 * kWrittenDashes - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("in.txt"), c.bytes);
    ReadNotes notes;
    EXPECT_EQ(Read(HistoryForm::kTxt, dir.File("in.txt"), &notes).lines,
              c.records);
    EXPECT_EQ(notes.values_read_as_zero, c.dashes);
  }
}

TEST(ReportsReadWhole, LinesThatCannotBeReadEndTheStrictReading) {
  const std::string head =
      "Me Report for Galaxy PLUS G Turn 1\r\n\r\nMe Planets\r\n\r\n"
      "# X Y N S P I R P $ M C\r\n";
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {head + "1 2 3 A 4 5 6 7 D 8 9\r\n",
       "line 6: a planet line of 11 fields, where 8 (unowned) or 12 (owned) "
       "are wanted"},
      {head + "1 2 3 A 4 5 x 7 D 8 9 10\r\n",
       "line 6: field 7 of the planet line, \"x\", is not a number"},
      {head + "1.5 2 3 A 4 5 6 7 D 8 9 10\r\n",
       "line 6: field 1 of the planet line, \"1.5\", is not a number"},
      {head +
           "1 2 3 A 4 5 6 7 D 8 9 10\r\n\r\nStatus of Players\r\n\r\n"
           "N D W S C P I # R V\r\nMe 1 1 1 1 1 1 1 P 1\r\n\r\n" +
           "Me Planets\r\n\r\n# X Y N S P I R P $ M C\r\n"
           "2 2 3 B 4 5 6 7 D 8 9 10\r\n",
       "line 16: planets after the players' table of a turn whose planets "
       "came before it"},
      {"Me Report for Galaxy PLUS G Turn 1\r\n\r\nMe Ship Types\r\n\r\n"
       "N D A W S C\r\nGun 1 2 3 4\r\n",
       "line 6: a ship type line of 5 fields, where 6 are wanted"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), c.bytes);
    FatalError error =
        test::CatchFatal([&] { Read(HistoryForm::kTxt, dir.File("in.txt")); });
    EXPECT_EQ(error.Line(), c.message);
    EXPECT_EQ(error.Side(), FaultSide::kSource);
  }
}

// Planets that are only counted (as anninfo reads them) are checked as
// closely as planets read whole: the same lines end the reading, and a
// value shown as "-" is counted the same.
TEST(ReportsReadWhole, CountedPlanetsAreCheckedAsPlanetsReadWhole) {
  const std::string head =
      "Me Report for Galaxy PLUS G Turn 1\r\n\r\nMe Planets\r\n\r\n"
      "# X Y N S P I R P $ M C\r\n";
  ReadPlan counted;
  counted.planets = ReadPlan::Planets::kCounted;
  struct Case {
    std::string line;
    std::string message;  // empty: read, and `dashes` values were "-"
    int64_t dashes = 0;
  } cases[] = {
      {"1 2 3 A 4 5 x 7 D 8 9 10",
       "line 6: field 7 of the planet line, \"x\", is not a number"},
      {"1.5 2 3 A 4 5 6 7 D 8 9 10",
       "line 6: field 1 of the planet line, \"1.5\", is not a number"},
      {"1 2. 3 A 4 5 6 7 D 8 9 .5", ""},
      {"1 2 3 A 4 5 6 7 D 8 1.2.3 10",
       "line 6: field 11 of the planet line, \"1.2.3\", is not a number"},
      {"12345678901 2 3 A 4 5 6 7 D 8 9 10",
       "line 6: field 1 of the planet line, \"12345678901\", is not a "
       "number"},
      {"1 2 3 A 4 5 6 7 D 8 9",
       "line 6: a planet line of 11 fields, where 8 "
       "(unowned) or 12 (owned) are wanted"},
      {"1234567890 2 3 A 4 5 6 7 D 8 9 10", ""},
      {"- 2.25 - A 4 5 - 7 D 8 9 -", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    WriteFile(dir.File("in.txt"), head + c.line + "\r\n");
    for (ReadPlan plan : {ReadPlan{}, counted}) {
      if (c.message.empty()) {
        ReadNotes notes;
        Read(HistoryForm::kTxt, dir.File("in.txt"), &notes, plan);
        EXPECT_EQ(notes.values_read_as_zero, c.dashes);
        continue;
      }
      FatalError error = test::CatchFatal(
          [&] { Read(HistoryForm::kTxt, dir.File("in.txt"), nullptr, plan); });
      EXPECT_EQ(error.Line(), c.message);
    }
  }
}

// The programs on a report file: the summary's lines, the planets table,
// the atlas.
TEST(ReportsReadWhole, TheProgramsTellWhatTheyReadOfReports) {
  ScratchDir dir;
  WrittenReport(dir.File("r.txt"));
  test::RunResult info = RunBinary("anninfo", {dir.File("r.txt")});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("Planets:     6 a turn\n"
                          "Ship types:  2\n"
                          "Numbers:     at two decimals; 14 values shown as "
                          "\"-\" were read as 0\n"),
            std::string::npos)
      << info.out;
  test::RunResult json = RunBinary("anninfo", {"--json", dir.File("r.txt")});
  EXPECT_NE(json.out.find("\"planets_per_turn\":{\"min\":6,\"max\":6},"
                          "\"ship_types\":2,\"decimals\":2,"
                          "\"values_read_as_zero\":14,"),
            std::string::npos)
      << json.out;

  test::RunResult planets = RunBinary(
      "annexport", {"--table", "planets", "-t", "csv", dir.File("r.txt")});
  ASSERT_EQ(planets.exit_code, 0) << planets.err;
  EXPECT_EQ(planets.out,
            "turn,id,x,y,name,size,population,industry,resources,producing,"
            "capital,materials,colonists,owner\n"
            "7,1,10.5,20.25,Home,1000,1000,250,1.5,Drive,4,0.25,12.75,Red "
            "Giants\n"
            "7,2,0,20.25,,500,0,250,1.5,,4,0.25,0,Red Giants\n"
            "7,3,30,20.25,-,2.5,0,0,1.5,,0,0.25,0,\n"
            "7,-1,40,20.25,Far Out,0,0,0,1.5,,0,0.25,0,\n"
            "7,4,50,20.25,Odd,10,5,250,1.5,Cargo,4,0.25,1,Uninhabited\n"
            "7,5,60,20.25,Last,10,5,250,1.5,Big Ship,4,0.25,1,"
            "Children of the Void\n");
  test::RunResult database = RunBinary(
      "annexport",
      {"-t", "sqlite", "-o", dir.File("g.sqlite"), dir.File("r.txt")});
  ASSERT_EQ(database.exit_code, 0) << database.err;

  test::RunResult atlas =
      RunBinary("annatlas", {"-o", dir.File("a.html"), dir.File("r.txt")});
  ASSERT_EQ(atlas.exit_code, 0) << atlas.err;
  EXPECT_EQ(atlas.err, "");
  const std::string page = ReadFile(dir.File("a.html"));
  EXPECT_NE(page.find("\"decimals\":2,\"values_read_as_zero\":14,"),
            std::string::npos);
  EXPECT_NE(page.find("\"counts\":[1,6,2,2]"), std::string::npos);
}

}  // namespace
}  // namespace annals
