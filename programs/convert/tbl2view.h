#ifndef CONVERT_TBL2VIEW_H_
#define CONVERT_TBL2VIEW_H_

// TBL2VIEW: builds a GalaxyView history file from the race and planet
// tables of one directory.
//
//   TBL2VIEW [<dbf_dir> [<gvh_name>]]
//
// The file's race name table and planet table come before the first turn,
// and its records are grouped by turn, in increasing turn order, each
// group's count ahead of its records: the race and planet tables are read
// twice (see convert/table_order.h). The first pass enters every race name
// and every planet into the file's tables; only the names of the race table
// are entered, so a planet whose owner has no race row is stored without
// owner. A name longer than the file's 20 characters (from a table with a
// wider "Name" column) is cut before it is entered or looked up, so a race
// and the planets it owns find their cut name. A table whose rows are not in
// turn order is sorted by "Turn" in place. Ship types have no place in the file
// and are not read.
//
// "races.dbf" and "planets.dbf" must open: a missing or unopenable one ends
// the run with its run-time error before the history file is created. More
// than 32767 race names, planets or turns, or rows in one turn, end the run
// with a message rather than a count that would not fit; so does a planet
// with a value beyond single precision, which no planet entry could match. The
// new file is put in place of an existing one only at the end of a complete
// run.

#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

inline constexpr std::string_view kTbl2ViewUsage =
    "Usage: TBL2VIEW [<dbf_dir> [<gvh_name>]]";

int Tbl2ViewMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // CONVERT_TBL2VIEW_H_
