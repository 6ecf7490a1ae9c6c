#include "export/database.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/export_tables.h"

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

class Schema {
 public:
  explicit Schema(uint32_t version) {
    for (RecordTable table : kRecordTables) {
      std::string create = "CREATE TABLE ";
      create += TableName(table);
      create += "(";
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

// Sets SQLite up, once, before its first use: one connection in one
// thread, no locks between threads, no count of memory in use (SQLite
// takes these settings only before it starts), and the VFS.
bool Prepare() {
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) return false;
  g_vfs = *base;
  g_vfs.zName = kVfsName;
  g_vfs.pNext = nullptr;
  g_vfs.xFullPathname = NameAsGiven;
  return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

}  // namespace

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
