#ifndef HISTORY_GAME_FACTS_H_
#define HISTORY_GAME_FACTS_H_

// The facts of one game as one flat row of named values: the row of the
// exporter's table games, the games of JSON Lines and of the delimited
// tables, and the lines of anninfo --games. Names are those of anninfo's
// JSON object where it has them ("game", "race", "form", "files", ...),
// flattened where it nests them ("first_turn" for turns.first):
//
//   id                      the game's number in its database (1, 2, ...)
//   game, race              the game's and the player's names (null where
//                           the form lacks them)
//   form, description       "gch", "Communicator history file"
//   files                   the files read, one entry per source
//   names_read_as           how the names were read ("names read as ...")
//   codepage                the code page of the names; null under the
//                           default rule, which takes each name as UTF-8
//                           where valid and as CP437 otherwise
//   precision               of the form's reals: extended, double, single
//   turns, first_turn, last_turn, missing_turns, missing ("5, 7-9")
//   races                   races seen in all
//   min_races_per_turn, max_races_per_turn
//   min_planets_per_turn, max_planets_per_turn   (null: no planets)
//   ship_types              (null: the form, or the folder, has none)
//   decimals, values_read_as_zero   (null: the form keeps its precision)
//   largest_by_population, largest_by_planets    the race of the last turn
//                           with the most population, with the most
//                           planets (the first of equals; null: no race)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "records/history_sink.h"

namespace annals {

enum class FactKind { kInteger, kText, kTexts };

struct GameFactColumn {
  std::string_view name;
  FactKind kind;
};

inline constexpr GameFactColumn kGameFactColumns[] = {
    {"id", FactKind::kInteger},
    {"game", FactKind::kText},
    {"race", FactKind::kText},
    {"form", FactKind::kText},
    {"description", FactKind::kText},
    {"files", FactKind::kTexts},
    {"names_read_as", FactKind::kText},
    {"codepage", FactKind::kText},
    {"precision", FactKind::kText},
    {"turns", FactKind::kInteger},
    {"first_turn", FactKind::kInteger},
    {"last_turn", FactKind::kInteger},
    {"missing_turns", FactKind::kInteger},
    {"missing", FactKind::kText},
    {"races", FactKind::kInteger},
    {"min_races_per_turn", FactKind::kInteger},
    {"max_races_per_turn", FactKind::kInteger},
    {"min_planets_per_turn", FactKind::kInteger},
    {"max_planets_per_turn", FactKind::kInteger},
    {"ship_types", FactKind::kInteger},
    {"decimals", FactKind::kInteger},
    {"values_read_as_zero", FactKind::kInteger},
    {"largest_by_population", FactKind::kText},
    {"largest_by_planets", FactKind::kText},
};
inline constexpr size_t kGameFactCount = std::size(kGameFactColumns);

// The place of the fact `name`, known when compiling.
consteval size_t FactIndex(std::string_view name) {
  size_t i = 0;
  while (kGameFactColumns[i].name != name) ++i;  // beyond: not a constant
  return i;
}

// One value: null, or an integer, a text (UTF-8), or texts, as its
// column's kind says.
struct FactValue {
  bool null = true;
  int64_t integer = 0;
  std::string text;
  std::vector<std::string> texts;
};

// "extended", "double", "single": the fact precision.
std::string_view PrecisionWord(RealPrecision precision);

// The texts of a kTexts fact as one text: "a, b".
std::string JoinedTexts(const std::vector<std::string>& texts);

using GameFacts = std::array<FactValue, kGameFactCount>;

// The largest race of the last turn, by population and by planets, from
// the race records of the turn with the highest number (all its blocks).
class LargestRaces : public HistorySink {
 public:
  void Turn(int16_t turn) override { turn_ = turn; }
  void Race(const RaceRecord& race) override;

  // The names as stored (bytes of the source's code page); nullopt when no
  // race was seen.
  const std::optional<std::string>& ByPopulation() const {
    return by_population_;
  }
  const std::optional<std::string>& ByPlanets() const { return by_planets_; }

 private:
  int16_t turn_ = 0;
  bool seen_ = false;
  int16_t last_ = 0;
  ExtendedReal population_ = 0;
  int32_t planets_ = 0;
  std::optional<std::string> by_population_;
  std::optional<std::string> by_planets_;
};

// The facts of the game read from `source` (the summary complete), its
// names decoded by `names`, numbered `id`.
GameFacts FactsOfGame(int64_t id, const HistorySummary& summary,
                      const LargestRaces& largest,
                      const HistorySourcePath& source, NameDecoder& names);

// The facts as one JSON object (no line end); `files` an array.
std::string GameFactsJson(const GameFacts& facts);

// The games as one JSON array, an object each, and a LF.
std::string GamesJson(const std::vector<GameFacts>& games);

// The games as a table for people, a line each after a line of headings,
// LF-ended:
//   Game       Player   Turns              Races  Planets  Largest by
//   population  Largest by planets
// the turns as "12: 3-14" and with gaps "10: 3-14 but 5, 7-9"; the planets
// a turn as "40" or "38 to 40"; a game without a name shown by its files,
// a fact the form lacks as "-".
std::string GamesTable(const std::vector<GameFacts>& games);

}  // namespace annals

#endif  // HISTORY_GAME_FACTS_H_
