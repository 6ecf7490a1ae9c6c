#include "anyconvert/all_sources.h"

#include "common/program.h"
#include "history/tool_source.h"

namespace annals {

std::optional<AllSources> FindAllSources(std::string_view program,
                                         OutStream& err,
                                         const SourceOptions& options) {
  if (options.paths.size() > 1) {
    UsageError("more than one source given: this build reads one SOURCE");
  }
  std::optional<HistorySourcePath> found =
      FindHistorySource(program, err, options.paths[0], options.form);
  if (!found) return std::nullopt;
  AllSources all;
  all.names =
      ChooseNames(program, err, *found, options.codepage, options.verbose);
  all.hold_names = ContentsOf(*found).names;
  all.files = SourceFiles(*found);
  all.description = found->files;
  all.sources.push_back(std::move(*found));
  return all;
}

bool ReadAllSources(std::string_view program, OutStream& err,
                    AllSources& sources, const ReadPlan& plan,
                    HistorySink& sink, HistorySummary& summary, bool verbose) {
  TeeSink both(summary, sink);
  MailRun mail{&sources.names, verbose};
  for (const HistorySourcePath& source : sources.sources) {
    if (!ReadSource(program, err, source, plan, both, summary, &mail)) {
      return false;
    }
  }
  return true;
}

}  // namespace annals
