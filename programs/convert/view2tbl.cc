/*
 * Runs the shared conversion into tables for GvhHistory, with ReadGvhHistory as the function that
 * feeds the rows.
 */
#include "convert/view2tbl.h"

#include "convert/tables_target.h"
#include "view/gvh_history.h"
#include "view/gvh_reader.h"

namespace annals {

int View2TblMain(std::span<const std::string> args, OutStream& out) {
  return ConvertToTables<GvhHistory>(args, "VIEW2TBL", kView2TblUsage, out,
                                     ReadGvhHistory);
}

}  // namespace annals
