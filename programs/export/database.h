#ifndef EXPORT_DATABASE_H_
#define EXPORT_DATABASE_H_

// What a database of annexport is, for the writer that makes one and the
// check that looks at one before it is replaced:
//
//   - its schema, each object as the one statement that creates it:
//       games        one row per game, its facts (history/game_facts.h),
//                    id the INTEGER PRIMARY KEY;
//       races, planets, shiptypes   the rows of export_tables.h, typed
//                    INTEGER, REAL and TEXT, each first with the column
//                    game, the id of its game in games;
//       owner_changes(game, turn, id, name, old_owner, new_owner)   every
//                    turn a planet (its number and place) had another
//                    owner than in the turn it was last seen in (NULL for
//                    none), filled when a game is written (a window over
//                    planets is too slow to ask for each question);
//       the indexes races(game, name, turn), planets(game, id, turn),
//                    planets(game, owner, turn), shiptypes(game, owner)
//                    and owner_changes(game, id, turn);
//       the views race_span(game, name, first_turn, last_turn, turns) and
//                    game, the facts under the columns of the one row of
//                    the older schemas' table game;
//     the older schemas (1 and 2) had the three tables without the column
//     game, a table game of one row (kGameColumns) and the indexes
//     races_name_turn and planets_owner_turn;
//   - its mark: the header's application id kApplicationId ("GPLS") and
//     user version kSchemaVersion, the version of that schema. Databases
//     written before the mark have both 0 and the schema of version 1.
//
// SQLite is opened here by a short name of the file, /proc/self/fd/D/NAME
// where D is a descriptor of its folder, through a VFS of its own
// ("annals-fd") that takes that name as it is given. SQLite's own unix
// VFS resolves every name into the path it stands for (and then opens the
// file without following links), which fails for paths longer than 512
// bytes; the name through the folder's descriptor reaches every path the
// host takes, and the process's working folder is never changed. The VFS
// is the unix one in every other respect (locks included), and the names
// SQLite derives from it (NAME-journal) are beside the file, as they
// should be.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace annals {

inline constexpr uint32_t kApplicationId = 0x47504C53;  // "GPLS"
// Version 2 added the game row's decimals and values_read_as_zero, version
// 3 the games of a league (the table games, the column game).
inline constexpr uint32_t kSchemaVersion = 3;
// The first version of the games table and the game column.
inline constexpr uint32_t kLeagueVersion = 3;

struct GameColumn {
  std::string_view name;
  std::string_view type;
  uint32_t since;  // the schema version that added it
};

// The game row of the schemas before kLeagueVersion (and the columns of the
// view game of today's): its columns and their types, in order.
inline constexpr GameColumn kGameColumns[] = {
    {"form", "TEXT", 1},
    {"files", "TEXT", 1},
    {"game_name", "TEXT", 1},
    {"race_name", "TEXT", 1},
    {"names_read_as", "TEXT", 1},
    {"first_turn", "INTEGER", 1},
    {"last_turn", "INTEGER", 1},
    {"turns", "INTEGER", 1},
    {"missing_turns", "INTEGER", 1},
    {"missing", "TEXT", 1},
    {"races", "INTEGER", 1},
    {"min_races_per_turn", "INTEGER", 1},
    {"max_races_per_turn", "INTEGER", 1},
    {"min_planets_per_turn", "INTEGER", 1},
    {"max_planets_per_turn", "INTEGER", 1},
    {"ship_types", "INTEGER", 1},
    {"decimals", "INTEGER", 2},
    {"values_read_as_zero", "INTEGER", 2},
};

// The column of games that a column of the old game row became (their
// names differ for the game's and the player's names only).
std::string_view GamesColumnOf(std::string_view game_column);

struct SchemaObject {
  std::string_view type;  // "table", "index" or "view", as sqlite_schema
                          // has it
  std::string_view name;
  std::string_view sql;  // the statement that creates it
};

// Every object of the schema of `version` (1 to kSchemaVersion), the tables
// first, in the order they are made.
std::span<const SchemaObject> DatabaseSchema(uint32_t version = kSchemaVersion);

// The statement that fills owner_changes from planets: of every game, or
// with `one_game` of the game bound to its parameter 1.
std::string OwnerChangesInsert(bool one_game);

// Opens the database file `name` in the folder open as `folder_fd` (which
// stays the caller's, open until the connection is closed) with
// sqlite3_open_v2's `flags`. Returns SQLite's result; *db is set as
// sqlite3_open_v2 sets it (to be closed also after a failure).
int OpenDatabaseIn(int folder_fd, const std::string& name, int flags,
                   sqlite3** db);

// The short name of `name` in the folder open as `folder_fd`, for other
// programs' means of opening a file by name.
std::string ShortFileName(int folder_fd, const std::string& name);

}  // namespace annals

#endif  // EXPORT_DATABASE_H_
