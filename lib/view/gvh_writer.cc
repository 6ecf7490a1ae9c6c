/*
 * Turns a stream of sink calls into a history file whose tables must come before blocks that are
 * still arriving. Race and Planet add to the history's tables and encode their records into two
 * buffers, which the next Turn or End moves to the scratch file. End then writes the tables and
 * copies the blocks in behind them. An owner unknown when its planet arrives travels through the
 * scratch file as a negative mark, which the copy replaces with a table entry.
 */
#include "view/gvh_writer.h"

#include <algorithm>
#include <string>

#include "common/coding.h"
#include "common/fatal.h"

namespace annals {

namespace {

// The largest count the file holds ahead of its records.
constexpr int64_t kMaxCount = 32767;

[[noreturn]] void TooMany(const GvhHistory& history, int64_t count,
                          std::string_view what) {
  FailWith(kExitFailure, "Too many " + std::string(what) + " for " +
                             history.FileName() + ": " + std::to_string(count) +
                             ", a history file holds at most " +
                             std::to_string(kMaxCount));
}

void PutInt16(std::vector<uint8_t>& out, int16_t value) {
  uint8_t bytes[2];
  EncodeI16(bytes, value);
  out.insert(out.end(), bytes, bytes + 2);
}

}  // namespace

// Keeps a reference to the history, which must outlive the writer.
GvhHistoryWriter::GvhHistoryWriter(GvhHistory& history) : history_(history) {
  if (!blocks_.Begin(history_.FileName())) {
    FailWith(kExitFailure,
             "cannot write " + history_.FileName() +
                 ": no scratch file can be made beside it",
             FaultSide::kTarget);
  }
}

void GvhHistoryWriter::Turn(int16_t turn) {
  EndBlock();
  in_block_ = true;
  turn_ = turn;
  // Counted in 64 bits, so the check runs before End narrows the count to 16.
  if (++turns_ > kMaxCount) TooMany(history_, turns_, "turns");
}

void GvhHistoryWriter::Race(const RaceRecord& race) {
  const RaceRecord* stored = &race;
  if (race.Name.size() > kGvhNameArea) {
    race_ = race;  // rare: a copy under the cut name
    CutToStoredName(race_.Name);
    stored = &race_;
  }
  history_.AddRaceName(stored->Name);
  const size_t at = races_.size();
  // The buffer size before growth gives the records already held, so the 32768th race of a turn is
  // refused.
  if (at / kGvhRaceRecordSize >= kMaxCount) {
    TooMany(history_, kMaxCount + 1, "races in turn " + std::to_string(turn_));
  }
  races_.resize(at + kGvhRaceRecordSize);
  history_.EncodeRace(*stored, races_.data() + at);
}

void GvhHistoryWriter::Planet(const PlanetRecord& planet) {
  const PlanetRecord* stored = &planet;
  // Race names enter the table cut, so a long owner must be cut the same way to match its race.
  if (planet.Owner.size() > kGvhNameArea) {
    planet_ = planet;
    CutToStoredName(planet_.Owner);
    stored = &planet_;
  }
  const int16_t index = history_.AddPlanet(*stored);
  if (index < 0) {
    FailWith(kExitFailure, "A planet of turn " + std::to_string(turn_) +
                               " has a value that a GalaxyView file cannot "
                               "hold");
  }
  const size_t at = planets_.size();
  if (at / kGvhPlanetRecordSize >= kMaxCount) {
    TooMany(history_, kMaxCount + 1,
            "planets in turn " + std::to_string(turn_));
  }
  planets_.resize(at + kGvhPlanetRecordSize);
  history_.EncodePlanet(*stored, OwnerField(stored->Owner), index,
                        planets_.data() + at);
}

int16_t GvhHistoryWriter::OwnerField(std::string_view owner) {
  const int16_t entry = history_.FindRaceName(owner);
  if (entry >= 0) return entry;
  // The mark is taken from the list size before the push: the first late owner gets -2, the second
  // -3, and a repeated owner gets its earlier mark back. -1 stays free for no owner.
  auto [found, added] = late_marks_.try_emplace(
      std::string(owner), static_cast<int16_t>(-2 - late_owners_.size()));
  if (added) {
    // Stops at 32766 owners, whose last mark is -32767, so marks fit in 16 bits.
    if (late_owners_.size() >= kMaxCount - 1) {
      TooMany(history_, kMaxCount, "planet owners that are no race");
    }
    late_owners_.push_back(found->first);
  }
  return found->second;
}

void GvhHistoryWriter::EndBlock() {
  // Nothing is open at the first Turn, so no empty block is written ahead of it.
  if (!in_block_) return;
  in_block_ = false;
  std::vector<uint8_t> counts;
  PutInt16(counts, turn_);
  PutInt16(counts, static_cast<int16_t>(races_.size() / kGvhRaceRecordSize));
  bool kept = blocks_.Write(counts.data(), counts.size()) &&
              blocks_.Write(races_.data(), races_.size());
  counts.clear();
  PutInt16(counts,
           static_cast<int16_t>(planets_.size() / kGvhPlanetRecordSize));
  kept = kept && blocks_.Write(counts.data(), counts.size()) &&
         blocks_.Write(planets_.data(), planets_.size());
  if (!kept) RunError(FaultSide::kTarget, kErrWrite, history_.FileName());
  races_.clear();
  planets_.clear();
}

void GvhHistoryWriter::End() {
  EndBlock();
  if (!blocks_.Rewind()) {
    RunError(FaultSide::kTarget, kErrWrite, history_.FileName());
  }
  // The tables go out only after the last block has ended, since every race and planet may still
  // add an entry.
  history_.WriteTables();
  history_.WriteInt16(static_cast<int16_t>(turns_));
  CopyBlocks();
  blocks_.Close();
}

void GvhHistoryWriter::ReadScratch(void* data, size_t size) {
  if (!blocks_.Read(data, size)) {
    RunError(FaultSide::kTarget, kErrRead, history_.FileName());
  }
}

void GvhHistoryWriter::CopyBlocks() {
  // The entries of the late owners, now that the name table is whole.
  std::vector<int16_t> late_entries;
  late_entries.reserve(late_owners_.size());
  for (const std::string& owner : late_owners_) {
    late_entries.push_back(history_.FindRaceName(owner));
  }
  constexpr int kChunk = 256;
  // Sized in planet records but used for races too, so a race record must not be larger than a
  // planet record.
  uint8_t buffer[kChunk * kGvhPlanetRecordSize];
  for (int64_t block = 0; block < turns_; ++block) {
    uint8_t counts[4];
    ReadScratch(counts, 4);
    history_.WriteRecords(counts, 4);
    // The first two bytes are the turn number, copied unchanged; the race count follows. 600 races
    // pass in chunks of 256, 256 and 88.
    for (int left = DecodeI16(counts + 2); left > 0;) {
      const int n = std::min(left, kChunk);
      ReadScratch(buffer, static_cast<size_t>(n) * kGvhRaceRecordSize);
      history_.WriteRecords(buffer,
                            static_cast<size_t>(n) * kGvhRaceRecordSize);
      left -= n;
    }
    ReadScratch(counts, 2);
    history_.WriteRecords(counts, 2);
    for (int left = DecodeI16(counts); left > 0;) {
      const int n = std::min(left, kChunk);
      const size_t size = static_cast<size_t>(n) * kGvhPlanetRecordSize;
      ReadScratch(buffer, size);
      for (int i = 0; i < n; ++i) {
        uint8_t* owner = buffer + i * kGvhPlanetRecordSize + gvh::kPlanetOwner;
        const int16_t mark = DecodeI16(owner);
        // Undoes the numbering of OwnerField: -2 picks late entry 0, -3 entry 1. Entries found at
        // once, 0 and up, stay as they are.
        if (mark <= -2) {
          EncodeI16(owner, late_entries[static_cast<size_t>(-2 - mark)]);
        }
      }
      history_.WriteRecords(buffer, size);
      left -= n;
    }
  }
}

}  // namespace annals
