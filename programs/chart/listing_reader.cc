/*
 * Turns the text of race listings into series of points, line by line. ReadListings pulls lines
 * from a LineReader and hands them to a ListingParser, whose state says what the next line must
 * be: a header, an empty line, the column line or a turn. A header appends a new series to the
 * caller's vector and the body lines fill its last element, so nothing else may append to that
 * vector during the reading. End has to follow the last line, because only it notices a listing
 * that stops too early. A line that does not fit ends the reading through Fail, which does not
 * return.
 */
#include "chart/listing_reader.h"

#include <array>
#include <cmath>
#include <limits>

#include "common/fatal.h"
#include "common/line_reader.h"
#include "common/message_text.h"
#include "common/numbers.h"
#include "records/race_listing.h"

namespace annals {
namespace {

constexpr int kFieldCount = 10;
// Indexed by a field's position, so the order must stay that of the column line and the length
// must stay kFieldCount.
constexpr std::string_view kFieldLetters = "TDWSCPI#RV";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Digits with an optional sign; `*nonzero` tells whether any digit is not 0
// (a parser result of 0 then means the value was out of range).
bool IsSignedDigits(std::string_view text, bool* nonzero) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    text.remove_prefix(1);
  // A sign alone has no digits and is refused; `*nonzero` is then left as the caller set it.
  if (text.empty()) return false;
  *nonzero = false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    if (c != '0') *nonzero = true;
  }
  return true;
}

// Takes "000" as 0 but refuses "99999999999": its digits are not all 0, yet the parser gives 0 for
// it. `*value` is overwritten even in that refused case.
bool ParseListingInteger(std::string_view text, int32_t* value) {
  bool nonzero = false;
  if (!IsSignedDigits(text, &nonzero)) return false;
  *value = ParseInteger(text);
  return *value != 0 || !nonzero;
}

// Input quoted in a message: cut short, control characters escaped.
std::string Quoted(std::string_view text) { return QuotedInput(text); }

}  // namespace

// Checks the form itself before calling ParseReal, so that "0x10" or "$10" is refused here. The
// three words must match exactly: "inf" has no digits and fails below. `*value` is written only on
// success.
bool ParseListingReal(std::string_view text, double* value) {
  if (text == "Inf") {
    *value = std::numeric_limits<double>::infinity();
    return true;
  }
  if (text == "-Inf") {
    *value = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (text == "NaN") {
    *value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+'))
    rest.remove_prefix(1);
  // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." has
  // none and fails.
  size_t digits = 0;
  bool nonzero = false;
  size_t i = 0;
  for (; i < rest.size() && IsDigit(rest[i]); ++i, ++digits) {
    if (rest[i] != '0') nonzero = true;
  }
  if (i < rest.size() && rest[i] == '.') {
    for (++i; i < rest.size() && IsDigit(rest[i]); ++i, ++digits) {
      if (rest[i] != '0') nonzero = true;
    }
  }
  if (digits == 0) return false;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    bool exponent_nonzero = false;
    if (!IsSignedDigits(rest.substr(i + 1), &exponent_nonzero)) return false;
    // The exponent has taken the whole rest, which the check for leftover text below relies on.
    i = rest.size();
  }
  // Something is left over, as in "1.2.3", where the scan stops at the second point.
  if (i != rest.size()) return false;
  ExtendedReal parsed = ParseReal(text);
  if (parsed == 0 && nonzero) return false;  // beyond the range of a real
  *value = static_cast<double>(parsed);
  return true;
}

ListingParser::ListingParser(std::string_view input_name,
                             std::vector<RaceSeries>& races)
    : input_name_(input_name), races_(races) {}

void ListingParser::Fail(std::string_view what) const {
  std::string line = "Line ";
  AppendInteger(line, line_number_);
  line += " of ";
  line += input_name_;
  line += ": ";
  line += what;
  FailWith(kExitFailure, line, FaultSide::kSource);
}

void ListingParser::Line(std::string_view raw) {
  // Counted before any check and for empty lines too, so that a message names the line as an
  // editor counts it, from 1.
  ++line_number_;
  std::string_view line = TrimEnd(raw);
  switch (state_) {
    case State::kBetween:
      if (line.empty()) return;
      if (!IsListingHeadLine(line)) {
        Fail("expected a listing header \"" + ListingHeadLine("NAME") +
             "\", found " + Quoted(line));
      }
      // The series exists from its header on, still without points; End and the body state both
      // rely on it being the last one.
      races_.emplace_back();
      races_.back().name = std::string(ListingHeadName(line));
      state_ = State::kAfterHeader;
      return;
    case State::kAfterHeader:
      if (!line.empty()) {
        Fail("expected the empty line after the header, found " + Quoted(line));
      }
      state_ = State::kAfterBlank;
      return;
    case State::kAfterBlank:
      if (line != kListingColumns) {
        Fail("expected the column line \"" + std::string(kListingColumns) +
             "\", found " + Quoted(line));
      }
      state_ = State::kBody;
      return;
    case State::kBody: {
      RaceSeries& race = races_.back();
      // Applies to the first body line alone. Once a point is read, an empty line closes the
      // listing, and an "Unknown format" line is taken as a turn and fails on its field count.
      if (race.points.empty() &&
          (line.empty() || line.starts_with(kListingUnknownForm))) {
        std::string what = "no turns listed for race " + Quoted(race.name);
        if (!line.empty()) what += " (" + EscapedInput(line) + ")";
        Fail(what);
      }
      if (line.empty()) {
        state_ = State::kBetween;
        return;
      }
      // Filled completely before it is added, so a line that fails leaves no half-read point in
      // the series.
      ChartPoint point;
      ParseListingLine(line, point);
      race.points.push_back(point);
      return;
    }
  }
}

void ListingParser::ParseListingLine(std::string_view line,
                                     ChartPoint& point) const {
  // Views into `line`, valid as long as the line's text is.
  std::array<std::string_view, kFieldCount> fields;
  int count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Checked before storing, since an eleventh field would be written past the array's end.
    if (count == kFieldCount) {
      Fail("a listing line has 10 fields, found more: " + Quoted(line));
    }
    fields[count++] = line.substr(start, i - start);
  }
  if (count < kFieldCount) {
    Fail("a listing line has 10 fields, found " + std::to_string(count) + ": " +
         Quoted(line));
  }
  // Does not return, as it ends in Fail; the checks below therefore go on only with good fields.
  auto bad = [&](int field, std::string_view kind) {
    std::string what = "field ";
    what += kFieldLetters[field];
    what += " of the listing line is not ";
    what += kind;
    what += ": ";
    what += Quoted(fields[field]);
    Fail(what);
  };
  if (!ParseListingInteger(fields[0], &point.turn)) bad(0, "a turn number");
  // Fields 1 to 6 and 9 are reals, 7 the planets, 8 the relation letter.
  constexpr std::array<std::pair<int, Quantity>, 7> kReals = {{
      {1, kDrive},
      {2, kWeapons},
      {3, kShields},
      {4, kCargo},
      {5, kPopulation},
      {6, kIndustry},
      {9, kVotes},
  }};
  for (auto [field, quantity] : kReals) {
    if (!ParseListingReal(fields[field], &point.value[quantity])) {
      bad(field, "a number");
    }
  }
  int32_t planets = 0;
  // Read as an integer so that "1.5" is refused, then stored as a real beside the other
  // quantities.
  if (!ParseListingInteger(fields[7], &planets)) bad(7, "a whole number");
  point.value[kPlanets] = planets;
  std::string_view letter = fields[8];
  // The length is tested first, so that letter[0] exists and "PW" does not pass by its first
  // letter. Case matters: "p" is refused.
  if (letter.size() != 1 ||
      std::string_view("PW-?").find(letter[0]) == std::string_view::npos) {
    bad(8, "a relation letter (P, W, - or ?)");
  }
  point.relation = letter[0];
}

void ListingParser::End() {
  switch (state_) {
    case State::kBetween:
      return;
    case State::kBody:
      if (!races_.back().points.empty()) return;
      ++line_number_;
      Fail("no turns listed for race " + Quoted(races_.back().name));
    case State::kAfterHeader:
    case State::kAfterBlank:
      ++line_number_;
      Fail("the input ends inside the header of race " +
           Quoted(races_.back().name));
  }
}

void ReadListings(InFile& in, std::vector<RaceSeries>& races) {
  ListingParser parser(in.Name(), races);
  LineReader lines(in, kMaxLineLength, /*ends_at_ctrl_z=*/false);
  std::string line;
  // Kept apart from the parser's own count because a line that was cut is refused before the
  // parser sees it.
  int64_t count = 0;
  while (lines.Next(line)) {
    ++count;
    if (lines.WasCut()) {
      std::string what = "Line ";
      AppendInteger(what, count);
      what += " of ";
      what += in.Name();
      what += ": longer than ";
      AppendInteger(what, static_cast<int64_t>(kMaxLineLength));
      what += " characters";
      FailWith(kExitFailure, what, FaultSide::kSource);
    }
    parser.Line(line);
  }
  parser.End();
}

}  // namespace annals
