#include "dbase/sort_order.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace annals {
namespace {

constexpr uint32_t kPlaced = std::numeric_limits<uint32_t>::max();
// Positions per leaf of the search tree.
constexpr uint32_t kBlock = 16;

}  // namespace

std::vector<uint32_t> KeyRanks(const char* keys, size_t stride, size_t width,
                               uint32_t count, bool ascending) {
  auto key = [&](uint32_t i) {
    return reinterpret_cast<const unsigned char*>(keys + i * stride);
  };
  // Keys of no width are all equal (and may have no buffer at all).
  auto compare = [&](uint32_t a, uint32_t b) {
    return width == 0 ? 0 : std::memcmp(key(a), key(b), width);
  };
  std::vector<uint32_t> sorted(count);
  for (uint32_t i = 0; i < count; ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(),
            [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
  std::vector<uint32_t> rank(count);
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0) ++next;
    rank[sorted[i]] = next;
  }
  if (!ascending) {
    for (uint32_t i = 0; i < count; ++i) rank[i] = next - rank[i];
  }
  return rank;
}

std::vector<uint32_t> SelectionExchangeOrder(std::vector<uint32_t> rank) {
  const uint32_t count = static_cast<uint32_t>(rank.size());
  const size_t blocks = (size_t{count} + kBlock - 1) / kBlock;
  size_t size = 1;
  while (size < blocks) size *= 2;
  // tree[size + b] is the best rank of block b (kBlock positions), tree[v]
  // for v < size the best under node v.
  std::vector<uint32_t> tree(2 * size, kPlaced);
  auto block_best = [&](size_t b) {
    uint32_t best = kPlaced;
    size_t end = std::min<size_t>(count, (b + 1) * kBlock);
    for (size_t p = b * kBlock; p < end; ++p) best = std::min(best, rank[p]);
    return best;
  };
  for (size_t b = 0; b < blocks; ++b) tree[size + b] = block_best(b);
  for (size_t v = size - 1; v >= 1; --v) {
    tree[v] = std::min(tree[2 * v], tree[2 * v + 1]);
  }
  auto update = [&](uint32_t p) {
    size_t v = size + p / kBlock;
    tree[v] = block_best(p / kBlock);
    for (v /= 2; v >= 1; v /= 2) {
      tree[v] = std::min(tree[2 * v], tree[2 * v + 1]);
    }
  };
  // The leftmost position with the best rank: down from the root to the
  // left child whenever the best is under it, then along the block.
  auto leftmost_best = [&] {
    size_t v = 1;
    while (v < size) v = tree[2 * v] == tree[v] ? 2 * v : 2 * v + 1;
    const uint32_t best = tree[v];
    uint32_t p = static_cast<uint32_t>((v - size) * kBlock);
    while (rank[p] != best) ++p;
    return p;
  };

  // order[p] is the record at position p.
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t best = leftmost_best();
    if (best != j) {
      std::swap(order[j], order[best]);
      std::swap(rank[j], rank[best]);
    }
    rank[j] = kPlaced;
    update(j);
    if (best / kBlock != j / kBlock) update(best);
  }
  return order;
}

std::vector<uint32_t> SelectionExchangeOrder(const char* keys, size_t stride,
                                             size_t width, uint32_t count,
                                             bool ascending) {
  return SelectionExchangeOrder(
      KeyRanks(keys, stride, width, count, ascending));
}

}  // namespace annals
