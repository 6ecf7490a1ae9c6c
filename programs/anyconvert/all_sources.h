#ifndef ANYCONVERT_ALL_SOURCES_H_
#define ANYCONVERT_ALL_SOURCES_H_

// Where annconvert meets its sources: finding them and reading them as one
// history into the target's writer. Nothing else of the program knows how
// the sources are read.
//
// The SOURCE operands are read as one history by the frame of the programs
// of our own (sources/history_sources.h): any form, a folder of report
// files, standard input, several sources merged turn by turn, with the
// strict reading: a source that turns out damaged is said as far as it
// was read, and nothing of it is taken (the target is then left as it
// was).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "records/history_sink.h"
#include "sources/history_sources.h"
#include "sources/source_options.h"

namespace annals {

struct ConvertSourceOptions {
  std::vector<std::string> paths;  // the SOURCE operands, at least one
  // How they are read (--form, --codepage, --verbose, --deleted); the
  // player annconvert names is its own (--player: a name the target holds
  // where the sources have none), so `read.player` stays empty.
  SourceOptions read;
};

// The sources found, and how their names are read.
struct AllSources {
  std::unique_ptr<HistorySources> reading;
  NameDecoder names;
  // Whether the sources name the game and the player.
  bool hold_names = false;
  // Every file the run reads, as the user's paths.
  std::vector<std::string> files;
  // What was read, for people: "game/gcomm.his".
  std::string description;
};

// Finds every source of `options` and chooses how names are read; nullopt
// after the message on `err` (exit code 1) when a source cannot be found
// or its form told. A form word or a code page not known are usage errors.
std::optional<AllSources> FindAllSources(std::string_view program,
                                         OutStream& err,
                                         const ConvertSourceOptions& options);

// Reads the sources whole, as one history, into `sink` (End comes once,
// after the last record), as `plan` says; false after the message (on the
// stream FindAllSources was given) when one cannot be read to its end.
// `summary` is fed by the same reading.
bool ReadAllSources(AllSources& sources, const ReadPlan& plan,
                    HistorySink& sink, HistorySummary& summary);

}  // namespace annals

#endif  // ANYCONVERT_ALL_SOURCES_H_
