#ifndef SOURCES_HISTORY_SOURCES_H_
#define SOURCES_HISTORY_SOURCES_H_

// The SOURCE operands of a program of our own read as one history: the
// frame that anninfo, annexport and annatlas read through.
//
// One part (source_parts.h) that is not text reports is read straight
// into the program's sink, as a single source always was. Several parts,
// or text reports (which may hold a report twice), are read through the
// spool (turn_spool.h): each part once, then the turns merged in
// ascending order. The more exact form wins a record held twice: the
// Communicator file, then the tables, then the GalaxyView file, then the
// binary history, then text reports; then the later part on the command
// line; within a part the later copy, standard error telling of each
// turn a part holds twice. Parts of two games (two game names) are
// refused before anything is handed on. The player's race is that of
// --player, else of the first part (by that order) that names it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/history_summary.h"
#include "history/summary_text.h"
#include "history/tool_source.h"
#include "records/history_sink.h"
#include "sources/source_options.h"
#include "sources/source_parts.h"

namespace annals {

class HistorySources {
 public:
  // Messages go to `err` as "PROGRAM: text".
  HistorySources(std::string_view program, OutStream& err,
                 const SourceOptions& options);

  // Finds the parts of the operands (at least one); false after the
  // message. With --verbose, a folder read in one of the forms it holds
  // is said ("anninfo: game/: read as a Communicator history file; not
  // read: binary history").
  bool Find(std::span<const std::string> operands,
            std::span<const HistoryForm> taken = kEveryForm);

  // The source as a summary names it: the one operand's; for several, the
  // most exact part's form and path, the operands' files joined by "; ".
  const HistorySourcePath& Shown() const { return shown_; }
  // The precision the history's reals are shown with: that of the most
  // exact part's form, whose records win.
  RealPrecision Precision() const;
  // Each operand as a summary names it.
  const std::vector<HistorySourcePath>& ShownOperands() const {
    return shown_operands_;
  }
  // What a summary tells beyond Shown: the operands when several, what a
  // folder holds that was not read.
  SourcesRead Described() const;
  // The files read without the folders they are in, for a page that may
  // be mailed to others: "gcomm.his; races.dbf, planets.dbf, shiptypes.dbf",
  // a folder of report files by its own name ("rep/: 12 files").
  std::string FilesWithoutFolders() const;
  const SourceParts& Parts() const { return parts_; }
  // Every file the run reads (for a target that is one of them).
  std::vector<std::string> Files() const { return parts_.Files(); }

  // The run's decoder of names (ChooseNames), from the most exact part.
  NameDecoder ChooseNames() const;

  // Reads the whole history into `sink`, `progress` told what a damaged
  // part needs for its message and given the notes of the parts; false
  // after the message. `names` decodes the names of mail and of messages.
  // Rows of tables marked deleted are read as --deleted says.
  bool Read(const ReadPlan& plan, HistorySink& sink, HistorySummary& progress,
            NameDecoder& names);

  // What the mail held, when the one operand is mail; else null.
  const MailTally* Tally() const;

 private:
  bool ReadSpooled(const ReadPlan& plan, HistorySink& sink,
                   HistorySummary& progress, NameDecoder& names);
  // `progress` is a HistorySummary or a ReadProgress.
  template <typename Progress>
  bool ReadPart(const SourcePart& part, const ReadPlan& plan, HistorySink& sink,
                Progress& progress, NameDecoder& names, bool again = false);
  size_t MostExactPart() const;

  std::string program_;
  OutStream& err_;
  SourceOptions options_;
  SourceParts parts_;
  HistorySourcePath shown_;
  std::vector<HistorySourcePath> shown_operands_;
  MailTally tally_;
};

// The order of the forms by exactness, higher for the more exact: the
// Communicator file keeps 80-bit reals and whole texts, the tables two
// decimals and texts cut to their columns, the GalaxyView file single
// precision and no numbers, the binary history hundredths and turns
// modulo 256, the reports what they show.
int FormExactness(HistoryForm form);

}  // namespace annals

#endif  // SOURCES_HISTORY_SOURCES_H_
