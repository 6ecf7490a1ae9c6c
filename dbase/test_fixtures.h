#ifndef DBASE_TEST_FIXTURES_H_
#define DBASE_TEST_FIXTURES_H_

// Table files built byte by byte for the tests, the way other dBase
// programs may write them, and a helper for runs that must end the program
// (runs that drop privileges: test::RunAsNobody).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "gtest/gtest.h"
#include "testing/test_util.h"

namespace annals::test {

struct Column {
  std::string name;  // written as given, zero padded to 11 bytes
  char type;
  int width;
  int decimals = 0;
};

struct TableImage {
  std::vector<Column> columns = {};
  std::vector<std::string> rows = {};  // each with its deletion flag
  int64_t record_count = -1;           // -1: the number of rows
  int header_length = -1;              // -1: 32 + 32n + 1
  int record_length = -1;              // -1: 1 + the widths
  bool terminator = true;
  bool end_mark = true;
  int byte29 = 0;
  bool offsets = true;            // descriptor offset bytes filled (else zero)
  std::string after_header = {};  // bytes between terminator and header length
  int year = 124, month = 5, day = 17;
};

inline std::string TableBytes(const TableImage& t) {
  int n = static_cast<int>(t.columns.size());
  int record_length = 1;
  for (const Column& c : t.columns) record_length += c.width;
  if (t.record_length >= 0) record_length = t.record_length;
  int header_length = t.header_length >= 0 ? t.header_length : 32 + 32 * n + 1;
  int64_t count = t.record_count >= 0 ? t.record_count
                                      : static_cast<int64_t>(t.rows.size());
  Bytes b;
  b.U8(3).U8(t.year).U8(t.month).U8(t.day);
  b.I32(static_cast<int32_t>(count)).I16(header_length).I16(record_length);
  b.Fill(17, '\0').U8(t.byte29).Fill(2, '\0');
  int offset = 1;
  for (const Column& c : t.columns) {
    std::string name = c.name;
    name.resize(11, '\0');
    b.Raw(name).U8(c.type).I32(t.offsets ? offset : 0);
    b.U8(c.width).U8(c.decimals).Fill(14, '\0');
    offset += c.width;
  }
  if (t.terminator) b.U8(0x0D);
  b.Raw(t.after_header);
  std::string bytes = b.Str();
  if (static_cast<int>(bytes.size()) < header_length) {
    bytes.resize(static_cast<size_t>(header_length), '\0');
  }
  for (const std::string& row : t.rows) bytes += row;
  if (t.end_mark) bytes += '\x1A';
  return bytes;
}

// Runs `body`, which must end the program with run-time error `code`.
inline void ExpectRunError(int code, const std::function<void()>& body) {
  try {
    body();
    ADD_FAILURE() << "no run-time error, expected " << code;
  } catch (const FatalError& e) {
    EXPECT_EQ(e.Code(), code) << e.Line();
  }
}

}  // namespace annals::test

#endif  // DBASE_TEST_FIXTURES_H_
