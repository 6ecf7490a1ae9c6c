/*
 * Keeps histories read one after another in an unnamed scratch file and gives them to a sink as
 * one. PartSink encodes a reader's calls as tagged records, a chunk to each turn block, and notes
 * the chunk's place and rank in chunks_. Merge sorts the chunks by turn, reads their bytes back,
 * and replays a lone chunk or has TurnMerge unite several. Begin comes first, then each part is
 * read to its End through the sink that Part returns, then Merge. A failed write is only
 * remembered in good_, which makes Merge return false.
 */
#include "sources/turn_spool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace annals {
namespace {

// The bytes of a real that hold its value: the 80 bits of x87's extended
// format where long double is that.
constexpr size_t kRealBytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(ExtendedReal);

// The tag is the first byte of a record and the only thing that tells its layout and so its
// length; there is no length field to skip by.
constexpr char kRaceTag = 'R';
constexpr char kPlanetTag = 'P';
constexpr char kShipTypeTag = 'S';
// The calls without a record, so that a chunk gives its calls again as
// they came.
constexpr char kCountTag = 'C';
// Stands alone, with no bytes after it.
constexpr char kBeginRacesTag = 'B';

// The largest record: a planet with three names of 255 characters.
constexpr size_t kMaxRecord = 1 + 2 + 9 * kRealBytes + 3 * 256;

// Builds one record in a fixed buffer without checking for room, so kMaxRecord has to cover the
// largest record. A new field in any Encode must be counted there, and each record takes a fresh
// Encoder.
class Encoder {
 public:
  void Byte(uint8_t v) { bytes_[size_++] = static_cast<char>(v); }
  void I16(int16_t v) {
    std::memcpy(bytes_ + size_, &v, 2);
    size_ += 2;
  }
  // Copies the value without the padding that long double carries in memory: with x87 reals 10
  // bytes instead of 12 or 16.
  void Real(const ExtendedReal& v) {
    std::memcpy(bytes_ + size_, &v, kRealBytes);
    size_ += kRealBytes;
  }
  // The length goes first in one byte, then the characters: a name of 3 characters takes 4 bytes,
  // an empty one a single zero byte.
  void Text(const ShortString& s) {
    Byte(static_cast<uint8_t>(s.size()));
    std::memcpy(bytes_ + size_, s.data(), s.size());
    size_ += s.size();
  }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  char bytes_[kMaxRecord];
  size_t size_ = 0;
};

// Reads the fields back in the order they were written. A read past the end gives zero or an empty
// text and clears good_ for the rest of the Decoder's life, so callers decode a whole record and
// ask Good once after it.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  bool Good() const { return good_; }
  uint8_t Byte() {
    if (!Have(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  int16_t I16() {
    int16_t v = 0;
    if (Have(2)) std::memcpy(&v, bytes_.data() + at_, 2);
    at_ += 2;
    return v;
  }
  int32_t I32() {
    int32_t v = 0;
    if (Have(4)) std::memcpy(&v, bytes_.data() + at_, 4);
    at_ += 4;
    return v;
  }
  void Real(ExtendedReal& v) {
    v = 0;
    if (Have(kRealBytes)) std::memcpy(&v, bytes_.data() + at_, kRealBytes);
    at_ += kRealBytes;
  }
  // The next `n` bytes, or null (and no more) where they are not there.
  const char* Take(size_t n) {
    if (!Have(n)) return nullptr;
    const char* at = bytes_.data() + at_;
    at_ += n;
    return at;
  }
  // Passes over `n` bytes, or a text.
  void Pass(size_t n) {
    if (Have(n)) at_ += n;
  }
  void PassText() { Pass(Byte()); }
  void Text(ShortString& s) {
    const size_t n = Byte();
    if (!Have(n)) return s.Clear();
    s.Assign(bytes_.data() + at_, n);
    at_ += n;
  }

 private:
  // A failed check moves to the end, after which I16, I32 and Real still add their size and leave
  // at_ beyond it. The first comparison catches that: without it bytes_.size() - at_ would wrap
  // round to a huge number and later reads would pass.
  bool Have(size_t n) {
    if (at_ <= bytes_.size() && n <= bytes_.size() - at_) return true;
    good_ = false;
    at_ = bytes_.size();
    return false;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool good_ = true;
};

// The fields have no marks of their own, so this order must stay the same as in the Decode of a
// race, which starts after the tag.
void Encode(Encoder& e, const RaceRecord& r) {
  e.Byte(kRaceTag);
  e.Text(r.Name);
  for (const ExtendedReal* v : {&r.Drive, &r.Weapons, &r.Shields, &r.Cargo,
                                &r.Population, &r.Industry, &r.Votes}) {
    e.Real(*v);
  }
  e.I16(r.Planets);
  e.Byte(r.Relations);
  e.Byte(r.Full ? 1 : 0);
}

void Decode(Decoder& d, RaceRecord& r) {
  d.Text(r.Name);
  for (ExtendedReal* v : {&r.Drive, &r.Weapons, &r.Shields, &r.Cargo,
                          &r.Population, &r.Industry, &r.Votes}) {
    d.Real(*v);
  }
  r.Planets = d.I16();
  r.Relations = d.Byte();
  r.Full = d.Byte() != 0;
}

// A planet's number and nine reals: one block of fixed size.
constexpr size_t kPlanetFixed = 2 + 9 * kRealBytes;

// The number and the nine reals must stay first and together: Decode takes them as one block of
// kPlanetFixed bytes, and PassPlanet skips them as one. The three texts follow.
void Encode(Encoder& e, const PlanetRecord& p) {
  e.Byte(kPlanetTag);
  e.I16(p.ID);
  e.Real(p.X);
  e.Real(p.Y);
  e.Real(p.Size);
  e.Real(p.Population);
  e.Real(p.Industry);
  e.Real(p.Resources);
  e.Real(p.Capital);
  e.Real(p.Materials);
  e.Real(p.Colonists);
  e.Text(p.Name);
  e.Text(p.Producing);
  e.Text(p.Owner);
}

// One bounds check covers the whole fixed block, with x87 reals 2 + 9 * 10 = 92 bytes. If it is
// cut short the planet keeps its old content, and the caller learns of it from Good.
void Decode(Decoder& d, PlanetRecord& p) {
  const char* fixed = d.Take(kPlanetFixed);
  if (fixed == nullptr) return;
  std::memcpy(&p.ID, fixed, 2);
  // The same order as in Encode; real i lies at byte 2 + i * kRealBytes.
  ExtendedReal* reals[] = {&p.X,          &p.Y,         &p.Size,
                           &p.Population, &p.Industry,  &p.Resources,
                           &p.Capital,    &p.Materials, &p.Colonists};
  for (size_t i = 0; i < 9; ++i) {
    std::memcpy(reals[i], fixed + 2 + i * kRealBytes, kRealBytes);
  }
  d.Text(p.Name);
  d.Text(p.Producing);
  d.Text(p.Owner);
}

// A planet the caller does not look at.
void PassPlanet(Decoder& d) {
  // Has to move on by exactly what Decode would read: the fixed block and three texts.
  d.Pass(kPlanetFixed);
  d.PassText();
  d.PassText();
  d.PassText();
}

void Encode(Encoder& e, const ShipTypeRecord& s) {
  e.Byte(kShipTypeTag);
  e.Text(s.Owner);
  e.Text(s.Name);
  e.Real(s.Drive);
  // The one whole number stands between the reals, here and in Decode alike.
  e.I16(s.Attacks);
  e.Real(s.Weapons);
  e.Real(s.Shields);
  e.Real(s.Cargo);
}

void Decode(Decoder& d, ShipTypeRecord& s) {
  d.Text(s.Owner);
  d.Text(s.Name);
  d.Real(s.Drive);
  s.Attacks = d.I16();
  d.Real(s.Weapons);
  d.Real(s.Shields);
  d.Real(s.Cargo);
}

// Two places of one planet: a report's two decimals of a value, or the
// value at single precision.
bool SamePlace(const PlanetRecord& a, const PlanetRecord& b) {
  // The margin is a little over half a hundredth plus a millionth of the larger value. Near 100
  // that is about 0.0052, so 100 and 100.005 are one place, while 100 and 100.01 are two.
  auto near = [](ExtendedReal x, ExtendedReal y) {
    const ExtendedReal scale = std::max(std::fabs(x), std::fabs(y));
    return std::fabs(x - y) <= 0.0051L + scale * 1e-6L;
  };
  return near(a.X, b.X) && near(a.Y, b.Y);
}

// The zero byte keeps owner and name apart: "AB" with "C" and "A" with "BC" would otherwise give
// one key.
std::string ShipTypeKey(const ShipTypeRecord& s) {
  std::string key(s.Owner.View());
  key += '\0';
  key += s.Name.View();
  return key;
}

}  // namespace

// Writes each turn block of one part as a chunk.
class TurnSpool::PartSink final : public HistorySink {
 public:
  PartSink(TurnSpool& spool, uint32_t part, int32_t rank, uint8_t lacks)
      : spool_(spool), part_(part), rank_(rank), lacks_(lacks) {}

  // The first names a part gives are kept; later calls for the same part change nothing.
  void Names(std::string_view game_name, std::string_view race_name) override {
    std::optional<PartNames>& names = spool_.names_[part_];
    if (!names)
      names = PartNames{std::string(game_name), std::string(race_name)};
  }
  // Opens a new chunk even when the turn was seen before, so a part that holds a turn twice has
  // two chunks, told apart by their sequence.
  void Turn(int16_t turn) override { Open(turn, false); }
  void BeginRaces() override {
    // Calls that come before any Turn go into a chunk of turn 0.
    if (!open_) Open(0, false);
    First(false);
    const char tag = kBeginRacesTag;
    spool_.Put(&tag, 1);
  }
  // Does not call First: a count alone does not settle whether planets or races come first. The
  // tag and four bytes are what I32 reads back.
  void PlanetCount(int32_t count) override {
    if (!open_) Open(0, false);
    char bytes[5] = {kCountTag};
    std::memcpy(bytes + 1, &count, 4);
    spool_.Put(bytes, 5);
  }
  void Planet(const PlanetRecord& planet) override {
    if (!open_) Open(0, false);
    First(true);
    Encoder e;
    Encode(e, planet);
    spool_.Put(e.data(), e.size());
  }
  void Race(const RaceRecord& race) override {
    if (!open_) Open(0, false);
    First(false);
    Encoder e;
    Encode(e, race);
    spool_.Put(e.data(), e.size());
  }
  void ShipType(const ShipTypeRecord& ship_type) override {
    // Ship types belong to no turn. The first one closes the turn's chunk and opens one of their
    // own, which takes those that follow.
    if (!open_ || !spool_.chunks_.back().ship_types) Open(0, true);
    Encoder e;
    Encode(e, ship_type);
    spool_.Put(e.data(), e.size());
  }
  void End() override { Close(); }

 private:
  // Only the start is known here; Close works out the length from how far written_ has moved.
  // Chunks thus lie one behind another in the file, and just the last of chunks_ can be open.
  void Open(int16_t turn, bool ship_types) {
    Close();
    Chunk chunk;
    chunk.offset = spool_.written_;
    chunk.part = part_;
    chunk.sequence = sequence_++;
    chunk.rank = rank_;
    chunk.lacks = lacks_;
    chunk.turn = turn;
    chunk.ship_types = ship_types;
    spool_.chunks_.push_back(chunk);
    open_ = true;
    kind_seen_ = false;
  }
  // The first planet or race of a chunk decides planets_first; later ones leave it alone. Merge
  // uses it to give a merged turn in the order its highest chunk had.
  void First(bool planet) {
    if (kind_seen_) return;
    kind_seen_ = true;
    spool_.chunks_.back().planets_first = planet;
  }
  void Close() {
    if (!open_) return;
    Chunk& chunk = spool_.chunks_.back();
    chunk.length = spool_.written_ - chunk.offset;
    open_ = false;
  }

  TurnSpool& spool_;
  uint32_t part_;
  int32_t rank_;
  uint8_t lacks_;
  uint32_t sequence_ = 0;
  bool open_ = false;
  bool kind_seen_ = false;
};

TurnSpool::TurnSpool() = default;
TurnSpool::~TurnSpool() = default;

bool TurnSpool::Begin() { return file_.BeginUnnamed(); }

// Replaces the sink of the part before, so a reference from an earlier call is dead: parts are
// read one at a time, each to its End, before the next is asked for.
HistorySink& TurnSpool::Part(size_t part, int rank, uint8_t lacks) {
  if (names_.size() <= part) names_.resize(part + 1);
  sink_ = std::make_unique<PartSink>(*this, static_cast<uint32_t>(part),
                                     static_cast<int32_t>(rank), lacks);
  return *sink_;
}

const std::optional<TurnSpool::PartNames>& TurnSpool::NamesOf(
    size_t part) const {
  // Lets a part that was never begun be answered by reference as one without names.
  static const std::optional<PartNames> kNone;
  return part < names_.size() ? names_[part] : kNone;
}

// Compares each chunk with the first part seen for its turn, which is enough to find a second
// part. A turn held twice by a single part does not count, nor do ship types, which have no turn.
bool TurnSpool::PartsShareATurn() const {
  std::unordered_map<int16_t, uint32_t> part_of_turn;
  for (const Chunk& chunk : chunks_) {
    if (chunk.ship_types) continue;
    auto [it, added] = part_of_turn.try_emplace(chunk.turn, chunk.part);
    if (!added && it->second != chunk.part) return true;
  }
  return false;
}

// The sinks return nothing to a reader, so a failure is kept in good_ until Merge asks. written_
// counts the bytes asked for and gives the chunks their offsets.
void TurnSpool::Put(const void* data, size_t size) {
  if (!file_.Write(data, size)) good_ = false;
  written_ += size;
}

namespace {

// The part of a chunk and what its form lacks.
struct ChunkOf {
  uint32_t part;
  uint8_t lacks;
};

// The records of one turn (or of the ship types) merged from its chunks,
// the highest first.
class TurnMerge {
 public:
  // The object is used again for the next group; a map entry left over would point into vectors
  // that have been emptied.
  void Clear() {
    races_.clear();
    race_chunk_.clear();
    planets_.clear();
    planet_chunk_.clear();
    ship_types_.clear();
    ship_chunk_.clear();
    race_names_.clear();
    planet_numbers_.clear();
    planet_names_.clear();
    ship_keys_.clear();
    twice_ = false;
    counted_from_.reset();
    count_ = 0;
  }
  // Adds the chunk `index` of part `part`; `match` is false for the only
  // chunk of a turn, whose records are taken as they are.
  bool Add(std::string_view bytes, uint32_t index, uint32_t part, bool match,
           const std::vector<ChunkOf>& part_of_chunk) {
    // The first copy of a record is the one kept, so chunks must be added highest first. Later
    // copies only fill what the kept one's form lacks.
    Decoder d(bytes);
    while (!d.AtEnd()) {
      switch (static_cast<char>(d.Byte())) {
        case kRaceTag:
          Decode(d, race_);
          if (!match || NewRace(index, part, part_of_chunk)) {
            races_.push_back(race_);
            race_chunk_.push_back(index);
          }
          break;
        case kPlanetTag:
          Decode(d, planet_);
          if (!match || NewPlanet(index, part, part_of_chunk)) {
            planets_.push_back(planet_);
            planet_chunk_.push_back(index);
          }
          break;
        case kShipTypeTag:
          Decode(d, ship_type_);
          if (!match || NewShipType(index, part, part_of_chunk)) {
            ship_types_.push_back(ship_type_);
            ship_chunk_.push_back(index);
          }
          break;
        case kCountTag: {
          const int32_t count = d.I32();
          // A part read with its planets counted only: the count of the
          // highest chunk stands for the turn.
          if (!counted_from_ || *counted_from_ == index) {
            counted_from_ = index;
            count_ += count;
          }
          break;
        }
        case kBeginRacesTag:
          break;
        default:
          return false;
      }
      if (!d.Good()) return false;
    }
    return true;
  }
  // Whether a record of the last chunk added was matched in another chunk
  // of its part; cleared.
  bool TakeTwice() { return std::exchange(twice_, false); }
  const std::vector<RaceRecord>& Races() const { return races_; }
  const std::vector<PlanetRecord>& Planets() const { return planets_; }
  const std::vector<ShipTypeRecord>& ShipTypes() const { return ship_types_; }
  // The planets of the turn: those merged, or where the parts only counted
  // them, the count of the highest chunk.
  int32_t PlanetCount() const {
    return planets_.empty() && counted_from_
               ? count_
               : static_cast<int32_t>(planets_.size());
  }

 private:
  // Whether the record kept, of chunk `kept`, stands for one of chunk
  // `index` (another chunk), noting a part that holds it twice.
  bool Kept(uint32_t kept, uint32_t index, uint32_t part,
            const std::vector<ChunkOf>& part_of_chunk) {
    // Equal records in one chunk are not merged: the part gave both in the same block, and both
    // stay.
    if (kept == index) return false;
    if (part_of_chunk[kept].part == part) twice_ = true;
    return true;
  }
  bool NewRace(uint32_t index, uint32_t part,
               const std::vector<ChunkOf>& part_of_chunk) {
    // The index stored is that of the place where Add will push the record once this returns true.
    auto [it, added] =
        race_names_.try_emplace(std::string(race_.Name.View()), races_.size());
    if (added) return true;
    const uint32_t kept = race_chunk_[it->second];
    if (!Kept(kept, index, part, part_of_chunk)) return true;
    // The bits that the kept form lacks and this one has. If the kept chunk lacks relation and
    // fullness and this one lacks only the relation, Full alone is taken over.
    const uint8_t missing =
        part_of_chunk[kept].lacks & ~part_of_chunk[index].lacks;
    RaceRecord& other = races_[it->second];
    if (missing & TurnSpool::kLacksRelation) other.Relations = race_.Relations;
    if (missing & TurnSpool::kLacksFull) other.Full = race_.Full;
    return false;
  }
  // The fields the kept planet's form lacks, from the one matched.
  void FillPlanet(PlanetRecord& kept, uint32_t kept_chunk, uint32_t index,
                  const std::vector<ChunkOf>& part_of_chunk) {
    const uint8_t missing =
        part_of_chunk[kept_chunk].lacks & ~part_of_chunk[index].lacks;
    // The four details are covered by one bit and so are taken together or not at all.
    if (!(missing & TurnSpool::kLacksPlanetDetails)) return;
    kept.Producing = planet_.Producing;
    kept.Capital = planet_.Capital;
    kept.Materials = planet_.Materials;
    kept.Colonists = planet_.Colonists;
  }
  bool NewShipType(uint32_t index, uint32_t part,
                   const std::vector<ChunkOf>& part_of_chunk) {
    auto [it, added] =
        ship_keys_.try_emplace(ShipTypeKey(ship_type_), ship_types_.size());
    if (added) return true;
    // The copy in the lower chunk is dropped whole; ship types have no fields to fill in.
    return !Kept(ship_chunk_[it->second], index, part, part_of_chunk);
  }
  bool NewPlanet(uint32_t index, uint32_t part,
                 const std::vector<ChunkOf>& part_of_chunk) {
    const size_t at = planets_.size();
    // A negative ID means the planet has no number. A number matches first, whatever the name and
    // place are, so a planet renamed between two parts is still one.
    if (planet_.ID >= 0) {
      auto found = planet_numbers_.find(planet_.ID);
      if (found != planet_numbers_.end() &&
          Kept(planet_chunk_[found->second], index, part, part_of_chunk)) {
        FillPlanet(planets_[found->second], planet_chunk_[found->second], index,
                   part_of_chunk);
        return false;
      }
    }
    std::vector<size_t>& same_name =
        planet_names_[std::string(planet_.Name.View())];
    // Name and place are compared only where at least one of the two has no number: two numbered
    // planets that share a name stay two.
    for (size_t kept : same_name) {
      PlanetRecord& other = planets_[kept];
      if ((other.ID < 0 || planet_.ID < 0) && SamePlace(other, planet_) &&
          Kept(planet_chunk_[kept], index, part, part_of_chunk)) {
        // The number of a numbered copy, where the record kept has none.
        if (other.ID < 0 && planet_.ID >= 0) {
          other.ID = planet_.ID;
          // From here on the kept planet is also found by number, so a later chunk matches it even
          // under another name.
          planet_numbers_.try_emplace(planet_.ID, kept);
        }
        FillPlanet(other, planet_chunk_[kept], index, part_of_chunk);
        return false;
      }
    }
    same_name.push_back(at);
    // try_emplace leaves an existing entry alone, so a number given twice in one chunk keeps
    // leading to the first, highest copy.
    if (planet_.ID >= 0) planet_numbers_.try_emplace(planet_.ID, at);
    return true;
  }

  // The record just decoded by Add; the New functions and FillPlanet read it from here, not from a
  // parameter.
  RaceRecord race_;
  PlanetRecord planet_;
  ShipTypeRecord ship_type_;
  std::vector<RaceRecord> races_;
  std::vector<uint32_t> race_chunk_;
  std::vector<PlanetRecord> planets_;
  std::vector<uint32_t> planet_chunk_;
  std::vector<ShipTypeRecord> ship_types_;
  std::vector<uint32_t> ship_chunk_;
  // The maps hold indexes into the vectors above, not pointers, since the vectors move their
  // records as they grow.
  std::unordered_map<std::string, size_t> race_names_;
  std::unordered_map<int16_t, size_t> planet_numbers_;
  std::unordered_map<std::string, std::vector<size_t>> planet_names_;
  std::unordered_map<std::string, size_t> ship_keys_;
  bool twice_ = false;
  std::optional<uint32_t> counted_from_;
  int32_t count_ = 0;
};

// Gives the calls of one chunk again, as they came.
bool Replay(std::string_view bytes, const ReadPlan& plan, HistorySink& sink) {
  Decoder d(bytes);
  RaceRecord race;
  PlanetRecord planet;
  ShipTypeRecord ship_type;
  while (!d.AtEnd()) {
    switch (static_cast<char>(d.Byte())) {
      case kRaceTag:
        Decode(d, race);
        sink.Race(race);
        break;
      case kPlanetTag:
        // Planets are the bulk of the fixed layout, so unwanted ones are skipped without being
        // copied; the bytes still have to be passed to reach the next tag.
        if (plan.planets != ReadPlan::Planets::kRecords) {
          PassPlanet(d);
          break;
        }
        Decode(d, planet);
        sink.Planet(planet);
        break;
      case kShipTypeTag:
        Decode(d, ship_type);
        // Decoded even when not wanted, as that is what moves the decoder past the record.
        if (plan.ship_types) sink.ShipType(ship_type);
        break;
      case kCountTag: {
        const int32_t count = d.I32();
        if (plan.planets != ReadPlan::Planets::kNone) sink.PlanetCount(count);
        break;
      }
      case kBeginRacesTag:
        sink.BeginRaces();
        break;
      default:
        // An unknown tag has no known length, so nothing after it could be read.
        return false;
    }
    if (!d.Good()) return false;
  }
  return true;
}

}  // namespace

bool TurnSpool::Merge(
    const ReadPlan& plan, HistorySink& sink,
    const std::function<void(size_t part, int16_t turn)>& twice) {
  // Ends the last part's sink: nothing may be written once the chunks are being read back.
  sink_.reset();
  if (!good_ || !file_.Rewind()) return false;
  // The chunks of each turn, the highest first; the ship types last.
  std::vector<uint32_t> order(chunks_.size());
  std::iota(order.begin(), order.end(), 0u);
  // Turns ascend; within a turn the higher rank comes first, then the later part, then the later
  // chunk of a part. With ranks 2, 1, 2 for parts 0, 1, 2 that gives 2, 0, 1.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const Chunk& x = chunks_[a];
    const Chunk& y = chunks_[b];
    if (x.ship_types != y.ship_types) return y.ship_types;
    if (!x.ship_types && x.turn != y.turn) return x.turn < y.turn;
    if (x.rank != y.rank) return x.rank > y.rank;
    if (x.part != y.part) return x.part > y.part;
    return x.sequence > y.sequence;
  });
  // Indexed like chunks_, by the same numbers that `order` holds and TurnMerge keeps for its
  // records.
  std::vector<ChunkOf> part_of_chunk(chunks_.size());
  for (size_t i = 0; i < chunks_.size(); ++i) {
    part_of_chunk[i] = {chunks_[i].part, chunks_[i].lacks};
  }
  TurnMerge merge;
  std::string bytes;
  // All ship type chunks make one group, whatever part they come from, while turn chunks group by
  // turn.
  auto same_group = [&](uint32_t a, uint32_t b) {
    const Chunk& x = chunks_[a];
    const Chunk& y = chunks_[b];
    return x.ship_types == y.ship_types && (x.ship_types || x.turn == y.turn);
  };
  for (size_t first = 0; first < order.size();) {
    size_t end = first + 1;
    while (end < order.size() && same_group(order[first], order[end])) ++end;
    // The highest chunk of the group: its turn, its kind and its order of planets and races hold
    // for the whole group.
    const Chunk& top = chunks_[order[first]];
    const bool match = end - first > 1;
    if (!match) {
      // A turn of one chunk is given as it came.
      bytes.resize(top.length);
      if (top.length > 0 &&
          !file_.ReadAt(top.offset, bytes.data(), bytes.size())) {
        return false;
      }
      if (!top.ship_types) sink.Turn(top.turn);
      if (!Replay(bytes, plan, sink)) return false;
      first = end;
      continue;
    }
    merge.Clear();
    // Parts told of holding this turn twice.
    std::vector<uint32_t> doubled;
    for (size_t i = first; i < end; ++i) {
      const Chunk& chunk = chunks_[order[i]];
      bytes.resize(chunk.length);
      if (chunk.length > 0 &&
          !file_.ReadAt(chunk.offset, bytes.data(), bytes.size())) {
        return false;
      }
      if (!merge.Add(bytes, order[i], chunk.part, match, part_of_chunk)) {
        return false;
      }
      // TakeTwice has to be asked first: it clears the flag, which would otherwise be laid to the
      // next chunk's part when this part is already listed.
      if (merge.TakeTwice() && std::find(doubled.begin(), doubled.end(),
                                         chunk.part) == doubled.end()) {
        doubled.push_back(chunk.part);
      }
    }
    if (top.ship_types) {
      if (plan.ship_types) {
        for (const ShipTypeRecord& ship_type : merge.ShipTypes()) {
          sink.ShipType(ship_type);
        }
      }
    } else {
      // The caller hears of doubled turns by ascending part, not by rank, and before the turn
      // reaches the sink.
      std::sort(doubled.begin(), doubled.end());
      for (uint32_t part : doubled) twice(part, top.turn);
      sink.Turn(top.turn);
      auto planets = [&] {
        if (plan.planets == ReadPlan::Planets::kRecords) {
          for (const PlanetRecord& planet : merge.Planets()) {
            sink.Planet(planet);
          }
        }
        // The count follows the records when those are wanted, and stands alone when only counts
        // are.
        if (plan.planets != ReadPlan::Planets::kNone) {
          sink.PlanetCount(merge.PlanetCount());
        }
      };
      if (top.planets_first) planets();
      sink.BeginRaces();
      for (const RaceRecord& race : merge.Races()) sink.Race(race);
      if (!top.planets_first) planets();
    }
    first = end;
  }
  // Reached only when all groups were given. A failed read returns before this, with the earlier
  // turns already in the sink and no End.
  sink.End();
  return true;
}

}  // namespace annals
