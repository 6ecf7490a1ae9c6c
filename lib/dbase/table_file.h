#ifndef DBASE_TABLE_FILE_H_
#define DBASE_TABLE_FILE_H_

// The byte file under one dBase table: positioned reads and writes through
// one cached block of kBlockSize bytes, so that records read or appended in
// order cost one system call per block, not per record. The block holds a
// run of the file's bytes from `start`; changed bytes are written back when
// another part of the file is needed, at Flush() or at Sync().
//
// Failures never end the program: every operation returns false and keeps
// the run-time error number (100 for a failing read, 101 for a failing
// write) in Error(). A failed write-back loses its bytes, so it is sticky:
// WriteFailed() stays true until the file is closed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace annals {

class TableFile {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;

  TableFile() = default;
  ~TableFile();  // closes the descriptor; unwritten bytes are dropped
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // Takes an open descriptor.
  void Attach(int fd);
  // The file's name on the progress line (by default none is shown).
  void SetProgressName(std::string name) { progress_name_ = std::move(name); }
  // Closes the descriptor without writing back; returns false when close
  // fails.
  bool Close();
  // Gives up the descriptor (after Flush()), leaving the file closed.
  int Detach();
  bool IsOpen() const { return fd_ >= 0; }

  // Exactly `size` bytes at `offset`; false on a short or failing read.
  bool ReadAt(uint64_t offset, void* data, size_t size);
  // The same bytes where they lie in the block, read forwards: null where
  // ReadAt would fail, or for bytes before the block or larger than it
  // (read those with ReadAt). Valid until the next read, write or flush.
  const char* View(uint64_t offset, size_t size);
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Writes back the changed bytes of the block.
  bool Flush();
  // Flush() and fsync.
  bool Sync();
  // The size of the file including bytes not yet written back.
  uint64_t Size() const;
  // Cuts the file to `size` bytes (after writing back).
  bool Truncate(uint64_t size);

  int Error() const { return error_; }
  // Error(), or `fallback` when there is none.
  int ErrorOr(int fallback) const { return error_ != 0 ? error_ : fallback; }
  bool WriteFailed() const { return write_failed_; }

 private:
  bool Load(uint64_t offset);
  bool RawRead(uint64_t offset, char* data, size_t size, size_t* got);
  bool RawWrite(uint64_t offset, const char* data, size_t size);

  int fd_ = -1;
  std::unique_ptr<char[]> block_;
  uint64_t start_ = 0;    // file offset of block_[0]
  size_t valid_ = 0;      // bytes of block_ that hold the file's bytes
  size_t dirty_low_ = 0;  // changed bytes are [dirty_low_, dirty_high_)
  size_t dirty_high_ = 0;
  uint64_t disk_size_ = 0;  // size of the file on disk, as last known
  int error_ = 0;
  bool write_failed_ = false;
  std::string progress_name_;
};

}  // namespace annals

#endif  // DBASE_TABLE_FILE_H_
