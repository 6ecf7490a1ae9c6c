#ifndef HISTORY_HISTORY_SOURCE_H_
#define HISTORY_HISTORY_SOURCE_H_

// A whole history read from any of the five forms into a HistorySink: the
// entry point of the programs that take every form (the summary, the
// exporter, the atlas).
//
// What each form holds (a field a form lacks is delivered as its record's
// default and must not be shown as a value):
//   gch  Communicator file: game and race names, every field of every
//        record, reals at 80-bit precision.
//   gvh  GalaxyView file: races and planets; no relations (always "P"), no
//        Full, no planet numbers (-1), no Producing, Capital, Materials or
//        Colonists; no ship types; reals at single precision.
//   dbf  the three tables: every field, reals as the cells' two decimals,
//        texts cut to the column widths.
//   bin  binary history: races (values in hundredths, turns modulo 256),
//        planets and ship types.
//   txt  text reports: races only, from the "Status of Players" tables;
//        the game and race names of each title line.

#include <string_view>

#include "records/history_sink.h"

namespace annals {

enum class HistoryForm { kGch, kGvh, kDbf, kBin, kTxt };

// The form's word as the programs take it ("gch", "gvh", "dbf", "bin",
// "txt").
std::string_view HistoryFormWord(HistoryForm form);

// Whether the form's reader, for a sink that declines planets, passes
// over them checking all that reading them checks and tells the sink how
// many (HistorySink::PassedPlanets): the Communicator file. (The
// GalaxyView reader passes over them unchecked.)
bool PassesPlanetCounts(HistoryForm form);

// What a table or a binary history file that ends inside a record is
// taken for. A history file that ends early is always a short read. The
// strict reading (kRefused) also refuses text reports with a race line
// that cannot be read or no title line (report/txt_reader.h).
enum class CutRecords {
  kDropped,  // the records before the cut, as the old programs read it
  kRefused,  // damage: run-time error 100 at the file and its size, before
             // anything is read
};

// Reads the whole history at `path` (a file, or for dbf and bin a folder;
// DOS-style paths and case-blind lookup as everywhere) into `sink`. Errors
// end the program as the form's reader ends it.
void ReadHistory(HistoryForm form, std::string_view path, HistorySink& sink,
                 CutRecords cut = CutRecords::kDropped);

}  // namespace annals

#endif  // HISTORY_HISTORY_SOURCE_H_
