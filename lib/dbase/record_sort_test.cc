#include "dbase/record_sort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ListDir;
using test::ScratchDir;

constexpr size_t kLength = 7;
constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();

// `count` records of kLength bytes, each different from the others, with
// bytes of the top half too.
std::string Records(uint32_t count) {
  std::string bytes;
  for (uint32_t i = 0; i < count; ++i) {
    std::string record = std::to_string(i);
    record.resize(kLength, static_cast<char>(0x80 + i % 128));
    bytes += record;
  }
  return bytes;
}

// Records over bytes in memory: a source that can be made to fail at a
// read, and a target that can be made to fail at a position and keeps the
// positions written and the names beside the scratch file at its first
// write.
class BufferRecords final : public RecordSource, public RecordTarget {
 public:
  explicit BufferRecords(std::string bytes) : bytes_(std::move(bytes)) {}

  bool Read(uint32_t first, uint32_t n, char* data) override {
    if (reads_ == fail_read_) return false;
    ++reads_;
    if ((size_t{first} + n) * kLength > bytes_.size()) return false;
    bytes_.copy(data, n * kLength, first * kLength);
    return true;
  }
  bool Write(uint32_t position, const char* record) override {
    if (position == fail_write_) return false;
    if (written_.empty() && !dir_.empty()) listed_ = ListDir(dir_);
    written_.push_back(position);
    if (bytes_.size() < (size_t{position} + 1) * kLength) {
      bytes_.resize((size_t{position} + 1) * kLength, '?');
    }
    bytes_.replace(position * kLength, kLength, record, kLength);
    return true;
  }

  std::string bytes_;
  uint32_t fail_read_ = kNever;   // the read, counted from 0, that fails
  uint32_t fail_write_ = kNever;  // the position whose write fails
  std::string dir_;               // listed at the first write
  uint32_t reads_ = 0;
  std::vector<uint32_t> written_;
  std::vector<std::string> listed_;
};

// The records of `records` in `order`, as a permutation must leave them.
std::string Permuted(const std::string& records,
                     const std::vector<uint32_t>& order) {
  std::string bytes;
  for (uint32_t n : order) bytes += records.substr(n * kLength, kLength);
  return bytes;
}

std::vector<uint32_t> Shuffled(uint32_t count, uint32_t seed) {
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::minstd_rand random(seed);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

std::vector<uint32_t> Positions(uint32_t count) {
  std::vector<uint32_t> positions(count);
  std::iota(positions.begin(), positions.end(), 0u);
  return positions;
}

// Both ways give every record its position, writing each position once in
// increasing order. On disk, the default memory reads the source in one
// run; a small memory in many runs, down to one record a run, with the
// runs in a temporary file beside the target that is gone afterwards.
TEST(PermuteRecords, PutEveryRecordInItsPlace) {
  struct {
    const char* what;
    uint32_t count;
    size_t memory;
    bool one_run;
  } cases[] = {
      {"an empty table", 0, size_t{32} << 20, true},
      {"one record", 1, size_t{32} << 20, true},
      {"one run", 2000, size_t{32} << 20, true},
      {"runs of a few records", 3000, 1000, false},
      {"a record a run", 300, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string records = Records(c.count);
    for (const std::vector<uint32_t>& order :
         {Shuffled(c.count, c.count), Positions(c.count)}) {
      const std::string expected = Permuted(records, order);

      BufferRecords in_memory("");
      EXPECT_TRUE(
          PermuteRecordsInMemory(records.data(), kLength, order, in_memory));
      EXPECT_EQ(in_memory.bytes_, expected);
      EXPECT_EQ(in_memory.written_, Positions(c.count));

      ScratchDir dir;
      BufferRecords source(records);
      BufferRecords target("");
      target.dir_ = dir.Path();
      int error = -1;
      EXPECT_TRUE(PermuteRecordsOnDisk(source, kLength, order, target,
                                       dir.File("t.dbf"), c.memory, &error));
      EXPECT_EQ(error, -1);
      EXPECT_EQ(target.bytes_, expected);
      EXPECT_EQ(target.written_, Positions(c.count));
      if (c.count > 0) {
        EXPECT_EQ(source.reads_ == 1, c.one_run) << source.reads_;
        ASSERT_EQ(target.listed_.size(), 1u);
        EXPECT_EQ(target.listed_[0].rfind(".t.dbf.tmp", 0), 0u)
            << target.listed_[0];
      }
      EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{});
    }
  }
}

// A failing read or write stops the permutation with its run-time error,
// and the temporary file of the runs is removed.
TEST(PermuteRecords, FailuresGiveTheirErrorAndLeaveNothingBeside) {
  const uint32_t count = 300;
  const std::string records = Records(count);
  const std::vector<uint32_t> order = Shuffled(count, 5);
  struct {
    const char* what;
    uint32_t fail_read;
    uint32_t fail_write;
    size_t memory;
    int error;
  } cases[] = {
      {"the first read", 0, kNever, 1, kErrRead},
      {"a later run's read", 7, kNever, 1, kErrRead},
      {"a write", kNever, 17, 1, kErrWrite},
      {"a write of one run", kNever, 17, size_t{32} << 20, kErrWrite},
      {"the last write", kNever, count - 1, 1, kErrWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    BufferRecords source(records);
    source.fail_read_ = c.fail_read;
    BufferRecords target("");
    target.fail_write_ = c.fail_write;
    int error = 0;
    EXPECT_FALSE(PermuteRecordsOnDisk(source, kLength, order, target,
                                      dir.File("t.dbf"), c.memory, &error));
    EXPECT_EQ(error, c.error);
    // A read fails before the merge writes anything.
    EXPECT_EQ(target.written_,
              Positions(c.fail_write == kNever ? 0 : c.fail_write));
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{});

    if (c.fail_write == kNever) continue;
    BufferRecords in_memory("");
    in_memory.fail_write_ = c.fail_write;
    EXPECT_FALSE(
        PermuteRecordsInMemory(records.data(), kLength, order, in_memory));
    EXPECT_EQ(in_memory.written_, Positions(c.fail_write));
  }
}

// Where no temporary file can be made beside the target, nothing is read
// or written: a missing folder (3), and a device in place of the target,
// which would otherwise take the runs itself (5).
TEST(PermuteRecords, NoTemporaryFileBesideTheTarget) {
  ScratchDir dir;
  const std::string device = dir.File("null");
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0)
      << "tests run as root";
  struct {
    std::string beside;
    int error;
  } cases[] = {{dir.File("missing/t.dbf"), kErrPathNotFound},
               {device, kErrAccessDenied}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beside);
    BufferRecords source(Records(10));
    BufferRecords target("");
    int error = 0;
    EXPECT_FALSE(PermuteRecordsOnDisk(source, kLength, Shuffled(10, 1), target,
                                      c.beside, size_t{32} << 20, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(source.reads_, 0u);
    EXPECT_EQ(target.written_, std::vector<uint32_t>{});
  }
  EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"null"});
}

}  // namespace
}  // namespace annals
