#ifndef REPORT_TXT_HISTORY_H_
#define REPORT_TXT_HISTORY_H_

// Plain-text turn reports. The writing side prints, per turn, a title line,
// the "Status of Players" table and the planets under headings by owner,
// and once for the game the ship types under headings by owner; the reading
// side reads such a text line by line and turns a race line into a
// RaceRecord (for the lister, and through report/txt_reader for the other
// programs).
//
// Text written: every line ends with CR LF; fields are separated by exactly
// one blank; no trailing blank, no alignment. A heading block is
//   blank line, heading line, blank line, column line
// and is written before a planet or ship type whenever its owner differs
// from `Section`, the owner of the heading written last ("Uninhabited" after
// the heading of unowned planets, empty after Create and ResetSection).
// Records are printed in the order they are handed over; nothing is sorted.
//
// Column lines and the fields below them:
//   "N D W S C P I # R V"      race: name, six reals, planets, relation
//                              letter ("?" for an unknown code), votes,
//                              and " *" when the race is full
//   "# X Y N S R $ M"          unowned planet
//   "# X Y N S P I R P $ M C"  owned planet
//   "N D A W S C"              ship type
//
// Text read: a line ends at CR, at LF, or at CR LF; a byte 26 or the
// physical end ends the text; at most 255 characters of a line are kept and
// the rest of a longer line is passed over.
//
// Contract. Create on a path creates (or empties) that file at once and
// writes it as it goes through a 64 KiB buffer, front to back without ever
// positioning it (a pipe, FIFO or terminal named as the report works as a
// file does), so a run that fails later leaves the report written so far; an
// empty path writes to the console stream given. A path that cannot be created,
// and every failing write, end the program with the run-time error (101 for a
// write). OpenRead on a missing or unreadable file ends the program with its
// run-time error (2, 3, 5); an empty path reads standard input. Close flushes
// and closes; the destructor also flushes what a report file has buffered,
// ignoring failures.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "common/out_stream.h"
#include "records/records.h"
#include "report/word_list.h"

namespace annals {

// Field texts of report lines.
std::string IntegerText(int16_t value);  // "-" for a negative value
std::string RealText(
    ExtendedReal value);  // "-" below 0, else 2 decimals, shortened
// "-" for an empty name, "\"-\"" for "-", the name in quotation marks when it
// holds a blank or a tab, otherwise the name itself (inner quotes as they
// are).
std::string QuoteName(std::string_view name);

// The same texts appended to `out` (for building a line without temporary
// strings).
void AppendIntegerText(std::string& out, int16_t value);
// Fixed-point with two decimals, then a last "0" dropped, and when the last
// character is then again "0", that zero and the point as well:
// 12.50 gives 12.5, 12.00 gives 12, 0 gives 0.
void AppendRealText(std::string& out, const ExtendedReal& value);
// The same text at `out` for the values FormatFixedFast takes (at most
// kFixedBufferSize bytes); returns the place after it, or nullptr for any
// other value (use AppendRealText then).
char* WriteRealTextFast(char* out, const ExtendedReal& value);
void AppendQuoteName(std::string& out, std::string_view name);

class TxtHistory {
 public:
  int16_t Turn = 0;

  TxtHistory();
  ~TxtHistory();
  TxtHistory(const TxtHistory&) = delete;
  TxtHistory& operator=(const TxtHistory&) = delete;

  // Writing. An empty path writes to `console` (the program's standard
  // output); any other path is created as given and written as it goes.
  void Create(std::string_view path, OutStream& console);
  void WriteTitle(std::string_view race_name, std::string_view game_name,
                  int16_t turn);
  void WritePlayersHeading();
  void WriteRace(const RaceRecord& race);
  void ResetSection();
  void WritePlanet(const PlanetRecord& planet);
  void WriteShipType(const ShipTypeRecord& ship_type);
  // Flushes and closes the text (run-time error 101 on failure).
  void Close();

  std::string_view Section() const { return section_.View(); }

  // Reading. An empty path reads standard input.
  void OpenRead(std::string_view path);
  // Reads `text` (kept by the caller until Close), named `name`: report
  // text that came in another container, read as a report file is.
  void OpenText(std::string_view text, std::string name);
  // The next line (CR, LF or CR LF ends it; at most 255 characters kept);
  // false at the end of the text (its physical end or a byte 26).
  bool ReadLine(std::string& line);
  // The same, the line left where it stands: `*line` holds until the next
  // read.
  bool ReadLineView(std::string_view* line);
  // For the line ReadLineView gave last, when it is shorter than
  // kMaskedLine characters and was found in the read buffer: its blanks
  // and tabs in `separators` and its quotation marks in `marks`, bit i % 64
  // of element i / 64 for character i (found in the same pass as the
  // line's end); false otherwise.
  static constexpr size_t kMaskedLine = 128;
  bool LineMasks(uint64_t separators[2], uint64_t marks[2]) const {
    if (!masks_valid_) return false;
    separators[0] = line_separators_[0];
    separators[1] = line_separators_[1];
    marks[0] = line_marks_[0];
    marks[1] = line_marks_[1];
    return true;
  }
  // Reads the next line into Words(); false at the end of the text.
  bool ReadWords();
  // Passes over the lines whose kept text (the 255 characters ReadLine
  // keeps) holds neither `a` nor `b`, and reads the next line that holds
  // one into Words(); false at the end of the text. The same as calling
  // ReadWords until such a line comes, but the lines passed over are found
  // by scanning the read buffer for the two texts, not read one by one.
  bool ReadWordsOfLineWith(std::string_view a, std::string_view b);
  // The words of the line last read by ReadWords.
  const WordList& Words() const { return words_; }
  // The number of the line last read, counted from 1, once CountLines
  // was called before the first read: the lines ReadWordsOfLineWith passes
  // over are then counted too, which the lister, naming no line, is spared.
  void CountLines() { count_lines_ = true; }
  int64_t LineNumber() const { return line_number_; }
  // Fills `race` from the words of `words`: word 1 the name, 2 to 7 the six
  // reals, 8 the planets (low 16 bits), 9 the relation code (255 when the
  // word is missing or not found in "PW-"), 10 the votes; the race is full
  // when there is an eleventh word.
  static void ReadRace(const WordList& words, RaceRecord& race);
  // The same from Words().
  void ReadRace(RaceRecord& race) const { ReadRace(words_, race); }

 private:
  // Ends `line_` with CR LF, hands it to the output and empties it.
  void EmitLine();
  void EmitText(std::string_view text);
  // A blank line, `name` and `suffix` as one line, a blank line, `columns`.
  void WriteHeading(std::string_view name, std::string_view suffix,
                    std::string_view columns);

  // The record lines are built in `row_`: RowSpace makes room for `n` more
  // bytes (handing over what is there when the row is that full, so a line
  // of a huge number goes out in parts) and gives the place after them.
  char* RowSpace(size_t n);
  void AddRowText(std::string_view text);
  void AddRowReal(const ExtendedReal& value);
  void AddRowInteger(int16_t value);
  void AddRowName(std::string_view name);
  // Ends the row with CR LF and hands it to the output.
  void EmitRow();
  class RowFields;  // the fields of a record line added by the calls above

  // Closes the report file's descriptor, if any; false when close fails.
  bool CloseFile();

  // Writing side: `out_` is the console stream given, or `file_`.
  OutStream* out_ = nullptr;
  std::unique_ptr<FdOutStream> file_;
  int file_fd_ = -1;
  std::string file_name_;
  ShortString section_;
  std::string line_;                        // the line being built
  static constexpr size_t kRowSize = 2048;  // > 2 quoted names and 10 reals
  char row_[kRowSize];
  size_t row_used_ = 0;
  bool row_first_ = true;  // no field of the row added yet

  // Reading side.
  InFile in_;
  bool skip_lf_ = false;  // the last line ended with CR: a LF may follow
  bool ended_ = false;    // a byte 26 or the end has been met
  // What LineMasks gives.
  bool masks_valid_ = false;
  uint64_t line_separators_[2] = {};
  uint64_t line_marks_[2] = {};
  // The line of the read buffer `view` (its first `end` characters, at
  // most 255 kept) taken, with the line end at `end` (CR, LF or byte 26)
  // consumed; false for a byte 26 that begins it: the end of the text.
  bool TakeBufferedLine(std::string_view view, size_t end,
                        std::string_view* line);
  // The lines ending in `text`, which is passed over, when they are counted.
  void PassOver(std::string_view text);

  int64_t line_number_ = 0;
  bool count_lines_ = false;
  std::string read_line_;
  std::string slow_line_;  // a line ReadLineView gathered byte by byte
  WordList words_;
};

inline bool TxtHistory::TakeBufferedLine(std::string_view view, size_t end,
                                         std::string_view* line) {
  const char mark = view[end];
  if (mark == 26 && end == 0) {
    ended_ = true;
    return false;
  }
  *line = view.substr(0, std::min(end, WordList::kMaxLine));
  in_.Consume(end + 1);
  ++line_number_;
  if (mark == '\r') skip_lf_ = true;
  if (mark == 26) ended_ = true;
  return true;
}

}  // namespace annals

#endif  // REPORT_TXT_HISTORY_H_
