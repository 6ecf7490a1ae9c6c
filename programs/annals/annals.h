#ifndef ANNALS_ANNALS_H_
#define ANNALS_ANNALS_H_

// The entry of `annals`: its command line, usage text, listing header and
// the choice of source by format word.
//
// Command line: annals [<switches>] <racename> [<startturn> [<endturn>]]
//   /F<format>  the format word: characters 3 to 5 of the argument,
//               upper-cased (/Fgchx gives GCH, /Fdbase gives DBA)
//   /I<path>    the history path, everything after the letter, case kept
//   /? /H       the usage text
// Switches begin with "/" or "-" (so a negative turn cannot be given); the
// letter is case-blind, a later /F or /I replaces an earlier one. Turns are
// read by the text-to-number rule and keep their low 16 bits. No arguments,
// a help switch, an unknown switch letter (a lone "/" or "-" included), a
// fourth positional argument or no race name: the usage text, exit code 1.
//
// Output: "Race <name> History", an empty line, "T D W S C P I # R V", then
// the lines of the scan and one empty line (exit code 0); or, for a format
// word no source has, "Unknown format: <word>" (exit code 0).
//
// Names are matched byte for byte. When the environment variable
// ANNALS_CODEPAGE names a code page, the race name typed is taken as UTF-8
// and encoded into that page before matching (the header still shows it as
// typed); a name the page cannot hold, a name that is not UTF-8, or a page
// not known gives one message line instead of the listing, exit code 1.

#include <span>
#include <string>
#include <vector>

#include "annals/listing.h"
#include "common/out_stream.h"

namespace annals {

struct ListOptions {
  std::string format;  // at most 3 characters, upper case; empty by default
  ListRequest request;
  int positional_count = 0;
  std::vector<std::string> positionals;  // as typed, for the hints
};

// Fills `options` from the arguments; false when the usage text is due.
bool ParseListOptions(std::span<const std::string> args, ListOptions& options);

// The nine lines of the usage text.
void WriteUsage(OutStream& out);

// The scan routine of a format word, or nullptr when no source has it.
ScanRoutine FindSource(std::string_view format);

// How many of the closest names the hint after an empty listing gives.
inline constexpr size_t kHintedRaces = 3;

// After a listing of no line: on standard error, that no race of the name
// was found in those turns, the closest names met (RaceHints), and the
// anninfo command that lists every race. Standard output and the exit code
// stay as they are. `typed` is the name as typed; the names met are shown
// in the code page of ANNALS_CODEPAGE, or by the default rule.
// `known`, when not empty, holds lines that stand in place of the closest
// names (KnownOfTheName).
void SayNoRaceFound(const ListOptions& options, std::string_view typed,
                    const RaceHints& hints, std::string_view known = {});

int AnnalsMain(std::span<const std::string> args, OutStream& out);

}  // namespace annals

#endif  // ANNALS_ANNALS_H_
