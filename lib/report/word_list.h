#ifndef REPORT_WORD_LIST_H_
#define REPORT_WORD_LIST_H_

// One line of report text cut into words by position, so that the reader of
// turn reports can look at the k-th word of a line. A word is a maximal run
// of characters other than blank (32) and tab (9); signs are ordinary
// characters, and a lone "-" is the word "-".
//
// Names that the report writer put in quotation marks read back whole: a
// word that begins with a quotation mark (byte 34) runs to the next word
// that ends with one, or is itself that word when it is longer than the
// mark alone, and the two marks are not part of it. So `"Red Giants"` is
// the word Red Giants (the separators inside kept as they stand), `"-"` the
// word -, and `"a "b"` the word a "b. An opening mark with no closing one
// after it is an ordinary character: `"Red` alone stays the word "Red.
//
// The line (at most 255 characters, the rest is dropped) and the places of
// its first 100 words are held in fixed arrays, so splitting a line
// allocates nothing; words after the hundredth are ignored.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/numbers.h"

namespace annals {

class WordList {
 public:
  static constexpr size_t kMaxLine = 255;
  static constexpr int kMaxWords = 100;

  WordList() = default;
  explicit WordList(std::string_view line) { Split(line); }

  // Keeps the line and finds its words.
  void Split(std::string_view line);

  int Count() const { return count_; }
  std::string_view Line() const { return {line_, length_}; }
  // Word k, counted from 1; empty when k is below 1 or above Count().
  std::string_view WordAt(int k) const;
  // Whether word k stood in quotation marks (`"-"`, not `-`).
  bool QuotedAt(int k) const {
    if (k < 1 || k > count_) return false;
    const size_t start = start_[k - 1];
    return start > 0 && line_[start - 1] == '"';
  }
  // Word k read by the integer rule of common/numbers.h (0 when it is empty
  // or not wholly a number). Callers keep the low 16 bits where they need a
  // 16-bit value.
  int32_t IntegerAt(int k) const { return ParseInteger(WordAt(k)); }
  // Word k read by the real rule of common/numbers.h (0 when it is empty or
  // not a number; the writer's "-" for a negative value reads as 0).
  ExtendedReal RealAt(int k) const { return ParseReal(WordAt(k)); }

 private:
  char line_[kMaxLine] = {};
  size_t length_ = 0;
  int count_ = 0;
  // Offsets into line_: the first character of a word and the one just
  // after it (at most 255, so a byte holds each).
  uint8_t start_[kMaxWords] = {};
  uint8_t end_[kMaxWords] = {};
};

}  // namespace annals

#endif  // REPORT_WORD_LIST_H_
