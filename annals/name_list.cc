/*
 * Numbers distinct names from 1 in order of first arrival, with 0 kept for the empty name. The
 * index owns the text and by_number_ only points at its keys, so entries must not be moved or
 * erased.
 */
#include "annals/name_list.h"

#include <utility>

#include "common/fatal.h"

namespace annals {

NameList::NameList(std::string where) : where_(std::move(where)) {
  by_number_.push_back(&empty_);
}

int NameList::FindOrAddName(std::string_view name) {
  if (name.empty()) return 0;
  // A lookup by std::string copies the name; at most 255 characters.
  std::string key(name);
  auto found = index_.find(key);
  if (found != index_.end()) return found->second;
  if (Count() >= kMaxEntries) {
    RunError(kErrOverflow, where_ + ", name " + std::to_string(Count()));
  }
  int number = Count();
  // Room is made first, so the push_back below cannot fail and leave an indexed name without its
  // number.
  by_number_.reserve(by_number_.size() + 1);
  auto inserted = index_.emplace(std::move(key), number).first;
  by_number_.push_back(&inserted->first);
  return number;
}

std::string_view NameList::NameAt(int number) const {
  if (number < 0 || number >= Count()) {
    RunError(kErrRange, where_ + ", name number " + std::to_string(number));
  }
  return *by_number_[static_cast<size_t>(number)];
}

}  // namespace annals
