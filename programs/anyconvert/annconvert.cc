/*
 * Converts a history to another form. AnnconvertMain reads the options, chooses the target, finds
 * the sources and hands all three to a Conversion, whose Run picks one writer by the target's
 * form. Each writer is a sink that Read fills from the sources while the same records are counted
 * in a summary. The step that puts a target file in place (Close, CloseTables or Commit) comes
 * only after Read has returned true, so a source that fails part way leaves the old target
 * standing.
 */
#include "anyconvert/annconvert.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "anyconvert/all_sources.h"
#include "anyconvert/target.h"
#include "comm/gch_history.h"
#include "comm/gch_writer.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/new_file.h"
#include "common/path.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tool_args.h"
#include "dbase/history_tables.h"
#include "dbase/table_writer.h"
#include "history/history_summary.h"
#include "report/report_writer.h"
#include "report/txt_history.h"
#include "view/gvh_history.h"
#include "view/gvh_writer.h"

namespace annals {
namespace {

constexpr std::string_view kProgram = "annconvert";

constexpr std::string_view kHelp =
    "Usage: annconvert [-t gch|gvh|dbf|txt] [-o TARGET] [--game NAME]\n"
    "                  [--player NAME] [--form F] [--codepage NAME]\n"
    "                  [--verbose] [--deleted] [-q] SOURCE...\n"
    "Writes the history of SOURCE in another form: a Communicator file, a\n"
    "GalaxyView file, the dBase history tables or text turn reports, as the\n"
    "six converters write them. The target is replaced only after a\n"
    "complete run, so it may be the source itself.\n"
    "\n"
    "SOURCE is a Communicator file, a GalaxyView file, a folder of the\n"
    "tables or of a binary history, or text turn reports (a file of them,\n"
    "or mail holding them); its form is found from its content.\n"
    "\n"
    "  -t, --to FORM      write FORM: gch, gvh, dbf or txt (default: the\n"
    "                     form of an existing TARGET, else the one its name\n"
    "                     says: *.his a Communicator file, gv.his a\n"
    "                     GalaxyView file, a folder or a name ending in /\n"
    "                     the tables, *.txt reports)\n"
    "  -o, --output TARGET  write to TARGET (default, or \"-\": reports on\n"
    "                     standard output)\n"
    "  --game NAME        the game's name, where the source has none\n"
    "  --player NAME      the player's race, where the source has none\n"
    "                     (both \"Unknown\" by default)\n"
    "  --form F           read SOURCE as form F: gch, gvh, dbf, bin or txt\n"
    "  --codepage NAME    the code page of the names (also --encoding; by\n"
    "                     default $ANNALS_CODEPAGE or a table's language\n"
    "                     byte); tables written are marked with it\n"
    "  --verbose          say on standard error what was read and written\n"
    "  --deleted          read the rows of dBase tables marked deleted (left\n"
    "                     out by default, and counted on standard error)\n"
    "  -q, --quiet        no progress line on a terminal\n"
    "  --help, --version\n";

struct Options {
  ConvertSourceOptions sources;
  std::string target_form;  // -t, empty: told from the target
  // Without -o the target is standard output, which takes text reports only.
  std::string output = "-";
  // Unset means the option was not given, and only then does Conversion fall back to kUnknownName;
  // an empty text would be kept.
  std::optional<std::string> game;
  std::optional<std::string> player;
};

// Reads the options; returns -1 to go on, else the exit code.
int ParseOptions(std::span<const std::string> args, Options& options,
                 OutStream& out) {
  ToolArgs arg(args);
  while (arg.Next()) {
    // Help and version end the parsing at once, so they work without a SOURCE and later arguments
    // are not looked at.
    if (arg.IsHelp()) {
      out.Write(kHelp);
      return 0;
    }
    if (arg.IsOperand()) {
      options.sources.paths.push_back(arg.Arg());
    } else if (arg.Is(0, "version")) {
      if (arg.FlagHasValue()) UsageError("--version takes no value");
      WriteToolVersion(kProgram, out);
      return 0;
    } else if (arg.Is('q', "quiet")) {
      if (arg.FlagHasValue()) UsageError("--quiet takes no value");
      QuietProgress();
    } else if (arg.Is('t', "to")) {
      if (!arg.Value(&options.target_form) || options.target_form.empty()) {
        UsageError(arg.Option() + " needs a form (gch, gvh, dbf or txt)");
      }
    } else if (arg.Is('o', "output")) {
      if (!arg.Value(&options.output) || options.output.empty()) {
        UsageError(arg.Option() + " needs a target (- for standard output)");
      }
    } else if (arg.Is(0, "game")) {
      if (!arg.Value(&options.game.emplace())) {
        UsageError("--game needs a name");
      }
    } else if (arg.Is(0, "player")) {
      if (!arg.Value(&options.player.emplace())) {
        UsageError("--player needs a name");
      }
    } else if (TakeSourceOption(arg, options.sources.read)) {
    } else {
      // TakeSourceOption stores what it recognizes, which is why its branch is empty; what comes
      // here matched no test above.
      UsageError("unknown option " + arg.Arg());
    }
  }
  if (options.sources.paths.empty()) UsageError("no source given");
  // 0 is already the exit code of --help and --version, so going on needs a value below it.
  return -1;
}

// A history file is put in place of its target after the run, which a
// pipe or a device cannot take.
void RefuseUnplaceable(const std::string& file, HistoryForm form) {
  // Everything but kOther passes, a path that does not exist yet included.
  if (KindOfHostPath(HostPathForWriting(file)) != HostKind::kOther) return;
  FailWith(kExitFailure,
           "cannot write " + file + ": not a regular file, where " +
               std::string(Facts(form).name) + " cannot be put",
           FaultSide::kTarget);
}

// Makes the missing folder of the tables, as `made` (removed again unless
// the run succeeds); the folder it is made in must exist.
void MakeFolder(const std::string& folder, NewFolder& made) {
  // Make gives 0 or a system error number. ENOENT has words of its own because it is the folder
  // above that is missing, not the one asked for.
  const int code = made.Make(HostPathForWriting(folder));
  if (code == 0) return;
  FailWith(kExitFailure,
           "cannot write " + folder + ": " +
               (code == ENOENT ? std::string("no such folder above it")
                               : SystemErrorReason(code)),
           FaultSide::kTarget);
}

// The run once the target is known and the sources found.
class Conversion {
 public:
  // Target, sources and stream are held by reference and must outlive the run; the two names are
  // copied, with the fallback settled here once for both writers that take them.
  Conversion(const Options& options, const ConvertTarget& target,
             AllSources& sources, OutStream& out)
      : target_(target),
        sources_(sources),
        out_(out),
        game_(options.game.value_or(std::string(kUnknownName))),
        player_(options.player.value_or(std::string(kUnknownName))) {}

  // False after the message when a source cannot be read; the target is
  // then left as it was.
  bool Run() {
    switch (target_.form) {
      case HistoryForm::kGch:
        return ToCommunicator();
      case HistoryForm::kGvh:
        return ToGalaxyView();
      case HistoryForm::kDbf:
        return ToTables();
      case HistoryForm::kTxt:
      case HistoryForm::kBin:
        break;
    }
    // Only text reports come here: ChooseTarget lets no kBin through, as it is not in
    // kTargetForms.
    return ToReports();
  }

  // What was written, for --verbose.
  const std::string& Written() const { return written_; }
  const HistorySummary& Summary() const { return summary_; }

 private:
  // Each target form calls this once, so summary_ counts one reading of the sources.
  bool Read(HistorySink& sink, const ReadPlan& plan = ReadPlan{}) {
    return ReadAllSources(sources_, plan, sink, summary_);
  }

  bool ToCommunicator() {
    // The name the messages show; Create works from target_.path itself.
    written_ = GchHistory::FileNameFor(target_.path);
    RefuseUnplaceable(written_, target_.form);
    GchHistory history;
    history.Create(target_.path);
    GchHistoryWriter writer(history, game_, player_);
    // Leaving before Close keeps the unfinished file from taking the target's place.
    if (!Read(writer)) return false;
    history.Close();
    return true;
  }

  bool ToGalaxyView() {
    written_ = GvhHistory::FileNameFor(target_.path);
    RefuseUnplaceable(written_, target_.form);
    GvhHistory history;
    history.Create(target_.path);
    // Unlike the Communicator writer, this one is not given the game's and the player's names.
    GvhHistoryWriter writer(history);
    // Of the planets only what the file keeps; no ship types.
    ReadPlan plan;
    plan.planet_details = false;
    plan.ship_types = false;
    if (!Read(writer, plan)) return false;
    history.Close();
    return true;
  }

  bool ToTables() {
    written_ = target_.path;
    NewFolder made;  // outlives the tables in it
    if (target_.new_folder) MakeFolder(target_.path, made);
    // The tables are marked with the page their names were chosen to be
    // read in, the same bytes as those of the source.
    const CodePage* page = sources_.names.Source() == CodePageSource::kDefault
                               ? nullptr
                               : sources_.names.Page();
    HistoryTables tables;
    // A page that came only from the default goes in as null, so it can be told from one that was
    // named or found.
    CreateTargetTables(tables, target_.path, page);
    TableWriter writer(tables);
    if (!Read(writer)) return false;
    CloseTables(tables);
    // The folder is kept only once the tables are closed, so a source that fails before that still
    // has `made` remove the folder it created.
    made.Keep();
    return true;
  }

  bool ToReports() {
    TxtHistory report;
    // An empty path is how ChooseTarget writes standard output.
    if (target_.path.empty()) {
      written_ = "standard output";
      report.Create("", out_);
      ReportWriter writer(report);
      writer.Names(game_, player_);
      if (!Read(writer)) {
        out_.Discard();  // the reports as far as they got are no history
        return false;
      }
      report.Close();
      return true;
    }
    written_ = target_.path;
    OutFile file;
    if (int code = file.TryCreate(target_.path); code != 0) {
      FailWith(kExitFailure,
               "cannot write " + target_.path + ": " +
                   CreateFailureReason(target_.path, code),
               FaultSide::kTarget);
    }
    OutFileStream stream(file);
    // The path stays empty here too: the report writes into the stream, and only `file` knows the
    // target.
    report.Create("", stream);
    ReportWriter writer(report);
    writer.Names(game_, player_);
    if (!Read(writer)) return false;
    // The report is finished before Commit, which puts the file under the target's name; returning
    // above without it leaves the old target.
    report.Close();
    file.Commit();
    return true;
  }

  const ConvertTarget& target_;
  AllSources& sources_;
  OutStream& out_;
  const std::string game_;
  const std::string player_;
  HistorySummary summary_;
  // Set by the target method that runs, before it reads; empty until Run is called.
  std::string written_;
};

// "wrote g.his (a Communicator history file) from game/gcomm.his: 12
// turns, 96 race records, 480 planet records, 6 ship types".
std::string WrittenLine(const Conversion& run, const ConvertTarget& target,
                        const AllSources& sources) {
  // The counts are filled by Run, so this line is right only after a Run that returned true.
  const HistorySummary& summary = run.Summary();
  return "wrote " + run.Written() + " (" +
         std::string(Facts(target.form).name) + ") from " +
         sources.description + ": " + std::to_string(summary.TurnCount()) +
         " turns, " + std::to_string(summary.RaceRecords()) +
         " race records, " + std::to_string(summary.PlanetRecords()) +
         " planet records, " + std::to_string(summary.ShipTypes()) +
         " ship types";
}

}  // namespace

// A const object at namespace scope is local to its file unless it was declared extern first; the
// declaration in annconvert.h is what lets annconvert_main.cc link to this one.
const Tool kAnnconvert = {kProgram, AnnconvertMain, "cannot write "};

int AnnconvertMain(std::span<const std::string> args, OutStream& out,
                   OutStream& err) {
  Options options;
  if (int code = ParseOptions(args, options, out); code >= 0) return code;
  // The target is settled before a source is looked for, so a wrong -t or -o is told first.
  const ConvertTarget target =
      ChooseTarget(options.output, options.target_form);
  std::optional<AllSources> sources =
      FindAllSources(kProgram, err, options.sources);
  // FindAllSources has written its message already, as has Run below; the exit code is all that is
  // left to give.
  if (!sources) return kExitFailure;
  Conversion run(options, target, *sources, out);
  if (!run.Run()) return kExitFailure;
  if (options.sources.read.verbose) {
    ToolMessage(err, kProgram, WrittenLine(run, target, *sources));
  }
  return 0;
}

}  // namespace annals
