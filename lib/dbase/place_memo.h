#ifndef DBASE_PLACE_MEMO_H_
#define DBASE_PLACE_MEMO_H_

// The values of the cells that place a planet (X, Y, Size and Resources),
// kept by the cells' bytes. A planet keeps its place turn after turn, so a
// planet table holds the same few thousand places in every turn, mostly in
// the same order: the values read once are found again by the bytes of the
// next row with that place, as parsing the cells would give them, bit for
// bit, and the cells are not parsed again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/numbers.h"

namespace annals {

class DbfField;

class PlaceMemo {
 public:
  static constexpr size_t kCells = 4;
  // Places beyond this many are not kept (about 3 MiB of them); their rows
  // are parsed as any other.
  static constexpr size_t kMaxPlaces = 32768;

  // The bytes of the four cells, each cell of 1 to 8 bytes in one word
  // (CellWord). Cells of the same fields have the same widths, so equal
  // keys are equal bytes.
  struct Key {
    uint64_t cells[kCells];
    bool operator==(const Key&) const = default;
  };
  using Values = ExtendedReal[kCells];

  // The values kept for `key`, or null when there are none. The place
  // found after the one found last is tried first.
  const Values* Find(const Key& key);
  // Keeps the values of a place that Find did not find; false when no more
  // places are kept.
  bool Keep(const Key& key, const Values& values);
  // The number of the place found or kept last: places are numbered 0, 1,
  // ... in the order they were kept.
  int32_t Last() const { return static_cast<int32_t>(last_); }
  // Forgets every place: for cells of other fields.
  void Clear();

 private:
  struct Place {
    Key key;
    Values values;
  };
  static size_t Hash(const Key& key);
  void Index(size_t place);

  std::vector<Place> places_;
  // Open-addressed positions in places_ (-1 free), at most half of them
  // taken.
  std::vector<int32_t> slots_;
  size_t last_ = 0;
};

// The fields of a planet's place in a table, X, Y, Size and Resources, and
// whether their cells make a PlaceMemo key: each of 1 to 8 bytes, all
// within the first `end` bytes of a record.
// For each cell its offset in the record and the mask of its bytes in a
// word of the 8 bytes from there, which a record of at least `load_end`
// bytes holds for every cell.
//
// With them, the other cells a planet's read without its details takes
// (Name, Population, Industry and Owner): their offsets and widths, and
// the bytes they take together, where those are at most kMaxOtherBytes
// and within the first `end` bytes too (else `others` is 0).
struct PlaceCells {
  static constexpr size_t kOthers = 4;
  static constexpr size_t kMaxOtherBytes = 64;
  const DbfField* fields[PlaceMemo::kCells] = {};
  bool keyed = false;
  size_t end = 0;
  size_t offsets[PlaceMemo::kCells] = {};
  uint64_t masks[PlaceMemo::kCells] = {};
  size_t load_end = 0;
  size_t other_offsets[kOthers] = {};
  size_t other_widths[kOthers] = {};
  size_t others = 0;
};

// The bytes of the turn cell read last (CellWord) and the turn they gave.
struct TurnMemo {
  uint64_t word = 0;
  int16_t turn = 0;
  bool set = false;
};

}  // namespace annals

#endif  // DBASE_PLACE_MEMO_H_
