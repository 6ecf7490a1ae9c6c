#include "dbase/record_sort.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "common/fatal.h"
#include "common/new_file.h"

namespace annals {
namespace {

// The order turned into the position of each record, in place: each cycle
// of the permutation is followed once, the top bit marking the numbers
// already turned (there are fewer than 2^31 records).
void TurnIntoPositions(std::vector<uint32_t>& order) {
  constexpr uint32_t kDone = uint32_t{1} << 31;
  const uint32_t count = static_cast<uint32_t>(order.size());
  for (uint32_t start = 0; start < count; ++start) {
    if (order[start] & kDone) continue;
    uint32_t j = start;
    uint32_t record = order[j];
    while (!(record & kDone)) {
      uint32_t next = order[record];
      order[record] = j | kDone;
      j = record;
      record = next;
    }
  }
  for (uint32_t& p : order) p &= ~kDone;
}

// How an on-disk permutation shares its memory: a run, and later the
// merge's buffers, take half of what the positions leave, but at least
// 2 MiB (or half the memory when that is less) and at least one entry.
struct RunBudget {
  size_t half;           // bytes for a run, and later for the merge
  uint32_t run_records;  // records a run holds
};

RunBudget BudgetFor(uint32_t count, size_t length, size_t memory) {
  const size_t entry = sizeof(uint32_t) + length;
  const size_t positions = sizeof(uint32_t) * size_t{count};
  const size_t half =
      std::max<size_t>({(memory > positions ? memory - positions : 0) / 2,
                        std::min<size_t>(memory / 2, size_t{2} << 20), entry});
  const uint32_t run_records = static_cast<uint32_t>(std::min<uint64_t>(
      count, std::max<size_t>(1, half / (length + 2 * sizeof(uint32_t)))));
  return {half, run_records};
}

// Reads exactly `size` bytes at `offset` of `fd`.
bool ReadFully(int fd, uint64_t offset, char* data, size_t size) {
  while (size > 0) {
    ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// The sorted runs of an on-disk permutation in a temporary file, whose
// descriptor it owns: each entry a record's position and the record, each
// run in increasing positions. Write makes the runs, MergeInto merges them
// with the next entry of each run in a heap by position.
class SortedRuns {
 public:
  SortedRuns(int fd, size_t length)
      : fd_(fd), length_(length), entry_(sizeof(uint32_t) + length) {}
  ~SortedRuns() { ::close(fd_); }
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;

  // The records of `source`, `run_records` at a time in their order, each
  // run sorted by `place` (the position of every record). Returns 0 or the
  // run-time error.
  int Write(RecordSource& source, const std::vector<uint32_t>& place,
            uint32_t run_records);
  // The records of the runs to `out`, position 0 to `count` - 1, with
  // `memory` bytes of buffers shared by the runs. Returns 0 or the run-time
  // error.
  int MergeInto(RecordTarget& out, uint32_t count, size_t memory);

 private:
  struct Run {
    uint64_t next;  // offset of the next entry not yet in the buffer
    uint64_t end;
    std::vector<char> buffer;
    size_t at = 0;    // the current entry's offset in the buffer
    size_t have = 0;  // bytes of the buffer filled
  };
  using Head = std::pair<uint32_t, uint32_t>;  // position, run

  int WriteEntries(TableFile& writer, RecordSource& source,
                   const std::vector<uint32_t>& place, uint32_t run_records);
  // The run's next entries into its buffer.
  bool Fill(Run& run);
  // Puts run r's current entry into the heap.
  void Push(uint32_t r) {
    uint32_t position;
    std::memcpy(&position, runs_[r].buffer.data() + runs_[r].at,
                sizeof position);
    heads_.push({position, r});
  }

  int fd_;
  size_t length_;
  size_t entry_;
  size_t per_run_ = 1;  // entries a run's buffer holds
  std::vector<Run> runs_;
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads_;
};

int SortedRuns::Write(RecordSource& source, const std::vector<uint32_t>& place,
                      uint32_t run_records) {
  TableFile writer;
  writer.Attach(fd_);
  int error = WriteEntries(writer, source, place, run_records);
  writer.Detach();  // the descriptor stays open for the merge
  return error;
}

int SortedRuns::WriteEntries(TableFile& writer, RecordSource& source,
                             const std::vector<uint32_t>& place,
                             uint32_t run_records) {
  const uint32_t count = static_cast<uint32_t>(place.size());
  std::vector<char> records(static_cast<size_t>(run_records) * length_);
  std::vector<std::pair<uint32_t, uint32_t>> by_place(run_records);
  uint64_t offset = 0;
  for (uint32_t first = 0; first < count; first += run_records) {
    const uint32_t n = std::min(run_records, count - first);
    if (!source.Read(first, n, records.data())) return kErrRead;
    for (uint32_t i = 0; i < n; ++i) by_place[i] = {place[first + i], i};
    std::sort(by_place.begin(), by_place.begin() + n);
    const uint64_t start = offset;
    for (uint32_t i = 0; i < n; ++i) {
      const char* record =
          records.data() + static_cast<size_t>(by_place[i].second) * length_;
      if (!writer.WriteAt(offset, &by_place[i].first, sizeof(uint32_t)) ||
          !writer.WriteAt(offset + sizeof(uint32_t), record, length_)) {
        return kErrWrite;
      }
      offset += entry_;
    }
    runs_.push_back(Run{start, offset, {}});
  }
  return writer.Flush() ? 0 : kErrWrite;
}

bool SortedRuns::Fill(Run& run) {
  size_t bytes = static_cast<size_t>(
      std::min<uint64_t>(run.end - run.next, per_run_ * entry_));
  if (run.buffer.size() < bytes) run.buffer.resize(bytes);
  if (!ReadFully(fd_, run.next, run.buffer.data(), bytes)) return false;
  run.next += bytes;
  run.at = 0;
  run.have = bytes;
  return true;
}

int SortedRuns::MergeInto(RecordTarget& out, uint32_t count, size_t memory) {
  per_run_ = std::max<size_t>(1, memory / runs_.size() / entry_);
  for (uint32_t r = 0; r < runs_.size(); ++r) {
    if (!Fill(runs_[r])) return kErrRead;
    Push(r);
  }
  for (uint32_t j = 0; j < count; ++j) {
    // Every position comes exactly once, so the smallest is the next.
    if (heads_.empty() || heads_.top().first != j) return kErrRead;
    const uint32_t r = heads_.top().second;
    heads_.pop();
    Run& run = runs_[r];
    if (!out.Write(j, run.buffer.data() + run.at + sizeof(uint32_t))) {
      return kErrWrite;
    }
    run.at += entry_;
    if (run.at == run.have) {
      if (run.next == run.end) continue;
      if (!Fill(run)) return kErrRead;
    }
    Push(r);
  }
  return 0;
}

}  // namespace

bool PermuteRecordsInMemory(const char* records, size_t length,
                            std::span<const uint32_t> order,
                            RecordTarget& out) {
  for (uint32_t j = 0; j < order.size(); ++j) {
    if (!out.Write(j, records + static_cast<size_t>(order[j]) * length)) {
      return false;
    }
  }
  return true;
}

bool PermuteRecordsOnDisk(RecordSource& source, size_t length,
                          std::vector<uint32_t> order, RecordTarget& out,
                          const std::string& beside, size_t memory,
                          int* error) {
  const uint32_t count = static_cast<uint32_t>(order.size());
  if (count == 0) return true;
  std::vector<uint32_t> place = std::move(order);
  TurnIntoPositions(place);
  const RunBudget budget = BudgetFor(count, length, memory);
  NewFile scratch;
  int code = 0;
  int fd = scratch.Begin(beside, /*must_seek=*/true, &code);
  if (fd < 0) {
    *error = code;
    return false;
  }
  SortedRuns runs(fd, length);
  // Beside a target that is not a regular file (a device) the runs would
  // be written into the target itself.
  code = scratch.IsDirect() ? kErrAccessDenied
                            : runs.Write(source, place, budget.run_records);
  if (code == 0) {
    place = {};
    code = runs.MergeInto(out, count, budget.half);
  }
  if (code != 0) {
    *error = code;
    return false;
  }
  scratch.Discard();
  return true;
}

}  // namespace annals
