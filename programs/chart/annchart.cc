#include "chart/annchart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "chart/history_series.h"
#include "chart/listing_reader.h"
#include "chart/svg_chart.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/message_text.h"
#include "common/new_file.h"
#include "common/path.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tool_args.h"
#include "history/detect_form.h"
#include "history/tool_source.h"
#include "records/race_listing.h"

namespace annals {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: annchart [-o FILE] [-t TITLE] [--codepage NAME] [--verbose] [-q]",
    "                [--race NAME]... [LISTING|SOURCE...]",
    "Draws race listings of annals, or the races of histories, as one SVG",
    "chart: a panel for each of their quantities over the turns, a line for",
    "each race.",
    "",
    "LISTING is a file of race listings as annals prints them, one after",
    "another; with none, or for \"-\", they are read from standard input.",
    "SOURCE is a history of any form anninfo reads (a folder, or a file",
    "that is no listing); several SOURCEs are one history, as anninfo reads",
    "them, whose races are drawn in the colours annatlas gives them.",
    "",
    "  --race NAME        draw the race NAME of the histories (repeatable;",
    "                     by default every race, or the 8 largest of more:",
    "                     those of the last turns, the most populous first)",
    "  -o, --output FILE  write the chart to FILE (default, or \"-\": standard",
    "                     output), replaced only after a complete run",
    "  -t, --title TITLE  the chart's title (default: the race names)",
    "  --codepage NAME    the code page of the names (also --encoding; by",
    "                     default $ANNALS_CODEPAGE, else UTF-8 where valid",
    "                     and CP437 otherwise)",
    "  --verbose          say on standard error how the names are read",
    "  -q, --quiet        no progress line on a terminal",
    "  --help, --version  print this text or the version and exit",
};

// What annchart says when it waits for a listing typed at a terminal.
constexpr std::string_view kTerminalNotice =
    "Reading race listings from standard input until end of file (Ctrl-D).";

int Usage(OutStream& out) {
  for (std::string_view line : kUsage) {
    out.Write(line);
    out.Write("\n");
  }
  return 0;
}

// What keeps `name` from being opened: a directory is named as one.
std::string Reason(std::string_view name, bool writing, int code) {
  struct stat st;
  std::string host =
      writing ? HostPathForWriting(name) : HostPathForReading(name);
  if (code == kErrAccessDenied && ::stat(host.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    return "is a directory";
  }
  return RunErrorReason(code);
}

[[noreturn]] void FailOnFile(std::string_view name, bool writing, int code) {
  std::string line = writing ? "Cannot write " : "Cannot read ";
  line += name;
  line += ": ";
  line += Reason(name, writing, code);
  FailWith(kExitFailure, line,
           writing ? FaultSide::kTarget : FaultSide::kSource);
}

// A line on standard error.
void Note(OutStream& err, std::string_view line) {
  ToolMessage(err, "annchart", line);
}

// Whether the regular file `path` begins, after empty lines, with the
// header of a race listing ("Race NAME History").
bool BeginsWithListing(const std::string& path) {
  InFile in;
  if (in.TryOpen(path) != 0) return false;
  char head[4096];
  const size_t n = in.ReadSome(head, sizeof head);
  std::string_view text(head, n);
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  const size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return false;
  std::string_view line = text.substr(0, end);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return IsListingHeadLine(line);
}

// Whether an input names a history: a folder, or a regular file that is
// no listing and holds a history of a form. Anything else (a pipe, a
// missing file) is read as listings.
bool IsHistoryInput(const std::string& name) {
  struct stat st;
  if (name == "-" || ::stat(HostPathForReading(name).c_str(), &st) != 0) {
    return false;
  }
  if (S_ISDIR(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode) || BeginsWithListing(name)) return false;
  HistorySourcePath found;
  std::string why;
  return DetectHistoryForm(name, &found, &why);
}

// The race names of the listings as UTF-8 text (a history's are read as
// text already). A listing's header holds the name as annals was given
// it: the stored bytes of the game's page, or the UTF-8 a user typed with
// ANNALS_CODEPAGE set. So a name that is UTF-8 beyond ASCII is kept as it
// is under any page (in CP866 and the other DOS pages such a byte sequence
// is not a plausible name: it starts every letter above 127 with a
// box-drawing or rare letter), and every other name is decoded with the
// chosen page.
void DecodeNames(std::vector<RaceSeries>& races, NameDecoder& names) {
  for (RaceSeries& race : races) {
    if (race.colour >= 0) continue;  // a history's race, read as text
    bool ascii = true;
    for (char c : race.name)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || (names.Page() != nullptr && IsValidUtf8(race.name))) continue;
    race.name = names.Decode(race.name);
  }
}

}  // namespace

const Tool kAnnchart = {"annchart", AnnchartMain};

int AnnchartMain(std::span<const std::string> args, OutStream& out,
                 OutStream& err) {
  std::string output;
  std::string title;
  std::optional<std::string> codepage;
  bool verbose = false;
  std::vector<std::string> inputs;
  std::vector<std::string> wanted;  // --race
  ToolArgs arg(args);
  while (arg.Next()) {
    if (arg.IsHelp()) return Usage(out);
    if (arg.IsOperand()) {
      inputs.push_back(arg.Arg());
      continue;
    }
    const bool flag = !arg.FlagHasValue();
    if (arg.Is(0, "version") && flag) {
      WriteToolVersion("annchart", out);
      return 0;
    }
    if (arg.Is('q', "quiet") && flag) {
      QuietProgress();
      continue;
    }
    if (arg.Is(0, "verbose") && flag) {
      verbose = true;
      continue;
    }
    // -oFILE, -o FILE, --output=FILE, --output FILE; the same for the title
    // and the code page.
    std::string* value = nullptr;
    std::string_view needs;
    if (arg.Is('o', "output")) {
      value = &output;
      needs = " needs a file name";
    } else if (arg.Is('t', "title")) {
      value = &title;
      needs = " needs a title";
    } else if (arg.Is(0, "codepage") || arg.Is(0, "encoding")) {
      value = &codepage.emplace();
      needs = " needs the name of a code page";
    } else if (arg.Is(0, "race")) {
      value = &wanted.emplace_back();
      needs = " needs a race name";
    } else {
      UsageError("unknown option " + QuotedInput(arg.Arg()));
    }
    if (!arg.Value(value))
      UsageError("option " + arg.Arg() + std::string(needs));
  }

  std::string error;
  std::optional<NameDecoder> names = NameDecoder::Choose(
      {.option = codepage, .variable = CodePageVariable()}, error);
  if (!names) UsageError(error);

  std::vector<RaceSeries> races;
  InFile in;
  if (inputs.empty()) inputs.emplace_back("-");
  // Which inputs are histories, found before anything is read. The
  // histories among the inputs are one history, as our other programs read
  // several sources: drawn where the first of them stands.
  std::vector<bool> histories(inputs.size());
  std::vector<std::string> operands;
  for (size_t i = 0; i < inputs.size(); ++i) {
    histories[i] = IsHistoryInput(inputs[i]);
    if (histories[i]) operands.push_back(inputs[i]);
  }
  SourceOptions options;
  options.codepage = codepage;
  options.verbose = verbose;
  HistorySources sources("annchart", err, options);
  if (!operands.empty() && !sources.Find(operands)) return kExitFailure;
  // A chart in place of a file it is drawn from would lose that file.
  if (!output.empty() && output != "-") {
    std::vector<std::string> files;
    if (!operands.empty()) files = sources.Files();
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (!histories[i] && inputs[i] != "-") files.push_back(inputs[i]);
    }
    if (std::optional<std::string> being_read =
            TargetBeingRead(files, output)) {
      FailWith(kExitFailure, "Cannot write " + output + ": " + *being_read,
               FaultSide::kTarget);
    }
  }
  bool listings = false;
  bool history_drawn = false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& name = inputs[i];
    if (histories[i]) {
      if (history_drawn) continue;
      history_drawn = true;
      NameDecoder history_names = sources.ChooseNames();
      std::string shown, command;
      for (const std::string& operand : operands) {
        if (!shown.empty()) shown += ' ';
        if (!command.empty()) command += ' ';
        shown += operand;
        command += ShellWord(operand);
      }
      if (!ReadHistorySeries("annchart", err, shown, command, sources,
                             history_names, wanted, races)) {
        return kExitFailure;
      }
      GiveNameHint("annchart", err, history_names);
      continue;
    }
    listings = true;
    if (name == "-") {
      // Nothing else tells a user at a terminal that annchart waits.
      if (::isatty(0) == 1) Note(err, kTerminalNotice);
      in.Attach(0, "standard input");
    } else if (int code = in.TryOpen(name); code != 0) {
      FailOnFile(name, false, code);
    }
    ReadListings(in, races);
    in.Close();
  }
  if (races.empty()) {
    FailWith(kExitFailure, "No race listing in the input", FaultSide::kSource);
  }
  if (listings) {
    DecodeNames(races, *names);
    if (verbose) Note(err, names->Choice());
    if (std::optional<std::string> hint = names->TakeHint()) Note(err, *hint);
  }

  if (output.empty() || output == "-") {
    WriteSvgChart(races, title, out);
    return 0;
  }
  OutFile file;
  if (int code = file.TryCreate(output); code != 0) {
    FailOnFile(output, true, code);
  }
  OutFileStream sink(file);
  WriteSvgChart(races, title, sink);
  sink.Flush();
  if (int code = file.TryCommit(); code != 0) FailOnFile(output, true, code);
  return 0;
}

}  // namespace annals
