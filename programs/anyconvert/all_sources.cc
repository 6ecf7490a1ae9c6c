/*
 * Joins annconvert to HistorySources: FindAllSources finds the sources and gathers what is known
 * of them, and ReadAllSources then feeds their records to the target's writer and the summary in
 * one pass.
 */
#include "anyconvert/all_sources.h"

#include "common/program.h"
#include "history/tool_source.h"

namespace annals {

std::optional<AllSources> FindAllSources(std::string_view program,
                                         OutStream& err,
                                         const ConvertSourceOptions& options) {
  auto reading = std::make_unique<HistorySources>(program, err, options.read);
  if (!reading->Find(options.paths)) return std::nullopt;
  AllSources all;
  all.names = reading->ChooseNames();
  all.hold_names = ContentsOf(reading->Shown()).names;
  all.files = reading->Files();
  all.description = reading->Shown().files;
  // Moved last, since `reading` is empty afterwards and the lines above still use it.
  all.reading = std::move(reading);
  return all;
}

bool ReadAllSources(AllSources& sources, const ReadPlan& plan,
                    HistorySink& sink, HistorySummary& summary) {
  TeeSink both(summary, sink);
  return sources.reading->Read(plan, both, summary, sources.names);
}

}  // namespace annals
