/*
 * Reads and writes by offset go through one in-memory window on the file, and pread and pwrite are
 * called when a request falls outside it. ReadAt, View and WriteAt first try the window. On a miss
 * they flush the changed range and then move the window, so it never moves while it holds
 * unwritten bytes. Requests larger than the window bypass it, also after a flush. System call
 * failures set error_, and a failed write also sets write_failed_, which makes later WriteAt and
 * Flush calls return false until the next Attach.
 */
#include "dbase/table_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/fatal.h"
#include "common/progress.h"

namespace annals {

TableFile::~TableFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TableFile::Attach(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  if (!block_) block_.reset(new char[kBlockSize]);
  start_ = 0;
  valid_ = dirty_low_ = dirty_high_ = 0;
  error_ = 0;
  write_failed_ = false;
  struct stat st;
  disk_size_ =
      ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : uint64_t{0};
}

bool TableFile::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  valid_ = dirty_low_ = dirty_high_ = 0;
  return rc == 0;
}

int TableFile::Detach() {
  int fd = fd_;
  fd_ = -1;
  valid_ = dirty_low_ = dirty_high_ = 0;
  return fd;
}

bool TableFile::RawRead(uint64_t offset, char* data, size_t size, size_t* got) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, data + done, size - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = kErrRead;
      *got = done;
      return false;
    }
    // End of file is not an error here: the caller gets true with a short count and error_ stays
    // unset.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  *got = done;
  if (!progress_name_.empty()) {
    ProgressRead(progress_name_, offset + done, disk_size_, done);
  }
  return true;
}

bool TableFile::RawWrite(uint64_t offset, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, data + done, size - done,
                         static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, since retrying it could loop forever.
    if (n <= 0) {
      error_ = kErrWrite;
      write_failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  disk_size_ = std::max(disk_size_, offset + size);
  if (!progress_name_.empty()) ProgressWrote(progress_name_, size);
  return true;
}

bool TableFile::Flush() {
  if (fd_ < 0) return false;
  if (dirty_high_ > dirty_low_) {
    bool ok = RawWrite(start_ + dirty_low_, block_.get() + dirty_low_,
                       dirty_high_ - dirty_low_);
    // The range is emptied even when the write failed, so those bytes are not retried;
    // write_failed_ keeps later calls returning false.
    dirty_low_ = dirty_high_ = 0;
    if (!ok) return false;
  }
  return !write_failed_;
}

bool TableFile::Sync() {
  if (!Flush()) return false;
  // EINVAL and EROFS mean the descriptor does not support syncing, so they count as success.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error_ = kErrWrite;
    write_failed_ = true;
    return false;
  }
  return true;
}

uint64_t TableFile::Size() const {
  return std::max(disk_size_, start_ + dirty_high_);
}

bool TableFile::Truncate(uint64_t size) {
  if (!Flush()) return false;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    error_ = kErrWrite;
    write_failed_ = true;
    return false;
  }
  disk_size_ = size;
  start_ = 0;
  // The block may hold bytes past the new end, so none of it may answer a later read.
  valid_ = 0;
  return true;
}

// Fills the block with the file's bytes from `offset`.
bool TableFile::Load(uint64_t offset) {
  // Must come first: the read below overwrites the block, and the dirty offsets are relative to
  // the old start_.
  if (!Flush()) return false;
  start_ = offset;
  valid_ = 0;
  size_t got = 0;
  bool ok = RawRead(offset, block_.get(), kBlockSize, &got);
  valid_ = got;
  return ok;
}

bool TableFile::ReadAt(uint64_t offset, void* data, size_t size) {
  if (fd_ < 0) return false;
  if (size == 0) return true;  // a key of no width has no buffer
  char* out = static_cast<char*>(data);
  if (offset >= start_ && offset + size <= start_ + valid_) {
    std::memcpy(out, block_.get() + (offset - start_), size);
    return true;
  }
  if (size > kBlockSize) {
    size_t got = 0;
    // This read takes its bytes from the disk, so changes still in the block have to be there
    // first.
    if (!Flush() || !RawRead(offset, out, size, &got)) return false;
    return got == size;
  }
  // Reading backwards, keep the block ending at the wanted bytes so that
  // the records before them come from the same block.
  uint64_t from = offset;
  // For example, with start_ at 1000100, a 100-byte read at 1000000 loads from 1000100 - 262144 =
  // 737956, and the records before it are then hits.
  if (offset < start_ && offset + size + kBlockSize / 2 > start_) {
    uint64_t end = offset + size;
    from = end > kBlockSize ? end - kBlockSize : 0;
  }
  if (!Load(from)) return false;
  if (offset + size > start_ + valid_) return false;
  std::memcpy(out, block_.get() + (offset - start_), size);
  return true;
}

const char* TableFile::View(uint64_t offset, size_t size) {
  if (fd_ < 0 || size == 0 || size > kBlockSize) return nullptr;
  if (offset < start_) return nullptr;
  if (offset + size > start_ + valid_) {
    // A record straddling the block's end reloads the block from its own offset, so it lies in one
    // piece and the following ones are cached too.
    if (!Load(offset) || offset + size > start_ + valid_) return nullptr;
  }
  return block_.get() + (offset - start_);
}

bool TableFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return false;
  if (write_failed_) return false;
  if (size == 0) return true;
  const char* in = static_cast<const char*>(data);
  if (size > kBlockSize) {
    if (!Flush()) return false;
    // The cached bytes may be older than what is written next, so they are dropped.
    valid_ = 0;
    return RawWrite(offset, in, size);
  }
  // A write may overlap or extend the valid bytes but not leave a gap. With start_ 0 and valid_
  // 100, offset 100 appends, while 101 starts a new block.
  bool fits = offset >= start_ && offset <= start_ + valid_ &&
              offset + size <= start_ + kBlockSize;
  if (!fits) {
    if (!Flush()) return false;
    start_ = offset;
    valid_ = 0;
  }
  size_t at = static_cast<size_t>(offset - start_);
  std::memcpy(block_.get() + at, in, size);
  if (dirty_high_ == dirty_low_) {
    dirty_low_ = at;
    dirty_high_ = at + size;
  } else {
    // One range covers all changes. Unchanged bytes between two writes are written back too,
    // harmlessly, because the block has no gaps.
    dirty_low_ = std::min(dirty_low_, at);
    dirty_high_ = std::max(dirty_high_, at + size);
  }
  valid_ = std::max(valid_, at + size);
  return true;
}

}  // namespace annals
