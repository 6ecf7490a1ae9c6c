#ifndef REPORT_TXT_READER_H_
#define REPORT_TXT_READER_H_

// Text turn reports read whole into a HistorySink: what the lister reads of
// them, the title lines and the race lines of the "Status of Players"
// tables (planets and ship types are not read back).
//
//   title line    word 2..5 "Report for Galaxy PLUS", word 7 "Turn":
//                 word 1 the race's name, word 6 the game's, word 8 the
//                 turn; gives Names and opens a turn block
//   players table a line whose words 1..3 are "Status of Players", empty
//                 lines, the column line, then race lines up to an empty
//                 line or the end of the text, each a Race
// Everything else is passed over, as are the tables before the first title
// line (they belong to no turn). A turn may come again or go back: the
// blocks come in the text's order.

#include "records/history_sink.h"
#include "report/txt_history.h"

namespace annals {

// Reads `text`, opened with OpenRead, to its end, then calls End. With
// `strict`, a race line with fewer than 10 words or whose number words
// (2 to 8, 10) are not numbers ends the program ("line 12: ..."), and so
// does a text without a title line ("not a file of turn reports"), exit
// code 1; otherwise such a line is read as the lister reads it. The
// reports' planets are not read: each turn block gives a PlanetCount of 0
// (unless the plan does not look at planets).
void ReadTxtHistory(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
                    bool strict = false);

}  // namespace annals

#endif  // REPORT_TXT_READER_H_
