#include "report/word_list.h"

#include <cstring>

namespace annals {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
constexpr char kQuote = '"';
}  // namespace

void WordList::Split(std::string_view line) {
  length_ = line.size() < kMaxLine ? line.size() : kMaxLine;
  std::memcpy(line_, line.data(), length_);
  count_ = 0;
  // Where the last search for a closing quotation mark gave up: no word
  // from there on ends with one, so a later opening mark finds none either.
  size_t no_close_from = length_ + 1;
  size_t i = 0;
  while (count_ < kMaxWords) {
    while (i < length_ && IsSeparator(line_[i])) ++i;
    if (i == length_) break;
    size_t start = i;
    while (i < length_ && !IsSeparator(line_[i])) ++i;
    size_t end = i;
    if (line_[start] == kQuote) {
      if (end - start >= 2 && line_[end - 1] == kQuote) {
        // "-" or "Big": a quoted name of one word.
        ++start;
        --end;
      } else if (i < no_close_from) {
        // The name runs to the next word that ends with a quotation mark;
        // without one the word is taken as it stands.
        size_t j = i;
        for (;;) {
          while (j < length_ && IsSeparator(line_[j])) ++j;
          if (j == length_) {
            no_close_from = i;
            break;
          }
          while (j < length_ && !IsSeparator(line_[j])) ++j;
          if (line_[j - 1] == kQuote) {
            ++start;
            end = j - 1;
            i = j;
            break;
          }
        }
      }
    }
    start_[count_] = static_cast<uint8_t>(start);
    end_[count_] = static_cast<uint8_t>(end);
    ++count_;
  }
}

std::string_view WordList::WordAt(int k) const {
  if (k < 1 || k > count_) return {};
  size_t i = static_cast<size_t>(k - 1);
  return {line_ + start_[i], static_cast<size_t>(end_[i] - start_[i])};
}

}  // namespace annals
