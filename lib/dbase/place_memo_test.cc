#include "dbase/place_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace annals {
namespace {

PlaceMemo::Key KeyOf(uint64_t n) { return {{n, n * 7 + 1, ~n, n >> 3}}; }

void ValuesOf(uint64_t n, PlaceMemo::Values& values) {
  for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
    values[i] = static_cast<ExtendedReal>(n) + static_cast<ExtendedReal>(i) / 4;
  }
}

// Places are found in the order they came, in any other order, and not at
// all once more than the memo keeps have come; keys that differ in one
// cell are other places.
TEST(PlaceMemo, FindsEveryPlaceKeptAndNoOther) {
  PlaceMemo memo;
  const uint64_t count = PlaceMemo::kMaxPlaces + 100;
  for (uint64_t n = 0; n < count; ++n) {
    ASSERT_EQ(memo.Find(KeyOf(n)), nullptr) << n;
    PlaceMemo::Values values;
    ValuesOf(n, values);
    memo.Keep(KeyOf(n), values);
  }
  std::vector<uint64_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::vector<uint64_t> shuffled = order;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  for (const auto* pass : {&order, &shuffled, &order}) {
    for (uint64_t n : *pass) {
      const PlaceMemo::Values* found = memo.Find(KeyOf(n));
      if (n >= PlaceMemo::kMaxPlaces) {
        ASSERT_EQ(found, nullptr) << n;
        continue;
      }
      ASSERT_NE(found, nullptr) << n;
      PlaceMemo::Values values;
      ValuesOf(n, values);
      for (size_t i = 0; i < PlaceMemo::kCells; ++i) {
        ASSERT_EQ((*found)[i], values[i]) << n;
      }
    }
  }
  for (size_t cell = 0; cell < PlaceMemo::kCells; ++cell) {
    PlaceMemo::Key key = KeyOf(17);
    key.cells[cell] ^= 0x100;
    EXPECT_EQ(memo.Find(key), nullptr) << cell;
  }
  memo.Clear();
  EXPECT_EQ(memo.Find(KeyOf(0)), nullptr);
  EXPECT_EQ(memo.Find(KeyOf(1)), nullptr);
}

}  // namespace
}  // namespace annals
