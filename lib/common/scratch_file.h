#ifndef COMMON_SCRATCH_FILE_H_
#define COMMON_SCRATCH_FILE_H_

// A file of the run's own beside a target, for bytes written once in order
// and read back once in order: records held until the counts that go ahead
// of them are known. It is a temporary file of the target (see new_file.h)
// that is never put in place, so it is removed on every way out, a signal
// included, and the target is never touched. Buffered both ways.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/new_file.h"

namespace annals {

class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();  // removes the file
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Begins a scratch file beside the user's target `path`; false when none
  // can be had there: a target that exists and is not a regular file (a
  // pipe, a device) has no folder of its own for one, or the folder
  // refuses it. The caller then does without.
  bool Begin(std::string_view path);
  // Begins a scratch file of no name in the folder of temporary files
  // ($TMPDIR, else /tmp), for a run with no target beside which to keep
  // one: it is gone as soon as it is closed, whatever ends the run. False
  // when the folder refuses it.
  bool BeginUnnamed();
  bool IsOpen() const { return fd_ >= 0; }
  // False, with nothing more written, once a write has failed.
  bool Write(const void* data, size_t size) {
    if (size <= kBufferSize - used_) {
      if (size > 0) std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
      return !failed_;
    }
    return WriteSlow(data, size);
  }
  // Ends the writing; reads then come from the start. False when the bytes
  // written could not all be kept.
  bool Rewind();
  // The next `size` bytes; false when they cannot be had.
  bool Read(void* data, size_t size);
  // After Rewind: the `size` bytes at `offset`, for bytes read back in
  // another order than written (apart from Read's position); false when
  // they cannot be had.
  bool ReadAt(uint64_t offset, void* data, size_t size);
  // After Rewind: the bytes written in all.
  uint64_t Size() const { return end_; }
  // The open file, for a reader that takes a path: "/proc/self/fd/N".
  std::string ProcPath() const;
  // Removes the file.
  void Close();

  // For tests: a write that would take any scratch file past `bytes` fails,
  // as on a full disk (UINT64_MAX, the default: no limit).
  static void SetSizeLimitForTesting(uint64_t bytes);

 private:
  bool WriteSlow(const void* data, size_t size);
  bool Flush();

  static constexpr size_t kBufferSize = 256 * 1024;
  NewFile version_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  // Bytes of the buffer written, or filled by a read; while no file is
  // open, all of it, so that a write goes to WriteSlow and fails.
  size_t used_ = kBufferSize;
  size_t at_ = 0;        // bytes of the buffer read
  uint64_t offset_ = 0;  // file offset after the buffer's bytes
  uint64_t end_ = 0;     // bytes written in all
  bool failed_ = false;
};

}  // namespace annals

#endif  // COMMON_SCRATCH_FILE_H_
