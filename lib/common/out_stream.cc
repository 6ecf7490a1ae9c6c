#include "common/out_stream.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/fatal.h"
#include "common/progress.h"

namespace annals {

OutStream::OutStream() : buffer_(new char[kBufferSize]) {}

OutStream::~OutStream() = default;

void OutStream::Flush() {
  if (used_ == 0) return;
  size_t size = used_;
  used_ = 0;
  Sink(buffer_.get(), size);
}

void OutStream::Drain() { Flush(); }

void OutStream::WriteLarge(std::string_view text) {
  Flush();
  if (text.size() >= kBufferSize) {
    Sink(text.data(), text.size());
  } else {
    text.copy(buffer_.get(), text.size());
    used_ = text.size();
  }
}

FdOutStream::FdOutStream(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), terminal_(::isatty(fd) == 1) {}

FdOutStream::~FdOutStream() = default;

void FdOutStream::Sink(const char* data, size_t size) {
  // Output and a progress line on a terminal: the line goes first, and
  // comes back with a later refill. Output to a file leaves it standing.
  if (terminal_) ClearProgress();
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      MarkFailed();
      RunError(FaultSide::kTarget, kErrWrite, name_, error);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

StringOutStream::~StringOutStream() = default;

}  // namespace annals
