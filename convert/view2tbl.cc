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
  const TableNames names(arguments->target);

  const CodePage* page = TargetCodePage();

  GvhHistory history;
  history.OpenRead(arguments->source);
  const std::string sources[] = {history.FileName()};
  for (const std::string* table :
       {&names.races, &names.planets, &names.ship_types}) {
    RefuseSourceAsTarget(*table, "Table", sources, "history file");
  }
  HistoryTables tables;
  CreateTargetTables(tables, arguments->target, names, page);

  TableWriter writer(tables);
  ReadGvhHistory(history, writer);
  CloseTargetTables(tables, names);
  history.Close();
  return 0;
}

}  // namespace annals
