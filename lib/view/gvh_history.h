#ifndef VIEW_GVH_HISTORY_H_
#define VIEW_GVH_HISTORY_H_

// The history file of the GalaxyView client ("gv.his"): a header, a race
// name table, a planet table, then turn blocks of fixed-size race and planet
// records. A race refers to its name by its position in the name table; a
// planet refers to its fixed properties (position, size, resources) by its
// position in the planet table and carries its name, owner, population and
// industry per turn.
//
// Integers are int16 and reals float32, both little-endian; there is no
// alignment. A stored name is a length byte (0 to 20) and a 20-byte area,
// zero after the name.
//
//   file        = header names planets turns:int16 turn*
//   header      = 18 "[GV+ History file]" 0 0                   (21 bytes)
//   names       = N:int16 name_entry*N
//   name_entry  = position:int16 length:u8 chars[20]            (23 bytes)
//   planets     = M:int16 planet_entry*M
//   planet_entry= position:int16 X Y Size Resources:float32     (18 bytes)
//   turn        = number:int16 R:int16 race*R P:int16 planet*P
//   race        = name_index:int16 Drive Weapons Shields Cargo
//                 Population Industry:float32 Planets:int16 Votes:float32
//   planet      = length:u8 chars[20] owner:int16 planet_index:int16
//                 Population Industry:float32
//
// Reading: OpenRead reads the header (not examined: any 21 bytes do) and
// both tables, leaving the position at the number of turns; the user then
// reads the counts and turn numbers with ReadInt16 and the records with
// ReadRace/ReadPlanet or passes over them with SkipRaces/SkipPlanets. A
// missing file or a file cut short ends the program with its run-time error
// (100, with the offset, for a short read). A damaged file, one whose record
// refers outside a table (a race name index, a planet index or an owner
// index that is not a position of its table; a negative owner means no
// owner) or whose name length exceeds 20, ends it with "Error in input
// file"; nothing is read outside a table.
//
// Writing: Create writes the header into a new version of the file; every
// race name and planet is added before WriteTables, which comes once, before
// the number of turns. WriteRace and WritePlanet only look names and planets
// up: one not added gets index -1. More than 32767 names or planet entries
// end the program with a message of their own (exit code 1) instead of a
// count that would not fit. Close commits the new file in place of the old
// one; an object destroyed without Close leaves the old file as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/host_file.h"
#include "records/records.h"

namespace annals {

inline constexpr int kGvhHeaderSize = 1 + 18 + 2;  // length, text, two zeros
inline constexpr std::string_view kGvhHeaderText = "[GV+ History file]";
inline constexpr int kGvhNameArea = 20;
inline constexpr int kGvhNameEntrySize = 2 + 1 + kGvhNameArea;  // 23
inline constexpr int kGvhEntrySize = 2 + 4 * 4;                 // 18
inline constexpr int kGvhRaceRecordSize = 2 + 6 * 4 + 2 + 4;    // 32
inline constexpr int kGvhPlanetRecordSize =
    1 + kGvhNameArea + 2 + 2 + 2 * 4;  // 33

// Where each value stands in its entry or record, as the grammar above
// orders them.
namespace gvh {
// name_entry
inline constexpr int kNamePosition = 0;
inline constexpr int kNameLength = 2;
inline constexpr int kNameChars = 3;
static_assert(kNameChars + kGvhNameArea == kGvhNameEntrySize);
// planet_entry: X, Y, Size and Resources, four float32 from kEntryValues
inline constexpr int kEntryPosition = 0;
inline constexpr int kEntryValues = 2;
static_assert(kEntryValues + 4 * 4 == kGvhEntrySize);
// race
inline constexpr int kRaceNameIndex = 0;
inline constexpr int kRaceDrive = 2;
inline constexpr int kRaceWeapons = kRaceDrive + 4;
inline constexpr int kRaceShields = kRaceWeapons + 4;
inline constexpr int kRaceCargo = kRaceShields + 4;
inline constexpr int kRacePopulation = kRaceCargo + 4;
inline constexpr int kRaceIndustry = kRacePopulation + 4;
inline constexpr int kRacePlanets = kRaceIndustry + 4;
inline constexpr int kRaceVotes = kRacePlanets + 2;
static_assert(kRaceVotes + 4 == kGvhRaceRecordSize);
// planet
inline constexpr int kPlanetNameLength = 0;
inline constexpr int kPlanetName = 1;
inline constexpr int kPlanetOwner = kPlanetName + kGvhNameArea;
inline constexpr int kPlanetIndex = kPlanetOwner + 2;
inline constexpr int kPlanetPopulation = kPlanetIndex + 2;
inline constexpr int kPlanetIndustry = kPlanetPopulation + 4;
static_assert(kPlanetIndustry + 4 == kGvhPlanetRecordSize);
}  // namespace gvh
// The largest table a 16-bit count can announce.
inline constexpr int kGvhMaxEntries = 32767;
// Two planet values match when they differ by less than this, both ways.
inline constexpr ExtendedReal kGvhPlanetTolerance = 0.005L;

// A GalaxyView file keeps 20 characters of a race name. Histories of
// other forms may hold longer names; a race and the planets it owns are
// then stored under the cut name, which the name table holds, rather than
// under a name that it cannot find.
void CutToStoredName(ShortString& name);

class GvhHistory {
 public:
  int16_t Turn = 0;  // stored by the main routine; unused by the operations

  GvhHistory();
  ~GvhHistory();  // frees the tables; an unfinished writer is discarded
  GvhHistory(const GvhHistory&) = delete;
  GvhHistory& operator=(const GvhHistory&) = delete;

  // "gv" for an empty base name, ".his" for an empty extension.
  void OpenRead(std::string_view path);  // reads header and both tables
  // The same for the file at `path` as it stands, with no name composed
  // (a copy of a stream, "/proc/self/fd/N").
  void OpenReadExact(std::string_view path);
  void Create(std::string_view path);  // writes the header
  void Close();  // a writer's file replaces the old one only here
  const std::string& FileName() const { return file_name_; }
  // The file name that OpenRead and Create compose from `path`: an empty
  // base name is "gv", an empty extension ".his".
  static std::string FileNameFor(std::string_view path);
  static constexpr std::string_view kDefaultBase = "gv";
  static constexpr std::string_view kDefaultExtension = ".his";
  static constexpr std::string_view kDefaultFileName = "gv.his";
  static_assert(kDefaultFileName.substr(0, kDefaultBase.size()) ==
                    kDefaultBase &&
                kDefaultFileName.substr(kDefaultBase.size()) ==
                    kDefaultExtension);

  // Reading, in file order.
  int16_t ReadInt16();
  void ReadRace(RaceRecord& race);
  void ReadPlanet(PlanetRecord& planet);
  void SkipRaces(int n);    // n * 32 bytes, without reading them
  void SkipPlanets(int n);  // n * 33 bytes
  // A skip that passed the end of the file ends the program with run-time
  // error 100 at the file's end, as a read there would: for a reader whose
  // last act was a skip.
  void CheckSkips();

  // Writing: every name and planet is added before WriteTables, which comes
  // once, before the number of turns.
  void AddRaceName(std::string_view name);
  // Returns what FindPlanet then gives for `planet`: -1 for a planet with
  // a value beyond single precision, which matches no entry.
  int16_t AddPlanet(const PlanetRecord& planet);
  void WriteTables();
  void WriteInt16(int16_t value);
  void WriteRace(const RaceRecord& race);
  void WritePlanet(const PlanetRecord& planet);
  // The record WriteRace writes, into `record` (kGvhRaceRecordSize bytes).
  void EncodeRace(const RaceRecord& race, uint8_t* record) const;
  // The record WritePlanet writes, into `record` (kGvhPlanetRecordSize
  // bytes), and such records as they stand. The second form takes the
  // owner's and the planet's positions as found before (FindRaceName of
  // the owner, FindPlanet).
  void EncodePlanet(const PlanetRecord& planet, uint8_t* record) const;
  void EncodePlanet(const PlanetRecord& planet, int16_t owner, int16_t index,
                    uint8_t* record) const;
  void WriteRecords(const uint8_t* records, size_t size);
  // Positions in the tables, or -1. FindRaceName gives the first entry whose
  // stored name equals `name` byte for byte (a name longer than 20
  // characters is stored cut and so is never found). FindPlanet gives the
  // first entry, in table order, whose X, Y, Size and Resources each lie
  // within kGvhPlanetTolerance (strictly, in extended precision) of the
  // planet's values rounded to single precision. Both take close to constant
  // time: the names are hashed, the planet entries indexed by grid cells of
  // their four values.
  int16_t FindRaceName(std::string_view name) const;
  int16_t FindPlanet(const PlanetRecord& planet) const;
  int RaceNameCount() const;
  int PlanetEntryCount() const;

 private:
  // The ten bytes of each of the planet's X, Y, Size and Resources.
  struct ExactPlace {
    uint64_t low[4];
    uint16_t high[4];
  };
  static ExactPlace ExactPlaceOf(const PlanetRecord& planet);
  // The planet's X, Y, Size and Resources at single precision, and their
  // bits.
  static void SinglePlaceOf(const PlanetRecord& planet, float single[4],
                            uint32_t bits[4]);
  // A grid cell of X, Y, Size and Resources.
  struct Cell {
    int64_t at[4];
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    size_t operator()(const Cell& c) const;
  };

  void Reset();
  void ReadTables();
  void IndexName(int position);
  void IndexPlanet(int position);
  std::string_view EntryName(int position) const;
  // X, Y, Size, Resources of an entry, widened.
  void EntryValues(int position, ExtendedReal values[4]) const;

  std::string file_name_;
  InFile in_;
  OutFile out_;
  // Both tables as contiguous blocks in file layout; they grow by amortised
  // appends, and entries are never removed or reordered.
  int name_count_ = 0;
  std::vector<uint8_t> names_;
  int planet_count_ = 0;
  std::vector<uint8_t> planets_;
  // Positions of the names, each stored name once at its first position,
  // open-addressed by NameHash, at most half of the slots taken (-1 free).
  static size_t NameHash(std::string_view name);
  // The slot of `name`, or the free slot where it would go.
  size_t NameSlot(std::string_view name) const;
  std::vector<int16_t> name_slots_;
  // Grid cell of (X, Y, Size, Resources) -> positions of the entries in it,
  // ascending. All four values, since planets may share a position (tables
  // that other programs wrote may hold no positions at all). Entries with
  // a value that is not finite can match nothing and are left out.
  std::unordered_map<Cell, std::vector<int16_t>, CellHash> planet_index_;
  // Planets found before, by the single-precision bits of their X, Y, Size
  // and Resources (all FindPlanet looks at), in an open-addressed table
  // probed a few slots far; when those are taken the first is replaced. The
  // table grows with the planet table, to twice its entries (at most 65,536
  // slots), so that every planet stays in it when the rows of a turn come
  // in any order. A position once found stays the answer: entries are only
  // appended, after it.
  struct FoundPlanet {
    uint32_t bits[4];
    int16_t position;  // -1: empty slot
  };
  static constexpr size_t kFoundSlots = 4096;
  static constexpr size_t kFoundProbes = 8;
  void NoteFound(const uint32_t bits[4], const ExactPlace& exact,
                 int16_t position) const;
  void RememberFound(const uint32_t bits[4], uint64_t hash,
                     int16_t position) const;
  mutable std::vector<FoundPlanet> found_planets_;
  // The bits last found at each position, and the position found last:
  // planets come in the same order turn after turn, so the one sought next
  // is most often the entry after the last one, and this table is read in
  // order. Bits that were once found at a position are found there again.
  // With the bits, the bytes of the extended values they were found for:
  // the same bytes round to the same bits, so a planet with those bytes is
  // found there without rounding its values again.
  struct FoundBits {
    uint32_t bits[4];
    bool set;
    uint64_t low[4];
    uint16_t high[4];
  };
  mutable std::vector<FoundBits> found_at_;
  // The position found last or the one after it, whichever `same` takes
  // for the planet's (first that one), or -1.
  template <typename Same>
  int GuessFound(Same same) const {
    for (int guess = last_found_; guess <= last_found_ + 1; ++guess) {
      if (guess < 0 || static_cast<size_t>(guess) >= found_at_.size()) continue;
      const FoundBits& f = found_at_[static_cast<size_t>(guess)];
      if (f.set && same(f)) return guess;
    }
    return -1;
  }
  mutable int last_found_ = -1;
  uint8_t race_buffer_[kGvhRaceRecordSize];
  uint8_t planet_buffer_[kGvhPlanetRecordSize];
};

}  // namespace annals

#endif  // VIEW_GVH_HISTORY_H_
