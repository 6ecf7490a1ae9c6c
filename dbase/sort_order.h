#ifndef DBASE_SORT_ORDER_H_
#define DBASE_SORT_ORDER_H_

// The order in which a table's sort leaves its records: that of a selection
// sort with exchange. For each position j from the first, the leftmost
// record from j on with the smallest key (ascending) or the largest
// (descending) changes places with the record at j. Equal keys therefore
// do not keep their order: ascending keys B, B', A end as A, B', B.
//
// The order is found in O(n log n): the keys are ranked once, and a
// segment tree over the positions gives the leftmost best rank of the
// positions not yet placed in O(log n) per step. Besides the order, of four
// bytes a record, it holds a rank and an inner node of the tree for each of
// the records' count rounded up to a power of two, four bytes each.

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

}  // namespace annals

#endif  // DBASE_SORT_ORDER_H_
