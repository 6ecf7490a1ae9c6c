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
// Reals are the shortest text that reads back to the value at the form's
// precision (common/real_text.h).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_tables.h"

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
  DelimitedWriter(Style style, bool bom, RealPrecision precision,
                  const std::array<ByteTarget*, 3>& targets);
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

  Style style_;
  RealPrecision precision_;
  std::array<ByteTarget*, 3> targets_;
  std::array<std::string, 3> buffers_;
  std::string* row_ = nullptr;
  size_t table_ = 0;
  bool first_ = true;
};

class JsonLinesWriter : public RowWriter {
 public:
  JsonLinesWriter(RealPrecision precision, ByteTarget& target, bool table_key);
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
