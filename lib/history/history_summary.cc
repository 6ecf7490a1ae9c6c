/*
 * Turns the stream of sink calls into counters per turn and turn ranges per race. Turn picks the
 * slot that the planet and race calls after it add to, so a record belongs to whichever turn was
 * begun last. End then walks the slots in ascending order for the first and last turn and the
 * extremes; before it, those getters and the missing turns give zero or nothing.
 */
#include "history/history_summary.h"

#include <algorithm>

#include "dbase/history_tables.h"

namespace annals {
namespace {

// Adds `turn` to the ascending, disjoint, non-adjacent `ranges`; false
// when it was already in one.
bool AddTurn(std::vector<TurnRange>& ranges, int32_t turn) {
  if (!ranges.empty()) {
    TurnRange& back = ranges.back();
    if (turn >= back.first && turn <= back.last) return false;
    // Ascending turns end here or at the append below, without a search.
    if (turn == back.last + 1) {
      back.last = turn;
      return true;
    }
  }
  if (ranges.empty() || turn > ranges.back().last) {
    ranges.push_back({turn, turn});
    return true;
  }
  // Out of order: the first range that ends at or after turn - 1.
  auto it = std::lower_bound(
      ranges.begin(), ranges.end(), turn,
      [](const TurnRange& r, int32_t t) { return r.last < t - 1; });
  // A range is always found: turn lies below the last one. For 13 among 10-12 and 14 it is 10-12.
  if (it->first <= turn && turn <= it->last) return false;
  if (it->last == turn - 1) {
    it->last = turn;
    auto next = it + 1;
    // 13 has closed the gap between 10-12 and 14: they become 10-14, or two ranges would touch.
    if (next != ranges.end() && next->first == turn + 1) {
      it->last = next->last;
      ranges.erase(next);
    }
  } else if (it->first == turn + 1) {
    // No range ends at turn - 1, or the search would have stopped there, so nothing joins on the
    // left.
    it->first = turn;
  } else {
    ranges.insert(it, {turn, turn});
  }
  return true;
}

}  // namespace

HistorySummary::HistorySummary()
    : races_per_turn_(new int32_t[kTurnSlots]()),
      planets_per_turn_(new int32_t[kTurnSlots]()),
      seen_(kTurnSlots, false) {}

HistorySummary::~HistorySummary() = default;

void HistorySummary::Names(std::string_view game_name,
                           std::string_view race_name) {
  // A form without the game's name gives none with the player's race.
  if (!game_name_ && !game_name.empty()) game_name_ = std::string(game_name);
  // Unlike the game's name, an empty race name is taken too and then stays.
  if (!race_name_) race_name_ = std::string(race_name);
}

void HistorySummary::Turn(int16_t turn) {
  in_turn_ = true;
  block_planets_ = 0;
  turn_ = turn;
  seen_[Slot(turn)] = true;
}

void HistorySummary::Planet(const PlanetRecord&) {
  ++block_planets_;
  ++planet_records_;
  ++planets_per_turn_[Slot(turn_)];
}

void HistorySummary::PlanetCount(int32_t count) {
  // The planets of the block not handed over, passed over by the plan.
  const int32_t passed = count - block_planets_;
  // With 3 planets handed over and a count of 10, 7 are added; the same count told again adds
  // none.
  block_planets_ = count;
  if (passed <= 0) return;
  planet_records_ += passed;
  planets_per_turn_[Slot(turn_)] += passed;
}

void HistorySummary::Race(const RaceRecord& race) {
  ++race_records_;
  ++races_per_turn_[Slot(turn_)];
  std::string_view name = race.Name.View();
  // The new index is the size before the push, so races_ and race_turns_ must grow together.
  auto [it, added] = race_index_.try_emplace(std::string(name), races_.size());
  if (added) {
    races_.push_back({std::string(name), turn_, turn_, 0});
    race_turns_.emplace_back();
  }
  RaceSpan& span = races_[it->second];
  if (AddTurn(race_turns_[it->second], turn_)) {
    ++span.turns;
    span.first = std::min(span.first, turn_);
    span.last = std::max(span.last, turn_);
  }
}

void HistorySummary::ShipType(const ShipTypeRecord&) { ++ship_types_; }

std::optional<int16_t> HistorySummary::CurrentTurn() const {
  if (!in_turn_) return std::nullopt;
  return turn_;
}

void HistorySummary::End() {
  complete_ = true;
  CountTurns();
}

void HistorySummary::CountTurns() {
  turn_count_ = 0;
  for (size_t slot = 0; slot < kTurnSlots; ++slot) {
    if (!seen_[slot]) continue;
    // Undoes Slot: 32766 gives -2, 32773 gives 5.
    int16_t turn = static_cast<int16_t>(static_cast<uint16_t>(slot ^ 0x8000u));
    int32_t races = races_per_turn_[slot];
    int32_t planets = planets_per_turn_[slot];
    // The first seen turn sets the minima, which would otherwise stay at their initial 0.
    if (turn_count_ == 0) {
      first_turn_ = turn;
      min_races_ = max_races_ = races;
      min_planets_ = max_planets_ = planets;
    }
    last_turn_ = turn;
    ++turn_count_;
    min_races_ = std::min(min_races_, races);
    max_races_ = std::max(max_races_, races);
    min_planets_ = std::min(min_planets_, planets);
    max_planets_ = std::max(max_planets_, planets);
  }
}

std::vector<TurnRange> HistorySummary::MissingTurns() const {
  std::vector<TurnRange> missing;
  if (turn_count_ == 0) return missing;
  bool in_run = false;
  int32_t run_start = 0;
  // The counter is wider than a turn number, so the loop also ends when the last turn is 32767.
  for (int32_t turn = first_turn_; turn <= last_turn_; ++turn) {
    bool seen = seen_[Slot(static_cast<int16_t>(turn))];
    if (!seen && !in_run) {
      in_run = true;
      run_start = turn;
    }
    if (seen && in_run) {
      missing.push_back({run_start, turn - 1});
      in_run = false;
    }
  }
  // No run is left open, as the last turn is a seen one.
  return missing;
}

int32_t HistorySummary::MissingCount() const {
  if (turn_count_ == 0) return 0;
  return last_turn_ - first_turn_ + 1 - turn_count_;
}

}  // namespace annals
