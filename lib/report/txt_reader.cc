#include "report/txt_reader.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/fatal.h"
#include "common/message_text.h"
#include "common/numbers.h"

namespace annals {
namespace {

bool IsTitle(const WordList& words) {
  return words.WordAt(2) == "Report" && words.WordAt(3) == "for" &&
         words.WordAt(4) == "Galaxy" && words.WordAt(5) == "PLUS" &&
         words.WordAt(7) == "Turn";
}

bool IsPlayersHeading(const WordList& words) {
  return words.WordAt(1) == "Status" && words.WordAt(2) == "of" &&
         words.WordAt(3) == "Players";
}

// A race line's words: the name, six reals, the planets, the relation, the
// votes, and "*" when the race is full.
constexpr int kRaceWords = 10;
// A planet line's words: unowned (number, place, name, size, resources,
// capital, materials) and owned (also population, industry, production
// and colonists); a ship type's (name, drive, attacks, weapons, shields,
// cargo).
constexpr int kUnownedWords = 8;
constexpr int kOwnedWords = 12;
constexpr int kShipTypeWords = 6;

constexpr std::string_view kUnownedColumns[] = {"#", "X", "Y", "N",
                                                "S", "R", "$", "M"};
constexpr std::string_view kOwnedColumns[] = {"#", "X", "Y", "N", "S", "P",
                                              "I", "R", "P", "$", "M", "C"};
constexpr std::string_view kShipTypeColumns[] = {"N", "D", "A", "W", "S", "C"};

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return text;
}

// When `line` (its blanks and tabs around left out) is `owner`, blanks or
// tabs and the words of `suffix`, the owner as it stands, inner blanks and
// all; nullopt otherwise, also when there is no owner.
bool OwnerBefore(std::string_view line,
                 std::initializer_list<std::string_view> suffix,
                 std::string_view* owner) {
  line = Trimmed(line);
  for (auto word = std::rbegin(suffix); word != std::rend(suffix); ++word) {
    if (!line.ends_with(*word)) return false;
    line.remove_suffix(word->size());
    if (line.empty() || !IsSeparator(line.back())) return false;
    line = Trimmed(line);
  }
  if (line.empty()) return false;
  *owner = line;
  return true;
}

bool WordsAre(const WordList& words, std::span<const std::string_view> want) {
  if (words.Count() != static_cast<int>(want.size())) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    if (words.WordAt(static_cast<int>(i) + 1) != want[i]) return false;
  }
  return true;
}

enum class Section { kNone, kPlanets, kShipTypes };

class Reading {
 public:
  Reading(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
          bool strict, ReadNotes* notes)
      : text_(text),
        plan_(plan),
        sink_(sink),
        strict_(strict),
        notes_(notes != nullptr ? *notes : own_notes_) {}

  void Run();

 private:
  [[noreturn]] void LineError(std::string_view what) const {
    std::string line = "line " + std::to_string(text_.LineNumber()) + ": ";
    line += what;
    FailWith(kExitFailure, line, FaultSide::kSource);
  }
  [[noreturn]] void CheckCount(std::string_view kind, int count,
                               std::string_view wanted) const {
    LineError("a " + std::string(kind) + " line of " + std::to_string(count) +
              " fields, where " + std::string(wanted) + " are wanted");
  }
  [[noreturn]] void NotANumber(std::string_view kind, int k) const {
    LineError("field " + std::to_string(k) + " of the " + std::string(kind) +
              " line, " + QuotedInput(text_.Words().WordAt(k)) +
              ", is not a number");
  }
  // Word k of the current line as a real: a "-" is a negative value the
  // report cannot show, read as 0 and counted.
  ExtendedReal Real(std::string_view kind, int k) {
    std::string_view word = text_.Words().WordAt(k);
    if (word == "-") {
      ++notes_.values_read_as_zero;
      return 0;
    }
    ExtendedReal value = 0;
    if (!ReadReal(word, &value)) {
      if (strict_) NotANumber(kind, k);
      return 0;
    }
    return value;
  }
  // Word k as an integer, the low 16 bits kept; `dash` for a "-" (a planet
  // without a number, or a value read as 0 and counted).
  int16_t Integer(std::string_view kind, int k, bool dash_is_no_number) {
    std::string_view word = text_.Words().WordAt(k);
    if (word == "-") {
      if (dash_is_no_number) return -1;
      ++notes_.values_read_as_zero;
      return 0;
    }
    int32_t value = 0;
    if (!ReadInteger(word, &value)) {
      if (strict_) NotANumber(kind, k);
      return 0;
    }
    return static_cast<int16_t>(value);
  }
  // Word k as a name: "-" (unquoted) is no name.
  std::string_view Name(int k) const {
    const WordList& words = text_.Words();
    std::string_view word = words.WordAt(k);
    if (word == "-" && !words.QuotedAt(k)) return {};
    return word;
  }

  void OpenBlock(const WordList& title);
  void EndBlock();
  void ReadRaces();
  // The line in Words() is a section heading: `owner` set for one.
  Section HeadingOf(const WordList& words, std::string_view* owner) const;
  bool ColumnsFit(Section section) const;
  void PlanetLine();
  void ShipTypeLine();

  TxtHistory& text_;
  const ReadPlan& plan_;
  HistorySink& sink_;
  const bool strict_;
  ReadNotes own_notes_;
  ReadNotes& notes_;
  bool titled_ = false;
  bool in_turn_ = false;
  // The block's planets, whether their count was given (when its races
  // began after them), and whether its races have begun.
  int32_t block_planets_ = 0;
  bool planets_counted_ = false;
  bool races_begun_ = false;
  ShortString owner_;  // of the planets or ship types being read
  RaceRecord race_;
  PlanetRecord planet_;
  ShipTypeRecord ship_type_;
  std::string skipped_;
  // The ship types of every report, each owner and name once, in the order
  // they first come; handed over at the end.
  std::vector<ShipTypeRecord> ship_types_;
  std::unordered_set<std::string> ship_type_keys_;
  std::string key_;
};

void Reading::OpenBlock(const WordList& title) {
  EndBlock();
  sink_.Names(title.WordAt(6), title.WordAt(1));
  sink_.Turn(static_cast<int16_t>(title.IntegerAt(8)));
  in_turn_ = true;
  titled_ = true;
  block_planets_ = 0;
  planets_counted_ = false;
  races_begun_ = false;
}

void Reading::EndBlock() {
  if (!in_turn_) return;
  if (!planets_counted_ && plan_.planets != ReadPlan::Planets::kNone) {
    sink_.PlanetCount(block_planets_);
  }
  planets_counted_ = true;
}

void Reading::ReadRaces() {
  // Empty lines up to the column line, and the column line itself.
  bool column_line = false;
  while (!column_line && text_.ReadLine(skipped_)) {
    column_line = !skipped_.empty();
  }
  if (!column_line) return;
  // Planets that came before the races: their count comes here.
  if (block_planets_ > 0 && !planets_counted_) EndBlock();
  races_begun_ = true;
  sink_.BeginRaces();
  while (text_.ReadWords() && !text_.Words().Line().empty()) {
    const WordList& words = text_.Words();
    if (strict_ && words.Count() < kRaceWords) {
      CheckCount(
          "race", words.Count(),
          std::to_string(kRaceWords) + " or " + std::to_string(kRaceWords + 1));
    }
    TxtHistory::ReadRace(words, race_);
    // The values again, checked and their "-" counted.
    for (int k : {2, 3, 4, 5, 6, 7, 8, 10}) {
      if (k == 8) {
        Integer("race", k, false);
      } else {
        Real("race", k);
      }
    }
    sink_.Race(race_);
  }
}

Section Reading::HeadingOf(const WordList& words,
                           std::string_view* owner) const {
  if (words.Count() < 2) return Section::kNone;
  std::string_view last = words.WordAt(words.Count());
  if (last == "Planets") {
    if (words.Count() == 2 && words.WordAt(1) == kUninhabited &&
        !words.QuotedAt(1)) {
      *owner = {};
      return Section::kPlanets;
    }
    return OwnerBefore(words.Line(), {"Planets"}, owner) ? Section::kPlanets
                                                         : Section::kNone;
  }
  if (last == "Types" && words.Count() >= 3 &&
      words.WordAt(words.Count() - 1) == "Ship") {
    return OwnerBefore(words.Line(), {"Ship", "Types"}, owner)
               ? Section::kShipTypes
               : Section::kNone;
  }
  return Section::kNone;
}

bool Reading::ColumnsFit(Section section) const {
  const WordList& words = text_.Words();
  if (section == Section::kShipTypes) {
    return WordsAre(words, kShipTypeColumns);
  }
  return WordsAre(words, kUnownedColumns) || WordsAre(words, kOwnedColumns);
}

void Reading::PlanetLine() {
  const WordList& words = text_.Words();
  const int count = words.Count();
  if (count != kUnownedWords && count != kOwnedWords) {
    if (strict_) {
      CheckCount("planet", count,
                 std::to_string(kUnownedWords) + " (unowned) or " +
                     std::to_string(kOwnedWords) + " (owned)");
    }
    return;
  }
  if (races_begun_ && planets_counted_) {
    // Planets before and after the races of one turn: its planets were
    // counted already.
    if (strict_) {
      LineError(
          "planets after the players' table of a turn whose planets came "
          "before it");
    }
    return;
  }
  constexpr std::string_view kind = "planet";
  PlanetRecord& p = planet_;
  const bool owned = count == kOwnedWords;
  p.ID = Integer(kind, 1, true);
  p.X = Real(kind, 2);
  p.Y = Real(kind, 3);
  p.Name = Name(4);
  p.Size = Real(kind, 5);
  int k = 6;
  if (owned) {
    p.Population = Real(kind, k++);
    p.Industry = Real(kind, k++);
  } else {
    p.Population = 0;
    p.Industry = 0;
  }
  p.Resources = Real(kind, k++);
  p.Producing = owned ? Name(k++) : std::string_view();
  p.Capital = Real(kind, k++);
  p.Materials = Real(kind, k++);
  p.Colonists = owned ? Real(kind, k++) : 0;
  // An owned planet under the heading of unowned ones is one of a race
  // named so: the writer gives it no heading of its own.
  p.Owner = owned ? (owner_.empty() ? kUninhabited : owner_.View())
                  : std::string_view();
  ++block_planets_;
  if (plan_.planets == ReadPlan::Planets::kRecords) sink_.Planet(p);
}

void Reading::ShipTypeLine() {
  const WordList& words = text_.Words();
  if (words.Count() != kShipTypeWords) {
    if (strict_) {
      CheckCount("ship type", words.Count(), std::to_string(kShipTypeWords));
    }
    return;
  }
  key_.assign(owner_.View());
  key_ += '\0';
  key_ += Name(1);
  if (!ship_type_keys_.insert(key_).second) return;  // shown before
  constexpr std::string_view kind = "ship type";
  ShipTypeRecord& s = ship_type_;
  s.Owner = owner_.View();
  s.Name = Name(1);
  s.Drive = Real(kind, 2);
  s.Attacks = Integer(kind, 3, false);
  s.Weapons = Real(kind, 4);
  s.Shields = Real(kind, 5);
  s.Cargo = Real(kind, 6);
  if (plan_.ship_types) ship_types_.push_back(s);
}

void Reading::Run() {
  if (strict_) text_.CountLines();
  // Without planets and ship types only the titles and the players' tables
  // are looked at: the lines that hold neither "Report" nor "Status" are
  // passed over unread.
  const bool sections =
      plan_.planets != ReadPlan::Planets::kNone || plan_.ship_types;
  bool pending = false;  // Words() holds a line not looked at yet
  for (;;) {
    if (!pending) {
      const bool got = sections && titled_
                           ? text_.ReadWords()
                           : text_.ReadWordsOfLineWith("Report", "Status");
      if (!got) break;
    }
    pending = false;
    const WordList& words = text_.Words();
    if (IsTitle(words)) {
      OpenBlock(words);
      continue;
    }
    if (!in_turn_) continue;
    if (IsPlayersHeading(words)) {
      ReadRaces();
      continue;
    }
    if (!sections) continue;
    std::string_view owner;
    const Section section = HeadingOf(words, &owner);
    if (section == Section::kNone) continue;
    owner_ = owner;
    // Empty lines, then the section's column line; any other line is
    // looked at as it stands.
    bool got;
    while ((got = text_.ReadWords()) && text_.Words().Line().empty()) {
    }
    if (!got) break;
    if (!ColumnsFit(section)) {
      pending = true;
      continue;
    }
    // Its lines, up to a line without words or the end of the text.
    while (text_.ReadWords() && text_.Words().Count() > 0) {
      if (IsTitle(text_.Words()) || IsPlayersHeading(text_.Words())) {
        pending = true;  // a report that follows without an empty line
        break;
      }
      if (section == Section::kPlanets) {
        PlanetLine();
      } else {
        ShipTypeLine();
      }
    }
  }
  EndBlock();
  if (strict_ && !titled_) {
    FailWith(kExitFailure, "not a file of turn reports", FaultSide::kSource);
  }
  for (const ShipTypeRecord& ship_type : ship_types_) sink_.ShipType(ship_type);
  sink_.End();
}

}  // namespace

void ReadTxtHistory(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
                    bool strict, ReadNotes* notes) {
  Reading(text, plan, sink, strict, notes).Run();
}

}  // namespace annals
