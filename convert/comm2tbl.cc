/*
 * Converts a history file into a set of database tables: ReadGchHistory reads the open source and
 * hands its content to a TableWriter over the newly created tables.
 */
#include "convert/comm2tbl.h"

#include "comm/gch_history.h"
#include "comm/gch_reader.h"
#include "common/fatal.h"
#include "convert/converter_args.h"
#include "convert/table_order.h"
#include "dbase/history_tables.h"
#include "dbase/table_writer.h"

namespace annals {

int Comm2TblMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "COMM2TBL", kComm2TblUsage, out);
  if (!arguments) return kHelpExitCode;

  // Resolved before a file is opened, so an unknown code page ends the run early.
  const CodePage* page = TargetCodePage();

  GchHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  // The source is compared with the table paths before CreateTargetTables runs, while nothing has
  // been created yet.
  for (std::string_view table :
       {HistoryTables::kRaceTableName, HistoryTables::kPlanetTableName,
        HistoryTables::kShipTypeTableName}) {
    RefuseSourceAsTarget(HistoryTables::TablePath(arguments->target, table),
                         "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, page);

  TableWriter writer(tables);
  ReadGchHistory(history, writer);
  CloseTables(tables);
  history.Close();
  return 0;
}

}  // namespace annals
