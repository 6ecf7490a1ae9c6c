#include "chart/annchart.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "chart/listing_reader.h"
#include "chart/svg_chart.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/numbers.h"
#include "common/progress.h"

namespace annals {
namespace {

constexpr std::string_view kUsage[] = {
    "Annals chart  Version 1.00  (Galaxy PLUS history tools)",
    "Usage: annchart [-o <file>] [-t <title>] [--codepage <name>] [--verbose]",
    "                [--quiet] [<listing file> ...]",
    "Draws race listings of annals (read from the files, or from standard",
    "input) as one SVG chart.",
    "   -o <file>   write the chart to this file (default: standard output)",
    "   -t <title>  title of the chart (default: the race names)",
    "   --codepage <name>, --encoding <name>",
    "               code page of the race names (default: $ANNALS_CODEPAGE,",
    "               else UTF-8 where valid and CP437 otherwise)",
    "   --verbose   say on standard error how the names were read",
    "   --quiet     no progress line on standard error",
};

int Usage(OutStream& out) {
  for (std::string_view line : kUsage) out.Line(line);
  return 1;
}

std::string Reason(int code) {
  switch (code) {
    case kErrFileNotFound:
      return "no such file";
    case kErrPathNotFound:
      return "no such directory";
    case kErrTooManyFiles:
      return "too many open files";
    case kErrAccessDenied:
      return "access denied";
    default: {
      std::string text = "run-time error ";
      AppendInteger(text, code);
      return text;
    }
  }
}

[[noreturn]] void FailOnFile(std::string_view action, std::string_view name,
                             int code) {
  std::string line(action);
  line += ' ';
  line += name;
  line += ": ";
  line += Reason(code);
  FailWith(1, line);
}

// A line on standard error.
void Note(std::string_view line) {
  std::string text = "annchart: ";
  text += line;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The race names of the listings as UTF-8 text. A listing's header holds
// the name as annals was given it: the stored bytes of the game's page, or
// the UTF-8 a user typed with ANNALS_CODEPAGE set. So a name that is UTF-8
// beyond ASCII is kept as it is under any page (in CP866 and the other DOS
// pages such a byte sequence is not a plausible name: it starts every
// letter above 127 with a box-drawing or rare letter), and every other name
// is decoded with the chosen page.
void DecodeNames(std::vector<RaceSeries>& races, NameDecoder& names) {
  for (RaceSeries& race : races) {
    bool ascii = true;
    for (char c : race.name)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || (names.Page() != nullptr && IsValidUtf8(race.name))) continue;
    race.name = names.Decode(race.name);
  }
}

// The chart's bytes into an OutFile.
class FileSink : public OutStream {
 public:
  explicit FileSink(OutFile& file) : file_(file) {}

 protected:
  void Sink(const char* data, size_t size) override { file_.Write(data, size); }

 private:
  OutFile& file_;
};

}  // namespace

int AnnchartMain(std::span<const std::string> args, OutStream& out) {
  std::string output;
  std::string title;
  std::optional<std::string> codepage;
  bool verbose = false;
  std::vector<std::string> inputs;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--codepage" || arg == "--encoding") {
      if (i + 1 == args.size()) return Usage(out);
      codepage = args[++i];
    } else if (arg.starts_with("--codepage=") ||
               arg.starts_with("--encoding=")) {
      codepage = arg.substr(arg.find('=') + 1);
    } else if (arg == "--quiet") {
      QuietProgress();
    } else if (arg[1] == 'o' || arg[1] == 't') {
      std::string value;
      if (arg.size() > 2) {
        value = arg.substr(2);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Usage(out);
      }
      (arg[1] == 'o' ? output : title) = value;
    } else {
      return Usage(out);  // -h, -?, --help and every unknown option
    }
  }

  std::string error;
  std::optional<NameDecoder> names = NameDecoder::Choose(
      {.option = codepage, .variable = CodePageVariable()}, error);
  if (!names) FailWith(2, error);

  std::vector<RaceSeries> races;
  InFile in;
  if (inputs.empty()) inputs.emplace_back("-");
  for (const std::string& name : inputs) {
    if (name == "-") {
      in.Attach(0, "standard input");
    } else if (int code = in.TryOpen(name); code != 0) {
      FailOnFile("Cannot read", name, code);
    }
    ReadListings(in, races);
    in.Close();
  }
  if (races.empty()) FailWith(1, "No race listing in the input");
  DecodeNames(races, *names);
  if (verbose) Note(names->Choice());
  if (std::optional<std::string> hint = names->TakeHint()) Note(*hint);

  if (output.empty()) {
    WriteSvgChart(races, title, out);
    return 0;
  }
  OutFile file;
  if (int code = file.TryCreate(output); code != 0) {
    FailOnFile("Cannot write", output, code);
  }
  FileSink sink(file);
  WriteSvgChart(races, title, sink);
  sink.Flush();
  if (int code = file.TryCommit(); code != 0) {
    FailOnFile("Cannot write", output, code);
  }
  return 0;
}

}  // namespace annals
