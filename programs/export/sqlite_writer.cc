/*
 * Stores rows in a SQLite database, either a new one built in a temporary file that takes the
 * target's name at the end, or an existing one changed in place within one transaction. The
 * constructor opens the database and prepares the inserts; then each game runs from BeginGame
 * through its rows to EndGame, and Commit makes it all last. Rows gather in waiting_ and go in by
 * batches, while planet rows also pass through TrackOwner, which notes changes of owner as they
 * come. Any failure goes through Discard, which drops what was not committed.
 */
#include "export/sqlite_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"
#include "common/real_text.h"
#include "export/database.h"
#include "export/existing_database.h"
#include "history/summary_text.h"

namespace annals {
namespace {

// Placeholders(3) gives "(?,?,?)".
std::string Placeholders(size_t count) {
  std::string text = "(";
  for (size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
  return text + ")";
}

// The VALUES of an insert of `rows` rows of `count` columns.
std::string RowsOfPlaceholders(size_t rows, size_t count) {
  // Two rows of three columns give "(?,?,?),(?,?,?)"; SQLite numbers the parameters on through all
  // the rows, which StoreWaiting counts on.
  const std::string row = Placeholders(count);
  std::string text;
  for (size_t i = 0; i < rows; ++i) {
    if (i > 0) text += ',';
    text += row;
  }
  return text;
}

// The double a stored value stands for: the value itself, or for a single
// precision form the double of its shortest text (1.09, not
// 1.0900000333786011).
double Stored(const ExtendedReal& value, RealPrecision precision) {
  if (precision != RealPrecision::kSingle || !std::isfinite(value)) {
    return ToDouble(value);
  }
  char text[kShortestBufferSize];
  size_t size = FormatShortest(text, value, precision);
  // The plain conversion is the fallback: from_chars leaves result as it was when it cannot read
  // the text.
  double result = static_cast<double>(value);
  std::from_chars(text, text + size, result);
  return result;
}

// Planets whose owners are followed as they are stored: more than any game
// has (planet numbers are 16 bits), so that memory stays bounded.
constexpr size_t kPlacesTracked = 65536;

// The parameters of a planet row's insert that owner changes need: the
// game's number comes first.
constexpr int kTurnAt = ColumnIndex(RecordTable::kPlanets, "turn") + 2;
// Positions count from 1, as SQLite's parameters do and as column_ does once a value is taken.
// ColumnIndex counts from 0 without the game, hence the 2: game is 1, turn 2, id 3, x 4.
constexpr int kIdAt = ColumnIndex(RecordTable::kPlanets, "id") + 2;
constexpr int kXAt = ColumnIndex(RecordTable::kPlanets, "x") + 2;
constexpr int kYAt = ColumnIndex(RecordTable::kPlanets, "y") + 2;
constexpr int kNameAt = ColumnIndex(RecordTable::kPlanets, "name") + 2;
constexpr int kOwnerAt = ColumnIndex(RecordTable::kPlanets, "owner") + 2;

}  // namespace

size_t SqliteWriter::PlaceHash::operator()(const Place& place) const {
  // The bits of the values, mixed by multiplying: quicker than hashing
  // their bytes, and planets differ in their numbers mostly.
  auto bits = [](double value) {
    if (value == 0) return uint64_t{0};  // -0 equals 0
    uint64_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
  };
  // The lowest bit tells a planet with an id from one without: id 5 gives 11, and no id gives an
  // even number. A missing coordinate hashes like 0, which costs at most a collision.
  uint64_t h =
      static_cast<uint64_t>(place.id.value_or(-1)) * 2 + (place.id ? 1 : 0);
  h = (h ^ bits(place.x.value_or(0.0))) * 0x9E3779B97F4A7C15u;
  h = (h ^ bits(place.y.value_or(0.0))) * 0x9E3779B97F4A7C15u;
  // Multiplying carries only upwards, and doubles such as 1.5 have zeros in their low bits, so the
  // high bits are folded down for a table that picks its bucket by the low ones.
  return static_cast<size_t>(h ^ (h >> 29));
}

SqliteWriter::SqliteWriter(std::string_view target, Mode mode)
    : name_(target), target_(HostPathForWriting(target)) {
  struct stat st;
  // stat follows a symbolic link, so the kind of file the link leads to is what counts. A pipe or
  // a device is turned away here, before anything is opened; a directory goes on to OpenNew.
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) NotAFile();
  // Appending to a missing or empty file comes down to making a new database, so append_ stays
  // false and Commit takes the path of a new file.
  if (mode == Mode::kAppend && exists && S_ISREG(st.st_mode) &&
      st.st_size > 0) {
    OpenToAppend();
  } else {
    OpenNew(mode == Mode::kOverwrite);
  }
  // Comes after either way of opening, since SQLite can compile an insert only when its table
  // exists in its final shape, after Migrate too.
  PrepareInserts();
}

void SqliteWriter::OpenNew(bool overwrite) {
  int code = 0;
  temp_fd_ = version_.Begin(target_, true, &code);
  if (temp_fd_ < 0) {
    FailWith(kExitFailure,
             "Cannot write " + name_ + ": " + CreateFailureReason(name_, code),
             FaultSide::kTarget);
  }
  if (version_.IsDirect()) NotAFile();
  if (!overwrite) {
    // Asked only after Begin, whose folder descriptor it needs. The target is still untouched at
    // this point: the new database grows in the temporary file, and a refusal discards just that.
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
  Execute("PRAGMA page_size=" + std::to_string(kPageSize) +
          "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
          " PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-" +
          std::to_string(kCacheKiB) +
          "; PRAGMA application_id=" + std::to_string(kApplicationId) +
          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";");
  for (const SchemaObject& object : DatabaseSchema()) {
    // Indexes wait until Commit, when the rows are in.
    if (object.type != "index") Execute(std::string(object.sql));
  }
  // One transaction spans all the games; without it SQLite would commit after every insert.
  Execute("BEGIN");
}

void SqliteWriter::OpenToAppend() {
  append_ = true;
  // "a/b.db" splits into "a" and "b.db", and "b.db" alone into "." and "b.db". For "/b.db" the
  // part before the slash is empty, so the root is named outright.
  size_t cut = target_.rfind('/');
  std::string folder = cut == std::string::npos ? "." : target_.substr(0, cut);
  if (cut == 0) folder = "/";
  base_ = cut == std::string::npos ? target_ : target_.substr(cut + 1);
  folder_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be searched but not listed cannot be opened for reading; O_PATH still gives
  // a descriptor that names can be looked up from.
  if (folder_fd_ < 0) folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
  if (folder_fd_ < 0) {
    FailWith(kExitFailure,
             "Cannot write " + name_ + ": " + SystemErrorReason(errno),
             FaultSide::kTarget);
  }
  // Tested beforehand because SQLite, asked for reading and writing, quietly opens a
  // write-protected file for reading only, and the trouble would show up later under another
  // message.
  if (::faccessat(folder_fd_, base_.c_str(), W_OK, AT_EACCESS) != 0) {
    Refuse("access denied");
  }
  uint32_t version = 0;
  if (std::optional<std::string> why =
          WhyNotAppend(folder_fd_, base_, &version)) {
    Refuse(*why);
  }
  if (OpenDatabaseIn(folder_fd_, base_, SQLITE_OPEN_READWRITE, &db_) !=
      SQLITE_OK) {
    Fail("cannot open the database");
  }
  // Waits up to about a second for another program's lock before BEGIN IMMEDIATE gives up.
  sqlite3_busy_timeout(db_, 1000);
  Execute("PRAGMA cache_size=-" + std::to_string(kAppendCacheKiB));
  // Taken at once for writing: another program writing it stops the run
  // here, before anything was read. A journal a killed run left is rolled
  // back here too.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    // The low byte is the primary result code; an extended one such as 517 (SQLITE_BUSY_SNAPSHOT)
    // comes down to 5, SQLITE_BUSY.
    int code = sqlite3_errcode(db_);
    Refuse((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED
               ? "it is locked by another program (" +
                     std::string(sqlite3_errmsg(db_)) + ")"
               : "it cannot be changed (" + std::string(sqlite3_errmsg(db_)) +
                     ")");
  }
  // The header as it is once a journal a killed run left is rolled back.
  version = QueryInteger("PRAGMA application_id") == 0
                ? 0
                : static_cast<uint32_t>(QueryInteger("PRAGMA user_version"));
  if (std::optional<std::string> why = WhyNotAppendSchema(db_, &version)) {
    Refuse(*why);
  }
  if (version < kLeagueVersion) Migrate(version);
  // With games 1 and 4 stored the next is 5, and with none it is 1. The write lock is already
  // held, so no other program can take the number in between.
  next_game_ = QueryInteger("SELECT coalesce(max(id), 0) + 1 FROM games");
}

// Brings a database of the schema before the league (one game, the table
// game) to today's: its rows become those of game 1.
void SqliteWriter::Migrate(uint32_t version) {
  migrated_from_ = version;
  // The old tables step aside so that today's can be created under the same names. All of this
  // runs inside the transaction begun in OpenToAppend: a failure on the way leaves the file as it
  // was.
  for (std::string_view table : {"races", "planets", "shiptypes", "game"}) {
    Execute("ALTER TABLE " + std::string(table) + " RENAME TO old_" +
            std::string(table));
  }
  for (const SchemaObject& object : DatabaseSchema()) {
    if (object.type != "index") Execute(std::string(object.sql));
  }
  std::string columns = "id";
  std::string values = "1";
  for (const GameColumn& column : kGameColumns) {
    // A column that came in after this version is not in old_game, and selecting it would fail; it
    // is left out of both lists, which must stay in step.
    if (column.since > version) continue;
    columns += ", ";
    columns += GamesColumnOf(column.name);
    values += ", ";
    values += column.name;
  }
  Execute("INSERT INTO games(" + columns + ") SELECT " + values +
          " FROM old_game");
  // What the old row did not hold but its form tells.
  std::string description = "CASE form";
  // Both CASE expressions have no ELSE, so a form that is not in kForms gets NULL.
  std::string precision = "CASE form";
  for (const FormFacts& form : kForms) {
    description += " WHEN '" + std::string(form.word) + "' THEN '" +
                   std::string(form.description) + "'";
    precision += " WHEN '" + std::string(form.word) + "' THEN '" +
                 std::string(PrecisionWord(form.precision)) + "'";
  }
  Execute("UPDATE games SET description = " + description +
          " END, precision = " + precision + " END");
  for (RecordTable table : kRecordTables) {
    std::string name(TableName(table));
    // Columns are matched by position: the new tables must have the game first and then the old
    // columns in their old order.
    Execute("INSERT INTO " + name + " SELECT 1, * FROM old_" + name);
    Execute("DROP TABLE old_" + name);
  }
  Execute("DROP TABLE old_game");
  // Today's tables hold NULL for no owner. This must precede the owner changes below, which are
  // found from these rows.
  Execute("UPDATE planets SET owner = NULL WHERE owner = ''");
  // The leader of the last turn; among equals the lowest rowid wins. Populations 50, 80 and 80 in
  // stored order name the second race.
  const std::string last_turn =
      "(SELECT name FROM races WHERE game = 1 AND turn = (SELECT max(turn) "
      "FROM races WHERE game = 1) ORDER BY ";
  Execute("UPDATE games SET largest_by_population = " + last_turn +
          "population DESC, rowid LIMIT 1), largest_by_planets = " + last_turn +
          "planets DESC, rowid LIMIT 1)");
  // Only now, with the old tables dropped: a renamed table keeps its indexes under their old
  // names, which could clash with the new ones.
  for (const SchemaObject& object : DatabaseSchema()) {
    if (object.type == "index") Execute(std::string(object.sql));
  }
  Execute(OwnerChangesInsert(false));
  // The header fields belong to the transaction too, so the new version number never stands on a
  // schema that was rolled back.
  Execute("PRAGMA application_id=" + std::to_string(kApplicationId) +
          "; PRAGMA user_version=" + std::to_string(kSchemaVersion));
}

void SqliteWriter::PrepareInserts() {
  if (sqlite3_prepare_v2(db_, "INSERT INTO owner_changes VALUES(?,?,?,?,?,?)",
                         -1, &change_, nullptr) != SQLITE_OK) {
    Fail("cannot prepare an insert");
  }
  // Each table gets two inserts, one for a single row and one for kBatchRows rows at once. The
  // batch needs kBatchRows times the columns in parameters, and preparing it fails if that exceeds
  // SQLite's limit.
  for (RecordTable table : kRecordTables) {
    const size_t at = static_cast<size_t>(table);
    const size_t columns = ColumnsOf(table).size() + 1;
    // Sized once and then reused: BeginRow points into this array, so it must not grow while a row
    // is being filled.
    waiting_[at].assign(kBatchRows * columns, Value());
    waiting_rows_[at] = 0;
    std::string insert = "INSERT INTO ";
    insert += TableName(table);
    insert += " VALUES";
    const std::string one = insert + Placeholders(columns);
    const std::string many = insert + RowsOfPlaceholders(kBatchRows, columns);
    if (sqlite3_prepare_v2(db_, one.c_str(), -1, &inserts_[at], nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db_, many.c_str(), -1, &batches_[at], nullptr) !=
            SQLITE_OK) {
      Fail("cannot prepare an insert");
    }
  }
}

void SqliteWriter::StoreWaiting(RecordTable table, sqlite3_stmt* statement,
                                size_t first, size_t rows) {
  const size_t at = static_cast<size_t>(table);
  const size_t columns = ColumnsOf(table).size() + 1;
  const Value* value = waiting_[at].data() + first * columns;
  // Every parameter is bound anew on each call, which matters because sqlite3_reset keeps the old
  // bindings, and those point at text that has since been overwritten.
  for (size_t i = 0; i < rows * columns; ++i, ++value) {
    const int to = static_cast<int>(i + 1);
    switch (value->kind) {
      case Value::Kind::kNull:
        sqlite3_bind_null(statement, to);
        break;
      case Value::Kind::kInteger:
        sqlite3_bind_int64(statement, to, value->integer);
        break;
      case Value::Kind::kReal:
        sqlite3_bind_double(statement, to, value->real);
        break;
      case Value::Kind::kText:
        // SQLite reads the text in place, as it stays in waiting_ until the step is done. An empty
        // text is stored as '' and not as NULL, since data() is not a null pointer.
        sqlite3_bind_text(statement, to, value->text.data(),
                          static_cast<int>(value->text.size()), SQLITE_STATIC);
        break;
    }
  }
  if (sqlite3_step(statement) != SQLITE_DONE) Fail("a row was not stored");
  sqlite3_reset(statement);
}

void SqliteWriter::Flush() {
  for (RecordTable table : kRecordTables) {
    const size_t at = static_cast<size_t>(table);
    // Fewer rows than a batch remain here, so they go in one by one. They are the table's newest,
    // as full batches have gone in before them, so the order within a table holds.
    for (size_t row = 0; row < waiting_rows_[at]; ++row) {
      StoreWaiting(table, inserts_[at], row, 1);
    }
    waiting_rows_[at] = 0;
  }
}

SqliteWriter::~SqliteWriter() { Discard(); }

void SqliteWriter::FinalizeStatements() {
  // Must come before sqlite3_close, which refuses to close a connection that still has statements.
  // Finalizing a null pointer does nothing, so a second call does no harm.
  for (sqlite3_stmt*& statement : inserts_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  for (sqlite3_stmt*& statement : batches_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  sqlite3_finalize(change_);
  change_ = nullptr;
}

// Can be called repeatedly, as each handle is cleared once released. The error paths call it
// themselves because an object whose constructor did not finish gets no destructor call.
void SqliteWriter::Discard() {
  FinalizeStatements();
  // An append not committed is rolled back as the connection closes.
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
  if (temp_fd_ >= 0) ::close(temp_fd_);
  temp_fd_ = -1;
  if (folder_fd_ >= 0) ::close(folder_fd_);
  folder_fd_ = -1;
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

void SqliteWriter::Refuse(std::string_view why) {
  Discard();
  FailWith(kExitFailure, "Cannot append to " + name_ + ": " + std::string(why),
           FaultSide::kTarget);
}

void SqliteWriter::Fail(std::string_view what) {
  std::string line = "Cannot write " + name_ + ": " + std::string(what);
  // The message belongs to the connection, so it is copied before Discard closes it.
  if (db_ != nullptr) {
    line += " (";
    line += sqlite3_errmsg(db_);
    line += ")";
  }
  Discard();
  FailWith(kExitFailure, line, FaultSide::kTarget);
}

void SqliteWriter::Execute(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("the database refused a statement");
  }
}

// The query must give a row, or the run fails; a NULL reads as 0.
int64_t SqliteWriter::QueryInteger(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) !=
          SQLITE_OK ||
      sqlite3_step(statement) != SQLITE_ROW) {
    sqlite3_finalize(statement);
    Fail("the database refused a statement");
  }
  int64_t value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

// Starts the owner tracking afresh for each game. The number returned must be the one its rows
// carry in their first column, because the owner changes are stored under game_. The lowest
// possible last_turn_ lets any first turn pass as in order.
int64_t SqliteWriter::BeginGame(RealPrecision precision) {
  precision_ = precision;
  game_ = next_game_++;
  owners_.clear();
  in_order_ = true;
  last_turn_ = INT64_MIN;
  return game_;
}

std::vector<std::string> SqliteWriter::EndGame(const GameFacts& facts) {
  auto bind = [](sqlite3_stmt* statement, int at, const FactValue& value,
                 FactKind kind) {
    if (value.null) {
      sqlite3_bind_null(statement, at);
    } else if (kind == FactKind::kInteger) {
      sqlite3_bind_int64(statement, at, value.integer);
    } else {
      std::string text =
          kind == FactKind::kTexts ? JoinedTexts(value.texts) : value.text;
      // SQLite has to copy this text, which is gone when the lambda returns, before the statement
      // is stepped.
      sqlite3_bind_text(statement, at, text.data(),
                        static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  };
  const size_t kGame = FactIndex("game");
  const size_t kRace = FactIndex("race");
  const size_t kFiles = FactIndex("files");
  // From here on the game's rows are in their tables, where StoreChangesOfGame looks for them.
  Flush();
  // The same game: the same names, or for a form without them the same
  // files.
  std::vector<std::string> replaced;
  std::vector<int64_t> ids;
  {
    sqlite3_stmt* same = nullptr;
    // IS also matches NULL with NULL, unlike =. A game with a name replaces one of the same name
    // and race whatever its files; one without a name has to match in its files too. The new game
    // is not found, as its own row goes in further down.
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, game, race, files FROM games WHERE "
                           "game IS ?1 AND race IS ?2 AND (?1 IS NOT NULL OR "
                           "files IS ?3) ORDER BY id",
                           -1, &same, nullptr) != SQLITE_OK) {
      Fail("cannot prepare a query");
    }
    bind(same, 1, facts[kGame], FactKind::kText);
    bind(same, 2, facts[kRace], FactKind::kText);
    bind(same, 3, facts[kFiles], FactKind::kTexts);
    while (sqlite3_step(same) == SQLITE_ROW) {
      ids.push_back(sqlite3_column_int64(same, 0));
      auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(same, column);
        return value == nullptr
                   ? std::string()
                   : std::string(reinterpret_cast<const char*>(value));
      };
      // Reads "game 3 (Alpha, player Terrans)" for a named game, or has the files in the brackets
      // for one without a name.
      std::string what = "game " + std::to_string(ids.back()) + " (";
      if (sqlite3_column_type(same, 1) != SQLITE_NULL) {
        what += text(1);
        if (sqlite3_column_type(same, 2) != SQLITE_NULL) {
          what += ", player " + text(2);
        }
      } else {
        what += text(3);
      }
      replaced.push_back(what + ")");
    }
    sqlite3_finalize(same);
  }
  // Deleting waits until the query is finalized, so that games does not change under a running
  // SELECT.
  for (int64_t id : ids) {
    const std::string where = " WHERE game = " + std::to_string(id);
    for (RecordTable table : kRecordTables) {
      Execute("DELETE FROM " + std::string(TableName(table)) + where);
    }
    Execute("DELETE FROM owner_changes" + where);
    Execute("DELETE FROM games WHERE id = " + std::to_string(id));
  }

  std::string insert = "INSERT INTO games VALUES";
  // Values go in by position: the facts must be in the order of the table's columns and cover
  // every one of them.
  insert += Placeholders(kGameFactCount);
  sqlite3_stmt* game = nullptr;
  if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &game, nullptr) !=
      SQLITE_OK) {
    Fail("cannot prepare an insert");
  }
  for (size_t i = 0; i < kGameFactCount; ++i) {
    bind(game, static_cast<int>(i + 1), facts[i], kGameFactColumns[i].kind);
  }
  int step = sqlite3_step(game);
  // Finalized before the result is tested, so that no statement is left open when Fail closes the
  // database.
  sqlite3_finalize(game);
  if (step != SQLITE_DONE) Fail("the game row was not stored");
  if (!in_order_) StoreChangesOfGame();
  return replaced;
}

// The game's changes found by SQL, from its rows as stored.
void SqliteWriter::StoreChangesOfGame() {
  // TrackOwner may have stored some changes before it gave up; left in place, they would appear
  // twice.
  Execute("DELETE FROM owner_changes WHERE game = " + std::to_string(game_));
  sqlite3_stmt* changes = nullptr;
  if (sqlite3_prepare_v2(db_, OwnerChangesInsert(true).c_str(), -1, &changes,
                         nullptr) != SQLITE_OK) {
    Fail("cannot prepare an insert");
  }
  sqlite3_bind_int64(changes, 1, game_);
  int step = sqlite3_step(changes);
  sqlite3_finalize(changes);
  if (step != SQLITE_DONE) Fail("the owner changes were not stored");
}

void SqliteWriter::BeginRow(RecordTable table) {
  table_ = static_cast<size_t>(table);
  // The next free row of the table's batch: with 15 cells to a planet row and two rows waiting, it
  // starts at cell 30. There is always room, as EndRow empties a full batch.
  row_ = waiting_[table_].data() +
         waiting_rows_[table_] * (ColumnsOf(table).size() + 1);
  column_ = 0;
  planet_row_ = table == RecordTable::kPlanets && in_order_;
  if (planet_row_) {
    // Cleared for each row because Null sets neither: what stays unset stands for a missing id,
    // coordinate or owner.
    place_ = Place();
    owner_.reset();
  }
}

void SqliteWriter::Integer(int64_t value) {
  Value& cell = row_[column_++];
  cell.kind = Value::Kind::kInteger;
  cell.integer = value;
  if (!planet_row_) return;
  // column_ has already moved on, so it is the position of this value counted from 1; the game's
  // number arrives at 1 and is passed over.
  if (column_ == kTurnAt) turn_ = value;
  if (column_ == kIdAt) place_.id = value;
}

void SqliteWriter::Real(const ExtendedReal& value) {
  const double stored = Stored(value, precision_);
  Value& cell = row_[column_++];
  cell.kind = Value::Kind::kReal;
  cell.real = stored;
  if (!planet_row_) return;
  // The place is known by the double that is stored, not by the 80-bit value read.
  if (column_ == kXAt) place_.x = stored;
  if (column_ == kYAt) place_.y = stored;
}

void SqliteWriter::Text(std::string_view utf8) {
  // Kept here until the row is stored: SQLite need not copy it.
  Value& cell = row_[column_++];
  cell.kind = Value::Kind::kText;
  cell.text.assign(utf8);
  if (planet_row_ && column_ == kOwnerAt) owner_ = cell.text;
}

void SqliteWriter::Boolean(bool value) {
  Value& cell = row_[column_++];
  cell.kind = Value::Kind::kInteger;
  cell.integer = value ? 1 : 0;
}

// The cell keeps the text or number of an earlier row; StoreWaiting goes by the kind alone.
void SqliteWriter::Null() { row_[column_++].kind = Value::Kind::kNull; }

void SqliteWriter::EndRow() {
  if (planet_row_) TrackOwner();
  if (++waiting_rows_[table_] == kBatchRows) {
    StoreWaiting(static_cast<RecordTable>(table_), batches_[table_], 0,
                 kBatchRows);
    waiting_rows_[table_] = 0;
  }
}

void SqliteWriter::TrackOwner() {
  // Turns 1, 1, 2 are in order, while 1, 3, 2 are not. The size is tested before the lookup, so a
  // full map ends the tracking even for a planet it knows.
  if (turn_ < last_turn_ || owners_.size() >= kPlacesTracked) {
    // Found by SQL at the end of the game instead: rows out of the order of
    // the turns, or more planets than a game has (damaged coordinates).
    in_order_ = false;
    owners_.clear();
    return;
  }
  last_turn_ = turn_;
  // The first sight of a planet only records its owner. If planet 7 belongs to Terrans in turns 1
  // and 2 and to nobody in turn 3, one change is stored, for turn 3, from Terrans to NULL.
  auto [it, added] = owners_.try_emplace(place_, owner_);
  if (added || it->second == owner_) return;
  sqlite3_stmt* change = change_;
  sqlite3_bind_int64(change, 1, game_);
  sqlite3_bind_int64(change, 2, turn_);
  if (place_.id) {
    sqlite3_bind_int64(change, 3, *place_.id);
  } else {
    sqlite3_bind_null(change, 3);
  }
  const std::string& name = row_[kNameAt - 1].text;
  sqlite3_bind_text(change, 4, name.data(), static_cast<int>(name.size()),
                    SQLITE_STATIC);
  auto owner = [&](int at, const std::optional<std::string>& value) {
    if (value) {
      sqlite3_bind_text(change, at, value->data(),
                        static_cast<int>(value->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(change, at);
    }
  };
  owner(5, it->second);
  owner(6, owner_);
  if (sqlite3_step(change) != SQLITE_DONE) Fail("a row was not stored");
  sqlite3_reset(change);
  // Replaced only after the old owner was bound above. Later rows compare with this one, so owners
  // A, B, A make two changes.
  it->second = owner_;
}

void SqliteWriter::Commit() {
  Flush();
  if (!append_) {
    // The indexes are built once the rows are in, which is quicker.
    for (const SchemaObject& object : DatabaseSchema()) {
      // An appended database has its indexes already, from its own making or from Migrate.
      if (object.type == "index") Execute(std::string(object.sql));
    }
  }
  Execute("COMMIT");
  FinalizeStatements();
  // Closed before the sync below, so that SQLite has nothing left to write to the file.
  if (sqlite3_close(db_) != SQLITE_OK) Fail("the database did not close");
  db_ = nullptr;
  if (append_) {
    ::close(folder_fd_);
    folder_fd_ = -1;
    return;
  }
  // SQLite ran without syncing, so the data is forced to disk here, before the rename: otherwise a
  // power cut could leave the target's name on an incomplete file.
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
