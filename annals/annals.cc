#include "annals/annals.h"

#include <unistd.h>

#include <vector>

#include "annals/listing_hints.h"
#include "annals/sources.h"
#include "comm/gch_history.h"
#include "common/ascii.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/message_text.h"
#include "common/numbers.h"
#include "view/gvh_history.h"

namespace annals {
namespace {

struct Source {
  std::string_view format;
  ScanRoutine scan;
};

// The sources by format word, compared in this order: BIN, DBF, GCH, GVH,
// TXT.
constexpr Source kSources[] = {
    {"BIN", ListBin}, {"DBF", ListDbf}, {"GCH", ListGch},
    {"GVH", ListGvh}, {"TXT", ListTxt},
};

// The source as anninfo takes it: the path typed after /I, or the file or
// folder an empty one stands for.
std::string AnninfoSource(const ListOptions& options) {
  const std::string& path = options.request.history_path;
  if (!path.empty()) return path;
  if (options.format == "GCH") return GchHistory::FileNameFor("");
  if (options.format == "GVH") return GvhHistory::FileNameFor("");
  if (options.format == "TXT") return "REPORTS";
  return ".";
}

void WriteError(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(2, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// A message line of the code-page layer, begun with a capital.
std::string MessageLine(std::string text) {
  if (!text.empty()) text[0] = AsciiUpper(text[0]);
  return text;
}

// A stored name as the terminal shows it: in the page ANNALS_CODEPAGE
// names, else by the default rule.
std::string ShownName(std::string_view name) {
  std::string error;
  if (const CodePage* page = CodePageFromVariable(error)) {
    return page->Decode(name);
  }
  return NameDecoder().Decode(name);
}

}  // namespace

void SayNoRaceFound(const ListOptions& options, std::string_view typed,
                    const RaceHints& hints, std::string_view known) {
  const ListRequest& request = options.request;
  std::string text =
      "annals: no race named " + QuotedInput(typed) + " was found in turns ";
  AppendInteger(text, request.first_turn);
  text += " to ";
  AppendInteger(text, request.last_turn);
  text += '\n';
  std::vector<std::string> closest =
      hints.Closest(request.race_name, kHintedRaces);
  if (!known.empty()) {
    text += known;
  } else if (closest.empty()) {
    text += "annals: the history holds no race in those turns\n";
  } else {
    text += closest.size() == 1 ? "annals: the closest name is "
                                : "annals: the closest names are ";
    for (size_t i = 0; i < closest.size(); ++i) {
      if (i > 0) text += i + 1 == closest.size() ? " and " : ", ";
      text += QuotedInput(ShownName(closest[i]));
    }
    text += '\n';
    // A name shown by the default rule from bytes that are not UTF-8 is
    // found only with the page it was shown in set for annals.
    std::string error;
    if (CodePageFromVariable(error) == nullptr && error.empty()) {
      for (const std::string& name : closest) {
        if (IsValidUtf8(name)) continue;
        std::string shown = ShownName(name);
        text += "annals: to list " + QuotedInput(shown) + ", type " +
                EscapedLine(AnnalsCommand(options.format,
                                          options.request.history_path, shown,
                                          CodePage::Cp437().Name())) +
                "\n";
      }
    }
  }
  std::string form = options.format;
  for (char& c : form) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  text += "annals: \"" +
          EscapedLine("anninfo --form " + form + " " +
                      ShellWord(AnninfoSource(options))) +
          "\" lists every race of the history with its turns\n";
  WriteError(text);
}

bool ParseListOptions(std::span<const std::string> args, ListOptions& options) {
  if (args.empty()) return false;
  options = ListOptions();
  for (const std::string& arg : args) {
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
      char letter = arg.size() > 1 ? AsciiUpper(arg[1]) : '\0';
      switch (letter) {
        case 'F':
          options.format.clear();
          for (size_t i = 2; i < arg.size() && i < 5; ++i) {
            options.format += AsciiUpper(arg[i]);
          }
          break;
        case 'I':
          options.request.history_path = arg.substr(2);
          break;
        default:  // "?", "H", any other letter, or none
          return false;
      }
      continue;
    }
    options.positionals.push_back(arg);
    switch (++options.positional_count) {
      case 1:
        options.request.race_name = arg;
        break;
      case 2:
        options.request.first_turn = static_cast<int16_t>(ParseInteger(arg));
        break;
      case 3:
        options.request.last_turn = static_cast<int16_t>(ParseInteger(arg));
        break;
      default:
        return false;
    }
  }
  return options.positional_count > 0;
}

// The usage text is the old program's to the letter: "shiptype.dbf" (the
// table is "shiptypes.dbf") and "standart" are its spellings, which users'
// scripts and the tests compare against. Do not correct them.
void WriteUsage(OutStream& out) {
  out.Line("Annalist  Version 1.00  Galaxy PLUS race histories");
  out.Line("Usage: annals [<switches>] <racename> [<startturn> [<endturn>]]");
  out.Line("Switches:");
  out.Line("   /F<format>  specify history format:");
  out.Line(
      "      dbf   dBase III files \"races.dbf\", \"planets.dbf\", and "
      "\"shiptype.dbf\"");
  out.Line(
      "      gch   Galaxy Communicator history file (by default "
      "\"gcomm.his\")");
  out.Line("      gvh   GalaxyView history file (by default \"gv.his\")");
  out.Line("      txt   Plain text file (by default standart input)");
  out.Line("   /I<path>  specify history path");
}

ScanRoutine FindSource(std::string_view format) {
  for (const Source& source : kSources) {
    if (source.format == format) return source.scan;
  }
  return nullptr;
}

int AnnalsMain(std::span<const std::string> args, OutStream& out) {
  ListOptions options;
  if (!ParseListOptions(args, options)) {
    WriteUsage(out);
    return 1;
  }
  // With ANNALS_CODEPAGE the name typed (UTF-8) is matched in that page;
  // the header shows it as typed.
  const std::string typed = options.request.race_name;
  std::string error;
  if (const CodePage* page = CodePageFromVariable(error)) {
    CodePage::Encoded name = page->Encode(typed, "the race name");
    if (!name.error.empty()) {
      out.Line(MessageLine(name.error));
      return 1;
    }
    options.request.race_name = name.bytes;
  } else if (!error.empty()) {
    out.Line(MessageLine(error));
    return 1;
  }
  out.Line("Race " + typed + " History");
  out.Line("");
  out.Line("T D W S C P I # R V");
  ScanRoutine scan = FindSource(options.format);
  if (scan == nullptr) {
    out.Line("Unknown format: " + options.format);
    out.Flush();
    WriteError(SourceFormLines(options, false));
    return 0;
  }
  RaceHints hints;
  options.request.hints = &hints;
  try {
    scan(options.request, out);
  } catch (const FatalError& failure) {
    // What the source looks like is said after the error's line; a write
    // that failed is no matter of the source.
    if (failure.Code() != kErrWrite) {
      KeepForAfterTheError(SourceFormLines(options, true));
    }
    throw;
  }
  out.Line("");
  std::string wrapped = WrappedTurnLines(options.positionals);
  if (!options.request.listed) {
    out.Flush();
    WriteError(wrapped);
    SayNoRaceFound(options, typed, hints,
                   KnownOfTheName(options, typed, hints.Count() > 0));
  } else if (!wrapped.empty()) {
    out.Flush();
    WriteError(wrapped);
  }
  return 0;
}

}  // namespace annals
