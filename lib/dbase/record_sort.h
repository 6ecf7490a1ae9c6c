#ifndef DBASE_RECORD_SORT_H_
#define DBASE_RECORD_SORT_H_

// Puts records of one length in a new order: order[j] is the number (from
// 0) of the record that goes to position j. The records come from a
// RecordSource and go to a RecordTarget, which may be a table file or
// bytes in memory; the algorithms know nothing of what the records hold.
//
// In memory, the caller holds every record. On disk, only a position for
// every record is held: the records are read in their order a run at a
// time, each run is sorted by the positions its records go to and written,
// each record after its position, to a temporary file beside a given
// target, and the runs are then merged by those positions. The temporary
// file is removed whatever happens (and on a signal).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dbase/table_file.h"

namespace annals {

// Where a permutation reads records.
class RecordSource {
 public:
  // Reads the `n` records from number `first` on into `data`; false when
  // they cannot be read whole.
  virtual bool Read(uint32_t first, uint32_t n, char* data) = 0;

 protected:
  ~RecordSource() = default;
};

// Where a permutation writes records.
class RecordTarget {
 public:
  // Writes one record to `position`; false when the write fails.
  virtual bool Write(uint32_t position, const char* record) = 0;

 protected:
  ~RecordTarget() = default;
};

// The records of a table file: record number i of `length` bytes at
// offset `first` + i * `length`, read and written through the file's block.
class TableFileRecords final : public RecordSource, public RecordTarget {
 public:
  TableFileRecords(TableFile& file, uint64_t first, size_t length)
      : file_(file), first_(first), length_(length) {}
  bool Read(uint32_t first, uint32_t n, char* data) override {
    return file_.ReadAt(first_ + uint64_t{first} * length_, data,
                        size_t{n} * length_);
  }
  bool Write(uint32_t position, const char* record) override {
    return file_.WriteAt(first_ + uint64_t{position} * length_, record,
                         length_);
  }

 private:
  TableFile& file_;
  uint64_t first_;
  size_t length_;
};

// Record order[j] of `records` (order.size() records of `length` bytes) to
// position j of `out`, in the order of the positions. False when a write
// fails (the writes before it were made).
bool PermuteRecordsInMemory(const char* records, size_t length,
                            std::span<const uint32_t> order, RecordTarget& out);

// The same for records read from `source` (order.size() records of
// `length` bytes), through sorted runs in a temporary file beside the host
// path `beside` and a merge of the runs; each position of `out` is written
// once, in increasing order. Besides a position for every record, what is
// left of `memory` is shared by a run and, later, the merge's buffers. The
// order is taken over and turned into the positions in place. Returns
// false with *error the run-time error number: that of creating the
// temporary file (5 beside a target that is not a regular file), 100 when
// reading the source or the runs fails, 101 when writing the runs or `out`
// fails. Throws std::bad_alloc when memory cannot
// be had.
bool PermuteRecordsOnDisk(RecordSource& source, size_t length,
                          std::vector<uint32_t> order, RecordTarget& out,
                          const std::string& beside, size_t memory, int* error);

}  // namespace annals

#endif  // DBASE_RECORD_SORT_H_
