#include "atlas/annatlas.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "atlas/atlas_data.h"
#include "atlas/atlas_index.h"
#include "atlas/page.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/new_file.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tool_args.h"
#include "history/detect_form.h"
#include "history/history_summary.h"
#include "history/tool_source.h"
#include "sources/history_sources.h"
#include "sources/source_options.h"

namespace annals {
namespace {

constexpr std::string_view kProgram = "annatlas";

constexpr std::string_view kHelp[] = {
    "Usage: annatlas [--form F] [--codepage NAME] [--title TEXT] [-o FILE]",
    "                [--player NAME] [--verbose] [--deleted] [-q] SOURCE...",
    "       annatlas --games [--force] [OPTION...] -o DIR SOURCE...",
    "Writes the history at SOURCE as one self-contained HTML page: the map",
    "of the galaxy turn by turn, the races' standings and charts, the",
    "planets, the events and the ship types. With --games, each SOURCE is",
    "a game of its own: its page goes into DIR, and DIR/index.html links",
    "them all.",
    "",
    "  SOURCE             a Communicator file, a GalaxyView file, a folder",
    "                     of history tables or of a binary history, text",
    "                     turn reports (a file, a folder of them, mail)",
    "                     or - for standard input (the form is told from",
    "                     the content); several are read as one history",
    "  --form F           read SOURCE as gch, gvh, dbf, bin or txt",
    "  --codepage NAME    the code page of the names (also --encoding; by",
    "                     default $ANNALS_CODEPAGE, the tables' language",
    "                     byte, else UTF-8 where valid and CP437 otherwise)",
    "  --player NAME      the player's race, for sources that do not name it",
    "  --verbose          say on standard error how the names are read",
    "  --deleted          read the rows of dBase tables marked deleted (left",
    "                     out by default, and counted on standard error)",
    "  --title TEXT       the page's title (default: the game's name)",
    "  -o, --output FILE  write the page to FILE (default, or \"-\": standard",
    "                     output)",
    "  --games            one page per SOURCE into the folder -o names (made",
    "                     when missing), and index.html linking them; the",
    "                     index's title is --title (default: Galaxy atlases)",
    "  --force            with --games, replace files of DIR that annatlas",
    "                     did not write",
    "  -q, --quiet        no progress line on a terminal",
    "  --help, --version  print this text or the version and exit",
};

// Whether a map can be drawn from the planets of a form: it has them.
constexpr bool DrawsAMap(const FormFacts& facts) { return facts.planets; }

// Those forms, as --form names them.
constexpr size_t kMapFormCount =
    std::count_if(std::begin(kForms), std::end(kForms), DrawsAMap);
constexpr std::array<HistoryForm, kMapFormCount> kMapForms = [] {
  std::array<HistoryForm, kMapFormCount> forms{};
  size_t n = 0;
  for (const FormFacts& facts : kForms) {
    if (DrawsAMap(facts)) forms[n++] = facts.form;
  }
  return forms;
}();

struct Options {
  std::vector<std::string> sources;  // read as one history
  std::vector<std::string> games;    // --games: every source a game
  bool force = false;
  SourceOptions read;
  std::string title;
  std::string output;
};

// Reads the options; returns -1 to go on, else the exit code.
int ParseOptions(std::span<const std::string> args, Options& options,
                 OutStream& out) {
  std::vector<std::string> sources;
  bool games = false;
  ToolArgs arg(args);
  while (arg.Next()) {
    if (arg.IsHelp()) {
      for (std::string_view line : kHelp) {
        out.Write(line);
        out.Write("\n");
      }
      return 0;
    }
    if (arg.IsOperand()) {
      sources.push_back(arg.Arg());
    } else if (TakeSourceOption(arg, options.read)) {
    } else if (arg.Is(0, "games")) {
      if (arg.FlagHasValue()) UsageError("--games takes no value");
      games = true;
    } else if (arg.Is(0, "force")) {
      if (arg.FlagHasValue()) UsageError("--force takes no value");
      options.force = true;
    } else if (arg.Is(0, "version")) {
      if (arg.FlagHasValue()) UsageError("--version takes no value");
      WriteToolVersion(kProgram, out);
      return 0;
    } else if (arg.Is('q', "quiet")) {
      if (arg.FlagHasValue()) UsageError("--quiet takes no value");
      QuietProgress();
    } else if (arg.Is(0, "title")) {
      if (!arg.Value(&options.title)) UsageError("--title needs a text");
    } else if (arg.Is('o', "output")) {
      if (!arg.Value(&options.output) || options.output.empty()) {
        UsageError(arg.Option() + " needs a file name (- for standard output)");
      }
    } else {
      UsageError("unknown option " + arg.Arg());
    }
  }
  if (sources.empty()) UsageError("no source given");
  if (games) {
    if (options.output.empty() || options.output == "-") {
      UsageError("--games needs -o DIR, the folder of the pages");
    }
    options.games = sources;
  } else {
    if (options.force) UsageError("--force goes with --games");
  }
  options.sources = sources;
  return -1;
}

// A source the map cannot be drawn from: one without planets.
void RefuseMapless(std::string_view source, HistoryForm form) {
  const FormFacts& facts = Facts(form);
  if (DrawsAMap(facts)) return;
  FailWith(kExitFailure,
           std::string(source) + ": " + std::string(facts.name) +
               ", which hold no planets; give a Communicator file, a "
               "GalaxyView file, a folder of tables or of a binary "
               "history, or text turn reports",
           FaultSide::kSource);
}

// Reads the whole history into the sink (the summary told how far it got);
// false after the message when a source is damaged.
using ReadHistoryInto = std::function<bool(
    const ReadPlan& plan, HistorySink& sink, HistorySummary& summary)>;

// The page of the whole history on `page`, `source` naming what is read
// and `files` the same without its folders; false after the message when
// a source is damaged. `watcher`, when given, is fed the same history and
// shown the page's data at the end.
bool WritePage(const Options& options, const HistorySourcePath& source,
               std::string_view files, const ReadHistoryInto& read_history,
               NameDecoder& names, OutStream& page,
               PageWatcher* watcher = nullptr) {
  // Texts of the command line and of paths go into the page as UTF-8.
  const std::string title = ValidUtf8(options.title);
  WritePageHead(title.empty() ? "Galaxy atlas" : title, page);
  // What is read, without its folders: the page may be mailed to others.
  HistorySourcePath read = source;
  read.files = ValidUtf8(files);
  HistorySummary summary;
  AtlasData data(page, title, read, names, summary);
  TeeSink both(summary, data);
  HistorySink* sink = &both;
  std::optional<TeeSink> watched;
  if (watcher != nullptr) sink = &watched.emplace(both, *watcher);
  // A page of a damaged history would pass for the whole of it.
  if (!read_history(ReadPlan{}, *sink, summary)) return false;
  if (watcher != nullptr) watcher->Read(data, summary);
  WritePageTail(page);
  return true;
}

}  // namespace

const Tool kAnnatlas = {kProgram, AnnatlasMain, "cannot write "};

int AnnatlasMain(std::span<const std::string> args, OutStream& out,
                 OutStream& err) {
  Options options;
  if (int code = ParseOptions(args, options, out); code >= 0) return code;
  if (!options.games.empty()) {
    // Each game's page as a run of its own writes it, with no --title.
    Options page_options = options;
    page_options.title.clear();
    GamesRun run{options.games,         options.output, options.read.form,
                 options.read.codepage, options.title,  options.read.verbose,
                 options.force};
    return WriteGames(
        kProgram, run, kMapForms,
        [](std::string_view operand, const HistorySourcePath& source) {
          RefuseMapless(operand, source.form);
        },
        [&](const HistorySourcePath& source, NameDecoder& names,
            OutStream& page, PageWatcher& watcher, OutStream& messages) {
          // A game is one source, read as it stands.
          auto read = [&](const ReadPlan& plan, HistorySink& sink,
                          HistorySummary& summary) {
            ReadPlan with_deleted = plan;
            with_deleted.deleted_rows = options.read.deleted_rows;
            MailRun mail{&names, options.read.verbose};
            return ReadSource(kProgram, messages, source, with_deleted, sink,
                              summary, &mail);
          };
          return WritePage(page_options, source,
                           FilesWithoutFolder(source.files), read, names, page,
                           &watcher);
        },
        err);
  }
  HistorySources sources(kProgram, err, options.read);
  if (!sources.Find(options.sources, kMapForms)) return kExitFailure;
  for (const SourcePart& part : sources.Parts().Parts()) {
    RefuseMapless(sources.Parts().Operands()[part.operand].given,
                  part.source.form);
  }
  NameDecoder names = sources.ChooseNames();
  auto read = [&](const ReadPlan& plan, HistorySink& sink,
                  HistorySummary& summary) {
    return sources.Read(plan, sink, summary, names);
  };
  const std::string files = sources.FilesWithoutFolders();
  if (options.output.empty() || options.output == "-") {
    if (!WritePage(options, sources.Shown(), files, read, names, out)) {
      out.Discard();  // the page as far as it got is no page
      return kExitFailure;
    }
    out.Flush();
    GiveNameHint(kProgram, err, names);
    return 0;
  }
  // A page in place of a file it is made from would lose that history.
  if (std::optional<std::string> being_read =
          TargetBeingRead(sources.Files(), options.output)) {
    FailWith(kExitFailure,
             "cannot write " + options.output + ": " + *being_read,
             FaultSide::kTarget);
  }
  OutFile file;
  if (int code = file.TryCreate(options.output); code != 0) {
    FailWith(kExitFailure,
             "cannot write " + options.output + ": " +
                 CreateFailureReason(options.output, code),
             FaultSide::kTarget);
  }
  OutFileStream page(file);
  if (!WritePage(options, sources.Shown(), files, read, names, page)) {
    return kExitFailure;
  }
  page.Flush();
  file.Commit();
  GiveNameHint(kProgram, err, names);
  return 0;
}

}  // namespace annals
