/*
 * Tests GvhHistory from both ends: what it writes is compared byte for byte with files built
 * independently by test::GvhBytes, and what it reads is compared with the values that went in,
 * rounded to single precision. Files that are cut short or hold bad indexes must end in the right
 * FatalError, which CatchFatal turns into a value to examine. The planet lookup, which is indexed
 * and remembers its answers, is checked against a plain linear search over the same entries. Tests
 * that write follow the order the class needs: Create, names and planets, WriteTables, the turns,
 * Close.
 */
#include "view/gvh_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/gvh_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Bytes;
using test::CatchFatal;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// Takes long double so that the values reach GvhHistory unrounded and the rounding to single
// precision is left to the code under test. Fields not set here keep the defaults of PlanetRecord.
PlanetRecord Planet(long double x, long double y, long double size,
                    long double resources, std::string_view name = "P") {
  PlanetRecord p;
  p.X = x;
  p.Y = y;
  p.Size = size;
  p.Resources = resources;
  p.Name = name;
  return p;
}

// Rounds to float and widens again, which is what a value becomes on its way through the file.
// Comparing a value read back with the plain literal would fail for numbers such as 1.1 that float
// cannot hold exactly.
long double Single(long double v) { return static_cast<float>(v); }

// googletest builds a new fixture for each test, so each test starts with its own scratch
// directory and no file from another test is in the way.
class GvhHistoryTest : public testing::Test {
 protected:
  // Has both a base name and an extension, so GvhHistory uses it unchanged and ReadFile and
  // WriteFile can take the same string.
  std::string Path() const { return dir_.File("gv.his"); }

  // Writes a history through `body` (which does everything between Create
  // and Close) and gives back the file's bytes.
  std::string Written(const std::function<void(GvhHistory&)>& body) {
    // Close must come before ReadFile, since the new file takes its place only then. Expectations
    // inside the body run while the writer is still open.
    GvhHistory h;
    h.Create(Path());
    body(h);
    h.Close();
    return ReadFile(Path());
  }

  ScratchDir dir_;
};

TEST_F(GvhHistoryTest, EmptyHistoryIsHeaderAndThreeZeroCounts) {
  std::string bytes = Written([](GvhHistory& h) {
    h.WriteTables();
    h.WriteInt16(0);
  });
  // 21 bytes of header and three int16 counts (names, planets, turns) make 27.
  EXPECT_EQ(bytes.size(), 27u);
  EXPECT_EQ(bytes, test::EmptyGvh());
}

TEST_F(GvhHistoryTest, NameTableStoresEachNameOnceWithPositionAndZeroFill) {
  std::string bytes = Written([](GvhHistory& h) {
    h.AddRaceName("Ants");
    h.AddRaceName("Bees");
    h.AddRaceName("Ants");
    h.AddRaceName("ants");  // case matters
    h.AddRaceName("");
    // Stored as its first 20 characters, A to T. The lookups below show that a search does not
    // cut: the 20-character form is found at position 4, the full name gives -1.
    h.AddRaceName("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    // Six names are added but the second "Ants" is already there, which leaves five. The empty
    // name counts as a name and has its own position, 3.
    EXPECT_EQ(h.RaceNameCount(), 5);
    EXPECT_EQ(h.FindRaceName("Ants"), 0);
    EXPECT_EQ(h.FindRaceName("ants"), 2);
    EXPECT_EQ(h.FindRaceName(""), 3);
    EXPECT_EQ(h.FindRaceName("ABCDEFGHIJKLMNOPQRST"), 4);
    EXPECT_EQ(h.FindRaceName("ABCDEFGHIJKLMNOPQRSTUVWXY"), -1);
    EXPECT_EQ(h.FindRaceName("Ant"), -1);
    h.WriteTables();
  });
  EXPECT_EQ(bytes, test::GvhBytes(
                       {"Ants", "Bees", "ants", "", "ABCDEFGHIJKLMNOPQRST"}, {})
                       .Data());
}

// Thousands of names, alike but for a byte anywhere in them: each is
// found at its first position, and a name not added is not found.
TEST_F(GvhHistoryTest, ManyNamesAlikeAreEachFoundAtTheirFirstPosition) {
  GvhHistory h;
  h.Create(Path());
  std::vector<std::string> names;
  // The lengths run from a single byte to the full 20-byte area without passing it, so no name is
  // cut and two different names here can never be stored as the same one.
  for (size_t length : {1u, 7u, 8u, 13u, 20u}) {
    for (size_t at = 0; at < length; ++at) {
      // None of these is 'x', so each name differs from a run of x in exactly one byte. The five
      // lengths give 49 places, with four characters each 196 names, and the 3000 below bring the
      // total to 3196.
      for (char c : {'a', 'b', 'Z', ' '}) {
        std::string name(length, 'x');
        name[at] = c;
        names.push_back(name);
      }
    }
  }
  for (int i = 0; i < 3000; ++i) names.push_back("Race " + std::to_string(i));
  for (const std::string& name : names) h.AddRaceName(name);
  // The second round must add nothing: a name that was given a second entry would raise the count
  // checked below.
  for (const std::string& name : names) h.AddRaceName(name);  // again
  std::vector<std::string> stored;
  for (const std::string& name : names) {
    // Keeps first occurrences in the order of adding, by a plain search, so that the index in this
    // list is the position the name table must report.
    if (std::find(stored.begin(), stored.end(), name) == stored.end()) {
      stored.push_back(name);
    }
  }
  ASSERT_EQ(h.RaceNameCount(), static_cast<int>(stored.size()));
  for (size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(h.FindRaceName(stored[i]), static_cast<int>(i)) << stored[i];
  }
  // Near misses: the empty name, a single letter that was not used, a byte the loop above never
  // puts in, and the number just after the last race added.
  for (const char* missing : {"", "y", "xxxxxxxxxxxxxxxxxxxc", "Race 3000"}) {
    EXPECT_EQ(h.FindRaceName(missing), -1) << missing;
  }
}

TEST_F(GvhHistoryTest, PlanetTableHoldsSinglePrecisionValues) {
  std::string bytes = Written([](GvhHistory& h) {
    h.AddPlanet(Planet(0.1L, 2.5L, 1000.3L, -7.77L));
    // Only X, Y, Size and Resources decide whether an entry is shared, so another name with the
    // same four values adds nothing and the count stays at 2.
    h.AddPlanet(Planet(0.1L, 2.5L, 1000.3L, -7.77L, "Renamed"));
    h.AddPlanet(Planet(50, 60, 70, 80));
    EXPECT_EQ(h.PlanetEntryCount(), 2);
    h.WriteTables();
  });
  EXPECT_EQ(bytes, test::GvhBytes(
                       {}, {{0.1f, 2.5f, 1000.3f, -7.77f}, {50, 60, 70, 80}})
                       .Data());
}

// One turn with one known and one unknown race, and planets with a known
// owner, an unknown owner, no owner, a name cut to 20 and an unlisted
// planet: every byte in its place.
TEST_F(GvhHistoryTest, TurnBlockRecordsAtTheirOffsets) {
  RaceRecord ants;
  ants.Name = "Ants";
  ants.Drive = 1.1L;
  ants.Weapons = 2.2L;
  ants.Shields = 3.3L;
  ants.Cargo = 4.4L;
  ants.Population = 12345.678L;
  ants.Industry = 999.99L;
  ants.Planets = -3;
  // Relations, like Full below, has no place in the race record. It is set to a value other than
  // its cleared state so that it would show if it reached the file.
  ants.Relations = 2;
  ants.Votes = 0.01L;
  ants.Full = true;
  // Differs from the first race in its name alone, so the two expected records differ only in the
  // name index: 0 for the listed race, -1 for this one.
  RaceRecord stranger = ants;
  stranger.Name = "Stranger";

  PlanetRecord home = Planet(10.5L, 20.25L, 1000, 10, "Home");
  home.Owner = "Ants";
  home.Population = 1000.01L;
  home.Industry = 500.5L;
  home.ID = 17;
  home.Capital = 5;
  PlanetRecord lost = home;
  lost.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  lost.Owner = "Nobody";
  // Still lies at the position of the listed planet, so it keeps planet index 0 and loses only its
  // owner, which becomes -1.
  PlanetRecord empty = home;
  empty.Owner = "";
  PlanetRecord unlisted = Planet(99, 99, 99, 99, "Far");

  std::string bytes = Written([&](GvhHistory& h) {
    h.AddRaceName("Ants");
    h.AddPlanet(home);
    h.WriteTables();
    h.WriteInt16(1);
    // 300 needs both bytes of the int16 (2C 01 in the file), so a wrong byte order or a count cut
    // to one byte would show.
    h.WriteInt16(300);  // turn number
    h.WriteInt16(2);
    h.WriteRace(ants);
    h.WriteRace(stranger);
    h.WriteInt16(4);
    h.WritePlanet(home);
    h.WritePlanet(lost);
    h.WritePlanet(empty);
    h.WritePlanet(unlisted);
  });

  test::GvhBytes want({"Ants"}, {{10.5f, 20.25f, 1000, 10}});
  want.Int(1).Int(300).Int(2);
  // The two race records in the order written: the listed race, then the stranger.
  for (int index : {0, -1}) {
    want.Race({.name_index = index,
               .drive = 1.1f,
               .weapons = 2.2f,
               .shields = 3.3f,
               .cargo = 4.4f,
               .population = 12345.678f,
               .industry = 999.99f,
               .planets = -3,
               .votes = 0.01f});
  }
  want.Int(4);
  want.Planet({"Home", 0, 0, 1000.01f, 500.5f});
  want.Planet({"ABCDEFGHIJKLMNOPQRST", -1, 0, 1000.01f, 500.5f});
  want.Planet({"Home", -1, 0, 1000.01f, 500.5f});
  want.Planet({"Far", -1, -1, 0, 0});
  // The sum follows the file: header, name count and one name, planet count and one entry, number
  // of turns, turn number, race count and two races, planet count and four planets, 270 bytes in
  // all. Asserting the size first tells a missing or extra field from a wrong value.
  ASSERT_EQ(bytes.size(),
            21u + 2 + 23 + 2 + 18 + 2 + 2 + 2 + 2 * 32 + 2 + 4 * 33);
  EXPECT_EQ(bytes, want.Data());
}

TEST_F(GvhHistoryTest, ReadBackGivesStoredValuesAndFixedFields) {
  RaceRecord race;
  race.Name = "Ants";
  race.Drive = 1.1L;
  race.Population = 12345.678L;
  race.Planets = 7;
  race.Relations = 1;
  race.Votes = 2.345L;
  race.Full = true;
  PlanetRecord planet = Planet(10.1L, 20.2L, 30.3L, 40.4L, "Home");
  planet.ID = 5;
  planet.Owner = "Ants";
  planet.Population = 77.7L;
  planet.Industry = 66.6L;
  planet.Producing = "Drive";
  planet.Capital = 1;
  planet.Materials = 2;
  planet.Colonists = 3;
  Written([&](GvhHistory& h) {
    h.AddRaceName("Ants");
    h.AddPlanet(planet);
    h.WriteTables();
    h.WriteInt16(1);
    h.WriteInt16(4);
    h.WriteInt16(1);
    h.WriteRace(race);
    h.WriteInt16(2);
    h.WritePlanet(planet);
    // The body captures the planet by reference, so the change takes effect between the two
    // writes: the first record names owner 0, the second, with an owner not in the name table, -1.
    planet.Owner = "Unknown";
    h.WritePlanet(planet);
  });

  GvhHistory h;
  h.OpenRead(Path());
  EXPECT_EQ(h.RaceNameCount(), 1);
  EXPECT_EQ(h.PlanetEntryCount(), 1);
  EXPECT_EQ(h.ReadInt16(), 1);
  EXPECT_EQ(h.ReadInt16(), 4);
  ASSERT_EQ(h.ReadInt16(), 1);
  RaceRecord r;
  // Relations and Full are not stored, so ReadRace has to reset them. Starting from other values
  // shows that it does, and does not merely leave a new record alone.
  r.Relations = 9;
  r.Full = true;
  h.ReadRace(r);
  EXPECT_EQ(r.Name, "Ants");
  EXPECT_EQ(r.Drive, Single(1.1L));
  // Shows that the check above means something: if 1.1 were exact in float, a value that was never
  // rounded would pass too.
  EXPECT_NE(r.Drive, 1.1L);
  EXPECT_EQ(r.Weapons, 0);
  EXPECT_EQ(r.Population, Single(12345.678L));
  EXPECT_EQ(r.Planets, 7);
  EXPECT_EQ(r.Relations, 0);
  EXPECT_EQ(r.Votes, Single(2.345L));
  EXPECT_FALSE(r.Full);
  ASSERT_EQ(h.ReadInt16(), 2);
  // One pass for each planet record, in file order. The second was written with an unlisted owner,
  // so its name is lost and it reads back as unowned.
  for (std::string_view owner : {"Ants", ""}) {
    PlanetRecord p;
    // Old contents in the fields that the file does not carry. A record reused from planet to
    // planet must not keep them from the one before.
    p.Producing = "stale";
    p.Capital = p.Materials = p.Colonists = 9;
    p.Owner = "stale";
    h.ReadPlanet(p);
    EXPECT_EQ(p.ID, -1);
    EXPECT_EQ(p.Name, "Home");
    EXPECT_EQ(p.X, Single(10.1L));
    EXPECT_EQ(p.Y, Single(20.2L));
    EXPECT_EQ(p.Size, Single(30.3L));
    EXPECT_EQ(p.Resources, Single(40.4L));
    EXPECT_EQ(p.Population, Single(77.7L));
    EXPECT_EQ(p.Industry, Single(66.6L));
    EXPECT_TRUE(p.Producing.empty());
    EXPECT_EQ(p.Capital, 0);
    EXPECT_EQ(p.Materials, 0);
    EXPECT_EQ(p.Colonists, 0);
    EXPECT_EQ(p.Owner, owner);
  }
  h.Close();
}

// Two turns: the first is passed over with the skips, the second read.
TEST_F(GvhHistoryTest, SkipsLandOnTheNextCount) {
  RaceRecord race;
  race.Name = "Ants";
  PlanetRecord planet = Planet(1, 2, 3, 4, "Home");
  Written([&](GvhHistory& h) {
    h.AddRaceName("Ants");
    h.AddPlanet(planet);
    h.WriteTables();
    h.WriteInt16(2);
    h.WriteInt16(1);
    h.WriteInt16(3);
    for (int i = 0; i < 3; ++i) h.WriteRace(race);
    h.WriteInt16(2);
    for (int i = 0; i < 2; ++i) h.WritePlanet(planet);
    h.WriteInt16(7);
    h.WriteInt16(1);
    // Marks the race of the second turn, so that reading 42 further down proves the position is in
    // that turn and not in the first one.
    race.Planets = 42;
    h.WriteRace(race);
    h.WriteInt16(0);
  });
  GvhHistory h;
  h.OpenRead(Path());
  EXPECT_EQ(h.ReadInt16(), 2);
  EXPECT_EQ(h.ReadInt16(), 1);
  int races = h.ReadInt16();
  // Passes over 3 * 32 = 96 bytes. If the distance were wrong, the next ReadInt16 would take bytes
  // from inside a record as the planet count.
  h.SkipRaces(races);
  EXPECT_EQ(h.ReadInt16(), 2);  // the planet count of the same turn
  // A count of zero or below must not move the position. A step back by the negative count would
  // make the skip of two planets end before the next turn.
  h.SkipPlanets(0);
  h.SkipPlanets(-4);
  h.SkipPlanets(2);
  EXPECT_EQ(h.ReadInt16(), 7);
  EXPECT_EQ(h.ReadInt16(), 1);
  RaceRecord r;
  h.ReadRace(r);
  EXPECT_EQ(r.Planets, 42);
  EXPECT_EQ(h.ReadInt16(), 0);
}

// Reads a whole history in the reading order.
void ReadAll(const std::string& path) {
  GvhHistory h;
  h.OpenRead(path);
  RaceRecord race;
  PlanetRecord planet;
  // Each count is read once, in the initialiser of its loop, and the loop then takes just that
  // many records, so reads follow the file without a gap. A count of zero or below reads no
  // records.
  for (int t = h.ReadInt16(); t > 0; --t) {
    // The turn number is not needed, but it must be read to bring the position to the race count.
    h.ReadInt16();
    for (int n = h.ReadInt16(); n > 0; --n) h.ReadRace(race);
    for (int n = h.ReadInt16(); n > 0; --n) h.ReadPlanet(planet);
  }
  h.Close();
}

TEST_F(GvhHistoryTest, FileCutShortAnywhereIsReadError) {
  RaceRecord race;
  race.Name = "Ants";
  PlanetRecord planet = Planet(1, 2, 3, 4, "Home");
  std::string full = Written([&](GvhHistory& h) {
    h.AddRaceName("Ants");
    h.AddRaceName("Bees");
    h.AddPlanet(planet);
    h.WriteTables();
    h.WriteInt16(1);
    h.WriteInt16(1);
    h.WriteInt16(1);
    h.WriteRace(race);
    h.WriteInt16(1);
    h.WritePlanet(planet);
  });
  // The uncut file must read without an error, so that the failures below can only come from the
  // cut.
  ReadAll(Path());
  // Tries lengths 0 to 161 of the 162 bytes, so the end falls inside the header, both tables, the
  // counts and the records. The full length is left out, since it reads without error.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(Path(), full.substr(0, cut));
    FatalError e = CatchFatal([&] { ReadAll(Path()); });
    EXPECT_EQ(e.Code(), 100);
    // rfind with start 0 can match only at the beginning, so this asks whether the line starts
    // with that text. The offset itself is not compared.
    EXPECT_EQ(e.Line().rfind("Runtime error 100 at " + Path() + ", offset ", 0),
              0u)
        << e.Line();
  }
}

TEST_F(GvhHistoryTest, MissingFileIsRunTimeErrorTwo) {
  GvhHistory h;
  FatalError e = CatchFatal([&] { h.OpenRead(dir_.File("none.his")); });
  EXPECT_EQ(e.Code(), 2);
}

// A file of two names and two planet entries with one turn holding the
// given race record and planet record.
std::string Damaged(int name_count, int name_index, int owner, int planet,
                    int stored_name_length = 4, int planet_name_length = 4) {
  // The header of an empty file, then the damage.
  Bytes b;
  // Only the 21 header bytes are taken from the empty file. Its three zero counts must go, since
  // the counts written here replace them.
  b.Raw(test::EmptyGvh().substr(0, kGvhHeaderSize)).I16(name_count);
  // A count of zero or below is written with no entries after it. For a positive one there are
  // always two, so callers pass 2 to keep the rest of the file aligned.
  if (name_count > 0) {
    // The area stays 4 + 16 = 20 bytes whatever length is announced, so a false length damages
    // that one byte and does not shift what follows.
    b.I16(0).U8(stored_name_length).Raw("Ants").Fill(16, '\0');
    b.I16(1).U8(4).Raw("Bees").Fill(16, '\0');
  }
  b.I16(2);
  b.I16(0).F32(1).F32(2).F32(3).F32(4);
  b.I16(1).F32(5).F32(6).F32(7).F32(8);
  b.I16(1).I16(1).I16(1);
  // Index, six zero reals, Planets and Votes: 2 + 24 + 2 + 4 = 32 bytes, a full race record.
  b.I16(name_index).Fill(24, '\0').I16(0).Fill(4, '\0');
  b.I16(1).U8(planet_name_length).Raw("Home").Fill(16, '\0');
  b.I16(owner).I16(planet).F32(0).F32(0);
  return b.Str();
}

// Each case breaks one thing and keeps the other references valid. With no names the owner is -1,
// so only the race can be at fault. With a stored length of 21 in the first name, the race and the
// planet refer to the second, so the length is refused although no record uses that name.
TEST_F(GvhHistoryTest, IndexesOutsideTheirTablesAreInputErrors) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"race name index = N", Damaged(2, 2, 0, 0)},
      {"negative race name index", Damaged(2, -1, 0, 0)},
      {"race name index with no names", Damaged(0, 0, -1, 0)},
      {"race name index with a negative count", Damaged(-3, 0, -1, 0)},
      {"owner index = N", Damaged(2, 0, 2, 0)},
      {"owner index far out", Damaged(2, 0, 32767, 0)},
      {"planet index = M", Damaged(2, 0, 0, 2)},
      {"negative planet index", Damaged(2, 0, 0, -1)},
      {"stored name longer than its area", Damaged(2, 1, 1, 0, 21)},
      {"planet name longer than its area", Damaged(2, 1, 1, 0, 4, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path(), c.file);
    FatalError e = CatchFatal([&] { ReadAll(Path()); });
    // Code 1 with its own message sets damage apart from a file cut short, which gives 100.
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.Line(), "Error in input file");
  }
}

TEST_F(GvhHistoryTest, EdgeIndexesInsideTheTablesRead) {
  // Takes the last valid position of each table, 1 of 2, and an owner further below zero than the
  // -1 the writer uses.
  WriteFile(Path(), Damaged(2, 1, -5, 1));
  GvhHistory h;
  h.OpenRead(Path());
  // Three counts stand before the race record: the number of turns, the turn number and the number
  // of races.
  h.ReadInt16();
  h.ReadInt16();
  h.ReadInt16();
  RaceRecord r;
  h.ReadRace(r);
  EXPECT_EQ(r.Name, "Bees");
  h.ReadInt16();
  PlanetRecord p;
  p.Owner = "stale";
  h.ReadPlanet(p);
  EXPECT_TRUE(p.Owner.empty());  // any negative owner: no owner
  // 5 and 8 are the first and last value of the second planet entry, so the index was followed and
  // not taken as 0.
  EXPECT_EQ(p.X, 5);
  EXPECT_EQ(p.Resources, 8);
}

TEST_F(GvhHistoryTest, FileNameRule) {
  // The four cases leave out both parts of the name, the extension, the base name, and neither.
  // What is missing is filled in, and what is given stays.
  struct Case {
    std::string given, used;
  } cases[] = {
      {dir_.Path() + "/", "gv.his"},
      {dir_.Path() + "/hist", "hist.his"},
      {dir_.Path() + "/.dat", "gv.dat"},
      {dir_.Path() + "/turnhistory.gvh", "turnhistory.gvh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    GvhHistory h;
    h.Create(c.given);
    h.WriteTables();
    h.WriteInt16(0);
    h.Close();
    EXPECT_EQ(h.FileName(), dir_.File(c.used));
    EXPECT_EQ(ReadFile(dir_.File(c.used)).size(), 27u);
  }
}

TEST_F(GvhHistoryTest, OldFileStaysUntilClose) {
  WriteFile(Path(), "old contents");
  {
    GvhHistory h;
    h.Create(Path());
    h.WriteTables();
    h.WriteInt16(0);
  }  // destroyed without Close
  EXPECT_EQ(ReadFile(Path()), "old contents");
  // The directory must hold the old file alone: a writer that is given up may leave no partial
  // file beside it.
  EXPECT_EQ(test::ListDir(dir_.Path()), std::vector<std::string>{"gv.his"});
}

// Whether two planets that differ in one value share a table entry.
TEST_F(GvhHistoryTest, PlanetsMatchWithinToleranceAfterSinglePrecision) {
  // The rounding to float comes before the comparison and can decide it. 1.005 rounds to slightly
  // less, about 0.004999995 from 1, and matches. 10.005 has coarser steps and rounds up to about
  // 0.0050001 from 10, so it does not. In the last two cases 1/64 = 0.015625 lies between the
  // values: 0.0117 apart is too far, 0.0002 is a match that must be found across the border.
  struct Case {
    int field;  // 0 X, 1 Y, 2 Size, 3 Resources
    long double first, second;
    bool share;
  } cases[] = {
      {0, 100, 100.004L, true},     {0, 100, 100.006L, false},
      {0, 100.004L, 100, true},     {0, 100.006L, 100, false},
      {0, 1, 1.005L, true},         {0, 10, 10.005L, false},
      {1, -50, -50.004L, true},     {1, -50, -50.006L, false},
      {2, 1, 1.005L, true},         {2, 10, 10.005L, false},
      {3, 0, 0.0049L, true},        {3, 0, -0.0051L, false},
      {0, 0.0078L, 0.0195L, false},  // neighbouring grid cells, too far
      {0, 0.0155L, 0.0157L, true},   // across a cell border
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.field << ": " << c.first << " " << c.second);
    // Both planets agree in the other three values, so the field under test alone decides.
    long double a[4] = {100, 200, 300, 400};
    long double b[4] = {100, 200, 300, 400};
    a[c.field] = c.first;
    b[c.field] = c.second;
    GvhHistory h;
    h.Create(Path());
    h.AddPlanet(Planet(a[0], a[1], a[2], a[3], "First"));
    PlanetRecord second = Planet(b[0], b[1], b[2], b[3], "Second");
    second.ID = 99;
    // Asked before the second planet is added, when only entry 0 exists. Afterwards even a planet
    // that does not match would be found, at its own entry.
    EXPECT_EQ(h.FindPlanet(second), c.share ? 0 : -1);
    h.AddPlanet(second);
    EXPECT_EQ(h.PlanetEntryCount(), c.share ? 1 : 2);
  }
}

// The rule the index must reproduce: the first entry whose four values all
// lie within the tolerance of the planet's single-precision values.
int LinearFind(const std::vector<std::array<float, 4>>& entries,
               const PlanetRecord& p) {
  // The planet is rounded first and the subtraction is then done in long double, so the
  // differences are not rounded to float. This copies the order that FindPlanet promises.
  long double r[4] = {Single(p.X), Single(p.Y), Single(p.Size),
                      Single(p.Resources)};
  for (size_t i = 0; i < entries.size(); ++i) {
    bool match = true;
    for (int k = 0; k < 4 && match; ++k) {
      long double t = entries[i][k];
      // Both differences must be strictly below the tolerance, which bounds the distance in either
      // direction. A NaN makes the comparison false and so matches nothing.
      match = t - r[k] < 0.005L && r[k] - t < 0.005L;
    }
    if (match) return static_cast<int>(i);
  }
  return -1;
}

// Values crowded around grid cell borders and zero, a few steps of about
// the tolerance apart, so that many planets match several entries.
PlanetRecord NearDuplicate(std::mt19937& rng) {
  // For the same base, X or Y values one step of 0.0026 apart match and two steps, 0.0052, do not.
  // So 0 and 0.0052 can be separate entries while 0.0026 matches both, and the answer depends on
  // table order. C++ does not fix the order in which these draws are evaluated, so tests must
  // compare with LinearFind and not with fixed numbers.
  std::uniform_int_distribution<int> base(-3, 3);
  std::uniform_int_distribution<int> step(-4, 4);
  auto value = [&] { return base(rng) / 64.0L + step(rng) * 0.0026L; };
  return Planet(value(), value(), 10 + step(rng) * 0.003L, step(rng) * 0.004L);
}

TEST_F(GvhHistoryTest, FindPlanetAgreesWithLinearRuleInWriter) {
  std::mt19937 rng(12345);
  GvhHistory h;
  h.Create(Path());
  std::vector<std::array<float, 4>> entries;
  std::vector<PlanetRecord> planets;
  for (int i = 0; i < 3000; ++i) {
    PlanetRecord p = NearDuplicate(rng);
    // Must be worked out before AddPlanet, while the model list and the table still hold the same
    // entries.
    int want = LinearFind(entries, p);
    ASSERT_EQ(h.FindPlanet(p), want) << i;
    // Adding gives what finding the planet then gives.
    const int added = want >= 0 ? want : static_cast<int>(entries.size());
    ASSERT_EQ(h.AddPlanet(p), added) << i;
    // The list grows only when nothing matched, as the table does, so positions in the two stay
    // equal.
    if (want < 0) {
      entries.push_back({static_cast<float>(p.X), static_cast<float>(p.Y),
                         static_cast<float>(p.Size),
                         static_cast<float>(p.Resources)});
    }
    ASSERT_EQ(h.PlanetEntryCount(), static_cast<int>(entries.size()));
    planets.push_back(p);
  }
  // Guards the data itself: enough different entries to search among, and fewer than planets
  // added, so that some were shared.
  EXPECT_GT(entries.size(), 100u);
  EXPECT_LT(entries.size(), 3000u);
  // The same planets again, as the turns of a game bring them (found by
  // the bytes of their values), then with those values a step of the
  // last bit of the significand apart (found again by their single
  // precision).
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < planets.size(); ++i) {
      PlanetRecord p = planets[i];
      // The last pass moves X up and Resources down by the smallest step of long double. This
      // changes the bytes but seldom the float, and as it can cross a rounding border, the
      // expected position is computed anew.
      if (pass == 2) {
        p.X = std::nextafter(p.X, std::numeric_limits<long double>::max());
        p.Resources = std::nextafter(p.Resources, -1.0L);
      }
      ASSERT_EQ(h.FindPlanet(p), LinearFind(entries, p)) << pass << " " << i;
    }
  }
}

// A table read from a file may hold entries that match each other; the
// first in table order must win.
TEST_F(GvhHistoryTest, FindPlanetAgreesWithLinearRuleOnReadTable) {
  std::mt19937 rng(777);
  std::vector<std::array<float, 4>> entries;
  std::vector<test::GvhEntry> table;
  for (int i = 0; i < 2000; ++i) {
    PlanetRecord p = NearDuplicate(rng);
    std::array<float, 4> e = {static_cast<float>(p.X), static_cast<float>(p.Y),
                              static_cast<float>(p.Size),
                              static_cast<float>(p.Resources)};
    // Added without asking whether an earlier entry matches, which AddPlanet would not do. Only a
    // table made this way holds entries within tolerance of each other's values at this density.
    entries.push_back(e);
    table.push_back({e[0], e[1], e[2], e[3]});
  }
  WriteFile(Path(), test::GvhBytes({}, table).Int(0).Data());
  GvhHistory h;
  h.OpenRead(Path());
  for (int i = 0; i < 3000; ++i) {
    PlanetRecord p = NearDuplicate(rng);
    ASSERT_EQ(h.FindPlanet(p), LinearFind(entries, p)) << i;
  }
}

// Planets found once are remembered by their values; what is remembered
// belongs to one table and goes when the object opens another.
TEST_F(GvhHistoryTest, FoundPlanetsAreForgottenWithTheirTable) {
  const PlanetRecord a = Planet(10, 20, 30, 4);
  const PlanetRecord b = Planet(50, 60, 70, 8);
  GvhHistory h;
  h.Create(Path());
  h.AddPlanet(a);
  ASSERT_EQ(h.FindPlanet(a), 0);
  // Asked twice so that the position is remembered and can be answered from memory before the
  // table changes.
  ASSERT_EQ(h.FindPlanet(a), 0);
  // The same planet now stands second, behind another one. An answer kept from the first table
  // would be 0 instead of 1.
  WriteFile(
      Path() + "2",
      test::GvhBytes({}, {{50, 60, 70, 8}, {10, 20, 30, 4}}).Int(0).Data());
  h.OpenRead(Path() + "2");
  EXPECT_EQ(h.FindPlanet(a), 1);
  EXPECT_EQ(h.FindPlanet(b), 0);
  // Starts an empty table, so a position remembered from the file just read would show up as a
  // match where there can be none.
  h.Create(Path());
  EXPECT_EQ(h.FindPlanet(a), -1);
  EXPECT_EQ(h.FindPlanet(b), -1);
}

TEST_F(GvhHistoryTest, PlanetsThatCannotMatchAreNotFound) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  GvhHistory h;
  h.Create(Path());
  for (PlanetRecord p : {Planet(nan, 1, 1, 1), Planet(1, inf, 1, 1),
                         Planet(1, 1, nan, 1), Planet(1e30L, 1e30L, 1, 1)}) {
    h.AddPlanet(p);
    // Added twice to show the difference: a planet with a NaN or an infinity does not find its own
    // entry and gets another one, while the huge finite one finds itself.
    h.AddPlanet(p);
  }
  // Only the finite huge planet matches itself.
  EXPECT_EQ(h.PlanetEntryCount(), 7);
  EXPECT_EQ(h.FindPlanet(Planet(1e30L, 1e30L, 1, 1)), 6);
  EXPECT_EQ(h.FindPlanet(Planet(1, inf, 1, 1)), -1);
}

TEST_F(GvhHistoryTest, MoreThan32767EntriesEndTheProgram) {
  GvhHistory h;
  h.Create(Path());
  // Fills both tables to the limit. The X values are 1 apart, far beyond the tolerance, so no two
  // planets share an entry.
  for (int i = 0; i < 32767; ++i) {
    h.AddRaceName(std::to_string(i));
    h.AddPlanet(Planet(i, 0, 0, 0));
  }
  // A full table must still accept what it already holds. The limit applies only when an entry
  // would be added.
  h.AddRaceName("0");  // present: nothing is added
  h.AddPlanet(Planet(0, 0, 0, 0));
  EXPECT_EQ(h.RaceNameCount(), 32767);
  EXPECT_EQ(h.PlanetEntryCount(), 32767);
  FatalError names = CatchFatal([&] { h.AddRaceName("new"); });
  EXPECT_EQ(names.Code(), 1);
  EXPECT_EQ(names.Line(),
            "Too many race names for a GalaxyView history (at most 32767)");
  FatalError planets = CatchFatal([&] { h.AddPlanet(Planet(-1, 0, 0, 0)); });
  EXPECT_EQ(planets.Code(), 1);
  EXPECT_EQ(planets.Line(),
            "Too many planets for a GalaxyView history (at most 32767)");
  // The refused additions left the tables usable: the last entry of each is still found at 32766,
  // the highest position possible.
  EXPECT_EQ(h.FindRaceName("32766"), 32766);
  EXPECT_EQ(h.FindPlanet(Planet(32766, 0, 0, 0)), 32766);
}

}  // namespace
}  // namespace annals
