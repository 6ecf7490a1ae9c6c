#ifndef COMMON_NUMBERS_H_
#define COMMON_NUMBERS_H_

// Numbers as text: the one reader of integers and reals from text (command
// lines, report words, table cells) and the one fixed-point writer of reals
// (listing lines, reports, table cells). No locale and no streams are used.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace annals {

// `ExtendedReal`: every non-integer quantity of the records.
using ExtendedReal = long double;

// An integer: leading blanks, an optional "+" or "-", then decimal digits or
// "$" and hexadecimal digits of either case; the whole rest of the text must
// be used. Anything else, or a value outside the 32-bit signed range,
// gives 0.
int32_t ParseInteger(std::string_view text);
// The same, false for a text that is no such integer.
bool ReadInteger(std::string_view text, int32_t* result);

// A real: leading blanks, an optional sign, digits with an optional "." and
// fraction digits (at least one digit on one side of the point), an optional
// exponent ("E" or "e", optional sign, digits), the whole rest used.
// Anything else, or a value out of range, gives 0.
ExtendedReal ParseReal(std::string_view text);
// The same, false for a text that is no such real or out of range.
bool ReadReal(std::string_view text, ExtendedReal* result);

// A table cell as a number: the value that ParseInteger and ParseReal give
// for the cell's text with its blanks at both ends removed, bit for bit.
// Cells as tables hold them (blanks, a sign, digits, a point and decimals,
// blanks) are read in one pass; any other cell goes to ParseInteger or
// ParseReal.
int32_t ParseCellInteger(std::string_view cell);
ExtendedReal ParseCellReal(std::string_view cell);
// The same for a cell of a field of `decimals` decimals: a cell of at most
// 8 bytes written as such a field's cells are (right-justified, exactly
// those decimals) is read without a loop over its bytes.
ExtendedReal ParseCellReal(std::string_view cell, int decimals);

// The bytes of a cell of 1 to 8 bytes in one word, the first byte lowest
// and the bytes above the cell 0: from two loads that overlap where the
// cell is shorter than both, in registers (pieces put together in memory
// would stall the load after them).
inline uint64_t CellWord(std::string_view cell) {
  const char* p = cell.data();
  const size_t width = cell.size();
  if (width >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + width - 4, 4);
    return low | (uint64_t{high} << (8 * (width - 4)));
  }
  if (width >= 2) {
    uint16_t low, high;
    std::memcpy(&low, p, 2);
    std::memcpy(&high, p + width - 2, 2);
    return low | (uint64_t{high} << (8 * (width - 2)));
  }
  return static_cast<uint8_t>(p[0]);
}

// `x` in fixed-point with `decimals` digits after the point (no point for 0
// decimals), rounded to nearest with ties away from zero, decided on the
// exact binary value. A "-" precedes every negative value, also one that
// rounds to zero (-0.001 gives "-0.00"). Infinities and NaNs give "Inf",
// "-Inf" and "NaN". Appends to `out`.
void AppendFixed(std::string& out, const ExtendedReal& x, int decimals);
std::string FormatFixed(ExtendedReal x, int decimals);

// The same text as AppendFixed, written into `buffer` for the common case
// of a finite value below 2^63 with at most 4 decimals; returns its length,
// or 0 when the value is not such a case (use AppendFixed then). The text
// is never longer than kFixedBufferSize.
inline constexpr size_t kFixedBufferSize = 26;  // "-", 20 digits, ".", 4
size_t FormatFixedFast(char* buffer, const ExtendedReal& x, int decimals);
// The integer that FormatFixedFast writes, round(|x| * 10^decimals), and
// whether its text takes a "-"; false where FormatFixedFast gives 0.
bool FastScaled(const ExtendedReal& x, int decimals, uint64_t* scaled,
                bool* negative);
// The same text right-justified in the `width` characters at `cell`, blanks
// before it (a table cell); false, with the cell untouched, where
// FormatFixedFast gives 0 or the text is wider than `width`.
bool FormatFixedRight(char* cell, size_t width, const ExtendedReal& x,
                      int decimals);

// Decimal digits of `n`, with a "-" before a negative value.
void AppendInteger(std::string& out, int64_t n);

}  // namespace annals

#endif  // COMMON_NUMBERS_H_
