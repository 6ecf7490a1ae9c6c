/*
 * Reads and writes a GalaxyView history: a header, a table of race names, a table of planet
 * places, then records that point into both tables by position. For reading, OpenReadExact loads
 * and indexes the tables, and ReadRace and ReadPlanet turn positions back into names and values.
 * For writing, the order is Create, the adding of names and planets, WriteTables, then the
 * records, whose positions must already be in the tables. Planets match within a tolerance, so
 * FindPlanet goes from cheap exact caches to a search of grid cells. Close commits the output,
 * while Reset abandons it.
 */
#include "view/gvh_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/coding.h"
#include "common/fatal.h"
#include "common/numbers.h"
#include "common/path.h"

namespace annals {
namespace {

// Cells of 1/64: wider than twice the tolerance, so two matching values lie
// in the same or in neighbouring cells; scaling by a power of two is exact.
constexpr ExtendedReal kCellsPerUnit = 64;
constexpr ExtendedReal kCellLimit = 4611686018427387904.0L;  // 2^62

// Clamping keeps the cell of neighbouring values at most one apart.
int64_t CellOf(ExtendedReal v) {
  // Floor, not truncation, keeps the cells equally wide across zero: -0.01 scales to -0.64 and
  // cell -1, while 0.01 gives cell 0. A NaN would pass both clamps, so IndexPlanet and FindPlanet
  // test for finite values first.
  ExtendedReal c = std::floor(v * kCellsPerUnit);
  if (c > kCellLimit) c = kCellLimit;
  if (c < -kCellLimit) c = -kCellLimit;
  return static_cast<int64_t>(c);
}

// A matching value lies within the tolerance of the value sought, so in
// the cells from that of v - kCellMargin to that of v + kCellMargin: one
// cell or two neighbours, as the margin is less than half a cell.
constexpr ExtendedReal kCellMargin = 0.0051L;

bool Near(ExtendedReal t, ExtendedReal r) {
  return t - r < kGvhPlanetTolerance && r - t < kGvhPlanetTolerance;
}

// A length byte and the name area, zero after the name (cut to 20).
void EncodeName(uint8_t* p, std::string_view name) {
  size_t n = name.size() < kGvhNameArea ? name.size() : kGvhNameArea;
  // The record buffers are reused, so without the clearing a short name would be followed by the
  // tail of a longer earlier one.
  std::memset(p, 0, 1 + kGvhNameArea);
  p[0] = static_cast<uint8_t>(n);  // at a name area's length byte
  std::memcpy(p + 1, name.data(), n);
}

uint64_t FoundHash(const uint32_t bits[4]) {
  uint64_t h =
      (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^
      (bits[2] * 0x165667B19E3779F9ull) ^ (bits[3] * 0x27D4EB2F165667C5ull);
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 29);
}

}  // namespace

size_t GvhHistory::CellHash::operator()(const Cell& c) const {
  uint64_t h = 0;
  for (int64_t v : c.at) {
    h ^= static_cast<uint64_t>(v) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h *= 0x9E3779B97F4A7C15ull;
  }
  return static_cast<size_t>(h ^ (h >> 31));
}

// Lookups compare the whole name with stored ones of at most 20 bytes, so a longer name is found
// only once it is cut like this.
void CutToStoredName(ShortString& name) {
  if (name.size() > kGvhNameArea) name.SetLength(kGvhNameArea);
}

GvhHistory::GvhHistory() = default;

GvhHistory::~GvhHistory() = default;

// Drops tables and caches together, because the caches hold positions in the tables; one left over
// would point at entries of the next file. The file name stays.
void GvhHistory::Reset() {
  in_.Close();
  out_.Abandon();
  name_count_ = 0;
  names_ = {};
  planet_count_ = 0;
  planets_ = {};
  name_slots_ = {};
  planet_index_ = {};
  found_planets_ = {};
  found_at_ = {};
  last_found_ = -1;
}

std::string GvhHistory::FileNameFor(std::string_view path) {
  return ComposeFileName(path, kDefaultBase, kDefaultExtension);
}

void GvhHistory::OpenRead(std::string_view path) {
  OpenReadExact(FileNameFor(path));
}

void GvhHistory::OpenReadExact(std::string_view path) {
  Reset();
  file_name_ = std::string(path);
  in_.Open(file_name_);
  uint8_t header[kGvhHeaderSize];
  in_.Read(header, sizeof header);
  ReadTables();
}

void GvhHistory::ReadTables() {
  int n = ReadInt16();
  if (n > 0) {
    names_.resize(static_cast<size_t>(n) * kGvhNameEntrySize);
    in_.Read(names_.data(), names_.size());
    name_count_ = n;
    for (int i = 0; i < n; ++i) {
      // EntryName makes a view as long as this byte says, so the length is checked before
      // IndexName reads the name; more than 20 would run past the name area.
      if (names_[static_cast<size_t>(i) * kGvhNameEntrySize +
                 gvh::kNameLength] > kGvhNameArea) {
        InputError();
      }
      IndexName(i);
    }
  }
  int m = ReadInt16();
  if (m > 0) {
    planets_.resize(static_cast<size_t>(m) * kGvhEntrySize);
    in_.Read(planets_.data(), planets_.size());
    planet_count_ = m;
    // Going up by position keeps each cell's list ascending, which FindPlanet counts on when it
    // stops at a cell's first match.
    for (int i = 0; i < m; ++i) IndexPlanet(i);
  }
}

void GvhHistory::Create(std::string_view path) {
  Reset();
  file_name_ = FileNameFor(path);
  out_.Create(file_name_);
  uint8_t header[kGvhHeaderSize] = {};
  header[0] = static_cast<uint8_t>(kGvhHeaderText.size());
  std::memcpy(header + 1, kGvhHeaderText.data(), kGvhHeaderText.size());
  out_.Write(header, sizeof header);
}

void GvhHistory::Close() {
  in_.Close();
  // Has to come before Reset, which abandons uncommitted output.
  if (out_.IsOpen()) out_.Commit();
  std::string name = file_name_;
  Reset();
  file_name_ = name;
}

int16_t GvhHistory::ReadInt16() {
  uint8_t b[2];
  in_.Read(b, 2);
  return DecodeI16(b);
}

// The view points into names_, so it holds only until AddRaceName grows the table or Reset clears
// it.
std::string_view GvhHistory::EntryName(int position) const {
  const uint8_t* p =
      names_.data() + static_cast<size_t>(position) * kGvhNameEntrySize;
  return {reinterpret_cast<const char*>(p + gvh::kNameChars),
          p[gvh::kNameLength]};
}

void GvhHistory::EntryValues(int position, ExtendedReal values[4]) const {
  const uint8_t* p = planets_.data() +
                     static_cast<size_t>(position) * kGvhEntrySize +
                     gvh::kEntryValues;
  for (int i = 0; i < 4; ++i) values[i] = DecodeF32(p + 4 * i);
}

void GvhHistory::ReadRace(RaceRecord& race) {
  const uint8_t* p = race_buffer_;
  in_.Read(race_buffer_, sizeof race_buffer_);
  int index = DecodeI16(p + gvh::kRaceNameIndex);
  if (index < 0 || index >= name_count_) InputError();
  race.Name = EntryName(index);
  race.Drive = DecodeF32(p + gvh::kRaceDrive);
  race.Weapons = DecodeF32(p + gvh::kRaceWeapons);
  race.Shields = DecodeF32(p + gvh::kRaceShields);
  race.Cargo = DecodeF32(p + gvh::kRaceCargo);
  race.Population = DecodeF32(p + gvh::kRacePopulation);
  race.Industry = DecodeF32(p + gvh::kRaceIndustry);
  race.Planets = DecodeI16(p + gvh::kRacePlanets);
  race.Relations = 0;
  race.Votes = DecodeF32(p + gvh::kRaceVotes);
  race.Full = false;
}

void GvhHistory::ReadPlanet(PlanetRecord& planet) {
  const uint8_t* p = planet_buffer_;
  in_.Read(planet_buffer_, sizeof planet_buffer_);
  const int length = p[gvh::kPlanetNameLength];
  if (length > kGvhNameArea) InputError();
  int owner = DecodeI16(p + gvh::kPlanetOwner);
  int index = DecodeI16(p + gvh::kPlanetIndex);
  // A negative owner is allowed and means an unowned planet, so only the upper bound is checked;
  // the entry index needs both bounds.
  if (owner >= name_count_) InputError();
  if (index < 0 || index >= planet_count_) InputError();
  ExtendedReal values[4];
  EntryValues(index, values);
  planet.ID = -1;
  planet.X = values[0];
  planet.Y = values[1];
  planet.Name.Assign(reinterpret_cast<const char*>(p + gvh::kPlanetName),
                     static_cast<size_t>(length));
  planet.Size = values[2];
  planet.Resources = values[3];
  planet.Population = DecodeF32(p + gvh::kPlanetPopulation);
  planet.Industry = DecodeF32(p + gvh::kPlanetIndustry);
  planet.Producing.Clear();
  planet.Capital = 0;
  planet.Materials = 0;
  planet.Colonists = 0;
  if (owner < 0) {
    planet.Owner.Clear();
  } else {
    planet.Owner = EntryName(owner);
  }
}

void GvhHistory::SkipRaces(int n) {
  if (n > 0) in_.Skip(static_cast<uint64_t>(n) * kGvhRaceRecordSize);
}

void GvhHistory::SkipPlanets(int n) {
  if (n > 0) in_.Skip(static_cast<uint64_t>(n) * kGvhPlanetRecordSize);
}

void GvhHistory::CheckSkips() {
  // A file without a size (a pipe) cannot be checked.
  uint64_t size = in_.Size();
  // A position past the size means that skipped records were cut short; one equal to the size is
  // the end of a complete file.
  if (size != 0 && in_.Tell() > size) {
    RunError(FaultSide::kSource, kErrRead,
             in_.Name() + ", offset " + std::to_string(size));
  }
}

// Names are short (a stored one at most 20 bytes): their first, middle and
// last bytes in a few words.
size_t GvhHistory::NameHash(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t h = (n + 1) * 0x9E3779B97F4A7C15u;
  auto mix = [&h](uint64_t word) { h = (h ^ word) * 0xFF51AFD7ED558CCDu; };
  // From 8 bytes on, three words that may overlap are read: for 20 bytes they start at 0, 6 and 12
  // and cover the whole name. Beyond 24 bytes some go unread, which costs only collisions, as
  // NameSlot compares whole names.
  if (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    mix(word);
    std::memcpy(&word, p + n / 2 - 4, 8);
    mix(word);
    std::memcpy(&word, p + n - 8, 8);
    mix(word);
  } else if (n > 0) {
    mix(CellWord(name));
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

// Linear probing: returns the slot that holds the name, or the free one where it would go. It
// needs a table that is not empty, a size that is a power of two for the mask, and a free slot to
// end the loop; IndexName sees to all three.
size_t GvhHistory::NameSlot(std::string_view name) const {
  const size_t mask = name_slots_.size() - 1;
  size_t i = NameHash(name) & mask;
  while (name_slots_[i] >= 0 && EntryName(name_slots_[i]) != name) {
    i = (i + 1) & mask;
  }
  return i;
}

void GvhHistory::IndexName(int position) {
  // At least half the slots stay free. 64 slots serve positions 0 to 31; position 32 needs 66, so
  // the table doubles to 128 and the old positions are put in anew, since the mask has changed.
  if (2 * static_cast<size_t>(position + 1) > name_slots_.size()) {
    std::vector<int16_t> slots(std::max<size_t>(64, 2 * name_slots_.size()),
                               -1);
    name_slots_.swap(slots);
    for (int16_t at : slots) {
      if (at >= 0) name_slots_[NameSlot(EntryName(at))] = at;
    }
  }
  int16_t& slot = name_slots_[NameSlot(EntryName(position))];
  if (slot < 0) slot = static_cast<int16_t>(position);  // the first one stays
}

void GvhHistory::IndexPlanet(int position) {
  ExtendedReal values[4];
  EntryValues(position, values);
  Cell cell;
  for (int k = 0; k < 4; ++k) {
    // Near cannot match such an entry, so it is left out of the index, though it keeps its
    // position in the table.
    if (!std::isfinite(values[k])) return;
    cell.at[k] = CellOf(values[k]);
  }
  planet_index_[cell].push_back(static_cast<int16_t>(position));
}

void GvhHistory::AddRaceName(std::string_view name) {
  if (FindRaceName(name) >= 0) return;
  if (name_count_ >= kGvhMaxEntries) {
    FailWith(kExitFailure,
             "Too many race names for a GalaxyView history (at most " +
                 std::to_string(kGvhMaxEntries) + ")");
  }
  size_t at = names_.size();
  names_.resize(at + kGvhNameEntrySize);
  EncodeI16(names_.data() + at + gvh::kNamePosition,
            static_cast<int16_t>(name_count_));
  EncodeName(names_.data() + at + gvh::kNameLength, name);
  IndexName(name_count_);
  ++name_count_;
}

int16_t GvhHistory::AddPlanet(const PlanetRecord& planet) {
  const int16_t found = FindPlanet(planet);
  if (found >= 0) return found;
  if (planet_count_ >= kGvhMaxEntries) {
    FailWith(kExitFailure,
             "Too many planets for a GalaxyView history (at most " +
                 std::to_string(kGvhMaxEntries) + ")");
  }
  size_t at = planets_.size();
  planets_.resize(at + kGvhEntrySize);
  uint8_t* p = planets_.data() + at;
  EncodeI16(p + gvh::kEntryPosition, static_cast<int16_t>(planet_count_));
  p += gvh::kEntryValues;
  EncodeF32(p, planet.X);
  EncodeF32(p + 4, planet.Y);
  EncodeF32(p + 8, planet.Size);
  EncodeF32(p + 12, planet.Resources);
  IndexPlanet(planet_count_);
  // Counted before the two calls below, which size the caches from planet_count_; NoteFound would
  // otherwise index past the end of found_at_.
  const auto position = static_cast<int16_t>(planet_count_++);
  // No entry before it matched, and the new one matches itself, unless a
  // value is not finite at single precision: then nothing matches it.
  float single[4];
  uint32_t bits[4];
  SinglePlaceOf(planet, single, bits);
  for (float value : single) {
    if (!std::isfinite(value)) return -1;
  }
  RememberFound(bits, FoundHash(bits), position);
  NoteFound(bits, ExactPlaceOf(planet), position);
  return position;
}

// Mirrors ReadTables: each count stands before its entries, so names and planets added after this
// call are not in the file.
void GvhHistory::WriteTables() {
  WriteInt16(static_cast<int16_t>(name_count_));
  out_.Write(names_.data(), names_.size());
  WriteInt16(static_cast<int16_t>(planet_count_));
  out_.Write(planets_.data(), planets_.size());
}

void GvhHistory::WriteInt16(int16_t value) {
  uint8_t b[2];
  EncodeI16(b, value);
  out_.Write(b, 2);
}

void GvhHistory::WriteRace(const RaceRecord& race) {
  EncodeRace(race, race_buffer_);
  out_.Write(race_buffer_, sizeof race_buffer_);
}

void GvhHistory::EncodeRace(const RaceRecord& race, uint8_t* record) const {
  uint8_t* p = record;
  EncodeI16(p + gvh::kRaceNameIndex, FindRaceName(race.Name));
  EncodeF32(p + gvh::kRaceDrive, race.Drive);
  EncodeF32(p + gvh::kRaceWeapons, race.Weapons);
  EncodeF32(p + gvh::kRaceShields, race.Shields);
  EncodeF32(p + gvh::kRaceCargo, race.Cargo);
  EncodeF32(p + gvh::kRacePopulation, race.Population);
  EncodeF32(p + gvh::kRaceIndustry, race.Industry);
  EncodeI16(p + gvh::kRacePlanets, race.Planets);
  EncodeF32(p + gvh::kRaceVotes, race.Votes);
}

void GvhHistory::WritePlanet(const PlanetRecord& planet) {
  EncodePlanet(planet, planet_buffer_);
  out_.Write(planet_buffer_, sizeof planet_buffer_);
}

void GvhHistory::EncodePlanet(const PlanetRecord& planet,
                              uint8_t* record) const {
  // An owner not in the table becomes -1, read back as unowned, whereas ReadPlanet refuses a
  // planet index of -1, so the planet must have been added. FindPlanet updates the caches although
  // this method is const, so threads cannot share one object here without a lock.
  EncodePlanet(planet, FindRaceName(planet.Owner), FindPlanet(planet), record);
}

void GvhHistory::EncodePlanet(const PlanetRecord& planet, int16_t owner,
                              int16_t index, uint8_t* record) const {
  uint8_t* p = record;
  EncodeName(p + gvh::kPlanetNameLength, planet.Name);
  EncodeI16(p + gvh::kPlanetOwner, owner);
  EncodeI16(p + gvh::kPlanetIndex, index);
  EncodeF32(p + gvh::kPlanetPopulation, planet.Population);
  EncodeF32(p + gvh::kPlanetIndustry, planet.Industry);
}

void GvhHistory::WriteRecords(const uint8_t* records, size_t size) {
  out_.Write(records, size);
}

int16_t GvhHistory::FindRaceName(std::string_view name) const {
  if (name_slots_.empty()) return -1;
  return name_slots_[NameSlot(name)];
}

void GvhHistory::SinglePlaceOf(const PlanetRecord& planet, float single[4],
                               uint32_t bits[4]) {
  single[0] = static_cast<float>(planet.X);
  single[1] = static_cast<float>(planet.Y);
  single[2] = static_cast<float>(planet.Size);
  single[3] = static_cast<float>(planet.Resources);
  std::memcpy(bits, single, 4 * sizeof(float));
}

GvhHistory::ExactPlace GvhHistory::ExactPlaceOf(const PlanetRecord& planet) {
  const ExtendedReal* values[4] = {&planet.X, &planet.Y, &planet.Size,
                                   &planet.Resources};
  ExactPlace exact;
  // Only ten bytes of each value are taken: an x87 extended number has eight for the significand
  // and two for sign and exponent, and the padding after them may differ between equal values.
  for (int k = 0; k < 4; ++k) {
    const auto* bytes = reinterpret_cast<const char*>(values[k]);
    std::memcpy(&exact.low[k], bytes, 8);
    std::memcpy(&exact.high[k], bytes + 8, 2);
  }
  return exact;
}

// Tries four ways, cheapest first: the exact bytes, then the single-precision bits, of places
// noted earlier, then the hash table of remembered finds, then the grid. Entries are only
// appended, so a lowest match once cached remains the lowest. Returns -1 when nothing matches.
int16_t GvhHistory::FindPlanet(const PlanetRecord& planet) const {
  const ExactPlace exact = ExactPlaceOf(planet);
  const int by_bytes = GuessFound([&](const FoundBits& f) {
    return std::memcmp(f.low, exact.low, sizeof f.low) == 0 &&
           std::memcmp(f.high, exact.high, sizeof f.high) == 0;
  });
  if (by_bytes >= 0) {
    last_found_ = by_bytes;
    return static_cast<int16_t>(by_bytes);
  }
  float single[4];
  uint32_t bits[4];
  SinglePlaceOf(planet, single, bits);
  const int by_bits = GuessFound([&](const FoundBits& f) {
    return std::memcmp(f.bits, bits, sizeof bits) == 0;
  });
  if (by_bits >= 0) {
    NoteFound(bits, exact, static_cast<int16_t>(by_bits));
    return static_cast<int16_t>(by_bits);
  }
  const uint64_t h = FoundHash(bits);
  const size_t mask = found_planets_.size() - 1;
  if (!found_planets_.empty()) {
    for (size_t i = 0; i < kFoundProbes; ++i) {
      const FoundPlanet& slot = found_planets_[(h + i) & mask];
      // Slots are filled in probe order and never emptied one by one, so a free slot means these
      // bits are not stored further on.
      if (slot.position < 0) break;
      if (std::memcmp(slot.bits, bits, sizeof bits) == 0) {
        NoteFound(bits, exact, slot.position);
        return slot.position;
      }
    }
  }
  const ExtendedReal r[4] = {single[0], single[1], single[2], single[3]};
  int64_t low[4];
  int64_t high[4];
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(r[k])) return -1;
    // For 565.2 the bounds 565.1949 and 565.2051 fall in cells 36172 and 36173, so both are
    // searched. Two cells at most per coordinate make at most 16 in all.
    low[k] = CellOf(r[k] - kCellMargin);
    high[k] = CellOf(r[k] + kCellMargin);
  }
  int best = -1;
  Cell cell;
  // Every cell of the box from low to high, the last coordinate fastest.
  for (int k = 0; k < 4; ++k) cell.at[k] = low[k];
  for (;;) {
    auto it = planet_index_.find(cell);
    if (it != planet_index_.end()) {
      // Positions ascend in a cell: the first match is the cell's lowest.
      for (int16_t position : it->second) {
        if (best >= 0 && position >= best) break;
        ExtendedReal t[4];
        EntryValues(position, t);
        if (Near(t[0], r[0]) && Near(t[1], r[1]) && Near(t[2], r[2]) &&
            Near(t[3], r[3])) {
          best = position;
          break;
        }
      }
    }
    int k = 3;
    // Counts like an odometer. With X in cells 5 to 6, Resources in 9 to 10 and the others in one
    // cell each, the visits run (5,9), (5,10), (6,9), (6,10); k drops below 0 once all are at
    // their high cell.
    while (k >= 0 && cell.at[k] == high[k]) {
      cell.at[k] = low[k];
      --k;
    }
    if (k < 0) break;
    ++cell.at[k];
  }
  // A miss is not remembered, because a planet added later may match the same place.
  if (best >= 0) {
    RememberFound(bits, h, static_cast<int16_t>(best));
    NoteFound(bits, exact, static_cast<int16_t>(best));
  }
  return static_cast<int16_t>(best);
}

void GvhHistory::NoteFound(const uint32_t bits[4], const ExactPlace& exact,
                           int16_t position) const {
  if (found_at_.size() < static_cast<size_t>(planet_count_)) {
    found_at_.resize(static_cast<size_t>(planet_count_), FoundBits{});
  }
  FoundBits& f = found_at_[static_cast<size_t>(position)];
  std::memcpy(f.bits, bits, sizeof f.bits);
  f.set = true;
  std::memcpy(f.low, exact.low, sizeof f.low);
  std::memcpy(f.high, exact.high, sizeof f.high);
  last_found_ = position;
}

void GvhHistory::RememberFound(const uint32_t bits[4], uint64_t hash,
                               int16_t position) const {
  size_t slots = kFoundSlots;
  while (slots < 2 * static_cast<size_t>(planet_count_)) slots *= 2;
  // The table has at least two slots for each entry. Old finds are put in again under the new
  // mask; those nested calls see a table already large enough and do not grow it.
  if (found_planets_.size() < slots) {
    std::vector<FoundPlanet> old = std::move(found_planets_);
    found_planets_.assign(slots, FoundPlanet{{0, 0, 0, 0}, -1});
    for (const FoundPlanet& f : old) {
      if (f.position >= 0) {
        RememberFound(f.bits, FoundHash(f.bits), f.position);
      }
    }
  }
  const size_t mask = found_planets_.size() - 1;
  // When all probed slots are taken, this first one is overwritten. That loses only a shortcut, as
  // FindPlanet can search the grid again.
  FoundPlanet* target = &found_planets_[hash & mask];
  for (size_t i = 0; i < kFoundProbes; ++i) {
    FoundPlanet& slot = found_planets_[(hash + i) & mask];
    if (slot.position < 0) {
      target = &slot;
      break;
    }
  }
  std::memcpy(target->bits, bits, sizeof target->bits);
  target->position = position;
}

int GvhHistory::RaceNameCount() const { return name_count_; }

// Includes entries with a value that is not finite, though FindPlanet never returns those.
int GvhHistory::PlanetEntryCount() const { return planet_count_; }

}  // namespace annals
