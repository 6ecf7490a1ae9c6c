#ifndef HISTORY_HISTORY_SUMMARY_H_
#define HISTORY_HISTORY_SUMMARY_H_

// What a history holds, gathered in one pass as a HistorySink: the game's
// and the player's names where the form has them, the turns (first, last,
// how many, which are missing between them), the races and planets a turn
// (smallest and largest count), the ship types, and every race with the
// first and last turn it is seen in and in how many turns, in the order of
// first appearance. The summary of anninfo, the game table of the
// exporter's database and the atlas's facts all come from here.
//
// Memory: a fixed table over the 16-bit turn numbers, and one entry per
// race name; nothing grows with the number of turns or records.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/detect_form.h"
#include "history/history_source.h"
#include "records/history_sink.h"

namespace annals {

// A run of turns with none between first and last: 7..9.
struct TurnRange {
  int32_t first;
  int32_t last;
};

struct RaceSpan {
  std::string name;  // as stored (bytes of the source's code page)
  int16_t first = 0;
  int16_t last = 0;
  int32_t turns = 0;  // turns it is seen in (each turn counted once)
};

class HistorySummary : public HistorySink {
 public:
  // Planets are counted as they come and by each block's count, so that
  // the summary may be read with a plan that passes over them
  // (ReadPlan::Planets::kCounted).
  HistorySummary();
  ~HistorySummary();
  HistorySummary(const HistorySummary&) = delete;
  HistorySummary& operator=(const HistorySummary&) = delete;

  void Names(std::string_view game_name, std::string_view race_name) override;
  void Turn(int16_t turn) override;
  void Planet(const PlanetRecord& planet) override;
  void PlanetCount(int32_t count) override;
  void Race(const RaceRecord& race) override;
  void ShipType(const ShipTypeRecord& ship_type) override;
  // Counts the turns: the facts below are known from here on.
  void End() override;

  // Whether End came: the facts are of the whole source.
  bool Complete() const { return complete_; }
  // Names seen first (absent for forms without them).
  const std::optional<std::string>& GameName() const { return game_name_; }
  const std::optional<std::string>& RaceName() const { return race_name_; }

  // Distinct turn numbers seen, and the smallest and largest of them (0
  // when none).
  int32_t TurnCount() const { return turn_count_; }
  int16_t FirstTurn() const { return first_turn_; }
  int16_t LastTurn() const { return last_turn_; }
  // The turns between the first and the last that hold no turn block, as
  // ranges in ascending order.
  std::vector<TurnRange> MissingTurns() const;
  int32_t MissingCount() const;

  // Smallest and largest number of races and planets of one turn (all
  // blocks of one turn number added up); 0 when no turn.
  int32_t MinRaces() const { return min_races_; }
  int32_t MaxRaces() const { return max_races_; }
  int32_t MinPlanets() const { return min_planets_; }
  int32_t MaxPlanets() const { return max_planets_; }
  int64_t RaceRecords() const { return race_records_; }
  int64_t PlanetRecords() const { return planet_records_; }
  int64_t ShipTypes() const { return ship_types_; }
  // Every race by first appearance.
  const std::vector<RaceSpan>& Races() const { return races_; }

  // The turn of the block read last, for messages about a damaged source
  // (nullopt before the first turn).
  std::optional<int16_t> CurrentTurn() const;
  int64_t Records() const {
    return race_records_ + planet_records_ + ship_types_;
  }

  // What the reader told of the source beside the records (the values
  // text reports show as "-"): the reader counts into them as it reads,
  // given them by the frame (ReadSource), so they are whole by End.
  ReadNotes& Notes() { return notes_; }
  const ReadNotes& Notes() const { return notes_; }

 private:
  static constexpr int kTurnSlots = 65536;
  static size_t Slot(int16_t turn) {
    return static_cast<uint16_t>(turn) ^ 0x8000u;  // ascending order
  }
  void CountTurns();

  ReadNotes notes_;
  std::optional<std::string> game_name_;
  std::optional<std::string> race_name_;
  bool complete_ = false;
  int32_t block_planets_ = 0;  // planets handed over in this block
  bool in_turn_ = false;
  int16_t turn_ = 0;
  // Races and planets per turn number; a turn is seen when its slot of
  // seen_ is set.
  std::unique_ptr<int32_t[]> races_per_turn_;
  std::unique_ptr<int32_t[]> planets_per_turn_;
  std::vector<bool> seen_;
  int32_t turn_count_ = 0;
  int16_t first_turn_ = 0;
  int16_t last_turn_ = 0;
  int32_t min_races_ = 0, max_races_ = 0;
  int32_t min_planets_ = 0, max_planets_ = 0;
  int64_t race_records_ = 0;
  int64_t planet_records_ = 0;
  int64_t ship_types_ = 0;
  std::vector<RaceSpan> races_;
  // Name -> position in races_, and the turns each is seen in as
  // ascending ranges (one range for a race seen without a gap).
  std::unordered_map<std::string, size_t> race_index_;
  std::vector<std::vector<TurnRange>> race_turns_;
};

}  // namespace annals

#endif  // HISTORY_HISTORY_SUMMARY_H_
