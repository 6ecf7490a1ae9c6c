#ifndef REPORT_TXT_READER_H_
#define REPORT_TXT_READER_H_

// Text turn reports read whole into a HistorySink: the title lines, the
// race lines of the "Status of Players" tables, the planets and the ship
// types, in the layout report/txt_history.h writes.
//
//   title line    word 2..5 "Report for Galaxy PLUS", word 7 "Turn":
//                 word 1 the race's name, word 6 the game's, word 8 the
//                 turn; gives Names and opens a turn block
//   players table a line whose words 1..3 are "Status of Players", empty
//                 lines, the column line, then race lines up to an empty
//                 line or the end of the text, each a Race
//   planets       "Uninhabited Planets" or "OWNER Planets" (the owner is
//                 the text before " Planets", blanks and all, never
//                 quoted), empty lines, the column line "# X Y N S R $ M"
//                 or "# X Y N S P I R P $ M C", then planet lines up to a
//                 line without words: 8 fields an unowned planet, 12 one of
//                 the heading's owner (of a race named "Uninhabited" under
//                 the heading of unowned planets), each a Planet
//   ship types    "OWNER Ship Types", empty lines, "N D A W S C", then ship
//                 type lines up to a line without words
// A heading whose next line with words is not its column line is no
// heading: that line is looked at as any other. Blanks and tabs around and
// between words do not matter; a line ends at CR, LF or CR LF.
//
// Values: a number "-" is a negative value the report cannot show: read as
// 0 and counted (ReadNotes); a planet number "-" is no number (ID -1); a
// name "-" is no name, and "\"-\"" the name "-". A turn block's planets are
// counted by PlanetCount where its races begin, when they came before
// them, else at the block's end. The ship types of all the reports come
// after the last block, each owner and name once (the first shown: a text
// holding several reports repeats them).
//
// Everything else is passed over, as are the tables before the first title
// line (they belong to no turn). A turn may come again or go back: the
// blocks come in the text's order. A plan that wants neither planets nor
// ship types is read as the lister reads: only titles and players' tables
// are looked at, the lines between found by a scan of the read buffer.

#include "records/history_sink.h"
#include "report/txt_history.h"

namespace annals {

// Reads `text`, opened with OpenRead, to its end, then calls End. With
// `strict`, a race line with fewer than 10 words or whose number words
// (2 to 8, 10) are not numbers ends the program ("line 12: ..."), and so
// do a planet or ship type line of another number of fields or with a
// value that is no number, planets after the players' table of a turn
// whose planets came before it, and a text without a title line ("not a
// file of turn reports"), exit code 1; otherwise such a line is read as
// the lister reads it (a planet or ship type line passed over). The values
// shown as "-" are counted into `notes` when given.
void ReadTxtHistory(TxtHistory& text, const ReadPlan& plan, HistorySink& sink,
                    bool strict = false, ReadNotes* notes = nullptr);

}  // namespace annals

#endif  // REPORT_TXT_READER_H_
