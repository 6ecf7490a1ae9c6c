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
  const TableNames names(arguments->target);

  const CodePage* page = TargetCodePage();

  GchHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  for (const std::string* table :
       {&names.races, &names.planets, &names.ship_types}) {
    RefuseSourceAsTarget(*table, "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, names, page);

  TableWriter writer(tables);
  ReadGchHistory(history, writer);
  CloseTargetTables(tables, names);
  history.Close();
  return 0;
}

}  // namespace annals
