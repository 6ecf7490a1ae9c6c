#ifndef TESTING_DBF_BYTES_H_
#define TESTING_DBF_BYTES_H_

// dBase III tables for the tests, laid out byte by byte here, apart from
// the suite's own table code: a header of 32 bytes (version, date, record
// count, header and record lengths, byte 29 the language), a 32-byte
// descriptor per column, the terminator 0x0D, the records (a deletion flag
// and the cells) and the end mark 0x1A; and the history tables' columns as
// a dBase reader would find them, the tests' own copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_util.h"

namespace annals::test {

struct Column {
  std::string name;  // written as given, zero padded to 11 bytes
  char type;
  int width;
  int decimals = 0;
};

inline const std::vector<Column> kRaceColumns = {
    {"TURN", 'N', 3},           {"NAME", 'C', 20},        {"DRIVE", 'N', 6, 2},
    {"WEAPONS", 'N', 6, 2},     {"SHIELDS", 'N', 6, 2},   {"CARGO", 'N', 6, 2},
    {"POPULATION", 'N', 10, 2}, {"INDUSTRY", 'N', 10, 2}, {"PLANETS", 'N', 4},
    {"RELATIONS", 'C', 1},      {"VOTES", 'N', 7, 2},     {"FULL", 'L', 1}};
inline const std::vector<Column> kPlanetColumns = {
    {"TURN", 'N', 3},          {"ID", 'N', 4},
    {"X", 'N', 7, 2},          {"Y", 'N', 7, 2},
    {"NAME", 'C', 20},         {"SIZE", 'N', 7, 2},
    {"POPULATION", 'N', 7, 2}, {"INDUSTRY", 'N', 7, 2},
    {"RESOURCES", 'N', 5, 2},  {"PRODUCING", 'C', 30},
    {"CAPITAL", 'N', 7, 2},    {"MATERIALS", 'N', 8, 2},
    {"COLONISTS", 'N', 6, 2},  {"OWNER", 'C', 20}};
inline const std::vector<Column> kShipTypeColumns = {
    {"OWNER", 'C', 20},  {"NAME", 'C', 20},      {"DRIVE", 'N', 6, 2},
    {"ATTACKS", 'N', 3}, {"WEAPONS", 'N', 6, 2}, {"SHIELDS", 'N', 6, 2},
    {"CARGO", 'N', 6, 2}};

// A table as other dBase programs may write it: the defaults give a plain
// table, the other members the ways foreign writers differ.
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

using Row = std::vector<std::string>;

// A plain table of `columns` holding `rows` given cell by cell. A cell
// shorter than its width is right-justified in a numeric column and
// left-justified in the others; a cell of exactly the width is stored as
// it is.
inline std::string DbfBytes(const std::vector<Column>& columns,
                            const std::vector<Row>& rows) {
  TableImage image{.columns = columns};
  for (const Row& row : rows) {
    EXPECT_EQ(row.size(), columns.size());
    std::string record = " ";
    for (size_t i = 0; i < columns.size(); ++i) {
      std::string cell = i < row.size() ? row[i] : "";
      const size_t width = static_cast<size_t>(columns[i].width);
      EXPECT_LE(cell.size(), width) << cell;
      std::string pad(width - std::min(width, cell.size()), ' ');
      record += columns[i].type == 'N' ? pad + cell : cell + pad;
    }
    image.rows.push_back(record);
  }
  return TableBytes(image);
}

// The rows of the three history tables, written by WriteTables into a
// folder as "races.dbf", "planets.dbf" and "shiptypes.dbf".
struct TableRows {
  std::vector<Row> races = {};
  std::vector<Row> planets = {};
  std::vector<Row> ship_types = {};
};

inline void WriteTables(const std::string& dir, const TableRows& rows) {
  WriteFile(dir + "/races.dbf", DbfBytes(kRaceColumns, rows.races));
  WriteFile(dir + "/planets.dbf", DbfBytes(kPlanetColumns, rows.planets));
  WriteFile(dir + "/shiptypes.dbf",
            DbfBytes(kShipTypeColumns, rows.ship_types));
}

inline size_t HeaderU16(const std::string& table, size_t at) {
  return static_cast<unsigned char>(table[at]) |
         static_cast<unsigned char>(table[at + 1]) << 8;
}

// The text of one cell of a table file (blanks kept), found from the
// header's lengths and the column widths.
inline std::string Cell(const std::string& table,
                        const std::vector<Column>& columns, int row,
                        std::string_view column) {
  size_t at =
      HeaderU16(table, 8) + static_cast<size_t>(row) * HeaderU16(table, 10) + 1;
  for (const Column& c : columns) {
    if (c.name == column) return table.substr(at, c.width);
    at += c.width;
  }
  ADD_FAILURE() << "no column " << column;
  return "";
}

// The table file at `path` with its records `rows` (counted from 0) marked
// deleted, as a dBase program marks them: their flag byte becomes "*".
inline void MarkDeleted(const std::string& path, const std::vector<int>& rows) {
  std::string table = ReadFile(path);
  ASSERT_GE(table.size(), 12u) << path;
  for (int row : rows) {
    const size_t at =
        HeaderU16(table, 8) + static_cast<size_t>(row) * HeaderU16(table, 10);
    ASSERT_LT(at, table.size()) << path << " row " << row;
    table[at] = '*';
  }
  WriteFile(path, table);
}

// The record count of a table file.
inline int32_t RecordCount(const std::string& table) {
  if (table.size() < 8) return -1;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(table[4 + i]);
  return static_cast<int32_t>(n);
}

// The records and end mark of a table file: everything after its header
// (whose date bytes change from day to day).
inline std::string TableRecords(const std::string& table) {
  if (table.size() < 12) return "short table: " + table;
  return table.substr(HeaderU16(table, 8));
}

// The three table files of a directory as they stand, to show that a run
// left them so.
struct TableFiles {
  std::string races, planets, ship_types;
  explicit TableFiles(const std::string& dir)
      : races(ReadFile(dir + "/races.dbf")),
        planets(ReadFile(dir + "/planets.dbf")),
        ship_types(ReadFile(dir + "/shiptypes.dbf")) {}
  bool operator==(const TableFiles&) const = default;
};

}  // namespace annals::test

#endif  // TESTING_DBF_BYTES_H_
