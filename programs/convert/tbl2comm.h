#ifndef CONVERT_TBL2COMM_H_
#define CONVERT_TBL2COMM_H_

// TBL2COMM: builds a Communicator history file from the three history
// tables of one directory.
//
//   TBL2COMM [<dbf_dir> [<gch_name>]]
//
// The tables hold neither the game's nor the player's race name, so both
// are written as "Unknown". The file groups races and planets by turn, in
// increasing turn order, each group's count ahead of its records: the race
// and planet tables are read twice (see convert/table_order.h), and a table
// whose rows are not in turn order is sorted by "Turn" in place. Ship types
// are copied in one pass, in table order.
//
// "races.dbf" and "planets.dbf" must open: a missing or unopenable one ends
// the run with its run-time error before the history file is created. The
// ship table is "shiptypes.dbf", or "shiptype.dbf" where that is missing
// (HistoryTables::OpenRead); a missing one reads as a table without rows,
// and a target that is the one read is refused. The new file is
// put in place of an existing one only at the end of a complete run.

#include <span>
#include <string>

#include "common/out_stream.h"

namespace annals {

inline constexpr std::string_view kTbl2CommUsage =
    "Usage: TBL2COMM [<dbf_dir> [<gch_name>]]";

int Tbl2CommMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CONVERT_TBL2COMM_H_
