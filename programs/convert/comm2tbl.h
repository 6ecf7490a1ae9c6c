#ifndef CONVERT_COMM2TBL_H_
#define CONVERT_COMM2TBL_H_

// COMM2TBL: builds the three history tables of one directory from a
// Communicator history file.
//
//   COMM2TBL [<gch_name> [<dbf_dir>]]
//
// The file is streamed from front to back and every record becomes one row
// of its table, in file order (turn blocks are neither sorted nor merged);
// every race and planet row carries the turn number of its block. The game
// and race names are read and dropped.
//
// The source is opened first, so a missing history file ends the run before
// any table is touched. Tables that cannot be created end the run with
// their run-time error before a turn is read. The new tables replace the
// old ones only when the whole file was read: a file cut short or holding a
// value of the wrong kind leaves existing tables as they were.
//
// Names go into the tables as the history's bytes. When the environment
// variable ANNALS_CODEPAGE names a code page, the tables are marked as
// holding names in it: their language byte (byte 29) is the page's and a
// .cpg file beside each names it (see HistoryTables); a name no page has
// ends the run before anything is opened, exit code 1.

#include <span>
#include <string>

#include "common/out_stream.h"

namespace annals {

inline constexpr std::string_view kComm2TblUsage =
    "Usage: COMM2TBL [<gch_name> [<dbf_dir>]]";

int Comm2TblMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CONVERT_COMM2TBL_H_
