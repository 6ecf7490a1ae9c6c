#ifndef CONVERT_VIEW2TBL_H_
#define CONVERT_VIEW2TBL_H_

// VIEW2TBL: builds the three history tables of one directory from a
// GalaxyView history file.
//
//   VIEW2TBL [<gvh_name> [<dbf_dir>]]
//
// The file is streamed from front to back and every race and planet record
// becomes one row of its table, in file order (turn blocks are neither
// sorted nor merged), carrying the turn number of its block. The file holds
// less than a row: every race row has "P" in "Relations" and a blank
// "Full"; every planet row has -1 in "ID", a blank "Producing" and zero
// stocks. A GalaxyView file has no ship types, so "shiptypes.dbf" is always
// written without rows.
//
// The source is opened first, so a missing history file ends the run before
// any table is touched. Tables that cannot be created end the run with
// their run-time error before a turn is read. The new tables replace the
// old ones only when the whole file was read: a file cut short or referring
// outside its tables leaves existing tables as they were.
//
// Names go into the tables as the history's bytes. When the environment
// variable ANNALS_CODEPAGE names a code page, the tables are marked as
// holding names in it: their language byte (byte 29) is the page's and a
// .cpg file beside each names it (see HistoryTables); a name no page has
// ends the run before anything is opened, exit code 1.

#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

inline constexpr std::string_view kView2TblUsage =
    "Usage: VIEW2TBL [<gvh_name> [<dbf_dir>]]";

int View2TblMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CONVERT_VIEW2TBL_H_
