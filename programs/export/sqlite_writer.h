#ifndef EXPORT_SQLITE_WRITER_H_
#define EXPORT_SQLITE_WRITER_H_

// The export as one SQLite database, through SQLite's C library, of one
// game or of a league of them (the schema is database.h's):
//
//   games                      one row per game: its facts
//                              (history/game_facts.h), numbered from 1;
//   races, planets, shiptypes  the three tables of export_tables.h, each
//                              row first with its game's number, typed
//                              INTEGER, REAL and TEXT (a boolean as 0 or 1,
//                              a column the form lacks and an uninhabited
//                              planet's owner as NULL), rows in the
//                              source's order; no form guarantees that a
//                              race or a planet comes once a turn, so no
//                              index is unique;
//   owner_changes              found as the planets are stored: each
//                              planet's owner (the number, x and y it is
//                              stored with telling it apart) against the
//                              one of its row before; a game whose planet
//                              rows do not come in the order of the turns,
//                              or that has more planets than any game,
//                              has its changes found by SQL at its end
//                              (OwnerChangesInsert);
//   the indexes and the views.
//
// A new database is built in a temporary file beside the target, in one
// transaction, every value bound to a prepared statement, and put in place
// of the target only by Commit; a writer destroyed before (a failed run)
// removes it and leaves the old target as it was. A target that exists and
// is not a regular file (a pipe, a device) is refused: a database is not a
// stream. So is one that holds what would be lost (existing_database.h),
// unless the writer is told to overwrite.
//
// An append (Mode::kAppend) to a database that exists adds the games to it
// in one transaction of SQLite's, its rollback journal beside it: nothing
// of the file is rewritten but the pages the new rows and the replaced
// game's rows are on, and a run that ends before Commit, however it ends
// (SIGKILL too), leaves the database as it was (SQLite rolls the journal
// back at the next opening). A game that is there already (same game
// name and player; for forms without names, same files) is replaced in
// the same transaction. A database of an older schema of annexport's is
// brought to today's in that transaction; any other file is refused
// (WhyNotAppend). An append to a target that does not exist, or is empty,
// writes a new database. SQLite's page cache is held to kCacheKiB.
//
// Rows are stored kBatchRows at a time, by one statement of that many rows
// (SQLite's work per statement is then shared by them), and those left
// over one by one, before anything reads the tables; each table's rows
// keep their order.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/new_file.h"
#include "export/export_tables.h"
#include "history/game_facts.h"

struct sqlite3;
struct sqlite3_stmt;

namespace annals {

class SqliteWriter : public RowWriter {
 public:
  static constexpr int kCacheKiB = 4096;
  // An append's cache: the pages of the indexes that the new rows change
  // stay in it, rather than being written and read again.
  static constexpr int kAppendCacheKiB = 16384;
  // The page size of a new database: fewer, fuller pages are quicker to
  // write and to sort into the indexes. SQLite's sorter then keeps runs
  // of kCacheKiB in memory (OpenDatabaseIn's sorter setting).
  static constexpr int kPageSize = 65536;
  static constexpr size_t kBatchRows = 64;

  enum class Mode {
    kNew,        // a new database; an existing one kept unless it may go
    kOverwrite,  // a new database, whatever the target holds
    kAppend,     // the games added to the database there
  };

  // Opens the target (a user's path) and begins the transaction: creates
  // the temporary database, its tables and statements, or for an append
  // opens the database there (bringing an older one to today's schema).
  // Ends the run with a fault of the target naming it when it cannot.
  SqliteWriter(std::string_view target, Mode mode);
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // The number of the game whose rows come next (written as their column
  // game), with the precision of its reals.
  int64_t BeginGame(RealPrecision precision);
  // Stores the facts of the game begun (facts id its number). A game of the
  // database that is the same game is removed with its rows first; its
  // number and names are returned for the message ("game 2 (Andromeda,
  // player Terrans)").
  std::vector<std::string> EndGame(const GameFacts& facts);
  // The schema version the database had before it was brought to
  // today's; nullopt for one of today's (or a new one).
  std::optional<uint32_t> MigratedFrom() const { return migrated_from_; }

  void BeginRow(RecordTable table) override;
  void Integer(int64_t value) override;
  void Real(const ExtendedReal& value) override;
  void Text(std::string_view utf8) override;
  void Boolean(bool value) override;
  void Null() override;
  void EndRow() override;

  // Builds what comes from the rows (a new database's indexes and owner
  // changes), commits the transaction and closes the database; a new one
  // is synced and put in place of the target.
  void Commit();

 private:
  void OpenNew(bool overwrite);
  void OpenToAppend();
  void Migrate(uint32_t version);
  void PrepareInserts();
  // Stores the rows waiting, of every table.
  void Flush();
  // Binds the values of `rows` rows waiting in `table`, from its first, to
  // `statement` and stores them.
  void StoreWaiting(RecordTable table, sqlite3_stmt* statement, size_t first,
                    size_t rows);
  // The planet row just stored, against that planet's row before.
  void TrackOwner();
  void StoreChangesOfGame();
  [[noreturn]] void Fail(std::string_view what);
  [[noreturn]] void Refuse(std::string_view why);
  void Execute(const std::string& sql);
  int64_t QueryInteger(const std::string& sql);
  // Finalizes the prepared statements (none is left).
  void FinalizeStatements();
  void Discard();
  [[noreturn]] void NotAFile();

  std::string name_;    // the target as the user wrote it
  std::string target_;  // host path
  bool append_ = false;
  NewFile version_;  // the temporary database of a new one
  int temp_fd_ = -1;
  int folder_fd_ = -1;  // the folder of an appended database
  std::string base_;    // its name there
  sqlite3* db_ = nullptr;
  RealPrecision precision_ = RealPrecision::kDouble;
  int64_t game_ = 0;
  int64_t next_game_ = 1;
  std::optional<uint32_t> migrated_from_;
  // Each table's insert of one row and of kBatchRows rows.
  std::array<sqlite3_stmt*, 3> inserts_ = {};
  std::array<sqlite3_stmt*, 3> batches_ = {};
  // A value of a row waiting to be stored.
  struct Value {
    enum class Kind : uint8_t { kNull, kInteger, kReal, kText };
    Kind kind = Kind::kNull;
    int64_t integer = 0;
    double real = 0;
    std::string text;
  };
  // Each table's rows waiting (kBatchRows rows of its columns) and their
  // count.
  std::array<std::vector<Value>, 3> waiting_;
  std::array<size_t, 3> waiting_rows_ = {};
  size_t table_ = 0;      // the table of the row being bound
  Value* row_ = nullptr;  // its values
  int column_ = 0;
  sqlite3_stmt* change_ = nullptr;  // the insert of an owner change

  // What tells a planet apart, as stored (NULL for a value missing).
  struct Place {
    std::optional<int64_t> id;
    std::optional<double> x, y;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    size_t operator()(const Place& place) const;
  };
  // The planet row being bound, the values owner changes need.
  bool planet_row_ = false;
  int64_t turn_ = 0;
  Place place_;
  std::optional<std::string> owner_;
  // Each planet's owner in its row before, while the rows come in the order
  // of the turns (in_order_).
  std::unordered_map<Place, std::optional<std::string>, PlaceHash> owners_;
  bool in_order_ = true;
  int64_t last_turn_ = 0;
};

}  // namespace annals

#endif  // EXPORT_SQLITE_WRITER_H_
