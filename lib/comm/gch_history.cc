/*
 * Reads and writes a stream of tagged values, and planets, races and ship types as fixed sequences
 * of them. ReadPlanet and ReadRace first try to take the whole record from the read buffer in one
 * pass; if that gives up, nothing has been consumed, and the value-by-value calls read the same
 * bytes again and raise any error. Opening or creating a file deals with the header, so value
 * calls come after it and must follow the file's order. The fast, checked, skipping and writing
 * code each spell out the field order and have to agree.
 */
#include "comm/gch_history.h"

#include <bit>
#include <cstring>
#include <limits>

#include "common/coding.h"
#include "common/fatal.h"
#include "common/path.h"

namespace annals {
namespace {

// The longest records in the file: a tag and a length byte before up to 255
// characters, a tag before each 10-byte real and 2-byte integer.
constexpr size_t kMaxStringBytes = 2 + ShortString::kMaxLength;
constexpr size_t kRealBytes = 1 + kExtendedSize;
// 3 for the ID, 9 * 11 = 99 for the reals and 3 * 257 = 771 for the strings make 873. The Take
// functions check no bounds, so this must not be less than a record can take.
constexpr size_t kMaxPlanetBytes = 3 + 9 * kRealBytes + 3 * kMaxStringBytes;
// 257 + 7 * 11 + 6 + 1 = 341; the last 1 is the boolean, whose tag is its whole value.
constexpr size_t kMaxRaceBytes = kMaxStringBytes + 7 * kRealBytes + 2 * 3 + 1;

// True where ExtendedReal has the file's 80-bit layout in memory, so that TakeReal may copy bytes.
// Elsewhere both fast readers return false at once.
constexpr bool kNativeReal =
    std::numeric_limits<ExtendedReal>::digits == 64 &&
    std::numeric_limits<ExtendedReal>::max_exponent == 16384 &&
    std::endian::native == std::endian::little &&
    sizeof(ExtendedReal) >= kExtendedSize;

// One real at `p` into `x` when it is tagged as a real and its bytes are
// the value as they stand (what DecodeExtendedTo copies); moves `p` past it.
inline bool TakeReal(const uint8_t*& p, ExtendedReal& x) {
  if (p[0] != GchHistory::kTagReal) return false;
  // p[1] to p[8] hold the significand, p[9] and p[10] the sign and exponent. Infinities and NaNs
  // (exponent 7FFF) and values with a nonzero exponent but no integer bit are left to
  // DecodeExtendedTo. For 1.0 the exponent is 3FFF and p[8] is 80, so the bytes are copied.
  const int biased = (p[9] | (p[10] << 8)) & 0x7FFF;
  if (biased == 0x7FFF || (biased != 0 && (p[8] & 0x80) == 0)) return false;
  std::memcpy(&x, p + 1, kExtendedSize);
  p += kRealBytes;
  return true;
}

inline bool TakeInteger(const uint8_t*& p, int16_t& value) {
  if (p[0] != GchHistory::kTagInteger) return false;
  value = DecodeI16(p + 1);
  p += 3;
  return true;
}

// A length byte is at most 255, so even a damaged one stays within the 257 bytes that the caller's
// size check allows for.
inline bool TakeString(const uint8_t*& p, ShortString& text) {
  if (p[0] != GchHistory::kTagString) return false;
  const uint8_t length = p[1];
  std::memcpy(text.MutableData(), p + 2, length);
  text.SetLength(length);
  p += 2 + length;
  return true;
}

}  // namespace

GchHistory::GchHistory() = default;

GchHistory::~GchHistory() = default;

std::string GchHistory::FileNameFor(std::string_view name) {
  return ComposeFileName(name, kDefaultBase, kDefaultExtension);
}

void GchHistory::OpenRead(std::string_view name) {
  OpenReadExact(FileNameFor(name));
}

void GchHistory::OpenReadExact(std::string_view path) {
  // Set before the open, so that FileName() gives the composed name even if the open fails.
  file_name_ = std::string(path);
  in_.Open(file_name_);
  uint8_t header[kHeaderSize];
  // Read only to move past the header and to fail on a shorter file; the bytes are not compared.
  in_.Read(header, kHeaderSize);
}

void GchHistory::Create(std::string_view name) {
  file_name_ = FileNameFor(name);
  out_.Create(file_name_, OutFile::Mode::kReplaceAtCommit);
  out_.Write(kHeader, kHeaderSize);
}

void GchHistory::Close() {
  if (in_.IsOpen()) in_.Close();
  if (out_.IsOpen()) out_.Commit();
}

// Called when Get() has no byte to give; asking again through Read is what raises the error.
uint8_t GchHistory::ReadTagAtEnd() {
  uint8_t tag;
  in_.Read(&tag, 1);  // at the end of the file: run-time error 100
  return tag;
}

int16_t GchHistory::ReadInteger() {
  uint8_t tag = ReadTag();
  if (tag == kTagInteger) {
    uint8_t data[2];
    in_.Read(data, 2);
    return DecodeI16(data);
  }
  if (tag != kTagByte) InputError();
  // The byte is widened without a sign, so FF gives 255, not -1.
  uint8_t byte;
  in_.Read(&byte, 1);
  return static_cast<int16_t>(byte);
}

void GchHistory::ReadRealTo(ExtendedReal& x) {
  if (ReadTag() != kTagReal) InputError();
  uint8_t data[kExtendedSize];
  in_.Read(data, kExtendedSize);
  DecodeExtendedTo(data, x);
}

ExtendedReal GchHistory::ReadReal() {
  if (ReadTag() != kTagReal) InputError();
  uint8_t data[kExtendedSize];
  in_.Read(data, kExtendedSize);
  return DecodeExtended(data);
}

void GchHistory::ReadString(ShortString& text) {
  if (ReadTag() != kTagString) InputError();
  uint8_t length;
  in_.Read(&length, 1);
  in_.Read(text.MutableData(), length);
  text.SetLength(length);
}

bool GchHistory::ReadBoolean() {
  uint8_t tag = ReadTag();
  if (tag == kTagTrue) return true;
  if (tag != kTagFalse) InputError();
  return false;
}

void GchHistory::WriteInteger(int16_t value) {
  uint8_t data[3] = {kTagInteger, 0, 0};
  EncodeI16(data + 1, value);
  out_.Write(data, sizeof data);
}

void GchHistory::WriteReal(const ExtendedReal& value) {
  uint8_t data[1 + kExtendedSize] = {kTagReal};
  EncodeExtendedFrom(data + 1, value);
  out_.Write(data, sizeof data);
}

void GchHistory::WriteString(std::string_view text) {
  // The length goes out as one byte, so a text of 300 characters has to be cut to 255 before its
  // size is written.
  if (text.size() > ShortString::kMaxLength) {
    text = text.substr(0, ShortString::kMaxLength);
  }
  WriteTag(kTagString);
  out_.Put(static_cast<char>(text.size()));
  out_.Write(text.data(), text.size());
}

void GchHistory::WriteBoolean(bool flag) {
  WriteTag(flag ? kTagTrue : kTagFalse);
}

// The size test asks for the longest record, not this one, so a short planet near the end of the
// file takes the checked path even when it is whole. Fields taken before a failure keep their new
// values; ReadPlanet then reads every field again.
bool GchHistory::ReadPlanetFast(PlanetRecord& planet) {
  if constexpr (!kNativeReal) return false;
  const std::string_view ahead = in_.Buffered();
  if (ahead.size() < kMaxPlanetBytes) return false;
  const uint8_t* const start = reinterpret_cast<const uint8_t*>(ahead.data());
  const uint8_t* p = start;
  if (!TakeInteger(p, planet.ID) || !TakeReal(p, planet.X) ||
      !TakeReal(p, planet.Y) || !TakeString(p, planet.Name) ||
      !TakeReal(p, planet.Size) || !TakeReal(p, planet.Population) ||
      !TakeReal(p, planet.Industry) || !TakeReal(p, planet.Resources) ||
      !TakeString(p, planet.Producing) || !TakeReal(p, planet.Capital) ||
      !TakeReal(p, planet.Materials) || !TakeReal(p, planet.Colonists) ||
      !TakeString(p, planet.Owner)) {
    return false;
  }
  if (planet.Owner == kUninhabited) planet.Owner.Clear();
  // Consuming comes last, so that a false return leaves the reader at the record's start.
  in_.Consume(static_cast<size_t>(p - start));
  return true;
}

bool GchHistory::ReadRaceFast(RaceRecord& race) {
  if constexpr (!kNativeReal) return false;
  const std::string_view ahead = in_.Buffered();
  if (ahead.size() < kMaxRaceBytes) return false;
  const uint8_t* const start = reinterpret_cast<const uint8_t*>(ahead.data());
  const uint8_t* p = start;
  int16_t relations;
  if (!TakeString(p, race.Name) || !TakeReal(p, race.Drive) ||
      !TakeReal(p, race.Weapons) || !TakeReal(p, race.Shields) ||
      !TakeReal(p, race.Cargo) || !TakeReal(p, race.Population) ||
      !TakeReal(p, race.Industry) || !TakeInteger(p, race.Planets) ||
      !TakeInteger(p, relations) || !TakeReal(p, race.Votes) ||
      (p[0] != kTagTrue && p[0] != kTagFalse)) {
    return false;
  }
  race.Relations = static_cast<uint8_t>(relations & 0xFF);
  race.Full = p[0] == kTagTrue;
  // p still points at the boolean's tag, so one more byte is consumed for it.
  in_.Consume(static_cast<size_t>(p + 1 - start));
  return true;
}

void GchHistory::ReadPlanet(PlanetRecord& planet) {
  if (ReadPlanetFast(planet)) return;
  planet.ID = ReadInteger();
  ReadRealTo(planet.X);
  ReadRealTo(planet.Y);
  ReadString(planet.Name);
  ReadRealTo(planet.Size);
  ReadRealTo(planet.Population);
  ReadRealTo(planet.Industry);
  ReadRealTo(planet.Resources);
  ReadString(planet.Producing);
  ReadRealTo(planet.Capital);
  ReadRealTo(planet.Materials);
  ReadRealTo(planet.Colonists);
  ReadString(planet.Owner);
  if (planet.Owner == kUninhabited) planet.Owner.Clear();
}

inline void GchHistory::PassReal() {
  if (ReadTag() != kTagReal) InputError();
  in_.Pass(kExtendedSize);
}

inline void GchHistory::PassString() {
  if (ReadTag() != kTagString) InputError();
  uint8_t length;
  in_.Read(&length, 1);
  in_.Pass(length);
}

void GchHistory::SkipPlanet() {
  // The ID is the one integer here and may have either tag, so its data is 2 bytes or 1.
  uint8_t tag = ReadTag();  // ID
  if (tag == kTagInteger) {
    in_.Pass(2);
  } else if (tag == kTagByte) {
    in_.Pass(1);
  } else {
    InputError();
  }
  PassReal();                              // X
  PassReal();                              // Y
  PassString();                            // Name
  for (int i = 0; i < 4; ++i) PassReal();  // Size .. Resources
  PassString();                            // Producing
  for (int i = 0; i < 3; ++i) PassReal();  // Capital, Materials, Colonists
  PassString();                            // Owner
}

void GchHistory::ReadRace(RaceRecord& race) {
  if (ReadRaceFast(race)) return;
  ReadString(race.Name);
  ReadRealTo(race.Drive);
  ReadRealTo(race.Weapons);
  ReadRealTo(race.Shields);
  ReadRealTo(race.Cargo);
  ReadRealTo(race.Population);
  ReadRealTo(race.Industry);
  race.Planets = ReadInteger();
  // An integer of 257 (0101 hex) becomes 1, and -2 (FFFE) becomes 254.
  race.Relations = static_cast<uint8_t>(ReadInteger() & 0xFF);
  ReadRealTo(race.Votes);
  race.Full = ReadBoolean();
}

void GchHistory::ReadShipType(ShipTypeRecord& ship_type) {
  ReadString(ship_type.Name);
  ReadString(ship_type.Owner);
  ReadRealTo(ship_type.Drive);
  ship_type.Attacks = ReadInteger();
  ReadRealTo(ship_type.Weapons);
  ReadRealTo(ship_type.Shields);
  ReadRealTo(ship_type.Cargo);
}

void GchHistory::WritePlanet(const PlanetRecord& planet) {
  WriteInteger(planet.ID);
  WriteReal(planet.X);
  WriteReal(planet.Y);
  WriteString(planet.Name);
  WriteReal(planet.Size);
  WriteReal(planet.Population);
  WriteReal(planet.Industry);
  WriteReal(planet.Resources);
  WriteString(planet.Producing);
  WriteReal(planet.Capital);
  WriteReal(planet.Materials);
  WriteReal(planet.Colonists);
  WriteString(planet.Owner.empty() ? kUninhabited : planet.Owner.View());
}

void GchHistory::WriteRace(const RaceRecord& race) {
  WriteString(race.Name);
  WriteReal(race.Drive);
  WriteReal(race.Weapons);
  WriteReal(race.Shields);
  WriteReal(race.Cargo);
  WriteReal(race.Population);
  WriteReal(race.Industry);
  WriteInteger(race.Planets);
  // Relations is unsigned, so 255 stays 255 when widened and is written as 03 FF 00.
  WriteInteger(static_cast<int16_t>(race.Relations));
  WriteReal(race.Votes);
  WriteBoolean(race.Full);
}

void GchHistory::WriteShipType(const ShipTypeRecord& ship_type) {
  WriteString(ship_type.Name);
  WriteString(ship_type.Owner);
  WriteReal(ship_type.Drive);
  WriteInteger(ship_type.Attacks);
  WriteReal(ship_type.Weapons);
  WriteReal(ship_type.Shields);
  WriteReal(ship_type.Cargo);
}

}  // namespace annals
