/*
 * Reads game histories and prints the facts found in them as text or JSON, to standard output or
 * to a file. By default all sources are read as one history into one HistorySummary; with --games,
 * ShowGames treats each source as a game of its own and prints them together. Both ways check and
 * create the output file before the reading and commit it only when the complete text is written,
 * so a source that cannot be read leaves the file uncommitted.
 */
#include "info/anninfo.h"

#include <optional>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/host_file.h"
#include "common/new_file.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tool_args.h"
#include "history/game_facts.h"
#include "history/history_summary.h"
#include "history/summary_text.h"
#include "history/tool_source.h"
#include "sources/history_sources.h"
#include "sources/source_options.h"

namespace annals {
namespace {

constexpr std::string_view kProgram = "anninfo";

// The options listed here are parsed in AnninfoMain, partly by TakeSourceOption, so a change to
// either has to be made in the text too.
constexpr std::string_view kHelp =
    "Usage: anninfo [--form F] [--json] [-o FILE] [--codepage NAME] "
    "[--verbose]\n"
    "               [--player NAME] [--deleted] SOURCE...\n"
    "       anninfo --games [--json] [-o FILE] [OPTION...] SOURCE...\n"
    "Shows what a Galaxy PLUS history holds: its form and files, the game's\n"
    "and the player's names, the turns, races and planets a turn, the ship\n"
    "types, and every race with its first and last turn, named as annals\n"
    "takes it.\n"
    "\n"
    "SOURCE is a Communicator file (gcomm.his), a GalaxyView file (gv.his),\n"
    "a folder of the dBase tables or of a binary history, or text turn\n"
    "reports: a file of them, a folder of such files, or mail (a saved\n"
    "message, an mbox or a Maildir folder) holding them; - is standard\n"
    "input. Its form is found from its content. Several SOURCEs are read\n"
    "as one history, turn by turn.\n"
    "\n"
    "  --form F          read SOURCE as form F: gch, gvh, dbf, bin or txt\n"
    "  --games           each SOURCE a game: one line a game (game, player,\n"
    "                    turns, races, planets a turn, the largest race of\n"
    "                    the last turn by population and by planets), or\n"
    "                    with --json an array of one object a game\n"
    "  --json            print the facts as one JSON object\n"
    "  -o, --output FILE write the facts to FILE (- for standard output),\n"
    "                    replaced only after a complete run\n"
    "  -q, --quiet       no progress line on a terminal\n"
    "  --codepage NAME   the code page of the names (also --encoding; by\n"
    "                    default $ANNALS_CODEPAGE, a table's language byte\n"
    "                    or .cpg file, else UTF-8 where valid and CP437\n"
    "                    otherwise)\n"
    "  --player NAME     the player's race, for sources that do not name it\n"
    "  --verbose         say on standard error how the names are read\n"
    "  --deleted         read the rows of dBase tables marked deleted (left\n"
    "                    out by default, and counted on standard error)\n"
    "  --help, --version\n";

// A game of --games: its source and how its names are read.
struct Game {
  HistorySourcePath source;
  // Kept with its source, because it is needed twice: for the reading and, after the facts are
  // out, for the hint about the names.
  NameDecoder names;
};

// The facts of the game read whole, numbered `id`; nullopt after the
// message when it cannot be read. The one place that reads a game.
std::optional<GameFacts> ReadGameFacts(Game& game, int64_t id, bool verbose,
                                       bool deleted, OutStream& err) {
  // One read of the source fills both collectors through the tee. The summary is also handed to
  // ReadSource by itself, beside the sink.
  HistorySummary summary;
  LargestRaces largest;
  TeeSink both(summary, largest);
  // Planets are only counted: passed over where that finds the same damage.
  ReadPlan plan;
  plan.deleted_rows = deleted;
  if (Facts(game.source.form).checks_passed_planets) {
    plan.planets = ReadPlan::Planets::kCounted;
  }
  // Holds a pointer to the game's own decoder, not a copy, so the game has to stay in place during
  // the read.
  MailRun mail{&game.names, verbose};
  if (!ReadSource(kProgram, err, game.source, plan, both, summary, &mail)) {
    return std::nullopt;
  }
  return FactsOfGame(id, summary, largest, game.source, game.names);
}

// One line a game, or an array of their facts.
int ShowGames(const std::vector<std::string>& sources, const std::string& form,
              const std::optional<std::string>& codepage, bool verbose,
              bool deleted, bool json, const std::optional<std::string>& target,
              OutStream& out, OutStream& err) {
  // Two passes: the first finds every source, compares it with the target and chooses its names,
  // the second reads the games. A mistyped last operand thus ends the run before the first game is
  // read.
  std::vector<Game> games;
  for (const std::string& operand : sources) {
    std::optional<HistorySourcePath> found =
        FindHistorySource(kProgram, err, operand, form);
    if (!found) return kExitFailure;
    if (target) {
      // Asked for every source, and before the file is created, because a target that is also a
      // source would be replaced by the facts about it.
      if (std::optional<std::string> being_read =
              TargetBeingRead(SourceFiles(*found), *target)) {
        ToolMessage(err, kProgram,
                    "Cannot write " + *target + ": " + *being_read);
        return kExitFailure;
      }
    }
    // Chosen while found still holds the source; the next line moves it away.
    NameDecoder names = ChooseNames(kProgram, err, *found, codepage, verbose);
    games.push_back({std::move(*found), std::move(names)});
  }
  // Made before any source is read, as for one source.
  OutFile file;
  if (target) {
    // Zero means the file was made; another code is turned into the reason for the message.
    if (int code = file.TryCreate(*target); code != 0) {
      ToolMessage(err, kProgram,
                  "Cannot write " + *target + ": " +
                      CreateFailureReason(*target, code));
      return kExitFailure;
    }
  }
  std::vector<GameFacts> facts;
  for (Game& game : games) {
    // The number is one more than the count of games read so far, so the games are numbered 1, 2,
    // 3 in the order of the operands.
    std::optional<GameFacts> read = ReadGameFacts(
        game, static_cast<int64_t>(facts.size()) + 1, verbose, deleted, err);
    // One unreadable game ends the whole run: nothing is printed for the games read before it, and
    // the file is not committed.
    if (!read) return kExitFailure;
    facts.push_back(std::move(*read));
  }
  const std::string text = json ? GamesJson(facts) : GamesTable(facts);
  if (target) {
    // A failure is the target's: the frame names the file (kAnninfo).
    file.Write(text.data(), text.size());
    // The returns above leave without this call, so only a complete set of facts takes the
    // target's place.
    file.Commit();
  } else {
    out.Write(text);
    out.Flush();
  }
  // Comes last, so the hints follow the facts, in the order of the games.
  for (Game& game : games) GiveNameHint(kProgram, err, game.names);
  return 0;
}

}  // namespace

// The last member is the lead of a message about the target. It matches the words used with
// ToolMessage here, so a failure while writing reads like one at creation.
const Tool kAnninfo = {kProgram, AnninfoMain, "Cannot write "};

int AnninfoMain(std::span<const std::string> args, OutStream& out,
                OutStream& err) {
  // TakeSourceOption fills this from within its condition, which is why its branch in the loop is
  // empty. It is asked before this tool's own options and so has the first claim on a name.
  SourceOptions options;
  std::vector<std::string> operands;
  std::optional<std::string> target;
  bool json = false;
  bool games = false;
  ToolArgs arg(args);
  while (arg.Next()) {
    std::string value;
    // Acts at once, as does --version: arguments after it are not looked at, and no source is
    // needed.
    if (arg.IsHelp()) {
      out.Write(kHelp);
      return 0;
    } else if (arg.IsOperand()) {
      operands.push_back(arg.Arg());
    } else if (TakeSourceOption(arg, options)) {
    } else if (arg.Is(0, "version")) {
      WriteToolVersion(kProgram, out);
      return 0;
    } else if (arg.Is('q', "quiet")) {
      // Refuses a value attached to a plain flag, rather than ignoring it.
      if (arg.FlagHasValue()) UsageError("--quiet takes no value");
      QuietProgress();
    } else if (arg.Is(0, "games")) {
      if (arg.FlagHasValue()) UsageError("--games takes no value");
      games = true;
    } else if (arg.Is(0, "json")) {
      if (arg.FlagHasValue()) UsageError("--json takes no value");
      json = true;
    } else if (arg.Is('o', "output")) {
      // An empty name is refused as a missing one is.
      if (!arg.Value(&value) || value.empty()) {
        UsageError(arg.Option() + " needs a file name (- for standard output)");
      }
      // A later -o replaces an earlier one, so the last one given counts.
      target = value;
    } else {
      UsageError("unknown option " + arg.Arg());
    }
  }
  if (operands.empty()) UsageError("no source given");
  // Done after the loop, so that from here on a target that is set is a real file and an unset one
  // means standard output.
  if (target == "-") target.reset();
  if (games) {
    return ShowGames(operands, options.form, options.codepage, options.verbose,
                     options.deleted_rows, json, target, out, err);
  }

  // The calls on it follow an order: Find first, then the names, then Read, and only then the
  // tally and the description of what was read.
  HistorySources sources(kProgram, err, options);
  if (!sources.Find(operands)) return kExitFailure;
  const HistorySourcePath& found = sources.Shown();
  NameDecoder names = sources.ChooseNames();

  // The file is made before the source is read, so that a target that
  // cannot be written stops the run at once; it is put in place only
  // after the whole source was read.
  OutFile file;
  if (target) {
    // Has to come before TryCreate, so that a target among the files to be read is refused before
    // anything is made for it.
    if (std::optional<std::string> being_read =
            TargetBeingRead(sources.Files(), *target)) {
      ToolMessage(err, kProgram,
                  "Cannot write " + *target + ": " + *being_read);
      return kExitFailure;
    }
    if (int code = file.TryCreate(*target); code != 0) {
      ToolMessage(err, kProgram,
                  "Cannot write " + *target + ": " +
                      CreateFailureReason(*target, code));
      return kExitFailure;
    }
  }

  // The summary only counts planets: passed over where that finds the
  // same damage as reading them.
  HistorySummary summary;
  ReadPlan plan;
  if (Facts(found.form).checks_passed_planets) {
    plan.planets = ReadPlan::Planets::kCounted;
  }
  // The summary is passed twice, as the sink of the records and as the summary itself; there is no
  // tee here, since the largest races are wanted only for --games.
  if (!sources.Read(plan, summary, summary, names)) return kExitFailure;
  const MailTally* tally = sources.Tally();
  const SourcesRead read = sources.Described();
  // The text is built in full before the first byte is written, for either destination.
  const std::string facts =
      json ? SummaryJson(summary, found, names, tally, read)
           : SummaryText(summary, found, names, tally, read);
  if (target) {
    // A failure is the target's: the frame names the file (kAnninfo).
    file.Write(facts.data(), facts.size());
    file.Commit();
  } else {
    // Standard output that fails ends the run here, before the hint.
    out.Write(facts);
    out.Flush();
  }
  GiveNameHint(kProgram, err, names);
  return 0;
}

}  // namespace annals
