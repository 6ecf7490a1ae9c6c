#include "common/out_stream.h"

#include <unistd.h>

#include <cerrno>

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

FdOutStream::~FdOutStream() = default;

void FdOutStream::Sink(const char* data, size_t size) {
  // Standard output and a progress line on one terminal: the line goes
  // first, and comes back with the next refill.
  ClearProgress();
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RunError(kErrWrite, name_, n < 0 ? errno : ENOSPC);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

StringOutStream::~StringOutStream() = default;

}  // namespace annals
