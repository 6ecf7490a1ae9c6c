#include "report/txt_reader.h"

#include <string>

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

}  // namespace

void ReadTxtHistory(TxtHistory& text, HistorySink& sink) {
  bool in_turn = false;
  RaceRecord race;
  std::string skipped;
  // Only a line holding one of these can be a title or a heading.
  while (text.ReadWordsOfLineWith("Report", "Status")) {
    const WordList& words = text.Words();
    if (IsTitle(words)) {
      sink.Names(words.WordAt(6), words.WordAt(1));
      sink.Turn(static_cast<int16_t>(words.IntegerAt(8)));
      in_turn = true;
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
      text.ReadRace(race);
      sink.Race(race);
    }
  }
  sink.End();
}

}  // namespace annals
