/*
 * Keeps bytes in one 256 KiB buffer that serves first the writes and then, after Rewind, the
 * reads. While writing, used_ counts the bytes waiting and offset_ is where Flush puts them; while
 * reading, used_ counts the bytes fetched, at_ those handed out, and offset_ is where the next
 * fetch starts. The order is Begin or BeginUnnamed, Write, one Rewind, then Read and ReadAt;
 * failed_ stays set until the next successful begin.
 */
#include "common/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/path.h"

namespace annals {
namespace {

uint64_t g_size_limit = UINT64_MAX;

}  // namespace

void ScratchFile::SetSizeLimitForTesting(uint64_t bytes) {
  g_size_limit = bytes;
}

ScratchFile::ScratchFile() = default;

ScratchFile::~ScratchFile() { Close(); }

bool ScratchFile::Begin(std::string_view path) {
  // A file from an earlier Begin is gone even when this one fails.
  Close();
  const std::string target = HostPathForWriting(path);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  int code = 0;
  const int fd = version_.Begin(target, /*must_seek=*/true, &code);
  if (fd < 0) return false;
  if (version_.IsDirect()) {
    ::close(fd);
    version_.Discard();
    return false;
  }
  // fd_ is set only past the refusals above, so each of them leaves the object closed.
  fd_ = fd;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  used_ = at_ = 0;
  offset_ = end_ = 0;
  failed_ = false;
  return true;
}

bool ScratchFile::BeginUnnamed() {
  Close();
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: one named, and its name
    // removed at once.
    std::string name = folder + "/.annals-scratch.XXXXXX";
    // mkostemp writes the chosen name over the X's in place, so the unlink below removes the right
    // file.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::unlink(name.c_str());
  }
  fd_ = fd;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  used_ = at_ = 0;
  offset_ = end_ = 0;
  failed_ = false;
  return true;
}

bool ScratchFile::ReadAt(uint64_t offset, void* data, size_t size) {
  // Comparing with end_ - offset cannot wrap as offset + size could: with end_ at 10 and offset at
  // 8, a size of 3 is refused.
  if (fd_ < 0 || failed_ || offset > end_ || size > end_ - offset) {
    return false;
  }
  char* out = static_cast<char*>(data);
  while (size > 0) {
    // pread takes its own offset and fills the caller's memory directly, so the buffer and
    // position of Read stay as they were.
    const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

std::string ScratchFile::ProcPath() const {
  // Good only while the file is open; a reader finds all the bytes there only after Rewind has
  // flushed the buffer.
  return "/proc/self/fd/" + std::to_string(fd_);
}

bool ScratchFile::Flush() {
  const char* data = buffer_.get();
  size_t size = used_;
  used_ = 0;
  // The first test keeps g_size_limit - size from wrapping below zero.
  if (size > g_size_limit || offset_ > g_size_limit - size) failed_ = true;
  while (size > 0 && !failed_) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset_ += static_cast<uint64_t>(n);
  }
  return !failed_;
}

bool ScratchFile::WriteSlow(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* in = static_cast<const char*>(data);
  while (size > 0 && !failed_) {
    if (used_ == kBufferSize && !Flush()) break;
    const size_t n = std::min(size, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, in, n);
    used_ += n;
    in += n;
    size -= n;
  }
  return !failed_;
}

bool ScratchFile::Rewind() {
  // Flush also reports a failure of an earlier write; when it succeeds, offset_ is the total
  // length.
  if (fd_ < 0 || !Flush()) return false;
  end_ = offset_;
  offset_ = 0;
  used_ = at_ = 0;
  return true;
}

bool ScratchFile::Read(void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  char* out = static_cast<char*>(data);
  while (size > 0) {
    if (at_ == used_) {
      const size_t want =
          static_cast<size_t>(std::min<uint64_t>(kBufferSize, end_ - offset_));
      // The written bytes have run out with some still owed; the caller's memory may be filled in
      // part.
      if (want == 0) return false;
      ssize_t n =
          ::pread(fd_, buffer_.get(), want, static_cast<off_t>(offset_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      offset_ += static_cast<uint64_t>(n);
      used_ = static_cast<size_t>(n);
      at_ = 0;
    }
    const size_t n = std::min(size, used_ - at_);
    std::memcpy(out, buffer_.get() + at_, n);
    at_ += n;
    out += n;
    size -= n;
  }
  return true;
}

void ScratchFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = kBufferSize;
  at_ = 0;
  version_.Discard();
}

}  // namespace annals
