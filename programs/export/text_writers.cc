/*
 * Turns rows, pushed in value by value, into delimited text or JSON Lines. A caller begins a row,
 * gives its values in column order and ends it; the writers do not check that the values fit the
 * columns. Text gathers in memory and goes to its target when a row's end finds kDrainSize bytes
 * waiting. What is left goes out only in Finish, so that has to be the last call.
 */
#include "export/text_writers.h"

#include <charconv>
#include <cmath>

#include "common/json_text.h"

namespace annals {
namespace {

// Tested only once a row is complete, so a buffer can grow past it, and a target is handed whole
// rows.
constexpr size_t kDrainSize = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The longest value, -9223372036854775808, takes 20 characters, so the buffer always suffices and
// the error of to_chars need not be looked at.
void AppendInteger64(std::string& out, int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<size_t>(result.ptr - digits));
}

void AppendReal(std::string& out, const ExtendedReal& value,
                RealPrecision precision) {
  char text[kShortestBufferSize];
  out.append(text, FormatShortest(text, value, precision));
}

bool NeedsQuotes(std::string_view text) {
  // Returning here also keeps front() and back() off an empty text. An empty text therefore looks
  // the same as a null.
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  for (char c : text) {
    switch (c) {
      case ',':
      case '"':
      case ';':
      case '\t':
      case '\r':
      case '\n':
        return true;
      default:
        break;
    }
  }
  return false;
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  // Doubling tells a quotation mark of the text from the closing one: say "hi" becomes "say
  // ""hi""".
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The backslash is escaped as well, so that a tab (written \t) stays distinct from a backslash
// followed by t (written \\t).
void AppendTsvField(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

DelimitedWriter::DelimitedWriter(Style style, bool bom, RealPrecision precision,
                                 const std::array<ByteTarget*, 3>& targets,
                                 bool game_column, ByteTarget* games)
    : style_(style), precision_(precision), targets_(targets), games_(games) {
  const char separator = style_ == Style::kCsv ? ',' : '\t';
  if (games_ != nullptr) {
    if (bom) games_buffer_ += kByteOrderMark;
    for (const GameFactColumn& column : kGameFactColumns) {
      // The first column is known by its name, so no later column may share it.
      if (column.name != kGameFactColumns[0].name) games_buffer_ += separator;
      games_buffer_ += column.name;
    }
    games_buffer_ += '\n';
  }
  for (RecordTable table : kRecordTables) {
    size_t t = static_cast<size_t>(table);
    // A table without a target gets no header; its rows, if any come, are dropped in Drain.
    if (targets_[t] == nullptr) continue;
    std::string& out = buffers_[t];
    if (bom) out += kByteOrderMark;
    bool first = true;
    if (game_column) {
      out += kGameColumnName;
      first = false;
    }
    for (const RecordColumn& column : ColumnsOf(table)) {
      if (!first) out += style_ == Style::kCsv ? ',' : '\t';
      out += column.name;
      first = false;
    }
    out += '\n';
  }
}

void DelimitedWriter::BeginRow(RecordTable table) {
  table_ = static_cast<size_t>(table);
  // Values go wherever row_ points until EndRow. Game points it at the games buffer, so it must
  // not be called inside a row.
  row_ = &buffers_[table_];
  first_ = true;
}

// The separator goes before a field, not after it, so a null needs nothing more: 1, null, 2 gives
// 1,,2 in CSV.
void DelimitedWriter::Separate() {
  if (!first_) *row_ += style_ == Style::kCsv ? ',' : '\t';
  first_ = false;
}

void DelimitedWriter::Integer(int64_t value) {
  Separate();
  AppendInteger64(*row_, value);
}

void DelimitedWriter::Real(const ExtendedReal& value) {
  Separate();
  AppendReal(*row_, value, precision_);
}

void DelimitedWriter::Text(std::string_view utf8) {
  Separate();
  Field(utf8);
}

void DelimitedWriter::Field(std::string_view text) {
  if (style_ == Style::kCsv) {
    AppendCsvField(*row_, text);
  } else {
    AppendTsvField(*row_, text);
  }
}

void DelimitedWriter::Game(const GameFacts& facts) {
  if (games_ == nullptr) return;
  row_ = &games_buffer_;
  first_ = true;
  for (size_t i = 0; i < kGameFactCount; ++i) {
    const FactValue& value = facts[i];
    Separate();
    if (value.null) continue;
    switch (kGameFactColumns[i].kind) {
      case FactKind::kInteger:
        AppendInteger64(*row_, value.integer);
        break;
      case FactKind::kText:
        Field(value.text);
        break;
      case FactKind::kTexts:
        // Joined first and escaped afterwards, so in CSV the commas between several entries put
        // the whole field in quotation marks.
        Field(JoinedTexts(value.texts));
        break;
    }
  }
  *row_ += '\n';
}

void DelimitedWriter::Boolean(bool value) {
  Separate();
  *row_ += value ? '1' : '0';
}

void DelimitedWriter::Null() { Separate(); }

void DelimitedWriter::EndRow() {
  *row_ += '\n';
  if (row_->size() >= kDrainSize) Drain(table_);
}

void DelimitedWriter::Drain(size_t table) {
  if (targets_[table] != nullptr && !buffers_[table].empty()) {
    targets_[table]->Write(buffers_[table]);
  }
  // Cleared even without a target, so the rows of a table not written do not pile up.
  buffers_[table].clear();
}

void DelimitedWriter::Finish() {
  for (size_t t = 0; t < buffers_.size(); ++t) Drain(t);
  if (games_ != nullptr) games_->Write(games_buffer_);
  games_buffer_.clear();
}

JsonLinesWriter::JsonLinesWriter(RealPrecision precision, ByteTarget& target,
                                 bool table_key, bool game_column)
    : precision_(precision), target_(target), table_key_(table_key) {
  // Each key is escaped once here, with its colon, and only copied for every row.
  for (RecordTable table : kRecordTables) {
    if (game_column) {
      std::string key;
      AppendJsonString(key, kGameColumnName);
      key += ':';
      keys_[static_cast<size_t>(table)].push_back(key);
    }
    for (const RecordColumn& column : ColumnsOf(table)) {
      std::string key;
      AppendJsonString(key, column.name);
      key += ':';
      keys_[static_cast<size_t>(table)].push_back(key);
    }
  }
}

void JsonLinesWriter::BeginRow(RecordTable table) {
  row_keys_ = &keys_[static_cast<size_t>(table)];
  column_ = 0;
  buffer_ += '{';
  if (table_key_) {
    buffer_ += "\"table\":";
    AppendJsonString(buffer_, TableName(table));
    buffer_ += ',';
  }
}

void JsonLinesWriter::Key() {
  if (column_ > 0) buffer_ += ',';
  // The index is not checked: a row may give no more values than its table has keys, the game's
  // included.
  buffer_ += (*row_keys_)[column_++];
}

void JsonLinesWriter::Integer(int64_t value) {
  Key();
  AppendInteger64(buffer_, value);
}

void JsonLinesWriter::Real(const ExtendedReal& value) {
  Key();
  // JSON has no text for infinity or NaN.
  if (std::isfinite(value)) {
    AppendReal(buffer_, value, precision_);
  } else {
    buffer_ += "null";
  }
}

void JsonLinesWriter::Text(std::string_view utf8) {
  Key();
  AppendJsonString(buffer_, utf8);
}

void JsonLinesWriter::Boolean(bool value) {
  Key();
  buffer_ += value ? "true" : "false";
}

void JsonLinesWriter::Null() {
  Key();
  buffer_ += "null";
}

void JsonLinesWriter::EndRow() {
  buffer_ += "}\n";
  if (buffer_.size() >= kDrainSize) {
    target_.Write(buffer_);
    buffer_.clear();
  }
}

void JsonLinesWriter::Game(const GameFacts& facts) {
  buffer_ += "{\"table\":\"games\",";
  // The opening brace of the facts' object is cut off and replaced by one with the table key:
  // {"a":1} becomes {"table":"games","a":1}. The object needs at least one member, or the comma
  // before it would be left dangling.
  buffer_ += std::string_view(GameFactsJson(facts)).substr(1);
  buffer_ += '\n';
}

void JsonLinesWriter::Finish() {
  if (!buffer_.empty()) target_.Write(buffer_);
  buffer_.clear();
}

}  // namespace annals
