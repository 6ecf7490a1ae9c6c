#ifndef TESTS_CONVERTER_FIXTURES_H_
#define TESTS_CONVERTER_FIXTURES_H_

// Byte builders for the converters' end-to-end tests: history tables laid
// out cell by cell as another dBase writer would leave them, Communicator
// history files value by value, and a reader of table cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "testing/test_util.h"

namespace annals::test {

struct Column {
  std::string name;
  char type;
  int width;
  int decimals;
};

inline const std::vector<Column> kRaceColumns = {
    {"TURN", 'N', 3, 0},        {"NAME", 'C', 20, 0},
    {"DRIVE", 'N', 6, 2},       {"WEAPONS", 'N', 6, 2},
    {"SHIELDS", 'N', 6, 2},     {"CARGO", 'N', 6, 2},
    {"POPULATION", 'N', 10, 2}, {"INDUSTRY", 'N', 10, 2},
    {"PLANETS", 'N', 4, 0},     {"RELATIONS", 'C', 1, 0},
    {"VOTES", 'N', 7, 2},       {"FULL", 'L', 1, 0}};

inline const std::vector<Column> kPlanetColumns = {
    {"TURN", 'N', 3, 0},       {"ID", 'N', 4, 0},
    {"X", 'N', 7, 2},          {"Y", 'N', 7, 2},
    {"NAME", 'C', 20, 0},      {"SIZE", 'N', 7, 2},
    {"POPULATION", 'N', 7, 2}, {"INDUSTRY", 'N', 7, 2},
    {"RESOURCES", 'N', 5, 2},  {"PRODUCING", 'C', 30, 0},
    {"CAPITAL", 'N', 7, 2},    {"MATERIALS", 'N', 8, 2},
    {"COLONISTS", 'N', 6, 2},  {"OWNER", 'C', 20, 0}};

inline const std::vector<Column> kShipTypeColumns = {
    {"OWNER", 'C', 20, 0},  {"NAME", 'C', 20, 0},   {"DRIVE", 'N', 6, 2},
    {"ATTACKS", 'N', 3, 0}, {"WEAPONS", 'N', 6, 2}, {"SHIELDS", 'N', 6, 2},
    {"CARGO", 'N', 6, 2}};

using Row = std::vector<std::string>;

// A dBase III table of `columns` holding `rows`. A cell shorter than its
// width is right-justified in a numeric column and left-justified in the
// others; a cell of exactly the width is stored as it is.
inline std::string DbfBytes(const std::vector<Column>& columns,
                            const std::vector<Row>& rows) {
  int record_length = 1;
  for (const Column& c : columns) record_length += c.width;
  Bytes b;
  b.U8(3).U8(124).U8(5).U8(17);
  b.I32(static_cast<int32_t>(rows.size()));
  b.I16(32 + 32 * static_cast<int>(columns.size()) + 1).I16(record_length);
  b.Fill(20, '\0');
  int offset = 1;
  for (const Column& c : columns) {
    std::string name = c.name;
    name.resize(11, '\0');
    b.Raw(name).U8(c.type).I32(offset).U8(c.width).U8(c.decimals);
    b.Fill(14, '\0');
    offset += c.width;
  }
  b.U8(0x0D);
  for (const Row& row : rows) {
    EXPECT_EQ(row.size(), columns.size());
    b.U8(' ');
    for (size_t i = 0; i < columns.size(); ++i) {
      std::string cell = i < row.size() ? row[i] : "";
      const size_t width = static_cast<size_t>(columns[i].width);
      EXPECT_LE(cell.size(), width) << cell;
      std::string pad(width - std::min(width, cell.size()), ' ');
      b.Raw(columns[i].type == 'N' ? pad + cell : cell + pad);
    }
  }
  b.U8(0x1A);
  return b.Str();
}

// The text of one cell of a table file (blanks kept), found from the
// header's lengths and the column widths.
inline std::string Cell(const std::string& table,
                        const std::vector<Column>& columns, int row,
                        std::string_view column) {
  auto u16 = [&](size_t at) {
    return static_cast<unsigned char>(table[at]) |
           static_cast<unsigned char>(table[at + 1]) << 8;
  };
  size_t at = u16(8) + static_cast<size_t>(row) * u16(10) + 1;
  for (const Column& c : columns) {
    if (c.name == column) return table.substr(at, c.width);
    at += c.width;
  }
  ADD_FAILURE() << "no column " << column;
  return "";
}

// The record count of a table file.
inline int32_t RecordCount(const std::string& table) {
  if (table.size() < 8) return -1;
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(table[4 + i]);
  return static_cast<int32_t>(n);
}

}  // namespace annals::test

#endif  // TESTS_CONVERTER_FIXTURES_H_
