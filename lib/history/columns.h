#ifndef HISTORY_COLUMNS_H_
#define HISTORY_COLUMNS_H_

// The three tables of a history as the programs of our own show them (the
// exporter's tables, the summary's counts, the atlas's rows), one row per
// record, and the one place that says which columns they have, of what
// kind, in what order, and which forms lack a column:
//
//   races      turn, name, drive, weapons, shields, cargo, population,
//              industry, planets, relation, votes, full
//   planets    turn, id, x, y, name, size, population, industry, resources,
//              producing, capital, materials, colonists, owner
//   shiptypes  owner, name, drive, attacks, weapons, shields, cargo
//
// Text reports lack no column: an unowned planet's line shows no
// population, industry, production or colonists, which such a planet does
// not have, and a planet number "-" is a planet without one, as in a
// GalaxyView file.
//
// A column a form lacks is shown empty (NULL, null, an empty field); it
// never shows the record's default. A column is found by its name when
// compiling (ColumnIndex): a name the table lacks does not compile.

#include <cstddef>
#include <span>
#include <string_view>

#include "history/forms.h"

namespace annals {

enum class RecordTable { kRaces, kPlanets, kShipTypes };
inline constexpr RecordTable kRecordTables[] = {
    RecordTable::kRaces, RecordTable::kPlanets, RecordTable::kShipTypes};

enum class ColumnKind { kInteger, kReal, kText, kBoolean };

constexpr unsigned FormBit(HistoryForm form) {
  return 1u << static_cast<unsigned>(form);
}

struct RecordColumn {
  std::string_view name;
  ColumnKind kind;
  unsigned lacking;  // FormBit of every form that does not hold it
};

namespace column_detail {

inline constexpr unsigned kGvh = FormBit(HistoryForm::kGvh);
inline constexpr unsigned kBin = FormBit(HistoryForm::kBin);
using K = ColumnKind;

inline constexpr RecordColumn kRaces[] = {
    {"turn", K::kInteger, 0},    {"name", K::kText, 0},
    {"drive", K::kReal, 0},      {"weapons", K::kReal, 0},
    {"shields", K::kReal, 0},    {"cargo", K::kReal, 0},
    {"population", K::kReal, 0}, {"industry", K::kReal, 0},
    {"planets", K::kInteger, 0}, {"relation", K::kText, kGvh},
    {"votes", K::kReal, 0},      {"full", K::kBoolean, kGvh | kBin},
};

inline constexpr RecordColumn kPlanets[] = {
    {"turn", K::kInteger, 0},
    {"id", K::kInteger, kGvh},
    {"x", K::kReal, 0},
    {"y", K::kReal, 0},
    {"name", K::kText, 0},
    {"size", K::kReal, 0},
    {"population", K::kReal, 0},
    {"industry", K::kReal, 0},
    {"resources", K::kReal, 0},
    {"producing", K::kText, kGvh},
    {"capital", K::kReal, kGvh},
    {"materials", K::kReal, kGvh},
    {"colonists", K::kReal, kGvh},
    {"owner", K::kText, 0},
};

inline constexpr RecordColumn kShipTypes[] = {
    {"owner", K::kText, 0},   {"name", K::kText, 0},
    {"drive", K::kReal, 0},   {"attacks", K::kInteger, 0},
    {"weapons", K::kReal, 0}, {"shields", K::kReal, 0},
    {"cargo", K::kReal, 0},
};

}  // namespace column_detail

constexpr std::span<const RecordColumn> ColumnsOf(RecordTable table) {
  switch (table) {
    case RecordTable::kRaces:
      return column_detail::kRaces;
    case RecordTable::kPlanets:
      return column_detail::kPlanets;
    case RecordTable::kShipTypes:
      return column_detail::kShipTypes;
  }
  return {};
}

// The place of the column `name` in `table`, known when compiling.
consteval size_t ColumnIndex(RecordTable table, std::string_view name) {
  std::span<const RecordColumn> columns = ColumnsOf(table);
  size_t i = 0;
  while (columns[i].name != name) ++i;  // beyond the end: not a constant
  return i;
}

// "races", "planets", "shiptypes".
constexpr std::string_view TableName(RecordTable table) {
  switch (table) {
    case RecordTable::kRaces:
      return "races";
    case RecordTable::kPlanets:
      return "planets";
    case RecordTable::kShipTypes:
      return "shiptypes";
  }
  return "";
}

// The table of a table name ("races", "planets", "shiptypes"); false for
// any other word.
constexpr bool ParseRecordTable(std::string_view word, RecordTable* table) {
  for (RecordTable t : kRecordTables) {
    if (word == TableName(t)) {
      *table = t;
      return true;
    }
  }
  return false;
}

// Whether `form` holds the table's records at all.
constexpr bool FormHoldsTable(HistoryForm form, RecordTable table) {
  switch (table) {
    case RecordTable::kRaces:
      return true;
    case RecordTable::kPlanets:
      return Facts(form).planets;
    case RecordTable::kShipTypes:
      return Facts(form).ship_types;
  }
  return false;
}

// Whether `form` holds the column at `index` of `table`.
constexpr bool FormHoldsColumn(HistoryForm form, RecordTable table,
                               size_t index) {
  return (ColumnsOf(table)[index].lacking & FormBit(form)) == 0;
}

}  // namespace annals

#endif  // HISTORY_COLUMNS_H_
