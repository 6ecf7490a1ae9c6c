#ifndef ANNALS_BIN_HISTORY_H_
#define ANNALS_BIN_HISTORY_H_

// A binary history open for reading: a directory of four files with fixed
// names, of which only the name list and the race records are read.
//
//   names.txt     one race name per line; the k-th line that is neither
//                 empty nor equal to an earlier line is name number k
//   races.bin     BinRaceRecord*, no header; a trailing piece shorter than a
//                 record is not a record
//   planets.bin   records of kPlanetRecordSize bytes (only opened)
//   shiptype.bin  records of kShipTypeRecordSize bytes (only opened)
//
// BinRaceRecord, integers little-endian two's complement; "x100" values hold
// the quantity times 100:
//   turn u8 | name number i16 | Drive, Weapons, Shields, Cargo x100 i16 |
//   Population, Industry x100 i32 | Planets i16 | Relations u8 |
//   Votes x100 i32 | one byte not read
//
// Lines of "names.txt" end at CR, LF or CR LF; byte 26 or the physical end
// ends the text; at most 255 characters of a line are kept.
//
// Contract:
//   OpenRead  takes the directory part of `path` (name and extension are
//             ignored), loads "names.txt", then opens the three record
//             files; any of the four that cannot be opened ends the program
//             with its run-time error, so nothing is listed from a history
//             with a file missing.
//   ReadRace  reads the next whole record (HasRace must be true); a name
//             number outside the list is run-time error 213.
//   Close     closes the record files and writes "names.txt" back as loaded
//             (names 1 upward, each ended by CR LF) through a temporary file;
//             when that text is byte for byte what the file holds, the file
//             is not touched. Destroying the object without Close leaves
//             "names.txt" as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "annals/name_list.h"
#include "common/host_file.h"
#include "records/records.h"

namespace annals {

// turn, name number, four levels, population and industry, planets,
// relation, votes, one spare byte
inline constexpr int kBinRaceRecordSize = 1 + 2 + 4 * 2 + 2 * 4 + 2 + 1 + 4 + 1;
inline constexpr int kPlanetRecordSize = 43;
inline constexpr int kShipTypeRecordSize = 14;

// The fields of a BinRaceRecord, as stored.
struct BinRaceRecord {
  static constexpr int kEncodedLength = kBinRaceRecordSize;
  uint8_t turn = 0;
  int16_t name_number = 0;
  int16_t drive = 0, weapons = 0, shields = 0, cargo = 0;
  int32_t population = 0, industry = 0;
  int16_t planets = 0;
  uint8_t relations = 0;
  int32_t votes = 0;
  uint8_t spare = 0;

  void EncodeTo(uint8_t* p) const;
  static BinRaceRecord DecodeFrom(const uint8_t* p);
};

class BinHistory {
 public:
  int16_t Turn = 0;  // the turn of the record read last

  explicit BinHistory(std::string_view path);  // OpenRead
  virtual ~BinHistory();
  BinHistory(const BinHistory&) = delete;
  BinHistory& operator=(const BinHistory&) = delete;

  // Whether "races.bin" has a whole record left.
  bool HasRace() const;
  void ReadRace(RaceRecord& race);
  void Close();

  const NameList& Names() const { return names_; }

 private:
  void LoadNames();
  void WriteNames();

  std::string names_path_;
  NameList names_;
  // Whether "names.txt" holds exactly what Close would write.
  bool names_clean_ = true;
  InFile races_;
  InFile planets_;
  InFile ship_types_;
  uint64_t races_size_ = 0;
};

}  // namespace annals

#endif  // ANNALS_BIN_HISTORY_H_
