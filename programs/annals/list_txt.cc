#include <unistd.h>

#include "annals/sources.h"
#include "common/program.h"
#include "report/txt_history.h"

namespace annals {

void ListTxt(const ListRequest& request, OutStream& out) {
  TxtHistory text;
  if (request.history_path.empty() && ::isatty(0) == 1) {
    // Nothing else tells a user at a terminal that annals waits for input.
    out.Flush();
    SayOnStandardError(kTerminalNotice);
  }
  text.OpenRead(request.history_path);
  text.Turn = -1;
  RaceRecord race;
  std::string skipped;
  // Only a line holding one of these can be a title or a heading.
  while (text.ReadWordsOfLineWith("Report", "Status")) {
    const WordList& words = text.Words();
    if (words.WordAt(2) == "Report" && words.WordAt(3) == "for" &&
        words.WordAt(4) == "Galaxy" && words.WordAt(5) == "PLUS" &&
        words.WordAt(7) == "Turn") {
      text.Turn = static_cast<int16_t>(words.IntegerAt(8));
      continue;
    }
    if (words.WordAt(1) != "Status" || words.WordAt(2) != "of" ||
        words.WordAt(3) != "Players" || !request.InRange(text.Turn)) {
      continue;
    }
    // Empty lines up to the column line, and the column line itself, are
    // passed over unsplit; the end of the text here ends the scan.
    bool column_line = false;
    while (!column_line && text.ReadLine(skipped)) {
      column_line = !skipped.empty();
    }
    if (!column_line) break;
    // The race lines, up to an empty line or the end of the text.
    while (text.ReadWords() && !text.Words().Line().empty()) {
      if (request.Matches(text.Turn, text.Words().WordAt(1))) {
        text.ReadRace(race);
        WriteRaceLine(out, text.Turn, race);
      }
    }
  }
  text.Close();
}

}  // namespace annals
