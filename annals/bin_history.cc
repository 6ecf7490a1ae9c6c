/*
 * Loads the name list, then hands out race records one at a time, turning each record's name
 * number into text through that list. Loading also notes whether the name file already equals its
 * rewritten form, and Close uses that note to decide whether to write. A caller asks HasRace
 * before each ReadRace and ends with Close, since the destructor rewrites nothing.
 */
#include "annals/bin_history.h"

#include "common/coding.h"
#include "common/fatal.h"
#include "common/path.h"

namespace annals {
namespace {

constexpr int kEndOfText = 26;
constexpr size_t kMaxLine = ShortString::kMaxLength;

ExtendedReal Hundredths(int32_t stored) {
  return static_cast<ExtendedReal>(stored) / 100.0L;
}

}  // namespace

// The offsets add up to the 27 bytes of kBinRaceRecordSize; `p` must have room for them all, and
// DecodeFrom must change in step.
void BinRaceRecord::EncodeTo(uint8_t* p) const {
  p[0] = turn;
  EncodeI16(p + 1, name_number);
  EncodeI16(p + 3, drive);
  EncodeI16(p + 5, weapons);
  EncodeI16(p + 7, shields);
  EncodeI16(p + 9, cargo);
  EncodeI32(p + 11, population);
  EncodeI32(p + 15, industry);
  EncodeI16(p + 19, planets);
  p[21] = relations;
  EncodeI32(p + 22, votes);
  p[26] = spare;
}

BinRaceRecord BinRaceRecord::DecodeFrom(const uint8_t* p) {
  BinRaceRecord r;
  r.turn = p[0];
  r.name_number = DecodeI16(p + 1);
  r.drive = DecodeI16(p + 3);
  r.weapons = DecodeI16(p + 5);
  r.shields = DecodeI16(p + 7);
  r.cargo = DecodeI16(p + 9);
  r.population = DecodeI32(p + 11);
  r.industry = DecodeI32(p + 15);
  r.planets = DecodeI16(p + 19);
  r.relations = p[21];
  r.votes = DecodeI32(p + 22);
  r.spare = p[26];
  return r;
}

// names_path_ must stay declared before names_, which is built from it.
BinHistory::BinHistory(std::string_view path)
    : names_path_(SplitPath(path).directory + "names.txt"),
      names_(names_path_) {
  std::string directory = SplitPath(path).directory;
  LoadNames();
  races_.Open(directory + "races.bin");
  planets_.Open(directory + "planets.bin");
  ship_types_.Open(directory + "shiptype.bin");
  races_size_ = races_.Size();
}

BinHistory::~BinHistory() = default;

void BinHistory::LoadNames() {
  InFile in;
  in.Open(names_path_);
  std::string line;
  line.reserve(kMaxLine);
  bool cut = false;  // the line was longer than we keep
  // A line is clean when Close would write it back as it stands: a new,
  // non-empty name of at most 255 characters ended by CR LF.
  auto end_line = [&](bool crlf) {
    bool clean = crlf && !cut && !line.empty();
    if (!line.empty()) {
      // An unchanged count means the name was already listed, so a rewrite would drop this line.
      int before = names_.Count();
      names_.FindOrAddName(line);
      if (names_.Count() == before) clean = false;
    }
    if (!clean) names_clean_ = false;
    line.clear();
    cut = false;
  };
  int c = in.Get();
  for (;;) {
    if (c < 0 || c == kEndOfText) {
      if (!line.empty()) end_line(false);
      // The rewrite stores no byte 26, so a file holding one counts as different.
      if (c == kEndOfText) names_clean_ = false;
      break;
    }
    if (c == '\r') {
      // One byte is read ahead: the LF of a CR LF is consumed, while after a lone CR the byte is
      // kept as the start of the next line.
      c = in.Get();
      bool crlf = c == '\n';
      if (crlf) c = in.Get();
      end_line(crlf);
      continue;
    }
    if (c == '\n') {
      end_line(false);
      c = in.Get();
      continue;
    }
    if (line.size() < kMaxLine) {
      line += static_cast<char>(c);
    } else {
      cut = true;
    }
    c = in.Get();
  }
  in.Close();
}

bool BinHistory::HasRace() const {
  uint64_t at = races_.Tell();
  // Testing the position first keeps the unsigned subtraction from wrapping. With 60 bytes,
  // records start at 0 and 27; at 54 only 6 bytes remain, so the answer is false.
  return at <= races_size_ && races_size_ - at >= kBinRaceRecordSize;
}

void BinHistory::ReadRace(RaceRecord& race) {
  // Taken before the read, so that the error below points at the start of the record.
  uint64_t offset = races_.Tell();
  uint8_t bytes[kBinRaceRecordSize];
  races_.Read(bytes, sizeof bytes);
  BinRaceRecord r = BinRaceRecord::DecodeFrom(bytes);
  if (r.name_number < 0 || r.name_number >= names_.Count()) {
    RunError(kErrRange, races_.Name() + ", offset " + std::to_string(offset) +
                            ", name number " + std::to_string(r.name_number));
  }
  Turn = r.turn;
  race.Name = names_.NameAt(r.name_number);
  race.Drive = Hundredths(r.drive);
  race.Weapons = Hundredths(r.weapons);
  race.Shields = Hundredths(r.shields);
  race.Cargo = Hundredths(r.cargo);
  race.Population = Hundredths(r.population);
  race.Industry = Hundredths(r.industry);
  race.Planets = r.planets;
  race.Relations = r.relations;
  race.Votes = Hundredths(r.votes);
  race.Full = false;
}

void BinHistory::Close() {
  ship_types_.Close();
  planets_.Close();
  races_.Close();
  if (!names_clean_) WriteNames();
  names_clean_ = true;
}

void BinHistory::WriteNames() {
  OutFile out;
  out.Create(names_path_);
  // Number 0 is the empty name and has no line in the file.
  for (int k = 1; k < names_.Count(); ++k) {
    std::string_view name = names_.NameAt(k);
    out.Write(name.data(), name.size());
    out.Write("\r\n", 2);
  }
  out.Commit();
}

}  // namespace annals
