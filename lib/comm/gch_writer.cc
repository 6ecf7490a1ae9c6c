/*
 * Turns a stream of history events into a file whose counts precede their records. A count that is
 * not yet known goes in as 0 with its offset kept, and FillCount later returns to it. Turn,
 * ShipType and End each write the head if it is still missing and close the open block, so all
 * turns must come before the first ship type, and planets and races must follow the Turn they
 * belong to.
 */
#include "comm/gch_writer.h"

#include <string>

#include "common/fatal.h"

namespace annals {

namespace {

// The largest count the file holds ahead of its records.
constexpr int64_t kMaxCount = 32767;

[[noreturn]] void TooMany(const GchHistory& history, int64_t count,
                          std::string_view what) {
  FailWith(kExitFailure, "Too many " + std::string(what) + " for " +
                             history.FileName() + ": " + std::to_string(count) +
                             ", a history file holds at most " +
                             std::to_string(kMaxCount));
}

}  // namespace

GchHistoryWriter::GchHistoryWriter(GchHistory& history,
                                   std::string_view game_name,
                                   std::string_view race_name)
    : history_(history), game_name_(game_name), race_name_(race_name) {}

void GchHistoryWriter::Names(std::string_view game_name,
                             std::string_view race_name) {
  // Once the head is in the file, later names are ignored.
  if (head_written_) return;
  game_name_ = game_name;
  race_name_ = race_name;
}

void GchHistoryWriter::WriteHead() {
  if (head_written_) return;
  head_written_ = true;
  history_.WriteString(game_name_);
  history_.WriteString(race_name_);
  turns_at_ = history_.Writer().Tell();
  history_.WriteInteger(0);
}

void GchHistoryWriter::Turn(int16_t turn) {
  WriteHead();
  // Must come before turn_ changes, since a count error in the closing block names that block's
  // turn.
  EndBlock();
  in_block_ = true;
  turn_ = turn;
  ++turns_;
  history_.WriteInteger(turn);
  planets_at_ = history_.Writer().Tell();
  history_.WriteInteger(0);
}

void GchHistoryWriter::Planet(const PlanetRecord& planet) {
  history_.WritePlanet(planet);
  // Counted in 64 bits and checked when the block ends, so 32768 planets are reported as such and
  // do not wrap.
  ++planets_;
}

void GchHistoryWriter::Race(const RaceRecord& race) {
  // Checked before the push, so the vector never exceeds 32767 races and its size fits the cast in
  // EndBlock.
  if (races_.size() >= static_cast<size_t>(kMaxCount)) {
    TooMany(history_, kMaxCount + 1, "races in turn " + std::to_string(turn_));
  }
  races_.push_back(race);
}

void GchHistoryWriter::EndBlock() {
  if (!in_block_) return;
  in_block_ = false;
  FillCount(planets_at_, planets_, "planets in turn " + std::to_string(turn_));
  planets_ = 0;
  history_.WriteInteger(static_cast<int16_t>(races_.size()));
  for (const RaceRecord& race : races_) history_.WriteRace(race);
  races_.clear();
}

void GchHistoryWriter::ShipType(const ShipTypeRecord& ship_type) {
  WriteHead();
  EndBlock();
  if (!ship_types_begun_) {
    ship_types_begun_ = true;
    ship_types_at_ = history_.Writer().Tell();
    history_.WriteInteger(0);
  }
  if (++ship_types_ > kMaxCount) TooMany(history_, ship_types_, "ship types");
  history_.WriteShipType(ship_type);
}

void GchHistoryWriter::End() {
  WriteHead();
  EndBlock();
  FillCount(turns_at_, turns_, "turns");
  // The file carries this count even when there are no ship types.
  if (!ship_types_begun_) {
    history_.WriteInteger(0);
  } else {
    FillCount(ship_types_at_, ship_types_, "ship types");
  }
}

void GchHistoryWriter::FillCount(uint64_t offset, int64_t count,
                                 std::string_view what) {
  if (count > kMaxCount) TooMany(history_, count, what);
  if (count == 0) return;  // the placeholder holds it already
  OutFile& out = history_.Writer();
  const uint64_t end = out.Tell();
  out.Seek(offset);
  history_.WriteInteger(static_cast<int16_t>(count));
  // Back to the end, or the next write would overwrite what follows the count.
  out.Seek(end);
}

}  // namespace annals
