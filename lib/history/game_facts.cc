/*
 * Turns what was read of one game into a flat row of named values, and writes such rows as JSON or
 * as an aligned text table. LargestRaces takes the race records as a sink while a history is read;
 * afterwards FactsOfGame combines its result with the summary, the facts of the source's form and
 * the name decoder. GameFactsJson walks the row in the order and by the kinds of the column table,
 * while GamesTable picks its seven columns by fact name. Both tell an absent fact from a zero or
 * an empty one by the value's null flag.
 */
#include "history/game_facts.h"

#include <algorithm>

#include "common/json_text.h"
#include "common/message_text.h"
#include "history/summary_text.h"

namespace annals {
std::string_view PrecisionWord(RealPrecision precision) {
  switch (precision) {
    case RealPrecision::kExtended:
      return "extended";
    case RealPrecision::kDouble:
      return "double";
    case RealPrecision::kSingle:
      return "single";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "";
}

std::string JoinedTexts(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += ", ";
    joined += text;
  }
  return joined;
}

// Turn() has to come before the races of its block, since turn_ is what places a record. The first
// race of a new highest turn replaces both leaders, even with smaller numbers, and later blocks of
// that same turn go on competing. With A (population 1, planets 7) and then C (2, 1) in turn 5, C
// leads by population and A by planets.
void LargestRaces::Race(const RaceRecord& race) {
  // last_ starts at 0, so without seen_ a first record of turn 0 would not count as a new highest
  // turn.
  if (!seen_ || turn_ > last_) {
    seen_ = true;
    last_ = turn_;
    population_ = race.Population;
    planets_ = race.Planets;
    by_population_ = race.Name.Str();
    by_planets_ = race.Name.Str();
    return;
  }
  if (turn_ < last_) return;
  // Strictly greater, here and for the planets, so that a tie keeps the race seen first.
  if (race.Population > population_) {
    population_ = race.Population;
    by_population_ = race.Name.Str();
  }
  if (race.Planets > planets_) {
    planets_ = race.Planets;
    by_planets_ = race.Name.Str();
  }
}

GameFacts FactsOfGame(int64_t id, const HistorySummary& summary,
                      const LargestRaces& largest,
                      const HistorySourcePath& source, NameDecoder& names) {
  GameFacts facts;
  // A FactValue starts out null, and these helpers clear the flag as they store; a fact that none
  // of the steps below sets therefore stays null.
  auto integer = [&](size_t i, int64_t value) {
    facts[i].null = false;
    facts[i].integer = value;
  };
  auto text = [&](size_t i, std::string value) {
    facts[i].null = false;
    facts[i].text = std::move(value);
  };
  auto name = [&](size_t i, const std::optional<std::string>& stored) {
    if (stored) text(i, names.Decode(*stored));
  };
  const FormFacts& form = Facts(source.form);
  const SourceContents contents = ContentsOf(source);
  integer(FactIndex("id"), id);
  name(FactIndex("game"), summary.GameName());
  name(FactIndex("race"), summary.RaceName());
  text(FactIndex("form"), std::string(form.word));
  text(FactIndex("description"), std::string(form.description));
  facts[FactIndex("files")].null = false;
  facts[FactIndex("files")].texts.push_back(ValidUtf8(source.files));
  text(FactIndex("names_read_as"), names.Choice());
  if (names.Page() != nullptr) {
    text(FactIndex("codepage"), std::string(names.Page()->Name()));
  }
  text(FactIndex("precision"), std::string(PrecisionWord(form.precision)));
  integer(FactIndex("turns"), summary.TurnCount());
  // Without turns there is no first or last one, so both facts stay null while the count is 0.
  if (summary.TurnCount() > 0) {
    integer(FactIndex("first_turn"), summary.FirstTurn());
    integer(FactIndex("last_turn"), summary.LastTurn());
  }
  integer(FactIndex("missing_turns"), summary.MissingCount());
  std::vector<TurnRange> missing = summary.MissingTurns();
  // Set in either case: a history without gaps has a text here, not null.
  text(FactIndex("missing"), missing.empty() ? "" : TurnRangesText(missing));
  integer(FactIndex("races"), static_cast<int64_t>(summary.Races().size()));
  integer(FactIndex("min_races_per_turn"), summary.MinRaces());
  integer(FactIndex("max_races_per_turn"), summary.MaxRaces());
  // Asked of the source rather than of its form, because a folder may lack a table that its form
  // could hold.
  if (contents.planets) {
    integer(FactIndex("min_planets_per_turn"), summary.MinPlanets());
    integer(FactIndex("max_planets_per_turn"), summary.MaxPlanets());
  }
  if (contents.ship_types) {
    integer(FactIndex("ship_types"), summary.ShipTypes());
  }
  // Of the forms, only txt has a number of decimals (2); for the others both facts stay null.
  if (form.decimals != kAllDecimals) {
    integer(FactIndex("decimals"), form.decimals);
    integer(FactIndex("values_read_as_zero"),
            summary.Notes().values_read_as_zero);
  }
  name(FactIndex("largest_by_population"), largest.ByPopulation());
  name(FactIndex("largest_by_planets"), largest.ByPlanets());
  return facts;
}

std::string GameFactsJson(const GameFacts& facts) {
  std::string out = "{";
  for (size_t i = 0; i < kGameFactCount; ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, kGameFactColumns[i].name);
    out += ':';
    const FactValue& value = facts[i];
    // Tested before the kind, so that an absent count is written as null and not as its default 0.
    if (value.null) {
      out += "null";
      continue;
    }
    switch (kGameFactColumns[i].kind) {
      case FactKind::kInteger:
        out += std::to_string(value.integer);
        break;
      case FactKind::kText:
        AppendJsonString(out, value.text);
        break;
      case FactKind::kTexts: {
        out += '[';
        for (size_t j = 0; j < value.texts.size(); ++j) {
          if (j > 0) out += ',';
          AppendJsonString(out, value.texts[j]);
        }
        out += ']';
        break;
      }
    }
  }
  out += '}';
  return out;
}

std::string GamesJson(const std::vector<GameFacts>& games) {
  std::string out = "[";
  for (size_t i = 0; i < games.size(); ++i) {
    // Written between objects only, so an empty list gives "[]" and a line end.
    if (i > 0) out += ",\n";
    out += GameFactsJson(games[i]);
  }
  out += "]\n";
  return out;
}

namespace {

// Characters of UTF-8 text (code points), as a terminal shows most.
size_t Width(std::string_view text) {
  size_t width = 0;
  for (char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: a letter stored as C3 A9
    // counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::string TextOr(const FactValue& value, std::string_view none = "-") {
  return value.null ? std::string(none) : EscapedLine(value.text);
}

std::string Range(const FactValue& low, const FactValue& high) {
  // Both ends are needed; a form without planets leaves them null.
  if (low.null || high.null) return "-";
  if (low.integer == high.integer) return std::to_string(low.integer);
  return std::to_string(low.integer) + " to " + std::to_string(high.integer);
}

}  // namespace

std::string GamesTable(const std::vector<GameFacts>& games) {
  constexpr size_t kColumns = 7;
  using Row = std::array<std::string, kColumns>;
  std::vector<Row> rows;
  rows.push_back({"Game", "Player", "Turns", "Races", "Planets",
                  "Largest by population", "Largest by planets"});
  for (const GameFacts& facts : games) {
    Row row;
    const FactValue& game = facts[FactIndex("game")];
    // A game without a name is shown by its files, so that its line can still be told from the
    // others.
    row[0] = game.null
                 ? EscapedLine(JoinedTexts(facts[FactIndex("files")].texts))
                 : EscapedLine(game.text);
    row[1] = TextOr(facts[FactIndex("race")]);
    const int64_t turns = facts[FactIndex("turns")].integer;
    row[2] = std::to_string(turns);
    // The first and last turn are null when no turn was read, so only the count is shown then.
    // Turns 3, 5, 7 and 8 give "4: 3-8 but 4, 6", and turn 1 alone gives "1: 1".
    if (turns > 0) {
      row[2] += ": " + std::to_string(facts[FactIndex("first_turn")].integer);
      if (facts[FactIndex("last_turn")].integer !=
          facts[FactIndex("first_turn")].integer) {
        row[2] += "-" + std::to_string(facts[FactIndex("last_turn")].integer);
      }
      if (facts[FactIndex("missing_turns")].integer > 0) {
        row[2] += " but " + facts[FactIndex("missing")].text;
      }
    }
    row[3] = std::to_string(facts[FactIndex("races")].integer);
    row[4] = Range(facts[FactIndex("min_planets_per_turn")],
                   facts[FactIndex("max_planets_per_turn")]);
    row[5] = TextOr(facts[FactIndex("largest_by_population")]);
    row[6] = TextOr(facts[FactIndex("largest_by_planets")]);
    rows.push_back(std::move(row));
  }
  std::array<size_t, kColumns> widths = {};
  for (const Row& row : rows) {
    for (size_t i = 0; i < kColumns; ++i) {
      // The heading row is measured too, so a column is at least as wide as its heading.
      widths[i] = std::max(widths[i], Width(row[i]));
    }
  }
  // Counts to the right, names to the left.
  constexpr bool kRight[kColumns] = {false, false, false, true,
                                     false, false, false};
  std::string out;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      if (i > 0) line += "  ";
      // widths[i] is the largest width in this column, so the unsigned subtraction cannot wrap.
      std::string pad(widths[i] - Width(row[i]), ' ');
      line += kRight[i] ? pad + row[i] : row[i] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace annals
