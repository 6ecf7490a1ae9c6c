/*
 * Reports fatal conditions by throwing FatalError with a code and the finished message line. It
 * also maps errno values to run-time error numbers, and those numbers to short wording. Nothing
 * here prints or exits, so a caller that catches the error decides what is shown and which exit
 * code is used.
 */
#include "common/fatal.h"

#include <cerrno>
#include <cstdio>

namespace annals {

void RunError(int code, std::string_view location) {
  char number[8];
  // The number is padded to three digits: code 2 at "a.his" reads "Runtime error 002 at a.his."
  std::snprintf(number, sizeof number, "%03d", code);
  std::string line = "Runtime error ";
  line += number;
  line += " at ";
  line += location;
  line += '.';
  throw FatalError(code, std::move(line), std::string(location));
}

std::string RunErrorReason(int code) {
  switch (code) {
    case kErrFileNotFound:
      return "no such file";
    case kErrPathNotFound:
      return "no such directory";
    case kErrTooManyFiles:
      return "too many open files";
    case kErrAccessDenied:
      return "access denied";
    case kErrRead:
      return "read failed or the file ends too early";
    case kErrWrite:
      return "write failed";
    case kErrHeap:
      return "out of memory";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "run-time error %d", code);
      return text;
    }
  }
}

void InputError() { throw FatalError(kExitFailure, "Error in input file"); }

void FailWith(int code, std::string_view line) {
  throw FatalError(code, std::string(line));
}

int OpenErrorCode(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case ENOMEM:
      return kErrHeap;
    // Every errno value not listed, such as EACCES or EROFS, counts as access denied.
    default:
      return kErrAccessDenied;
  }
}

}  // namespace annals
