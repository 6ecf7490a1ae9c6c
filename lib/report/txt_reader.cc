#include "report/txt_reader.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/fatal.h"
#include "common/message_text.h"
#include "common/numbers.h"

namespace annals {
namespace {

template <typename Words>
bool IsTitle(const Words& words) {
  return words.WordAt(2) == "Report" && words.WordAt(3) == "for" &&
         words.WordAt(4) == "Galaxy" && words.WordAt(5) == "PLUS" &&
         words.WordAt(7) == "Turn";
}

template <typename Words>
bool IsPlayersHeading(const Words& words) {
  return words.WordAt(1) == "Status" && words.WordAt(2) == "of" &&
         words.WordAt(3) == "Players";
}

// A race line's words: the name, six reals, the planets, the relation, the
// votes, and "*" when the race is full.
constexpr int kRaceWords = 10;
// A planet line's words: unowned (number, place, name, size, resources,
// capital, materials) and owned (also population, industry, production
// and colonists); a ship type's (name, drive, attacks, weapons, shields,
// cargo).
constexpr int kUnownedWords = 8;
constexpr int kOwnedWords = 12;
constexpr int kShipTypeWords = 6;

constexpr std::string_view kUnownedColumns[] = {"#", "X", "Y", "N",
                                                "S", "R", "$", "M"};
constexpr std::string_view kOwnedColumns[] = {"#", "X", "Y", "N", "S", "P",
                                              "I", "R", "P", "$", "M", "C"};
constexpr std::string_view kShipTypeColumns[] = {"N", "D", "A", "W", "S", "C"};

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return text;
}

// When `line` (its blanks and tabs around left out) is `owner`, blanks or
// tabs and the words of `suffix`, the owner as it stands, inner blanks and
// all, in `*owner`; false otherwise, also when there is no owner.
bool OwnerBefore(std::string_view line,
                 std::initializer_list<std::string_view> suffix,
                 std::string_view* owner) {
  line = Trimmed(line);
  for (auto word = std::rbegin(suffix); word != std::rend(suffix); ++word) {
    if (!line.ends_with(*word)) return false;
    line.remove_suffix(word->size());
    if (line.empty() || !IsSeparator(line.back())) return false;
    line = Trimmed(line);
  }
  if (line.empty()) return false;
  *owner = line;
  return true;
}

template <typename Words>
bool WordsAre(const Words& words, std::span<const std::string_view> want) {
  if (words.Count() != static_cast<int>(want.size())) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string_view word = words.WordAt(static_cast<int>(i) + 1);
    // The column names are a character or two: compared in place.
    if (word.size() != want[i].size()) return false;
    for (size_t c = 0; c < word.size(); ++c) {
      if (word[c] != want[i][c]) return false;
    }
  }
  return true;
}

// The same for the words of `line`, found without splitting it; a line
// with a quotation mark is split as any other (a quoted word may match).
template <typename Words>
bool LineWordsAre(std::string_view line, WordList& scratch,
                  std::span<const std::string_view> want) {
  if (line.find('"') != std::string_view::npos) {
    Words words;
    words.Split(line, scratch);
    return WordsAre(words, want);
  }
  const size_t n = line.size();
  size_t i = 0;
  for (std::string_view word : want) {
    while (i < n && IsSeparator(line[i])) ++i;
    if (n - i < word.size()) return false;
    for (char c : word) {
      if (line[i++] != c) return false;
    }
    if (i < n && !IsSeparator(line[i])) return false;
  }
  while (i < n && IsSeparator(line[i])) ++i;
  return i == n;
}

enum class Section { kNone, kPlanets, kShipTypes };

// The words of a record line, found in place: the places of its first
// kMaxWords words in the line given, which must outlive them. A line with
// a word that begins with a quotation mark, or with more words, is split
// by a WordList (its words
// as WordList finds them, quoted names whole) and its words taken from
// there.
class LineWords {
 public:
  static constexpr int kMaxWords = 16;

  void Split(std::string_view line, WordList& scratch) {
    line_ = line;
    if (SplitPlain(line)) return;
    scratch.Split(line);
    From(scratch);
  }
  // The same for the line `text` read last, whose blanks, tabs and
  // quotation marks it may know already (TxtHistory::LineMasks); a quoted
  // name is then found in place too, as WordList finds it.
  void Split(std::string_view line, const TxtHistory& text, WordList& scratch) {
    uint64_t separators[2];
    uint64_t marks[2];
    if (!text.LineMasks(separators, marks)) {
      Split(line, scratch);
      return;
    }
    line_ = line;
    const size_t size = line.size();  // below 128
    // Every place past the line's end a separator: each word then has its
    // first place and the one after it among the 128.
    if (size < 64) {
      separators[0] |= ~uint64_t{0} << size;
      separators[1] = ~uint64_t{0};
    } else {
      separators[1] |= ~uint64_t{0} << (size - 64);
    }
    const uint64_t in[2] = {~separators[0], ~separators[1]};
    const uint64_t before[2] = {in[0] << 1, (in[1] << 1) | (in[0] >> 63)};
    uint64_t starts[2] = {in[0] & ~before[0], in[1] & ~before[1]};
    uint64_t ends[2] = {~in[0] & before[0], ~in[1] & before[1]};
    const bool quotes = ((starts[0] & marks[0]) | (starts[1] & marks[1])) != 0;
    const char* data = line.data();
    if (!quotes) {
      int n = 0;
      while ((starts[0] | starts[1]) != 0) {
        const size_t start = NextBit(starts);
        const size_t end = NextBit(ends);
        if (n < kMaxWords) {
          words_[n] = std::string_view(data + start, end - start);
          quoted_[n] = false;
        }
        ++n;
      }
      count_ = n < kMaxWords ? n : kMaxWords;
      total_ = n;
      return;
    }
    // At most 64 words in 128 places.
    uint8_t start_of[64];
    uint8_t end_of[64];
    int words = 0;
    while ((starts[0] | starts[1]) != 0) {
      start_of[words] = static_cast<uint8_t>(NextBit(starts));
      end_of[words] = static_cast<uint8_t>(NextBit(ends));
      ++words;
    }
    // A word that begins with a mark: a name of one word when it also ends
    // with one (and is longer than the mark), else a name up to the next
    // word that ends with one, else the word as it stands.
    int n = 0;
    int no_close_from = words;  // no word from there on ends with a mark
    for (int k = 0; k < words;) {
      size_t start = start_of[k];
      size_t end = end_of[k];
      bool quoted = false;
      int next = k + 1;
      if (data[start] == '"') {
        if (end - start >= 2 && data[end - 1] == '"') {
          ++start;
          --end;
          quoted = true;
        } else if (next < no_close_from) {
          int m = next;
          while (m < words && data[end_of[m] - 1] != '"') ++m;
          if (m == words) {
            no_close_from = next;
          } else {
            ++start;
            end = end_of[m] - 1u;
            quoted = true;
            next = m + 1;
          }
        }
      }
      if (n < kMaxWords) {
        words_[n] = std::string_view(data + start, end - start);
        quoted_[n] = quoted;
      }
      ++n;
      k = next;
    }
    count_ = n < kMaxWords ? n : kMaxWords;
    total_ = n;
  }
  // The words of `words` (which must outlive them).
  void From(const WordList& words) {
    line_ = words.Line();
    count_ = words.Count() < kMaxWords ? words.Count() : kMaxWords;
    total_ = words.Count();
    for (int k = 1; k <= count_; ++k) {
      words_[k - 1] = words.WordAt(k);
      quoted_[k - 1] = words.QuotedAt(k);
    }
  }
  // Every word, also those beyond kMaxWords.
  int Count() const { return total_; }
  std::string_view WordAt(int k) const {
    return k >= 1 && k <= count_ ? words_[k - 1] : std::string_view();
  }
  bool QuotedAt(int k) const { return k >= 1 && k <= count_ && quoted_[k - 1]; }
  std::string_view Line() const { return line_; }

 private:
  // The place of the lowest bit of the 128 in `bits`, which it clears.
  static size_t NextBit(uint64_t bits[2]) {
    if (bits[0] != 0) {
      const size_t at = static_cast<size_t>(__builtin_ctzll(bits[0]));
      bits[0] &= bits[0] - 1;
      return at;
    }
    const size_t at = 64 + static_cast<size_t>(__builtin_ctzll(bits[1]));
    bits[1] &= bits[1] - 1;
    return at;
  }
  // Where the words of a line are found so far: the words taken, and
  // whether the last block ended inside a word, which began at `start`.
  struct Walk {
    int n = 0;
    bool in_word = false;
    size_t start = 0;
  };
  // Takes the words of the 64 characters of `data` from `base` on, whose
  // blanks and tabs (and every place past the line's end) are the bits of
  // `separators` and whose quotation marks those of `marks`; false at a
  // word that begins with a mark or one past kMaxWords.
  bool Block(const char* data, size_t base, uint64_t separators, uint64_t marks,
             Walk& walk) {
    const uint64_t in = ~separators;
    const uint64_t before = (in << 1) | (walk.in_word ? 1 : 0);
    uint64_t changes = (in & ~before) | (separators & before);
    while (changes != 0) {
      const int bit = __builtin_ctzll(changes);
      changes &= changes - 1;
      const size_t at = base + static_cast<size_t>(bit);
      if (!walk.in_word) {
        if (walk.n == kMaxWords || ((marks >> bit) & 1) != 0) return false;
        walk.start = at;
        walk.in_word = true;
      } else {
        words_[walk.n] = std::string_view(data + walk.start, at - walk.start);
        quoted_[walk.n] = false;
        ++walk.n;
        walk.in_word = false;
      }
    }
    return true;
  }
  // Ends the words of a line of `size` characters.
  void Finish(const char* data, size_t size, Walk& walk) {
    if (walk.in_word) {
      words_[walk.n] = std::string_view(data + walk.start, size - walk.start);
      quoted_[walk.n] = false;
      ++walk.n;
    }
    count_ = total_ = walk.n;
  }

  // False when the line has more words than kMaxWords, or a word that
  // begins with a quotation mark (only there does a mark begin a quoted
  // name).
  bool SplitPlain(std::string_view line) {
#if defined(__SSE2__)
    // The blanks, tabs and quotation marks of 64 bytes at a time found as
    // bit masks; the words begin and end where a mask bit changes.
    const char* data = line.data();
    const size_t size = line.size();
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i mark = _mm_set1_epi8('"');
    Walk walk;
    for (size_t base = 0; base < size; base += 64) {
      const size_t length = size - base < 64 ? size - base : 64;
      uint64_t separators = 0;
      uint64_t marks = 0;
      for (size_t c = 0; c < length; c += 16) {
        __m128i x;
        if (base + c + 16 <= size) {
          x = _mm_loadu_si128(
              reinterpret_cast<const __m128i*>(data + base + c));
        } else {
          char tail[16];
          std::memset(tail, ' ', sizeof tail);
          std::memcpy(tail, data + base + c, size - base - c);
          x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
        }
        const uint64_t s = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, tab))));
        const uint64_t q =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, mark)));
        separators |= s << c;
        marks |= q << c;
      }
      if (length < 64) separators |= ~uint64_t{0} << length;
      if (!Block(data, base, separators, marks, walk)) return false;
    }
    Finish(data, size, walk);
    return true;
#else
    const char* p = line.data();
    const char* end = p + line.size();
    int n = 0;
    for (;;) {
      while (p < end && IsSeparator(*p)) ++p;
      if (p == end) break;
      if (n == kMaxWords || *p == '"') return false;
      const char* start = p;
      while (p < end && !IsSeparator(*p)) ++p;
      words_[n] = std::string_view(start, static_cast<size_t>(p - start));
      quoted_[n] = false;
      ++n;
    }
    count_ = total_ = n;
    return true;
#endif
  }

  std::string_view line_;
  std::string_view words_[kMaxWords];
  bool quoted_[kMaxWords] = {};
  int count_ = 0;
  int total_ = 0;
};

// Digits, and a point and digits after them: a number for certain, whose
// value, with at most 19 digits, is `digits` / 10^`decimals` (exact
// operands, so one correctly rounded operation, as ReadReal gives it).
bool PlainNumber(std::string_view word, uint64_t* digits, int* decimals) {
  const size_t n = word.size();
  if (n == 0 || n > 20) return false;
  uint64_t value = 0;
  size_t i = 0;
  int count = 0;
  while (i < n && word[i] >= '0' && word[i] <= '9') {
    value = value * 10 + static_cast<uint64_t>(word[i] - '0');
    ++i;
  }
  count = static_cast<int>(i);
  if (count == 0) return false;
  int fraction = 0;
  if (i < n) {
    if (word[i] != '.') return false;
    ++i;
    if (i == n) return false;
    while (i < n && word[i] >= '0' && word[i] <= '9') {
      value = value * 10 + static_cast<uint64_t>(word[i] - '0');
      ++i;
      ++fraction;
    }
    if (i != n) return false;
  }
  if (count + fraction > 19) return false;
  *digits = value;
  *decimals = fraction;
  return true;
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Digits, and perhaps a point and digits after them: a number for certain
// (an integer too when it has no point and at most 9 digits), told without
// its value.
[[gnu::always_inline]] inline bool IsPlainNumber(std::string_view word,
                                                 bool* integer) {
  const char* p = word.data();
  const char* end = p + word.size();
  while (p < end && IsDigit(*p)) ++p;
  if (p == word.data()) return false;
  if (p == end) {
    *integer = word.size() <= 9;
    return true;
  }
  *integer = false;
  if (*p != '.' || ++p == end) return false;
  while (p < end && IsDigit(*p)) ++p;
  return p == end;
}

constexpr ExtendedReal kTens[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};

class Reading {
 public:
  Reading(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
          bool strict, ReadNotes* notes)
      : text_(text),
        plan_(plan),
        sink_(sink),
        strict_(strict),
        notes_(notes != nullptr ? *notes : own_notes_) {}

  void Run();

 private:
  [[noreturn]] void LineError(std::string_view what) const {
    std::string line = "line " + std::to_string(text_.LineNumber()) + ": ";
    line += what;
    FailWith(kExitFailure, line, FaultSide::kSource);
  }
  [[noreturn]] void CheckCount(std::string_view kind, int count,
                               std::string_view wanted) const {
    LineError("a " + std::string(kind) + " line of " + std::to_string(count) +
              " fields, where " + std::string(wanted) + " are wanted");
  }
  [[noreturn]] void NotANumber(std::string_view kind, int k) const {
    LineError("field " + std::to_string(k) + " of the " + std::string(kind) +
              " line, " + QuotedInput(fields_.WordAt(k)) + ", is not a number");
  }
  // Word k of the current line as a real: a "-" is a negative value the
  // report cannot show, read as 0 and counted.
  ExtendedReal Real(std::string_view kind, int k) {
    std::string_view word = fields_.WordAt(k);
    uint64_t digits;
    int decimals;
    if (PlainNumber(word, &digits, &decimals)) {
      if (!values_) return 0;
      const ExtendedReal value = static_cast<ExtendedReal>(digits);
      return decimals == 0 ? value : value / kTens[decimals];
    }
    if (word == "-") {
      ++notes_.values_read_as_zero;
      return 0;
    }
    ExtendedReal value = 0;
    if (!ReadReal(word, &value)) {
      if (strict_) NotANumber(kind, k);
      return 0;
    }
    return value;
  }
  // Word k as an integer, the low 16 bits kept; `dash` for a "-" (a planet
  // without a number, or a value read as 0 and counted).
  int16_t Integer(std::string_view kind, int k, bool dash_is_no_number) {
    std::string_view word = fields_.WordAt(k);
    if (word == "-") {
      if (dash_is_no_number) return -1;
      ++notes_.values_read_as_zero;
      return 0;
    }
    int32_t value = 0;
    if (!ReadInteger(word, &value)) {
      if (strict_) NotANumber(kind, k);
      return 0;
    }
    return static_cast<int16_t>(value);
  }
  // Word k as a name: "-" (unquoted) is no name.
  std::string_view Name(int k) const {
    std::string_view word = fields_.WordAt(k);
    if (word == "-" && !fields_.QuotedAt(k)) return {};
    return word;
  }

  void OpenBlock(const LineWords& title);
  void EndBlock();
  void ReadRaces();
  // The line in Words() is a section heading: `owner` set for one.
  Section HeadingOf(const LineWords& words, std::string_view* owner) const;
  // Whether line_ is the column line of `section`.
  bool ColumnsFit(Section section);
  void PlanetLine();
  void ShipTypeLine();

  TxtHistory& text_;
  const ReadPlan& plan_;
  HistorySink& sink_;
  const bool strict_;
  ReadNotes own_notes_;
  ReadNotes& notes_;
  bool titled_ = false;
  bool in_turn_ = false;
  // The block's planets, whether their count was given (when its races
  // began after them), and whether its races have begun.
  int32_t block_planets_ = 0;
  bool planets_counted_ = false;
  bool races_begun_ = false;
  ShortString owner_;  // of the planets or ship types being read
  RaceRecord race_;
  PlanetRecord planet_;
  ShipTypeRecord ship_type_;
  std::string_view skipped_;
  // The words of the record line being read, and whether its values are
  // wanted (not for planets that are only counted).
  std::string_view line_;  // in the read buffer, up to the next read
  WordList scratch_;
  LineWords fields_;
  bool values_ = true;
  // The ship types of every report, each owner and name once, in the order
  // they first come; handed over at the end.
  std::vector<ShipTypeRecord> ship_types_;
  std::unordered_set<std::string> ship_type_keys_;
  std::string key_;
};

void Reading::OpenBlock(const LineWords& title) {
  EndBlock();
  sink_.Names(title.WordAt(6), title.WordAt(1));
  sink_.Turn(static_cast<int16_t>(ParseInteger(title.WordAt(8))));
  in_turn_ = true;
  titled_ = true;
  block_planets_ = 0;
  planets_counted_ = false;
  races_begun_ = false;
}

void Reading::EndBlock() {
  if (!in_turn_) return;
  if (!planets_counted_ && plan_.planets != ReadPlan::Planets::kNone) {
    sink_.PlanetCount(block_planets_);
  }
  planets_counted_ = true;
}

void Reading::ReadRaces() {
  // Empty lines up to the column line, and the column line itself.
  bool column_line = false;
  while (!column_line && text_.ReadLineView(&skipped_)) {
    column_line = !skipped_.empty();
  }
  if (!column_line) return;
  // Planets that came before the races: their count comes here.
  if (block_planets_ > 0 && !planets_counted_) EndBlock();
  races_begun_ = true;
  sink_.BeginRaces();
  while (text_.ReadWords() && !text_.Words().Line().empty()) {
    const WordList& words = text_.Words();
    if (strict_ && words.Count() < kRaceWords) {
      CheckCount(
          "race", words.Count(),
          std::to_string(kRaceWords) + " or " + std::to_string(kRaceWords + 1));
    }
    TxtHistory::ReadRace(words, race_);
    // The values again, checked and their "-" counted.
    fields_.From(words);
    values_ = true;
    for (int k : {2, 3, 4, 5, 6, 7, 8, 10}) {
      if (k == 8) {
        Integer("race", k, false);
      } else {
        Real("race", k);
      }
    }
    sink_.Race(race_);
  }
}

Section Reading::HeadingOf(const LineWords& words,
                           std::string_view* owner) const {
  if (words.Count() < 2) return Section::kNone;
  std::string_view last = words.WordAt(words.Count());
  if (last == "Planets") {
    if (words.Count() == 2 && words.WordAt(1) == kUninhabited &&
        !words.QuotedAt(1)) {
      *owner = {};
      return Section::kPlanets;
    }
    return OwnerBefore(words.Line(), {"Planets"}, owner) ? Section::kPlanets
                                                         : Section::kNone;
  }
  if (last == "Types" && words.Count() >= 3 &&
      words.WordAt(words.Count() - 1) == "Ship") {
    return OwnerBefore(words.Line(), {"Ship", "Types"}, owner)
               ? Section::kShipTypes
               : Section::kNone;
  }
  return Section::kNone;
}

// The words of `columns` one blank apart, as the writer puts them.
std::string Joined(std::span<const std::string_view> columns) {
  std::string line;
  for (std::string_view column : columns) {
    if (!line.empty()) line += ' ';
    line += column;
  }
  return line;
}

bool Reading::ColumnsFit(Section section) {
  // Most column lines stand as the writer puts them: one comparison.
  static const std::string owned = Joined(kOwnedColumns);
  static const std::string unowned = Joined(kUnownedColumns);
  static const std::string ship_types = Joined(kShipTypeColumns);
  if (section == Section::kShipTypes) {
    if (line_ == ship_types) return true;
  } else if (line_ == owned || line_ == unowned) {
    return true;
  }
  if (section == Section::kShipTypes) {
    return LineWordsAre<LineWords>(line_, scratch_, kShipTypeColumns);
  }
  return LineWordsAre<LineWords>(line_, scratch_, kOwnedColumns) ||
         LineWordsAre<LineWords>(line_, scratch_, kUnownedColumns);
}

void Reading::PlanetLine() {
  const int count = fields_.Count();
  if (count != kUnownedWords && count != kOwnedWords) {
    if (strict_) {
      CheckCount("planet", count,
                 std::to_string(kUnownedWords) + " (unowned) or " +
                     std::to_string(kOwnedWords) + " (owned)");
    }
    return;
  }
  if (races_begun_ && planets_counted_) {
    // Planets before and after the races of one turn: its planets were
    // counted already.
    if (strict_) {
      LineError(
          "planets after the players' table of a turn whose planets came "
          "before it");
    }
    return;
  }
  constexpr std::string_view kind = "planet";
  ++block_planets_;
  values_ = plan_.planets == ReadPlan::Planets::kRecords;
  if (!values_) {
    // Only counted: the fields checked and their "-" counted; a plain
    // number is checked in place, anything else as it would be read.
    bool integer = false;
    if (!IsPlainNumber(fields_.WordAt(1), &integer) || !integer) {
      Integer(kind, 1, true);
    }
    for (int k = 2; k <= count; ++k) {
      if (k != 4 && !(count == kOwnedWords && k == 9) &&
          !IsPlainNumber(fields_.WordAt(k), &integer)) {
        Real(kind, k);
      }
    }
    return;
  }
  PlanetRecord& p = planet_;
  const bool owned = count == kOwnedWords;
  p.ID = Integer(kind, 1, true);
  p.X = Real(kind, 2);
  p.Y = Real(kind, 3);
  p.Name = Name(4);
  p.Size = Real(kind, 5);
  int k = 6;
  if (owned) {
    p.Population = Real(kind, k++);
    p.Industry = Real(kind, k++);
  } else {
    p.Population = 0;
    p.Industry = 0;
  }
  p.Resources = Real(kind, k++);
  p.Producing = owned ? Name(k++) : std::string_view();
  p.Capital = Real(kind, k++);
  p.Materials = Real(kind, k++);
  p.Colonists = owned ? Real(kind, k++) : 0;
  // An owned planet under the heading of unowned ones is one of a race
  // named so: the writer gives it no heading of its own.
  p.Owner = owned ? (owner_.empty() ? kUninhabited : owner_.View())
                  : std::string_view();
  sink_.Planet(p);
}

void Reading::ShipTypeLine() {
  if (fields_.Count() != kShipTypeWords) {
    if (strict_) {
      CheckCount("ship type", fields_.Count(), std::to_string(kShipTypeWords));
    }
    return;
  }
  values_ = true;
  key_.assign(owner_.View());
  key_ += '\0';
  key_ += Name(1);
  if (!ship_type_keys_.insert(key_).second) return;  // shown before
  constexpr std::string_view kind = "ship type";
  ShipTypeRecord& s = ship_type_;
  s.Owner = owner_.View();
  s.Name = Name(1);
  s.Drive = Real(kind, 2);
  s.Attacks = Integer(kind, 3, false);
  s.Weapons = Real(kind, 4);
  s.Shields = Real(kind, 5);
  s.Cargo = Real(kind, 6);
  if (plan_.ship_types) ship_types_.push_back(s);
}

void Reading::Run() {
  if (strict_) text_.CountLines();
  // Without planets and ship types only the titles and the players' tables
  // are looked at: the lines that hold neither "Report" nor "Status" are
  // passed over unread.
  const bool sections =
      plan_.planets != ReadPlan::Planets::kNone || plan_.ship_types;
  bool pending = false;  // fields_ holds a line not looked at yet
  for (;;) {
    if (!pending) {
      if (sections && titled_) {
        if (!text_.ReadLineView(&line_)) break;
        fields_.Split(line_, text_, scratch_);
      } else {
        if (!text_.ReadWordsOfLineWith("Report", "Status")) break;
        fields_.From(text_.Words());
      }
    }
    pending = false;
    if (IsTitle(fields_)) {
      OpenBlock(fields_);
      continue;
    }
    if (!in_turn_) continue;
    if (IsPlayersHeading(fields_)) {
      ReadRaces();
      continue;
    }
    if (!sections) continue;
    std::string_view owner;
    const Section section = HeadingOf(fields_, &owner);
    if (section == Section::kNone) continue;
    owner_ = owner;
    // Empty lines, then the section's column line; any other line is
    // looked at as it stands.
    bool got;
    while ((got = text_.ReadLineView(&line_)) && line_.empty()) {
    }
    if (!got) break;
    if (!ColumnsFit(section)) {
      fields_.Split(line_, text_, scratch_);
      pending = true;
      continue;
    }
    // Its lines, up to a line without words or the end of the text.
    while (text_.ReadLineView(&line_)) {
      fields_.Split(line_, text_, scratch_);
      if (fields_.Count() == 0) break;
      if (IsTitle(fields_) || IsPlayersHeading(fields_)) {
        pending = true;  // a report that follows without an empty line
        break;
      }
      if (section == Section::kPlanets) {
        PlanetLine();
      } else {
        ShipTypeLine();
      }
    }
  }
  EndBlock();
  if (strict_ && !titled_) {
    FailWith(kExitFailure, "not a file of turn reports", FaultSide::kSource);
  }
  for (const ShipTypeRecord& ship_type : ship_types_) sink_.ShipType(ship_type);
  sink_.End();
}

}  // namespace

void ReadTxtHistory(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
                    bool strict, ReadNotes* notes) {
  Reading(text, plan, sink, strict, notes).Run();
}

}  // namespace annals
