/*
 * Hands ConvertToTables the reader ReadGchHistory and the name and usage line that the help output
 * shows.
 */
#include "convert/comm2tbl.h"

#include "comm/gch_history.h"
#include "comm/gch_reader.h"
#include "convert/tables_target.h"

namespace annals {

int Comm2TblMain(std::span<const std::string> args, OutStream& out) {
  return ConvertToTables<GchHistory>(args, "COMM2TBL", kComm2TblUsage, out,
                                     ReadGchHistory);
}

}  // namespace annals
