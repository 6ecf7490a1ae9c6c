#ifndef COMMON_FATAL_H_
#define COMMON_FATAL_H_

// The suite's fatal errors. A failing file operation, a request for memory
// that cannot be met, and a few named checks end a program at once: the
// error is thrown as a FatalError where the failure is found, and it says
// there which side of the run failed (what is read, what is written, the
// command line, or a check of the program's own).
//
// It unwinds to the program's entry: RunProgram prints its line on
// standard output and returns its code as the exit code; RunTool, the
// entry of the programs of our own, says it on standard error in the words
// of its side (common/program.h). On the way only these catch it: the
// reading of a whole history by a program of our own (ReadSource) takes a
// fault of the source to say how far the source was read, and lets every
// other side through; the lister puts the look of its source after the
// error's line and throws it on; the reading of reports in mail passes
// over a mail part that is no report (a text without a title line) and
// puts the message and part before the line of any other fault of the
// source; its hints, which never change how a run
// ends, are dropped when working them out fails; a text report that is
// destroyed unwinding flushes what it holds, ignoring a failure; and the
// entries themselves, writing the error's line, drop output that cannot
// be written. Nothing else catches it.

#include <exception>
#include <string>
#include <string_view>

namespace annals {

// Run-time error numbers, as the old run time numbered them.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrRead = 100;   // a read that returned fewer bytes
inline constexpr int kErrWrite = 101;  // any failing write or flush
inline constexpr int kErrHeap = 203;
inline constexpr int kErrRange = 213;     // bad index into a name list
inline constexpr int kErrOverflow = 214;  // a name list grown too long
inline constexpr int kErrFieldType = 252;
inline constexpr int kErrTooManyFields = 254;
inline constexpr int kErrNoField = 255;

// The exit code of a failed run that is no run-time error: an old program's
// help switch, a damaged or unusable input, a check of our own; and of a
// usage error of a program of our own.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The side of a run that failed.
enum class FaultSide {
  kSource,  // what is read: a history, a listing, a file beside them
  kTarget,  // what is written: a file, a folder, standard output
  kUsage,   // the command line of a program of our own
  kCheck,   // a check of the program's own (a limit, a refusal)
};

class FatalError : public std::exception {
 public:
  // `line` is the whole message line, without its line end.
  FatalError(FaultSide side, int code, std::string line,
             std::string location = "", int system_error = 0)
      : side_(side),
        code_(code),
        line_(std::move(line)),
        location_(std::move(location)),
        system_error_(system_error) {}
  FaultSide Side() const { return side_; }
  int Code() const { return code_; }
  // The operating system's error number behind a run-time error, when it
  // is known; 0 otherwise.
  int SystemError() const { return system_error_; }
  const std::string& Line() const { return line_; }
  // The location of a run-time error (RunError), empty for other errors.
  const std::string& Location() const { return location_; }
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  FaultSide side_;
  int code_;
  std::string line_;
  std::string location_;
  int system_error_;
};

// "Runtime error NNN at LOCATION." with exit code NNN, a failure of the
// file at LOCATION on `side` (kSource for a file read, kTarget for one
// written); `system_error` the errno behind it, when known
// (FatalError::SystemError).
[[noreturn]] void RunError(FaultSide side, int code, std::string_view location,
                           int system_error = 0);

// "Error in input file" with exit code 1: a history file holding a value of
// the wrong kind, or an index outside its table (a fault of the source).
[[noreturn]] void InputError();

// Ends the program with a message line of our own and the given exit code
// (the checks of this host that the old program did not have); a check of
// the program's own unless `side` names the side found at fault.
[[noreturn]] void FailWith(int code, std::string_view line,
                           FaultSide side = FaultSide::kCheck);

// What a run-time error number means, in a few words ("no such file",
// "access denied", "write failed", ...), for the messages of programs of
// our own.
std::string RunErrorReason(int code);

// What an operating-system error number means, in a few words, for the
// messages of programs of our own: "no space left on device", "file too
// large", "it is a folder", "name too long", "no such folder", ...
std::string SystemErrorReason(int errno_value);
// The same for a failed write, "a write failed" when the number is 0.
std::string WriteFailureReason(int errno_value);

// The run-time error number for an operating-system error met while opening
// a file (2 missing file, 3 missing directory, 4 too many files, 5 denied).
int OpenErrorCode(int errno_value);

}  // namespace annals

#endif  // COMMON_FATAL_H_
