#include "annals/annals.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "annals/listing_hints.h"
#include "annals/sources.h"
#include "comm/gch_history.h"
#include "common/ascii.h"
#include "common/codepage.h"
#include "common/fatal.h"
#include "common/message_text.h"
#include "common/numbers.h"
#include "dbase/history_tables.h"
#include "records/race_listing.h"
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

// The page the hints show the history's names in, as the programs of our
// own read them: the one ANNALS_CODEPAGE names; else the mark of the
// tables (the race table's language byte, then its .cpg file); else CP866
// when the names read as CP437 look like it. nullptr: the default rule.
const CodePage* HintPage(const ListOptions& options, const RaceHints& hints) {
  CodePageRequest request{.variable = CodePageVariable()};
  if (options.format == "DBF") {
    HistoryTables::ReadCodePageMarks(options.request.history_path, request);
  }
  std::string error;
  std::optional<NameDecoder> names = NameDecoder::Choose(request, error);
  if (!names) return nullptr;  // annals stopped before on such a variable
  for (const std::string& name : hints.Names()) names->Decode(name);
  if (const CodePage* guess = names->Guess()) return guess;
  return names->Page();
}

// A stored name as the terminal shows it: in `page`, else by the default
// rule.
std::string ShownName(std::string_view name, const CodePage* page) {
  return page != nullptr ? page->Decode(name) : NameDecoder().Decode(name);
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
  std::string error;
  const bool from_variable = CodePageFromVariable(error) != nullptr;
  const CodePage* page = HintPage(options, hints);
  // The name typed is held against the stored bytes in the page they are
  // shown in (ANNALS_CODEPAGE encoded it already).
  std::string wanted = request.race_name;
  if (!from_variable && page != nullptr && !page->IsUtf8()) {
    CodePage::Encoded encoded = page->Encode(wanted, "the race name");
    if (encoded.error.empty()) wanted = encoded.bytes;
  }
  std::vector<std::string> closest = hints.Closest(wanted, kHintedRaces);
  if (!known.empty()) {
    text += known;
  } else if (closest.empty()) {
    text += "annals: the history holds no race in those turns\n";
  } else {
    text += closest.size() == 1 ? "annals: the closest name is "
                                : "annals: the closest names are ";
    for (size_t i = 0; i < closest.size(); ++i) {
      if (i > 0) text += i + 1 == closest.size() ? " and " : ", ";
      text += QuotedInput(ShownName(closest[i], page));
    }
    text += '\n';
    // A name shown otherwise than its bytes is found only with the page it
    // was shown in set for annals (CP437 for the default rule).
    const CodePage& typed_in = page != nullptr ? *page : CodePage::Cp437();
    for (const std::string& name : closest) {
      if (from_variable) break;
      std::string shown = ShownName(name, page);
      if (shown == name || typed_in.Encode(shown, "").bytes != name) continue;
      text += "annals: to list " + QuotedInput(shown) + ", type " +
              EscapedLine(AnnalsCommand(options.format,
                                        options.request.history_path, shown,
                                        typed_in.Name())) +
              "\n";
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
  out.Line(ListingHeadLine(typed));
  out.Line("");
  out.Line(kListingColumns);
  ScanRoutine scan = FindSource(options.format);
  if (scan == nullptr) {
    out.Line(std::string(kListingUnknownForm) + " " + options.format);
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
