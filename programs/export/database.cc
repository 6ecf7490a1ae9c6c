#include "export/database.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/export_tables.h"
#include "history/game_facts.h"

namespace annals {
namespace {

std::string_view TypeOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kInteger:
    case ColumnKind::kBoolean:
      return "INTEGER";
    case ColumnKind::kReal:
      return "REAL";
    case ColumnKind::kText:
      return "TEXT";
  }
  return "";
}

std::string_view TypeOf(FactKind kind) {
  return kind == FactKind::kInteger ? "INTEGER" : "TEXT";
}

class Schema {
 public:
  explicit Schema(uint32_t version) {
    const bool league = version >= kLeagueVersion;
    if (league) {
      std::string games = "CREATE TABLE games(";
      for (const GameFactColumn& column : kGameFactColumns) {
        if (column.name != kGameFactColumns[0].name) games += ", ";
        games += column.name;
        games += ' ';
        games += TypeOf(column.kind);
        if (column.name == "id") games += " PRIMARY KEY";
      }
      games += ")";
      Add("table", "games", games);
    }
    for (RecordTable table : kRecordTables) {
      std::string create = "CREATE TABLE ";
      create += TableName(table);
      create += "(";
      if (league) {
        create += kGameColumnName;
        create += " INTEGER REFERENCES games(id), ";
      }
      std::span<const RecordColumn> columns = ColumnsOf(table);
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) create += ", ";
        create += '"';
        create += columns[i].name;
        create += "\" ";
        create += TypeOf(columns[i].kind);
      }
      create += ")";
      Add("table", TableName(table), create);
    }
    if (!league) {
      std::string game = "CREATE TABLE game(";
      bool first = true;
      for (const GameColumn& column : kGameColumns) {
        if (column.since > version) continue;
        if (!first) game += ", ";
        first = false;
        game += column.name;
        game += ' ';
        game += column.type;
      }
      game += ")";
      Add("table", "game", game);
      Add("index", "races_name_turn",
          "CREATE INDEX races_name_turn ON races(name, turn)");
      Add("index", "planets_owner_turn",
          "CREATE INDEX planets_owner_turn ON planets(owner, turn)");
    } else {
      Add("table", "owner_changes",
          "CREATE TABLE owner_changes(game INTEGER REFERENCES games(id), "
          "turn INTEGER, id INTEGER, name TEXT, old_owner TEXT, new_owner "
          "TEXT)");
      Add("view", "race_span",
          "CREATE VIEW race_span AS SELECT game, name, min(turn) AS "
          "first_turn, max(turn) AS last_turn, count(DISTINCT turn) AS turns "
          "FROM races GROUP BY game, name");
      std::string game = "CREATE VIEW game AS SELECT ";
      bool first = true;
      for (const GameColumn& column : kGameColumns) {
        if (!first) game += ", ";
        first = false;
        std::string_view now = GamesColumnOf(column.name);
        game += now;
        if (now != column.name) {
          game += " AS ";
          game += column.name;
        }
      }
      game += " FROM games";
      Add("view", "game", game);
      Add("index", "races_game_name_turn",
          "CREATE INDEX races_game_name_turn ON races(game, name, turn)");
      Add("index", "planets_game_id_turn",
          "CREATE INDEX planets_game_id_turn ON planets(game, id, turn)");
      Add("index", "planets_game_owner_turn",
          "CREATE INDEX planets_game_owner_turn ON planets(game, owner, "
          "turn)");
      Add("index", "shiptypes_game_owner",
          "CREATE INDEX shiptypes_game_owner ON shiptypes(game, owner)");
      Add("index", "owner_changes_game_id_turn",
          "CREATE INDEX owner_changes_game_id_turn ON owner_changes(game, id, "
          "turn)");
    }
    for (size_t i = 0; i < sql_.size(); ++i) {
      objects_.push_back({types_[i], names_[i], sql_[i]});
    }
  }
  std::span<const SchemaObject> Objects() const { return objects_; }

 private:
  void Add(std::string_view type, std::string_view name, std::string sql) {
    types_.push_back(type);
    names_.push_back(name);
    sql_.push_back(std::move(sql));
  }

  std::vector<std::string_view> types_;
  std::vector<std::string_view> names_;
  std::vector<std::string> sql_;
  std::vector<SchemaObject> objects_;
};

// The VFS "annals-fd": the default one, but for the full name of a file,
// which is the name it is given.
constexpr char kVfsName[] = "annals-fd";
sqlite3_vfs g_vfs;

int NameAsGiven(sqlite3_vfs*, const char* name, int size, char* full) {
  size_t length = std::strlen(name);
  if (name[0] != '/' || length + 1 > static_cast<size_t>(size)) {
    return SQLITE_CANTOPEN;
  }
  std::memcpy(full, name, length + 1);
  return SQLITE_OK;
}

// The sorter's runs (the indexes are sorted in runs kept in memory, then
// merged) are at least this many pages, or the page cache's size if that
// is more: 4 MiB at a new database's 64 KiB pages, not SQLite's 250 pages
// (16 MiB there).
constexpr int kSorterRunPages = 64;

// Sets SQLite up, once, before its first use: one connection in one
// thread, no locks between threads, no count of memory in use, the
// sorter's runs (SQLite takes these settings only before it starts), and
// the VFS.
bool Prepare() {
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3_config(SQLITE_CONFIG_PMASZ, kSorterRunPages);
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) return false;
  g_vfs = *base;
  g_vfs.zName = kVfsName;
  g_vfs.pNext = nullptr;
  g_vfs.xFullPathname = NameAsGiven;
  return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

}  // namespace

std::string_view GamesColumnOf(std::string_view game_column) {
  if (game_column == "game_name") return "game";
  if (game_column == "race_name") return "race";
  return game_column;
}

std::string OwnerChangesInsert(bool one_game) {
  // A planet is its number and place, as the atlas tells planets apart;
  // it changed owner in a turn when its owner differs from the one of the
  // turn it was seen in before. The changes come in the order of the rows
  // they were found in, as the writer stores them when it finds them.
  std::string sql =
      "INSERT INTO owner_changes SELECT game, turn, id, name, old_owner, "
      "new_owner FROM (SELECT game, turn, id, name, owner AS new_owner, "
      "lag(owner) OVER seen AS old_owner, row_number() OVER seen AS n, rowid "
      "AS stored FROM planets";
  if (one_game) sql += " WHERE game = ?1";
  sql +=
      " WINDOW seen AS (PARTITION BY game, id, x, y ORDER BY turn, rowid)) "
      "WHERE n > 1 AND old_owner IS NOT new_owner ORDER BY stored";
  return sql;
}

std::span<const SchemaObject> DatabaseSchema(uint32_t version) {
  static const std::vector<Schema> schemas = [] {
    std::vector<Schema> all;
    for (uint32_t v = 1; v <= kSchemaVersion; ++v) all.emplace_back(v);
    return all;
  }();
  if (version < 1 || version > kSchemaVersion) return {};
  return schemas[version - 1].Objects();
}

std::string ShortFileName(int folder_fd, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(folder_fd) + "/" + name;
}

int OpenDatabaseIn(int folder_fd, const std::string& name, int flags,
                   sqlite3** db) {
  static const bool prepared = Prepare();
  *db = nullptr;
  if (!prepared) return SQLITE_ERROR;
  return sqlite3_open_v2(ShortFileName(folder_fd, name).c_str(), db,
                         flags | SQLITE_OPEN_NOMUTEX, kVfsName);
}

}  // namespace annals
