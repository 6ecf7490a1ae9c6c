#ifndef TESTING_SQLITE_ROWS_H_
#define TESTING_SQLITE_ROWS_H_

// Reading and changing the databases the tests make, in the tests' own
// terms: the rows of a query as text, a statement run. For tests that link
// SQLite (the exporter's).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace annals::test {

// The rows of one query, each row's values as text joined by "|" ("NULL"
// for NULL). The database is opened for writing, so that a journal a
// killed run left is rolled back first, as any reader of it would.
inline std::vector<std::string> Query(const std::string& path,
                                      const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += "|";
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Runs the statements `sql` on the database at `path`.
inline void Execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error != nullptr ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace annals::test

#endif  // TESTING_SQLITE_ROWS_H_
