/*
 * Splits a line at blanks and tabs into words, kept as offsets into its own copy of the text.
 */
#include "report/word_list.h"

#include <cstring>

namespace annals {

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }
}  // namespace

void WordList::Split(std::string_view line) {
  length_ = line.size() < kMaxLine ? line.size() : kMaxLine;
  std::memcpy(line_, line.data(), length_);
  count_ = 0;
  size_t i = 0;
  while (count_ < kMaxWords) {
    while (i < length_ && IsSeparator(line_[i])) ++i;
    if (i == length_) break;
    start_[count_] = static_cast<uint8_t>(i);
    while (i < length_ && !IsSeparator(line_[i])) ++i;
    // The end can equal length_, so a kMaxLine above 255 would wrap here.
    end_[count_] = static_cast<uint8_t>(i);
    ++count_;
  }
}

std::string_view WordList::WordAt(int k) const {
  if (k < 1 || k > count_) return {};
  size_t i = static_cast<size_t>(k - 1);
  // The view points into line_, so the next Split overwrites its text.
  return {line_ + start_[i], static_cast<size_t>(end_[i] - start_[i])};
}

}  // namespace annals
