// The exporter's targets, run as a program: what an existing database must
// hold to be replaced, a database deep in folders, a folder of tables that
// is made, and values that a double cannot hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/database.h"
#include "testing/gch_bytes.h"
#include "testing/sqlite_rows.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::Execute;
using test::FileExists;
using test::GchBytes;
using test::ListDir;
using test::Query;
using test::ReadFile;
using test::RunOptions;
using test::ScratchDir;
using test::WriteFile;

// A Communicator history of one turn (3): a planet, a race and a ship type
// of the game `game`, each holding `value` in a real of its own.
std::string History(std::string_view game, long double value) {
  // The order of the writes is the file's layout: game, race and number of turns first; then for a
  // turn its number, a count and its planets, a count and its races. Each count must match the
  // records that follow it.
  GchBytes gch;
  gch.Str(game).Str("Terrans").Int(1);
  gch.Int(3).Int(1).Planet(
      {.id = 1, .x = value, .y = 2, .name = "Earth", .owner = "Terrans"});
  gch.Int(1).Race({.name = "Terrans", .drive = 1.5L, .population = value});
  // Ship types come once, after the last turn, and not turn by turn; a history without them still
  // ends with a count of 0 here.
  gch.Int(1).ShipType({.owner = "Terrans", .name = "Drone", .cargo = value});
  return gch.Data();
}

// A database of the older schema `version` (1 or 2) of one game, marked as
// that version marked it, or unmarked as those written before the mark.
void WriteOldDatabase(const std::string& path, uint32_t version, bool marked) {
  // The schema's statements are joined into one script, so tables, rows and mark are made by a
  // single Execute. Callers remove the file first, so no table of an earlier case is in the way.
  std::string sql;
  for (const SchemaObject& object : DatabaseSchema(version)) {
    sql += std::string(object.sql) + ";";
  }
  // Columns left out here keep what the schema gives them. The append test looks for these same
  // values, with the population 5 read back as 5.0.
  sql +=
      "INSERT INTO game(form, files, game_name, race_name) VALUES('gch', "
      "'old.his', 'Old', 'Terrans');"
      "INSERT INTO races(turn, name, population) VALUES(3, 'Terrans', 5);";
  if (marked) {
    sql += "PRAGMA application_id=" + std::to_string(kApplicationId) +
           "; PRAGMA user_version=" + std::to_string(version);
  }
  Execute(path, sql);
}

// Each test gets a fixture and so a scratch folder of its own. The two histories differ only in
// the name of the game, so that name alone tells which run wrote a database.
class AnnexportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("a.his"), History("Andromeda", 7));
    WriteFile(dir_.File("b.his"), History("Betelgeuse", 7));
  }

  // The scratch folder is the working folder whatever the options say, so tests pass bare names
  // and the messages they compare quote those same bare names.
  test::RunResult Run(const std::vector<std::string>& args,
                      RunOptions options = {}) {
    options.cwd = dir_.Path();
    std::vector<std::string> all = {"-q"};
    all.insert(all.end(), args.begin(), args.end());
    return test::RunBinary("annexport", all, options);
  }

  // A database of annexport at `name`, of the game in `history`.
  void Export(const std::string& history, const std::string& name) {
    // With --overwrite this works on whatever lies at the name, so a case may set up the same
    // target again.
    test::RunResult r =
        Run({"-t", "sqlite", "--overwrite", "-o", name, history});
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // Gives the name only when there is exactly one row. Otherwise the count comes back, as in "(2
  // rows)", so a failed comparison shows what was found instead.
  std::string GameOf(const std::string& name) {
    std::vector<std::string> rows =
        Query(dir_.File(name), "SELECT game_name FROM game");
    return rows.size() == 1 ? rows[0]
                            : "(" + std::to_string(rows.size()) + " rows)";
  }

  ScratchDir dir_;
};

TEST_F(AnnexportTest, AValueADoubleCannotHoldIsEmptyInEveryFormat) {
  // 2^13000 is finite in an 80-bit real and beyond any double.
  WriteFile(dir_.File("big.his"),
            History("Andromeda", std::ldexp(1.0L, 13000)));
  // The population is the value out of range: an empty field in csv and tsv, null in jsonl. The
  // fields around it must come out as usual. The first case gives no -t and expects csv.
  struct Case {
    std::vector<std::string> args;
    std::string row;  // the race's row, the last line
  } cases[] = {
      {{"--table", "races"}, "3,Terrans,1.5,0,0,0,,0,0,P,0,0"},
      {{"-t", "tsv", "--table", "races"},
       "3\tTerrans\t1.5\t0\t0\t0\t\t0\t0\tP\t0\t0"},
      {{"-t", "jsonl", "--table", "races"},
       "{\"turn\":3,\"name\":\"Terrans\",\"drive\":1.5,\"weapons\":0,"
       "\"shields\":0,\"cargo\":0,\"population\":null,\"industry\":0,"
       "\"planets\":0,\"relation\":\"P\",\"votes\":0,\"full\":false}"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("big.his");
    test::RunResult r = Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The search starts before the final newline, which would otherwise be the one found. For
    // "h\nrow\n", 6 long, it starts at 4, finds the newline at 1 and the row begins at 2. With no
    // earlier newline the whole output is the row.
    size_t last = r.out.rfind('\n', r.out.size() - 2);
    last = last == std::string::npos ? 0 : last + 1;
    EXPECT_EQ(r.out.substr(last), c.row + "\n") << c.args[1];
  }
  test::RunResult r = Run({"-t", "sqlite", "-o", "big.sqlite", "big.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // typeof tells a stored NULL from an infinity, which would read as real. The second column of
  // each row shows that the rest of the row was kept.
  EXPECT_EQ(Query(dir_.File("big.sqlite"),
                  "SELECT typeof(population), drive FROM races UNION ALL "
                  "SELECT typeof(x), y FROM planets UNION ALL "
                  "SELECT typeof(cargo), drive FROM shiptypes"),
            (std::vector<std::string>{"null|1.5", "null|2.0", "null|0.0"}));
}

// Rows stored many at a time: every row, in its order, also those of a
// last group smaller than the others, with the owner changes they make;
// a new database has pages of 64 KiB.
TEST_F(AnnexportTest, EveryRowIsStoredInItsOrder) {
  // 70 turns make 210 planet rows, 70 race rows and 6 owner changes, so the tables end at quite
  // different counts.
  constexpr int kTurns = 70;
  GchBytes gch;
  gch.Str("Cygnus").Str("A").Int(kTurns);
  std::vector<std::string> planets, races, changes;
  for (int turn = 1; turn <= kTurns; ++turn) {
    // Planet 2 changes hands every ten turns: turns 1 to 10 give 0 and owner A, turns 11 to 20
    // give 1 and owner B, and so on. Planets 1 and 3 stay with A.
    const std::string owner = (turn - 1) / 10 % 2 == 0 ? "A" : "B";
    gch.Int(turn).Int(3);
    for (int id = 1; id <= 3; ++id) {
      // Turn and id together make the name unique, as P123 for planet 3 of turn 12, so a row
      // stored in the wrong place cannot pass for another.
      const std::string name = "P" + std::to_string(turn * 10 + id);
      gch.Planet({.id = id,
                  .x = static_cast<long double>(id),
                  .y = 1,
                  .name = name,
                  .owner = id == 2 ? owner : "A"});
      planets.push_back(std::to_string(turn) + "|" + std::to_string(id) + "|" +
                        name + "|" + (id == 2 ? owner : "A"));
    }
    // A change is expected on turns 11, 21, 31, 41, 51 and 61; turn 1 has no turn before it to
    // differ from. Turn 11 gives "11|2|P112|A|B": the name is that of the new turn, then come the
    // old owner and the new.
    if (turn > 1 && turn % 10 == 1) {
      changes.push_back(std::to_string(turn) + "|2|P" +
                        std::to_string(turn * 10 + 2) + "|" +
                        (owner == "A" ? "B|A" : "A|B"));
    }
    gch.Int(1).Race(
        {.name = "A", .population = static_cast<long double>(turn)});
    // The column holds reals, so turn 7 reads back as 7.0.
    races.push_back(std::to_string(turn) + "|A|" + std::to_string(turn) + ".0");
  }
  // No ship types: their count closes the history, after all turns.
  gch.Int(0);
  WriteFile(dir_.File("c.his"), gch.Data());
  Export("c.his", "c.sqlite");
  const std::string db = dir_.File("c.sqlite");
  // Ordering by rowid shows the order in which the rows went in; sorting by turn and id would hide
  // a group stored out of place.
  EXPECT_EQ(Query(db,
                  "SELECT turn, id, name, owner FROM planets ORDER BY "
                  "rowid"),
            planets);
  EXPECT_EQ(Query(db,
                  "SELECT turn, name, population FROM races ORDER BY "
                  "rowid"),
            races);
  EXPECT_EQ(Query(db,
                  "SELECT turn, id, name, old_owner, new_owner FROM "
                  "owner_changes ORDER BY rowid"),
            changes);
  EXPECT_EQ(Query(db, "PRAGMA page_size"), std::vector<std::string>{"65536"});
}

TEST_F(AnnexportTest, ADatabaseOfItsOwnHoldingOneGameIsReplaced) {
  Export("a.his", "game.sqlite");
  EXPECT_EQ(Query(dir_.File("game.sqlite"),
                  "SELECT * FROM pragma_application_id, pragma_user_version"),
            (std::vector<std::string>{"1196444755|3"}));
  // Each of the three schemas is tried with its mark and without it.
  struct Case {
    uint32_t version;  // of the schema; 0: today's
    bool marked;
  } cases[] = {{0, true},  {0, false}, {2, true},
               {2, false}, {1, true},  {1, false}};
  for (const Case& c : cases) {
    // Also one written before databases bore a mark, and ones of the
    // schemas before the league and before the game row told the decimals.
    std::remove(dir_.File("game.sqlite").c_str());
    if (c.version == 0) {
      Export("a.his", "game.sqlite");
      // Setting both numbers to 0 leaves a file that looks as if it had never been marked, while
      // its tables remain those of today.
      if (!c.marked) {
        Execute(dir_.File("game.sqlite"),
                "PRAGMA application_id=0; PRAGMA user_version=0");
      }
    } else {
      WriteOldDatabase(dir_.File("game.sqlite"), c.version, c.marked);
    }
    // Neither --overwrite nor --append is given, so success means the database was judged
    // replaceable from what it holds. It must also happen without a message.
    test::RunResult r = Run({"-t", "sqlite", "-o", "game.sqlite", "b.his"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One row with the new name shows that the old game was replaced and not joined by the new
    // one.
    EXPECT_EQ(GameOf("game.sqlite"), "Betelgeuse");
  }
  Export("a.his", "game.sqlite");
  // An empty file holds nothing to lose; nor does an analysis of SQLite's.
  Execute(dir_.File("game.sqlite"), "ANALYZE");
  // ANALYZE has added the table sqlite_stat1 to game.sqlite. It is not annexport's, yet it must
  // not be counted as something that would be lost.
  WriteFile(dir_.File("empty.sqlite"), "");
  for (const char* name : {"game.sqlite", "empty.sqlite"}) {
    test::RunResult r = Run({"-t", "sqlite", "-o", name, "b.his"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(GameOf(name), "Betelgeuse");
  }
}

TEST_F(AnnexportTest, AnAppendBringsEveryOlderSchemaToTodays) {
  // Each pair of version and mark starts from a new file, as the append itself turns the old
  // schema into today's.
  for (uint32_t version : {1u, 2u}) {
    for (bool marked : {true, false}) {
      std::remove(dir_.File("old.sqlite").c_str());
      WriteOldDatabase(dir_.File("old.sqlite"), version, marked);
      test::RunResult r =
          Run({"-t", "sqlite", "--append", "-o", "old.sqlite", "b.his"});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      // The version named must be right for unmarked files too, where it can only come from the
      // tables.
      EXPECT_EQ(r.err, "annexport: old.sqlite: brought from schema " +
                           std::to_string(version) +
                           " to schema 3 (its game is game 1 of the table "
                           "games)\n");
      // The old game becomes game 1 and the appended one game 2. Game 1 shows more than
      // WriteOldDatabase inserted: a description, a precision and the largest race. quote() makes
      // the missing decimals visible as the word NULL.
      EXPECT_EQ(Query(dir_.File("old.sqlite"),
                      "SELECT id, game, race, files, description, precision, "
                      "quote(decimals), largest_by_population FROM games"),
                (std::vector<std::string>{
                    "1|Old|Terrans|old.his|Communicator history file|extended|"
                    "NULL|Terrans",
                    "2|Betelgeuse|Terrans|b.his|Communicator history file|"
                    "extended|NULL|Terrans"}));
      // The old race row must now carry game 1, or its population of 5 could not be told from the
      // 7 of the new game.
      EXPECT_EQ(
          Query(dir_.File("old.sqlite"),
                "SELECT game, turn, name, population FROM races"),
          (std::vector<std::string>{"1|3|Terrans|5.0", "2|3|Terrans|7.0"}));
      // An unmarked database bears the mark after the append, just as a marked one does.
      EXPECT_EQ(Query(dir_.File("old.sqlite"),
                      "SELECT * FROM pragma_application_id, "
                      "pragma_user_version"),
                (std::vector<std::string>{"1196444755|3"}));
    }
  }
}

TEST_F(AnnexportTest, ADatabaseHoldingMoreOrAnotherFileIsKept) {
  // A sound history, used below as the target: the refusal then names its form instead of calling
  // it a file of some bytes.
  std::string history = ReadFile(dir_.File("a.his"));
  // Each case spoils the target in one way, and the refusal must name that very reason.
  // more.sqlite gets six foreign objects, of which the message lists five and counts the last as
  // "1 more".
  struct Case {
    std::string name;
    // These changes last after the connection closes. That holds for WAL mode too, which SQLite
    // records in the file's header.
    std::string sql;    // run on a database of annexport's, if not empty
    // Contents with a NUL inside are built with an explicit length, or they would end at it. In
    // cut.sqlite the 17 bytes are SQLite's 16-byte signature and one more, far short of the
    // 100-byte header.
    std::string bytes;  // else the file's content
    std::string why;
  } cases[] = {
      {"notes.sqlite", "CREATE TABLE notes(x)", "",
       "it holds what annexport did not write: table notes"},
      {"more.sqlite",
       "CREATE VIEW best AS SELECT name FROM races; CREATE INDEX byname ON "
       "shiptypes(name); CREATE TRIGGER t AFTER INSERT ON races BEGIN "
       "SELECT 1; END; CREATE TABLE a(x); CREATE TABLE b(x); CREATE TABLE "
       "c(x)",
       "",
       "it holds what annexport did not write: view best, index byname, "
       "trigger t, table a, table b and 1 more"},
      {"column.sqlite", "ALTER TABLE races ADD COLUMN note TEXT", "",
       "it holds what annexport did not write: table races (changed)"},
      {"league.sqlite", "INSERT INTO games(id) VALUES(2)", "",
       "it holds 2 games (rows of its table games), where a plain export "
       "writes one (--append adds one)"},
      {"dropped.sqlite", "DROP INDEX races_game_name_turn", "",
       "it is an SQLite database that annexport did not write (it has no "
       "index races_game_name_turn)"},
      {"other.sqlite", "PRAGMA application_id=42", "",
       "it is a database of another program (application id 0x0000002A, "
       "user version 3)"},
      {"newer.sqlite", "PRAGMA user_version=4", "",
       "it is a database of another version of annexport (schema 4)"},
      {"wal.sqlite", "PRAGMA journal_mode=WAL", "",
       "it is an SQLite database in WAL mode, which annexport never writes"},
      {"races.csv", "", "turn,name\n3,Terrans\n",
       "it is a text file (its first line \"turn,name\"), not an SQLite "
       "database"},
      {"copy.his", "", history,
       "it is a Communicator history file, not an SQLite database"},
      {"junk.sqlite", "", std::string("\x01\x02\x00\x03", 4),
       "it is a file of 4 bytes, not an SQLite database"},
      {"cut.sqlite", "", std::string("SQLite format 3\0\x10", 17),
       "it is a damaged SQLite database (cut short in its header)"},
  };
  for (const Case& c : cases) {
    if (c.sql.empty()) {
      WriteFile(dir_.File(c.name), c.bytes);
    } else {
      Export("a.his", c.name);
      Execute(dir_.File(c.name), c.sql);
    }
    // Taken after the setup and just before the run, so a difference can only come from the
    // refused export.
    const std::string before = ReadFile(dir_.File(c.name));
    test::RunResult r = Run({"-t", "sqlite", "-o", c.name, "b.his"});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, "annexport: Cannot write " + c.name + ": " + c.why +
                         "; --overwrite replaces it\n");
    // Compared inside EXPECT_TRUE, so that a failure prints the name and not two whole databases.
    EXPECT_TRUE(ReadFile(dir_.File(c.name)) == before) << c.name;
    // --overwrite replaces it all the same.
    r = Run({"-t", "sqlite", "--overwrite", "-o", c.name, "b.his"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(GameOf(c.name), "Betelgeuse");
  }
  // Nothing was left beside them.
  for (const std::string& name : ListDir(dir_.Path())) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // The dash matters: wal.sqlite is one of the targets and belongs here, while a file ending in
    // "-wal" would be a leftover of SQLite's.
    EXPECT_EQ(name.find("-wal"), std::string::npos) << name;
  }
}

TEST_F(AnnexportTest, ADatabaseBeingWrittenOrDamagedIsKept) {
  // Pages that are not SQLite's behind a whole header.
  Export("a.his", "damaged.sqlite");
  std::string bytes = ReadFile(dir_.File("damaged.sqlite"));
  // SQLite's header is the first 100 bytes. Left whole, it lets the file pass as a database until
  // its pages are read.
  for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = '\xA5';
  WriteFile(dir_.File("damaged.sqlite"), bytes);
  // A journal beside it: a change not finished.
  Export("a.his", "journal.sqlite");
  // The name is the one SQLite gives a rollback journal: the database's own with "-journal" added.
  // The content is no real journal; it is only compared at the end, to show that the run left it
  // alone.
  WriteFile(dir_.File("journal.sqlite-journal"), "changes");
  Export("a.his", "locked.sqlite");
  struct Case {
    std::string name;
    std::string why;
    std::string before;
  } cases[] = {
      {"damaged.sqlite",
       "it is a damaged SQLite database (database disk image is malformed)",
       ""},
      {"journal.sqlite",
       "beside it lies journal.sqlite-journal: another program is changing "
       "it, or did not finish",
       ""},
      {"locked.sqlite", "it is locked by another program (database is locked)",
       ""},
  };
  // Read before the lock is taken and compared only after it is given up.
  for (Case& c : cases) c.before = ReadFile(dir_.File(c.name));
  // Locked by another program (this one) that is writing it. (No file of
  // it may be opened and closed meanwhile: that would end the lock.)
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.File("locked.sqlite").c_str(), &db), SQLITE_OK);
  // A journal in memory puts no file beside the database, which would otherwise be refused for
  // that, as journal.sqlite is. BEGIN EXCLUSIVE takes the lock at once, and the DELETE leaves a
  // change pending.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=MEMORY; BEGIN EXCLUSIVE; "
                         "DELETE FROM games",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  for (const Case& c : cases) {
    test::RunResult r = Run({"-t", "sqlite", "-o", c.name, "b.his"});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, "annexport: Cannot write " + c.name + ": " + c.why +
                         "; --overwrite replaces it\n");
  }
  // Undoes the DELETE and ends the lock; only from here on may this process open the file again.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  for (const Case& c : cases) {
    EXPECT_TRUE(ReadFile(dir_.File(c.name)) == c.before) << c.name;
  }
  EXPECT_EQ(GameOf("locked.sqlite"), "Andromeda");
  EXPECT_EQ(ReadFile(dir_.File("journal.sqlite-journal")), "changes");

  // A file the user may write but not read (an unprivileged run).
  Export("a.his", "unread.sqlite");
  // Mode 0222 lets everyone write and nobody read. Root is not held to these bits, hence the
  // unprivileged run.
  ASSERT_EQ(::chmod(dir_.File("unread.sqlite").c_str(), 0222), 0);
  RunOptions nobody;
  nobody.unprivileged = true;
  test::RunResult r =
      Run({"-t", "sqlite", "-o", "unread.sqlite", "b.his"}, nobody);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "annexport: Cannot write unread.sqlite: it cannot be read to see "
            "what it holds: access denied; --overwrite replaces it\n");
}

TEST_F(AnnexportTest, ADatabaseIsWrittenAsDeepInFoldersAsTheHostAllows) {
  // About 3000 characters of folders: beyond SQLite's own limit of names.
  std::string deep = "deep";
  // Each round adds 201 characters, so the folders come to 4 + 15 * 201 = 3019. A single name of
  // 200 stays within the 255 bytes that common file systems allow.
  for (int i = 0; i < 15; ++i)
    deep += "/" + std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir_.File(deep));
  std::string target = deep + "/game.sqlite";
  ASSERT_GT(dir_.File(target).size(), 3000u);
  test::RunResult r = Run({"-t", "sqlite", "-o", target, "a.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Replaced again: the database there was read as one of annexport's.
  r = Run({"-t", "sqlite", "-o", target, "b.his"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The database alone is left: no temporary file or journal of either run.
  EXPECT_EQ(ListDir(dir_.File(deep)),
            (std::vector<std::string>{"game.sqlite"}));
  // Query opens the file through SQLite under its plain path, so the database is first moved to
  // where the name is short enough.
  std::filesystem::rename(dir_.File(target), dir_.File("near.sqlite"));
  EXPECT_EQ(GameOf("near.sqlite"), "Betelgeuse");
  EXPECT_EQ(Query(dir_.File("near.sqlite"), "SELECT name FROM races"),
            (std::vector<std::string>{"Terrans"}));
}

TEST_F(AnnexportTest, AMissingFolderOfTablesIsMadeByARunThatSucceeds) {
  for (const char* format : {"csv", "tsv"}) {
    std::string folder = std::string("made-") + format;
    test::RunResult r = Run({"-t", format, "-o", folder, "a.his"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string e = std::string(".") + format;
    EXPECT_EQ(ListDir(dir_.File(folder)),
              (std::vector<std::string>{"planets" + e, "races" + e,
                                        "shiptypes" + e}));
    // A table's file must equal, byte for byte, what --table writes to standard output.
    EXPECT_EQ(ReadFile(dir_.File(folder + "/races" + e)),
              Run({"-t", format, "--table", "races", "a.his"}).out);
  }
  // A run that fails leaves no folder behind, and the files of a folder
  // that was there as they were.
  WriteFile(dir_.File("cut.his"), ReadFile(dir_.File("a.his")).substr(0, 60));
  // The first 60 bytes of a history make a run that starts and then fails while reading. The
  // folder is missing beforehand, so it must be missing afterwards.
  test::RunResult r = Run({"-o", "failed/", "cut.his"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cut.his: Runtime error 100"), std::string::npos)
      << r.err;
  EXPECT_FALSE(FileExists(dir_.File("failed")));
  std::filesystem::create_directory(dir_.File("kept"));
  WriteFile(dir_.File("kept/races.csv"), "mine");
  EXPECT_EQ(Run({"-o", "kept", "cut.his"}).exit_code, 1);
  // Neither planets nor shiptypes may appear, and races.csv must keep its old content: a failed
  // run replaces none of the three.
  EXPECT_EQ(ListDir(dir_.File("kept")),
            (std::vector<std::string>{"races.csv"}));
  EXPECT_EQ(ReadFile(dir_.File("kept/races.csv")), "mine");
  // Its parent must exist; a file is no folder.
  WriteFile(dir_.File("file"), "mine");
  // Three ways a folder cannot be used: its parent is missing, the name is a file, or a file
  // stands where a parent should be. Each has a message of its own.
  struct Case {
    std::string target;
    std::string message;
  } cases[] = {
      {"no/such",
       "Cannot write into no/such: no such folder no/ (the folder -o names "
       "is made, not the folders above it)"},
      {"file",
       "Cannot write into file: not a folder (-o names the folder of "
       "the three tables)"},
      {"file/x",
       "Cannot make the folder file/x: a part of the path is not a folder"},
  };
  for (const Case& c : cases) {
    r = Run({"-o", c.target, "a.his"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "annexport: " + c.message + "\n");
  }
  // The missing parent was not made on the way to the refusal.
  EXPECT_FALSE(FileExists(dir_.File("no")));
  EXPECT_EQ(ReadFile(dir_.File("file")), "mine");
}

}  // namespace
}  // namespace annals
