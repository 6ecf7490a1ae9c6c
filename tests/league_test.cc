// A league of games in one database: built in one run (--games) or game by
// game (--append), a game added again replacing the one there, an append
// killed half-way, a database of the schema before the league brought to
// today's, the views, and anninfo's table of games.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/gch_bytes.h"
#include "testing/sqlite_rows.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Execute;
using test::FileExists;
using test::Query;
using test::ReadFile;
using test::RunOptions;
using test::RunResult;
using test::ScratchDir;
using test::WriteFile;

// Every row of the tables of a league, table by table in stored order.
std::vector<std::string> AllRows(const std::string& path) {
  std::vector<std::string> rows;
  // The order of this list and ORDER BY rowid both enter the result, so two databases compare
  // equal only when their rows were also stored in the same order. SELECT * keeps the game numbers
  // in the comparison.
  for (const char* table :
       {"games", "races", "planets", "shiptypes", "owner_changes"}) {
    for (const std::string& row : Query(
             path, std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
      // The table's name goes in front so that like rows of two tables stay distinct and a
      // mismatch tells where it lies.
      rows.push_back(std::string(table) + ": " + row);
    }
  }
  return rows;
}

// The record columns of a table, without the game's.
const char* const kRaceColumns =
    "turn, name, drive, weapons, shields, cargo, population, industry, "
    "planets, relation, votes, full";
// Like the other two lists, this leaves out the column game: the same rows carry 2 in a league and
// 1 in a database of their own, and are to compare equal.
const char* const kPlanetColumns =
    "turn, id, x, y, name, size, population, industry, resources, producing, "
    "capital, materials, colonists, owner";
const char* const kShipTypeColumns =
    "owner, name, drive, attacks, weapons, shields, cargo";

// The text of where is put straight after the table's name, so it must begin with a space, as in "
// WHERE game = 2". An empty one takes the rows of every game. The tables games and owner_changes
// are not covered here.
std::vector<std::string> GameRows(const std::string& path,
                                  const std::string& where) {
  std::vector<std::string> rows;
  for (auto [table, columns] :
       {std::pair{"races", kRaceColumns}, std::pair{"planets", kPlanetColumns},
        std::pair{"shiptypes", kShipTypeColumns}}) {
    for (const std::string& row :
         Query(path, std::string("SELECT ") + columns + " FROM " + table +
                         where + " ORDER BY rowid")) {
      rows.push_back(std::string(table) + ": " + row);
    }
  }
  return rows;
}

// Each test gets a scratch folder of its own with g1, g2 and g3 freshly generated, so a test may
// change or add files at will. The programs run inside that folder and take relative names, which
// is why the expected messages can spell out names such as g2/gcomm.his; the test itself reaches
// the same files through File().
class LeagueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three small games of their own names, courses and sizes.
    const char* const games[][4] = {{"g1", "Andromeda", "1", "12"},
                                    {"g2", "Betelgeuse", "2", "9"},
                                    {"g3", "Cassiopeia", "3", "15"}};
    for (const auto& game : games) {
      // The last argument is the folder the game is written to, the others its name, seed and
      // number of turns. The turn counts 12, 9 and 15 come back in the table
      // AnninfoShowsALineAGame expects, where turns are numbered from 3: 12 turns are 3-14.
      ASSERT_EQ(Run("gengame", {"--quiet", "--game", game[1], "--seed", game[2],
                                "--turns", game[3], game[0]})
                    .exit_code,
                0);
    }
  }

  RunResult Run(std::string_view program, const std::vector<std::string>& args,
                RunOptions options = {}) {
    // The options are a copy, so setting the folder here does not reach the caller's; a folder the
    // caller had set is overwritten.
    options.cwd = dir_.Path();
    return test::RunBinary(program, args, options);
  }
  RunResult Export(const std::vector<std::string>& args,
                   RunOptions options = {}) {
    // The flag goes before the test's own arguments. The notices the tests compare, such as that
    // of a replaced game, are thus those still printed under -q.
    std::vector<std::string> all = {"-q"};
    all.insert(all.end(), args.begin(), args.end());
    return Run("annexport", all, options);
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  ScratchDir dir_;
};

TEST_F(LeagueTest, GamesInOneRunAndAppendedOneByOneGiveTheSameRows) {
  RunResult r = Export({"-t", "sqlite", "-o", "games.sqlite", "--games",
                        "g1/gcomm.his", "g2/gcomm.his", "g3/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* game : {"g1", "g2", "g3"}) {
    r = Export({"-t", "sqlite", "--append", "-o", "appended.sqlite",
                std::string(game) + "/gcomm.his"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // Whole rows are compared, game numbers included: three appends must number the games 1, 2 and 3
  // just as the single run does, and store the rows in the same order.
  const std::vector<std::string> rows = AllRows(File("games.sqlite"));
  EXPECT_EQ(rows, AllRows(File("appended.sqlite")));
  EXPECT_EQ(
      Query(File("games.sqlite"), "SELECT id, game, race FROM games"),
      (std::vector<std::string>{"1|Andromeda|Terrans", "2|Betelgeuse|Terrans",
                                "3|Cassiopeia|Terrans"}));
  // Each game's rows are those of its export alone, in the same order.
  for (int game = 1; game <= 3; ++game) {
    const std::string single = "g" + std::to_string(game) + ".sqlite";
    r = Export({"-t", "sqlite", "-o", single,
                "g" + std::to_string(game) + "/gcomm.his"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The database holds one game, so no condition is needed to pick its rows.
    std::vector<std::string> alone = GameRows(File(single), "");
    // Two empty lists would compare equal below; this makes sure there is something to compare.
    EXPECT_GT(alone.size(), 100u);
    EXPECT_EQ(
        GameRows(File("games.sqlite"), " WHERE game = " + std::to_string(game)),
        alone);
    // A plain export numbers its game 1 whichever game it is, so g3 is game 1 here and game 3 in
    // the league. That is why GameRows leaves the number out.
    EXPECT_EQ(Query(File(single), "SELECT DISTINCT game FROM planets"),
              (std::vector<std::string>{"1"}));
  }
  // An uninhabited planet's owner is NULL, never the empty text.
  EXPECT_EQ(Query(File("games.sqlite"),
                  "SELECT count(*) FROM planets WHERE owner = ''"),
            (std::vector<std::string>{"0"}));
  // The count of empty texts above would be 0 as well if no planet were uninhabited; this shows
  // that such planets are there and are stored as NULL.
  EXPECT_NE(Query(File("games.sqlite"),
                  "SELECT count(*) FROM planets WHERE owner IS NULL"),
            (std::vector<std::string>{"0"}));
}

TEST_F(LeagueTest, AGameAppendedAgainReplacesTheOneThere) {
  for (const char* game : {"g1", "g2", "g3"}) {
    ASSERT_EQ(Export({"-t", "sqlite", "--append", "-o", "league.sqlite",
                      std::string(game) + "/gcomm.his"})
                  .exit_code,
              0);
  }
  // Taken before the second append, since that removes the rows of game 2. They serve below as
  // what game 4 must hold.
  const std::vector<std::string> second =
      GameRows(File("league.sqlite"), " WHERE game = 2");
  RunResult r = Export(
      {"-t", "sqlite", "--append", "-o", "league.sqlite", "g2/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The game coming in gets the next number after 1, 2 and 3 and does not take over the 2 of the
  // one it replaces. The notice is expected even though Export passes -q.
  EXPECT_EQ(r.err,
            "annexport: league.sqlite: game 2 (Betelgeuse, player Terrans) "
            "replaced by game 4 from g2/gcomm.his\n");
  EXPECT_EQ(Query(File("league.sqlite"), "SELECT id, game FROM games"),
            (std::vector<std::string>{"1|Andromeda", "3|Cassiopeia",
                                      "4|Betelgeuse"}));
  // The rows are the same ones under a new number: same source, same contents, same order.
  EXPECT_EQ(GameRows(File("league.sqlite"), " WHERE game = 4"), second);
  EXPECT_EQ(GameRows(File("league.sqlite"), " WHERE game = 2"),
            std::vector<std::string>{});
  // GameRows does not read owner_changes, so rows left behind there would go unnoticed without
  // this query.
  EXPECT_EQ(Query(File("league.sqlite"),
                  "SELECT count(*) FROM owner_changes WHERE game = 2"),
            (std::vector<std::string>{"0"}));
  // The same game twice in one run is one game too.
  r = Export({"-t", "sqlite", "-o", "twice.sqlite", "--games", "g1/gcomm.his",
              "g1/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Within one run the rule is the same: the first reading becomes game 1, the second game 2,
  // which then replaces it. What remains is a single game numbered 2, not 1.
  EXPECT_EQ(r.err,
            "annexport: twice.sqlite: game 1 (Andromeda, player Terrans) "
            "replaced by game 2 from g1/gcomm.his\n");
  EXPECT_EQ(Query(File("twice.sqlite"), "SELECT id FROM games"),
            (std::vector<std::string>{"2"}));
}

TEST_F(LeagueTest, AnAppendIsRefusedByAFileThatIsNoDatabaseOfAnnexport) {
  WriteFile(File("notes.txt"), "my notes\n");
  // The 7 set here is the application id the refusal below prints as 0x00000007; user_version is
  // not touched and shows as 0.
  Execute(File("other.sqlite"), "PRAGMA application_id=7; CREATE TABLE t(x)");
  ASSERT_EQ(
      Export({"-t", "sqlite", "-o", "newer.sqlite", "g1/gcomm.his"}).exit_code,
      0);
  // The file is a true export up to this line. Raising the schema number alone must be enough for
  // a refusal.
  Execute(File("newer.sqlite"), "PRAGMA user_version=9");
  ASSERT_EQ(Export({"-t", "sqlite", "-o", "changed.sqlite", "g1/gcomm.his"})
                .exit_code,
            0);
  // Here the schema number still fits and just the shape of one table differs, so the refusal has
  // to come from looking at the tables themselves.
  Execute(File("changed.sqlite"), "ALTER TABLE planets ADD COLUMN note TEXT");
  struct Case {
    std::string file;
    std::string why;
  } cases[] = {
      {"notes.txt",
       "it is a text file (its first line \"my notes\"), not an SQLite "
       "database"},
      {"other.sqlite",
       "it is a database of another program (application id 0x00000007, "
       "user version 0)"},
      {"newer.sqlite",
       "it is a database of another version of annexport (schema 9)"},
      {"changed.sqlite",
       "it holds what annexport did not write: table planets (changed)"},
  };
  for (const Case& c : cases) {
    // The bytes are read before the attempt, so that even a change that leaves the rows alone,
    // such as one in the database header, would show.
    const std::string before = ReadFile(File(c.file));
    RunResult r =
        Export({"-t", "sqlite", "--append", "-o", c.file, "g2/gcomm.his"});
    EXPECT_EQ(r.exit_code, 1) << c.file;
    EXPECT_EQ(r.err,
              "annexport: Cannot append to " + c.file + ": " + c.why + "\n");
    // Compared inside EXPECT_TRUE, so that a failure prints the file's name and not the bytes of
    // two databases.
    EXPECT_TRUE(ReadFile(File(c.file)) == before) << c.file;
  }
  // A database the user may not write (an unprivileged run).
  ASSERT_EQ(
      Export({"-t", "sqlite", "-o", "mine.sqlite", "g1/gcomm.his"}).exit_code,
      0);
  // The file can still be read after this; it is writing that mode 0444 denies.
  ASSERT_EQ(::chmod(File("mine.sqlite").c_str(), 0444), 0);
  RunOptions nobody;
  // The permission bits do not hold back a superuser. Without this, a test run as root would see
  // the append succeed.
  nobody.unprivileged = true;
  RunResult denied =
      Export({"-t", "sqlite", "--append", "-o", "mine.sqlite", "g2/gcomm.his"},
             nobody);
  EXPECT_EQ(denied.exit_code, 1);
  EXPECT_EQ(denied.err,
            "annexport: Cannot append to mine.sqlite: access denied\n");
  // A league is refused by a plain export, which writes one game.
  ASSERT_EQ(Export({"-t", "sqlite", "--append", "-o", "new.sqlite", "--games",
                    "g1/gcomm.his", "g2/gcomm.his"})
                .exit_code,
            0);
  // The refusal depends on what the file holds: new.sqlite is annexport's own, but a plain export
  // writing its one game would lose two. The message therefore names both ways on, --append and
  // --overwrite.
  RunResult r = Export({"-t", "sqlite", "-o", "new.sqlite", "g3/gcomm.his"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "annexport: Cannot write new.sqlite: it holds 2 games (rows of "
            "its table games), where a plain export writes one (--append "
            "adds one); --overwrite replaces it\n");
}

TEST_F(LeagueTest, AnAppendKilledHalfWayLeavesTheDatabaseAsItWas) {
  ASSERT_EQ(Export({"-t", "sqlite", "-o", "league.sqlite", "--games",
                    "g1/gcomm.his", "g2/gcomm.his"})
                .exit_code,
            0);
  // A big game, 250 turns with 60 races and 2000 planets, so that SQLite writes pages into the
  // file before the commit and the append lasts long enough to be caught in the middle.
  ASSERT_EQ(Run("gengame", {"--quiet", "--turns", "250", "--races", "60",
                            "--planets", "2000", "big"})
                .exit_code,
            0);
  const std::vector<std::string> before = AllRows(File("league.sqlite"));
  struct stat st;
  ASSERT_EQ(::stat(File("league.sqlite").c_str(), &st), 0);
  // The size before the append. Growth beyond it is the sign that new pages have reached the
  // database file.
  const off_t size = st.st_size;
  // Declared outside the callback, which sets it by reference, so that the test can tell
  // afterwards whether the kill came at the right moment or after the loop had run out.
  bool changed = false;
  RunOptions options;
  // This is called with the child's process id while the child runs. It holds references to locals
  // of the test, which is fine as Export returns before they go.
  options.while_running = [&](int pid) {
    // Killed once the database file itself has taken pages of the append.
    for (int i = 0; i < 20000 && !changed; ++i) {
      struct stat now;
      // Both signs are needed. A file that has grown while its journal is still there is in the
      // middle of a transaction; once the journal is gone, the append is committed and a kill
      // would prove nothing.
      changed = ::stat(File("league.sqlite").c_str(), &now) == 0 &&
                now.st_size > size && FileExists(File("league.sqlite-journal"));
      // With up to 20000 rounds of 100 microseconds the wait lasts at least 2 seconds before it
      // gives up, in which case changed stays false and the test fails below.
      if (!changed) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::kill(pid, SIGKILL);
    // The wait below returns once the child has ended. WNOWAIT leaves its status in place, so that
    // the code that started the child can still collect it and report the signal.
    siginfo_t info;
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  };
  RunResult r = Export(
      {"-t", "sqlite", "--append", "-o", "league.sqlite", "big/gcomm.his"},
      options);
  // The signal's number comes back negated. Any other value means that the append ended by itself,
  // and nothing below would then be about a killed one.
  ASSERT_EQ(r.exit_code, -SIGKILL) << r.err;
  ASSERT_TRUE(changed);
  // This is the first opening after the kill. On reading, SQLite finds the journal left behind and
  // plays the old pages back, so the order matters: the check that the journal is gone comes after
  // the queries.
  EXPECT_EQ(Query(File("league.sqlite"), "PRAGMA integrity_check"),
            (std::vector<std::string>{"ok"}));
  // The table games is among the rows compared, so no trace of the big game may remain there
  // either.
  EXPECT_EQ(AllRows(File("league.sqlite")), before);
  EXPECT_FALSE(FileExists(File("league.sqlite-journal")));
  // And it takes the next append.
  r = Export(
      {"-t", "sqlite", "--append", "-o", "league.sqlite", "g3/gcomm.his"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Cassiopeia gets number 3, so the append that was killed has used up none.
  EXPECT_EQ(Query(File("league.sqlite"), "SELECT id, game FROM games"),
            (std::vector<std::string>{"1|Andromeda", "2|Betelgeuse",
                                      "3|Cassiopeia"}));
}

// Turns a database of today's schema holding one game into one of schema
// 2, the schema before the league, as annexport wrote it then.
void MakeSchema2(const std::string& path) {
  // The order of these statements matters. The view game goes before a table takes its name, and
  // games is copied into it before being dropped. The three big tables are first renamed to r, p
  // and s, which frees their names for the old shape without the column game. An uninhabited
  // planet's owner turns from NULL into the empty text, as schema 2 has it. The schema number is
  // set once all is in place, and VACUUM rewrites the file without the dropped pages.
  Execute(path,
          "DROP VIEW game; DROP VIEW race_span; DROP TABLE owner_changes;"
          "CREATE TABLE game(form TEXT, files TEXT, game_name TEXT, race_name "
          "TEXT, names_read_as TEXT, first_turn INTEGER, last_turn INTEGER, "
          "turns INTEGER, missing_turns INTEGER, missing TEXT, races INTEGER, "
          "min_races_per_turn INTEGER, max_races_per_turn INTEGER, "
          "min_planets_per_turn INTEGER, max_planets_per_turn INTEGER, "
          "ship_types INTEGER, decimals INTEGER, values_read_as_zero "
          "INTEGER);"
          "INSERT INTO game SELECT form, files, game, race, names_read_as, "
          "first_turn, last_turn, turns, missing_turns, missing, races, "
          "min_races_per_turn, max_races_per_turn, min_planets_per_turn, "
          "max_planets_per_turn, ship_types, decimals, values_read_as_zero "
          "FROM games;"
          "ALTER TABLE races RENAME TO r; ALTER TABLE planets RENAME TO p;"
          "ALTER TABLE shiptypes RENAME TO s; DROP TABLE games;"
          "CREATE TABLE races(\"turn\" INTEGER, \"name\" TEXT, \"drive\" "
          "REAL, \"weapons\" REAL, \"shields\" REAL, \"cargo\" REAL, "
          "\"population\" REAL, \"industry\" REAL, \"planets\" INTEGER, "
          "\"relation\" TEXT, \"votes\" REAL, \"full\" INTEGER);"
          "CREATE TABLE planets(\"turn\" INTEGER, \"id\" INTEGER, \"x\" REAL, "
          "\"y\" REAL, \"name\" TEXT, \"size\" REAL, \"population\" REAL, "
          "\"industry\" REAL, \"resources\" REAL, \"producing\" TEXT, "
          "\"capital\" REAL, \"materials\" REAL, \"colonists\" REAL, "
          "\"owner\" TEXT);"
          "CREATE TABLE shiptypes(\"owner\" TEXT, \"name\" TEXT, \"drive\" "
          "REAL, \"attacks\" INTEGER, \"weapons\" REAL, \"shields\" REAL, "
          "\"cargo\" REAL);"
          "INSERT INTO races SELECT turn, name, drive, weapons, shields, "
          "cargo, population, industry, planets, relation, votes, full FROM "
          "r;"
          "INSERT INTO planets SELECT turn, id, x, y, name, size, population, "
          "industry, resources, producing, capital, materials, colonists, "
          "coalesce(owner, '') FROM p;"
          "INSERT INTO shiptypes SELECT owner, name, drive, attacks, weapons, "
          "shields, cargo FROM s;"
          "DROP TABLE r; DROP TABLE p; DROP TABLE s;"
          "CREATE INDEX races_name_turn ON races(name, turn);"
          "CREATE INDEX planets_owner_turn ON planets(owner, turn);"
          "PRAGMA user_version=2; VACUUM");
}

TEST_F(LeagueTest, AnAppendBringsADatabaseOfTheSchemaBeforeTheLeagueAlong) {
  ASSERT_EQ(
      Export({"-t", "sqlite", "-o", "old.sqlite", "g1/gcomm.his"}).exit_code,
      0);
  // From here on the file has no table games, no game numbers and no owner_changes, so all of
  // these must be made by the append below.
  MakeSchema2(File("old.sqlite"));
  // Written as annexport wrote it: a plain export replaces it still.
  ASSERT_EQ(Query(File("old.sqlite"), "SELECT game_name FROM game"),
            (std::vector<std::string>{"Andromeda"}));
  RunResult r =
      Export({"-t", "sqlite", "--append", "-o", "old.sqlite", "g2/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The exit code is 0 and the notice comes even with -q: the user is told that the file has
  // changed its shape, and which number the old game has got.
  EXPECT_EQ(r.err,
            "annexport: old.sqlite: brought from schema 2 to schema 3 (its "
            "game is game 1 of the table games)\n");
  EXPECT_EQ(Query(File("old.sqlite"), "PRAGMA user_version"),
            (std::vector<std::string>{"3"}));
  ASSERT_EQ(Export({"-t", "sqlite", "-o", "new.sqlite", "--games",
                    "g1/gcomm.his", "g2/gcomm.his"})
                .exit_code,
            0);
  // The strictest check of the change of schema: the old file with one game appended equals a
  // league built afresh. Its empty owners must be NULL again and the owner changes of game 1
  // filled in, though schema 2 held none.
  EXPECT_EQ(AllRows(File("old.sqlite")), AllRows(File("new.sqlite")));
  // One that holds more than annexport wrote is left as it is, and says why.
  ASSERT_EQ(
      Export({"-t", "sqlite", "-o", "kept.sqlite", "g1/gcomm.his"}).exit_code,
      0);
  MakeSchema2(File("kept.sqlite"));
  // A view adds no rows and changes no table of annexport's, yet it is enough for a refusal.
  Execute(File("kept.sqlite"), "CREATE VIEW best AS SELECT name FROM races");
  const std::string before = ReadFile(File("kept.sqlite"));
  r = Export({"-t", "sqlite", "--append", "-o", "kept.sqlite", "g2/gcomm.his"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "annexport: Cannot append to kept.sqlite: it is of annexport's "
            "schema 2, which an append brings to schema 3, and holds what "
            "annexport did not write: view best\n");
  EXPECT_TRUE(ReadFile(File("kept.sqlite")) == before);
  // The definitions must agree too, down to their text. They are sorted by name because the order
  // in which two databases were given their tables, views and indexes may differ.
  EXPECT_EQ(Query(File("old.sqlite"),
                  "SELECT type, name, sql FROM sqlite_master ORDER BY name"),
            Query(File("new.sqlite"),
                  "SELECT type, name, sql FROM sqlite_master ORDER BY name"));
}

// The owner changes as the atlas finds them: each planet (its number and
// place) in the order of the turns, its owner compared with the one of the
// turn it was last seen in.
size_t OwnerChangesOfRows(const std::vector<std::string>& planets) {
  // Keyed by number and place together, as the text "id|x|y"; each entry holds the turns and
  // owners the planet was seen with.
  std::map<std::string, std::vector<std::pair<int, std::string>>> seen;
  for (const std::string& row : planets) {
    // turn|id|x|y|owner
    size_t a = row.find('|');
    // The first and the last bar cut the row. "12|7|1.5|2.5|'A'" gives turn 12, the key
    // "7|1.5|2.5" and the owner 'A' with its quotes.
    size_t b = row.rfind('|');
    seen[row.substr(a + 1, b - a - 1)].emplace_back(std::stoi(row.substr(0, a)),
                                                    row.substr(b + 1));
  }
  size_t changes = 0;
  for (auto& [place, turns] : seen) {
    // The rows may come with their turns out of order, and neighbours are compared below. The sort
    // is stable, so two rows of one turn keep their stored order.
    std::stable_sort(
        turns.begin(), turns.end(),
        [](const auto& x, const auto& y) { return x.first < y.first; });
    // Starting at 1 means that the first sighting counts as no change. Owners A, NULL, B count as
    // 2 changes, and a planet unseen for some turns is compared with its last sighting.
    for (size_t i = 1; i < turns.size(); ++i) {
      if (turns[i].second != turns[i - 1].second) ++changes;
    }
  }
  return changes;
}

TEST_F(LeagueTest, TheViewsAgreeWithTheAtlasAndAnninfo) {
  ASSERT_EQ(Export({"-t", "sqlite", "-o", "league.sqlite", "--games",
                    "g1/gcomm.his", "g2/gcomm.his", "g3/gcomm.his"})
                .exit_code,
            0);
  for (int game = 1; game <= 3; ++game) {
    const std::string g = std::to_string(game);
    // With quote(), an uninhabited planet gives NULL and an owner gives his name in quotes, so a
    // race called NULL or an empty name could not be taken for no owner.
    std::vector<std::string> planets = Query(
        File("league.sqlite"),
        "SELECT turn, id, x, y, quote(owner) FROM planets WHERE game = " + g +
            " ORDER BY rowid");
    std::vector<std::string> changes =
        Query(File("league.sqlite"),
              "SELECT count(*) FROM owner_changes WHERE game = " + g);
    ASSERT_EQ(changes.size(), 1u);
    // Without a change in the game, two zeros would agree and prove nothing.
    EXPECT_GT(std::stoul(changes[0]), 0u);
    EXPECT_EQ(std::stoul(changes[0]), OwnerChangesOfRows(planets)) << g;
    // The spans of anninfo's races, in the order of their names.
    RunResult info = Run("anninfo", {"--json", "g" + g + "/gcomm.his"});
    ASSERT_EQ(info.exit_code, 0);
    // A set, because the view is asked for its rows without an ORDER BY; both sides are compared
    // whatever order they come in.
    std::set<std::string> spans;
    // The search starts at the list of races, so that a name elsewhere in the JSON is not taken
    // for one of them.
    const std::string races = info.out.substr(info.out.find("\"races\":["));
    for (size_t at = races.find("{\"name\":\""); at != std::string::npos;
         at = races.find("{\"name\":\"", at + 1)) {
      // The first closing brace ends the race, which relies on its object holding no other object.
      size_t end = races.find('}', at);
      std::string object = races.substr(at, end - at);
      // The 9 is the length of {"name":" in front of the name, which runs to the next quote.
      std::string name = object.substr(9, object.find('"', 9) - 9);
      auto number = [&](const char* key) {
        // The value begins right after the key and ends at a comma. The closing brace was cut off
        // above, so for the last key no end is found and the huge length that results makes substr
        // take the rest.
        size_t k = object.find(key) + std::string(key).size();
        return object.substr(k, object.find_first_of(",}", k) - k);
      };
      spans.insert(name + "|" + number("\"first\":") + "|" +
                   number("\"last\":") + "|" + number("\"turns\":"));
    }
    std::vector<std::string> view =
        Query(File("league.sqlite"),
              "SELECT name, first_turn, last_turn, turns FROM race_span WHERE "
              "game = " +
                  g);
    EXPECT_EQ(std::set<std::string>(view.begin(), view.end()), spans) << g;
    EXPECT_GT(spans.size(), 3u);
  }
}

TEST_F(LeagueTest, OwnerChangesOfTurnsOutOfOrderFollowTheTurns) {
  // Turns 5, 3 and 4, in that order: Earth goes from A (3) to none (4) to
  // B (5); Mars stays A's.
  test::GchBytes gch;
  // The head of the history: the game's name, its player and the number of turns that follow.
  gch.Str("Draco").Str("A").Int(3);
  // Each turn is its number, a count of 2 planets with those planets, then a count of 1 race with
  // that race. The counts must match what is put in after them.
  for (auto [turn, owner] : {std::pair{5, "B"}, {3, "A"}, {4, ""}}) {
    gch.Int(turn).Int(2);
    gch.Planet({.id = 1, .x = 1, .y = 2, .name = "Earth", .owner = owner});
    gch.Planet({.id = 2, .x = 3, .y = 4, .name = "Mars", .owner = "A"});
    gch.Int(1).Race({.name = "A"});
  }
  gch.Int(0);
  WriteFile(File("draco.his"), gch.Data());
  // The rows come in the order the turns have in the file, 5 before 4, while each compares with
  // the turn before it by number: B in turn 5 follows none in turn 4, and that follows A in turn
  // 3. Turn 3 is the first sighting and Mars does not change, so neither gives a row.
  const std::vector<std::string> expected = {"1|5|1|Earth|NULL|B",
                                             "1|4|1|Earth|A|NULL"};
  for (const char* mode : {"", "--append"}) {
    // Removed before each round, so that --append too starts without a file and has to make one.
    std::remove(File("draco.sqlite").c_str());
    std::vector<std::string> args = {"-t", "sqlite", "-o", "draco.sqlite",
                                     "draco.his"};
    // An empty mode stands for the plain export and must not be passed on, where it would be an
    // argument of its own.
    if (*mode != 0) args.push_back(mode);
    RunResult r = Export(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Query(File("draco.sqlite"),
                    "SELECT * FROM owner_changes ORDER BY rowid"),
              expected);
  }
  // Appended to a league: the same.
  RunResult r = Export(
      {"-t", "sqlite", "--append", "-o", "draco.sqlite", "g1/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Export({"-t", "sqlite", "--append", "-o", "draco.sqlite", "draco.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The file held Draco as game 1 and got g1 as game 2. Draco added again is game 3 and replaces
  // game 1, so its changes are looked for under 3.
  EXPECT_EQ(
      Query(File("draco.sqlite"),
            "SELECT * FROM owner_changes WHERE game = 3 ORDER BY rowid"),
      (std::vector<std::string>{"3|5|1|Earth|NULL|B", "3|4|1|Earth|A|NULL"}));
}

TEST_F(LeagueTest, TheTextFormatsOfALeagueCarryTheGame) {
  // g2's binary history (its folder would be read as its Communicator
  // file, the richer form).
  RunResult r =
      Export({"-o", "csv", "--games", "g1/gcomm.his", "g2/races.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With -o csv the tables become files in a folder of that name, one for each table of records
  // and one for the games.
  EXPECT_EQ(test::ListDir(File("csv")),
            (std::vector<std::string>{"games.csv", "planets.csv", "races.csv",
                                      "shiptypes.csv"}));
  const std::string races = ReadFile(File("csv/races.csv"));
  EXPECT_EQ(races.substr(0, races.find('\n')),
            "game,turn,name,drive,weapons,shields,cargo,population,industry,"
            "planets,relation,votes,full");
  const std::string games = ReadFile(File("csv/games.csv"));
  EXPECT_EQ(games.substr(0, games.find('\n') + 1),
            "id,game,race,form,description,files,names_read_as,codepage,"
            "precision,turns,first_turn,last_turn,missing_turns,missing,races,"
            "min_races_per_turn,max_races_per_turn,min_planets_per_turn,"
            "max_planets_per_turn,ship_types,decimals,values_read_as_zero,"
            "largest_by_population,largest_by_planets\n");
  // The binary files name neither game nor player, so both fields after the 2 are empty. The list
  // of files is quoted because it has commas in it.
  EXPECT_NE(games.find("\n2,,,bin,binary history,\"g2/races.bin, names.txt, "
                       "planets.bin, shiptype.bin\",\"names read as UTF-8 "
                       "where valid, otherwise as CP437 (default)\",,double,"),
            std::string::npos)
      << games;
  r = Export({"-t", "jsonl", "--games", "g1/gcomm.his", "g2/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The second game's rows begin with turn 3, the first of its turns 3 to 11.
  EXPECT_NE(r.out.find("\n{\"table\":\"races\",\"game\":2,\"turn\":3,"),
            std::string::npos);
  EXPECT_NE(r.out.find("\n{\"table\":\"games\",\"id\":2,\"game\":"
                       "\"Betelgeuse\",\"race\":\"Terrans\",\"form\":\"gch\","
                       "\"description\":\"Communicator history file\","
                       "\"files\":[\"g2/gcomm.his\"],"),
            std::string::npos);
  // An uninhabited planet's owner is null in JSON Lines, empty in CSV.
  EXPECT_NE(r.out.find(",\"owner\":null}"), std::string::npos);
  // The pair to the check above: null must occur and the empty text must not.
  EXPECT_EQ(r.out.find(",\"owner\":\"\"}"), std::string::npos);
  // One game alone writes the tables as before: no column game.
  r = Export({"--table", "races", "g1/gcomm.his"});
  // In the table of a league these ten characters would be "game,turn,".
  EXPECT_EQ(r.out.substr(0, 10), "turn,name,");
}

TEST_F(LeagueTest, AnninfoShowsALineAGame) {
  RunResult r = Run(
      "anninfo", {"--games", "g1/gcomm.his", "g2/gcomm.his", "g3/gcomm.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The largest races of each game's last turn, as its own rows say.
  std::vector<std::string> largest;
  for (const char* game : {"g1", "g2", "g3"}) {
    const std::string db = File(std::string(game) + ".sqlite");
    RunResult one =
        Export({"-t", "sqlite", "-o", db, std::string(game) + "/gcomm.his"});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    // A subquery in brackets, so that both queries below pick the last turn of the one game in
    // that database.
    const std::string last = "(SELECT max(turn) FROM races)";
    std::vector<std::string> by_population =
        Query(db, "SELECT name FROM races WHERE turn = " + last +
                      " ORDER BY population DESC LIMIT 1");
    // Planets without an owner are left out before grouping; otherwise they would form a group of
    // their own that could be the largest.
    std::vector<std::string> by_planets = Query(
        db, "SELECT owner FROM planets WHERE turn = " + last +
                " AND owner IS NOT NULL GROUP BY owner ORDER BY count(*) DESC "
                "LIMIT 1");
    ASSERT_EQ(by_population.size(), 1u);
    ASSERT_EQ(by_planets.size(), 1u);
    largest.push_back(by_population[0]);
    largest.push_back(by_planets[0]);
  }
  // Pads with spaces up to the width and leaves a longer text whole. The 23 used below is the
  // heading "Largest by population", 21 characters, and the two spaces after it.
  auto line = [](std::string text, size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  EXPECT_EQ(r.out,
            "Game        Player   Turns     Races  Planets  Largest by "
            "population  Largest by planets\n"
            "Andromeda   Terrans  12: 3-14      8  40       " +
                line(largest[0], 23) + largest[1] +
                "\n"
                "Betelgeuse  Terrans  9: 3-11       8  40       " +
                line(largest[2], 23) + largest[3] +
                "\n"
                "Cassiopeia  Terrans  15: 3-17      8  40       " +
                line(largest[4], 23) + largest[5] + "\n");
  r = Run("anninfo", {"--games", "--json", "g1/gcomm.his", "g2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The keys are the columns of the table games.
  RunResult db = Export(
      {"-t", "sqlite", "-o", "two.sqlite", "--games", "g1/gcomm.his", "g2"});
  ASSERT_EQ(db.exit_code, 0) << db.err;
  // The expected keys, run together in column order as "id":"game": and so on, so that a missing,
  // extra or misplaced key shows in a single comparison.
  std::string keys;
  for (const std::string& column : Query(
           File("two.sqlite"), "SELECT name FROM pragma_table_info('games')")) {
    keys += "\"" + column + "\":";
  }
  std::string found;
  // Each game's object has a line of its own, so the first line holds the keys of the first game
  // and no others.
  const std::string first = r.out.substr(0, r.out.find('\n'));
  for (size_t at = first.find("\"", 1); at != std::string::npos;) {
    // From the opening quote of a key to its closing quote and colon: [{"id":1,"game": gives "id":
    // first. The step after it looks for a comma followed by a quote, which relies on no value of
    // this game containing that pair; its list of files has one entry.
    size_t end = first.find("\":", at + 1);
    if (end == std::string::npos) break;
    found += first.substr(at, end - at + 2);
    // the next key: after the value
    at = first.find(",\"", end);
    if (at != std::string::npos) ++at;
  }
  EXPECT_EQ(found, keys);
  EXPECT_EQ(r.out.substr(0, 2), "[{");
  EXPECT_NE(r.out.find("\"files\":[\"g1/gcomm.his\"]"), std::string::npos);
  // A name the source does not give is null, while its key stays.
  EXPECT_NE(r.out.find("},\n{\"id\":2,\"game\":null,\"race\":null,\"form\":"
                       "\"bin\""),
            std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "}]\n");
  // A source that cannot be read is named, and nothing is shown.
  WriteFile(File("cut.his"), ReadFile(File("g1/gcomm.his")).substr(0, 50));
  r = Run("anninfo", {"--games", "g1/gcomm.his", "cut.his"});
  EXPECT_EQ(r.exit_code, 1);
  // The first source is whole and could have been shown; one bad source holds back the output for
  // all.
  EXPECT_EQ(r.out, "");
  // The 18 characters are the program and the file; the reason that follows is not fixed here.
  EXPECT_EQ(r.err.substr(0, 18), "anninfo: cut.his: ");
}

}  // namespace
}  // namespace annals
