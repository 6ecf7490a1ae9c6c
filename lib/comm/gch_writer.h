#ifndef COMM_GCH_WRITER_H_
#define COMM_GCH_WRITER_H_

// A Communicator file as the target of a whole history read from any form,
// in one pass: the file's grammar puts each count ahead of its records (the
// turns, each block's planets and races, the ship types), so a count is
// written as a placeholder where it goes and filled in once its records
// are written (the file is a new version of the target, which can be
// positioned). A block's planets go to the file as they come; its races,
// which the file puts after them, are held until the block ends, so that
// memory grows with the largest turn, never with the number of turns.
//
// The names at the head of the file are those of the first Names, or the
// defaults given, when the history brings none before its first turn.
// Blocks are written in the order they come, as they come. A count that a
// 16-bit integer cannot hold ends the run with a message, rather than have
// a wrong count written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comm/gch_history.h"
#include "records/history_sink.h"
#include "records/records.h"

namespace annals {

class GchHistoryWriter final : public HistorySink {
 public:
  // `history` created (GchHistory::Create), nothing written after its
  // header. `game_name` and `race_name` head the file when the history
  // names neither.
  GchHistoryWriter(GchHistory& history, std::string_view game_name,
                   std::string_view race_name);

  void Names(std::string_view game_name, std::string_view race_name) override;
  void Turn(int16_t turn) override;
  void Planet(const PlanetRecord& planet) override;
  void Race(const RaceRecord& race) override;
  void ShipType(const ShipTypeRecord& ship_type) override;
  // Writes what is held and fills in the counts; the caller then closes
  // the history, which puts it in place.
  void End() override;

 private:
  void WriteHead();
  void EndBlock();
  // The integer at `offset`, written before, set to `count` of `what`.
  void FillCount(uint64_t offset, int64_t count, std::string_view what);

  GchHistory& history_;
  ShortString game_name_;
  ShortString race_name_;
  bool head_written_ = false;
  uint64_t turns_at_ = 0;
  int64_t turns_ = 0;
  bool in_block_ = false;
  int16_t turn_ = 0;
  uint64_t planets_at_ = 0;
  int64_t planets_ = 0;
  std::vector<RaceRecord> races_;
  bool ship_types_begun_ = false;
  uint64_t ship_types_at_ = 0;
  int64_t ship_types_ = 0;
};

}  // namespace annals

#endif  // COMM_GCH_WRITER_H_
