#ifndef CONVERT_TABLES_TARGET_H_
#define CONVERT_TABLES_TARGET_H_

// The run of a converter from a history file into the three tables
// (COMM2TBL, VIEW2TBL): the source opened first, so that a missing file
// ends the run before any table is touched; the tables refused when one of
// them is the source, then created; the whole history read into them; the
// tables closed, which puts them in place only after a whole read.

#include <span>
#include <string>
#include <string_view>

#include "common/fatal.h"
#include "common/out_stream.h"
#include "convert/converter_args.h"
#include "dbase/history_tables.h"
#include "dbase/table_writer.h"

namespace annals {

// Creates the tables of the directory `directory_path` after refusing any
// of them that is the file `source` being read, marked with `page` when
// there is one (see CreateTargetTables); then a code page file that would
// be written beside a table is refused in the same way.
void CreateTablesFrom(HistoryTables& tables, std::string_view directory_path,
                      const std::string& source, const CodePage* page);

// `History` opens with OpenRead(path), names its file with FileName() and
// is read whole into a sink by `read`.
template <typename History>
int ConvertToTables(std::span<const std::string> args,
                    std::string_view program_name, std::string_view usage,
                    OutStream& out,
                    void (*read)(History&, const ReadPlan&, HistorySink&)) {
  auto arguments = ReadConverterArguments(args, program_name, usage, out);
  if (!arguments) return kExitFailure;

  const CodePage* page = TargetCodePage();

  History history;
  history.OpenRead(arguments->source);
  HistoryTables tables;
  CreateTablesFrom(tables, arguments->target, history.FileName(), page);

  TableWriter writer(tables);
  read(history, ReadPlan{}, writer);
  CloseTables(tables);
  history.Close();
  return 0;
}

}  // namespace annals

#endif  // CONVERT_TABLES_TARGET_H_
