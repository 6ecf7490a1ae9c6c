#ifndef COMM_GCH_HISTORY_H_
#define COMM_GCH_HISTORY_H_

// The history file of the Galaxy Communicator client ("gcomm.his"): a whole
// game's history as a fixed 12-byte header and a stream of self-typed
// values, read and written strictly front to back, with no index.
//
// Layout (integers little-endian):
//   file     = header value*
//   header   = DE DA AD 1B 03 00 00 00 00 00 00 00   (kHeaderSize bytes)
//   value    = 02 u8          integer 0..255 (read only)
//            | 03 i16         integer (every integer written)
//            | 05 ext80       real: 8 bytes significand with its explicit
//                             integer bit, 2 bytes sign and exponent
//            | 06 n byte{n}   string
//            | 08 | 09        boolean false, true
// Order of values:
//   GameName RaceName T { turn P planet{P} R race{R} }{T} S shiptype{S}
//   planet   = ID X Y Name Size Population Industry Resources Producing
//              Capital Materials Colonists Owner        (13 values)
//   race     = Name Drive Weapons Shields Cargo Population Industry
//              Planets Relations Votes Full              (11 values)
//   shiptype = Name Owner Drive Attacks Weapons Shields Cargo
//              (7 values; the name comes before the owner)
// A count of 0 or less stands for no records. The caller reads and writes
// the names, counts and turn numbers with the value operations; the record
// operations cover one record each.
//
// Contract: the file name is composed from the name given ("gcomm" for an
// empty base name, ".his" for an empty extension). Any header is accepted
// on reading. A tag the expected kind does not allow ends the program with
// "Error in input file" (exit code 1); a missing file, or a file that ends
// inside the header or a value, ends it with the run-time error of the
// failure ("Runtime error 100 at gcomm.his, offset 57."). A writer writes a
// temporary file beside the target; only Close() puts it in place of the
// old file, and a writer destroyed without Close() leaves the old file as it
// was.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_file.h"
#include "records/records.h"

namespace annals {

class GchHistory {
 public:
  static constexpr int kHeaderSize = 12;
  // The header's bytes; the first four tell the file from other forms.
  static constexpr uint8_t kHeader[kHeaderSize] = {
      0xDE, 0xDA, 0xAD, 0x1B, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  static constexpr int kMagicSize = 4;
  static constexpr uint8_t kTagByte = 2;
  static constexpr uint8_t kTagInteger = 3;
  static constexpr uint8_t kTagReal = 5;
  static constexpr uint8_t kTagString = 6;
  static constexpr uint8_t kTagFalse = 8;
  static constexpr uint8_t kTagTrue = 9;

  GchHistory();
  ~GchHistory();  // releases the file; an unfinished writer is
                  // discarded
  GchHistory(const GchHistory&) = delete;
  GchHistory& operator=(const GchHistory&) = delete;

  // "gcomm" for an empty base name, ".his" for an empty extension.
  void OpenRead(std::string_view name);
  // The same for the file at `path` as it stands, with no name composed
  // (a copy of a stream, "/proc/self/fd/N").
  void OpenReadExact(std::string_view path);
  void Create(std::string_view name);
  // A reader closes its file; a writer flushes and puts the new file in
  // place of the old one (run-time error 101 on failure).
  void Close();
  // The composed file name, as shown in error lines.
  const std::string& FileName() const { return file_name_; }
  // A writer's file, for putting it in place together with others
  // (FileSet) in place of Close.
  OutFile& Writer() { return out_; }
  // The file name that OpenRead and Create compose from `name`: an empty
  // base name is "gcomm", an empty extension ".his".
  static std::string FileNameFor(std::string_view name);
  static constexpr std::string_view kDefaultBase = "gcomm";
  static constexpr std::string_view kDefaultExtension = ".his";
  static constexpr std::string_view kDefaultFileName = "gcomm.his";
  static_assert(kDefaultFileName.substr(0, kDefaultBase.size()) ==
                    kDefaultBase &&
                kDefaultFileName.substr(kDefaultBase.size()) ==
                    kDefaultExtension);

  // Tag 2 gives the byte 0..255, tag 3 the signed 16-bit value.
  int16_t ReadInteger();
  ExtendedReal ReadReal();
  void ReadString(ShortString& text);
  bool ReadBoolean();
  // Always tag 3, whatever the value.
  void WriteInteger(int16_t value);
  void WriteReal(const ExtendedReal& value);
  // At most the first 255 characters are written.
  void WriteString(std::string_view text);
  void WriteBoolean(bool flag);

  // An owner "Uninhabited" (exactly so) reads as the empty Owner; the empty
  // Owner is written as "Uninhabited".
  void ReadPlanet(PlanetRecord& planet);
  // Relations keeps the low 8 bits of the integer read.
  void ReadRace(RaceRecord& race);
  void ReadShipType(ShipTypeRecord& ship_type);
  // Passes over one planet record without decoding it, checking the kind
  // of every value and failing as ReadPlanet would (the lister, which only
  // looks at races).
  void SkipPlanet();
  void WritePlanet(const PlanetRecord& planet);
  void WriteRace(const RaceRecord& race);
  void WriteShipType(const ShipTypeRecord& ship_type);

 private:
  // The next tag byte; the end of the file is run-time error 100.
  uint8_t ReadTag() {
    int c = in_.Get();
    if (c >= 0) return static_cast<uint8_t>(c);
    return ReadTagAtEnd();
  }
  uint8_t ReadTagAtEnd();
  // ReadReal into a record's field.
  void ReadRealTo(ExtendedReal& x);
  void PassReal();
  void PassString();
  // ReadPlanet and ReadRace over the read buffer in one pass, when it holds
  // the longest record there can be and every tag is the usual one (an
  // integer of tag 3, a real whose bytes are stored as they are); false,
  // with nothing consumed, when not, for the checked path to read the
  // record (and fail where it fails).
  bool ReadPlanetFast(PlanetRecord& planet);
  bool ReadRaceFast(RaceRecord& race);
  void WriteTag(uint8_t tag) { out_.Put(static_cast<char>(tag)); }

  std::string file_name_;
  InFile in_;
  OutFile out_;
};

}  // namespace annals

#endif  // COMM_GCH_HISTORY_H_
