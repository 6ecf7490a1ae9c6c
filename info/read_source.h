#ifndef INFO_READ_SOURCE_H_
#define INFO_READ_SOURCE_H_

// What the programs that read a whole history of any form share (anninfo,
// annexport): finding the source and its form, choosing the code page, and
// reading the history with a failure turned into one message that names
// the file and where it broke. Messages go to `err` as "PROGRAM: text"
// (common/program.h).

#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/out_stream.h"
#include "history/detect_form.h"
#include "info/history_summary.h"
#include "records/history_sink.h"

namespace annals {

// The source's form: forced by `forced_form` (a form word, empty for
// none) or found from the content. nullopt after the message (exit code
// 1), also for a source whose content does not fit the form forced
// (FitsForcedForm); an unknown form word is a usage error (UsageError).
std::optional<HistorySourcePath> FindSource(std::string_view program,
                                            OutStream& err,
                                            std::string_view source,
                                            std::string_view forced_form);

// The run's decoder of names: --codepage, ANNALS_CODEPAGE, the language
// byte of the source's races.dbf, the default rule. A page named that is
// not known is a usage error (UsageError). With `verbose` (--verbose) the
// choice is said on `err` ("anninfo: names read as CP866 (language byte
// of races.dbf)").
NameDecoder ChooseNames(std::string_view program, OutStream& err,
                        const HistorySourcePath& source,
                        const std::optional<std::string>& codepage,
                        bool verbose);

// Reads the whole history into `sink`; false after the message when it
// cannot be read to its end (a table or binary history file cut inside a
// record counts as damaged) ("anninfo: game/gcomm.his: Runtime error 100
// at gcomm.his, offset 812. (read as far as turn 17, 2301 records)").
// `progress`, a summary fed by the same reading, says how far it got.
bool ReadSource(std::string_view program, OutStream& err,
                const HistorySourcePath& source, const ReadPlan& plan,
                HistorySink& sink, const HistorySummary& progress);

// The line that tells of a damaged source, the same in every program:
// "SOURCE: ERROR (read as far as turn T, N records; nothing of it is taken
// as the whole history)", where N counts the records read whole before
// the damage (the races, planets and ship types `progress` was given) and
// T is the turn of the block it broke in; without the parenthesis when
// nothing was read.
std::string DamagedSourceLine(std::string_view source, std::string_view error,
                              const HistorySummary& progress);

// The hint of the decoder, when it has one, on `err`.
void GiveNameHint(std::string_view program, OutStream& err, NameDecoder& names);

}  // namespace annals

#endif  // INFO_READ_SOURCE_H_
