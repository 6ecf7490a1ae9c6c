// The game row of the database names the tables that were read: a ship
// table under the name DOS gives it, or none at all.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "dbase/history_tables.h"
#include "export/annexport.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::RunToolInProcess;
using test::ScratchDir;

// Tables of one turn with one race and one ship type in `dir`/t.
void WriteTables(const ScratchDir& dir) {
  ::mkdir(dir.File("t").c_str(), 0777);
  HistoryTables tables;
  tables.Create(dir.File("t/"));
  RaceRecord race;
  race.Name = "Terrans";
  tables.Turn = 1;
  tables.WriteRace(race);
  ShipTypeRecord ship_type;
  ship_type.Owner = "Terrans";
  ship_type.Name = "Drone";
  tables.WriteShipType(ship_type);
  ASSERT_EQ(tables.Close(), 0);
}

// The files and ship types of the game row.
std::string GameRow(const std::string& database) {
  sqlite3* db = nullptr;
  EXPECT_EQ(
      sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT files, quote(ship_types) FROM game",
                               -1, &row, nullptr),
            SQLITE_OK);
  std::string text;
  if (sqlite3_step(row) == SQLITE_ROW) {
    text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    text += " | ";
    text += reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  }
  sqlite3_finalize(row);
  sqlite3_close(db);
  return text;
}

TEST(GameRow, NamesTheTablesRead) {
  struct Case {
    const char* ship_table;  // the ship table's name, or nullptr for none
    const char* row;
  } cases[] = {
      {"shiptypes.dbf", "t/races.dbf, planets.dbf, shiptypes.dbf | 1"},
      {"SHIPTYPE.DBF", "t/races.dbf, planets.dbf, SHIPTYPE.DBF | 1"},
      {nullptr, "t/races.dbf, planets.dbf, no ship table | NULL"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteTables(dir);
    const std::string written = dir.File("t/shiptypes.dbf");
    if (c.ship_table == nullptr) {
      std::remove(written.c_str());
    } else {
      std::rename(written.c_str(),
                  dir.File(std::string("t/") + c.ship_table).c_str());
    }
    test::RunResult r = RunToolInProcess(
        kAnnexport, {"-t", "sqlite", "-o", "g.sqlite", "t/"}, dir.Path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(GameRow(dir.File("g.sqlite")), c.row);
  }
}

}  // namespace
}  // namespace annals
