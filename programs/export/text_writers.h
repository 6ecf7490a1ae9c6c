#ifndef EXPORT_TEXT_WRITERS_H_
#define EXPORT_TEXT_WRITERS_H_

// The text formats of an export.
//
// Delimited text, one stream per table, a header row of the column names
// first, every row ended by LF, UTF-8 (an optional byte-order mark first):
//   csv  RFC 4180: fields separated by ","; a field that holds ",", '"',
//        ";", a tab, CR or LF, or begins or ends with a blank, is put in
//        quotation marks with '"' doubled inside.
//   tsv  fields separated by a tab; a backslash, tab, CR or LF in a field
//        is written as \\, \t, \r or \n.
// A column the form lacks, and a real that is not finite, is an empty
// field; a boolean is 0 or 1.
//
// JSON Lines, one stream for every table: one object per row, the column
// names as keys in column order ("table" first, naming the table, when
// more than one table goes to the stream); a column the form lacks, and a
// real that is not finite, is null; a boolean is true or false.
//
// A league of games (several games in one run) begins every row with the
// column game, the game's number, and writes the facts of each game
// (history/game_facts.h) as a row of the table games: games.csv or
// games.tsv beside the others (files its entries joined by ", "), or an
// object {"table":"games",...} after the game's rows (files an array).
//
// Reals are the shortest text that reads back to the value at the form's
// precision (common/real_text.h).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_tables.h"
#include "history/game_facts.h"

namespace annals {

// Where the bytes of one stream go.
class ByteTarget {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~ByteTarget() = default;
};

class DelimitedWriter : public RowWriter {
 public:
  enum class Style { kCsv, kTsv };
  // `targets[table]` is null for a table not written.
  // With `game_column`, every table begins with the column game, and
  // `games` (null for none) takes the table games.
  DelimitedWriter(Style style, bool bom, RealPrecision precision,
                  const std::array<ByteTarget*, 3>& targets,
                  bool game_column = false, ByteTarget* games = nullptr);
  // The precision of the reals of the game read next.
  void SetPrecision(RealPrecision precision) { precision_ = precision; }
  // The row of a game of the league in the table games.
  void Game(const GameFacts& facts);
  void BeginRow(RecordTable table) override;
  void Integer(int64_t value) override;
  void Real(const ExtendedReal& value) override;
  void Text(std::string_view utf8) override;
  void Boolean(bool value) override;
  void Null() override;
  void EndRow() override;
  // Hands every byte still buffered to its target.
  void Finish();

 private:
  void Separate();
  void Drain(size_t table);
  void Field(std::string_view text);

  Style style_;
  RealPrecision precision_;
  std::array<ByteTarget*, 3> targets_;
  std::array<std::string, 3> buffers_;
  ByteTarget* games_ = nullptr;
  std::string games_buffer_;
  std::string* row_ = nullptr;
  size_t table_ = 0;
  bool first_ = true;
};

class JsonLinesWriter : public RowWriter {
 public:
  // With `game_column`, every row begins with the key game.
  JsonLinesWriter(RealPrecision precision, ByteTarget& target, bool table_key,
                  bool game_column = false);
  void SetPrecision(RealPrecision precision) { precision_ = precision; }
  // The object of a game of the league, {"table":"games",...}.
  void Game(const GameFacts& facts);
  void BeginRow(RecordTable table) override;
  void Integer(int64_t value) override;
  void Real(const ExtendedReal& value) override;
  void Text(std::string_view utf8) override;
  void Boolean(bool value) override;
  void Null() override;
  void EndRow() override;
  void Finish();

 private:
  void Key();

  RealPrecision precision_;
  ByteTarget& target_;
  bool table_key_;
  std::string buffer_;
  // '"name":' of every column of every table; the row's own.
  std::array<std::vector<std::string>, 3> keys_;
  const std::vector<std::string>* row_keys_ = nullptr;
  size_t column_ = 0;
};

}  // namespace annals

#endif  // EXPORT_TEXT_WRITERS_H_
