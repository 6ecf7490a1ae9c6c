#include "convert/gvh_first_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/scratch_file.h"
#include "dbase/history_tables.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::DbfBytes;
using test::Row;
using test::ScratchDir;
using test::WriteFile;

constexpr const char* kLongName = "Averyveryverylongname25ch";  // 25 characters

struct Planet {
  const char* turn;
  const char* x;
  const char* name;
  const char* population;
  const char* owner;
};

Row PlanetRow(const Planet& p) {
  return {p.turn, "7",    p.x,     "2.00", p.name, "100.00", p.population,
          "1.00", "1.50", "Drive", "3.00", "4.00", "5.00",   p.owner};
}

// Planets of three places over three turns: a planet as before, one whose
// population changes, one that changes owner, an owner with a name longer
// than the file keeps, one with no race row, a row of a negative turn
// (whose place is no other's) and a place first met in turn 2.
const Planet kPlanets[] = {
    {"1", "1.00", "Alpha", "5.00", "Zorg"},
    {"1", "2.00", "Beta", "3.00", kLongName},
    {"1", "3.00", "Gamma", "1.00", ""},
    {"-1", "4.00", "Delta", "1.00", "Zorg"},
    {"2", "1.00", "Alpha", "5.00", "Zorg"},
    {"2", "2.00", "Beta", "3.50", kLongName},
    {"2", "3.00", "Gamma", "1.00", "Zorg"},
    {"2", "5.00", "Eps", "0.00", "Nobody"},
    {"3", "1.00", "Alpha", "5.00", "Zorg"},
    {"3", "2.00", "Beta", "3.50", kLongName},
    {"3", "3.00", "Gamma", "1.00", "Zorg"},
    {"3", "5.00", "Eps", "0.00", "Nobody"},
};

// The tables' columns with the race's name and the planet's owner 30 wide,
// as another program may write them (the cells of a planet that show it as
// before stay within what the tables compare, 64 bytes).
std::vector<test::Column> Widened(std::vector<test::Column> columns,
                                  const char* name) {
  for (test::Column& c : columns) {
    if (c.name == name) c.width = 30;
  }
  return columns;
}

void WriteTables(const ScratchDir& dir, const std::vector<Planet>& planets) {
  std::vector<Row> races;
  for (const char* turn : {"1", "2", "3", "-1"}) {
    for (const char* name : {"Zorg", kLongName}) {
      races.push_back({turn, name, "1.00", "1.00", "1.00", "1.00", "1.00",
                       "1.00", "1", "P", "0.00", ""});
    }
  }
  races.push_back({"-1", "Gone", "1.00", "1.00", "1.00", "1.00", "1.00", "1.00",
                   "1", "P", "0.00", ""});
  std::vector<Row> rows;
  for (const Planet& p : planets) rows.push_back(PlanetRow(p));
  WriteFile(dir.File("races.dbf"),
            DbfBytes(Widened(test::kRaceColumns, "NAME"), races));
  WriteFile(dir.File("planets.dbf"),
            DbfBytes(Widened(test::kPlanetColumns, "OWNER"), rows));
}

// The pass over the tables of `dir`, as CountTurnBlocks makes it.
void RunPass(HistoryTables& tables, GvhFirstPass& pass) {
  for (tables.RaceTable.First(); !tables.RaceTable.AtEnd();) pass.ReadRace();
  for (tables.PlanetTable.First(); !tables.PlanetTable.AtEnd();) {
    pass.ReadPlanet();
  }
}

// The records of the planet rows of a turn of 0 or more, in row order, as
// the file's own encoding makes them from full reads of the rows, owners
// cut to what the file keeps.
std::string ExpectedRecords(const ScratchDir& dir, const GvhHistory& history) {
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  std::string records;
  PlanetRecord planet;
  while (!tables.PlanetTable.AtEnd()) {
    if (tables.ReadPlanet(planet).turn < 0) continue;
    CutToStoredName(planet.Owner);
    uint8_t record[kGvhPlanetRecordSize];
    history.EncodePlanet(planet, record);
    records.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return records;
}

std::string ReadAll(ScratchFile& file) {
  std::string bytes;
  char record[kGvhPlanetRecordSize];
  while (file.Read(record, sizeof record)) bytes.append(record, sizeof record);
  return bytes;
}

// The pass enters every race name (cut to 20 characters) and every planet
// of a turn of 0 or more, once, and keeps the records the second pass
// would write, row for row: rows as before from what was kept for their
// place, owners as before from what was found for it.
TEST(GvhFirstPass, EntersEveryNameAndPlanetAndKeepsTheirRecords) {
  {
    ScratchDir dir;
    WriteTables(dir, {std::begin(kPlanets), std::end(kPlanets)});
    HistoryTables tables;
    tables.OpenRead(dir.Path() + "/");
    GvhHistory history;
    history.Create(dir.File("gv.his"));
    GvhFirstPass pass(tables, history, dir.File("gv.his"));
    RunPass(tables, pass);

    EXPECT_EQ(history.RaceNameCount(), 2);
    EXPECT_EQ(history.FindRaceName("Zorg"), 0);
    EXPECT_EQ(history.FindRaceName(std::string(kLongName, 20)), 1);
    EXPECT_EQ(history.FindRaceName("Gone"), -1);
    EXPECT_EQ(history.PlanetEntryCount(), 4);
    PlanetRecord delta;
    delta.X = 4;
    delta.Y = 2;
    delta.Size = 100;
    delta.Resources = 1.5L;
    EXPECT_EQ(history.FindPlanet(delta), -1);

    ScratchFile* kept = pass.KeptPlanets(false);
    ASSERT_NE(kept, nullptr);
    const std::string records = ReadAll(*kept);
    EXPECT_EQ(records.size(), 11u * kGvhPlanetRecordSize);
    EXPECT_TRUE(records == ExpectedRecords(dir, history));
  }
}

// The records kept stand for the table only while its rows came in turn
// order, every write of them succeeded and the table needs no sort; the
// planets are entered all the same, and the scratch file goes.
TEST(GvhFirstPass, KeptRecordsThatCannotStandForTheTable) {
  struct Case {
    const char* what;
    bool turn_back;
    uint64_t size_limit;
    bool sorted;
  };
  const Case cases[] = {
      {"a row of an earlier turn", true, UINT64_MAX, false},
      {"a write that fails", false, 5 * kGvhPlanetRecordSize, false},
      {"no scratch file", false, 0, false},
      {"a table sorted after the pass", false, UINT64_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<Planet> planets(std::begin(kPlanets), std::end(kPlanets));
    if (c.turn_back) planets.push_back({"2", "6.00", "Zeta", "1.00", "Zorg"});
    WriteTables(dir, planets);
    HistoryTables tables;
    tables.OpenRead(dir.Path() + "/");
    GvhHistory history;
    history.Create(dir.File("gv.his"));
    const std::vector<std::string> files = test::ListDir(dir.Path());
    ScratchFile::SetSizeLimitForTesting(c.size_limit);
    {
      GvhFirstPass pass(tables, history, dir.File("gv.his"));
      RunPass(tables, pass);
      EXPECT_EQ(pass.KeptPlanets(c.sorted), nullptr);
      ScratchFile::SetSizeLimitForTesting(UINT64_MAX);
      EXPECT_EQ(history.PlanetEntryCount(), c.turn_back ? 5 : 4);
      EXPECT_EQ(history.RaceNameCount(), 2);
      EXPECT_EQ(test::ListDir(dir.Path()), files);
    }
  }
}

// A planet with a value beyond single precision matches no entry, not
// even its own: the run ends naming the table and the turn.
TEST(GvhFirstPass, APlanetBeyondSinglePrecisionEndsTheRun) {
  ScratchDir dir;
  WriteTables(dir, {{"1", "1.00", "Alpha", "5.00", "Zorg"},
                    {"2", "1e39", "Huge", "5.00", "Zorg"}});
  HistoryTables tables;
  tables.OpenRead(dir.Path() + "/");
  GvhHistory history;
  history.Create(dir.File("gv.his"));
  GvhFirstPass pass(tables, history, dir.File("gv.his"));
  const FatalError error = CatchFatal([&] { RunPass(tables, pass); });
  EXPECT_EQ(error.Code(), kExitFailure);
  EXPECT_EQ(error.Line(), "A planet of " + dir.Path() +
                              "/planets.dbf in turn 2 has a value that a "
                              "GalaxyView file cannot hold");
}

}  // namespace
}  // namespace annals
