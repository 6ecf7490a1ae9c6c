#include "convert/gvh_first_pass.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "common/numbers.h"

namespace annals {

GvhFirstPass::GvhFirstPass(HistoryTables& tables, GvhHistory& history,
                           const std::string& history_name)
    : tables_(tables), history_(history) {
  keeping_ = kept_.Begin(history_name);
}

int16_t GvhFirstPass::ReadRace() {
  const int16_t turn = tables_.ReadRace(race_, RaceCells::kName);
  if (turn >= 0) {
    CutToStoredName(race_.Name);
    history_.AddRaceName(race_.Name);
  }
  return turn;
}

GvhFirstPass::KnownPlace* GvhFirstPass::AddKnown(size_t at) {
  known_places_.resize(at + 1);
  return &known_places_[at];
}

int16_t GvhFirstPass::EntryOf(const PlanetRow& row, const KnownPlace* known) {
  // A place read before in this pass was entered then. A value beyond
  // single precision matches no entry, not even its own: the record would
  // refer to no planet.
  if (row.place_read_before) {
    if (known != nullptr && known->planet >= 0) return known->planet;
    return history_.FindPlanet(planet_);
  }
  const int16_t index = history_.AddPlanet(planet_);
  if (index < 0) {
    std::string line =
        "A planet of " + tables_.PlanetTable.Name() + " in turn ";
    AppendInteger(line, row.turn);
    line += " has a value that a GalaxyView file cannot hold";
    FailWith(kExitFailure, line);
  }
  return index;
}

int16_t GvhFirstPass::OwnerOf(KnownPlace* known) {
  const std::string_view name = planet_.Owner;
  if (known != nullptr && known->owner_known &&
      name == std::string_view(known->owner_chars, known->owner_length)) {
    return known->owner;
  }
  const int16_t owner = history_.FindRaceName(name);
  if (known != nullptr) {
    known->owner = owner;
    known->owner_length = static_cast<uint8_t>(name.size());
    std::memcpy(known->owner_chars, name.data(), name.size());
    known->owner_known = true;
  }
  return owner;
}

void GvhFirstPass::KeepRecord(int16_t turn, int16_t index, KnownPlace* known) {
  CutToStoredName(planet_.Owner);
  history_.EncodePlanet(planet_, OwnerOf(known), index, record_);
  if (known != nullptr) {
    std::memcpy(known->record, record_, sizeof record_);
    known->record_known = true;
  }
  Keep(turn, record_);
}

void GvhFirstPass::Keep(int16_t turn, const uint8_t* record) {
  kept_turn_ = turn;
  keeping_ = kept_.Write(record, kGvhPlanetRecordSize);
}

void GvhFirstPass::CloseUnlessKeeping() {
  if (!keeping_ && kept_.IsOpen()) kept_.Close();
}

int16_t GvhFirstPass::EnterPlanet(const PlanetRow& row) {
  if (row.turn < 0) return row.turn;
  KnownPlace* known = Known(row.place);
  const int16_t index = EntryOf(row, known);
  if (known != nullptr) known->planet = index;
  if (keeping_ && row.turn < kept_turn_) keeping_ = false;  // to be sorted
  if (keeping_) KeepRecord(row.turn, index, known);
  CloseUnlessKeeping();
  return row.turn;
}

int16_t GvhFirstPass::ReadPlanet() {
  const PlanetRow* row;
  if (!keeping_) {
    row = &tables_.ReadPlanet(planet_, PlanetCells::kPlace);
  } else {
    // A row with the bytes of the last row of its place (a place read
    // before, and so entered) makes the same record again.
    row = &tables_.ReadPlanet(planet_, PlanetCells::kUnlessAsBefore);
    if (row->as_before && row->turn >= kept_turn_) {
      const KnownPlace* known = Known(row->place);
      if (known != nullptr && known->record_known) {
        Keep(row->turn, known->record);
        CloseUnlessKeeping();
        return row->turn;
      }
      // Every row of that place made its record, kept in KeepRecord;
      // should one be missing, the row is read again.
      tables_.Reread();
      row = &tables_.ReadPlanet(planet_, PlanetCells::kWithoutDetails);
    }
  }
  return EnterPlanet(*row);
}

ScratchFile* GvhFirstPass::KeptPlanets(bool planets_sorted) {
  const bool kept = keeping_ && !planets_sorted && kept_.Rewind();
  if (!kept) kept_.Close();
  return kept ? &kept_ : nullptr;
}

}  // namespace annals
