#include "report/txt_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/fatal.h"
#include "common/path.h"

namespace annals {

void AppendIntegerText(std::string& out, int16_t value) {
  if (value < 0) {
    out += '-';
  } else {
    AppendInteger(out, value);
  }
}

void AppendRealText(std::string& out, const ExtendedReal& value) {
  char fast[kFixedBufferSize];
  if (size_t n = FormatFixedFast(fast, value, 2); n > 0) {
    // Every value below 0 gets the sign, also one that rounds to 0.
    if (fast[0] == '-') {
      out += '-';
      return;
    }
    // n.dd: drop a last 0, then ".0" as well.
    if (fast[n - 1] == '0') {
      --n;
      if (fast[n - 1] == '0') n -= 2;
    }
    out.append(fast, n);
    return;
  }
  if (value < 0) {
    out += '-';
    return;
  }
  AppendFixed(out, value, 2);
  // Only a text with a decimal point is shortened (not "Inf" or "NaN").
  if (!std::isfinite(value)) return;
  if (out.back() == '0') {
    out.pop_back();
    if (out.back() == '0') out.resize(out.size() - 2);
  }
}

void AppendQuoteName(std::string& out, std::string_view name) {
  if (name.empty()) {
    out += '-';
  } else if (name == "-") {
    out += "\"-\"";
  } else if (name.find_first_of(" \t") != std::string_view::npos) {
    out += '"';
    out += name;
    out += '"';
  } else {
    out += name;
  }
}

std::string IntegerText(int16_t value) {
  std::string text;
  AppendIntegerText(text, value);
  return text;
}

std::string RealText(ExtendedReal value) {
  std::string text;
  AppendRealText(text, value);
  return text;
}

std::string QuoteName(std::string_view name) {
  std::string text;
  AppendQuoteName(text, name);
  return text;
}

TxtHistory::TxtHistory() = default;

TxtHistory::~TxtHistory() {
  // A report is written as it goes: what was handed over before a failure
  // stays in the file.
  if (file_) {
    try {
      file_->Flush();
    } catch (const FatalError&) {
    }
  }
  CloseFile();
}

bool TxtHistory::CloseFile() {
  file_.reset();
  if (file_fd_ < 0) return true;
  int fd = file_fd_;
  file_fd_ = -1;
  return ::close(fd) == 0 || errno == EINTR;
}

void TxtHistory::Create(std::string_view path, OutStream& console) {
  section_.Clear();
  line_.clear();
  line_.reserve(2 * ShortString::kMaxLength + 256);
  if (path.empty()) {
    out_ = &console;
    return;
  }
  // The file is written front to back and never positioned, so a pipe, a
  // FIFO or a terminal named as the report takes it as well as a file.
  file_name_ = std::string(path);
  int code = 0;
  int fd = OpenHostFile(HostPathForWriting(path), O_WRONLY | O_CREAT | O_TRUNC,
                        &code);
  if (fd < 0) RunError(FaultSide::kTarget, code, file_name_);
  file_fd_ = fd;
  file_ = std::make_unique<FdOutStream>(fd, file_name_);
  out_ = file_.get();
}

void TxtHistory::EmitText(std::string_view text) { out_->Write(text); }

void TxtHistory::EmitLine() {
  line_ += "\r\n";
  EmitText(line_);
  line_.clear();
}

void TxtHistory::WriteHeading(std::string_view name, std::string_view suffix,
                              std::string_view columns) {
  EmitLine();  // blank
  line_ += name;
  line_ += suffix;
  EmitLine();
  EmitLine();  // blank
  line_ += columns;
  EmitLine();
}

void TxtHistory::WriteTitle(std::string_view race_name,
                            std::string_view game_name, int16_t turn) {
  EmitLine();  // blank
  AppendQuoteName(line_, race_name);
  line_ += " Report for Galaxy PLUS ";
  AppendQuoteName(line_, game_name);
  line_ += " Turn ";
  AppendInteger(line_, turn);
  EmitLine();
}

void TxtHistory::WritePlayersHeading() {
  WriteHeading("Status of Players", "", "N D W S C P I # R V");
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

constexpr uint64_t kPowersOfTen[20] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000,
                                       10000000000000000,
                                       100000000000000000,
                                       1000000000000000000,
                                       10000000000000000000u};

// The decimal digits of `n` at `out`; returns the place after them.
char* WriteDigits(char* out, uint64_t n) {
  if (n < 10) {
    *out = static_cast<char>('0' + n);
    return out + 1;
  }
  if (n < 100) {
    std::memcpy(out, kDigitPairs + 2 * n, 2);
    return out + 2;
  }
  // The number of digits from the number of bits (1233 / 4096 is just
  // above log10(2)), then one more where n reaches the next power of ten.
  const int bits = 64 - __builtin_clzll(n);
  const size_t guess = static_cast<size_t>((bits * 1233) >> 12);
  const size_t length = guess + (n >= kPowersOfTen[guess] ? 1 : 0);
  char* d = out + length;
  while (n >= 100) {
    d -= 2;
    std::memcpy(d, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(d - 2, kDigitPairs + 2 * n, 2);
  } else {
    d[-1] = static_cast<char>('0' + n);
  }
  return out + length;
}

// round(|value| * 100) and whether the text takes a "-", as
// FastScaled(value, 2, ...) finds them, but here where the record lines
// can have it inline.
inline bool Hundredths(const ExtendedReal& value, uint64_t* scaled,
                       bool* negative) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  __extension__ typedef unsigned __int128 Uint128;
  unsigned char b[10];  // the value's 10 bytes: significand, sign, exponent
  std::memcpy(b, &value, sizeof b);
  uint64_t mant;
  std::memcpy(&mant, b, 8);
  const int top = b[8] | (b[9] << 8);
  const int e = top & 0x7FFF;
  if (e == 0x7FFF) return false;                  // infinities and NaNs
  if (e != 0 && (mant >> 63) == 0) return false;  // unnormals
  *negative = (top & 0x8000) != 0 && mant != 0;   // -0 prints as 0
  // value = mant / 2^s
  const int s = 16383 + 63 - (e == 0 ? 1 : e);
  if (s <= 0) return false;
  if (mant == 0 || s >= 80) {  // below 2^64 / 2^80 * 100 < 1/2
    *scaled = 0;
    return true;
  }
  const Uint128 n = (static_cast<Uint128>(mant) * 100 +
                     (static_cast<Uint128>(1) << (s - 1))) >>
                    s;
  if (n >> 64 != 0) return false;
  *scaled = static_cast<uint64_t>(n);
  return true;
#else
  return FastScaled(value, 2, scaled, negative);
#endif
}

}  // namespace

char* WriteRealTextFast(char* out, const ExtendedReal& value) {
  uint64_t scaled;
  bool negative;
  if (!Hundredths(value, &scaled, &negative)) return nullptr;
  if (negative) {
    *out = '-';
    return out + 1;
  }
  const uint64_t whole = scaled / 100;
  out = WriteDigits(out, whole);
  // Two decimals, a last 0 dropped, and ".0" as well.
  const unsigned cents = static_cast<unsigned>(scaled - whole * 100);
  if (cents != 0) {
    *out++ = '.';
    *out++ = static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) *out++ = static_cast<char>('0' + cents % 10);
  }
  return out;
}

char* TxtHistory::RowSpace(size_t n) {
  if (n > kRowSize - row_used_) {
    EmitText(std::string_view(row_, row_used_));
    row_used_ = 0;
  }
  return row_ + row_used_;
}

void TxtHistory::AddRowText(std::string_view text) {
  if (text.size() <= kRowSize - row_used_) {
    std::memcpy(row_ + row_used_, text.data(), text.size());
    row_used_ += text.size();
  } else {
    EmitText(std::string_view(row_, row_used_));
    row_used_ = 0;
    EmitText(text);
  }
}

// Fields of a report line, each after a blank but the first.
void TxtHistory::AddRowReal(const ExtendedReal& value) {
  char* at = RowSpace(1 + kFixedBufferSize);
  if (!row_first_) *at++ = ' ';
  row_first_ = false;
  if (char* end = WriteRealTextFast(at, value)) {
    row_used_ = static_cast<size_t>(end - row_);
    return;
  }
  row_used_ = static_cast<size_t>(at - row_);
  std::string text;
  AppendRealText(text, value);
  AddRowText(text);
}

namespace {

// The text of an integer field at `at` (at most 6 bytes); returns the
// place after it.
char* WriteIntegerField(char* at, int16_t value) {
  if (value < 0) {
    *at = '-';
    return at + 1;
  }
  return WriteDigits(at, static_cast<uint64_t>(value));
}

// The text of a name field at `at` (at most 2 bytes more than the name);
// returns the place after it.
char* WriteNameField(char* at, std::string_view name) {
  if (name.empty()) {
    *at = '-';
    return at + 1;
  }
  if (name == "-") {
    std::memcpy(at, "\"-\"", 3);
    return at + 3;
  }
  const bool quoted = std::memchr(name.data(), ' ', name.size()) != nullptr ||
                      std::memchr(name.data(), '\t', name.size()) != nullptr;
  if (quoted) *at++ = '"';
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  if (quoted) *at++ = '"';
  return at;
}

// Writes the fields of a record line one after another at a place with
// room for the longest line, each real by WriteRealTextFast; Failed() once
// a real needs the general path (the line is then written again, field by
// field, through RowFields).
class FastLine {
 public:
  // Room for two quoted names, an integer and eleven reals, each after a
  // blank, and CR LF.
  static constexpr size_t kRoom =
      2 * (ShortString::kMaxLength + 3) + 7 + 11 * (1 + kFixedBufferSize) + 2;

  explicit FastLine(char* at) : at_(at) {}
  void Name(std::string_view name) {
    if (at_ != nullptr) at_ = WriteNameField(Blank(), name);
  }
  void Integer(int16_t value) {
    if (at_ != nullptr) at_ = WriteIntegerField(Blank(), value);
  }
  void Letter(char letter) {
    if (at_ == nullptr) return;
    *Blank() = letter;
    ++at_;
  }
  void Real(const ExtendedReal& value) {
    if (at_ != nullptr) at_ = WriteRealTextFast(Blank(), value);
  }
  void Text(std::string_view text) {
    if (at_ == nullptr) return;
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  bool Failed() const { return at_ == nullptr; }
  char* End() const { return at_; }

 private:
  // A blank before every field but the first.
  char* Blank() {
    if (first_) {
      first_ = false;
    } else {
      *at_++ = ' ';
    }
    return at_;
  }
  char* at_;
  bool first_ = true;
};

// The fields of a race's line and of a planet's, for either kind of line.
template <typename Line>
void RaceFields(const RaceRecord& race, Line& line) {
  line.Name(race.Name);
  line.Real(race.Drive);
  line.Real(race.Weapons);
  line.Real(race.Shields);
  line.Real(race.Cargo);
  line.Real(race.Population);
  line.Real(race.Industry);
  line.Integer(race.Planets);
  line.Letter(RelationLetter(race.Relations));
  line.Real(race.Votes);
  if (race.Full) line.Text(" *");
}

// Unowned planets show neither population, industry, production nor
// colonists.
template <typename Line>
void PlanetFields(const PlanetRecord& planet, bool owned, Line& line) {
  line.Integer(planet.ID);
  line.Real(planet.X);
  line.Real(planet.Y);
  line.Name(planet.Name);
  line.Real(planet.Size);
  if (owned) {
    line.Real(planet.Population);
    line.Real(planet.Industry);
  }
  line.Real(planet.Resources);
  if (owned) line.Name(planet.Producing);
  line.Real(planet.Capital);
  line.Real(planet.Materials);
  if (owned) line.Real(planet.Colonists);
}

}  // namespace

void TxtHistory::AddRowInteger(int16_t value) {
  char* at = RowSpace(8);
  if (!row_first_) *at++ = ' ';
  row_first_ = false;
  row_used_ = static_cast<size_t>(WriteIntegerField(at, value) - row_);
}

void TxtHistory::AddRowName(std::string_view name) {
  char* at = RowSpace(3 + name.size());
  if (!row_first_) *at++ = ' ';
  row_first_ = false;
  row_used_ = static_cast<size_t>(WriteNameField(at, name) - row_);
}

// The fields of a record line added to the row one by one, each real by
// AddRowReal, which takes any value.
class TxtHistory::RowFields {
 public:
  explicit RowFields(TxtHistory& report) : report_(report) {}
  void Name(std::string_view name) { report_.AddRowName(name); }
  void Integer(int16_t value) { report_.AddRowInteger(value); }
  void Letter(char letter) {  // never the first field
    const char text[2] = {' ', letter};
    report_.AddRowText(std::string_view(text, 2));
  }
  void Real(const ExtendedReal& value) { report_.AddRowReal(value); }
  void Text(std::string_view text) { report_.AddRowText(text); }

 private:
  TxtHistory& report_;
};

void TxtHistory::EmitRow() {
  char* at = RowSpace(2);
  std::memcpy(at, "\r\n", 2);
  EmitText(std::string_view(row_, row_used_ + 2));
  row_used_ = 0;
  row_first_ = true;
}

void TxtHistory::WriteRace(const RaceRecord& race) {
  FastLine fast(RowSpace(FastLine::kRoom));
  RaceFields(race, fast);
  if (!fast.Failed()) {
    row_used_ = static_cast<size_t>(fast.End() - row_);
  } else {
    RowFields row(*this);
    RaceFields(race, row);
  }
  EmitRow();
}

void TxtHistory::ResetSection() { section_.Clear(); }

void TxtHistory::WritePlanet(const PlanetRecord& planet) {
  bool owned = !planet.Owner.empty();
  if (!owned) {
    if (section_.View() != kUninhabited) {
      WriteHeading("Uninhabited Planets", "", "# X Y N S R $ M");
      section_ = kUninhabited;
    }
  } else if (section_.View() != planet.Owner.View()) {
    WriteHeading(planet.Owner, " Planets", "# X Y N S P I R P $ M C");
    section_ = planet.Owner;
  }
  FastLine fast(RowSpace(FastLine::kRoom));
  PlanetFields(planet, owned, fast);
  if (!fast.Failed()) {
    row_used_ = static_cast<size_t>(fast.End() - row_);
  } else {
    RowFields row(*this);
    PlanetFields(planet, owned, row);
  }
  EmitRow();
}

void TxtHistory::WriteShipType(const ShipTypeRecord& ship_type) {
  if (section_.View() != ship_type.Owner.View()) {
    WriteHeading(ship_type.Owner, " Ship Types", "N D A W S C");
    section_ = ship_type.Owner;
  }
  AddRowName(ship_type.Name);
  AddRowReal(ship_type.Drive);
  AddRowInteger(ship_type.Attacks);
  AddRowReal(ship_type.Weapons);
  AddRowReal(ship_type.Shields);
  AddRowReal(ship_type.Cargo);
  EmitRow();
}

void TxtHistory::Close() {
  if (out_ != nullptr) {
    OutStream* out = out_;
    out_ = nullptr;
    out->Flush();
    if (!CloseFile()) RunError(FaultSide::kTarget, kErrWrite, file_name_);
  }
  in_.Close();
}

namespace {

bool StartsWithEither(std::string_view text, std::string_view a,
                      std::string_view b) {
  return text.starts_with(a) || text.starts_with(b);
}

// The first place in `text` where `a` or `b` (two characters or more) starts
// or a byte 26 stands, or text.size(). With SSE2, sixteen places at a time
// are tested for the first two characters of either text and for 26.
size_t ScanFor(std::string_view text, std::string_view a, std::string_view b) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i a0 = _mm_set1_epi8(a[0]);
  const __m128i a1 = _mm_set1_epi8(a[1]);
  const __m128i b0 = _mm_set1_epi8(b[0]);
  const __m128i b1 = _mm_set1_epi8(b[1]);
  const __m128i mark = _mm_set1_epi8(26);
  for (; i + 17 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    __m128i hit = _mm_or_si128(
        _mm_or_si128(
            _mm_and_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(y, a1)),
            _mm_and_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(y, b1))),
        _mm_cmpeq_epi8(x, mark));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (bits != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
      if (p[at] == 26 || StartsWithEither(text.substr(at), a, b)) return at;
      bits &= bits - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == 26 || StartsWithEither(text.substr(i), a, b)) return i;
  }
  return n;
}

// Just after the last CR or LF in `text`, or 0.
size_t AfterLastLineEnd(std::string_view text) {
  const void* cr = ::memrchr(text.data(), '\r', text.size());
  const void* lf = ::memrchr(text.data(), '\n', text.size());
  const char* last =
      std::max(static_cast<const char*>(cr), static_cast<const char*>(lf));
  return last == nullptr ? 0 : static_cast<size_t>(last - text.data()) + 1;
}

// The place of the first CR, LF or byte 26 in `text`, or text.size().
size_t FirstLineEnd(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mark = _mm_set1_epi8(26);
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
                     _mm_cmpeq_epi8(x, mark));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return i + static_cast<size_t>(__builtin_ctz(bits));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n' || p[i] == 26) return i;
  }
  return n;
}

// The lines that end in `text`: CR, LF and CR LF each end one.
int64_t CountLineEnds(std::string_view text) {
  int64_t ends = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++ends;
    } else if (text[i] == '\r') {
      ++ends;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return ends;
}

bool Holds(std::string_view line, std::string_view a, std::string_view b) {
  return line.find(a) != std::string_view::npos ||
         line.find(b) != std::string_view::npos;
}

}  // namespace

void TxtHistory::OpenRead(std::string_view path) {
  skip_lf_ = false;
  ended_ = false;
  line_number_ = 0;
  read_line_.reserve(WordList::kMaxLine);
  if (path.empty()) {
    in_.Attach(0, "standard input");
  } else {
    in_.Open(path);
  }
}

void TxtHistory::OpenText(std::string_view text, std::string name) {
  skip_lf_ = false;
  ended_ = false;
  line_number_ = 0;
  read_line_.reserve(WordList::kMaxLine);
  in_.AttachBytes(text, std::move(name));
}

bool TxtHistory::ReadLine(std::string& line) {
  std::string_view view;
  const bool got = ReadLineView(&view);
  line.assign(view);
  return got;
}

bool TxtHistory::ReadLineView(std::string_view* line) {
  *line = {};
  masks_valid_ = false;
  if (ended_) return false;
  // Most lines end inside the read buffer: found by a scan over it.
  std::string_view view = in_.Buffered();
  if (skip_lf_ && !view.empty()) {
    skip_lf_ = false;
    if (view[0] == '\n') {
      in_.Consume(1);
      view.remove_prefix(1);
    }
  }
#if defined(__SSE2__)
  // A short line: its end, blanks, tabs and quotation marks found in one
  // pass, 16 bytes at a time.
  if (view.size() >= kMaskedLine) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eof = _mm_set1_epi8(26);
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i quote = _mm_set1_epi8('"');
    uint64_t separators[2] = {};
    uint64_t marks[2] = {};
    for (size_t c = 0; c < kMaskedLine; c += 16) {
      const __m128i x =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(view.data() + c));
      const unsigned e = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)),
          _mm_cmpeq_epi8(x, eof))));
      const uint64_t s = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, tab))));
      const uint64_t q =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, quote)));
      separators[c / 64] |= s << (c % 64);
      marks[c / 64] |= q << (c % 64);
      if (e == 0) continue;
      const size_t end = c + static_cast<size_t>(__builtin_ctz(e));
      if (!TakeBufferedLine(view, end, line)) return false;
      // Only the line's own characters kept.
      const uint64_t kept[2] = {
          end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1,
          end >= 64 ? (uint64_t{1} << (end - 64)) - 1 : 0};
      for (int i = 0; i < 2; ++i) {
        line_separators_[i] = separators[i] & kept[i];
        line_marks_[i] = marks[i] & kept[i];
      }
      masks_valid_ = true;
      return true;
    }
  }
#endif
  const size_t end = FirstLineEnd(view);
  if (end < view.size()) return TakeBufferedLine(view, end, line);
  int c = in_.Get();
  if (skip_lf_) {
    skip_lf_ = false;
    if (c == '\n') c = in_.Get();
  }
  if (c < 0 || c == 26) {
    ended_ = true;
    return false;
  }
  char kept[WordList::kMaxLine];
  size_t n = 0;
  for (;;) {
    if (c == '\r') {
      skip_lf_ = true;
      break;
    }
    if (c == '\n') break;
    if (c < 0 || c == 26) {
      ended_ = true;
      break;
    }
    if (n < WordList::kMaxLine) kept[n++] = static_cast<char>(c);
    c = in_.Get();
  }
  slow_line_.assign(kept, n);
  *line = slow_line_;
  ++line_number_;
  return true;
}

bool TxtHistory::ReadWords() {
  bool got = ReadLine(read_line_);
  words_.Split(read_line_);
  return got;
}

void TxtHistory::PassOver(std::string_view text) {
  if (count_lines_) line_number_ += CountLineEnds(text);
}

bool TxtHistory::ReadWordsOfLineWith(std::string_view a, std::string_view b) {
  // The scan keeps a line's length of read-ahead in hand (the margin), so
  // that a line it passes over ends inside the buffer; the lines near the
  // buffer's end, and a line found to hold a text, are read by ReadWords.
  constexpr size_t kMargin = WordList::kMaxLine + 1;
  for (;;) {
    if (ended_) return ReadWords();
    std::string_view view = in_.Buffered();
    if (skip_lf_ && !view.empty()) {
      skip_lf_ = false;
      if (view[0] == '\n') {
        in_.Consume(1);
        view.remove_prefix(1);
      }
    }
    if (view.size() <= 2 * kMargin) {
      if (!ReadWords()) return false;
      if (Holds(words_.Line(), a, b)) return true;
      continue;
    }
    // The view starts a line; lines are passed over up to the margin.
    const std::string_view region = view.substr(0, view.size() - kMargin);
    size_t from = 0;               // where the scan goes on
    size_t line_from = 0;          // a line start at or before `from`
    size_t found = region.size();  // the start of the line found
    while (from < region.size()) {
      const size_t at = from + ScanFor(region.substr(from), a, b);
      if (at == region.size()) break;
      if (region[at] == 26) {
        // The text ends here, in a line that holds neither text.
        PassOver(region.substr(0, at));
        in_.Consume(at);
        ended_ = true;
        return ReadWords();
      }
      const size_t line_start = line_from + AfterLastLineEnd(region.substr(
                                                line_from, at - line_from));
      const size_t width = view.substr(at).starts_with(a) ? a.size() : b.size();
      // Within the characters that ReadLine keeps of its line?
      if (at - line_start + width <= WordList::kMaxLine) {
        found = line_start;
        break;
      }
      // Not in this line: go on after its end.
      const size_t line_end = at + FirstLineEnd(region.substr(at));
      if (line_end == region.size()) break;
      if (region[line_end] == 26) {
        PassOver(region.substr(0, line_end));
        in_.Consume(line_end);
        ended_ = true;
        return ReadWords();
      }
      from = line_from = line_end + 1;
    }
    if (found < region.size()) {
      PassOver(region.substr(0, found));
      in_.Consume(found);
      if (!ReadWords()) return false;
      if (Holds(words_.Line(), a, b)) return true;
      continue;
    }
    // Pass over the region's whole lines, up to its last line end; the
    // line that reaches into the margin is read next time round.
    const size_t line_start = AfterLastLineEnd(region);
    if (line_start == 0) {
      if (!ReadWords()) return false;
      if (Holds(words_.Line(), a, b)) return true;
      continue;
    }
    skip_lf_ = region[line_start - 1] == '\r';
    PassOver(region.substr(0, line_start));
    in_.Consume(line_start);
  }
}

void TxtHistory::ReadRace(const WordList& words, RaceRecord& race) {
  race.Name = words.WordAt(1);
  race.Drive = words.RealAt(2);
  race.Weapons = words.RealAt(3);
  race.Shields = words.RealAt(4);
  race.Cargo = words.RealAt(5);
  race.Population = words.RealAt(6);
  race.Industry = words.RealAt(7);
  race.Planets = static_cast<int16_t>(words.IntegerAt(8));
  race.Relations = RelationCode(words.WordAt(9));
  race.Votes = words.RealAt(10);
  race.Full = words.Count() >= 11;
}

}  // namespace annals
