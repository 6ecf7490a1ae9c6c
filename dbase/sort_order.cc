#include "dbase/sort_order.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace annals {

std::vector<uint32_t> SelectionExchangeOrder(const char* keys, size_t stride,
                                             size_t width, uint32_t count,
                                             bool ascending) {
  auto key = [&](uint32_t i) {
    return reinterpret_cast<const unsigned char*>(keys + i * stride);
  };
  // Keys of no width are all equal (and may have no buffer at all).
  auto compare = [&](uint32_t a, uint32_t b) {
    return width == 0 ? 0 : std::memcmp(key(a), key(b), width);
  };
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });

  // Ranks: equal keys share one; the best key of the sort gets rank 0.
  constexpr uint32_t kPlaced = std::numeric_limits<uint32_t>::max();
  size_t size = 1;
  while (size < count) size *= 2;
  std::vector<uint32_t> rank(size, kPlaced);
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0 && compare(order[i - 1], order[i]) != 0) {
      ++next;
    }
    rank[order[i]] = next;
  }
  if (!ascending) {
    for (uint32_t i = 0; i < count; ++i) rank[i] = next - rank[i];
  }

  // tree[v] (1 <= v < size) is the best rank under node v; the ranks of
  // the positions themselves are the leaves, rank[p] for node size + p.
  std::vector<uint32_t> tree(size);
  auto value = [&](size_t v) { return v < size ? tree[v] : rank[v - size]; };
  for (size_t v = size - 1; v >= 1; --v) {
    tree[v] = std::min(value(2 * v), value(2 * v + 1));
  }
  auto update = [&](uint32_t p) {
    for (size_t v = (size + p) / 2; v >= 1; v /= 2) {
      tree[v] = std::min(value(2 * v), value(2 * v + 1));
    }
  };
  // The leftmost position with the best rank: down from the root, to the
  // left child whenever the best is under it.
  auto leftmost_best = [&] {
    size_t v = 1;
    while (v < size) v = value(2 * v) == tree[v] ? 2 * v : 2 * v + 1;
    return static_cast<uint32_t>(v - size);
  };

  // order[p] is now the record at position p.
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t best = size == 1 ? 0 : leftmost_best();
    if (best != j) {
      std::swap(order[j], order[best]);
      std::swap(rank[j], rank[best]);
    }
    rank[j] = kPlaced;
    if (size > 1) {
      update(j);
      if (best != j) update(best);
    }
  }
  return order;
}

}  // namespace annals
