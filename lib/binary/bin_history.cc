/*
 * Turns the hundredths and name numbers of a binary history into records and hands them to a sink.
 * The constructor loads the name list before it opens the record files, and each Read call looks
 * its names up in that list. ReadBinHistory wraps the races and the planets as two row sources for
 * the turn merge, then passes on the ship types. Close may replace the name file, so the list has
 * to stay as loaded until then.
 */
#include "binary/bin_history.h"

#include <type_traits>

#include "common/coding.h"
#include "common/fatal.h"
#include "common/line_reader.h"
#include "common/path.h"
#include "records/turn_merge.h"

namespace annals {
namespace {

constexpr size_t kMaxLine = ShortString::kMaxLength;

// The division is done in extended precision: 350 gives 3.5 and -7 gives -0.07.
ExtendedReal Hundredths(int32_t stored) {
  return static_cast<ExtendedReal>(stored) / 100.0L;
}

}  // namespace

// `names_` is built from `names_path_`, which works because the class declares `names_path_`
// first.
BinHistory::BinHistory(std::string_view path)
    : names_path_(SplitPath(path).directory + std::string(kBinNameFile)),
      names_(names_path_) {
  std::string directory = SplitPath(path).directory;
  LoadNames();
  races_.Open(directory + std::string(kBinRaceFile));
  planets_.Open(directory + std::string(kBinPlanetFile));
  ship_types_.Open(directory + std::string(kBinShipTypeFile));
  races_size_ = races_.Size();
  planets_size_ = planets_.Size();
  ship_types_size_ = ship_types_.Size();
}

void BinHistory::LoadNames() {
  InFile in;
  in.Open(names_path_);
  LineReader lines(in, kMaxLine, /*ends_at_ctrl_z=*/true);
  std::string line;
  line.reserve(kMaxLine);
  while (lines.Next(line)) {
    // A line is clean when Close would write it back as it stands: a new,
    // non-empty name of at most 255 characters ended by CR LF.
    bool clean = lines.EndedByCrLf() && !lines.WasCut() && !line.empty();
    if (!line.empty()) {
      // An unchanged count shows a repeated name, which takes no number. For the lines A, B, A, C
      // the second A leaves the count as it was, so C becomes number 3.
      const int before = names_.Count();
      names_.FindOrAddName(line);
      if (names_.Count() == before) clean = false;
    }
    if (!clean) names_clean_ = false;
  }
  // The rewritten text has no byte 26, so a file that holds one differs from it even when its
  // lines are all in order.
  if (lines.SawCtrlZ()) names_clean_ = false;
  in.Close();
}

std::string_view BinHistory::NameOf(const InFile& file, uint64_t offset,
                                    int16_t number) {
  // Entry 0 is the empty name and is counted too: with one name loaded, 0 and 1 are valid and 2 is
  // refused.
  if (number < 0 || number >= names_.Count()) {
    RunError(FaultSide::kSource, kErrRange,
             file.Name() + ", offset " + std::to_string(offset) +
                 ", name number " + std::to_string(number));
  }
  return names_.NameAt(number);
}

void BinHistory::RequireWholeRecords() const {
  struct RecordFile {
    const InFile& file;
    uint64_t size;
    uint64_t length;
  };
  for (const RecordFile& f :
       {RecordFile{races_, races_size_, BinRaceRecord::kEncodedLength},
        RecordFile{planets_, planets_size_, BinPlanetRecord::kEncodedLength},
        RecordFile{ship_types_, ship_types_size_,
                   BinShipTypeRecord::kEncodedLength}}) {
    // Two races and five stray bytes make 59 bytes; 59 % 27 is 5, so the error names offset 59. An
    // empty file passes.
    if (f.size % f.length != 0) {
      RunError(FaultSide::kSource, kErrRead,
               f.file.Name() + ", offset " + std::to_string(f.size));
    }
  }
}

namespace {

// The turn byte of the record at the current position of `file`, which
// HasRecord showed to be whole.
uint8_t PeekTurn(InFile& file) {
  // The position is put back because HasRecord and the Read methods both start from it. This works
  // only while a record begins with its turn byte.
  uint64_t at = file.Tell();
  uint8_t turn;
  file.Read(&turn, 1);
  file.Seek(at);
  return turn;
}

}  // namespace

uint8_t BinHistory::NextRaceTurn() { return PeekTurn(races_); }

uint8_t BinHistory::NextPlanetTurn() { return PeekTurn(planets_); }

void BinHistory::ReadRace(RaceRecord& race) {
  // Taken before the read moves the position, so that a bad name number is reported at the start
  // of its record: 27 for the second race.
  uint64_t offset = races_.Tell();
  uint8_t bytes[BinRaceRecord::kEncodedLength];
  races_.Read(bytes, sizeof bytes);
  BinRaceRecord r = BinRaceRecord::DecodeFrom(bytes);
  race.Name = NameOf(races_, offset, r.name_number);
  Turn = r.turn;
  race.Drive = Hundredths(r.drive);
  race.Weapons = Hundredths(r.weapons);
  race.Shields = Hundredths(r.shields);
  race.Cargo = Hundredths(r.cargo);
  race.Population = Hundredths(r.population);
  race.Industry = Hundredths(r.industry);
  race.Planets = r.planets;
  race.Relations = r.relations;
  race.Votes = Hundredths(r.votes);
  // The file has no such field; without this a record used again would keep an earlier true.
  race.Full = false;
}

void BinHistory::ReadPlanet(PlanetRecord& planet) {
  uint64_t offset = planets_.Tell();
  uint8_t bytes[BinPlanetRecord::kEncodedLength];
  planets_.Read(bytes, sizeof bytes);
  BinPlanetRecord r = BinPlanetRecord::DecodeFrom(bytes);
  // All three lookups report the same offset, the start of the record; the first bad number in
  // this order is the one named.
  planet.Name = NameOf(planets_, offset, r.name_number);
  planet.Producing = NameOf(planets_, offset, r.producing_number);
  planet.Owner = NameOf(planets_, offset, r.owner_number);
  Turn = r.turn;
  planet.ID = r.id;
  planet.X = Hundredths(r.x);
  planet.Y = Hundredths(r.y);
  planet.Size = Hundredths(r.size);
  planet.Population = Hundredths(r.population);
  planet.Industry = Hundredths(r.industry);
  planet.Resources = Hundredths(r.resources);
  planet.Capital = Hundredths(r.capital);
  planet.Materials = Hundredths(r.materials);
  planet.Colonists = Hundredths(r.colonists);
}

// Leaves Turn alone, which keeps the turn of the last race or planet.
void BinHistory::ReadShipType(ShipTypeRecord& ship_type) {
  uint64_t offset = ship_types_.Tell();
  uint8_t bytes[BinShipTypeRecord::kEncodedLength];
  ship_types_.Read(bytes, sizeof bytes);
  BinShipTypeRecord r = BinShipTypeRecord::DecodeFrom(bytes);
  ship_type.Owner = NameOf(ship_types_, offset, r.owner_number);
  ship_type.Name = NameOf(ship_types_, offset, r.name_number);
  ship_type.Drive = Hundredths(r.drive);
  ship_type.Attacks = r.attacks;
  ship_type.Weapons = Hundredths(r.weapons);
  ship_type.Shields = Hundredths(r.shields);
  ship_type.Cargo = Hundredths(r.cargo);
}

void BinHistory::Close() {
  ship_types_.Close();
  planets_.Close();
  races_.Close();
  if (!names_clean_) WriteNames();
  // The file now holds what WriteNames would write, so there is nothing left to rewrite.
  names_clean_ = true;
}

void BinHistory::WriteNames() {
  OutFile out;
  out.Create(names_path_);
  names_.WriteLines(out);
  out.Commit();
}

namespace {

// A turn byte that falls by more than half its range has passed 255.
class TurnUnwrapper {
 public:
  // After 250, turn 3 gives 3 + 128 = 131, below 250, so the key is 256 + 3 = 259. A fall from 200
  // to 100 stays in the same epoch, as does one of exactly 128. Asking again for the same turn
  // gives the same key, but turns must come in file order.
  int64_t Key(uint8_t turn) {
    if (turn + 128 < last_) epoch_ += 256;
    last_ = turn;
    return epoch_ + turn;
  }

 private:
  int64_t epoch_ = 0;
  int last_ = 0;
};

// The races or the planets of the history, as a source of TurnRows.
template <bool kRaces>
class BinRows {
 public:
  explicit BinRows(BinHistory& history) : history_(history) {}
  bool Peek(int16_t* turn) {
    if (!(kRaces ? history_.HasRace() : history_.HasPlanet())) return false;
    *turn = kRaces ? history_.NextRaceTurn() : history_.NextPlanetTurn();
    return true;
  }
  // Peek widened an unsigned byte, so the cast back loses nothing.
  int64_t Key(int16_t turn) { return unwrap_.Key(static_cast<uint8_t>(turn)); }
  // The reference is to the one record kept here, which the next Take overwrites.
  const auto& Take() {
    if constexpr (kRaces) {
      history_.ReadRace(record_);
    } else {
      history_.ReadPlanet(record_);
    }
    return record_;
  }

 private:
  BinHistory& history_;
  // Races and planets each have their own, since each file passes 255 at its own record.
  TurnUnwrapper unwrap_;
  std::conditional_t<kRaces, RaceRecord, PlanetRecord> record_;
};

}  // namespace

void ReadBinHistory(BinHistory& history, const ReadPlan& plan,
                    HistorySink& sink) {
  BinRows<true> race_rows(history);
  BinRows<false> planet_rows(history);
  TurnRows<BinRows<true>> races(race_rows);
  TurnRows<BinRows<false>> planets(planet_rows,
                                   plan.planets != ReadPlan::Planets::kNone);
  MergeTurnBlocks(races, planets, plan.planets, sink);
  if (plan.ship_types) {
    ShipTypeRecord ship_type;
    while (history.HasShipType()) {
      history.ReadShipType(ship_type);
      sink.ShipType(ship_type);
    }
  }
  // A record that fails throws past this call, so a sink that gets End has been given everything
  // the plan asked for.
  sink.End();
}

}  // namespace annals
