/*
 * Runs the command that writes a history as one HTML page. AnnatlasMain reads the options, opens
 * the source and then streams the page through WritePage to standard output or to a new file. The
 * page's head, data and tail are written in that order, while the records go both to AtlasData and
 * to the summary it prints near its end. Failures travel as FatalError: usage errors and trouble
 * on standard output are passed on to the caller, the others become one message and kExitFailure.
 */
#include "atlas/annatlas.h"

#include <optional>
#include <string_view>
#include <vector>

#include "atlas/atlas_data.h"
#include "atlas/page.h"
#include "atlas/source.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/new_file.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tool_args.h"
#include "history/detect_form.h"
#include "info/read_source.h"

namespace annals {
namespace {

constexpr std::string_view kProgram = "annatlas";

constexpr std::string_view kHelp[] = {
    "Usage: annatlas [--form F] [--codepage NAME] [--title TEXT] [-o FILE]",
    "                [--verbose] [-q] SOURCE",
    "Writes the history at SOURCE as one self-contained HTML page: the map",
    "of the galaxy turn by turn, the races' standings and charts, the",
    "planets, the events and the ship types.",
    "",
    "  SOURCE             a Communicator file, a GalaxyView file or a folder",
    "                     of history tables (the form is told from the "
    "content)",
    "  --form F           read SOURCE as gch, gvh or dbf",
    "  --codepage NAME    the code page of the names (also --encoding; by",
    "                     default $ANNALS_CODEPAGE, the tables' language",
    "                     byte, else UTF-8 where valid and CP437 otherwise)",
    "  --verbose          say on standard error how the names are read",
    "  --title TEXT       the page's title (default: the game's name)",
    "  -o, --output FILE  write the page to FILE (default, or \"-\": standard",
    "                     output)",
    "  -q, --quiet        no progress line on a terminal",
    "  --help, --version  print this text or the version and exit",
};

struct Options {
  AtlasRequest request;
  std::string title;
  std::string output;
  bool verbose = false;
};

// The bytes of the page into an OutFile.
class FileSink : public OutStream {
 public:
  // Keeps a reference only, so the file has to outlive the sink; AnnatlasMain declares the file
  // first for that reason.
  explicit FileSink(OutFile& file) : file_(file) {}

 protected:
  void Sink(const char* data, size_t size) override { file_.Write(data, size); }

 private:
  OutFile& file_;
};

// Reads the options; returns -1 to go on, else the exit code.
int ParseOptions(std::span<const std::string> args, Options& options,
                 OutStream& out) {
  std::optional<std::string> source;
  std::optional<std::string> codepage;
  ToolArgs arg(args);
  while (arg.Next()) {
    // Help and version end the run as soon as they are met, so the arguments after them are not
    // checked.
    if (arg.IsHelp()) {
      for (std::string_view line : kHelp) {
        out.Write(line);
        out.Write("\n");
      }
      return 0;
    }
    if (arg.IsOperand()) {
      if (source) UsageError("more than one source given");
      source = arg.Arg();
    } else if (arg.Is(0, "version")) {
      if (arg.FlagHasValue()) UsageError("--version takes no value");
      WriteToolVersion(kProgram, out);
      return 0;
    } else if (arg.Is('q', "quiet")) {
      if (arg.FlagHasValue()) UsageError("--quiet takes no value");
      QuietProgress();
    } else if (arg.Is(0, "verbose")) {
      if (arg.FlagHasValue()) UsageError("--verbose takes no value");
      options.verbose = true;
    } else if (arg.Is(0, "form")) {
      if (!arg.Value(&options.request.form)) UsageError("--form needs a form");
    } else if (arg.Is(0, "codepage") || arg.Is(0, "encoding")) {
      // Emplace marks the code page as given before its value is read; the request's codepage is
      // therefore unset only when neither spelling of the option was typed.
      if (!arg.Value(&codepage.emplace())) {
        UsageError(arg.Option() + " needs a name");
      }
    } else if (arg.Is(0, "title")) {
      if (!arg.Value(&options.title)) UsageError("--title needs a text");
    } else if (arg.Is('o', "output")) {
      // An empty value is refused, so that an empty output later on can only mean that the option
      // was not given.
      if (!arg.Value(&options.output) || options.output.empty()) {
        UsageError(arg.Option() + " needs a file name (- for standard output)");
      }
    } else {
      UsageError("unknown option " + arg.Arg());
    }
  }
  if (!source) UsageError("no source given");
  options.request.source = *source;
  options.request.codepage = codepage;
  return -1;
}

// The prefix marks the line as complete: the handler in AnnatlasMain strips it and then does not
// put the source's name in front, as it does with other failures.
[[noreturn]] void Fail(std::string_view what) {
  std::string line = "annatlas: ";
  line += what;
  FailWith(kExitFailure, line);
}

// Whether a failure is one of the source read, not a usage error nor one
// of writing the page (standard output or its file).
bool IsSourceFault(const FatalError& error) {
  if (error.Code() == kExitUsage && error.Location().empty()) return false;
  if (error.Location() == "standard output") return false;
  // A write error counts as the page's own only when it names a location; without one it is put
  // down to the source.
  return !(error.Code() == kErrWrite && !error.Location().empty());
}

void WritePage(const Options& options, AtlasSource& source, OutStream& page) {
  // Texts of the command line and of paths go into the page as UTF-8.
  const std::string title = ValidUtf8(options.title);
  WritePageHead(title.empty() ? "Galaxy atlas" : title, page);
  HistorySourcePath read{source.form, source.path, ValidUtf8(source.files)};
  HistorySummary summary;
  // AtlasData receives the summary while it is still empty and writes it out in End, so the tee
  // below has to feed both from the same reading. The title goes in as given, even when empty; the
  // stock title is for the page head alone.
  AtlasData data(page, title, read, source.names, summary);
  TeeSink both(summary, data);
  try {
    ReadAtlasSource(source, both);
  } catch (const FatalError& error) {
    if (!IsSourceFault(error)) throw;
    // The summary holds what was read up to the failure, so the message can draw on it. The tail
    // is not written in this case.
    Fail(DamagedSourceLine(source.named, error.Line(), summary));
  }
  WritePageTail(page);
}

// The code page hint, once, after the names were read.
void Hint(AtlasSource& source, OutStream& err) {
  if (std::optional<std::string> hint = source.names.TakeHint()) {
    ToolMessage(err, "annatlas", *hint);
  }
}

}  // namespace

int AnnatlasMain(std::span<const std::string> args, OutStream& out,
                 OutStream& err) {
  Options options;
  // Zero means that help or the version was printed and the run is over. Usage errors found here
  // are raised outside the try below and go straight to the caller.
  if (int code = ParseOptions(args, options, out); code >= 0) return code;
  try {
    AtlasSource source;
    std::string why;
    // The source is opened and judged before any output file is created, so a refused source
    // leaves the target untouched.
    switch (OpenAtlasSource(options.request, source, why)) {
      case AtlasRefusal::kUsage:
        UsageError(why);
      case AtlasRefusal::kInput:
        Fail(why);
      case AtlasRefusal::kNone:
        break;
    }
    if (options.verbose) ToolMessage(err, "annatlas", source.names.Choice());
    if (options.output.empty() || options.output == "-") {
      WritePage(options, source, out);
      // Flushing first makes a failing standard output show before the hint; the hint then follows
      // only a page that was handed over.
      out.Flush();
      Hint(source, err);
      return 0;
    }
    // A page in place of a file it is made from would lose that history.
    if (std::optional<std::string> being_read = TargetBeingRead(
            SourceFiles({source.form, source.path, source.files}),
            options.output)) {
      Fail("cannot write " + options.output + ": " + *being_read);
    }
    OutFile file;
    if (int code = file.TryCreate(options.output); code != 0) {
      Fail("cannot write " + options.output + ": " +
           CreateFailureReason(options.output, code));
    }
    FileSink sink(file);
    WritePage(options, source, sink);
    sink.Flush();
    // Commit has to follow the flush, or the end of the page could still sit in the sink's buffer.
    // A failure thrown while the page is written skips it.
    file.Commit();
    Hint(source, err);
    return 0;
  } catch (const FatalError& error) {
    // Usage errors and a failing standard output are the frame's to tell.
    if (error.Code() == kExitUsage && error.Location().empty()) throw;
    if (error.Location() == "standard output") throw;
    out.Discard();
    if (error.Code() == kErrWrite && !error.Location().empty()) {
      // The page's own file, not the source.
      ToolMessage(err, "annatlas",
                  "cannot write " + error.Location() + ": " +
                      WriteFailureReason(error.SystemError()));
      return kExitFailure;
    }
    // A line of Fail is whole; any other failure is one of the source.
    constexpr std::string_view kPrefix = "annatlas: ";
    std::string_view line = error.Line();
    // With the source "old.his", a line "annatlas: cannot write x" is passed on as "cannot write
    // x", while a bare "bad record" becomes "old.his: bad record".
    ToolMessage(err, "annatlas",
                line.starts_with(kPrefix)
                    ? std::string(line.substr(kPrefix.size()))
                    : options.request.source + ": " + std::string(line));
    return kExitFailure;
  }
}

}  // namespace annals
