#ifndef COMMON_HOST_FILE_H_
#define COMMON_HOST_FILE_H_

// The host file layer: buffered byte files opened from the users' paths.
//
// InFile reads a file front to back through a 64 KiB buffer, with skips and
// seeks; every failure ends the program with its run-time error, naming the
// file as the user wrote it and, for reads, the byte offset:
//   Runtime error 100 at gcomm.his, offset 812.
//
// OutFile writes a new version of a file. By default it writes a temporary
// file beside the target and renames it over the target only in Commit()
// (a NewFile, see new_file.h, which says where a target that is a link or
// not a regular file is written), keeping the replaced file's permission
// bits, owner and group; until then the old file is whole, and an OutFile
// destroyed without Commit() removes its temporary file. Several OutFiles
// are put in place together by a FileSet. Temporary files are also removed
// when the program is stopped by a signal that can be caught (see
// InstallCleanupHandlers). The direct mode writes the target itself as it
// goes (text reports).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/new_file.h"
#include "common/out_stream.h"

namespace annals {

// Opens `host_path` with open(2) flags; returns the descriptor or -1 with
// *code set to the run-time error number (2 missing file, 3 missing path,
// 5 denied, ...).
int OpenHostFile(const std::string& host_path, int flags, int* code);

class InFile {
 public:
  InFile();
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Opens the file named by the user's `path` for reading; ends the program
  // when it cannot be opened.
  void Open(std::string_view path);
  // The same, returning 0 or the run-time error number instead of ending.
  int TryOpen(std::string_view path);
  // Reads from an already open descriptor (standard input); not closed.
  void Attach(int fd, std::string name);
  // Reads `bytes`, which the caller keeps until Close, as the file `name`
  // (a text decoded from a mail part).
  void AttachBytes(std::string_view bytes, std::string name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Exactly `size` bytes, or run-time error 100.
  void Read(void* data, size_t size) {
    if (size <= end_ - pos_) {
      std::memcpy(data, buffer_.get() + pos_, size);
      pos_ += size;
    } else {
      ReadSlow(data, size);
    }
  }
  // Passes over exactly `size` bytes (at most kMaxPass) as Read would,
  // with Read's run-time error 100 at the end of the file.
  static constexpr size_t kMaxPass = 256;
  void Pass(size_t size) {
    if (size <= end_ - pos_) {
      pos_ += size;
    } else {
      PassSlow(size);
    }
  }
  // Up to `size` bytes; fewer only at the end of the file. A failing read
  // is run-time error 100.
  size_t ReadSome(void* data, size_t size);
  // The next byte, or -1 at the end of the file.
  int Get() {
    if (pos_ < end_) return static_cast<unsigned char>(buffer_[pos_++]);
    return GetSlow();
  }
  // The bytes read ahead from the position on, for a scan over them; empty
  // at the end of the file. Buffered() refills an empty buffer; Consume
  // moves the position over `size` of them.
  std::string_view Buffered() {
    if (pos_ == end_) Fill();
    return {buffer_.get() + pos_, end_ - pos_};
  }
  void Consume(size_t size) { pos_ += size; }
  // Moves the position forward over `size` bytes without reading them;
  // passing the end is found by the next read.
  void Skip(uint64_t size);
  void Seek(uint64_t offset);
  uint64_t Tell() const { return base_ + pos_; }
  // The file's size in bytes (fstat), or 0 when it has none.
  uint64_t Size() const;
  const std::string& Name() const { return name_; }

 private:
  int GetSlow();
  void ReadSlow(void* data, size_t size);
  void PassSlow(size_t size);
  bool Fill();
  [[noreturn]] void ReadFailed() const;

  static constexpr size_t kBufferSize = 64 * 1024;
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  uint64_t base_ = 0;  // file offset of buffer_[0]
  size_t pos_ = 0;
  size_t end_ = 0;
  // The bytes read in place of a descriptor (AttachBytes).
  bool in_memory_ = false;
  std::string_view bytes_;
  // A read found the end: later ones are not made until a Seek. A terminal
  // gives the end once per Ctrl-D, and a second read would wait for more.
  bool at_end_ = false;
  // The size for the progress line, asked once.
  bool size_known_ = false;
  uint64_t size_ = 0;
};

class OutFile {
 public:
  enum class Mode { kReplaceAtCommit, kDirect };
  OutFile();
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Starts the new version of the file named by the user's `path`; ends the
  // program when it cannot be created.
  void Create(std::string_view path, Mode mode = Mode::kReplaceAtCommit);
  // The same, returning 0 or the run-time error number instead of ending.
  int TryCreate(std::string_view path, Mode mode = Mode::kReplaceAtCommit);

  // Buffered writes; a failure is run-time error 101. The buffer is taken
  // at the first write and given back when the file is finished, so that
  // files begun long before they are written, or kept long after, hold
  // no memory.
  void Write(const void* data, size_t size) {
    if (size <= capacity_ - used_) {
      if (size == 0) return;  // `data` may then be null
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
    } else {
      WriteSlow(data, size);
    }
  }
  void Put(char c) {
    if (used_ == capacity_) MakeRoom();
    buffer_[used_++] = c;
  }
  // Flushes and moves the write position (for rewriting a header); a
  // target written in order (a pipe, see new_file.h) cannot seek: run-time
  // error 5.
  void Seek(uint64_t offset);
  uint64_t Tell() const { return base_ + used_; }

  // Flushes, and in the replacing mode renames the temporary file over the
  // target. Ends the program on failure (101), removing the temporary file.
  void Commit();
  // The same, returning 0 or the run-time error number. After Finish it
  // only puts the new version in place, or returns Finish's failure again.
  int TryCommit();
  // The writing part of Commit: flushes, syncs and closes the file and
  // gives back its buffer, leaving the new version to be put in place
  // later (by Commit, or by the FileSet it belongs to). For a run that
  // writes many files before it puts them in place together; nothing is
  // written after it. Ends the program on failure (101), removing the
  // temporary file.
  void Finish();
  // Drops the new version: the temporary file is removed, the target kept.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }
  // The errno of the last write that failed, or 0.
  int SystemError() const { return system_error_; }

 private:
  friend class FileSet;
  void WriteSlow(const void* data, size_t size);
  // Takes the buffer, or flushes a full one.
  void MakeRoom();
  void ReleaseBuffer();
  void FlushBuffer();
  bool TryFlushBuffer();
  // Flushes, syncs and closes, leaving the rename to the caller, and gives
  // back the buffer. Returns 0 or the run-time error number, and the same
  // again when called once more.
  int FinishWriting();

  static constexpr size_t kBufferSize = 64 * 1024;
  int fd_ = -1;
  Mode mode_ = Mode::kReplaceAtCommit;
  std::string name_;       // as the user wrote it
  NewFile version_;        // the replacing mode's new version
  bool in_order_ = false;  // written with write(2), not at offsets
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;  // kBufferSize once the buffer is taken, else 0
  uint64_t base_ = 0;    // file offset of buffer_[0]
  size_t used_ = 0;
  bool failed_ = false;
  // What finishing the file gave, once it was finished (the descriptor is
  // then closed): 0 or the run-time error number.
  std::optional<int> finished_;
  int system_error_ = 0;  // errno of the last failing write, or 0
};

// An OutStream onto an OutFile: text written as to standard output goes
// into the file's new version (a page, a chart), put in place at the
// file's Commit.
class OutFileStream final : public OutStream {
 public:
  explicit OutFileStream(OutFile& file) : file_(file) {}

 protected:
  void Sink(const char* data, size_t size) override { file_.Write(data, size); }

 private:
  OutFile& file_;
};

}  // namespace annals

#endif  // COMMON_HOST_FILE_H_
