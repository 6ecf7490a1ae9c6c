/*
 * Writes one small game to a scratch folder, converts it to the other forms, and reads each form
 * back through ReadHistory into a TraceSink whose one-line records can be compared between forms.
 * The first letter of a line tells its kind, and the tests pick kinds with Only, because forms may
 * order the records within a block differently. The Communicator file usually serves as the
 * reference the others must match. Later tests damage or remove files of the fixture, and the last
 * one builds its own tables with rows out of turn order.
 */
#include "history/history_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "convert/comm2tbl.h"
#include "convert/report_converters.h"
#include "convert/tbl2view.h"
#include "dbase/history_tables.h"
#include "testing/test_util.h"
#include "testing/trace_sink.h"
#include "tools/sample_game.h"

namespace annals {
namespace {

using annals::test::CatchFatal;
using annals::test::Only;
using annals::test::ReadFile;
using annals::test::RunInProcess;
using annals::test::ScratchDir;
using annals::test::TraceSink;
using annals::test::WriteFile;

// What every form compared holds alike.
constexpr TraceSink::Fields kShared = TraceSink::Fields::kShared;

// The sink comes back only when the read succeeds. A fatal error leaves through CatchFatal in the
// caller, and the lines gathered so far are lost with it.
TraceSink Read(HistoryForm form, const std::string& path, ReadPlan plan) {
  TraceSink sink(kShared);
  ReadHistory(form, path, plan, sink);
  return sink;
}

TraceSink Read(HistoryForm form, const std::string& path, bool planets = true,
               bool ship_types = true) {
  // With planets true the plan keeps ReadPlan's own default; only false changes it, to kNone. The
  // counted mode is reached through the overload that takes a plan.
  ReadPlan plan;
  if (!planets) plan.planets = ReadPlan::Planets::kNone;
  plan.ship_types = ship_types;
  return Read(form, path, plan);
}

// Per block, the planets handed over (P lines) and its counts (C lines):
// "3:12/12" for a block of turn 3 with 12 of each, "3:0/" for one without
// a count.
std::vector<std::string> BlockCounts(const std::vector<std::string>& lines) {
  std::vector<std::string> blocks;
  int planets = 0;
  std::string counts;
  // Completes the newest block with its tallies. Before the first T line there is no block yet, so
  // nothing is written.
  auto close = [&] {
    if (!blocks.empty()) {
      blocks.back() += std::to_string(planets) + "/" + counts;
    }
  };
  for (const std::string& line : lines) {
    // E closes the last block but opens none; without an E line the last block would stay as "4:"
    // with no tallies.
    if (line[0] == 'T' || line[0] == 'E') {
      close();
      if (line[0] == 'T') blocks.push_back(line.substr(2) + ":");
      planets = 0;
      counts.clear();
    } else if (line[0] == 'P') {
      ++planets;
    } else if (line[0] == 'C') {
      // Counts are joined as text, not added, so a block counted twice reads "3:12/1212" and fails
      // the comparison.
      counts += line.substr(2);
    }
  }
  return blocks;
}

// The sample game in all five forms, made by the suite's converters.
class SampleGame : public testing::Test {
 protected:
  void SetUp() override {
    GameSize size;
    size.turns = 6;
    size.races = 5;
    size.planets = 12;
    size.ship_types = 4;
    ASSERT_EQ(::mkdir(dir.File("game").c_str(), 0755), 0);
    WriteSampleGame(size, dir.File("game/"));
    // The order matters: the tables are made from the Communicator file, and the GalaxyView file
    // is then made from those tables.
    ASSERT_EQ(RunInProcess(Comm2TblMain, {gch(), tables()}).exit_code, 0);
    ASSERT_EQ(RunInProcess(Tbl2ViewMain, {tables(), gvh()}).exit_code, 0);
    ASSERT_EQ(RunInProcess(Comm2RepMain, {gch(), txt()}).exit_code, 0);
  }
  std::string gch() const { return dir.File("game/gcomm.his"); }
  std::string bin() const { return dir.File("game/"); }
  std::string tables() const { return dir.File(""); }
  std::string gvh() const { return dir.File("gv.his"); }
  std::string txt() const { return dir.File("report.txt"); }
  ScratchDir dir;
};

TEST_F(SampleGame, EveryFormGivesTheSameRacesTurnByTurn) {
  std::vector<std::string> races =
      Only(Read(HistoryForm::kGch, gch()).lines, "TRE");
  // Six turn lines and the end line make 7, so more than 12 lines means that races are there too
  // and the comparisons below have something to compare.
  ASSERT_GT(races.size(), 12u);
  EXPECT_EQ(races.front(), "T 3");
  EXPECT_EQ(races.back(), "E");
  for (auto [form, path] : {std::pair{HistoryForm::kDbf, tables()},
                            {HistoryForm::kBin, bin()},
                            {HistoryForm::kGvh, gvh()}}) {
    SCOPED_TRACE(HistoryFormWord(form));
    EXPECT_EQ(Only(Read(form, path).lines, "TRE"), races);
  }
  // The reports, names in quotation marks included.
  EXPECT_EQ(Only(Read(HistoryForm::kTxt, txt()).lines, "TRE"), races);
}

TEST_F(SampleGame, PlanetsComeInTheBlockOfTheirTurn) {
  std::vector<std::string> all = Read(HistoryForm::kGch, gch()).lines;
  // Race lines are left out because their place relative to the planets depends on the form; the T
  // lines still tie each planet to its block.
  std::vector<std::string> planets = Only(all, "TPE");
  for (auto [form, path] : {std::pair{HistoryForm::kDbf, tables()},
                            {HistoryForm::kBin, bin()},
                            {HistoryForm::kGvh, gvh()}}) {
    SCOPED_TRACE(HistoryFormWord(form));
    EXPECT_EQ(Only(Read(form, path).lines, "TPE"), planets);
  }
  // The Communicator file gives a block's planets before its races; the
  // tables give its races first.
  EXPECT_EQ(all[1][0], 'P');
  EXPECT_EQ(Read(HistoryForm::kDbf, tables()).lines[1][0], 'R');
}

TEST_F(SampleGame, ShipTypesComeAfterTheTurns) {
  std::vector<std::string> ship_types =
      Only(Read(HistoryForm::kGch, gch()).lines, "SE");
  // Four ship types and the end line.
  ASSERT_EQ(ship_types.size(), 5u);
  EXPECT_EQ(Only(Read(HistoryForm::kDbf, tables()).lines, "SE"), ship_types);
  EXPECT_EQ(Only(Read(HistoryForm::kBin, bin()).lines, "SE"), ship_types);
  std::vector<std::string> dbf = Read(HistoryForm::kDbf, tables()).lines;
  // Counted from the end: E is last, the four ship types take the places 5 to 2 from the end, so
  // the sixth is the last block's count and the seventh its last planet.
  EXPECT_EQ(dbf[dbf.size() - 6][0], 'C');
  EXPECT_EQ(dbf[dbf.size() - 7][0], 'P');
}

TEST_F(SampleGame, NamesComeFromTheFormsThatHoldThem) {
  EXPECT_EQ(Read(HistoryForm::kGch, gch()).names,
            std::vector<std::string>{"Andromeda/Terrans"});
  // One name for each of the six turn reports, where the Communicator file gives its name once.
  EXPECT_EQ(Read(HistoryForm::kTxt, txt()).names,
            std::vector<std::string>(6, "Andromeda/Terrans"));
  EXPECT_TRUE(Read(HistoryForm::kDbf, tables()).names.empty());
  EXPECT_TRUE(Read(HistoryForm::kGvh, gvh()).names.empty());
}

TEST_F(SampleGame, ASinkWithoutPlanetsGetsTheSameRaces) {
  for (auto [form, path] : {std::pair{HistoryForm::kGch, gch()},
                            {HistoryForm::kDbf, tables()},
                            {HistoryForm::kBin, bin()},
                            {HistoryForm::kGvh, gvh()}}) {
    SCOPED_TRACE(HistoryFormWord(form));
    // The expected lines drop C as well as P: with kNone a block gets no planet count either.
    EXPECT_EQ(Read(form, path, false).lines,
              Only(Read(form, path).lines, "TRSE"));
  }
}

TEST_F(SampleGame, EveryFormCountsThePlanetsOfEveryBlock) {
  ReadPlan counted;
  counted.planets = ReadPlan::Planets::kCounted;
  for (auto [form, path] : {std::pair{HistoryForm::kGch, gch()},
                            {HistoryForm::kDbf, tables()},
                            {HistoryForm::kBin, bin()},
                            {HistoryForm::kGvh, gvh()},
                            {HistoryForm::kTxt, txt()}}) {
    SCOPED_TRACE(HistoryFormWord(form));
    std::vector<std::string> records = Read(form, path).lines;
    // One count a block, of the planets handed over.
    std::vector<std::string> blocks = BlockCounts(records);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(blocks.empty());
    for (const std::string& block : blocks) {
      std::string planets = block.substr(block.find(':') + 1);
      planets = planets.substr(0, planets.find('/'));
      // For "3:12/12" the part between colon and slash is "12", and the block must equal "3:" +
      // "12/12".
      EXPECT_EQ(block,
                block.substr(0, block.find(':') + 1) + planets + "/" + planets);
      EXPECT_EQ(planets, "12");
    }
    // Passed over, the same counts where the records were.
    EXPECT_EQ(Read(form, path, counted).lines, Only(records, "TRCSE"));
  }
}

TEST_F(SampleGame, ADamagedFileEndsTheRunBeforeEnd) {
  std::string bytes = ReadFile(gch());
  // Cut inside the ship types: a sink that takes none never reads them.
  WriteFile(gch(), bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(CatchFatal([&] { Read(HistoryForm::kGch, gch()); }).Code(),
            kErrRead);
  // The turns lie ahead of the cut, so this read gets as far as its end line.
  TraceSink no_ship_types = Read(HistoryForm::kGch, gch(), true, false);
  EXPECT_EQ(no_ship_types.lines.back(), "E");
  // Cut inside the planets of the last turn, also when they are passed over.
  std::string view = ReadFile(gvh());
  // The file ends with the industry value of its last planet, so losing three bytes cuts inside
  // that value. Passing over planets must still notice that bytes are lacking.
  WriteFile(gvh(), view.substr(0, view.size() - 3));
  EXPECT_EQ(CatchFatal([&] { Read(HistoryForm::kGvh, gvh(), false); }).Code(),
            kErrRead);
}

TEST_F(SampleGame, AMissingFileIsItsRunTimeError) {
  FatalError error =
      CatchFatal([&] { Read(HistoryForm::kDbf, dir.File("none/")); });
  // A missing folder and a missing file in an existing folder have different codes. The races
  // table is the one named when both are absent.
  EXPECT_EQ(error.Code(), kErrPathNotFound);
  EXPECT_NE(error.Line().find("races.dbf"), std::string::npos);
  std::remove(dir.File("planets.dbf").c_str());
  error = CatchFatal([&] { Read(HistoryForm::kDbf, tables()); });
  EXPECT_EQ(error.Code(), kErrFileNotFound);
  EXPECT_NE(error.Line().find("planets.dbf"), std::string::npos);
}

TEST(TableHistory, RowsOutOfTurnOrderMakeBlocksInRowOrder) {
  ScratchDir dir;
  {
    // The inner scope ends the writer's life, after a checked Close, before the tables are read
    // back.
    HistoryTables tables;
    tables.Create(dir.File(""));
    RaceRecord race;
    PlanetRecord planet;
    for (auto [turn, name] :
         {std::pair{5, "Five"}, {-1, "None"}, {3, "Three"}}) {
      // The row's turn is taken from the tables object, not from the record, so it has to be set
      // before each write.
      tables.Turn = static_cast<int16_t>(turn);
      race.Name = name;
      tables.WriteRace(race);
    }
    for (auto [turn, name] : {std::pair{4, "Four"}, {5, "Five"}}) {
      tables.Turn = static_cast<int16_t>(turn);
      planet.Name = name;
      tables.WritePlanet(planet);
    }
    ASSERT_EQ(tables.Close(), 0);
  }
  std::vector<std::string> got;
  for (const std::string& line : Read(HistoryForm::kDbf, dir.File("")).lines) {
    // Keeps the letter and the first value, as in "R Five". Lines with no second blank, such as "T
    // 4", "C 1" and "E", stay whole because find gives npos.
    got.push_back(line.substr(0, line.find(' ', 2)));
  }
  // Turn 4 has only a planet and still gets a block, ahead of 5; turn 3 stays behind 5, so blocks
  // are not sorted. The race row of turn -1 gives neither a block nor a race line, and a block
  // without planets counts 0.
  EXPECT_EQ(got, (std::vector<std::string>{"T 4", "P Four", "C 1", "T 5",
                                           "R Five", "P Five", "C 1", "T 3",
                                           "R Three", "C 0", "E"}));
}

}  // namespace
}  // namespace annals
