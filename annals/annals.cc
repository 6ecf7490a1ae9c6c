#include "annals/annals.h"

#include "annals/sources.h"
#include "common/codepage.h"
#include "common/numbers.h"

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

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// A message line of the code-page layer, begun with a capital.
std::string MessageLine(std::string text) {
  if (!text.empty()) text[0] = Upper(text[0]);
  return text;
}

}  // namespace

bool ParseListOptions(std::span<const std::string> args, ListOptions& options) {
  if (args.empty()) return false;
  options = ListOptions();
  for (const std::string& arg : args) {
    if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) {
      char letter = arg.size() > 1 ? Upper(arg[1]) : '\0';
      switch (letter) {
        case 'F':
          options.format.clear();
          for (size_t i = 2; i < arg.size() && i < 5; ++i) {
            options.format += Upper(arg[i]);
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
    return 0;
  }
  scan(options.request, out);
  out.Line("");
  return 0;
}

}  // namespace annals
