#include "report/txt_reader.h"

#include <string>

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

[[noreturn]] void LineError(const TxtHistory& text, std::string_view what) {
  std::string line = "line " + std::to_string(text.LineNumber()) + ": ";
  line += what;
  FailWith(kExitFailure, line, FaultSide::kSource);
}

// A race line of the strict reading: every field there, every number one.
// A negative value is written "-".
void CheckRaceLine(const TxtHistory& text) {
  const WordList& words = text.Words();
  if (words.Count() < kRaceWords) {
    LineError(text, "a race line of " + std::to_string(words.Count()) +
                        " fields, where " + std::to_string(kRaceWords) +
                        " or " + std::to_string(kRaceWords + 1) +
                        " are wanted");
  }
  for (int k : {2, 3, 4, 5, 6, 7, 8, 10}) {
    std::string_view word = words.WordAt(k);
    ExtendedReal real = 0;
    int32_t integer = 0;
    bool number = word == "-" || (k == 8 ? ReadInteger(word, &integer)
                                         : ReadReal(word, &real));
    if (!number) {
      LineError(text, "field " + std::to_string(k) + " of the race line, " +
                          QuotedInput(word) + ", is not a number");
    }
  }
}

}  // namespace

void ReadTxtHistory(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
                    bool strict) {
  if (strict) text.CountLines();
  bool titled = false;
  bool in_turn = false;
  RaceRecord race;
  std::string skipped;
  // Only a line holding one of these can be a title or a heading.
  while (text.ReadWordsOfLineWith("Report", "Status")) {
    const WordList& words = text.Words();
    if (IsTitle(words)) {
      sink.Names(words.WordAt(6), words.WordAt(1));
      sink.Turn(static_cast<int16_t>(words.IntegerAt(8)));
      if (plan.planets != ReadPlan::Planets::kNone) sink.PlanetCount(0);
      in_turn = true;
      titled = true;
      continue;
    }
    if (!in_turn || !IsPlayersHeading(words)) continue;
    // Empty lines up to the column line, and the column line itself.
    bool column_line = false;
    while (!column_line && text.ReadLine(skipped)) {
      column_line = !skipped.empty();
    }
    if (!column_line) break;
    sink.BeginRaces();
    while (text.ReadWords() && !text.Words().Line().empty()) {
      if (strict) CheckRaceLine(text);
      text.ReadRace(race);
      sink.Race(race);
    }
  }
  if (strict && !titled)
    FailWith(kExitFailure, "not a file of turn reports", FaultSide::kSource);
  sink.End();
}

}  // namespace annals
