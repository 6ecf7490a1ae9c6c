/*
 * Turns either of two kinds of history file into a text report. Both routines take the same path:
 * read the arguments, open the history, create the report, then let the reader drive a
 * ReportWriter, and close both. A fatal error on the way unwinds past the closing calls.
 */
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
  // The empty target is tested first, since standard output has no file name to compare. The
  // refusal must precede Create, which would otherwise be given the very file being read.
  if (!target.empty() && IsSameFile(history_name, target)) {
    std::string line = "Report file ";
    line += target;
    line += " is the history file being read";
    FailWith(kReportIsSourceExitCode, line);
  }
  report.Create(target, out);
}

}  // namespace

int Comm2RepMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "COMM2REP", kComm2RepUsage, out);
  if (!arguments) return kHelpExitCode;

  GchHistory history;
  history.OpenRead(arguments->source);
  TxtHistory report;
  // The history has to be open by now, because its FileName is what the target is checked against.
  CreateReport(report, arguments->target, history.FileName(), out);
  ReportWriter writer(report);
  ReadGchHistory(history, writer);
  report.Close();
  history.Close();
  return 0;
}

int View2RepMain(std::span<const std::string> args, OutStream& out) {
  auto arguments =
      ReadConverterArguments(args, "VIEW2REP", kView2RepUsage, out);
  if (!arguments) return kHelpExitCode;

  GvhHistory history;
  history.OpenRead(arguments->source);
  TxtHistory report;
  CreateReport(report, arguments->target, history.FileName(), out);
  ReportWriter writer(report);
  ReadGvhHistory(history, writer);
  report.Close();
  history.Close();
  return 0;
}

}  // namespace annals
