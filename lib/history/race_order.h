#ifndef HISTORY_RACE_ORDER_H_
#define HISTORY_RACE_ORDER_H_

// The numbers of the races of a history, which give their colours
// (common/race_colour.h) in every picture of the suite: the player's race
// (the race of the first title) is race 0 where the history names it, the
// others follow in the order the history first names them (a planet's
// owner, a race's record, a ship type's owner). A race is its name as
// decoded: names whose bytes read as the same text are one race.
//
// A program feeds the names in the order it reads them: the titles' races
// (Title), the start of each turn (Turn), then every name of a race the
// records hold (Number).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/codepage.h"

namespace annals {

class RaceOrder {
 public:
  // Whether a title's race is the player's now: only before the first turn
  // (the names of the first title count).
  bool TitleCounts() const { return !turn_seen_; }
  // The race of a title (UTF-8, or bytes as below): numbered while
  // TitleCounts(), when it names one.
  void Title(std::string_view text);
  void Title(std::string_view bytes, NameDecoder& names);
  // A turn begins.
  void Turn() { turn_seen_ = true; }

  // The number of the race named `text` (UTF-8), given at its first naming.
  size_t Number(std::string_view text);
  // The same for a name as the history holds it, decoded by `names` only
  // the first time these bytes come.
  size_t Number(std::string_view bytes, NameDecoder& names);

  // The number of the race named `text`, nullopt when none was numbered.
  std::optional<size_t> Find(std::string_view text) const;

  // How many races were numbered, and the name of race `race`.
  size_t size() const { return names_.size(); }
  const std::string& Name(size_t race) const { return names_[race]; }

 private:
  // Finds a std::string key by a string_view, without a copy.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  using TextMap =
      std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;

  bool turn_seen_ = false;
  std::vector<std::string> names_;  // in number order
  TextMap by_text_;
  TextMap by_bytes_;
};

}  // namespace annals

#endif  // HISTORY_RACE_ORDER_H_
