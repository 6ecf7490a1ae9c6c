#include "convert/report_converters.h"

#include "comm/gch_history.h"
#include "comm/gch_reader.h"
#include "common/fatal.h"
#include "common/new_file.h"
#include "common/path.h"
#include "convert/converter_args.h"
#include "report/report_writer.h"
#include "report/txt_history.h"
#include "view/gvh_history.h"
#include "view/gvh_reader.h"

namespace annals {
namespace {

// Creates the report of the history already open as `history_name`: the
// file `target`, or standard output for the empty target.
void CreateReport(TxtHistory& report, std::string_view target,
                  std::string_view history_name, OutStream& out) {
  if (!target.empty() && IsSameFile(history_name, target)) {
    std::string line = "Report file ";
    line += target;
    line += " is the history file being read";
    FailWith(kExitFailure, line);
  }
  report.Create(target, out);
}

// The run of COMM2REP and VIEW2REP: the history opened first, then the
// report, the whole history read into it, the report closed (put in place
// only after a whole read).
template <typename History>
int ConvertToReport(std::span<const std::string> args,
                    std::string_view program_name, std::string_view usage,
                    OutStream& out,
                    void (*read)(History&, const ReadPlan&, HistorySink&)) {
  auto arguments = ReadConverterArguments(args, program_name, usage, out);
  if (!arguments) return kExitFailure;

  History history;
  history.OpenRead(arguments->source);
  TxtHistory report;
  CreateReport(report, arguments->target, history.FileName(), out);
  ReportWriter writer(report);
  read(history, ReadPlan{}, writer);
  report.Close();
  history.Close();
  return 0;
}

}  // namespace

int Comm2RepMain(std::span<const std::string> args, OutStream& out) {
  return ConvertToReport<GchHistory>(args, "COMM2REP", kComm2RepUsage, out,
                                     ReadGchHistory);
}

int View2RepMain(std::span<const std::string> args, OutStream& out) {
  return ConvertToReport<GvhHistory>(args, "VIEW2REP", kView2RepUsage, out,
                                     ReadGvhHistory);
}

}  // namespace annals
