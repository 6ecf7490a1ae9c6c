#ifndef EXPORT_EXPORT_TABLES_H_
#define EXPORT_EXPORT_TABLES_H_

// The rows of an export: ExportSink takes a history from any reader,
// decodes every name with the run's NameDecoder, and hands each record to
// a RowWriter field by field in the column order of history/columns.h. A
// column the form lacks is written empty: NULL, null, or an empty field;
// it never shows the record's default. The relation is its letter ("P",
// "W", "-", "?"); full is a boolean; an uninhabited planet's owner is
// empty too (NULL, null, an empty field). The rows of a league of games
// begin with the column game: the number of the game they belong to.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/real_text.h"
#include "history/columns.h"
#include "history/history_source.h"
#include "records/history_sink.h"

namespace annals {

// Receives the rows: BeginRow, one call per column in order, EndRow.
class RowWriter {
 public:
  virtual void BeginRow(RecordTable table) = 0;
  virtual void Integer(int64_t value) = 0;
  virtual void Real(const ExtendedReal& value) = 0;
  virtual void Text(std::string_view utf8) = 0;
  virtual void Boolean(bool value) = 0;
  // A column the form lacks, or a real that a double cannot hold.
  virtual void Null() = 0;
  virtual void EndRow() = 0;

 protected:
  ~RowWriter() = default;
};

// The first column of every table of a league: the game's number.
inline constexpr std::string_view kGameColumnName = "game";

// The bit of a table in the tables an export writes (ExportSink's `wanted`).
constexpr unsigned TableBit(RecordTable table) {
  return 1u << static_cast<unsigned>(table);
}

class ExportSink : public HistorySink {
 public:
  // `wanted`: the TableBit of every table to be written.
  ExportSink(HistoryForm form, NameDecoder& names, RowWriter& writer,
             unsigned wanted);

  // The game of the rows from here on, written as their first column; none
  // (the default) writes no such column.
  void SetGame(std::optional<int64_t> game) { game_ = game; }

  void Turn(int16_t turn) override { turn_ = turn; }
  void Planet(const PlanetRecord& planet) override;
  void Race(const RaceRecord& race) override;
  void ShipType(const ShipTypeRecord& ship_type) override;

  int64_t Rows() const { return rows_; }

 private:
  void Name(std::string_view bytes);
  void BeginRow(RecordTable table);
  // Whether the form holds the column.
  bool Held(RecordTable table, size_t column) const {
    return FormHoldsColumn(form_, table, column);
  }
  // The value, or Null where the form lacks the column.
  void RealOrNull(RecordTable table, size_t column, const ExtendedReal& value);
  // The value, or Null when it is not finite as a double (infinite, not a
  // number, or an 80-bit value beyond a double's range).
  void Real(const ExtendedReal& value);

  HistoryForm form_;
  NameDecoder& names_;
  RowWriter& writer_;
  unsigned wanted_;
  std::optional<int64_t> game_;
  int16_t turn_ = 0;
  int64_t rows_ = 0;
  std::string name_;  // scratch for decoded names
};

}  // namespace annals

#endif  // EXPORT_EXPORT_TABLES_H_
