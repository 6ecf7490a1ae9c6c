#ifndef ANNALS_LISTING_HINTS_H_
#define ANNALS_LISTING_HINTS_H_

// What `annals` says on standard error, besides the closest names
// (race_hints.h), when a run lists nothing or fails: the turns of a race
// asked for in other turns, a name with blanks typed without quotes, a turn
// that did not fit in 16 bits, and the form a source looks like when the
// format word was missing or wrong. Everything here reads the source again
// or looks at it only on those paths, so a listing pays nothing for it.
// Standard output and the exit code stay those of the old program.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace annals {

struct ListOptions;

// The turns a name was met in, any of the 65536.
class TurnSet {
 public:
  void Add(int16_t turn);
  bool Empty() const { return seen_.empty(); }
  // "turn 7", "turns 3 to 9", "turns 3 to 5, 8 and 30 to 40"; more than
  // three runs of turns read as "turns 3 to 40 (with gaps)".
  std::string Text() const;

 private:
  std::vector<bool> seen_;  // by turn + 32768, allocated by the first Add
};

// The turns in which each of `names` (as stored) occurs in the source that
// the format word `format` ("GCH") reads at `path` (as typed after /I),
// read once more from its start, and in `*races` (when not null) how many
// race records it holds. False, with nothing learnt, when the source cannot
// be read again (standard input) or fails to be read.
bool SurveyNames(std::string_view format, std::string_view path,
                 std::span<const std::string> names,
                 std::vector<TurnSet>& turns, size_t* races = nullptr);

// A line for each turn argument that did not fit in 16 bits:
//   annals: turns are 16-bit numbers, up to 32767: the last turn 99999
//   was read as -31073
std::string WrappedTurnLines(std::span<const std::string> positionals);

// After an empty listing, what stands in place of the closest names: the
// turns of the race asked for when it is in others ("annals: Zorgons is in
// turns 3 to 9"); the quoted command when the name and the turn words
// after it name a race ("Red Giants" typed unquoted); and, when no race of
// that name or of any other was met, the form the source looks like.
// Empty when none of this applies. `typed` is the race name as typed;
// `races_met` whether the listing met any race in the turns asked for.
std::string KnownOfTheName(const ListOptions& options, std::string_view typed,
                           bool races_met);

// The lines that tell what the source looks like and the command that
// reads it, when the format word is missing or unknown (`scanned` false),
// or a scan failed (`scanned` true) and the source looks like another form
// than the one asked for, or its path was typed apart from /I. Empty when
// the source cannot be told or is of the form asked for.
std::string SourceFormLines(const ListOptions& options, bool scanned);

// A hint kept while a fatal error unwinds, said once its line is written.
void KeepForAfterTheError(std::string text);
void SayWhatWasKept();

}  // namespace annals

#endif  // ANNALS_LISTING_HINTS_H_
