#include "export/existing_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/fatal.h"
#include "common/message_text.h"
#include "export/database.h"
#include "history/detect_form.h"
#include "history/history_summary.h"

namespace annals {
namespace {

constexpr size_t kSqliteHeaderSize = 100;
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
// Objects named at most in a message; the rest are counted.
constexpr size_t kObjectsNamed = 5;
// How long a database another program is writing is waited for.
constexpr int kBusyMilliseconds = 1000;

uint32_t BigEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class Connection {
 public:
  ~Connection() { sqlite3_close(db_); }
  sqlite3** out() { return &db_; }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // SQLITE_ROW, SQLITE_DONE or the error.
  int Step() {
    if (code_ == SQLITE_OK || code_ == SQLITE_ROW)
      code_ = sqlite3_step(statement_);
    return code_;
  }
  std::string_view Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
  }
  int64_t Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int code_;
};

// Reads up to `size` bytes from the start of the file.
size_t ReadStart(int fd, unsigned char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n =
        ::pread(fd, buffer + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Whether the bytes are text: no NUL, no control character but blanks and
// line ends (a cut UTF-8 character at the end is allowed).
bool LooksLikeText(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
      return false;
    }
    if (c == 0x7F) return false;
  }
  return true;
}

// What a file that is not an SQLite database is, from its start.
std::string WhatItIs(const std::string& path, int fd, off_t size) {
  unsigned char start[4096];
  size_t n = ReadStart(fd, start, sizeof start);
  std::string_view bytes(reinterpret_cast<const char*>(start), n);
  HistorySourcePath found;
  std::string why;
  if (DetectHistoryForm(path, &found, &why) &&
      (found.form == HistoryForm::kGch || found.form == HistoryForm::kGvh)) {
    return "a " + std::string(Facts(found.form).description);
  }
  if (LooksLikeText(bytes)) {
    std::string_view first = bytes.substr(0, bytes.find_first_of("\r\n"));
    return "a text file (its first line " + QuotedInput(first) + ")";
  }
  return "a file of " + std::to_string(size) + " bytes";
}

std::string Named(std::string_view type, std::string_view name) {
  return std::string(type) + " " + EscapedInput(name);
}

// The schema's objects that are not annexport's, and annexport's that are
// missing; an error of SQLite's instead when it cannot be read.
struct SchemaDifference {
  std::vector<std::string> extra;  // "table notes", "table races (changed)"
  std::vector<std::string> missing;
};

int CompareSchema(sqlite3* db, uint32_t version, SchemaDifference& difference) {
  std::span<const SchemaObject> ours = DatabaseSchema(version);
  std::vector<bool> seen(ours.size(), false);
  Statement rows(db, "SELECT type, name, sql FROM sqlite_master");
  int code;
  while ((code = rows.Step()) == SQLITE_ROW) {
    std::string_view type = rows.Text(0);
    std::string_view name = rows.Text(1);
    // SQLite's own tables (sqlite_stat1 of ANALYZE) hold nothing of the
    // user's.
    if (name.starts_with("sqlite_")) continue;
    bool known = false;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (ours[i].type == type && ours[i].name == name) {
        known = true;
        seen[i] = true;
        if (rows.Text(2) != ours[i].sql) {
          difference.extra.push_back(Named(type, name) + " (changed)");
        }
      }
    }
    if (!known) difference.extra.push_back(Named(type, name));
  }
  if (code != SQLITE_DONE) return code;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (!seen[i])
      difference.missing.push_back(Named(ours[i].type, ours[i].name));
  }
  return SQLITE_OK;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size() && i < kObjectsNamed; ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  if (items.size() > kObjectsNamed) {
    text += " and " + std::to_string(items.size() - kObjectsNamed) + " more";
  }
  return text;
}

std::string SqliteFailure(int code, sqlite3* db) {
  std::string said = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "it is locked by another program (" + said + ")";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "it is a damaged SQLite database (" + said + ")";
    default:
      return "it cannot be read as an SQLite database (" + said + ")";
  }
}

// What the header of an SQLite database says against it: a file that is
// none, a cut header, WAL mode, another program's mark or a newer schema.
std::optional<std::string> WhyNotOurs(int folder_fd, const std::string& name,
                                      int fd, off_t size, uint32_t* application,
                                      uint32_t* version) {
  unsigned char header[kSqliteHeaderSize];
  size_t n = ReadStart(fd, header, sizeof header);
  std::string_view start(reinterpret_cast<const char*>(header), n);
  if (!start.starts_with(kMagic)) {
    return "it is " + WhatItIs(ShortFileName(folder_fd, name), fd, size) +
           ", not an SQLite database";
  }
  if (n < kSqliteHeaderSize) {
    return "it is a damaged SQLite database (cut short in its header)";
  }
  if (header[18] == 2 || header[19] == 2) {
    return std::string(
        "it is an SQLite database in WAL mode, which annexport never writes");
  }
  *application = BigEndian32(header + 68);
  *version = BigEndian32(header + 60);
  if (*application == kApplicationId &&
      (*version < 1 || *version > kSchemaVersion)) {
    return "it is a database of another version of annexport (schema " +
           std::to_string(*version) + ")";
  }
  if (*application != kApplicationId && (*application != 0 || *version != 0)) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", *application);
    return "it is a database of another program (application id " +
           std::string(id) + ", user version " + std::to_string(*version) + ")";
  }
  return std::nullopt;
}

// The number of games the database holds, in its table games or (before
// the league) game; a failure of SQLite's as -1 with *why set.
int64_t GameCount(sqlite3* db, uint32_t version, std::string* why) {
  Statement games(db, version >= kLeagueVersion ? "SELECT count(*) FROM games"
                                                : "SELECT count(*) FROM game");
  int code = games.Step();
  if (code != SQLITE_ROW) {
    *why = SqliteFailure(code, db);
    return -1;
  }
  return games.Integer(0);
}

std::string GamesTable(uint32_t version) {
  return version >= kLeagueVersion ? "games" : "game";
}

}  // namespace

std::optional<std::string> WhyKeepDatabase(int folder_fd,
                                           const std::string& name) {
  int fd = ::openat(folder_fd, name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return "it cannot be read to see what it holds: " +
           SystemErrorReason(errno);
  }
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    return std::nullopt;  // nothing to lose (what is no file is refused)
  }
  uint32_t application = 0;
  uint32_t version = 0;
  if (std::optional<std::string> why =
          WhyNotOurs(folder_fd, name, fd, st.st_size, &application, &version)) {
    return why;
  }
  // Changes another program has not yet put into it.
  for (const char* suffix : {"-journal", "-wal"}) {
    struct stat beside;
    std::string other = name + suffix;
    if (::fstatat(folder_fd, other.c_str(), &beside, 0) == 0) {
      return "beside it lies " + other +
             ": another program is changing it, or did not finish";
    }
  }
  Connection db;
  int code = OpenDatabaseIn(folder_fd, name, SQLITE_OPEN_READONLY, db.out());
  if (code != SQLITE_OK) return SqliteFailure(code, db.get());
  sqlite3_busy_timeout(db.get(), kBusyMilliseconds);
  SchemaDifference difference;
  // A database of an older schema of ours is replaced as one of today's;
  // an unmarked one may have any schema of ours (the first, mostly), and
  // is told what today's lacks of it.
  const uint32_t last = application == 0 ? kSchemaVersion : version;
  uint32_t found = version;
  for (uint32_t v = application == 0 ? 1 : version; v <= last; ++v) {
    difference = SchemaDifference();
    code = CompareSchema(db.get(), v, difference);
    if (code != SQLITE_OK) return SqliteFailure(code, db.get());
    found = v;
    if (difference.extra.empty() && difference.missing.empty()) break;
  }
  if (!difference.extra.empty()) {
    return "it holds what annexport did not write: " + Listed(difference.extra);
  }
  if (!difference.missing.empty()) {
    return "it is an SQLite database that annexport did not write (it has "
           "no " +
           Listed(difference.missing) + ")";
  }
  std::string why;
  int64_t count = GameCount(db.get(), found, &why);
  if (count < 0) return why;
  if (count != 1) {
    return "it holds " + std::to_string(count) + " games (rows of its table " +
           GamesTable(found) +
           "), where a plain export writes one (--append adds one)";
  }
  return std::nullopt;
}

std::optional<std::string> WhyNotAppend(int folder_fd, const std::string& name,
                                        uint32_t* version) {
  int fd = ::openat(folder_fd, name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return "it cannot be read to see what it holds: " +
           SystemErrorReason(errno);
  }
  Descriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return SystemErrorReason(errno);
  uint32_t application = 0;
  return WhyNotOurs(folder_fd, name, fd, st.st_size, &application, version);
}

std::optional<std::string> WhyNotAppendSchema(sqlite3* db, uint32_t* version) {
  // An unmarked database is of a schema before the league: the one it has.
  std::vector<uint32_t> candidates;
  if (*version == 0) {
    for (uint32_t v = 1; v < kLeagueVersion; ++v) candidates.push_back(v);
  } else {
    candidates.push_back(*version);
  }
  SchemaDifference difference;
  for (uint32_t v : candidates) {
    difference = SchemaDifference();
    int code = CompareSchema(db, v, difference);
    if (code != SQLITE_OK) return SqliteFailure(code, db);
    *version = v;
    if (difference.extra.empty() && difference.missing.empty()) break;
  }
  if (!difference.missing.empty()) {
    return "it is an SQLite database that annexport did not write (it has "
           "no " +
           Listed(difference.missing) + ")";
  }
  std::vector<std::string> changed;
  for (const std::string& extra : difference.extra) {
    if (extra.ends_with(" (changed)")) changed.push_back(extra);
  }
  if (!changed.empty()) {
    return "it holds what annexport did not write: " + Listed(changed);
  }
  if (*version >= kLeagueVersion) return std::nullopt;
  if (!difference.extra.empty()) {
    return "it is of annexport's schema " + std::to_string(*version) +
           ", which an append brings to schema " +
           std::to_string(kSchemaVersion) +
           ", and holds what annexport did not write: " +
           Listed(difference.extra);
  }
  std::string why;
  int64_t count = GameCount(db, *version, &why);
  if (count < 0) return why;
  if (count != 1) {
    return "it is of annexport's schema " + std::to_string(*version) +
           " and holds " + std::to_string(count) +
           " games (rows of its table game), where that schema holds one";
  }
  return std::nullopt;
}

}  // namespace annals
