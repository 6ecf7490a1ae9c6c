#ifndef CHART_LISTING_READER_H_
#define CHART_LISTING_READER_H_

// Reads race listings as annals prints them, any number one after another:
//
//   listing  = header empty-line columns ( line* empty-line | unknown )
//   header   = "Race " NAME " History"
//   columns  = "T D W S C P I # R V"
//   line     = turn 6*(" " real) " " planets " " letter " " real
//   unknown  = "Unknown format: " WORD
//
// Lines end at CR LF, LF or a lone CR; blanks at the end of a line are
// ignored, and fields may be separated by more than one blank. Between
// listings only empty lines may stand. The last listing may end with the
// text instead of its empty line.
//
// A listing with no lines (a race that never occurs, or "Unknown format: "
// after the columns) and any line that is not what its place needs end the
// program with exit code 1 and a message naming the line:
//   Line 7 of red.txt: field P of the listing line is not a number: "12,5"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_data.h"
#include "common/host_file.h"

namespace annals {

// Takes one input's lines in order; each finished listing is appended to
// the series given to the constructor.
class ListingParser {
 public:
  ListingParser(std::string_view input_name, std::vector<RaceSeries>& races);
  ListingParser(const ListingParser&) = delete;
  ListingParser& operator=(const ListingParser&) = delete;

  // One line without its line end.
  void Line(std::string_view line);
  // The end of the input.
  void End();

 private:
  enum class State { kBetween, kAfterHeader, kAfterBlank, kBody };
  [[noreturn]] void Fail(std::string_view what) const;
  void ParseListingLine(std::string_view line, ChartPoint& point) const;

  std::string input_name_;
  std::vector<RaceSeries>& races_;
  State state_ = State::kBetween;
  int64_t line_number_ = 0;
};

// The longest line taken; a longer one ends the program (exit code 1).
inline constexpr size_t kMaxLineLength = 1 << 20;

// Reads every line of `in` into a ListingParser.
void ReadListings(InFile& in, std::vector<RaceSeries>& races);

// A listing line's real field ("12.50", "-0.50", "Inf", "NaN"...): true and
// the value when `text` is one.
bool ParseListingReal(std::string_view text, double* value);

}  // namespace annals

#endif  // CHART_LISTING_READER_H_
