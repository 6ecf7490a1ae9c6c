#ifndef DBASE_SORT_ORDER_H_
#define DBASE_SORT_ORDER_H_

// The order in which a table's sort leaves its records: that of a selection
// sort with exchange. For each position j from the first, the leftmost
// record from j on with the smallest key (ascending) or the largest
// (descending) changes places with the record at j. Equal keys therefore
// do not keep their order: ascending keys B, B', A end as A, B', B.
//
// The order is found in O(n log n): the keys are ranked once, and a
// segment tree over blocks of positions gives the leftmost best rank of the
// positions not yet placed in O(log n) per step. Besides the ranks and the
// order, four bytes a record each, the tree takes under a byte a record.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace annals {

// Key i is the `width` bytes at keys + i * stride, compared byte by byte as
// unsigned values. Returns, for each position of the sorted table, the
// number (from 0) of the record that ends there. Throws std::bad_alloc when
// memory cannot be had.
std::vector<uint32_t> SelectionExchangeOrder(const char* keys, size_t stride,
                                             size_t width, uint32_t count,
                                             bool ascending);

// The same in two steps, so that the keys need not be held while the order
// is found: the rank of each key (0 for the key that sorts first; equal
// keys share a rank), then the order of those ranks, ascending.
std::vector<uint32_t> KeyRanks(const char* keys, size_t stride, size_t width,
                               uint32_t count, bool ascending);
std::vector<uint32_t> SelectionExchangeOrder(std::vector<uint32_t> ranks);

}  // namespace annals

#endif  // DBASE_SORT_ORDER_H_
