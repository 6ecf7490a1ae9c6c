#ifndef COMMON_PROGRESS_H_
#define COMMON_PROGRESS_H_

// The progress line of a long run. Once a run has gone on for a second, and
// only when standard error is a terminal, one line on standard error tells
// what the run is doing, the share of the file being read and the rate:
//
//   comm2tbl: reading gcomm.his  43%  148.0 MiB  96.2 MiB/s
//
// It is drawn at most four times a second, however small the refills and
// however often it was erased in between, and erased when the run ends (and
// before anything is written to a terminal, so that the two never mix; it
// comes back with a later refill). Nothing
// is shown when standard error is not a terminal, when ANNALS_PROGRESS is
// "0", or after Quiet().
//
// The file layers report their buffer refills (InFile, OutFile, the dBase
// table file); a refill moves tens of KiB, so the clock is read at most once
// per refill and a run with the line off pays one test of a flag. A program
// needs no call of its own: ProgramMain starts the line with the program's
// name and ends it. A program with a --quiet option calls Quiet().

#include <cstdint>
#include <string_view>

namespace annals {

namespace progress_internal {
extern bool active;
void Read(std::string_view file, uint64_t offset, uint64_t size,
          uint64_t bytes);
void Wrote(std::string_view file, uint64_t bytes);
}  // namespace progress_internal

// Starts the line for this run (ProgramMain does): `program` names it.
// Reads ANNALS_PROGRESS and asks whether standard error is a terminal.
void BeginProgress(std::string_view program);
// No progress line from here on (--quiet); erases one that is shown.
void QuietProgress();
// What the run is doing in place of "reading FILE" or "writing FILE"
// ("sorting planets.dbf"); an empty text goes back to those.
void ProgressDoing(std::string_view what);
// Erases the line if one is shown; the next refill may draw it again.
void ClearProgress();
// Erases the line and stops it for the rest of the run.
void EndProgress();

// From the readers, on a refill: `bytes` more were read from `file` (as the
// user named it), up to `offset` of its `size` bytes (0 when unknown).
inline void ProgressRead(std::string_view file, uint64_t offset, uint64_t size,
                         uint64_t bytes) {
  if (progress_internal::active) {
    progress_internal::Read(file, offset, size, bytes);
  }
}
// From the writers, on a flush: `bytes` more were written to `file`.
inline void ProgressWrote(std::string_view file, uint64_t bytes) {
  if (progress_internal::active) progress_internal::Wrote(file, bytes);
}

// From a signal handler that ends the run: erases a line that is shown
// (async-signal-safe).
void EraseProgressOnSignal();

// For tests: the same line drawn on `fd` as if it were a terminal, with the
// clock `now_ns` (monotonic nanoseconds) in place of the system's.
void BeginProgressForTest(std::string_view program, int fd,
                          uint64_t (*now_ns)());

}  // namespace annals

#endif  // COMMON_PROGRESS_H_
