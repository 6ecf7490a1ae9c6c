#ifndef BINARY_BIN_HISTORY_H_
#define BINARY_BIN_HISTORY_H_

// A binary history open for reading: a directory of four files with fixed
// names.
//
//   names.txt     one name per line; the k-th line that is neither empty
//                 nor equal to an earlier line is name number k
//   races.bin     BinRaceRecord*       (see bin_records.h), no header; a
//   planets.bin   BinPlanetRecord*     trailing piece shorter than a record
//   shiptype.bin  BinShipTypeRecord*   is not a record
//
// Lines of "names.txt" end at CR, LF or CR LF; byte 26 or the physical end
// ends the text; at most 255 characters of a line are kept.
//
// Contract:
//   the constructor takes the directory part of `path` (name and extension
//             are ignored), loads "names.txt", then opens the three record
//             files; any of the four that cannot be opened ends the program
//             with its run-time error, so nothing is read from a history
//             with a file missing.
//   Read...   reads the next whole record (Has... must be true); a name
//             number outside the list is run-time error 213. Turn is the
//             record's turn byte; values are the hundredths as quantities.
//   Close     closes the record files and writes "names.txt" back as loaded
//             (names 1 upward, each ended by CR LF) through a temporary file;
//             when that text is byte for byte what the file holds, the file
//             is not touched. Destroying the object without Close leaves
//             "names.txt" as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "binary/bin_records.h"
#include "binary/name_list.h"
#include "common/host_file.h"
#include "records/history_sink.h"
#include "records/records.h"

namespace annals {

// The files of a binary history, in its folder.
inline constexpr std::string_view kBinRaceFile = "races.bin";
inline constexpr std::string_view kBinPlanetFile = "planets.bin";
inline constexpr std::string_view kBinShipTypeFile = "shiptype.bin";
inline constexpr std::string_view kBinNameFile = "names.txt";

class BinHistory {
 public:
  int16_t Turn = 0;  // the turn of the race or planet read last

  explicit BinHistory(std::string_view path);
  BinHistory(const BinHistory&) = delete;
  BinHistory& operator=(const BinHistory&) = delete;

  // Whether the file has a whole record left.
  bool HasRace() const {
    return HasRecord(races_, races_size_, BinRaceRecord::kEncodedLength);
  }
  bool HasPlanet() const {
    return HasRecord(planets_, planets_size_, BinPlanetRecord::kEncodedLength);
  }
  bool HasShipType() const {
    return HasRecord(ship_types_, ship_types_size_,
                     BinShipTypeRecord::kEncodedLength);
  }
  // The turn byte of the next race or planet record, not read yet.
  uint8_t NextRaceTurn();
  uint8_t NextPlanetTurn();
  void ReadRace(RaceRecord& race);
  void ReadPlanet(PlanetRecord& planet);
  void ReadShipType(ShipTypeRecord& ship_type);
  void Close();
  // Ends the program with run-time error 100 at the first record file
  // (races, planets, ship types) that ends inside a record, at its size,
  // where reading that record falls short: for readers that take a file
  // cut short as damaged rather than as the whole records it holds.
  void RequireWholeRecords() const;

  const NameList& Names() const { return names_; }

 private:
  static bool HasRecord(const InFile& file, uint64_t size, int length) {
    uint64_t at = file.Tell();
    return at <= size && size - at >= static_cast<uint64_t>(length);
  }
  // The name of `number`, read at `offset` of `file`.
  std::string_view NameOf(const InFile& file, uint64_t offset, int16_t number);
  void LoadNames();
  void WriteNames();

  std::string names_path_;
  NameList names_;
  // Whether "names.txt" holds exactly what Close would write.
  bool names_clean_ = true;
  InFile races_;
  InFile planets_;
  InFile ship_types_;
  // The sizes at opening (records appended later are not read).
  uint64_t races_size_ = 0;
  uint64_t planets_size_ = 0;
  uint64_t ship_types_size_ = 0;
};

// Reads the whole history into `sink`: the races and the planets merged
// into turn blocks by their turn bytes (see records/turn_merge.h; a turn
// byte that falls by more than 128 has passed 255 and counts as later),
// then the ship types, then End. With a plan that does not look at planets
// "planets.bin" is not read; with one that takes no ship types
// "shiptype.bin" is not read. The caller closes the history.
void ReadBinHistory(BinHistory& history, const ReadPlan& plan,
                    HistorySink& sink);

}  // namespace annals

#endif  // BINARY_BIN_HISTORY_H_
