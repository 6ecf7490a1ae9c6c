#ifndef EXPORT_SQLITE_WRITER_H_
#define EXPORT_SQLITE_WRITER_H_

// The export as one SQLite database, through SQLite's C library:
//
//   races, planets, shiptypes  the three tables of export_tables.h, typed
//                              INTEGER, REAL and TEXT (a boolean as 0 or 1,
//                              a column the form lacks as NULL), rows in
//                              the source's order; indexes races(name,
//                              turn) and planets(owner, turn). No form
//                              guarantees that a race or a planet comes
//                              once a turn, so neither index is unique.
//   game                       one row: the facts of the history summary.
//
// The database is built in a temporary file beside the target, in one
// transaction, every value bound to a prepared statement, and put in place
// of the target only by Commit; a writer destroyed before (a failed run)
// removes it and leaves the old target as it was. A target that exists and
// is not a regular file (a pipe, a device) is refused: a database is not a
// stream. So is one that holds what would be lost (existing_database.h),
// unless the writer is told to overwrite. SQLite's page cache is held to
// kCacheKiB. The schema and the mark are database.h's.

#include <array>
#include <string>
#include <string_view>

#include "common/new_file.h"
#include "export/export_tables.h"
#include "history/detect_form.h"
#include "history/history_summary.h"

struct sqlite3;
struct sqlite3_stmt;

namespace annals {

class SqliteWriter : public RowWriter {
 public:
  static constexpr int kCacheKiB = 4096;

  // Creates the temporary database for `target` (a user's path), its
  // tables and statements, and begins the transaction; an existing target
  // is looked at first (WhyKeepDatabase) unless `overwrite`. Ends the
  // run with a fault of the target naming it when it cannot.
  SqliteWriter(std::string_view target, RealPrecision precision,
               bool overwrite);
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  void BeginRow(RecordTable table) override;
  void Integer(int64_t value) override;
  void Real(const ExtendedReal& value) override;
  void Text(std::string_view utf8) override;
  void Boolean(bool value) override;
  void Null() override;
  void EndRow() override;

  // Writes the game row, builds the indexes, commits the transaction,
  // closes and syncs the database and puts it in place of the target.
  void Commit(const HistorySummary& summary, const HistorySourcePath& source,
              NameDecoder& names);

 private:
  [[noreturn]] void Fail(std::string_view what);
  void Execute(const char* sql);
  void Discard();
  [[noreturn]] void NotAFile();

  std::string name_;    // the target as the user wrote it
  std::string target_;  // host path
  NewFile version_;     // the temporary database
  int temp_fd_ = -1;
  sqlite3* db_ = nullptr;
  RealPrecision precision_;
  std::array<sqlite3_stmt*, 3> inserts_ = {};
  sqlite3_stmt* row_ = nullptr;
  int column_ = 0;
  // The texts of the row being bound, by column.
  std::array<std::string, 16> texts_;
};

}  // namespace annals

#endif  // EXPORT_SQLITE_WRITER_H_
