/*
 * Numbers names by first appearance. The index owns each name as a key and the list holds pointers
 * to those keys, so both must grow together; Count(), the list's size, is also the next free
 * number.
 */
#include "binary/name_list.h"

#include <utility>

#include "common/fatal.h"
#include "common/host_file.h"

namespace annals {

NameList::NameList(std::string where) : where_(std::move(where)) {
  // Slot 0 is taken at once, so the first name added gets 1.
  by_number_.push_back(&empty_);
}

int NameList::FindOrAddName(std::string_view name) {
  if (name.empty()) return 0;
  // A lookup by std::string copies the name; at most 255 characters.
  std::string key(name);
  auto found = index_.find(key);
  if (found != index_.end()) return found->second;
  if (Count() >= kMaxEntries) {
    RunError(FaultSide::kSource, kErrOverflow,
             where_ + ", name " + std::to_string(Count()));
  }
  int number = Count();
  // The slot first, so that a failed insertion leaves both as they were.
  by_number_.push_back(nullptr);
  try {
    by_number_.back() = &index_.emplace(std::move(key), number).first->first;
  } catch (...) {
    by_number_.pop_back();
    throw;
  }
  return number;
}

// The view refers to the stored key, which is never removed, so it stays valid as long as the
// list.
std::string_view NameList::NameAt(int number) const {
  if (number < 0 || number >= Count()) {
    RunError(FaultSide::kSource, kErrRange,
             where_ + ", name number " + std::to_string(number));
  }
  return *by_number_[static_cast<size_t>(number)];
}

void NameList::WriteLines(OutFile& out) const {
  for (size_t k = 1; k < by_number_.size(); ++k) {
    const std::string& name = *by_number_[k];
    out.Write(name.data(), name.size());
    out.Write("\r\n", 2);
  }
}

}  // namespace annals
