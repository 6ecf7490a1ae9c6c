#ifndef INFO_TOOL_FRAME_H_
#define INFO_TOOL_FRAME_H_

// What the programs that read a whole history of any form share (anninfo,
// annexport): messages on standard error as "PROGRAM: text", the exit
// codes (0 done, 1 bad input or a failed run, 2 a usage error), the
// command-line scan of long and short options, finding the source and its
// form, choosing the code page, and reading the history with a failure
// turned into one message that names the file and where it broke.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "history/detect_form.h"
#include "info/history_summary.h"
#include "records/history_sink.h"

namespace annals {

inline constexpr int kToolDone = 0;
inline constexpr int kToolFailed = 1;
inline constexpr int kToolUsage = 2;
inline constexpr std::string_view kToolVersion = "1.0.0";

// A target that cannot be written: thrown by the writers of our programs'
// targets, so that it is never taken for a fault of the source.
struct TargetError {
  std::string line;  // "Cannot write out.csv: ..."
};

// "PROGRAM: text" and a LF on standard error.
void ToolMessage(std::string_view program, std::string_view text);

// Walks a command line: options ("-o FILE", "-oFILE", "--table NAME",
// "--table=NAME", flags), "--" ending them, and operands.
class ToolArgs {
 public:
  explicit ToolArgs(std::span<const std::string> args) : args_(args) {}
  // The next argument; false at the end.
  bool Next();
  bool IsOperand() const { return operand_; }
  const std::string& Arg() const { return arg_; }
  // Whether the argument is the option named by `short_name` ('o', or 0
  // for none) or `long_name` ("table", or empty for none).
  bool Is(char short_name, std::string_view long_name) const;
  // The value of the option just matched by Is; false when there is none
  // (the option was the last argument, or a flag was given one).
  bool Value(std::string* value);
  // A flag matched by Is must not be given a value with "=".
  bool FlagHasValue() const { return attached_.has_value() && !short_; }

 private:
  std::span<const std::string> args_;
  size_t next_ = 0;
  bool options_ = true;
  bool operand_ = false;
  bool short_ = false;
  std::string arg_;
  std::string name_;
  std::optional<std::string> attached_;
};

// The source's form: forced by `forced_form` (a form word, empty for
// none) or found from the content. nullopt after the message (exit code
// 1; 2 for an unknown form word, through `usage`).
std::optional<HistorySourcePath> FindSource(std::string_view program,
                                            std::string_view source,
                                            std::string_view forced_form,
                                            bool* usage);

// The run's decoder of names: --codepage, ANNALS_CODEPAGE, the language
// byte of the source's races.dbf, the default rule. nullopt after the
// message (a usage error) when a page named is not known. With `verbose`
// (--verbose) the choice is said on standard error ("anninfo: names read
// as CP866 (language byte of races.dbf)").
std::optional<NameDecoder> ChooseNames(
    std::string_view program, const HistorySourcePath& source,
    const std::optional<std::string>& codepage, bool verbose);

// Reads the whole history into `sink`; false after the message when it
// cannot be read to its end (a table or binary history file cut inside a
// record counts as damaged) ("anninfo: game/gcomm.his: Runtime error 100
// at gcomm.his, offset 812. (read as far as turn 17, 2301 records)").
// `progress`, a summary fed by the same reading, says how far it got.
bool ReadSource(std::string_view program, const HistorySourcePath& source,
                HistorySink& sink, const HistorySummary& progress);

// The hint of the decoder, when it has one, on standard error.
void GiveNameHint(std::string_view program, NameDecoder& names);

}  // namespace annals

#endif  // INFO_TOOL_FRAME_H_
