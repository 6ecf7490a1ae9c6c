/*
 * Throws the errors that end a run and puts error numbers into words. RunError, InputError and
 * FailWith never return: they build the message line and throw it as a FatalError with the side at
 * fault and the exit code. The other functions only look numbers up: OpenErrorCode reduces an
 * errno to a run-time error number, and the reason functions return short phrases.
 */
#include "common/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace annals {

void RunError(FaultSide side, int code, std::string_view location,
              int system_error) {
  char number[8];
  // Padding to three digits turns 3 into "003", while 101 stays as it is.
  std::snprintf(number, sizeof number, "%03d", code);
  std::string line = "Runtime error ";
  line += number;
  line += " at ";
  line += location;
  line += '.';
  throw FatalError(side, code, std::move(line), std::string(location),
                   system_error);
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

std::string SystemErrorReason(int errno_value) {
  switch (errno_value) {
    case ENOSPC:
      return "no space left on device";
    case EDQUOT:
      return "disk quota exceeded";
    case EFBIG:
      return "file too large";
    case EISDIR:
      return "it is a folder";
    case ENAMETOOLONG:
      return "name too long";
    case ENOENT:
      return "no such folder";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EACCES:
    case EPERM:
      return "access denied";
    case EROFS:
      return "read-only file system";
    case ELOOP:
      return "too many symbolic links";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case ENOMEM:
      return "out of memory";
    case EIO:
      return "input/output error";
    case EPIPE:
      return "the pipe is closed";
    default: {
      // An ASCII capital at the start is lowered to match the phrases above, so "Invalid argument"
      // comes back as "invalid argument".
      std::string text = std::strerror(errno_value);
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
      }
      return text;
    }
  }
}

std::string WriteFailureReason(int errno_value) {
  // Zero means that no errno is known; strerror would describe it as a success.
  return errno_value != 0 ? SystemErrorReason(errno_value) : "a write failed";
}

void InputError() {
  throw FatalError(FaultSide::kSource, kExitFailure, "Error in input file");
}

void FailWith(int code, std::string_view line, FaultSide side) {
  throw FatalError(side, code, std::string(line));
}

int OpenErrorCode(int errno_value) {
  switch (errno_value) {
    // The system reports ENOENT for a missing directory too; OpenFailureCode in host_file.cc tells
    // the two apart.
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
    default:
      return kErrAccessDenied;
  }
}

}  // namespace annals
