#ifndef CONVERT_REPORT_CONVERTERS_H_
#define CONVERT_REPORT_CONVERTERS_H_

// COMM2REP and VIEW2REP: print a Communicator or a GalaxyView history file
// as plain-text turn reports.
//
//   COMM2REP [<gch_name> [<txt_name>]]
//   VIEW2REP [<gvh_name> [<txt_name>]]
//
// The history is streamed in file order and every record is printed as soon
// as it is read; the reports follow the order of the source.
//   COMM2REP turn = title, planet sections, players' table
//            then, once, the ship type sections
//   VIEW2REP turn = title, players' table, planet sections
// A Communicator file names the player's race and the game in its title
// lines; a GalaxyView file names neither, so its titles read "Unknown".
//
// Contract. The history is opened before the report is created, so a
// missing or unreadable history ends the run with its run-time error and
// leaves an existing report file untouched. An empty target (absent or "-")
// prints on standard output, buffered; a failing write to it is run-time
// error 101. A report file is written as it goes: a history that turns out
// damaged (cut short: run-time error 100; a value of the wrong kind: "Error
// in input file", exit code 1) leaves the report written so far. A report
// file that is the history file itself (under any name) is refused before
// it is touched, since creating it would empty the history being read.

#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

inline constexpr std::string_view kComm2RepUsage =
    "Usage: COMM2REP [<gch_name> [<txt_name>]]";
inline constexpr std::string_view kView2RepUsage =
    "Usage: VIEW2REP [<gvh_name> [<txt_name>]]";

int Comm2RepMain(std::span<const std::string> args, OutStream& out);
int View2RepMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CONVERT_REPORT_CONVERTERS_H_
