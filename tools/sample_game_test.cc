#include "tools/sample_game.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binary/bin_records.h"
#include "comm/gch_history.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ListDir;
using test::ReadFile;
using test::RunBinary;
using test::RunToolInProcess;

constexpr char kGameNameRule[] =
    "a game name of 1 to 20 characters, without blanks at either end, "
    "quotation marks or control characters";
using test::kSanitized;
using test::ScratchDir;

// Compared as a whole vector with ListDir, so the order counts and one extra or missing file fails
// the test.
const std::vector<std::string> kFiles = {
    "gcomm.his", "names.txt", "planets.bin", "races.bin", "shiptype.bin"};

// Turns 4 to 33 (4 + 30 - 1). A first turn other than 1 lets the tests tell a turn's number from
// its place in the file.
GameSize MidSize() {
  GameSize size;
  size.turns = 30;
  size.races = 12;
  size.planets = 80;
  size.ship_types = 8;
  size.first_turn = 4;
  size.seed = 7;
  return size;
}

// A whole number of hundredths, from 0 up to `limit` (exclusive).
bool Hundredths(ExtendedReal x, ExtendedReal limit) {
  // Rounding error in the product must not count as a further decimal: 3.27 gives about 327 and
  // passes, while 3.275 gives 327.5, half a unit off, and fails.
  ExtendedReal scaled = x * 100;
  return x >= 0 && x < limit && std::fabs(scaled - std::round(scaled)) < 1e-6L;
}

bool PlainName(std::string_view name) {
  // An empty name passes before front() and back() are reached, as both need at least one
  // character.
  return name.size() <= 20 &&
         (name.empty() || (name.front() != ' ' && name.back() != ' '));
}

TEST(SampleGame, SameSizeAndSeedGiveTheSameFiles) {
  ScratchDir a, b, c;
  GameSize size = MidSize();
  WriteSampleGame(size, a.Path());
  WriteSampleGame(size, b.Path());
  size.seed = 8;
  WriteSampleGame(size, c.Path());
  EXPECT_EQ(ListDir(a.Path()), kFiles);
  for (const std::string& name : kFiles) {
    EXPECT_EQ(ReadFile(a.File(name)), ReadFile(b.File(name))) << name;
  }
  EXPECT_NE(ReadFile(a.File("gcomm.his")), ReadFile(c.File("gcomm.his")));
}

// FNV-1a over the files of the folders given, in name order: each name, a
// zero byte, then the file's bytes.
uint64_t DigestOfFiles(const std::vector<std::string>& dirs) {
  uint64_t digest = 0xcbf29ce484222325ull;
  auto add = [&](std::string_view bytes) {
    for (char c : bytes) {
      digest ^= static_cast<unsigned char>(c);
      digest *= 0x100000001b3ull;
    }
  };
  for (const std::string& dir : dirs) {
    for (const std::string& name : ListDir(dir)) {
      add(name);
      add(std::string_view("\0", 1));
      add(ReadFile(dir + "/" + name));
    }
  }
  return digest;
}

// --scatter writes the older games, where every race settles and attacks
// anywhere on the map, byte for byte as the generator wrote them before
// empires were regions: the digests are those of the files that generator
// wrote for the same options.
TEST(SampleGame, ScatterWritesTheOlderGamesByteForByte) {
  const struct Case {
    std::vector<std::string> args;
    bool reports;
    uint64_t digest;
  } cases[] = {
      {{"--turns", "4"}, true, 0x11c3f0b838caaa20ull},
      {{"--turns", "30", "--races", "12", "--planets", "80", "--ship-types",
        "8", "--first-turn", "4", "--seed", "7"},
       false,
       0x790ea5e4ffda757cull},
      {{"--turns", "40", "--races", "60", "--planets", "600", "--seed", "3",
        "--game", "Big Game"},
       false,
       0xb809663930cab05dull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    for (bool scatter : {true, false}) {
      ScratchDir dir;
      std::vector<std::string> args = c.args;
      args.push_back("-q");
      if (scatter) args.push_back("--scatter");
      std::vector<std::string> dirs = {dir.File("game")};
      if (c.reports) {
        args.insert(args.end(), {"--reports", "rep"});
        dirs.push_back(dir.File("rep"));
      }
      args.push_back("game");
      test::RunResult run = RunToolInProcess(kGenGame, args, dir.Path());
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(DigestOfFiles(dirs) == c.digest, scatter);
    }
  }
}

// A planet or a race of one turn as a test looks at it.
struct SeenPlanet {
  ExtendedReal x = 0, y = 0, population = 0, industry = 0;
  std::string owner;
};
struct SeenRace {
  std::string name;
  std::array<ExtendedReal, 4> tech{};
  int planets = 0;
};
struct SeenTurn {
  std::vector<SeenPlanet> planets;
  std::vector<SeenRace> races;
};

std::vector<SeenTurn> ReadGame(const std::string& path) {
  GchHistory gch;
  gch.OpenRead(path);
  ShortString text;
  gch.ReadString(text);
  gch.ReadString(text);
  std::vector<SeenTurn> turns(gch.ReadInteger());
  PlanetRecord planet;
  RaceRecord race;
  for (SeenTurn& turn : turns) {
    gch.ReadInteger();
    turn.planets.resize(gch.ReadInteger());
    for (SeenPlanet& seen : turn.planets) {
      gch.ReadPlanet(planet);
      seen = {planet.X, planet.Y, planet.Population, planet.Industry,
              planet.Owner.Str()};
    }
    turn.races.resize(gch.ReadInteger());
    for (SeenRace& seen : turn.races) {
      gch.ReadRace(race);
      seen = {race.Name.Str(),
              {race.Drive, race.Weapons, race.Shields, race.Cargo},
              race.Planets};
    }
  }
  gch.Close();
  return turns;
}

ExtendedReal Distance(const SeenPlanet& a, const SeenPlanet& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The 60-race game of the atlas's screenshots, in either way of playing.
std::vector<SeenTurn> SixtyRaceGame(bool scatter) {
  ScratchDir dir;
  GameSize size;
  size.turns = 100;
  size.races = 60;
  size.planets = 1500;
  size.scatter = scatter;
  WriteSampleGame(size, dir.Path());
  return ReadGame(dir.File("gcomm.his"));
}

// What makes an empire a region: the homes far apart at the start (the map
// cut into 8 by 8 squares, a home in the middle half of each: 62.50 apart
// at least); at the end the nearest owned planet to an owned planet is
// mostly its owner's own; a planet that changes hands goes to a race that
// held a planet near it (within three times the distance between
// neighbouring planets, 1000 / sqrt(1500)). The older games show none of it.
TEST(SampleGame, EmpiresAreRegionsThatFightAtTheirBorders) {
  const ExtendedReal spacing = 1000 / std::sqrt(1500.0L);
  for (bool scatter : {false, true}) {
    SCOPED_TRACE(scatter ? "--scatter" : "by neighbours");
    const std::vector<SeenTurn> game = SixtyRaceGame(scatter);
    ASSERT_EQ(game.size(), 100u);

    std::vector<SeenPlanet> homes;
    for (const SeenPlanet& planet : game.front().planets)
      if (!planet.owner.empty()) homes.push_back(planet);
    ASSERT_EQ(homes.size(), 60u);
    ExtendedReal closest_homes = 1e9;
    for (size_t i = 0; i < homes.size(); ++i)
      for (size_t j = i + 1; j < homes.size(); ++j)
        closest_homes = std::min(closest_homes, Distance(homes[i], homes[j]));

    std::vector<SeenPlanet> owned;
    for (const SeenPlanet& planet : game.back().planets)
      if (!planet.owner.empty()) owned.push_back(planet);
    int same_owner = 0;
    for (size_t i = 0; i < owned.size(); ++i) {
      size_t nearest = i;
      for (size_t j = 0; j < owned.size(); ++j) {
        if (j != i && (nearest == i || Distance(owned[i], owned[j]) <
                                           Distance(owned[i], owned[nearest])))
          nearest = j;
      }
      same_owner += owned[nearest].owner == owned[i].owner ? 1 : 0;
    }
    const double share_same =
        1.0 * same_owner / static_cast<double>(owned.size());

    int taken = 0, taken_from_near = 0;
    for (size_t k = 1; k < game.size(); ++k) {
      const std::vector<SeenPlanet>& before = game[k - 1].planets;
      for (size_t p = 0; p < before.size(); ++p) {
        const SeenPlanet& now = game[k].planets[p];
        if (before[p].owner.empty() || now.owner.empty() ||
            before[p].owner == now.owner)
          continue;
        ++taken;
        bool near = std::any_of(before.begin(), before.end(),
                                [&](const SeenPlanet& other) {
                                  return other.owner == now.owner &&
                                         Distance(other, now) <= 3 * spacing;
                                });
        taken_from_near += near ? 1 : 0;
      }
    }
    const double share_near = 1.0 * taken_from_near / std::max(1, taken);

    if (scatter) {
      EXPECT_LT(closest_homes, 20) << closest_homes;
      EXPECT_LT(share_same, 0.1) << share_same;
      EXPECT_LT(share_near, 0.5) << share_near;
    } else {
      EXPECT_GE(closest_homes, 62.5L) << closest_homes;
      EXPECT_GE(share_same, 0.75) << share_same;
      EXPECT_GE(taken, 200);
      EXPECT_GE(share_near, 0.9) << share_near;
    }
  }
}

// Over a long game technology grows for every race that lives on; a
// settled planet's people and industry grow while its owner keeps it (they
// fall only where a planet was razed and settled again by its owner within
// the turn, a few times in a game); some races lose their last planet and drop
// out of the list, and the player's race lives to the end.
TEST(SampleGame, RacesGrowAndSomeVanishInALongGame) {
  const std::vector<SeenTurn> game = SixtyRaceGame(false);
  std::map<std::string, SeenRace> first, last;
  for (const SeenRace& race : game.front().races) first[race.name] = race;
  std::map<std::string, int> last_turn;
  for (size_t k = 0; k < game.size(); ++k) {
    for (const SeenRace& race : game[k].races) {
      last[race.name] = race;
      last_turn[race.name] = static_cast<int>(k);
    }
  }
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(game.front().races.front().name, kPlayerRace);
  EXPECT_EQ(game.back().races.front().name, kPlayerRace);
  EXPECT_GT(game.back().races.front().planets, 0);
  int vanished = 0;
  for (const auto& [name, race] : last) {
    SCOPED_TRACE(name);
    if (last_turn[name] < 99) {
      ++vanished;
      EXPECT_EQ(race.planets, 0);
      continue;
    }
    for (int t = 0; t < 4; ++t) EXPECT_GT(race.tech[t], first[name].tech[t]);
  }
  EXPECT_GE(vanished, 6);
  EXPECT_LE(vanished, 30);

  ExtendedReal people_first = 0, people_last = 0;
  int kept = 0, fell = 0, grew = 0;
  for (size_t k = 1; k < game.size(); ++k) {
    for (size_t p = 0; p < game[k].planets.size(); ++p) {
      const SeenPlanet &before = game[k - 1].planets[p],
                       &now = game[k].planets[p];
      if (now.owner.empty() || now.owner != before.owner) continue;
      ++kept;
      fell +=
          now.population < before.population || now.industry < before.industry;
      grew += now.population > before.population;
    }
  }
  for (const SeenPlanet& planet : game.front().planets)
    people_first += planet.population;
  for (const SeenPlanet& planet : game.back().planets)
    people_last += planet.population;
  EXPECT_LE(fell * 1000, kept) << fell << " of " << kept;
  EXPECT_GE(grew * 2, kept) << grew << " of " << kept;
  EXPECT_GT(people_last, 5 * people_first);
}

// Reads the Communicator file back and checks that the game looks like a
// played one and keeps to the limits of every form.
TEST(SampleGame, CommunicatorFileHoldsALivelyGameWithinTheFormsLimits) {
  ScratchDir dir;
  GameSize size = MidSize();
  WriteSampleGame(size, dir.Path());

  GchHistory gch;
  // Reads must follow the file: two strings, the number of turns, each turn with its planets and
  // races, then the ship types. One read too few or too many would shift all that follow.
  gch.OpenRead(dir.File("gcomm.his"));
  ShortString text;
  gch.ReadString(text);
  EXPECT_EQ(text, size.game_name);
  gch.ReadString(text);
  EXPECT_EQ(text, kPlayerRace);
  // Fatal, like the checks of the other counts below, because going on with a wrong count would
  // only pile up misleading failures.
  ASSERT_EQ(gch.ReadInteger(), size.turns);

  std::map<std::string, std::vector<int>> turns_of;  // race -> turns listed
  // Holds the planet count from the last turn that listed a race, so after the loops it is the
  // final count even of a race that dropped out early.
  std::map<std::string, int> last_planets;
  bool planets_lost = false, full_seen = false, blank_in_name = false;
  bool uninhabited_seen = false;
  std::set<int> relations;
  // Counted while reading, since the number of races can change from turn to turn; the size of
  // races.bin is checked against it at the end.
  size_t race_records = 0;
  for (int k = 0; k < size.turns; ++k) {
    int turn = gch.ReadInteger();
    ASSERT_EQ(turn, size.first_turn + k);
    ASSERT_EQ(gch.ReadInteger(), size.planets);
    PlanetRecord planet;
    for (int p = 0; p < size.planets; ++p) {
      gch.ReadPlanet(planet);
      EXPECT_EQ(planet.ID, p + 1);
      uninhabited_seen |= planet.Owner.empty();
      EXPECT_TRUE(PlainName(planet.Name)) << planet.Name.Str();
      EXPECT_LE(planet.Producing.size(), 30u);
      EXPECT_TRUE(Hundredths(planet.X, 10000) && Hundredths(planet.Y, 10000));
      EXPECT_TRUE(Hundredths(planet.Size, 10000));
      // Hundredths excludes its limit, so the added 0.001 lets the population equal the size: with
      // size 500, 500.00 passes and 500.01 fails.
      EXPECT_TRUE(Hundredths(planet.Population, planet.Size + 0.001L));
      EXPECT_TRUE(Hundredths(planet.Industry, 10000));
      EXPECT_TRUE(Hundredths(planet.Resources, 100));
      EXPECT_TRUE(Hundredths(planet.Capital, 10000));
      EXPECT_TRUE(Hundredths(planet.Materials, 100000));
      EXPECT_TRUE(Hundredths(planet.Colonists, 1000));
    }
    int races = gch.ReadInteger();
    RaceRecord race;
    for (int r = 0; r < races; ++r) {
      gch.ReadRace(race);
      ++race_records;
      std::string name = race.Name.Str();
      if (r == 0) {
        EXPECT_EQ(name, kPlayerRace);
        EXPECT_EQ(race.Relations, 0);
      }
      EXPECT_TRUE(PlainName(name)) << name;
      blank_in_name |= name.find(' ') != std::string::npos;
      for (ExtendedReal tech :
           {race.Drive, race.Weapons, race.Shields, race.Cargo}) {
        // The largest value let through is 327.67, or 32767 hundredths.
        EXPECT_TRUE(Hundredths(tech, 327.68L));
      }
      EXPECT_TRUE(Hundredths(race.Population, 100000));
      EXPECT_TRUE(Hundredths(race.Industry, race.Population + 0.001L));
      EXPECT_TRUE(Hundredths(race.Votes, 10000));
      EXPECT_LE(race.Relations, 2);
      relations.insert(race.Relations);
      full_seen |= race.Full;
      // A race's first turn has nothing to compare with, and without the count() test the
      // subscript would add a zero entry for it.
      if (last_planets.count(name) != 0 && race.Planets < last_planets[name])
        planets_lost = true;
      last_planets[name] = race.Planets;
      turns_of[name].push_back(turn);
    }
  }
  // Ship types follow the last turn and are stored once, not per turn, so the expected size of
  // shiptype.bin has no factor of turns.
  int ship_types = gch.ReadInteger();
  ASSERT_EQ(ship_types, size.ship_types);
  std::set<std::string> owners;
  ShipTypeRecord type;
  for (int s = 0; s < ship_types; ++s) {
    gch.ReadShipType(type);
    EXPECT_EQ(turns_of.count(type.Owner.Str()), 1u) << type.Owner.Str();
    owners.insert(type.Owner.Str());
    EXPECT_TRUE(Hundredths(type.Drive, 327.68L));
  }
  gch.Close();

  // Stands before the subscript for the player's race, which would add that race if it were
  // missing and so hide the gap from this count.
  EXPECT_EQ(turns_of.size(), static_cast<size_t>(size.races));
  EXPECT_EQ(turns_of[std::string(kPlayerRace)].size(),
            static_cast<size_t>(size.turns));
  // With MidSize this is 33. Turns were added in ascending order, so back() is the last turn that
  // listed a race, and anything below 33 means that it died out.
  int last_turn = size.first_turn + size.turns - 1;
  bool died_out = false;
  for (const auto& [name, turns] : turns_of) {
    if (turns.back() < last_turn) {
      died_out = true;
      EXPECT_EQ(last_planets[name], 0) << name << " vanished holding planets";
    }
  }
  EXPECT_TRUE(died_out);
  EXPECT_TRUE(planets_lost);
  EXPECT_TRUE(full_seen);
  EXPECT_TRUE(blank_in_name);
  EXPECT_TRUE(uninhabited_seen);
  EXPECT_EQ(relations, (std::set<int>{0, 1, 2}));
  EXPECT_GE(owners.size(), 2u);

  EXPECT_EQ(ReadFile(dir.File("races.bin")).size(),
            race_records * BinRaceRecord::kEncodedLength);
  // 30 turns of 80 planets make 2400 records, with no room for a header.
  EXPECT_EQ(ReadFile(dir.File("planets.bin")).size(),
            static_cast<size_t>(size.turns * size.planets *
                                BinPlanetRecord::kEncodedLength));
  EXPECT_EQ(
      ReadFile(dir.File("shiptype.bin")).size(),
      static_cast<size_t>(size.ship_types * BinShipTypeRecord::kEncodedLength));
}

// The binary history holds the same races as the Communicator file: every
// race lists alike from both, and the lister finds names.txt already in the
// form it writes back.
TEST(SampleGame, BinaryHistoryListsLikeTheCommunicatorFile) {
  ScratchDir dir;
  WriteSampleGame(MidSize(), dir.Path());
  std::string names = ReadFile(dir.File("names.txt"));
  std::set<std::string> races;
  GchHistory gch;
  gch.OpenRead(dir.File("gcomm.his"));
  ShortString text;
  gch.ReadString(text);
  gch.ReadString(text);
  int turns = gch.ReadInteger();
  RaceRecord race;
  PlanetRecord planet;
  for (int k = 0; k < turns; ++k) {
    gch.ReadInteger();
    // The planets must be read though nothing here uses them, as the races stand behind them.
    for (int p = gch.ReadInteger(); p > 0; --p) gch.ReadPlanet(planet);
    for (int r = gch.ReadInteger(); r > 0; --r) {
      gch.ReadRace(race);
      races.insert(race.Name.Str());
    }
  }
  gch.Close();
  ASSERT_EQ(races.size(), 12u);
  for (const std::string& name : races) {
    test::RunResult from_gch =
        RunBinary("annals", {"/Fgch", "/I" + dir.File("gcomm.his"), name});
    test::RunResult from_bin =
        RunBinary("annals", {"/Fbin", "/I" + dir.Path() + "/", name});
    ASSERT_EQ(from_gch.exit_code, 0) << from_gch.out;
    ASSERT_EQ(from_bin.exit_code, 0) << from_bin.out;
    // The header and the closing line take four lines, so more than four means that at least one
    // turn was listed; two empty lists would be alike too.
    EXPECT_GT(std::count(from_gch.out.begin(), from_gch.out.end(), '\n'), 4)
        << name;
    EXPECT_EQ(from_bin.out, from_gch.out) << name;
  }
  EXPECT_EQ(ReadFile(dir.File("names.txt")), names);
}

// The five files replace an older game's all or none. In a sticky folder
// an unprivileged run may write the old names.txt of another owner but not
// rename over it: that last file fails, and the other four old files stay,
// so no mix of two games is left (nor a temporary file).
TEST(SampleGame, FailureInTheLastFileKeepsEveryOldFile) {
  ScratchDir dir;
  test::RunResult old = RunBinary("gengame", {"--seed", "1", dir.Path()});
  ASSERT_EQ(old.exit_code, 0) << old.err;
  std::map<std::string, std::string> before;
  for (const std::string& name : kFiles) {
    before[name] = ReadFile(dir.File(name));
    int owner = name == "names.txt" ? 0 : 65534;
    ASSERT_EQ(::chown(dir.File(name).c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(dir.File(name).c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);

  test::RunOptions nobody;
  nobody.unprivileged = true;
  test::RunResult run =
      RunBinary("gengame", {"--force", "--seed", "2", dir.Path()}, nobody);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("names.txt"), std::string::npos) << run.err;
  EXPECT_EQ(ListDir(dir.Path()), kFiles);
  for (const std::string& name : kFiles) {
    EXPECT_TRUE(ReadFile(dir.File(name)) == before[name]) << name;
  }

  // The same run where it may replace every file does.
  ASSERT_EQ(::chown(dir.File("names.txt").c_str(), 65534, 65534), 0);
  run = RunBinary("gengame", {"--force", "--seed", "2", dir.Path()}, nobody);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir.File("gcomm.his")) != before["gcomm.his"]);
}

// A folder that holds a file of a game is refused, unless --force: a
// player's history is never replaced by the sample. What counts is the file
// that would be replaced: a case variant when it is the only one, as every
// writer of the suite finds it, but none when two variants leave the name
// as written free.
TEST(SampleGame, RefusesAFolderHoldingAGameUnlessForced) {
  const std::string kRefusal =
      " exists; give a new or empty folder, or --force to replace it\n";
  const struct Case {
    std::vector<std::string> present;
    std::string named;  // empty: the game is written beside them
  } cases[] = {
      {{"gcomm.his"}, "gcomm.his"},
      {{"names.txt"}, "names.txt"},
      {{"races.bin"}, "races.bin"},
      {{"planets.bin"}, "planets.bin"},
      {{"shiptype.bin"}, "shiptype.bin"},
      {{"shiptype.bin", "names.txt", "gcomm.his"}, "gcomm.his"},
      {{"GCOMM.HIS"}, "GCOMM.HIS"},
      {{"Races.Bin"}, "Races.Bin"},
      {{"GCOMM.HIS", "Gcomm.his"}, ""},
      {{"gcomm.his.old", "shiptypes.bin"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present[0]);
    ScratchDir dir;
    const std::string game = dir.File("game");
    std::filesystem::create_directory(game);
    for (const std::string& name : c.present) {
      test::WriteFile(game + "/" + name, "the player's own " + name);
    }
    test::RunResult run =
        RunToolInProcess(kGenGame, {"-q", "game"}, dir.Path());
    std::vector<std::string> expected_files = kFiles;
    if (c.named.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "gengame: game/" + c.named + kRefusal);
      expected_files.clear();
    }
    expected_files.insert(expected_files.end(), c.present.begin(),
                          c.present.end());
    std::sort(expected_files.begin(), expected_files.end());
    expected_files.erase(
        std::unique(expected_files.begin(), expected_files.end()),
        expected_files.end());
    EXPECT_EQ(ListDir(game), expected_files);
    for (const std::string& name : c.present) {
      EXPECT_EQ(ReadFile(game + "/" + name), "the player's own " + name);
    }
  }

  // Without DIR the current folder is the game's, named as the file alone;
  // --force replaces the game there.
  ScratchDir dir;
  test::WriteFile(dir.File("gcomm.his"), "my game");
  test::RunResult run = RunToolInProcess(kGenGame, {}, dir.Path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "gengame: gcomm.his" + kRefusal);
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"gcomm.his"});
  EXPECT_EQ(ReadFile(dir.File("gcomm.his")), "my game");
  run = RunToolInProcess(kGenGame, {"--force"}, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ListDir(dir.Path()), kFiles);
  ScratchDir fresh;
  ASSERT_EQ(RunToolInProcess(kGenGame, {}, fresh.Path()).exit_code, 0);
  for (const std::string& name : kFiles) {
    EXPECT_TRUE(ReadFile(dir.File(name)) == ReadFile(fresh.File(name))) << name;
  }
  run = RunToolInProcess(kGenGame, {"--force=yes"}, dir.Path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "gengame: option --force takes no value\n"
            "Try 'gengame --help' for more information.\n");
}

// A game name with blanks is quoted in every report title and read back:
// the turn reports list every turn as the Communicator file does.
TEST(SampleGame, GameNameWithBlanksKeepsTheReportsTurns) {
  ScratchDir dir;
  // Two blanks in a row: a name split at blanks and joined again with single ones would not match
  // the title below.
  test::RunResult made =
      RunBinary("gengame", {"--game", "Big  Game", dir.Path()});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  test::RunResult report =
      RunBinary("comm2rep", {dir.File("gcomm.his"), dir.File("r.txt")});
  ASSERT_EQ(report.exit_code, 0) << report.out;
  EXPECT_NE(ReadFile(dir.File("r.txt"))
                .find("Terrans Report for Galaxy PLUS \"Big  Game\" Turn 3"),
            std::string::npos);
  test::RunResult from_gch =
      RunBinary("annals", {"/Fgch", "/I" + dir.File("gcomm.his"), "Terrans"});
  test::RunResult from_txt =
      RunBinary("annals", {"/Ftxt", "/I" + dir.File("r.txt"), "Terrans"});
  EXPECT_EQ(std::count(from_gch.out.begin(), from_gch.out.end(), '\n'),
            12 + 4);  // every turn, the header and the closing line
  EXPECT_EQ(from_txt.out, from_gch.out);
}

// The text after the last turn of a report: the ship types' headings and
// lines, from the blank line before the first heading.
std::string ShipTypesTail(const std::string& report) {
  size_t heading = report.find(" Ship Types\r\n");
  if (heading == std::string::npos) return "";
  size_t line = report.rfind("\r\n\r\n", heading);
  return line == std::string::npos ? "" : report.substr(line + 2);
}

// anninfo's facts without the name of the file read.
std::string InfoOf(const std::string& path) {
  test::RunResult run = RunBinary("anninfo", {"--json", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::string text = run.out;
  size_t at = text.find("\"files\":\"");
  if (at != std::string::npos) text.erase(at, text.find('"', at + 9) + 1 - at);
  return text;
}

// --reports writes one report a turn, named so that they sort in turn
// order. Each is the report comm2rep prints for that turn, with the game's
// ship types after it as a player's report has them: without those in all
// but the last, the files in order are comm2rep's report byte for byte, and
// whole they read as the same history.
TEST(SampleGame, ReportsAreOneFileATurnReadAsTheCommunicatorFile) {
  ScratchDir dir;
  test::RunResult made =
      RunBinary("gengame", {"-q", "--turns", "5", "--first-turn", "98",
                            "--reports", dir.File("rep"), dir.File("game")});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const std::vector<std::string> names = {"turn098.txt", "turn099.txt",
                                          "turn100.txt", "turn101.txt",
                                          "turn102.txt"};
  ASSERT_EQ(ListDir(dir.File("rep")), names);
  EXPECT_EQ(ReportFileName(7), "turn007.txt");
  EXPECT_EQ(ReportFileName(255), "turn255.txt");

  // The game's own files are those of a run without --reports.
  ScratchDir plain;
  ASSERT_EQ(RunBinary("gengame", {"-q", "--turns", "5", "--first-turn", "98",
                                  plain.Path()})
                .exit_code,
            0);
  EXPECT_EQ(ListDir(dir.File("game")), kFiles);
  for (const std::string& name : kFiles) {
    EXPECT_TRUE(ReadFile(dir.File("game/" + name)) ==
                ReadFile(plain.File(name)))
        << name;
  }

  ASSERT_EQ(
      RunBinary("comm2rep", {dir.File("game/gcomm.his"), dir.File("r.txt")})
          .exit_code,
      0);
  const std::string whole = ReadFile(dir.File("r.txt"));
  const std::string tail = ShipTypesTail(whole);
  ASSERT_NE(tail.find("\r\nTerrans Ship Types\r\n"), std::string::npos);
  std::string joined, turns;
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    std::string report = ReadFile(dir.File("rep/" + names[k]));
    EXPECT_TRUE(
        report.starts_with("\r\nTerrans Report for Galaxy PLUS "
                           "Andromeda Turn " +
                           std::to_string(98 + k) + "\r\n"));
    EXPECT_EQ(report.find(" Report for ", 30), std::string::npos);
    ASSERT_TRUE(report.ends_with(tail));
    joined += report;
    turns += report.substr(0, report.size() - tail.size());
  }
  EXPECT_TRUE(turns + tail == whole);

  test::WriteFile(dir.File("joined.txt"), joined);
  EXPECT_EQ(InfoOf(dir.File("joined.txt")), InfoOf(dir.File("r.txt")));
  test::RunResult from_joined =
      RunBinary("annexport", {"-t", "jsonl", dir.File("joined.txt")});
  test::RunResult from_whole =
      RunBinary("annexport", {"-t", "jsonl", dir.File("r.txt")});
  ASSERT_EQ(from_joined.exit_code, 0) << from_joined.err;
  EXPECT_NE(from_whole.out.find("\"Big Cruiser\""), std::string::npos);
  EXPECT_TRUE(from_joined.out == from_whole.out);
  for (const char* race : {"Terrans", "Children of the Void"}) {
    test::RunResult listed_joined =
        RunBinary("annals", {"/Ftxt", "/I" + dir.File("joined.txt"), race});
    test::RunResult listed_whole =
        RunBinary("annals", {"/Ftxt", "/I" + dir.File("r.txt"), race});
    EXPECT_EQ(listed_joined.exit_code, 0) << race;
    EXPECT_EQ(
        std::count(listed_joined.out.begin(), listed_joined.out.end(), '\n'),
        5 + 4)
        << race;
    EXPECT_EQ(listed_joined.out, listed_whole.out) << race;
  }
}

// A report file that would be replaced is refused as the game's files are,
// before anything is written; other files in the folder do not count, and
// --force replaces the reports. The reports' folder is made when missing,
// its parents are not.
TEST(SampleGame, RefusesAReportsFolderHoldingAReportUnlessForced) {
  const struct Case {
    std::string present;
    int exit_code;
  } cases[] = {
      {"turn003.txt", 1}, {"turn014.txt", 1}, {"TURN007.TXT", 1},
      {"turn002.txt", 0}, {"turn15.txt", 0},  {"notes.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("rep"));
    test::WriteFile(dir.File("rep/" + c.present), "my report");
    test::RunResult run =
        RunToolInProcess(kGenGame, {"-q", "--reports=rep", "game"}, dir.Path());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(ListDir(dir.File("rep")).size(), 12u + 1);
    } else {
      EXPECT_EQ(run.err, "gengame: rep/" + c.present +
                             " exists; give a new or empty folder, or --force "
                             "to replace it\n");
      EXPECT_EQ(ListDir(dir.File("rep")), std::vector<std::string>{c.present});
      EXPECT_TRUE(ListDir(dir.File("game")).empty());
      run = RunToolInProcess(
          kGenGame, {"-q", "--force", "--reports", "rep", "game"}, dir.Path());
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(ListDir(dir.File("rep")).size(), 12u);
      EXPECT_NE(ReadFile(dir.File("rep/turn003.txt")), "my report");
    }
    EXPECT_EQ(ReadFile(dir.File("rep/" + c.present)) == "my report",
              c.exit_code == 0);
  }

  {
    // A folder written the DOS way, its separator at its end: the file is
    // named with no other one.
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("rep"));
    test::WriteFile(dir.File("rep/turn005.txt"), "my report");
    test::RunResult run = RunToolInProcess(
        kGenGame, {"-q", "--reports", "rep\\", "game\\"}, dir.Path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "gengame: rep\\turn005.txt exists; give a new or empty folder, "
              "or --force to replace it\n");
  }

  ScratchDir dir;
  test::RunResult run = RunToolInProcess(
      kGenGame, {"-q", "--reports", "missing/rep", "game"}, dir.Path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "gengame: missing/rep/turn003.txt: no such directory\n");
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"game"});
  EXPECT_TRUE(ListDir(dir.File("game")).empty());
  run = RunToolInProcess(kGenGame, {"--reports"}, dir.Path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "gengame: option --reports needs a value\n"
            "Try 'gengame --help' for more information.\n");
}

// The reports are put in place with the game's files, all or none: when
// the last report cannot replace the old one, every old file of the game
// and of the reports stays, and no temporary file is left.
TEST(SampleGame, FailureInTheLastReportKeepsEveryOldFile) {
  ScratchDir dir;
  const std::string game = dir.File("game"), rep = dir.File("rep");
  test::RunResult old =
      RunBinary("gengame", {"-q", "--reports", rep, "--seed", "1", game});
  ASSERT_EQ(old.exit_code, 0) << old.err;
  const std::vector<std::string> reports = ListDir(rep);
  ASSERT_EQ(reports.size(), 12u);
  std::map<std::string, std::string> before;
  for (const std::string& path : {game, rep}) {
    for (const std::string& name : ListDir(path)) {
      std::string file = path + "/" + name;
      before[file] = ReadFile(file);
      int owner = name == "turn014.txt" ? 0 : 65534;
      ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 01777), 0);
  }

  test::RunOptions nobody;
  nobody.unprivileged = true;
  test::RunResult run = RunBinary(
      "gengame", {"-q", "--force", "--reports", rep, "--seed", "2", game},
      nobody);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("turn014.txt"), std::string::npos) << run.err;
  EXPECT_EQ(ListDir(game), kFiles);
  EXPECT_EQ(ListDir(rep), reports);
  for (const auto& [file, bytes] : before) {
    EXPECT_TRUE(ReadFile(file) == bytes) << file;
  }

  ASSERT_EQ(::chown((rep + "/turn014.txt").c_str(), 65534, 65534), 0);
  run = RunBinary("gengame",
                  {"-q", "--force", "--reports", rep, "--seed", "2", game},
                  nobody);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadFile(rep + "/turn014.txt") != before[rep + "/turn014.txt"]);
  EXPECT_EQ(ListDir(rep), reports);
}

// The peak memory of a run of gengame with `args`, in KiB; -1 when it
// fails.
long PeakMemory(const std::vector<std::string>& args) {
  const std::string program = test::ProgramPath("gengame");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

// The reports are written one after another: a run's memory does not grow
// with the turns (each report file once took a buffer of its own until
// the end of the run, 64 KiB a turn).
TEST(SampleGame, ReportsTakeNoMoreMemoryForMoreTurns) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer keeps freed memory";
  ScratchDir dir;
  auto peak = [&](int turns) {
    const std::string run = dir.File(std::to_string(turns));
    return PeakMemory({"-q", "--turns", std::to_string(turns), "--races", "20",
                       "--planets", "200", "--reports", run + "/rep",
                       run + "/game"});
  };
  ASSERT_EQ(::mkdir(dir.File("20").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(dir.File("250").c_str(), 0777), 0);
  const long few = peak(20);
  const long many = peak(250);
  ASSERT_GT(few, 0);
  ASSERT_GT(many, 0);
  EXPECT_EQ(ListDir(dir.File("250/rep")).size(), 250u);
  // 230 turns more held 7 MiB more when every report kept its buffer.
  EXPECT_LT(many - few, 4 * 1024) << few << " KiB, then " << many << " KiB";
}

TEST(SampleGame, RejectsSizesTheFormsCannotHold) {
  const struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--turns", "256", "--first-turn", "1"},
       "the last turn must not pass 255"},
      {{"--turns", "60", "--first-turn", "200"},
       "the last turn must not pass 255"},
      {{"--turns", "0"}, "at least one turn"},
      {{"--first-turn", "0"}, "the first turn must be 1 or more"},
      {{"--races", "1"}, "2 to 1000 races"},
      {{"--races", "5", "--planets", "4"},
       "a planet for every race, at most 9999 planets"},
      {{"--planets", "10000"}, "a planet for every race, at most 9999 planets"},
      {{"--game", " Lead"}, kGameNameRule},
      {{"--game", "Trail "}, kGameNameRule},
      {{"--game", "Say \"hi\""}, kGameNameRule},
      {{"--game", "Tab\tName"}, kGameNameRule},
      {{"--game", "Twenty-one characters"}, kGameNameRule},
      {{"--turns", "ten"},
       "option --turns needs a number of at most 9 digits, not \"ten\""},
      {{"--seed", "-1"},
       "option --seed needs a number of at most 9 digits, not \"-1\""},
      {{"--turns"}, "option --turns needs a value"},
      {{"--turns=ten"},
       "option --turns needs a number of at most 9 digits, not \"ten\""},
      {{"--quiet=yes"}, "option --quiet takes no value"},
      {{"--scatter=yes"}, "option --scatter takes no value"},
      {{"--colour", "red"}, "unknown option \"--colour\""},
      {{"one", "two"}, "one directory only, not \"one\" and \"two\""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    test::RunResult result = RunToolInProcess(kGenGame, c.args, dir.Path());
    EXPECT_EQ(result.exit_code, 2) << c.args[0];
    EXPECT_EQ(result.err, "gengame: " + c.message +
                              "\nTry 'gengame --help' for more information.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(ListDir(dir.Path()).empty()) << c.args[0];
  }
  // The game's folder is made when it is missing, its parents are not.
  ScratchDir dir;
  test::RunResult result = RunToolInProcess(
      kGenGame, {"--turns", "5", "--first-turn", "251", "missing/out"},
      dir.Path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "gengame: missing/out/gcomm.his: no such directory\n");
  EXPECT_TRUE(ListDir(dir.Path()).empty());
  std::filesystem::create_directory(dir.File("there"));
  for (const char* folder : {"out", "big/", "there"}) {
    result = RunToolInProcess(
        kGenGame, {"--turns=5", "--first-turn", "251", folder}, dir.Path());
    EXPECT_EQ(result.exit_code, 0) << folder << ": " << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ListDir(dir.File(folder)), kFiles) << folder;
  }
}

// Every spelling of help prints the same text and makes no folder: "/?"
// is the DOS players' way of asking, not a folder at the root.
TEST(SampleGame, EverySpellingOfHelpPrintsTheUsage) {
  const test::RunResult help = RunToolInProcess(kGenGame, {"--help"});
  ASSERT_EQ(help.exit_code, 0);
  for (const char* spelling : {"-h", "-?", "/?"}) {
    SCOPED_TRACE(spelling);
    test::RunResult r = RunToolInProcess(kGenGame, {spelling});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, help.out);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists("/?"));
}

// --help shows every option with its default, as GameSize has it.
TEST(SampleGame, HelpShowsTheDefaults) {
  test::RunResult result = RunToolInProcess(kGenGame, {"--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const GameSize defaults;
  for (const std::string& expected :
       {"--turns N       number of turns (the last one 255 at most) (default " +
            std::to_string(defaults.turns) + ")",
        "--first-turn N  number of the first turn (default " +
            std::to_string(defaults.first_turn) + ")",
        "--races N       races, 2 to 1000 (default " +
            std::to_string(defaults.races) + ")",
        "--seed N        seed of the game's random course (default " +
            std::to_string(defaults.seed) + ")",
        "--game NAME     the game's name, 1 to 20 characters (default " +
            defaults.game_name + ")",
        std::string("--reports RDIR  also write each turn's report to "
                    "RDIR/turnNNN.txt"),
        std::string("--force         replace the game files DIR (and RDIR) "
                    "hold already"),
        std::string("--scatter       the older games: every race settles and "
                    "fights"),
        std::string("-q, --quiet     no progress line on standard error")}) {
    EXPECT_NE(result.out.find("\n  " + expected + "\n"), std::string::npos)
        << expected << "\n"
        << result.out;
  }
  result = RunToolInProcess(kGenGame, {"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "gengame (Galaxy PLUS history tools) 1.00\n");
}

}  // namespace
}  // namespace annals
