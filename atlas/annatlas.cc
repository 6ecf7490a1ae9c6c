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
#include "history/detect_form.h"

namespace annals {
namespace {

constexpr std::string_view kHelp[] = {
    "Usage: annatlas [--form F] [--codepage NAME] [--title TEXT] [-o FILE]",
    "                [--verbose] [--quiet] SOURCE",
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
    "  -o FILE            write the page to FILE (default, or \"-\": standard",
    "                     output)",
    "  --quiet            no progress line on a terminal",
    "  --help, --version  print this text or the version and exit",
};

struct Options {
  AtlasRequest request;
  std::string codepage;
  bool has_codepage = false;
  std::string title;
  std::string output;
  bool verbose = false;
};

// The bytes of the page into an OutFile.
class FileSink : public OutStream {
 public:
  explicit FileSink(OutFile& file) : file_(file) {}

 protected:
  void Sink(const char* data, size_t size) override { file_.Write(data, size); }

 private:
  OutFile& file_;
};

// Reads the options; returns -1 to go on, else the exit code.
int ParseOptions(std::span<const std::string> args, Options& options,
                 OutStream& out) {
  std::vector<std::string> operands;
  bool more = true;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!more || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      more = false;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      for (std::string_view line : kHelp) {
        out.Write(line);
        out.Write("\n");
      }
      return 0;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (arg == "--quiet") {
      QuietProgress();
      continue;
    }
    if (arg == "--version") {
      WriteToolVersion("annatlas", out);
      return 0;
    }
    std::string* value = nullptr;
    std::string_view name = arg;
    std::string_view inline_value;
    bool has_inline = false;
    if (arg.starts_with("--")) {
      size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
        has_inline = true;
      }
      if (name == "--form") value = &options.request.form;
      if (name == "--codepage" || name == "--encoding") {
        value = &options.codepage;
        options.has_codepage = true;
      }
      if (name == "--title") value = &options.title;
      if (name == "--output") value = &options.output;
    } else if (arg[1] == 'o') {
      value = &options.output;
      name = "-o";
      if (arg.size() > 2) {
        inline_value = arg.substr(2);
        has_inline = true;
      }
    }
    if (value == nullptr) {
      std::string what = "unknown option ";
      what += arg;
      UsageError(what);
    }
    if (has_inline) {
      *value = inline_value;
    } else if (i + 1 < args.size()) {
      *value = args[++i];
    } else {
      std::string what = "option ";
      what += name;
      what += " needs a value";
      UsageError(what);
    }
  }
  if (operands.size() != 1) {
    UsageError(operands.empty() ? "no SOURCE given"
                                : "more than one SOURCE given");
  }
  options.request.source = operands[0];
  if (options.has_codepage) options.request.codepage = options.codepage;
  return -1;
}

[[noreturn]] void Fail(std::string_view what) {
  std::string line = "annatlas: ";
  line += what;
  FailWith(kExitFailure, line);
}

void WritePage(const Options& options, AtlasSource& source, OutStream& page) {
  // Texts of the command line and of paths go into the page as UTF-8.
  const std::string title = ValidUtf8(options.title);
  WritePageHead(title.empty() ? "Galaxy atlas" : title, page);
  HistorySourcePath read{source.form, source.path, ValidUtf8(source.files)};
  AtlasData data(page, title, read, source.names);
  ReadAtlasSource(source, data);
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
  if (int code = ParseOptions(args, options, out); code >= 0) return code;
  try {
    AtlasSource source;
    std::string why;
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
      out.Flush();
      Hint(source, err);
      return 0;
    }
    // A page in place of a file it is made from would lose that history.
    for (const std::string& file :
         SourceFiles({source.form, source.path, source.files})) {
      if (IsSameFile(file, options.output)) {
        Fail("cannot write " + options.output + ": it is " + file +
             ", which is being read");
      }
    }
    OutFile file;
    if (int code = file.TryCreate(options.output); code != 0) {
      Fail("cannot write " + options.output + ": " +
           CreateFailureReason(options.output, code));
    }
    FileSink sink(file);
    WritePage(options, source, sink);
    sink.Flush();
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
    ToolMessage(err, "annatlas",
                line.starts_with(kPrefix)
                    ? std::string(line.substr(kPrefix.size()))
                    : options.request.source + ": " + std::string(line));
    return kExitFailure;
  }
}

}  // namespace annals
