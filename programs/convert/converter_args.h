#ifndef CONVERT_CONVERTER_ARGS_H_
#define CONVERT_CONVERTER_ARGS_H_

// The command line that the six converters share: two optional positional
// arguments, the source first and the target second, "-" standing for the
// default, and help switches that print the banner and the usage line.
//
//   command line  = { argument } ;
//   help switch   = "/?" | "/h" | "/H" | "--help" ;   anywhere in the list
//   argument 1    = source ("" when absent or "-")
//   argument 2    = target ("" when absent or "-")
//   arguments after the second are ignored; there is no message for missing
//   or surplus arguments.
//
// What an empty source or target means (a default file name, the current
// directory, standard output) is the business of the module that opens it.
// The arguments are taken whole: a name is never cut, since on this host a
// shortened name would open or overwrite a different file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/out_stream.h"

namespace annals {

class CodePage;

struct ConverterArguments {
  std::string source;
  std::string target;
};

// "NAME  Version 1.00  " and the maker's notice.
std::string ConverterBanner(std::string_view program_name);

// The source and target of a converter's command line. When a help switch
// is among `args`, writes the banner line of `program_name` and `usage`
// (each ended by CR LF) to `out` and gives nothing: the caller then ends
// with exit code 1 before it opens anything.
std::optional<ConverterArguments> ReadConverterArguments(
    std::span<const std::string> args, std::string_view program_name,
    std::string_view usage, OutStream& out);

// The code page that created tables are marked with: the one the
// environment variable ANNALS_CODEPAGE names, or nullptr when it is not
// set. A name that no page has ends the run with its message, exit code 1.
const CodePage* TargetCodePage();

// Ends the run before anything is written when the target file `target`
// (a user's name, `target_kind` "History file", "Table" or "Code page
// file") is one of the files `sources` being read (`source_kind` "table"
// or "history file"), compared as files: through links, letter case and
// spelling.
//   "History file t/races.dbf is the table t/races.dbf being read"
// Exit code 1.
void RefuseSourceAsTarget(std::string_view target, std::string_view target_kind,
                          std::span<const std::string> sources,
                          std::string_view source_kind);
inline constexpr int kTargetIsSourceExitCode = 1;

}  // namespace annals

#endif  // CONVERT_CONVERTER_ARGS_H_
