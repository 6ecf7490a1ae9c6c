#include "export/sqlite_writer.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>

#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"
#include "export/database.h"
#include "export/existing_database.h"
#include "history/summary_text.h"

namespace annals {
namespace {

std::string Placeholders(size_t count) {
  std::string text = "(";
  for (size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
  return text + ")";
}

// The double a stored value stands for: the value itself, or for a single
// precision form the double of its shortest text (1.09, not
// 1.0900000333786011).
double Stored(const ExtendedReal& value, RealPrecision precision) {
  if (precision != RealPrecision::kSingle || !std::isfinite(value)) {
    return static_cast<double>(value);
  }
  char text[kShortestBufferSize];
  size_t size = FormatShortest(text, value, precision);
  double result = static_cast<double>(value);
  std::from_chars(text, text + size, result);
  return result;
}

}  // namespace

SqliteWriter::SqliteWriter(std::string_view target, RealPrecision precision,
                           bool overwrite)
    : name_(target),
      target_(HostPathForWriting(target)),
      precision_(precision) {
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    NotAFile();
  }
  int code = 0;
  temp_fd_ = version_.Begin(target_, true, &code);
  if (temp_fd_ < 0) {
    FailWith(kExitFailure,
             "Cannot write " + name_ + ": " + CreateFailureReason(name_, code),
             FaultSide::kTarget);
  }
  if (version_.IsDirect()) NotAFile();
  if (!overwrite) {
    if (std::optional<std::string> kept = WhyKeepDatabase(
            version_.FolderDescriptor(), version_.TargetName())) {
      Discard();
      FailWith(
          kExitFailure,
          "Cannot write " + name_ + ": " + *kept + "; --overwrite replaces it",
          FaultSide::kTarget);
    }
  }
  if (OpenDatabaseIn(version_.FolderDescriptor(), version_.TemporaryName(),
                     SQLITE_OPEN_READWRITE, &db_) != SQLITE_OK) {
    Fail("cannot open the database");
  }
  std::string pragmas =
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
      " PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-" +
      std::to_string(kCacheKiB) +
      "; PRAGMA application_id=" + std::to_string(kApplicationId) +
      "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
  Execute(pragmas.c_str());
  for (RecordTable table : kRecordTables) {
    if (ColumnsOf(table).size() > texts_.size()) {
      Fail("a table of too many columns");
    }
  }
  for (const SchemaObject& object : DatabaseSchema()) {
    if (object.type == "table") Execute(std::string(object.sql).c_str());
  }
  Execute("BEGIN");
  for (RecordTable table : kRecordTables) {
    std::string insert = "INSERT INTO ";
    insert += TableName(table);
    insert += " VALUES";
    insert += Placeholders(ColumnsOf(table).size());
    sqlite3_stmt*& statement = inserts_[static_cast<size_t>(table)];
    if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &statement, nullptr) !=
        SQLITE_OK) {
      Fail("cannot prepare an insert");
    }
  }
}

SqliteWriter::~SqliteWriter() { Discard(); }

void SqliteWriter::Discard() {
  for (sqlite3_stmt*& statement : inserts_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
  if (temp_fd_ >= 0) ::close(temp_fd_);
  temp_fd_ = -1;
  version_.Discard();
}

void SqliteWriter::NotAFile() {
  Discard();
  FailWith(kExitFailure,
           "Cannot write " + name_ +
               ": not a regular file (a database is written to a "
               "file, not to a pipe or device)",
           FaultSide::kTarget);
}

void SqliteWriter::Fail(std::string_view what) {
  std::string line = "Cannot write " + name_ + ": " + std::string(what);
  if (db_ != nullptr) {
    line += " (";
    line += sqlite3_errmsg(db_);
    line += ")";
  }
  Discard();
  FailWith(kExitFailure, line, FaultSide::kTarget);
}

void SqliteWriter::Execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("the database refused a statement");
  }
}

void SqliteWriter::BeginRow(RecordTable table) {
  row_ = inserts_[static_cast<size_t>(table)];
  column_ = 0;
}

void SqliteWriter::Integer(int64_t value) {
  sqlite3_bind_int64(row_, ++column_, value);
}

void SqliteWriter::Real(const ExtendedReal& value) {
  sqlite3_bind_double(row_, ++column_, Stored(value, precision_));
}

void SqliteWriter::Text(std::string_view utf8) {
  // Kept here until the row is stored: SQLite need not copy it.
  std::string& kept = texts_[static_cast<size_t>(column_)];
  kept.assign(utf8);
  sqlite3_bind_text(row_, ++column_, kept.data(), static_cast<int>(kept.size()),
                    SQLITE_STATIC);
}

void SqliteWriter::Boolean(bool value) {
  sqlite3_bind_int(row_, ++column_, value ? 1 : 0);
}

void SqliteWriter::Null() { sqlite3_bind_null(row_, ++column_); }

void SqliteWriter::EndRow() {
  if (sqlite3_step(row_) != SQLITE_DONE) Fail("a row was not stored");
  sqlite3_reset(row_);
}

void SqliteWriter::Commit(const HistorySummary& summary,
                          const HistorySourcePath& source, NameDecoder& names) {
  std::string insert = "INSERT INTO game VALUES";
  insert += Placeholders(std::size(kGameColumns));
  sqlite3_stmt* game = nullptr;
  if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &game, nullptr) !=
      SQLITE_OK) {
    Fail("cannot prepare an insert");
  }
  int i = 0;
  auto text = [&](std::string_view value) {
    sqlite3_bind_text(game, ++i, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  };
  auto number = [&](int64_t value) { sqlite3_bind_int64(game, ++i, value); };
  auto name = [&](const std::optional<std::string>& value) {
    if (value) {
      text(names.Decode(*value));
    } else {
      sqlite3_bind_null(game, ++i);
    }
  };
  text(HistoryFormWord(source.form));
  text(ValidUtf8(source.files));
  name(summary.GameName());
  name(summary.RaceName());
  text(names.Choice());
  bool turns = summary.TurnCount() > 0;
  if (turns) {
    number(summary.FirstTurn());
    number(summary.LastTurn());
  } else {
    sqlite3_bind_null(game, ++i);
    sqlite3_bind_null(game, ++i);
  }
  number(summary.TurnCount());
  number(summary.MissingCount());
  std::vector<TurnRange> missing = summary.MissingTurns();
  text(missing.empty() ? "" : TurnRangesText(missing));
  number(static_cast<int64_t>(summary.Races().size()));
  number(summary.MinRaces());
  number(summary.MaxRaces());
  if (Facts(source.form).planets) {
    number(summary.MinPlanets());
    number(summary.MaxPlanets());
  } else {
    sqlite3_bind_null(game, ++i);
    sqlite3_bind_null(game, ++i);
  }
  if (ContentsOf(source).ship_types) {
    number(summary.ShipTypes());
  } else {
    sqlite3_bind_null(game, ++i);
  }
  if (const int decimals = Facts(source.form).decimals;
      decimals != kAllDecimals) {
    number(decimals);
    number(summary.Notes().values_read_as_zero);
  } else {
    sqlite3_bind_null(game, ++i);
    sqlite3_bind_null(game, ++i);
  }
  int step = sqlite3_step(game);
  sqlite3_finalize(game);
  if (step != SQLITE_DONE) Fail("the game row was not stored");

  // The indexes are built once the rows are in, which is quicker.
  for (const SchemaObject& object : DatabaseSchema()) {
    if (object.type == "index") Execute(std::string(object.sql).c_str());
  }
  Execute("COMMIT");
  for (sqlite3_stmt*& statement : inserts_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  if (sqlite3_close(db_) != SQLITE_OK) Fail("the database did not close");
  db_ = nullptr;
  if (::fsync(temp_fd_) != 0) Fail("the database could not be synced");
  ::close(temp_fd_);
  temp_fd_ = -1;
  if (int code = version_.Commit(); code != 0) {
    FailWith(
        kExitFailure,
        "Cannot write " + name_ + ": " +
            (code == kErrAccessDenied ? "access denied" : "the rename failed"),
        FaultSide::kTarget);
  }
}

}  // namespace annals
