/*
 * Converts a GalaxyView history into the three tables: ReadGvhHistory drives the reading and hands
 * what it finds to a TableWriter, which fills the tables.
 */
#include "convert/view2tbl.h"

#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "dbase/history_tables.h"
#include "dbase/table_writer.h"
#include "view/gvh_history.h"
#include "view/gvh_reader.h"

namespace annals {

int View2TblMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "VIEW2TBL", kView2TblUsage, out);
  if (!arguments) return kHelpExitCode;

  const CodePage* page = TargetCodePage();

  GvhHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  for (std::string_view table :
       {HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
        HistoryTables::kShipTypeTableName}) {
    // The loop tests each table name before CreateTargetTables, so a clash is refused before any
    // table is begun.
    RefuseSourceAsTarget(HistoryTables::TablePath(arguments->target, table),
                         "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, page);

  TableWriter writer(tables);
  ReadGvhHistory(history, writer);
  // The new tables replace old ones only here, after the whole history was read.
  CloseTables(tables);
  history.Close();
  return 0;
}

}  // namespace annals
