/*
 * Looks up values by key, first guessing that keys return in the order they were kept, then
 * probing a hash table of positions. Find and Keep both move last_, which sets the next guess.
 */
#include "dbase/place_memo.h"

#include <algorithm>

namespace annals {

size_t PlaceMemo::Hash(const Key& key) {
  uint64_t h = 0;
  for (uint64_t cell : key.cells) h = (h ^ cell) * 0x9E3779B97F4A7C15u;
  // Find and Index mask off all but the low bits, so high ones are folded in.
  return static_cast<size_t>(h ^ (h >> 29));
}

const PlaceMemo::Values* PlaceMemo::Find(const Key& key) {
  const size_t next = last_ + 1;
  if (next < places_.size() && places_[next].key == key) {
    last_ = next;
    return &places_[next].values;
  }
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  // Ends at a free slot, since Keep leaves at least half free.
  for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    const int32_t at = slots_[i];
    if (at < 0) return nullptr;
    if (places_[static_cast<size_t>(at)].key == key) {
      last_ = static_cast<size_t>(at);
      return &places_[last_].values;
    }
  }
}

bool PlaceMemo::Keep(const Key& key, const Values& values) {
  if (places_.size() >= kMaxPlaces) return false;
  // This may move places_, invalidating pointers Find returned earlier.
  Place& place = places_.emplace_back();
  place.key = key;
  std::copy(std::begin(values), std::end(values), place.values);
  last_ = places_.size() - 1;
  if (2 * places_.size() > slots_.size()) {
    size_t slots = std::max<size_t>(1024, slots_.size());
    while (2 * places_.size() > slots) slots *= 2;
    // The 513th place makes 1026 > 1024, so 2048 slots are refilled under the wider mask.
    slots_.assign(slots, -1);
    for (size_t i = 0; i < places_.size(); ++i) Index(i);
  } else {
    Index(last_);
  }
  return true;
}

void PlaceMemo::Index(size_t place) {
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(places_[place].key) & mask;
  while (slots_[i] >= 0) i = (i + 1) & mask;
  slots_[i] = static_cast<int32_t>(place);
}

void PlaceMemo::Clear() {
  places_.clear();
  slots_.clear();
  last_ = 0;
}

}  // namespace annals
