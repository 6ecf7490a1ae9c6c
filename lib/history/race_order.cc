/*
 * Gives each race its position in names_ as its number, found again through by_text_ for decoded
 * names and through by_bytes_ for stored ones.
 */
#include "history/race_order.h"

#include <utility>

namespace annals {

void RaceOrder::Title(std::string_view text) {
  if (TitleCounts() && !text.empty()) Number(text);
}

void RaceOrder::Title(std::string_view bytes, NameDecoder& names) {
  if (TitleCounts() && !bytes.empty()) Number(bytes, names);
}

size_t RaceOrder::Number(std::string_view text) {
  if (auto it = by_text_.find(text); it != by_text_.end()) return it->second;
  size_t race = names_.size();
  names_.emplace_back(text);
  by_text_.emplace(std::string(text), race);
  return race;
}

size_t RaceOrder::Number(std::string_view bytes, NameDecoder& names) {
  if (auto it = by_bytes_.find(bytes); it != by_bytes_.end()) {
    return it->second;
  }
  // The text overload finds or makes the number, so a second spelling in bytes gets the number of
  // the first.
  size_t race = Number(names.Decode(bytes));
  by_bytes_.emplace(std::string(bytes), race);
  return race;
}

std::optional<size_t> RaceOrder::Find(std::string_view text) const {
  auto it = by_text_.find(text);
  if (it == by_text_.end()) return std::nullopt;
  return it->second;
}

}  // namespace annals
