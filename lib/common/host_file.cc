/*
 * Reads and writes host files through one buffer per object. A reader's buffer holds the end_
 * bytes found at offset base_, with pos_ the next one to hand out; Fill replaces them when they
 * are used up. A writer collects used_ bytes meant for offset base_ until a flush sends them out.
 * Writing runs from TryCreate through the writes to FinishWriting, which closes the descriptor,
 * and then TryCommit, which puts a replacing file in place. Failures that end the run are thrown
 * through RunError.
 */
#include "common/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/path.h"
#include "common/progress.h"

namespace annals {
namespace {

// The run-time error number for a failed open of `host_path`: a missing file
// whose directory is missing too is a missing path (3).
int OpenFailureCode(const std::string& host_path, int err) {
  int code = OpenErrorCode(err);
  if (err == ENOENT) {
    // For "a/b/c" the directory checked is "a/b". A name without a slash, or directly under the
    // root, keeps code 2.
    size_t cut = host_path.rfind('/');
    if (cut != std::string::npos && cut > 0) {
      struct stat st;
      std::string dir = host_path.substr(0, cut);
      if (::stat(dir.c_str(), &st) != 0) code = kErrPathNotFound;
    }
  }
  if (err == EISDIR) code = kErrAccessDenied;
  return code;
}

}  // namespace

int OpenHostFile(const std::string& host_path, int flags, int* code) {
  const char* name = host_path.empty() ? "" : host_path.c_str();
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *code = OpenFailureCode(host_path, errno);
    return -1;
  }
  // Opening a directory read-only succeeds and only reading it would fail, so it is refused here
  // as access denied.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      *code = kErrAccessDenied;
      return -1;
    }
  }
  *code = 0;
  return fd;
}

InFile::InFile() = default;

InFile::~InFile() { Close(); }

void InFile::Open(std::string_view path) {
  int code = TryOpen(path);
  if (code != 0) RunError(FaultSide::kSource, code, name_);
}

int InFile::TryOpen(std::string_view path) {
  Close();
  // Set before the open is tried, because Open names the file from it when the open fails.
  name_ = std::string(path);
  int code;
  int fd = OpenHostFile(HostPathForReading(path), O_RDONLY, &code);
  if (fd < 0) return code;
  fd_ = fd;
  owned_ = true;
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  base_ = 0;
  pos_ = end_ = 0;
  at_end_ = false;
  size_known_ = false;
  return 0;
}

void InFile::Attach(int fd, std::string name) {
  Close();
  fd_ = fd;
  owned_ = false;
  name_ = std::move(name);
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  base_ = 0;
  pos_ = end_ = 0;
  at_end_ = false;
  size_known_ = false;
}

void InFile::AttachBytes(std::string_view bytes, std::string name) {
  Attach(-1, std::move(name));
  // These come after Attach, whose call to Close clears both.
  in_memory_ = true;
  bytes_ = bytes;
}

void InFile::Close() {
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  in_memory_ = false;
  bytes_ = {};
}

void InFile::ReadFailed() const {
  RunError(FaultSide::kSource, kErrRead,
           name_ + ", offset " + std::to_string(Tell()));
}

bool InFile::Fill() {
  // Steps past the old contents, so callers must have used them up: with base_ 0 and end_ 65536
  // the next read is at 65536.
  base_ += end_;
  pos_ = end_ = 0;
  if (at_end_) return false;
  if (in_memory_) {
    // A Seek may have gone past the last byte; the limit keeps the subtraction below from wrapping
    // around.
    size_t from = static_cast<size_t>(std::min<uint64_t>(base_, bytes_.size()));
    end_ = std::min(kBufferSize, bytes_.size() - from);
    if (end_ > 0) std::memcpy(buffer_.get(), bytes_.data() + from, end_);
    if (end_ == 0) at_end_ = true;
    return end_ > 0;
  }
  for (;;) {
    // Reading at base_ lets Seek work without moving the descriptor. A pipe has no offsets and
    // fails with ESPIPE, so it is read in order instead.
    ssize_t n =
        ::pread(fd_, buffer_.get(), kBufferSize, static_cast<off_t>(base_));
    if (n < 0 && errno == ESPIPE) n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailed();
    end_ = static_cast<size_t>(n);
    if (n == 0) at_end_ = true;
    if (n > 0 && progress_internal::active) {
      if (!size_known_) {
        size_ = Size();
        size_known_ = true;
      }
      ProgressRead(name_, base_ + end_, size_, end_);
    }
    return n > 0;
  }
}

int InFile::GetSlow() {
  // The cast gives byte 0xFF as 255, distinct from the -1 that marks the end.
  if (pos_ < end_ || Fill()) return static_cast<unsigned char>(buffer_[pos_++]);
  return -1;
}

size_t InFile::ReadSome(void* data, size_t size) {
  char* out = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    if (pos_ == end_ && !Fill()) break;
    size_t take = std::min(size - done, end_ - pos_);
    std::memcpy(out + done, buffer_.get() + pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

void InFile::ReadSlow(void* data, size_t size) {
  // ReadSome has already taken what was left, so the error names the offset where the bytes ran
  // out: 10 bytes asked at 199995 of 200000 report 200000.
  if (ReadSome(data, size) != size) ReadFailed();
}

void InFile::PassSlow(size_t size) {
  // The bytes are really read, because a Skip would not notice the end of the file.
  char scratch[kMaxPass];
  ReadSlow(scratch, std::min(size, kMaxPass));
}

void InFile::Skip(uint64_t size) {
  if (size <= end_ - pos_) {
    pos_ += static_cast<size_t>(size);
  } else {
    Seek(Tell() + size);
  }
}

void InFile::Seek(uint64_t offset) {
  at_end_ = false;
  // Inside the buffer, or just at its end, only pos_ moves: with base_ 65536 and end_ 1000, offset
  // 66000 gives pos_ 464. Elsewhere the buffer is emptied, and end_ must become 0 because Fill
  // adds it to base_.
  if (offset >= base_ && offset <= base_ + end_) {
    pos_ = static_cast<size_t>(offset - base_);
    return;
  }
  base_ = offset;
  pos_ = end_ = 0;
}

uint64_t InFile::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

OutFile::OutFile() = default;

OutFile::~OutFile() { Abandon(); }

void OutFile::Create(std::string_view path, Mode mode) {
  int code = TryCreate(path, mode);
  if (code != 0) RunError(FaultSide::kTarget, code, name_);
}

int OutFile::TryCreate(std::string_view path, Mode mode) {
  Abandon();
  name_ = std::string(path);
  mode_ = mode;
  const std::string target = HostPathForWriting(path);
  int code;
  if (mode == Mode::kDirect) {
    // The direct mode empties an existing target at once; the other mode writes through the
    // descriptor that version_ supplies.
    fd_ = OpenHostFile(target, O_WRONLY | O_CREAT | O_TRUNC, &code);
    in_order_ = false;
  } else {
    fd_ = version_.Begin(target, /*must_seek=*/false, &code);
    in_order_ = version_.IsDirect();
  }
  if (fd_ < 0) return code;
  base_ = 0;
  used_ = 0;
  failed_ = false;
  system_error_ = 0;
  return 0;
}

// Reports a failure without throwing or cleaning up, so that FinishWriting can return it as a
// code. A partial write continues with the rest: if 4 of 10 bytes are taken, 6 remain and base_
// has grown by 4.
bool OutFile::TryFlushBuffer() {
  const char* data = buffer_.get();
  size_t size = used_;
  ProgressWrote(name_, size);
  while (size > 0) {
    ssize_t n = in_order_
                    ? ::write(fd_, data, size)
                    : ::pwrite(fd_, data, size, static_cast<off_t>(base_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing has met the end of the space.
      system_error_ = n < 0 ? errno : ENOSPC;
      failed_ = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    base_ += static_cast<uint64_t>(n);
  }
  used_ = 0;
  return true;
}

void OutFile::FlushBuffer() {
  if (!TryFlushBuffer()) {
    std::string name = name_;
    int error = system_error_;
    // Dropping the new version before the throw means it is gone even if this object outlives the
    // error.
    Abandon();
    RunError(FaultSide::kTarget, kErrWrite, name, error);
  }
}

// Leaves at least one free byte whenever it returns, which Put and WriteSlow rely on.
void OutFile::MakeRoom() {
  if (capacity_ == 0) {
    buffer_.reset(new char[kBufferSize]);
    capacity_ = kBufferSize;
  } else {
    FlushBuffer();
  }
}

void OutFile::WriteSlow(const void* data, size_t size) {
  const char* in = static_cast<const char*>(data);
  while (size > 0) {
    if (used_ == capacity_) MakeRoom();
    size_t take = std::min(size, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, in, take);
    used_ += take;
    in += take;
    size -= take;
  }
}

void OutFile::Seek(uint64_t offset) {
  // The waiting bytes belong at the old offset, so they go out first. Afterwards base_ is the
  // current position, the one offset an in-order target accepts.
  FlushBuffer();
  if (in_order_ && offset != base_) {
    std::string name = name_;
    Abandon();
    RunError(FaultSide::kTarget, kErrAccessDenied, name);
  }
  base_ = offset;
}

int OutFile::FinishWriting() {
  if (finished_) return *finished_;
  if (fd_ < 0) return 0;
  int code = 0;
  if (!TryFlushBuffer()) code = kErrWrite;
  // The contents are synced before the rename, so that a crash cannot leave the target's name on
  // data that never reached the disk. EINVAL comes from a file that cannot be synced and is let
  // pass.
  if (code == 0 && mode_ == Mode::kReplaceAtCommit && !in_order_ &&
      ::fsync(fd_) != 0 && errno != EINVAL) {
    code = kErrWrite;
  }
  // Closing can reveal a late write error; an earlier failure keeps its code. The descriptor
  // counts as gone either way.
  if (::close(fd_) != 0 && code == 0) code = kErrWrite;
  fd_ = -1;
  ReleaseBuffer();
  finished_ = code;
  return code;
}

int OutFile::TryCommit() {
  // Neither begun nor finished: nothing to put in place.
  if (fd_ < 0 && !finished_) return 0;
  int code = FinishWriting();
  // With the result cleared and fd_ at -1, another call finds nothing to do and returns 0.
  finished_.reset();
  if (mode_ == Mode::kReplaceAtCommit) {
    if (code == 0) {
      code = version_.Commit();
    } else {
      version_.Discard();
    }
  }
  return code;
}

void OutFile::Commit() {
  int code = TryCommit();
  if (code != 0)
    RunError(FaultSide::kTarget, code, name_,
             code == kErrWrite ? system_error_ : 0);
}

void OutFile::Finish() {
  int code = FinishWriting();
  if (code == 0) return;
  std::string name = name_;
  int error = system_error_;
  // Also clears the stored result, so a later TryCommit has nothing to put in place.
  Abandon();
  RunError(FaultSide::kTarget, code, name, code == kErrWrite ? error : 0);
}

void OutFile::ReleaseBuffer() {
  buffer_.reset();
  // Both counts drop to 0 with the buffer, which sends the next non-empty Write through WriteSlow
  // to take a new one.
  capacity_ = 0;
  used_ = 0;
}

// Bytes still in the buffer are dropped, not flushed. In the direct mode, those already written
// stay in the target.
void OutFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  version_.Discard();
  finished_.reset();
  ReleaseBuffer();
}

}  // namespace annals
